#pragma once
// SOLL, "Stampa lettera di sollecito pagamenti": reminder letters to one
// customer or to every customer with open due dates
// (duedates/ReminderLetters.h).
#include "archive/ParameterRecord.h"
#include "common/EntryWidgets.h"

#include <array>
#include <optional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class DateField;

class SOLL : public WorkWindow {
    Q_OBJECT
public:
    explicit SOLL(QWidget* parent = nullptr);

    void PrintReminderLetters();  // "OK": prints the letters and keeps their settings

private:
    QRadioButton* m_single = nullptr;
    QRadioButton* m_all = nullptr;
    QLineEdit* m_customer = nullptr;
    DateField* m_limit = nullptr;
    DateField* m_letterDate = nullptr;
    QLineEdit* m_skip = nullptr;
    std::array<QLineEdit*, 12> m_text{};
    QCheckBox* m_preview = nullptr;
    std::optional<ParameterRecord> m_loaded;  // the parameters as the window read them (nothing: none stored)
};

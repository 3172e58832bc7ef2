#pragma once
// REGPAG, "Registrazione condizioni pagamento": inserts and deletes payment
// conditions (duedates/PaymentConditions.h).
#include "common/EntryWidgets.h"
#include "duedates/PaymentConditions.h"

#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

class REGPAG : public WorkWindow {
    Q_OBJECT
public:
    explicit REGPAG(QWidget* parent = nullptr);

    void inserisci();      // "&Inserisci"
    void elimina();        // "&Elimina"
    void caricaSelezione();  // a click on the list

    PaymentConditionChoices choices() const;

    // The beep before a refusal; tests install a counter. Empty: the desktop
    // beep.
    static void SetBeep(std::function<void()> beep);

private:
    void fillList();
    void descriptionOnlyChanged(bool ticked);
    void instalmentsChanged();

    QLineEdit* m_text = nullptr;
    QListWidget* m_list = nullptr;
    QRadioButton* m_rd = nullptr;
    QRadioButton* m_rb = nullptr;
    std::array<QRadioButton*, 5> m_rates{};
    std::array<QRadioButton*, 5> m_delays{};
    std::array<QRadioButton*, 5> m_days{};
    QCheckBox* m_augustEnd = nullptr;     // Check1
    QCheckBox* m_skipAugust = nullptr;    // Check2
    QCheckBox* m_descOnly = nullptr;      // Check3
    QCheckBox* m_august15 = nullptr;      // Check4
};

#pragma once
// NUMERAZ, "Intestazione e numerazione fogli": prints numbered blank register
// sheets straight to the printer (vat/SheetNumbering.h).
#include "common/EntryWidgets.h"
#include "vat/SheetNumbering.h"

#include <functional>

class QCheckBox;
class QLineEdit;

class NUMERAZ : public WorkWindow {
    Q_OBJECT
public:
    explicit NUMERAZ(QWidget* parent = nullptr);

    // "OK": the checks, then the print; the window stays open.
    void conferma();

    SheetNumberingInput input() const;

    // The beep before a refusal; tests install a counter. Empty: the desktop
    // beep.
    static void SetBeep(std::function<void()> beep);

protected:
    void firstShown() override;

private:
    std::array<QLineEdit*, 4> m_lines{};
    QLineEdit* m_first = nullptr;
    QLineEdit* m_last = nullptr;
    QLineEdit* m_column = nullptr;
    QLineEdit* m_skip = nullptr;
    QCheckBox* m_year = nullptr;
};

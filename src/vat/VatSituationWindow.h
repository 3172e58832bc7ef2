#pragma once
// VIVA, "Situazione Iva": the VAT situation of a month or a quarter on
// screen (vat/VatSituation.h).
#include "common/EntryWidgets.h"
#include "vat/VatSituation.h"

#include <QDate>
#include <array>
#include <functional>

class QLabel;
class QRadioButton;

class VIVA : public WorkWindow {
    Q_OBJECT
public:
    explicit VIVA(QWidget* parent = nullptr);

    // "OK": reads the balance and the registers and shows the five values.
    void conferma();

    VatSituationPeriod period() const;

    // The day the window takes its month and quarter from at load; tests
    // install their own. Empty: the computer's date.
    static void SetClock(std::function<QDate()> clock);

protected:
    void firstShown() override;

private:
    void clearValues();

    QRadioButton* m_monthly = nullptr;
    QRadioButton* m_quarterly = nullptr;
    std::array<QRadioButton*, 12> m_months{};
    std::array<QRadioButton*, 4> m_quarters{};
    std::array<QLabel*, 5> m_values{};  // Label6 .. Label10
    QLabel* m_resultCaption = nullptr;  // Label5
};

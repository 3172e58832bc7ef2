#pragma once
// The settlement windows: LIQIVA and its alternative LIQIVAXX (periodic
// settlement), LIQIVA1 (yearly summary), REGCRED (previous-year credit) and
// varsi (change of a stored balance). The computations are in
// SettlementRun.h and VatBalanceStore.h.
#include "common/EntryWidgets.h"
#include "vat/SettlementComputation.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>

// The controls both periodic settlement windows share.
class SettlementFormBase : public WorkWindow {
    Q_OBJECT
public:
    // The options the settlement reads from the controls.
    SettlementOptions options() const;
    bool previewChecked() const;

protected:
    SettlementFormBase(bool alternative, QWidget* parent);
    void optionMonthly();
    void optionQuarterly();
    void ventilationToggled(bool on);
    void interestToggled(bool on);
    void proRataToggled(bool on);
    void setGrey(QWidget* field, bool enabled);

    bool m_alternative;
    QRadioButton* m_option1;
    QRadioButton* m_option2;
    std::array<QRadioButton*, 12> m_months{};
    std::array<QRadioButton*, 4> m_quarters{};
    QGroupBox* m_monthFrame;
    QGroupBox* m_quarterFrame;
    AmountField* m_text3;
    std::array<QLineEdit*, 5> m_excluded{};  // Text4..Text8
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    AmountField* m_text40;
    AmountField* m_text600;
    AmountField* m_text900;
    QCheckBox* m_check1;
    QCheckBox* m_check2;
    QCheckBox* m_check3;
    QCheckBox* m_check4;
    QCheckBox* m_check5;
    QCheckBox* m_check6;
    QCheckBox* m_check7;
    QCheckBox* m_check20;
    QLabel* m_label2;
    QLabel* m_label3;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// "Liquidazione Iva": stays open after each run.
class LIQIVA : public SettlementFormBase {
    Q_OBJECT
public:
    explicit LIQIVA(QWidget* parent = nullptr);
    void runSettlement();
};

// The alternative "Liquidazione Iva": closes after "OK".
class LIQIVAXX : public SettlementFormBase {
    Q_OBJECT
public:
    explicit LIQIVAXX(QWidget* parent = nullptr);
    // Computes and prints the settlement chosen in the window ("OK" runs it,
    // then closes the window).
    void PrintVatSettlement();
};

// "Liquidazione Iva annuale".
class LIQIVA1 : public WorkWindow {
    Q_OBJECT
public:
    explicit LIQIVA1(QWidget* parent = nullptr);
    SettlementOptions options() const;
    void runSummary();

private:
    void ventilationToggled(bool on);
    void proRataToggled(bool on);

    AmountField* m_text3;
    std::array<QLineEdit*, 5> m_excluded{};
    QCheckBox* m_check1;
    QCheckBox* m_check2;
    QCheckBox* m_check3;
    QCheckBox* m_check6;
    QCheckBox* m_check7;
    QCheckBox* m_check20;
    AmountField* m_text900;
    QLabel* m_label1;
    QLabel* m_label3;
    QLabel* m_label4;
};

// "Registrazione credito Iva anno precedente".
class REGCRED : public WorkWindow {
    Q_OBJECT
public:
    explicit REGCRED(QWidget* parent = nullptr);
    void store();

private:
    AmountField* m_text1;
    bool m_loaded = false;  // the stored credit was read and shown
    double m_shown = 0;     // the credit shown, as stored then
};

// "Variazione saldo liquidazione iva".
class varsi : public WorkWindow {
    Q_OBJECT
public:
    explicit varsi(QWidget* parent = nullptr);
    void store();

private:
    QRadioButton* m_option1;
    QRadioButton* m_option2;
    std::array<QRadioButton*, 12> m_months{};
    std::array<QRadioButton*, 4> m_quarters{};
    AmountField* m_text1;
};

#pragma once
// REGMOVCC, "Registrazione movimenti c/c e cassa contante": one deposit or
// withdrawal at a time on a bank account or on cash. REGMVCC2, "Registrazione
// giroconto  c/c e cassa contante": an amount moved from one account to
// another. Both register through bank/BankMovements.h.
#include "common/EntryWidgets.h"
#include "bank/BankMovements.h"

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The account list of the movement windows: every account in description
// order, cash included, completing what is typed.
QComboBox* NewBankAccountCombo(QWidget* parent, const std::vector<BankAccountChoice>& choices,
                               const char* name);

class REGMOVCC : public WorkWindow {
    Q_OBJECT
public:
    explicit REGMOVCC(QWidget* parent = nullptr);

    // "&Registra": the checks, then the movement; the window stays open.
    void registra();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    void setDepositMode(bool deposit);
    void dateLeft();

    std::vector<BankAccountChoice> m_choices;
    QComboBox* m_account = nullptr;
    DateField* m_date = nullptr;
    QRadioButton* m_deposit = nullptr;
    QRadioButton* m_withdrawal = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_debitLabel = nullptr;
    QLabel* m_creditLabel = nullptr;
    AmountField* m_debit = nullptr;
    AmountField* m_credit = nullptr;
};

class REGMVCC2 : public WorkWindow {
    Q_OBJECT
public:
    explicit REGMVCC2(QWidget* parent = nullptr);

    // "&Registra": the checks, then both movements; the window stays open.
    void registra();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    void dateLeft();

    std::vector<BankAccountChoice> m_choices;
    DateField* m_date = nullptr;
    QComboBox* m_receiving = nullptr;
    QComboBox* m_giving = nullptr;
    QLineEdit* m_description = nullptr;
    AmountField* m_amount = nullptr;
};

class QListWidget;

// ANNMOVCA, "Annullamento movimenti cassa": lists the movements from a date
// on and deletes the selected ones with their effects
// (bank/BankMovementDeletion.h).
class ANNMOVCA : public WorkWindow {
    Q_OBJECT
public:
    explicit ANNMOVCA(QWidget* parent = nullptr);

    // "&Elimina": the confirmation, then every selected line in list order.
    void elimina();
    void fillMovementList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    DateField* m_date = nullptr;
    QListWidget* m_list = nullptr;
};

// SITCC, "Situazione conti correnti e cassa contante": the balances as they
// are when the window opens (bank/BankSituation.h).
class SITCC : public WorkWindow {
    Q_OBJECT
public:
    explicit SITCC(QWidget* parent = nullptr);

protected:
    void firstShown() override;

private:
    QListWidget* m_list = nullptr;
};

class QTableWidget;
struct MovementViewRow;

// The grid of the movement views: Data, Descrizione, Dare, Avere, Saldo and,
// when `withReference`, Riferimento; equal consecutive dates share one
// merged cell.
void ShowMovementRows(QTableWidget* grid, const std::vector<MovementViewRow>& rows, bool withReference);

// VISMOVCA, "Movimenti cassa": every account's movements between two dates.
class VISMOVCA : public WorkWindow {
    Q_OBJECT
public:
    explicit VISMOVCA(QWidget* parent = nullptr);
    void fillMovementGrid();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    DateField* m_from = nullptr;
    DateField* m_to = nullptr;
    QTableWidget* m_grid = nullptr;
};

// VISMOVCC, "Movimenti conto corrente/cassa contante": one account's
// movements of the year.
class VISMOVCC : public WorkWindow {
    Q_OBJECT
public:
    explicit VISMOVCC(QWidget* parent = nullptr);
    void fillMovementGrid();

protected:
    void firstShown() override;

private:
    QComboBox* m_account = nullptr;
    QTableWidget* m_grid = nullptr;
};

class QCheckBox;

// STAMOVCA "Stampa movimenti cassa" (every account, `forOneAccount` false)
// and STAMOVCC "Stampa movimenti c/c e cassa contante" (one account): the
// movements between two dates through the print window
// (bank/BankMovementPrint.h).
class BankMovementPrintWindow : public WorkWindow {
    Q_OBJECT
public:
    // "OK": the checks, then the print; the window stays open.
    void conferma();

protected:
    BankMovementPrintWindow(bool forOneAccount, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    bool m_oneAccount;
    std::vector<BankAccountChoice> m_choices;
    QComboBox* m_account = nullptr;
    DateField* m_from = nullptr;
    DateField* m_to = nullptr;
    QCheckBox* m_preview = nullptr;
    QCheckBox* m_reference = nullptr;
};

class STAMOVCA : public BankMovementPrintWindow {
    Q_OBJECT
public:
    explicit STAMOVCA(QWidget* parent = nullptr) : BankMovementPrintWindow(false, parent) {}
};

class STAMOVCC : public BankMovementPrintWindow {
    Q_OBJECT
public:
    explicit STAMOVCC(QWidget* parent = nullptr) : BankMovementPrintWindow(true, parent) {}
};

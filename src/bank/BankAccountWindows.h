#pragma once
// The bank accounts' own data: REGCC "Registrazione conto corrente", VARCC
// "Variazione dati conto corrente", ANNCC "Cancellazione conto corrente" and
// VISCC "Conto corrente" (bank/BankAccounts.h).
#include "common/EntryWidgets.h"
#include "bank/BankAccounts.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTextEdit;

// The tab control "Dati" / "Note" of REGCC and VARCC.
class BankAccountForm : public QWidget {
    Q_OBJECT
public:
    explicit BankAccountForm(QWidget* parent = nullptr);

    BankAccountData data() const;
    void show(const BankAccountRecord& record);
    // Empties every field and shows the tab "Dati".
    void clear();

    QLineEdit* description() const { return m_fields[0]; }
    // Shows the tab "Dati" and puts the focus on the description.
    void focusDescription();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabWidget* m_tabs = nullptr;
    std::array<QLineEdit*, 9> m_fields{};  // Text1, text2 ... text9
    QTextEdit* m_notes = nullptr;
};

class REGCC : public WorkWindow {
    Q_OBJECT
public:
    explicit REGCC(QWidget* parent = nullptr);
    void registra();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    BankAccountForm* m_form = nullptr;
};

class VARCC : public WorkWindow {
    Q_OBJECT
public:
    explicit VARCC(QWidget* parent = nullptr);
    void registra();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    void fillList();
    void accountChosen();

    QComboBox* m_list = nullptr;
    BankAccountForm* m_form = nullptr;
    FoundBankAccount m_loaded;  // the account shown, as loaded
};

class ANNCC : public WorkWindow {
    Q_OBJECT
public:
    explicit ANNCC(QWidget* parent = nullptr);
    void conferma();

protected:
    void firstShown() override;

private:
    QComboBox* m_list = nullptr;
};

class VISCC : public WorkWindow {
    Q_OBJECT
public:
    explicit VISCC(QWidget* parent = nullptr);

protected:
    void firstShown() override;

private:
    void accountChosen();

    QComboBox* m_list = nullptr;
    std::array<QLabel*, 9> m_values{};
    QLabel* m_notes = nullptr;
    QLabel* m_balance = nullptr;
};

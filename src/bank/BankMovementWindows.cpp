/*
 * Builds the bank and cash windows: entry of movements and transfers, deletion, the account
 * situation, and the movement views and prints. Constructors lay out the fields and `firstShown`
 * places the window and sets the first focus. Windows with date fields watch them through an event
 * filter, which fills in a date left untouched and, in the list and view windows, also starts the
 * search. The entry windows check what was typed, hand it to the registration functions and bring
 * a refusal back to the field concerned; the other windows pass keys or dates to the deletion,
 * view and print functions.
 */
#include "bank/BankMovementWindows.h"

#include "bank/BankMovementDeletion.h"
#include "bank/BankMovementPrint.h"
#include "bank/BankMovementViews.h"
#include "bank/BankSituation.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "print/PrintFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString kBankErrorTitle = QStringLiteral("Errore");
const QString kNoAccount = QStringLiteral("Non è stato inserito nessun conto corrente");
const QString kUnknownAccount = QStringLiteral("Il conto inserito non è nell'elenco dei conti correnti");
const QString kNoDescription = QStringLiteral("Non è stata inserita nessuna descrizione");
const QString kNoAmount = QStringLiteral("Non è stato inserito nessun importo");

// Returns nothing, so that the `registra` methods can refuse and leave in a single return
// statement.
void RefuseBankEntry(const QString& text)
{
    Beep();
    ShowMessage(text, MsgWarning, kBankErrorTitle);
}

// At most six digits before the comma and two after.
AmountField* NewBankAmountField(QWidget* parent, const char* name)
{
    auto* field = new AmountField(parent);
    field->setObjectName(QLatin1String(name));
    field->setDecimals(2);
    field->setWholeDigits(6);
    // Zero is what the `registra` methods take as "no amount entered".
    field->setAmount(Currency());
    return field;
}

QLabel* BankCaption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// The text stays free: it may be empty or match no account, so callers that need an account have
// to resolve it with `AccountCodeOfChoice` or handle an unknown one.
QComboBox* NewBankAccountCombo(QWidget* parent, const std::vector<BankAccountChoice>& choices, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    // Must come before the completer is used: a combo box has a completer only once it is
    // editable, and `completer()` would return null.
    combo->setEditable(true);
    // Text confirmed with Enter is not added to the list as if it were an account.
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const BankAccountChoice& c : choices) combo->addItem(c.description);
    combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    // Adding the first item makes it current, so the selection and the text are cleared; otherwise
    // the first account would look chosen.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    return combo;
}

// --- REGMOVCC ---------------------------------------------------------------

REGMOVCC::REGMOVCC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("REGMOVCC"));
    setWindowTitle(QStringLiteral("Registrazione movimenti c/c e cassa contante"));
    // Read once, when the window is built. The combo shows these descriptions and `registra` looks
    // the typed text up in the same list, so an account added later is known only to a newly
    // opened window.
    m_choices = LoadAccountChoices(true);

    m_account = NewBankAccountCombo(this, m_choices, "Combo1");
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("Text1"));
    m_deposit = new QRadioButton(QStringLiteral("Versamento"), this);
    m_deposit->setObjectName(QStringLiteral("Option1"));
    m_withdrawal = new QRadioButton(QStringLiteral("Prelevamento"), this);
    m_withdrawal->setObjectName(QStringLiteral("Option2"));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("text2"));
    // One less than the 41 characters that the movement list and prints give the description, so a
    // blank always remains before the amounts.
    m_description->setMaxLength(40);
    m_debit = NewBankAmountField(this, "text3");
    m_credit = NewBankAmountField(this, "text4");
    auto* ok = new QPushButton(QStringLiteral("&Registra"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(BankCaption(QStringLiteral("Conto corrente/Cassa contante"), m_account, this), 0, 0);
    grid->addWidget(m_account, 0, 1, 1, 3);
    grid->addWidget(BankCaption(QStringLiteral("Data"), m_date, this), 1, 0);
    grid->addWidget(m_date, 1, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(m_deposit);
    options->addWidget(m_withdrawal);
    grid->addLayout(options, 2, 1, 1, 3);
    grid->addWidget(BankCaption(QStringLiteral("Descrizione causale"), m_description, this), 3, 0);
    grid->addWidget(m_description, 3, 1, 1, 3);
    m_debitLabel = BankCaption(QStringLiteral("Dare"), m_debit, this);
    m_creditLabel = BankCaption(QStringLiteral("Avere"), m_credit, this);
    grid->addWidget(m_debitLabel, 4, 0);
    grid->addWidget(m_debit, 4, 1);
    grid->addWidget(m_creditLabel, 4, 2);
    grid->addWidget(m_credit, 4, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 5, 0, 1, 4);
    resize(560, 230);

    // `setChecked` does not emit `clicked`, so the deposit mode has to be set explicitly as well.
    m_deposit->setChecked(true);
    setDepositMode(true);
    connect(m_deposit, &QRadioButton::clicked, this, [this] { setDepositMode(true); });
    connect(m_withdrawal, &QRadioButton::clicked, this, [this] { setDepositMode(false); });
    connect(ok, &QPushButton::clicked, this, &REGMOVCC::registra);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_date->installEventFilter(this);
    setTabOrder(m_account, m_date);
    // The keypad's decimal key types a comma in every field.
    for (QWidget* field : {static_cast<QWidget*>(m_account), static_cast<QWidget*>(m_date),
                           static_cast<QWidget*>(m_description)})
        SetNumericField(field);
}

void REGMOVCC::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_account->setFocus();
}

// A deposit opens only the debit field and a withdrawal only the credit field. Since the other
// amount is kept, typing 50 as a deposit, switching and typing 20 leaves both filled, and
// `registra` refuses the entry until one of them is zero again.
void REGMOVCC::setDepositMode(bool deposit)
{
    // The amount of the field being disabled stays as it is.
    m_debitLabel->setEnabled(deposit);
    m_debit->setEnabled(deposit);
    m_creditLabel->setEnabled(!deposit);
    m_credit->setEnabled(!deposit);
    // Replaces whatever was typed, also when the option already chosen is clicked again.
    m_description->setText(deposit ? QStringLiteral("Versamento") : QStringLiteral("Prelevamento"));
}

// Entering the date empties it to the mask, so a date from the previous movement does not stay: it
// is typed anew or becomes today's on leaving. The event is still passed on, so the field handles
// its focus as usual.
bool REGMOVCC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date) {
        if (IsFocusEnteredByMove(event))
            m_date->setValue(DateMask);
        else if (IsFocusLeftByMove(event))
            dateLeft();
    }
    return WorkWindow::eventFilter(watched, event);
}

// The value is read again for the check, because `text` still holds what was there before today's
// date was put in. A date that fails the check brings the focus back.
void REGMOVCC::dateLeft()
{
    const QString text = m_date->value();
    if (DateField::IsUntouched(text)) m_date->setValue(Today);
    if (!CheckDate(m_date->value())) m_date->setFocus();
}

// Checks run from the account to the date and stop at the first failure; nothing is handed to the
// registration until all have passed.
void REGMOVCC::registra()
{
    const QString accountText = m_account->currentText();
    if (accountText.isEmpty()) return RefuseBankEntry(kNoAccount);
    // An empty code means that the text is not one of the loaded accounts.
    const QString code = AccountCodeOfChoice(m_choices, accountText);
    if (code.isEmpty()) {
        RefuseBankEntry(kUnknownAccount);
        m_account->setFocus();
        return;
    }
    if (m_description->text().isEmpty()) return RefuseBankEntry(kNoDescription);
    const Currency debit = m_debit->amount();
    const Currency credit = m_credit->amount();
    if (debit == Currency() && credit == Currency()) return RefuseBankEntry(kNoAmount);
    // Together with the check before it, this leaves exactly one of the two amounts different from
    // zero.
    if (debit != Currency() && credit != Currency())
        return RefuseBankEntry(QStringLiteral("E' stato inserito sia un importo in dare che in avere"));
    // Checked here too, since `dateLeft` runs only when the focus leaves the field by a move.
    if (!CheckDate(m_date->value())) {
        m_date->setFocus();
        return;
    }

    CashMovementInput input;
    input.accountCode = code;
    input.date = m_date->value();
    input.description = m_description->text();
    input.debit = debit;
    input.credit = credit;
    input.accountName = accountText;
    // Three outcomes: a refusal is shown here and the focus goes to the field it concerns; a
    // failed write has already been reported and leaves the entry as typed, ready to be tried
    // again; a success clears the amounts.
    const CashMovementResult result = RegisterCashMovement(input);
    if (!result.refusal.isEmpty()) {
        RefuseBankEntry(result.refusal);
        if (result.dateRefused) m_date->setFocus();
        if (result.accountRefused) m_account->setFocus();
        return;
    }
    if (!result.written) return;  // reported; nothing written

    // Account, date and description stay, so that a similar movement can follow at once.
    m_debit->setAmount(Currency());
    m_credit->setAmount(Currency());
    m_account->setFocus();
}

// --- REGMVCC2 ---------------------------------------------------------------

REGMVCC2::REGMVCC2(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("REGMVCC2"));
    setWindowTitle(QStringLiteral("Registrazione giroconto  c/c e cassa contante"));
    // One list serves both combos, and `registra` resolves both texts against it.
    m_choices = LoadAccountChoices(true);

    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("Text1"));
    m_receiving = NewBankAccountCombo(this, m_choices, "Combo1");
    m_giving = NewBankAccountCombo(this, m_choices, "Combo2");
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("text2"));
    m_description->setMaxLength(40);
    m_amount = NewBankAmountField(this, "text3");
    auto* ok = new QPushButton(QStringLiteral("&Registra"), this);
    ok->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(BankCaption(QStringLiteral("Data"), m_date, this), 0, 0);
    grid->addWidget(m_date, 0, 1);
    // The account under "Dare" receives the amount and the one under "Avere" gives it.
    grid->addWidget(BankCaption(QStringLiteral("Dare"), m_receiving, this), 1, 0);
    grid->addWidget(m_receiving, 1, 1);
    grid->addWidget(BankCaption(QStringLiteral("Avere"), m_giving, this), 2, 0);
    grid->addWidget(m_giving, 2, 1);
    grid->addWidget(BankCaption(QStringLiteral("Descrizione causale"), m_description, this), 3, 0);
    grid->addWidget(m_description, 3, 1);
    grid->addWidget(BankCaption(QStringLiteral("Importo"), m_amount, this), 4, 0);
    grid->addWidget(m_amount, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 5, 0, 1, 2);
    resize(520, 230);

    // Set here once, because this window's event filter does not reset the date on entry.
    m_date->setValue(DateMask);
    // The keypad's decimal key types a comma in every field.
    for (QWidget* field : {static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_receiving),
                           static_cast<QWidget*>(m_giving), static_cast<QWidget*>(m_description)})
        SetNumericField(field);
    connect(ok, &QPushButton::clicked, this, &REGMVCC2::registra);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_date->installEventFilter(this);
}

void REGMVCC2::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_date->setFocus();
}

// Only leaving the field is handled, unlike in `REGMOVCC`: a date already typed stays when the
// field is entered again, so it can serve several transfers.
bool REGMVCC2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date && IsFocusLeftByMove(event)) dateLeft();
    return WorkWindow::eventFilter(watched, event);
}

// An untouched date becomes today's before the check, and a date that fails brings the focus back.
void REGMVCC2::dateLeft()
{
    const QString text = m_date->value();
    if (DateField::IsUntouched(text)) m_date->setValue(Today);
    if (!CheckDate(m_date->value())) m_date->setFocus();
}

// Both accounts must be filled in, known and different before the description, amount and date are
// looked at. A single amount is entered, and the registration gets it with the two codes.
void REGMVCC2::registra()
{
    const QString receivingText = m_receiving->currentText();
    const QString givingText = m_giving->currentText();
    if (receivingText.isEmpty() || givingText.isEmpty()) return RefuseBankEntry(kNoAccount);
    const QString receiving = AccountCodeOfChoice(m_choices, receivingText);
    const QString giving = AccountCodeOfChoice(m_choices, givingText);
    // When both are unknown, the focus goes to the receiving account first.
    if (receiving.isEmpty() || giving.isEmpty()) {
        RefuseBankEntry(kUnknownAccount);
        (receiving.isEmpty() ? m_receiving : m_giving)->setFocus();
        return;
    }
    if (receivingText == givingText) return RefuseBankEntry(QStringLiteral("Sono stati selezionati due conti uguali"));
    if (m_description->text().isEmpty()) return RefuseBankEntry(kNoDescription);
    const Currency amount = m_amount->amount();
    if (amount == Currency()) return RefuseBankEntry(kNoAmount);
    // Needed even after `dateLeft`, which does not run when the focus goes away without a move.
    if (!CheckDate(m_date->value())) {
        m_date->setFocus();
        return;
    }

    TransferInput input;
    input.receivingCode = receiving;
    input.givingCode = giving;
    input.date = m_date->value();
    input.description = m_description->text();
    input.amount = amount;
    input.receivingName = receivingText;
    input.givingName = givingText;
    // A refusal carries a flag for the field at fault; should more than one be set, the last focus
    // call wins, in the order date, receiving, giving.
    const TransferResult result = RegisterTransfer(input);
    if (!result.refusal.isEmpty()) {
        RefuseBankEntry(result.refusal);
        if (result.dateRefused) m_date->setFocus();
        if (result.receivingRefused) m_receiving->setFocus();
        if (result.givingRefused) m_giving->setFocus();
        return;
    }
    if (!result.written) return;  // reported; nothing written

    // Date and accounts are kept for the next transfer; the amount and its description must be
    // entered again.
    m_amount->setAmount(Currency());
    m_description->clear();
    m_date->setFocus();
}

// --- ANNMOVCA ---------------------------------------------------------------

ANNMOVCA::ANNMOVCA(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("ANNMOVCA"));
    setWindowTitle(QStringLiteral("Annullamento movimenti cassa"));
    // Heading and list share this font, because their columns are laid out by counting characters.
    const QFont fixed = ListFont(9);

    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text1"));
    m_date->setFont(fixed);
    auto* heading = new QLabel(QStringLiteral(" ") + MovementListHeading(), this);
    heading->setObjectName(QStringLiteral("Label11"));
    heading->setFont(fixed);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(fixed);
    // Several movements can be marked with Ctrl or Shift; `elimina` goes through all of the
    // selected ones.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* remove = new QPushButton(QStringLiteral("&Elimina"), this);
    remove->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(BankCaption(QStringLiteral("Dalla data:"), m_date, this));
    top->addWidget(m_date);
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(heading);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(860, 420);

    connect(remove, &QPushButton::clicked, this, &ANNMOVCA::elimina);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_date->installEventFilter(this);
}

void ANNMOVCA::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(2));
    m_date->setValue(DateMask);  // the field is entered as the window opens
    m_date->setFocus();
}

// Leaving the date is what fills the list, so there is no search button. An untouched date becomes
// today's first, which lists the movements from today onwards.
bool ANNMOVCA::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date) {
        if (IsFocusEnteredByMove(event)) {
            m_date->setValue(DateMask);
        } else if (IsFocusLeftByMove(event)) {
            const QString text = m_date->value();
            if (DateField::IsUntouched(text)) m_date->setValue(Today);
            fillMovementList();
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// Reads the archive afresh each time. The field's "05/03/2024" becomes the key "20240305", the
// form that `MovementsFrom` compares.
void ANNMOVCA::fillMovementList()
{
    m_list->clear();
    for (const ListedMovement& m : MovementsFrom(ConvertDateToKey(m_date->value())))
        m_list->addItem(MovementListLine(m));
}

// Asks once for the whole selection, with No as the default answer, then deletes the movements one
// by one.
void ANNMOVCA::elimina()
{
    if (ShowMessage(QStringLiteral("Cancellare il movimento selezionato?"), MsgConfirmDefaultNo,
                    QStringLiteral("Attenzione")) != MsgYes)
        return;
    // The keys are gathered before anything is deleted, so the loop does not depend on list items
    // that the refill removes.
    std::vector<QString> keys;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (!item->isSelected()) continue;
        // The list item holds no other data than its text, so the key is cut from the end of the
        // line: 10 + 1 + 41 + 15 + 15 + 8 = 90 characters come before the eight of the number. A
        // change to the line layout must keep the number last.
        const QString key = item->text().right(8).trimmed();
        if (!key.isEmpty()) keys.push_back(key);
    }
    // Each movement on its own: one that fails (reported) leaves the others.
    for (const QString& key : keys) DeleteCashMovement(key);
    // Read again from the archive rather than removing lines, so that a movement whose deletion
    // failed is still listed.
    fillMovementList();
}

// --- SITCC ------------------------------------------------------------------

SITCC::SITCC(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("SITCC"));
    setWindowTitle(QStringLiteral("Situazione conti correnti e cassa contante"));
    auto* heading = new QLabel(AccountSituationHeading(), this);
    heading->setObjectName(QStringLiteral("Label1"));
    heading->setFont(ListFont(9));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont(9));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_list);
    resize(480, 360);
    // Filled once, at construction: the figures are those of the moment the window was opened, and
    // it must be opened again to see later movements.
    m_list->addItems(LoadAccountSituation());
}

void SITCC::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_list->setFocus();
}

// --- movement views ---------------------------------------------------------

namespace {

// Showing an empty set of rows gives the new grid its headings and column widths before the first
// search.
QTableWidget* NewMovementGrid(QWidget* parent, bool withReference)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QStringLiteral("Grid1"));
    grid->setFont(ListFont(9));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    ShowMovementRows(grid, {}, withReference);
    return grid;
}

}  // namespace

// Rebuilds the whole grid from `rows`, so nothing of the previous search is left. `withReference`
// must be the same value the grid was created with, or the number of columns changes.
void ShowMovementRows(QTableWidget* grid, const std::vector<MovementViewRow>& rows, bool withReference)
{
    static const char* const kHeadings[6] = {"Data", "Descrizione", "Dare", "Avere", "Saldo", "Riferimento"};
    // In twips, 1440 to the inch: 1350 is 15/16 of an inch, or 90 pixels at 96 dots per inch.
    static constexpr int kWidths[6] = {1350, 4900, 1400, 1400, 1400, 4000};
    // The reference is the last of the six columns, so a count of five simply leaves it out.
    const int columns = withReference ? 6 : 5;
    grid->clear();
    // `clear` removes items and headings but not spans; date cells merged for the previous rows
    // would otherwise cover the new ones.
    grid->clearSpans();
    grid->setColumnCount(columns);
    grid->setRowCount(int(rows.size()));
    QStringList headings;
    for (int c = 0; c < columns; ++c) {
        headings << QLatin1String(kHeadings[c]);
        grid->setColumnWidth(c, TwipsToPixels(kWidths[c]));
    }
    grid->setHorizontalHeaderLabels(headings);
    for (int r = 0; r < int(rows.size()); ++r) {
        const MovementViewRow& row = rows[size_t(r)];
        const QString texts[6] = {row.date, row.description, row.debit, row.credit, row.balance, row.reference};
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // Columns 2 to 4 are debit, credit and balance, aligned right so that their digits
            // line up.
            item->setTextAlignment(Qt::AlignVCenter | (c >= 2 && c <= 4 ? Qt::AlignRight : Qt::AlignLeft));
            // The grid takes ownership of the item and deletes it at the next `clear`.
            grid->setItem(r, c, item);
        }
    }
    // Consecutive rows with the same date show it once.
    for (int r = 0; r < int(rows.size());) {
        // `end` is the first row with another date. For the dates A, A, B the first pass merges
        // rows 0 and 1 and goes on from row 2, which stays a single cell. The loop relies on equal
        // dates being adjacent, as they are in rows sorted by date.
        int end = r + 1;
        while (end < int(rows.size()) && rows[size_t(end)].date == rows[size_t(r)].date) ++end;
        if (end - r > 1) grid->setSpan(r, 0, end - r, 1);
        r = end;
    }
}

VISMOVCA::VISMOVCA(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("VISMOVCA"));
    setWindowTitle(QStringLiteral("Movimenti cassa"));
    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("text1"));
    m_from->setFont(ListFont(9));
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("text2"));
    m_to->setFont(ListFont(9));
    m_grid = NewMovementGrid(this, true);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(BankCaption(QStringLiteral("Dalla data:"), m_from, this));
    top->addWidget(m_from);
    top->addWidget(BankCaption(QStringLiteral("Alla data:"), m_to, this));
    top->addWidget(m_to);
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(m_grid);
    resize(960, 480);
    // Both fields share one filter, which tells them apart by the watched object.
    m_from->installEventFilter(this);
    m_to->installEventFilter(this);
}

void VISMOVCA::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_from->setValue(DateMask);  // the field is entered as the window opens
    m_from->setFocus();
}

// Leaving the start date only completes it; leaving the end date runs the search. An end date left
// untouched takes the start date, so 05/03/2024 alone shows that single day, with a balance that
// still counts the earlier movements.
bool VISMOVCA::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_from || watched == m_to) {
        auto* field = static_cast<DateField*>(watched);
        if (IsFocusEnteredByMove(event)) {
            field->setValue(DateMask);
        } else if (IsFocusLeftByMove(event)) {
            const QString text = field->value();
            const bool untouched = DateField::IsUntouched(text);
            if (field == m_from) {
                if (untouched) m_from->setValue(Today);
            } else {
                if (untouched) m_to->setValue(m_from->value());
                fillMovementGrid();
            }
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

void VISMOVCA::fillMovementGrid()
{
    ShowMovementRows(m_grid,
                     AllAccountsMovementRows(ConvertDateToKey(m_from->value()), ConvertDateToKey(m_to->value())), true);
    // Row -1 means no current cell, for a search that found nothing.
    m_grid->setCurrentCell(m_grid->rowCount() ? 0 : -1, 0);
    m_grid->setFocus();
}

VISMOVCC::VISMOVCC(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("VISMOVCC"));
    setWindowTitle(QStringLiteral("Movimenti conto corrente/cassa contante"));
    // The choices are not kept, since the view looks the account up by its description and needs
    // no code here.
    m_account = NewBankAccountCombo(this, LoadAccountChoices(true), "combo1");
    m_account->setFont(ListFont(9));
    m_grid = NewMovementGrid(this, false);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(BankCaption(QStringLiteral("Conto corrente/cassa contante"), m_account, this));
    top->addWidget(m_account, 1);
    layout->addLayout(top);
    layout->addWidget(m_grid);
    resize(780, 480);
    // `activated` comes from a choice by the user, not from changes made by code, so building the
    // combo starts no search.
    connect(m_account, &QComboBox::activated, this, &VISMOVCC::fillMovementGrid);
}

void VISMOVCC::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_account->setFocus();
}

// An empty text leaves the grid as it was, while a text that matches no account empties it,
// because no rows come back.
void VISMOVCC::fillMovementGrid()
{
    const QString text = m_account->currentText();
    if (text.isEmpty()) return;
    ShowMovementRows(m_grid, AccountMovementRows(text), false);
    if (m_grid->rowCount()) {
        // Making a cell current can scroll the grid, so this comes before the scroll to the last
        // row, which brings the latest movements into view. Column 1 is used because the last
        // row's date cell may be covered by a span.
        m_grid->setCurrentCell(0, 0);
        m_grid->scrollToItem(m_grid->item(m_grid->rowCount() - 1, 1), QAbstractItemView::PositionAtTop);
    }
    m_grid->setFocus();
}

// --- movement prints --------------------------------------------------------

BankMovementPrintWindow::BankMovementPrintWindow(bool forOneAccount, QWidget* parent)
    : WorkWindow(parent), m_oneAccount(forOneAccount)
{
    // One class serves both prints. The account combo exists only in the one-account form and the
    // reference box only in the other, so code that uses either must first test which form it is
    // in.
    setObjectName(forOneAccount ? QStringLiteral("STAMOVCC") : QStringLiteral("STAMOVCA"));
    setWindowTitle(forOneAccount ? QStringLiteral("Stampa movimenti c/c e cassa contante")
                                 : QStringLiteral("Stampa movimenti cassa"));
    auto* grid = new QGridLayout(this);
    // Counts the rows as they are added, since the account row is present in only one of the
    // forms.
    int row = 0;
    if (forOneAccount) {
        m_choices = LoadAccountChoices(true);
        m_account = NewBankAccountCombo(this, m_choices, "combo1");
        m_account->setFont(ListFont(9));
        grid->addWidget(BankCaption(QStringLiteral("Conto corrente/cassa contante"), m_account, this), row, 0);
        grid->addWidget(m_account, row++, 1, 1, 3);
    }
    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("text1"));
    m_from->setFont(ListFont(9));
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("text2"));
    m_to->setFont(ListFont(9));
    grid->addWidget(BankCaption(QStringLiteral("Dalla data:"), m_from, this), row, 0);
    grid->addWidget(m_from, row, 1);
    grid->addWidget(BankCaption(QStringLiteral("Alla data:"), m_to, this), row, 2);
    grid->addWidget(m_to, row++, 3);
    m_preview = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    grid->addWidget(m_preview, row++, 1, 1, 3);
    if (!forOneAccount) {
        m_reference = new QCheckBox(QStringLiteral("Stampa anche riferimento"), this);
        m_reference->setObjectName(QStringLiteral("check2"));
        grid->addWidget(m_reference, row++, 1, 1, 3);
    }
    // Both pointers are filled in by `NewOkCancelRow` and must be set before the connections
    // below.
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    grid->addLayout(buttons, row, 0, 1, 4);
    resize(560, forOneAccount ? 200 : 190);
    connect(ok, &QPushButton::clicked, this, &BankMovementPrintWindow::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_from->installEventFilter(this);
    m_to->installEventFilter(this);
}

void BankMovementPrintWindow::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    // The pointer tells the two forms apart: the focus starts on the account when there is one,
    // otherwise on the start date.
    if (m_account) {
        m_account->setFocus();
    } else {
        m_from->setValue(DateMask);  // the field is entered as the window opens
        m_from->setFocus();
    }
}

// Each date left untouched becomes today's on its own; the end date does not follow the start date
// as it does in `VISMOVCA`. Nothing is printed until the window is confirmed.
bool BankMovementPrintWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_from || watched == m_to) {
        auto* field = static_cast<DateField*>(watched);
        if (IsFocusEnteredByMove(event)) {
            field->setValue(DateMask);
        } else if (IsFocusLeftByMove(event)) {
            const QString text = field->value();
            if (DateField::IsUntouched(text)) field->setValue(Today);
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// The account is checked before the dates. An empty account ends the request without a message,
// and the window stays open after printing, so another range can be printed.
void BankMovementPrintWindow::conferma()
{
    if (m_oneAccount) {
        const QString text = m_account->currentText();
        if (text.isEmpty()) return;
        // Refused here with a message, because `PrintAccountMovements` returns without one when it
        // does not find the account.
        if (AccountCodeOfChoice(m_choices, text).isEmpty()) {
            RefuseBankEntry(kUnknownAccount);
            m_account->setFocus();
            return;
        }
    }
    // The print functions expect dates that have already been checked, so a range that fails must
    // not reach them.
    if (!CheckDateRange(m_from, m_to)) return;
    // `m_account` and `m_reference` are each used only in the branch of the form that creates
    // them.
    if (m_oneAccount)
        PrintAccountMovements(m_account->currentText(), m_from->value(), m_to->value(), m_preview->isChecked());
    else
        PrintAllAccountsMovements(m_from->value(), m_to->value(), m_reference->isChecked(), m_preview->isChecked());
}

#include "bank/BankMovementWindows.h"

#include "bank/BankMovementDeletion.h"
#include "bank/BankSituation.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "print/PrintFonts.h"

#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString kBankErrorTitle = QStringLiteral("Errore");
const QString kNoAccount = QStringLiteral("Non è stato inserito nessun conto corrente");
const QString kUnknownAccount = QStringLiteral("Il conto inserito non è nell'elenco dei conti correnti");
const QString kNoDescription = QStringLiteral("Non è stata inserita nessuna descrizione");
const QString kNoAmount = QStringLiteral("Non è stato inserito nessun importo");

void RefuseBankEntry(const QString& text)
{
    Beep();
    ShowMessage(text, MsgWarning, kBankErrorTitle);
}

// The fixed-pitch font of the movement and balance lists.
QFont BankListFont()
{
    QFont fixed(ResolveFontFamily(QStringLiteral("Courier New")));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSize(9);
    return fixed;
}

// At most six digits before the comma (with or without the thousands
// points) and two after.
AmountField* NewBankAmountField(QWidget* parent, const char* name)
{
    auto* field = new AmountField(parent);
    field->setObjectName(QLatin1String(name));
    field->setDecimals(2);
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?([0-9]{0,6}|[0-9]{1,3}\\.[0-9]{0,3})(,[0-9]{0,2})?$")), field));
    field->setAmount(Currency());
    return field;
}

// The amount typed; a text that is no amount counts as 0.
Currency BankFieldAmount(const AmountField* field)
{
    bool ok = true;
    const Currency value = field->amount(&ok);
    return ok ? value : Currency();
}

QLabel* BankCaption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

bool LeftByFocusMove(QEvent* event)
{
    return event->type() == QEvent::FocusOut && IsFocusMove(static_cast<QFocusEvent*>(event));
}

bool EnteredByFocusMove(QEvent* event)
{
    return event->type() == QEvent::FocusIn && IsFocusMove(static_cast<QFocusEvent*>(event));
}

}  // namespace

void PlaceBankWindow(QWidget* window, int topDivisor)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (QMdiArea* area = frame->mdiArea()) {
            const QSize space = area->viewport()->size();
            frame->move(qMax(0, (space.width() - frame->width()) / 2), topDivisor ? qMax(0, (space.height() - frame->height()) / topDivisor) : 0);
        }
        return;
    }
    if (!window->isWindow()) return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(free.x() + qMax(0, (free.width() - size.width()) / 2),
                 free.y() + (topDivisor ? qMax(0, (free.height() - size.height()) / topDivisor) : 0));
}

QComboBox* NewBankAccountCombo(QWidget* parent, const std::vector<BankAccountChoice>& choices, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const BankAccountChoice& c : choices) combo->addItem(c.description);
    combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
    return combo;
}

// --- REGMOVCC ---------------------------------------------------------------

REGMOVCC::REGMOVCC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("REGMOVCC"));
    setWindowTitle(QStringLiteral("Registrazione movimenti c/c e cassa contante"));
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

    m_deposit->setChecked(true);
    setDepositMode(true);
    connect(m_deposit, &QRadioButton::clicked, this, [this] { setDepositMode(true); });
    connect(m_withdrawal, &QRadioButton::clicked, this, [this] { setDepositMode(false); });
    connect(ok, &QPushButton::clicked, this, &REGMOVCC::registra);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_date->installEventFilter(this);
    setTabOrder(m_account, m_date);
}

void REGMOVCC::showEvent(QShowEvent* event)
{
    WorkWindow::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    PlaceBankWindow(this, 8);
    m_account->setFocus();
}

void REGMOVCC::setDepositMode(bool deposit)
{
    // The amount of the field being disabled stays as it is.
    m_debitLabel->setEnabled(deposit);
    m_debit->setEnabled(deposit);
    m_creditLabel->setEnabled(!deposit);
    m_credit->setEnabled(!deposit);
    m_description->setText(deposit ? QStringLiteral("Versamento") : QStringLiteral("Prelevamento"));
}

bool REGMOVCC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date) {
        if (EnteredByFocusMove(event))
            m_date->setValue(DateMask);
        else if (LeftByFocusMove(event))
            dateLeft();
    }
    return WorkWindow::eventFilter(watched, event);
}

void REGMOVCC::dateLeft()
{
    const QString text = m_date->value();
    if (text == DateMask || text == DateField::EmptyText()) m_date->setValue(Today);
    if (!CheckDate(m_date->value())) m_date->setFocus();
}

void REGMOVCC::registra()
{
    const QString accountText = m_account->currentText();
    if (accountText.isEmpty()) return RefuseBankEntry(kNoAccount);
    const QString code = AccountCodeOfChoice(m_choices, accountText);
    if (code.isEmpty()) {
        RefuseBankEntry(kUnknownAccount);
        m_account->setFocus();
        return;
    }
    if (m_description->text().isEmpty()) return RefuseBankEntry(kNoDescription);
    const Currency debit = BankFieldAmount(m_debit);
    const Currency credit = BankFieldAmount(m_credit);
    if (debit == Currency() && credit == Currency()) return RefuseBankEntry(kNoAmount);
    if (debit != Currency() && credit != Currency())
        return RefuseBankEntry(QStringLiteral("E' stato inserito sia un importo in dare che in avere"));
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
    if (!RegisterCashMovement(input).written) return;  // reported; nothing written

    m_debit->setAmount(Currency());
    m_credit->setAmount(Currency());
    m_account->setFocus();
}

// --- REGMVCC2 ---------------------------------------------------------------

REGMVCC2::REGMVCC2(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("REGMVCC2"));
    setWindowTitle(QStringLiteral("Registrazione giroconto  c/c e cassa contante"));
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

    m_date->setValue(DateMask);
    connect(ok, &QPushButton::clicked, this, &REGMVCC2::registra);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_date->installEventFilter(this);
}

void REGMVCC2::showEvent(QShowEvent* event)
{
    WorkWindow::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    PlaceBankWindow(this, 8);
    m_date->setFocus();
}

bool REGMVCC2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date && LeftByFocusMove(event)) dateLeft();
    return WorkWindow::eventFilter(watched, event);
}

void REGMVCC2::dateLeft()
{
    const QString text = m_date->value();
    if (text == DateMask || text == DateField::EmptyText()) m_date->setValue(Today);
    if (!CheckDate(m_date->value())) m_date->setFocus();
}

void REGMVCC2::registra()
{
    const QString receivingText = m_receiving->currentText();
    const QString givingText = m_giving->currentText();
    if (receivingText.isEmpty() || givingText.isEmpty()) return RefuseBankEntry(kNoAccount);
    const QString receiving = AccountCodeOfChoice(m_choices, receivingText);
    const QString giving = AccountCodeOfChoice(m_choices, givingText);
    if (receiving.isEmpty() || giving.isEmpty()) {
        RefuseBankEntry(kUnknownAccount);
        (receiving.isEmpty() ? m_receiving : m_giving)->setFocus();
        return;
    }
    if (receivingText == givingText) return RefuseBankEntry(QStringLiteral("Sono stati selezionati due conti uguali"));
    if (m_description->text().isEmpty()) return RefuseBankEntry(kNoDescription);
    const Currency amount = BankFieldAmount(m_amount);
    if (amount == Currency()) return RefuseBankEntry(kNoAmount);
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
    if (!RegisterTransfer(input).written) return;  // reported; nothing written

    m_amount->setAmount(Currency());
    m_description->clear();
    m_date->setFocus();
}

// --- ANNMOVCA ---------------------------------------------------------------

ANNMOVCA::ANNMOVCA(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("ANNMOVCA"));
    setWindowTitle(QStringLiteral("Annullamento movimenti cassa"));
    const QFont fixed = BankListFont();

    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text1"));
    m_date->setFont(fixed);
    auto* heading = new QLabel(QStringLiteral(" ") + MovementListHeading(), this);
    heading->setObjectName(QStringLiteral("Label11"));
    heading->setFont(fixed);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(fixed);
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

void ANNMOVCA::showEvent(QShowEvent* event)
{
    WorkWindow::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    PlaceBankWindow(this, 2);
    m_date->setValue(DateMask);  // the field is entered as the window opens
    m_date->setFocus();
}

void ANNMOVCA::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    WorkWindow::keyPressEvent(event);
}

bool ANNMOVCA::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_date) {
        if (EnteredByFocusMove(event)) {
            m_date->setValue(DateMask);
        } else if (LeftByFocusMove(event)) {
            const QString text = m_date->value();
            if (text == DateMask || text == DateField::EmptyText()) m_date->setValue(Today);
            fillMovementList();
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

void ANNMOVCA::fillMovementList()
{
    m_list->clear();
    for (const ListedMovement& m : MovementsFrom(ConvertDateToKey(m_date->value())))
        m_list->addItem(MovementListLine(m));
}

void ANNMOVCA::elimina()
{
    if (ShowMessage(QStringLiteral("Cancellare il movimento selezionato?"), MsgConfirmDefaultNo,
                    QStringLiteral("Attenzione")) != MsgYes)
        return;
    std::vector<QString> keys;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (!item->isSelected()) continue;
        const QString key = item->text().right(8).trimmed();
        if (!key.isEmpty()) keys.push_back(key);
    }
    // Each movement on its own: one that fails (reported) leaves the others.
    for (const QString& key : keys) DeleteCashMovement(key);
    fillMovementList();
}

// --- SITCC ------------------------------------------------------------------

SITCC::SITCC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("SITCC"));
    setWindowTitle(QStringLiteral("Situazione conti correnti e cassa contante"));
    auto* heading = new QLabel(AccountSituationHeading(), this);
    heading->setObjectName(QStringLiteral("Label1"));
    heading->setFont(BankListFont());
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(BankListFont());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_list);
    resize(480, 360);
    m_list->addItems(LoadAccountSituation());
}

void SITCC::showEvent(QShowEvent* event)
{
    WorkWindow::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    PlaceBankWindow(this, 8);
    m_list->setFocus();
}

void SITCC::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    WorkWindow::keyPressEvent(event);
}

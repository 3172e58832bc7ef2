/*
 * Four windows to enter, change, delete and view bank accounts, built on one table of nine fields
 * and one kind of account list. A choice in the list of VARCC or VISCC goes by its text through
 * BankListLookupText to FindBankAccount, and the record found fills the form or the labels. In the
 * other direction BankAccountForm::data gathers the typed values, which REGCC and VARCC pass on
 * for writing. The field order is shared state in effect: the table, the position arrays and the
 * `parts` arrays are matched by index. VARCC also keeps the loaded account in m_loaded, which must
 * follow what the form shows.
 */
#include "bank/BankAccountWindows.h"

#include "bank/BankMovementWindows.h"
#include "bank/BankMovements.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "isam/vmx.h"
#include "platform/Rtf.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString kDescriptionTaken = QStringLiteral("Conto corrente già registrato");
const QString kNoAccountDescription = QStringLiteral("Non è stata inserita la descrizione ");
const QString kAccountGone = QStringLiteral("Il conto corrente scelto non è più registrato");

// The beep comes first because the message holds the operator until it is answered.
void RefuseBankAccount(const QString& text)
{
    Beep();
    ShowMessage(text, MsgWarning, QString());
}

// The refusal of a description another account holds: the field's message,
// or at the registration the message naming the description; the focus on
// the field.
void RefuseTakenDescription(BankAccountForm* form, const QString& text = kDescriptionTaken)
{
    RefuseBankAccount(text);
    form->focusDescription();
}

// One row of the field table, used for the entry fields of the form and for the labels of VISCC.
// Captions are read as UTF-8, for the accent in "Città"; names are plain Latin-1.
struct BankAccountFieldSpec {
    const char* name;
    const char* caption;  // empty: the line under "Telefono"
    int maxLength;
};

// In the order of BankAccountData: description, address, city, account
// number, Abi, Cab, phone, fax, second phone.
constexpr BankAccountFieldSpec kBankAccountFields[9] = {
    {"Text1", "Descrizione", 30}, {"text2", "Indirizzo", 30},
    {"text3", "Città", 30},       {"text4", "Numero conto corrente", 30},
    {"text5", "Abi", 5},          {"text6", "Cab", 5},
    {"text7", "Telefono", 15},    {"text8", "Fax", 13},
    {"text9", "", 15},
};

// Positions of the fields on the tab "Dati": row, column of the caption.
constexpr int kBankFieldRow[9] = {0, 1, 2, 3, 4, 4, 5, 5, 6};
// The field itself goes one column to the right of its caption: "Cab", index 5, has its caption in
// row 4, column 2 and its field in column 3.
constexpr int kBankFieldColumn[9] = {0, 0, 0, 0, 0, 2, 0, 2, 0};

// Works on the pages the tab widget holds at the time of the call, so it has to come after addTab.
void ColourBankTabs(QTabWidget* tabs)
{
    static constexpr QRgb kBankTabColours[3] = {qRgb(215, 240, 247), qRgb(189, 211, 255), qRgb(224, 224, 224)};
    // Styles 1 to 3 map to entries 0 to 2, so style 2 gives qRgb(189, 211, 255). Any other style
    // leaves the pages in their normal colour and keeps the index inside the array.
    if (WindowBackgroundStyle < 1 || WindowBackgroundStyle > 3) return;
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, QColor(kBankTabColours[WindowBackgroundStyle - 1]));
        page->setPalette(palette);
        // Without this a child widget does not paint its own background, and the palette colour
        // would not show.
        page->setAutoFillBackground(true);
    }
}

QComboBox* NewBankAccountList(QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QStringLiteral("Combo1"));
    // The text can only be one of the entries, which the lookups by currentText rely on.
    list->setEditable(false);
    return list;
}

// The entries carry the description alone, with no code behind them, so an account is found again
// by its text.
void FillBankAccountList(QComboBox* list)
{
    // Filling changes the current index: the first entry added to an empty list becomes current.
    // Blocked, these changes do not reach accountChosen, which would otherwise load an account
    // nobody chose.
    const QSignalBlocker block(list);
    list->clear();
    for (const BankAccountChoice& c : LoadAccountChoices(false)) list->addItem(c.description);
    // Leaves nothing chosen, so currentText is empty and the actions of the windows return at once
    // until the operator picks an account.
    list->setCurrentIndex(-1);
}

QPushButton* NewBankButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The stretch in front pushes both buttons to the right edge.
QHBoxLayout* BankButtonRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

// --- the form ---------------------------------------------------------------

BankAccountForm::BankAccountForm(QWidget* parent) : QWidget(parent)
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPro1"));
    auto* dataPage = new QWidget;
    auto* notesPage = new QWidget;
    m_tabs->addTab(dataPage, QStringLiteral("Dati"));
    m_tabs->addTab(notesPage, QStringLiteral("Note"));

    auto* grid = new QGridLayout(dataPage);
    for (int i = 0; i < 9; ++i) {
        const BankAccountFieldSpec& spec = kBankAccountFields[i];
        auto* field = new QLineEdit(dataPage);
        field->setObjectName(QLatin1String(spec.name));
        field->setMaxLength(spec.maxLength);
        // The position in m_fields is the index in the table, which data, show and the key filter
        // use to tell the fields apart.
        m_fields[size_t(i)] = field;
        SetNumericField(field);  // the keypad's decimal key types a comma
        if (*spec.caption) {
            auto* label = new QLabel(QString::fromUtf8(spec.caption), dataPage);
            label->setBuddy(field);
            grid->addWidget(label, kBankFieldRow[i], kBankFieldColumn[i]);
        }
        // Fields 0 to 3 have their row to themselves and span three columns. "Abi" and "Telefono"
        // leave room for "Cab" and "Fax" beside them, and the second phone keeps the width of the
        // first: indexes 4, 6 and 8 span one.
        const bool wide = kBankFieldColumn[i] == 0 && i != 4 && i != 6 && i != 8;
        grid->addWidget(field, kBankFieldRow[i], kBankFieldColumn[i] + 1, 1, wide ? 3 : 1);
    }
    // Indexes 4 and 5 are "Abi" and "Cab". The form watches their keys itself, in eventFilter.
    m_fields[4]->installEventFilter(this);
    m_fields[5]->installEventFilter(this);
    // The fields fill rows 0 to 6; the empty row 7 takes the spare height and keeps them together
    // at the top.
    grid->setRowStretch(7, 1);

    m_notes = new QTextEdit(notesPage);
    m_notes->setObjectName(QStringLiteral("RichTextBox1"));
    auto* notesLayout = new QVBoxLayout(notesPage);
    notesLayout->addWidget(m_notes);
    ColourBankTabs(m_tabs);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

bool BankAccountForm::eventFilter(QObject* watched, QEvent* event)
{
    // "Abi" and "Cab": digits and Backspace; any other character is
    // dropped with a beep (moving keys pass).
    if (event->type() == QEvent::KeyPress && (watched == m_fields[4] || watched == m_fields[5])) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Characters below 32 are control keys and go through: Tab, code 9, still leaves the
        // field. "7" passes too, while "a" is dropped.
        if (!text.isEmpty() && key->key() != Qt::Key_Backspace && text.at(0).unicode() >= 32 &&
            !(text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'))) {
            Beep();
            // True ends the event here, so the character never reaches the field.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the values as typed, without trimming or checking; the callers test the description
// themselves.
BankAccountData BankAccountForm::data() const
{
    BankAccountData d;
    // Same order as kBankAccountFields; a field moved in one place has to move in the other and in
    // the arrays of the two methods that show a record.
    QString* parts[9] = {&d.description, &d.address, &d.city, &d.accountNumber, &d.abi,
                         &d.cab,         &d.phone,   &d.fax,  &d.phone2};
    for (int i = 0; i < 9; ++i) *parts[i] = m_fields[size_t(i)]->text();
    // Even an empty document would give some RTF text. Storing an empty string instead lets show
    // and VISCC recognise an account without notes by Notes.empty().
    d.notes = m_notes->toPlainText().isEmpty() ? std::string() : DocumentToRtfString(*m_notes->document());
    return d;
}

// Replaces every value in the form, so nothing of the account shown before is left. The open tab
// stays as it is.
void BankAccountForm::show(const BankAccountRecord& r)
{
    const std::string* parts[9] = {&r.Description, &r.Address, &r.City, &r.AccountNumber, &r.Abi,
                                   &r.Cab,         &r.Phone,   &r.Fax,  &r.Phone2};
    for (int i = 0; i < 9; ++i) m_fields[size_t(i)]->setText(QString::fromStdString(*parts[i]));
    // Needed for a record without notes, where the line below does nothing and the previous
    // account's notes would remain.
    m_notes->clear();
    if (!r.Notes.empty()) RtfToDocument(QByteArrayView(r.Notes.data(), qsizetype(r.Notes.size())), *m_notes->document());
}

// The tab is changed first, because the description cannot be seen or typed into while "Note" is
// in front.
void BankAccountForm::focusDescription()
{
    m_tabs->setCurrentIndex(0);
    description()->setFocus();
}

// Goes back to the first tab as well, ready for the next account.
void BankAccountForm::clear()
{
    for (QLineEdit* f : m_fields) f->clear();
    m_notes->clear();
    m_tabs->setCurrentIndex(0);
}

// --- REGCC ------------------------------------------------------------------

REGCC::REGCC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("REGCC"));
    setWindowTitle(QStringLiteral("Registrazione conto corrente"));
    m_form = new BankAccountForm(this);
    auto* ok = NewBankButton(QStringLiteral("&Registra"), "command1", this);
    auto* cancel = NewBankButton(QStringLiteral("&Annulla"), "Command2", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    layout->addLayout(BankButtonRow(ok, cancel));
    resize(560, 330);
    connect(ok, &QPushButton::clicked, this, &REGCC::registra);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // The window watches the description of its form, to check it as soon as the operator leaves
    // the field.
    m_form->description()->installEventFilter(this);
}

void REGCC::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_form->description()->setFocus();
}

// An early warning: the event still goes on to the base class, and registra has the description
// checked again when writing. The empty code stands for an account not yet registered, which has
// no entry of its own to leave out.
bool REGCC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form->description() && IsFocusLeftByMove(event)) {
        if (BankDescriptionTaken(m_form->description()->text(), QString())) RefuseTakenDescription(m_form);
    }
    return WorkWindow::eventFilter(watched, event);
}

// After a successful registration the window stays open with an empty form, ready for another
// account. In every other case the typed values remain for correction.
void REGCC::registra()
{
    const BankAccountData data = m_form->data();
    // Trimmed for this test alone: a description of blanks is refused, but one with blanks around
    // it is passed on as typed.
    if (data.description.trimmed().isEmpty()) return RefuseBankAccount(kNoAccountDescription);
    const BankAccountWrite written = RegisterBankAccount(data);
    // The answer of the write itself counts, since another workstation may have taken the
    // description after the field was left.
    if (written.descriptionTaken)
        return RefuseTakenDescription(m_form, BankDescriptionTakenMessage(data.description));
    if (!written.written) return;  // reported; nothing written
    m_form->clear();
    m_form->description()->setFocus();
}

// --- VARCC ------------------------------------------------------------------

VARCC::VARCC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VARCC"));
    setWindowTitle(QStringLiteral("Variazione dati conto corrente"));
    m_list = NewBankAccountList(this);
    m_form = new BankAccountForm(this);
    auto* ok = NewBankButton(QStringLiteral("&Registra"), "command1", this);
    auto* cancel = NewBankButton(QStringLiteral("&Annulla"), "Command2", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(m_form);
    layout->addLayout(BankButtonRow(ok, cancel));
    resize(560, 360);
    fillList();
    connect(m_list, &QComboBox::currentIndexChanged, this, &VARCC::accountChosen);
    connect(ok, &QPushButton::clicked, this, &VARCC::registra);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_form->description()->installEventFilter(this);
}

void VARCC::firstShown()
{
    PlaceWindow(this, WindowTop::Twips(0));
    m_list->setFocus();
}

void VARCC::fillList() { FillBankAccountList(m_list); }

// Loads the chosen account and keeps it in m_loaded with its code, the starting point for
// registra.
void VARCC::accountChosen()
{
    const QString text = m_list->currentText();
    // Nothing is chosen, so the form and m_loaded stay as they are.
    if (text.isEmpty()) return;
    const auto found = FindBankAccount(BankListLookupText(text));
    if (!found) {
        // Form and m_loaded are emptied together before the message opens, so that a later
        // registration cannot write the previous account's values under the wrong choice.
        m_form->clear();
        m_loaded = FoundBankAccount{};
        RefuseBankAccount(kAccountGone);
        return;
    }
    m_loaded = *found;
    m_form->show(found->record);
}

bool VARCC::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form->description() && IsFocusLeftByMove(event)) {
        // The loaded account's own code goes along, where REGCC passes an empty one: otherwise an
        // unchanged description would count as taken by the account itself.
        if (BankDescriptionTaken(m_form->description()->text(), m_loaded.code)) RefuseTakenDescription(m_form);
    }
    return WorkWindow::eventFilter(watched, event);
}

// Writes the form over the account in m_loaded. A refusal leaves the typed values in place, and
// success empties the form and reads the list again.
void VARCC::registra()
{
    const QString listText = m_list->currentText();
    if (listText.isEmpty()) return;
    const BankAccountData data = m_form->data();
    if (data.description.trimmed().isEmpty()) return RefuseBankAccount(kNoAccountDescription);
    // An empty code means that no account is loaded, as after accountChosen found nothing while
    // the list still shows the text.
    if (m_loaded.code.isEmpty()) {
        // The list's first entry, shown without being chosen: read now.
        const auto found = FindBankAccount(BankListLookupText(listText));
        if (!found) return RefuseBankAccount(kAccountGone);
        m_loaded = *found;
    }
    // The account as it was loaded goes in beside the new values, with the question to put to the
    // operator if it was changed elsewhere in the meantime.
    const BankAccountWrite written = ChangeBankAccount(m_loaded, data, AskOverwriteChangedElsewhere);
    if (written.descriptionTaken)
        return RefuseTakenDescription(m_form, BankDescriptionTakenMessage(data.description));
    if (written.kept) {
        // What the other workstation stored, shown for the operator to see.
        m_loaded.record = *written.kept;
        m_form->show(*written.kept);
        return;
    }
    if (!written.written) {
        // NotFound without `gone` is the one failure that still needs a message here.
        if (written.status == VmxStat::NotFound && !written.gone) RefuseBankAccount(kAccountGone);
        return;  // other failures are reported already; nothing written
    }
    m_form->clear();
    // Reset along with the form: the account just written is no longer the one being changed.
    m_loaded = FoundBankAccount{};
    // The description may have changed, and the list finds accounts by it. Refilling also leaves
    // nothing chosen, so a second press of the button returns without writing.
    fillList();
    m_form->description()->setFocus();
}

// --- ANNCC ------------------------------------------------------------------

ANNCC::ANNCC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("ANNCC"));
    setWindowTitle(QStringLiteral("Cancellazione conto corrente"));
    m_list = NewBankAccountList(this);
    auto* ok = NewBankButton(QStringLiteral("OK"), "command1", this);
    auto* cancel = NewBankButton(QStringLiteral("&Annulla"), "Command2", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Conto corrente"), this));
    layout->addWidget(m_list);
    layout->addLayout(BankButtonRow(ok, cancel));
    resize(420, 120);
    // Filled once, as the window closes after a deletion and does not have to show a shortened
    // list.
    FillBankAccountList(m_list);
    connect(ok, &QPushButton::clicked, this, &ANNCC::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void ANNCC::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(2));
    m_list->setFocus();
}

// Acts on the account named in the list; without a choice it does nothing. The result decides
// whether the window stays open.
void ANNCC::conferma()
{
    const QString listText = m_list->currentText();
    if (listText.isEmpty()) return;
    switch (DeleteBankAccount(listText)) {
    case BankAccountDeletion::HasMovements:
        // The window stays open, so another account can be chosen.
        RefuseBankAccount(QStringLiteral("Il conto corrente non può essere cancellato perchè già movimentato"));
        return;
    case BankAccountDeletion::Failed:
        return;  // reported; nothing deleted
    case BankAccountDeletion::Deleted:
    // An account no longer found is treated like a deleted one: either way it is gone, and the
    // window closes without a message.
    case BankAccountDeletion::NotFound:
        close();
        return;
    }
}

// --- VISCC ------------------------------------------------------------------

VISCC::VISCC(QWidget* parent) : WorkWindow(parent)
{
    // The window has no button to close it, so Escape does this.
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("VISCC"));
    setWindowTitle(QStringLiteral("Conto corrente"));
    m_list = NewBankAccountList(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 9; ++i) {
        const BankAccountFieldSpec& spec = kBankAccountFields[i];
        if (*spec.caption)
            grid->addWidget(new QLabel(QString::fromUtf8(spec.caption), this), kBankFieldRow[i], kBankFieldColumn[i]);
        auto* value = new QLabel(this);
        value->setObjectName(QLatin1String(spec.name));
        value->setFrameShape(QFrame::StyledPanel);
        m_values[size_t(i)] = value;
        // Positions come from the same arrays as in the form, but each value takes a single
        // column, the first four included.
        grid->addWidget(value, kBankFieldRow[i], kBankFieldColumn[i] + 1);
    }
    // The table ends at row 6, so the notes take row 7, across columns 1 to 3, and the balance row
    // 8.
    grid->addWidget(new QLabel(QStringLiteral("Note"), this), 7, 0);
    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("RichTextBox1"));
    m_notes->setWordWrap(true);
    grid->addWidget(m_notes, 7, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Saldo"), this), 8, 0);
    m_balance = new QLabel(this);
    m_balance->setObjectName(QStringLiteral("Label11"));
    m_balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_balance->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(m_balance, 8, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(grid);
    resize(560, 320);
    FillBankAccountList(m_list);
    connect(m_list, &QComboBox::currentIndexChanged, this, &VISCC::accountChosen);
}

void VISCC::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_list->setFocus();
}

// Shows the record as read at this moment, balance included; choosing the account is what reads
// it.
void VISCC::accountChosen()
{
    const QString text = m_list->currentText();
    if (text.isEmpty()) return;
    const auto found = FindBankAccount(BankListLookupText(text));
    if (!found) {
        // All labels are emptied before the message, so that no value or balance of the previous
        // account stands under the new choice.
        for (QLabel* v : m_values) v->clear();
        m_notes->clear();
        m_balance->clear();
        RefuseBankAccount(kAccountGone);
        return;
    }
    const BankAccountRecord& r = found->record;
    // Must keep the order of kBankAccountFields, as m_values is filled by that index.
    const std::string* parts[9] = {&r.Description, &r.Address, &r.City, &r.AccountNumber, &r.Abi,
                                   &r.Cab,         &r.Phone,   &r.Fax,  &r.Phone2};
    for (int i = 0; i < 9; ++i) m_values[size_t(i)]->setText(QString::fromStdString(*parts[i]));
    // A label shows the notes as plain text, without their formatting. Empty notes skip the
    // conversion and clear what the previous account left.
    m_notes->setText(r.Notes.empty() ? QString()
                                     : RtfToPlainText(QByteArrayView(r.Notes.data(), qsizetype(r.Notes.size()))));
    // Worked out from the same record as the fields above, so balance and data belong to one
    // reading.
    m_balance->setText(BankBalanceText(r));
}

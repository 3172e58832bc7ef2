/*
 * Shows one account in a card of four tabs (master data, due dates, documents, notes) and supplies
 * the readers and line formats for customers. AccountCard takes its captions, account kind, search
 * and reader functions from an AccountCardSpec, so VISCLI only passes the customer one. The name
 * field drives it: loadCard looks the name up and fills the tabs, and showDueDates looks it up
 * again for each filter. The lists hold plain text in columns, and openDocumentLine gets the
 * document key back from the end of the line it is shown on.
 */
#include "accounts/CustomerCard.h"

#include "accounts/CardReading.h"
#include "accounts/NameCompletion.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/CustomerDueDateRecord.h"
#include "archive/DocumentRecord.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/EditPopup.h"
#include "common/HandOffValues.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "platform/Rtf.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>


// ---------------------------------------------------------------- lines

QString CardDateAlways(const std::string& stored)
{
    return ConvertKeyToDate(QString::fromStdString(stored));
}

QString CardDate(const std::string& stored)
{
    const QString shown = CardDateAlways(stored);
    // A date whose text does not begin with a number other than zero becomes ten blanks, so the
    // columns after it stay in place.
    return Val(shown) == 0 ? QString(10, QLatin1Char(' ')) : shown;
}

QString CardAmount(double amount)
{
    // 1234.5 takes 8 characters in this picture and gets 6 blanks before it. Nine digits before
    // the decimals fill the 14 exactly; a larger amount is not cut and shifts the rest of the
    // line.
    return Format(amount, QStringLiteral("###,###,##0.00")).rightJustified(14);
}

bool PassesDueDateFilter(const std::string& paymentDate, DueDateFilter filter)
{
    // Only the presence of a payment date decides; its value is not looked at.
    switch (filter) {
    case DueDateFilter::Unpaid: return paymentDate.empty();
    case DueDateFilter::Paid: return !paymentDate.empty();
    default: return true;
    }
}

QString CustomerDueDateLine(const CustomerDueDateRecord& r)
{
    // Going through a number drops leading zeros, so "000123" is shown as "123"; the trim takes
    // off the blank that Str puts before a positive number.
    const QString number = Str(Val(QString::fromStdString(r.DocumentNumber))).trimmed();
    return number.leftJustified(6) + QLatin1Char(' ') + CardDateAlways(r.DocumentDate) + QLatin1Char(' ') +
           CardAmount(r.Amount) + QLatin1Char(' ') + CardDateAlways(r.DueDate) + QLatin1Char(' ') +
           CardDate(r.PaymentDate) + QStringLiteral("  ") + QString::fromStdString(r.PaymentType);
}

DueDateList ReadCustomerDueDates(const QString& code, DueDateFilter filter)
{
    return ReadDueDatesOf(OpenSd, CloseSd, HandleSd, code, filter, CustomerDueDateLine);
}

QString CardSlotNumber(const std::string& slot)
{
    // The picture "#####" shows no digit for zero, so an empty slot comes out as six blanks and
    // keeps its column.
    return Format(Val(QString::fromStdString(slot)), QStringLiteral("#####")).rightJustified(6);
}

// Collects the lines of all documents of one account. The caller passes the function that turns a
// record and its primary key into lines, so the walk through the archive is independent of the
// layout.
QStringList ReadDocumentsOf(const QString& code, QStringList (*lines)(const DocumentRecord&, const QString&))
{
    QStringList out;
    OpenXx();
    // An empty list is returned here with ArchiveStatus left at the failure, whereas the normal
    // way out sets it to Ok.
    if (ArchiveStatus != VmxStat::Ok) return out;
    const std::string account = code.toStdString();
    std::string key = account, key2, primary;
    DocumentRecord d;
    // Find already delivers the first document of the account, so it is added here, before the
    // loop goes on with Next. The account is compared as well, so a record of another account adds
    // nothing.
    if (VmxGet(HandleXx, 26, VmxOp::Find, key, key2, primary, d) == VmxStat::Ok && d.AccountCode == account)
        out << lines(d, QString::fromStdString(primary));
    while (VmxGet(HandleXx, 26, VmxOp::Next, key, key2, primary, d) == VmxStat::Ok) {
        // Index 26 is searched by account code, so the documents of one account lie together and
        // the first different code ends the walk.
        if (d.AccountCode != account) break;
        out << lines(d, QString::fromStdString(primary));
    }
    CloseXx();
    ArchiveStatus = VmxStat::Ok;
    return out;
}

QStringList CustomerDocumentLines(const DocumentRecord& d, const QString& key)
{
    const QString tenBlanks(10, QLatin1Char(' '));
    const QString sixBlanks(6, QLatin1Char(' '));
    // The numbers and the dates below take the slots in the same order: 1, 2, 4, 6, 12, 9. The six
    // numbers and their gaps take 67 characters (36 and 31), the six ten-character dates 70 (60
    // and 10), so each number stands under its own heading and above its own date.
    const QString line1 = CardSlotNumber(d.NumberSlot1) + QString(7, QLatin1Char(' ')) +
                          CardSlotNumber(d.NumberSlot2) + sixBlanks + CardSlotNumber(d.NumberSlot4) + sixBlanks +
                          CardSlotNumber(d.NumberSlot6) + sixBlanks + CardSlotNumber(d.NumberSlot12) + sixBlanks +
                          CardSlotNumber(d.NumberSlot9) + tenBlanks + key;
    const QStringList dates{CardDate(d.DateSlot1), CardDate(d.DateSlot2), CardDate(d.DateSlot4),
                            CardDate(d.DateSlot6), CardDate(d.DateSlot12), CardDate(d.DateSlot9)};
    // The key is repeated on this line so that a double click on either line of the document finds
    // it.
    const QString line2 = dates.join(QStringLiteral("  ")) + tenBlanks + key;
    return {line1, line2, QString(71, QLatin1Char('-'))};
}

QStringList ReadCustomerDocuments(const QString& code)
{
    return ReadDocumentsOf(code, CustomerDocumentLines);
}

QString DocumentKeyOfLine(const QString& line)
{
    // Counts on the key being eight characters long and last on the line. A line ending in
    // "00001234" gives that text back with its zeros; the dashed line has the value 0 and gives an
    // empty text, which means no document.
    const QString key = line.right(8);
    return Val(key) == 0 ? QString() : key;
}

// ---------------------------------------------------------------- the card

namespace {

// The widest text of `chars` characters in the value font: the font is
// fixed-pitch, so every text of that length fits.
int ValueWidth(int chars)
{
    const QFontMetrics metrics(ListFont());
    return metrics.horizontalAdvance(QString(chars, QLatin1Char('W'))) + 4;
}

// A value label of the card: plain text in the fixed-pitch font, of a fixed
// size that holds `chars` characters, so neither the value nor the layout
// depends on what the account holds.
QLabel* MakeValue(const char* objectName, int chars, QWidget* parent)
{
    auto* value = new QLabel(parent);
    value->setObjectName(QLatin1String(objectName));
    // Without this a QLabel guesses the format, and a stored value that looks like markup would be
    // rendered and not shown as written.
    value->setTextFormat(Qt::PlainText);
    value->setFont(ListFont());
    value->setFixedSize(ValueWidth(chars), QFontMetrics(value->font()).height() + 4);
    return value;
}

QLabel* MakeCaption(const char* text, QWidget* parent)
{
    auto* caption = new QLabel(QString::fromUtf8(text), parent);
    caption->setTextFormat(Qt::PlainText);
    return caption;
}

// A caption in `column` and its value label in the column after it.
QLabel* AddValue(QGridLayout* grid, int row, int column, const char* caption, const char* objectName, int chars,
                 QWidget* parent)
{
    if (caption) grid->addWidget(MakeCaption(caption, parent), row, column);
    QLabel* value = MakeValue(objectName, chars, parent);
    grid->addWidget(value, row, column + 1, Qt::AlignLeft);
    return value;
}

}  // namespace

// Builds the four tabs and the name field from the spec, then wires the keys, and only at the end
// takes the account to open, because loadCard needs all the widgets in place.
AccountCard::AccountCard(const AccountCardSpec& spec, QWidget* parent) : WorkWindow(parent), m_spec(spec)
{
    setClosesOnEscape(true);
    setObjectName(QLatin1String(spec.windowName));
    setWindowTitle(QString::fromUtf8(spec.title));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPro1"));

    // Anagrafica: captions and values in two blocks, each value label as wide
    // as the longest value its field can hold.
    auto* personal = new QWidget;
    auto* grid = new QGridLayout(personal);
    grid->setHorizontalSpacing(8);
    // The object names given here are the link to fillMasterData, which finds the labels by them.
    // A label renamed here must be renamed there too.
    AddValue(grid, 0, 0, "Ragione sociale", "Label1", kNameChars, personal);
    AddValue(grid, 1, 0, nullptr, "Label2", kNameChars, personal);
    AddValue(grid, 2, 0, "Indirizzo", "Label5", kAddressChars, personal);
    grid->addWidget(MakeCaption("Città", personal), 3, 0);
    auto* cityRow = new QHBoxLayout;
    cityRow->setSpacing(8);
    cityRow->addWidget(MakeValue("Label8", kCityChars, personal));
    cityRow->addWidget(MakeCaption("Prov.", personal));
    cityRow->addWidget(MakeValue("Label9", kProvinceChars, personal));
    cityRow->addStretch();
    grid->addLayout(cityRow, 3, 1);
    AddValue(grid, 4, 0, "CAP", "Label7", kPostCodeChars, personal);
    AddValue(grid, 5, 0, "Partita iva ", "Label13", kVatNumberChars, personal);
    AddValue(grid, 6, 0, "Codice fiscale", "Label17", kTaxCodeChars, personal);
    grid->setColumnMinimumWidth(2, 16);
    AddValue(grid, 0, 3, "Tel.", "Label25", kPhoneChars, personal);
    AddValue(grid, 1, 3, "Fax", "Label27", kPhoneChars, personal);
    QLabel* mail1 = AddValue(grid, 2, 3, "Email", "Label41", kMailFirstRowChars, personal);
    QLabel* mail2 = AddValue(grid, 3, 3, nullptr, "Label41A", kMailSecondRowChars, personal);
    AddValue(grid, 4, 3, "Condizioni di pagamento", "Label29", kPaymentConditionChars, personal);
    // The three labels exist only under this condition, and fillMasterData tests the same one
    // before it writes to them.
    if (spec.withDiscounts) {
        grid->addWidget(MakeCaption("Sconti/Maggioraz.", personal), 5, 3);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (const char* name : {"label33", "Label34", "Label35"}) row->addWidget(MakeValue(name, kPercentChars, personal));
        row->addStretch();
        grid->addLayout(row, 5, 4);
    }
    AddValue(grid, 6, 3, "Listino", "Label21", kPercentChars, personal);
    // The empty column 5 and row 7 take up the spare room, so the fields keep their places when
    // the window grows.
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(7, 1);
    // A QLabel has no click signal, so the clicks on the two mail rows are caught in eventFilter.
    mail1->installEventFilter(this);
    mail2->installEventFilter(this);
    m_tabs->addTab(personal, QStringLiteral("Anagrafica"));

    // Scadenze
    auto* due = new QWidget;
    auto* dueLayout = new QVBoxLayout(due);
    auto* options = new QHBoxLayout;
    const char* optionNames[3] = {"Option1", "Option2", "Option3"};
    const char* optionTexts[3] = {"Tutte", "Non pagate", "Pagate"};
    for (int i = 0; i < 3; ++i) {
        m_options[i] = new QRadioButton(QLatin1String(optionTexts[i]), due);
        m_options[i]->setObjectName(QLatin1String(optionNames[i]));
        options->addWidget(m_options[i]);
        // Button i stands for the filter of value i, and showDueDates goes back from filter to
        // button by the same number. The order of the texts and the values of DueDateFilter must
        // therefore agree.
        const DueDateFilter filter = DueDateFilter(i);
        // clicked is sent for the user's clicks but not for setChecked, so the calls that set a
        // button from code do not read the due dates a second time.
        connect(m_options[i], &QRadioButton::clicked, this, [this, filter] { showDueDates(filter); });
    }
    m_options[0]->setChecked(true);
    dueLayout->addLayout(options);
    auto* dueHeading = new QLabel(QLatin1String(spec.dueHeading), due);
    dueHeading->setObjectName(QStringLiteral("label14"));
    dueHeading->setFont(ListFont());
    dueLayout->addWidget(dueHeading);
    m_dueDates = new QListWidget(due);
    m_dueDates->setObjectName(QStringLiteral("List2"));
    m_dueDates->setFont(ListFont());
    dueLayout->addWidget(m_dueDates);
    auto* totalRow = new QHBoxLayout;
    totalRow->addStretch();
    m_totalCaption = new QLabel(QStringLiteral("Totale:"), due);
    m_totalCaption->setObjectName(QStringLiteral("Label18"));
    m_total = new QLabel(due);
    m_total->setObjectName(QStringLiteral("Label83"));
    m_total->setFont(ListFont());
    totalRow->addWidget(m_totalCaption);
    totalRow->addWidget(m_total);
    dueLayout->addLayout(totalRow);
    // The card starts on "Tutte", and the total is shown for unpaid due dates only; showDueDates
    // switches both labels together.
    m_totalCaption->setVisible(false);
    m_total->setVisible(false);
    m_tabs->addTab(due, QStringLiteral("Scadenze"));

    // Documenti
    auto* docs = new QWidget;
    auto* docsLayout = new QVBoxLayout(docs);
    auto* docHeading = new QLabel(QLatin1String(spec.documentHeading), docs);
    docHeading->setObjectName(QLatin1String(spec.documentHeadingObject));
    docHeading->setFont(ListFont());
    docsLayout->addWidget(docHeading);
    m_documents = new QListWidget(docs);
    m_documents->setObjectName(QStringLiteral("List1"));
    m_documents->setFont(ListFont());
    docsLayout->addWidget(m_documents);
    connect(m_documents, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { openDocumentLine(m_documents->row(item)); });
    m_tabs->addTab(docs, QStringLiteral("Documenti"));

    // Note
    auto* notesPage = new QWidget;
    auto* notesLayout = new QVBoxLayout(notesPage);
    m_notes = new QTextEdit(notesPage);
    m_notes->setObjectName(QStringLiteral("RichTextBox1"));
    m_notes->setReadOnly(true);
    // Keeps the read-only notes out of the tab order and stops a click on them from taking the
    // focus from the name field.
    m_notes->setFocusPolicy(Qt::NoFocus);
    notesLayout->addWidget(m_notes);
    m_tabs->addTab(notesPage, QStringLiteral("Note"));

    auto* nameRow = new QHBoxLayout;
    auto* caption = new QLabel(QString::fromUtf8(spec.nameCaption), this);
    caption->setObjectName(QLatin1String(spec.nameCaptionObject));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1"));
    nameRow->addWidget(caption);
    nameRow->addWidget(m_name, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(nameRow);
    resize(sizeHint().expandedTo(QSize(640, 420)));

    SetSearchHint(m_name, SearchHint::F5);
    NameCompletionConfig completion;
    // Completion offers names of this card's kind only, matching the test of the kind in loadCard.
    completion.kinds = QStringList{QLatin1String(spec.kind)};
    completion.onEscape = [this] { close(); };
    completion.onEnter = [this] { loadCard(); };
    NameCompletion::Attach(m_name, completion);
    // Returning true marks F5 as handled; other keys return false and go on as usual. loadCard
    // runs straight after the search and works on the name the field then holds.
    OnFieldKey(m_name, [this](QKeyEvent* e) {
        if (e->key() != Qt::Key_F5) return false;
        SearchFromField(m_name, m_spec.search);
        loadCard();
        return true;
    });
    OnFieldLeft(m_name, [this] {
        // The field also loses the focus while the window closes or while a card is loading.
        // Without the two flags that would start a needless lookup, or a second load inside the
        // first.
        if (!m_closing && !m_loading) loadCard();
    });

    // The account handed over by the opener.
    m_name->setText(TrimBlanks(AccountToOpen));
    // Emptied once taken, so that a card opened later without an account does not show this one
    // again.
    AccountToOpen.clear();
    if (!m_name->text().isEmpty()) loadCard();
}

QLabel* AccountCard::label(const char* objectName) const
{
    // Gives nullptr when the card has no label of that name, as with the discounts on a card
    // without them.
    return findChild<QLabel*>(QLatin1String(objectName));
}

void AccountCard::fillMasterData(const AccountRecord& r)
{
    // Skips a label that is absent. The mail, discount and price list labels below are used
    // without that test, so they have to exist whenever their lines run.
    auto set = [this](const char* name, const std::string& value) {
        if (QLabel* l = label(name)) l->setText(QString::fromStdString(value));
    };
    set("Label1", r.AccountName);
    set("Label2", r.NameLine2);
    set("Label5", r.Address);
    set("Label8", r.City);
    set("Label9", r.Province);
    set("Label7", r.PostCode);
    set("Label13", r.VatNumber);
    set("Label17", r.TaxCode);
    set("Label25", r.Phone);
    set("Label27", r.Fax);
    const QString mail = QString::fromStdString(r.Email);
    // The address is spread over two rows of 24 and 16 characters: one of 30 shows 24 above and 6
    // below. Characters beyond 40 are not shown, and mailLink, which joins the two rows again,
    // does not have them either.
    label("Label41")->setText(mail.left(24));
    label("Label41A")->setText(mail.mid(24, 16));
    set("Label29", r.PaymentCondition);
    if (m_spec.withDiscounts) {
        // Surcharges get an explicit plus sign: 5 is shown as "+5", -3 as "-3" and 0 as "0".
        auto discount = [](std::int16_t v) { return (v > 0 ? QStringLiteral("+") : QString()) + QString::number(v); };
        label("label33")->setText(discount(r.Discount1));
        label("Label34")->setText(discount(r.Discount2));
        label("Label35")->setText(discount(r.Discount3));
    }
    label("Label21")->setText(QString::number(r.PriceList));
    const QByteArray notes = QByteArray::fromStdString(r.Notes);
    // Notes may be stored as RTF or as plain text; the content itself decides how they are put
    // into the box.
    if (IsRtf(notes))
        RtfToDocument(notes, *m_notes->document());
    else
        m_notes->setPlainText(QString::fromStdString(r.Notes));
}

DueDateFilter AccountCard::currentFilter() const
{
    if (m_options[1]->isChecked()) return DueDateFilter::Unpaid;
    if (m_options[2]->isChecked()) return DueDateFilter::Paid;
    return DueDateFilter::All;
}

// Loads the account named in the field into all tabs. False means an empty name, which is passed
// over silently, or a name that is unknown or of another kind, which beeps and puts the focus back
// in the field.
bool AccountCard::loadCard()
{
    ClearHelpLine();
    if (m_name->text().isEmpty()) return false;
    // Holds off the load on leaving the field while this one runs, so each way out below has to
    // clear it again.
    m_loading = true;
    m_dueDates->clear();
    m_total->setText(QString());
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, m_name->text());
    const AccountRecord record = read.record.value_or(AccountRecord{});
    // A name that exists under another kind, such as a supplier on the customer card, counts as
    // not found.
    if (!read.found() || record.AccountKind != m_spec.kind) {
        AccountsBeep();
        m_name->setFocus();
        m_loading = false;
        return false;
    }
    m_code = QString::fromStdString(read.key);
    fillMasterData(record);
    // A newly loaded card starts on all due dates, whatever filter the card before it had.
    m_options[0]->setChecked(true);
    // Looks the account up by the text of the name field, so the field must not be emptied before
    // this call.
    showDueDates(DueDateFilter::All);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_documents->clear();
    m_documents->addItems(m_spec.readDocuments(m_code));
    m_name->setText(QString());
    // Label1 was filled from the record, so the field now shows the name as stored and no longer
    // as typed.
    m_name->setText(label("Label1")->text());
    QApplication::restoreOverrideCursor();
    m_loading = false;
    return true;
}

// Fills the due date list for one filter. It serves both loadCard and the three buttons, so it
// does its own clearing and its own check of the account.
void AccountCard::showDueDates(DueDateFilter filter)
{
    m_dueDates->clear();
    m_total->setText(QString());
    const bool withTotal = filter == DueDateFilter::Unpaid;
    m_totalCaption->setVisible(withTotal);
    m_total->setVisible(withTotal);
    // Brings the button into line when the filter comes from code; after a click it is already
    // checked.
    if (!m_options[int(filter)]->isChecked()) m_options[int(filter)]->setChecked(true);
    // The account comes from the name now in the field and not from m_code, so the list follows
    // the field if it was changed since the last load.
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, m_name->text());
    const QString code = QString::fromStdString(read.key);
    const AccountRecord record = read.record.value_or(AccountRecord{});
    if (!read.found() || record.AccountKind != m_spec.kind) {
        AccountsBeep();
        m_name->setFocus();
        return;
    }
    const DueDateList list = m_spec.readDueDates(code, filter);
    m_dueDates->addItems(list.lines);
    // Filled in for each filter, though its label is visible only for unpaid due dates.
    m_total->setText(FormatAmount(list.total));
}

// Opens the document shown on a line and returns its key. An empty result means that nothing was
// opened: the row does not exist, or it is a dashed line without a key.
QString AccountCard::openDocumentLine(int row)
{
    QListWidgetItem* item = m_documents->item(row);
    if (!item) return QString();
    const QString key = DocumentKeyOfLine(item->text());
    if (key.isEmpty()) return QString();
    Dispatcher::OpenWithValue(QStringLiteral("VISDOC1"), DocumentViewRequest{key});
    return key;
}

QString AccountCard::mailLink() const
{
    return QStringLiteral("mailto:") + label("Label41")->text() + label("Label41A")->text();
}

void AccountCard::writeMail()
{
    QDesktopServices::openUrl(QUrl(mailLink()));
}

bool AccountCard::eventFilter(QObject* obj, QEvent* event)
{
    // A double click opens the mail program from either row; a single click does so on the second
    // row only, and only if the spec asks for it. Returning true keeps the event from the label.
    const bool second = obj->objectName() == QLatin1String("Label41A");
    if (event->type() == QEvent::MouseButtonDblClick ||
        (second && m_spec.singleClickMailOnSecondRow && event->type() == QEvent::MouseButtonRelease)) {
        writeMail();
        return true;
    }
    return WorkWindow::eventFilter(obj, event);
}

void AccountCard::closeEvent(QCloseEvent* event)
{
    // Set before the base class handles the closing, so that the name field losing the focus does
    // not load the card again.
    m_closing = true;
    ClearHelpLine();
    WorkWindow::closeEvent(event);
}

// ---------------------------------------------------------------- VISCLI

const AccountCardSpec& CustomerCardSpec()
{
    // Built at the first call and kept for the whole run, so the returned reference stays valid.
    // The values are matched by position, so they must follow the order of the fields in
    // AccountCardSpec.
    static const AccountCardSpec spec{
        "VISCLI",
        "Scheda cliente",
        kCustomerKind,
        "Cliente:",
        "Label3",
        "N. e data fatt.          Importo Scadenza   Data pag.   Tipo",
        "  Offerta    Conferma   DDT (b.v.)    Fattura    Corrispett.  Nota. cred.",
        "Label19",
        true,
        true,
        AccountSearch::Customers,
        ReadCustomerDueDates,
        ReadCustomerDocuments,
    };
    return spec;
}

// Adds nothing to AccountCard but the customer spec; whatever differs from other cards is set
// there.
VISCLI::VISCLI(QWidget* parent) : AccountCard(CustomerCardSpec(), parent) {}

void ShowCustomerCard(const QString& name)
{
    // The window's own key: the menu key "g1" empties AccountToOpen first.
    OpenOnAccount("VISCLI", "VISCLI", name);
}

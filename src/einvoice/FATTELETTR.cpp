/*
 * Builds and drives the window where an electronic invoice is composed, checked and written as
 * XML, and the small list that picks a saved one. The build functions put their widgets in
 * m_controls by name; invoiceData() and setInvoiceData() carry the content between those widgets
 * and an EInvoiceData value, which the rules, the XML writer and the saved sets work on. Figures
 * flow from lines to summary, from summary to totals, and from totals to the amount due, driven by
 * textChanged signals and by eventFilter() when a field is left. The pages must be built before a
 * value is set.
 */
#include "einvoice/FATTELETTR.h"

#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/TabRows.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "einvoice/EInvoiceLoad.h"
#include "einvoice/EInvoiceSaved.h"
#include "einvoice/FATTELETTRRules.h"
#include "einvoice/FatturaPaCodes.h"
#include "einvoice/FatturaPaWriter.h"
#include "platform/WholeFile.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace fattelettr_window {
namespace {

// Background of the fields the operator cannot write in. The colour blocks nothing by itself:
// setSwitched() also disables the field, and the totals of the summary page are also read-only.
const char* const kGrey = "background-color: #E0E0E0;";

// The warning box of the row buttons: warning icon, one OK, the program's
// title.
void RowWarning(const QString& message)
{
    ShowMessage(message, MsgWarning, QApplication::applicationName());
}

// The empty first entry lets the operator take a choice back. Read through value(), it gives the
// same empty string as a list with nothing chosen, so the rest of the window need not tell the two
// apart.
QStringList WithEmpty(const QStringList& entries)
{
    return QStringList{QString()} + entries;
}

// Reads a list back as plain text, in the order shown. This is how the row lists serve as storage:
// invoiceData() turns these cells into lines, summaries, payments and so on. What is kept in an
// item's data roles, such as kProposedPaymentRole, is not carried.
QList<QStringList> Rows(const QTreeWidget* list)
{
    QList<QStringList> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QStringList cells;
        // columnCount() includes the columns of width 0, so the kind and amount of a line's
        // discount, which are never shown, come back too.
        for (int c = 0; c < list->columnCount(); ++c) cells << item->text(c);
        rows << cells;
    }
    return rows;
}

// Cells `numeric` (indexes) are aligned as numbers.
void SetCells(QTreeWidgetItem* item, const QStringList& cells, const QList<int>& numeric = {})
{
    // The alignment is set again with each text, so the same function serves a new row and a row
    // being changed. An index in `numeric` beyond the last cell has no effect.
    for (int c = 0; c < cells.size(); ++c) {
        item->setText(c, cells[c]);
        item->setTextAlignment(c, numeric.contains(c) ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                                      : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
}

// The row goes to the end of the list, because the item is created with the list as its parent;
// the list owns it from then on. The pointer is returned for callers that mark the row, as
// addPaymentRow() does.
QTreeWidgetItem* AppendRow(QTreeWidget* list, const QStringList& cells, const QList<int>& numeric = {})
{
    auto* item = new QTreeWidgetItem(list);
    SetCells(item, cells, numeric);
    return item;
}

// Marks a payment row added with the whole amount the window proposed, as it
// was proposed: while it stays the only row, it follows the amount due.
constexpr int kProposedPaymentRole = Qt::UserRole + 1;

// Looks at the selection, not at the current item, and gives -1 when nothing is selected, so
// callers must test for a negative row before using it. The lists are made single-selection by
// rowList(), so the first match is the only one.
int SelectedRow(const QTreeWidget* list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) return i;
    return -1;
}

// A row of `list` chosen with the keys (the arrows, Home, End, the page
// keys: the list has the focus) is shown in the fields as a click shows
// it, so that "Varia riga" changes the row the operator sees chosen.
template <class Window>
void ShowAlsoWhenChosenByKeys(QTreeWidget* list, Window* window, void (Window::*show)())
{
    // The signal also fires for changes not made with the keys, for example when the selected row
    // is removed. Without the focus test such a change could overwrite what the operator is typing
    // in the fields.
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, window, [list, window, show] {
        if (list->hasFocus()) (window->*show)();
    });
}

// Column indexes of "XPLV4" in the order of LineCells(): quantity, unit price, discount
// percentage, amount and VAT rate. A column inserted before them means changing these numbers too.
const QList<int> kLineNumeric{2, 3, 4, 5, 6};
// Accessory expenses, taxable amount and tax, by their place in SummaryCells(). The VAT rate in
// column 0 stays aligned to the left.
const QList<int> kSummaryNumeric{2, 3, 4};
// The amount, which followAmountDue() also writes by this same column number.
const QList<int> kPaymentNumeric{5};

// Fixes the column layout of "XPLV4". LineOf() and showSelectedLine() address the cells by number,
// so the three must change together. Column 13 is an empty filler; 14 holds the kind of discount
// ("1" discount, "2" surcharge, empty for none) and 15 its amount, both in columns of width 0.
QStringList LineCells(const EInvoiceLine& l)
{
    return {l.Description, l.Unit, l.Quantity, l.UnitPrice, l.DiscountPercent, l.Amount, l.VatRate, l.NatureEntry,
            l.PeriodStart, l.PeriodEnd, l.SubjectToWithholding ? QStringLiteral("SI") : QString(), l.TypeEntry,
            l.AdministrationRef, QString(), l.DiscountKind, l.DiscountAmount};
}

// The inverse of LineCells(). value() gives an empty string for an index past the end, so a short
// row yields empty members instead of failing.
EInvoiceLine LineOf(const QStringList& c)
{
    EInvoiceLine l;
    l.Description = c.value(0);
    l.Unit = c.value(1);
    l.Quantity = c.value(2);
    l.UnitPrice = c.value(3);
    l.DiscountPercent = c.value(4);
    l.Amount = c.value(5);
    l.VatRate = c.value(6);
    l.NatureEntry = c.value(7);
    l.PeriodStart = c.value(8);
    l.PeriodEnd = c.value(9);
    // Must match the text LineCells() writes: any other content, a lower case "si" included, reads
    // as not subject to withholding.
    l.SubjectToWithholding = c.value(10) == QLatin1String("SI");
    l.TypeEntry = c.value(11);
    l.AdministrationRef = c.value(12);
    // Index 13 is skipped because it is the filler column, which holds no data.
    l.DiscountKind = c.value(14);
    l.DiscountAmount = c.value(15);
    return l;
}

// One layout for the four linked-document lists. The first seven cells follow the numbering 0 to 6
// of the entry fields, which is what lets addLinkedRow() build a row from a name prefix alone; the
// eighth is an empty filler.
QStringList LinkedCells(const EInvoiceLinkedDocument& d)
{
    return {d.LineNumber, d.DocumentId, d.Date, d.NumItem, d.OrderCode, d.CupCode, d.CigCode, QString()};
}

// The values go in by position, so their order here, in LinkedCells() and in the members of
// EInvoiceLinkedDocument must agree. The filler cell is dropped.
EInvoiceLinkedDocument LinkedOf(const QStringList& c)
{
    return {c.value(0), c.value(1), c.value(2), c.value(3), c.value(4), c.value(5), c.value(6)};
}

// Column 3 is the taxable amount and column 4 the tax; recomputeSummaryTotals() adds them up by
// those numbers.
QStringList SummaryCells(const EInvoiceSummary& s)
{
    return {s.VatRate, s.NatureEntry, s.AccessoryExpenses, s.Taxable, s.Tax, s.LegalReference, QString()};
}

// Takes the six data cells by position and leaves out the seventh, the filler.
EInvoiceSummary SummaryOf(const QStringList& c)
{
    return {c.value(0), c.value(1), c.value(2), c.value(3), c.value(4), c.value(5)};
}

// Seventeen values and a filler, in the order of the headers of "XPLV7". addPaymentRow() does not
// pass through here but builds its cells from the fields directly, so a new column has to be added
// in both places.
QStringList PaymentCells(const EInvoicePayment& p)
{
    return {p.ModeEntry, p.Beneficiary, p.TermsReferenceDate, p.TermsDays, p.DueDate, p.Amount, p.PostOfficeCode,
            p.ReceiverSurname, p.ReceiverFirstName, p.ReceiverTaxCode, p.ReceiverTitle, p.Iban, p.EarlyDiscount,
            p.EarlyDeadline, p.LatePenalty, p.PenaltyStart, p.PaymentCode, QString()};
}

// Positional, like the other readers: cell 0 is the payment mode, cell 5 the amount, cell 16 the
// payment code. The filler in cell 17 is not read.
EInvoicePayment PaymentOf(const QStringList& c)
{
    return {c.value(0), c.value(1), c.value(2), c.value(3), c.value(4), c.value(5), c.value(6), c.value(7), c.value(8),
            c.value(9), c.value(10), c.value(11), c.value(12), c.value(13), c.value(14), c.value(15), c.value(16)};
}

// Shown as it is by the guide page, through fromUtf8(), so the source must stay in UTF-8. It
// quotes button captions and the F5 key: when one of those changes on a page, the text here has to
// follow.
const char* const kGuide =
    "Questa procedura prepara il file XML della fattura elettronica da trasmettere al Sistema di Interscambio "
    "secondo le regole tecniche dell'Agenzia delle Entrate. Prima dell'invio il file deve superare il controllo "
    "del sistema: leggere con attenzione le istruzioni ufficiali prima di usare la procedura.\n\n"
    "La fattura può essere emessa prima con l'emissione documenti e poi caricata qui (e va completata con i dati "
    "mancanti), oppure composta direttamente qui: in questo caso va poi registrata come fattura di vendita in "
    "prima nota.\n\n"
    "Da una fattura registrata non vengono riportati: le righe senza descrizione, prezzo unitario, importo e "
    "aliquota IVA; le spese di trasporto, imballo e varie, da inserire come spese accessorie; gli sconti oltre "
    "al primo di ogni riga; ritenuta d'acconto, cassa previdenziale e bollo, da inserire a parte.\n\n"
    "Ordine di lavoro:\n"
    "1. dati del cedente/prestatore;\n"
    "2. tipo documento, numero e committente (F5 su \"Denominazione\" per cercare il cliente);\n"
    "3. righe fattura con \"Carica dati\" oppure a mano, correggendole con \"Varia riga\";\n"
    "4. riepilogo con \"Carica riepilogo\", da ripetere dopo ogni modifica delle righe;\n"
    "5. dati di ordine, contratto, convenzione e fatture collegate, riferiti a un numero di riga o all'intera "
    "fattura;\n"
    "6. ritenuta d'acconto, bollo, cassa previdenziale e documenti di trasporto;\n"
    "7. pagamento;\n"
    "8. progressivo di invio: il nome del file è formato da \"IT\", dal codice fiscale del trasmittente e dal "
    "progressivo; il file si può visualizzare con \"Visualizza fattura xml\";\n"
    "9. controllo del file prima dell'invio.\n\n"
    "Il Sistema di Interscambio controlla il file e lo recapita al destinatario, oppure lo scarta indicando il "
    "motivo.\n\n"
    "\"Salva\" e \"Apri\" conservano solo i dati mostrati a video: non riguardano il file XML né alcuna "
    "registrazione.";

}  // namespace
}  // namespace fattelettr_window


// ---------------------------------------------------------------- building

QLineEdit* FATTELETTR::text(QWidget* parent, const char* name, int maxLength, bool digitsOnly)
{
    // A field that takes text as typed. It gets no event filter here, so the pages that need its
    // keys or its loss of focus install one themselves, as buildDocumentTab() does for three
    // fields.
    auto* f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    // The limit also cuts text set by code, so a value loaded from an archive or a saved set never
    // shows more than this many characters.
    f->setMaxLength(maxLength);
    f->setFont(ListFont());
    f->setMinimumWidth(maxLength <= 5 ? 70 : 140);
    // The star lets the field be emptied again. A validator restrains typing; text put in with
    // setText() does not pass through it. The field is its parent and deletes it.
    if (digitsOnly)
        f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f));
    // The name is the key by which the rest of the window finds the field. It is case sensitive
    // ("text301" beside "Text300") and must be unique, since a second insert under the same name
    // replaces the first widget.
    m_controls.insert(QLatin1String(name), f);
    return f;
}

QLineEdit* FATTELETTR::number(QWidget* parent, const char* name, int decimals, int digits, bool negative)
{
    // A number field: right-aligned, written with a decimal comma, put in order by commitNumber()
    // when it is left. It is registered like a text field and read as text, so the text on screen
    // is the value that counts.
    auto* f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    f->setFont(ListFont());
    f->setAlignment(Qt::AlignRight);
    // Sized by the figures it must show: a percentage with 2 + 2 digits gets 70 pixels, an amount
    // with 12 + 2 gets 130.
    f->setMinimumWidth(digits + decimals >= 6 ? 130 : 70);
    // With 10 digits, 2 decimals and a sign allowed the pattern is "-?[0-9]{0,10}(,[0-9]{0,2})?".
    // It accepts "-12,5", and also an empty field or a lone "12,", so that the operator can type
    // and correct freely.
    const QString pattern = (negative ? QStringLiteral("-?") : QString()) + QStringLiteral("[0-9]{0,%1}").arg(digits) +
                            (decimals > 0 ? QStringLiteral("(,[0-9]{0,%1})?").arg(decimals) : QString());
    f->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), f));
    // Two uses: it gives the number of decimals to commitNumber(), setNumber() and setAmount(),
    // and its presence is how eventFilter() tells a number field from a text field. A number field
    // made without it would not be reformatted or start any computation.
    f->setProperty("decimals", decimals);
    SetNumericField(f);
    f->installEventFilter(this);
    m_controls.insert(QLatin1String(name), f);
    return f;
}

DateField* FATTELETTR::date(QWidget* parent, const char* name)
{
    auto* f = new DateField(parent);
    f->setObjectName(QLatin1String(name));
    f->setFont(ListFont());
    // Lets eventFilter() check the date when the field is left. An empty date is accepted there,
    // except for the document date, which takes today's.
    f->installEventFilter(this);
    m_controls.insert(QLatin1String(name), f);
    return f;
}

QComboBox* FATTELETTR::combo(QWidget* parent, const char* name, const QStringList& entries, bool emptyFirst)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // The extra entry moves the others down by one. The lists whose entry is chosen by a fixed
    // index in this window ("Combo1", "Combo4", "Combo11", "Combo12", "Combo14") are for this
    // reason built without it.
    c->addItems(emptyFirst ? fattelettr_window::WithEmpty(entries) : entries);
    // Nothing is chosen until someone chooses: a list that needs a default gets it from its page
    // or from the constructor.
    c->setCurrentIndex(-1);
    c->setMinimumContentsLength(12);
    // The width comes from the twelve characters asked for above and not from the longest entry,
    // which would stretch the page.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_controls.insert(QLatin1String(name), c);
    return c;
}

QTreeWidget* FATTELETTR::rowList(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths)
{
    // Makes the list that holds the rows of a page. The headers decide how many columns there are,
    // and so how many cells Rows() returns for a row.
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setRootIsDecorated(false);
    l->setColumnCount(int(headers.size()));
    l->setHeaderLabels(headers);
    for (int c = 0; c < widths.size(); ++c) {
        // Width 0 means a column that carries data without being shown. With no widths given, as
        // for the payments, the columns keep their default size.
        if (widths[c] == 0) l->setColumnHidden(c, true);
        else l->setColumnWidth(c, widths[c]);
    }
    // SelectedRow() and the buttons that change or delete a row work on one row at a time and
    // depend on this.
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    m_controls.insert(QLatin1String(name), l);
    return l;
}

namespace fattelettr_window {
namespace {

// A grid of label/field pairs.
class Form {
public:
    // The grid becomes the layout of the page itself, so the page must not have one yet.
    explicit Form(QWidget* page) : m_grid(new QGridLayout(page)) {}
    // Here the grid goes inside a layout that already exists and takes it over. Several forms can
    // then share a page, with check boxes between them, as on the withholding page.
    Form(QWidget* owner, QBoxLayout* into) : m_grid(new QGridLayout)
    {
        Q_UNUSED(owner);
        into->addLayout(m_grid);
    }
    // Each logical column takes three columns of the grid: label, field, note. For column 1 these
    // are 3, 4 and 5. `span` widens the field to the right: four grid columns from column 0 reach
    // from 1 to 4, as far as the field of the second pair.
    void add(int row, int column, const QString& label, QWidget* field, int span = 1)
    {
        if (!label.isEmpty()) {
            auto* l = new QLabel(label);
            l->setBuddy(field);
            m_grid->addWidget(l, row, column * 3);
        }
        m_grid->addWidget(field, row, column * 3 + 1, 1, span);
    }
    // Placed in the third grid column, right after the field of the same row and column. Wrapping
    // keeps a long hint from widening the page.
    void note(int row, int column, const QString& text)
    {
        auto* l = new QLabel(text);
        l->setWordWrap(true);
        m_grid->addWidget(l, row, column * 3 + 2);
    }
    // For what is not a label with its field, such as two radio buttons side by side. Callers then
    // count in grid columns: 1 and 4 are the field columns of the first and second pair.
    QGridLayout* grid() const { return m_grid; }

private:
    // Not owned: the page or the outer layout deletes the grid, so a Form can be a local variable
    // that ends with the build function.
    QGridLayout* m_grid;
};

}  // namespace
}  // namespace fattelettr_window

// Seller and transmitter. The fields are created down the first column and then down the second,
// and the Tab key follows the order of creation, so moving a line here also moves its field in the
// Tab order.
QWidget* FATTELETTR::buildSellerTab()
{
    auto* page = new QWidget;
    auto* panel = new QVBoxLayout(page);
    auto* options = new QHBoxLayout;
    auto* legal = new QRadioButton(QStringLiteral("Persona giuridica"), page);
    legal->setObjectName(QStringLiteral("Option1"));
    auto* natural = new QRadioButton(QStringLiteral("Persona fisica"), page);
    natural->setObjectName(QStringLiteral("Option2"));
    // The group makes the choice exclusive. setInvoiceData() reaches it through legal->group() to
    // lift that for a moment, so the two buttons must stay in a group.
    auto* group = new QButtonGroup(page);
    group->addButton(legal);
    group->addButton(natural);
    m_controls.insert(QStringLiteral("Option1"), legal);
    m_controls.insert(QStringLiteral("Option2"), natural);
    options->addWidget(legal);
    options->addWidget(natural);
    options->addStretch(1);
    panel->addLayout(options);
    fattelettr_window::Form f(page, panel);
    f.add(0, 0, QStringLiteral("Partita IVA:"), text(page, "text2", 11, true));
    f.add(1, 0, QStringLiteral("Ragione sociale:"), text(page, "text3", 60));
    f.add(2, 0, QStringLiteral("Indirizzo:"), text(page, "Text4a", 60));
    f.add(3, 0, QStringLiteral("CAP:"), text(page, "text4", 5, true));
    f.add(4, 0, QStringLiteral("Città:"), text(page, "text5", 60));
    f.add(5, 0, QStringLiteral("Prov.:"), text(page, "text6", 2));
    f.add(6, 0, QStringLiteral("Telefono:"), text(page, "Text9a", 12));
    f.add(7, 0, QStringLiteral("Email:"), text(page, "Text9b", 80));
    f.add(8, 0, QStringLiteral("Rif. amministrazione:"), text(page, "Text9c", 20));
    f.add(9, 0, QStringLiteral("Regime fiscale:"), combo(page, "Combo1", RegimeEntries(), false));
    f.add(10, 0, QStringLiteral("C.F. del soggetto trasmittente:"), text(page, "Text900", 16));
    f.add(11, 0, QStringLiteral("Telefono soggetto trasmittente:"), text(page, "Text9t", 12));
    f.add(12, 0, QStringLiteral("Email soggetto trasmittente:"), text(page, "Text9z", 80));
    f.add(13, 0, QStringLiteral("Soggetto emittente:"), combo(page, "Combo13", IssuerEntries(), true));
    f.add(0, 1, QStringLiteral("Codice fiscale:"), text(page, "text1", 16));
    f.add(1, 1, QStringLiteral("Cognome:"), text(page, "text500", 60));
    f.add(2, 1, QStringLiteral("Nome:"), text(page, "text501", 60));
    f.add(3, 1, QStringLiteral("Albo professionale:"), text(page, "Text401", 60));
    f.add(4, 1, QStringLiteral("N. iscrizione albo:"), text(page, "Text402", 60));
    f.add(5, 1, QStringLiteral("Provincia iscrizione:"), text(page, "Text403", 2));
    f.add(6, 1, QStringLiteral("Data iscrizione:"), date(page, "Text405"));
    f.add(7, 1, QStringLiteral("N. iscrizione REA:"), text(page, "Text451", 20, true));
    f.add(8, 1, QStringLiteral("Prov. iscrizione REA:"), text(page, "Text452", 2));
    f.add(9, 1, QStringLiteral("Capitale sociale:"), number(page, "Text453", 2, 12));
    f.add(10, 1, QStringLiteral("Socio unico:"), combo(page, "Combo2", SoleShareholderEntries(), true));
    f.add(11, 1, QStringLiteral("Stato liquidazione:"), combo(page, "Combo3", LiquidationEntries(), true));
    panel->addStretch(1);
    // `clicked` fires for the operator's click and not for setChecked(). Code that chooses the
    // kind of person must therefore call selectLegalPerson() or selectNaturalPerson() itself, as
    // the constructor and setInvoiceData() do.
    connect(legal, &QRadioButton::clicked, this, &FATTELETTR::selectLegalPerson);
    connect(natural, &QRadioButton::clicked, this, &FATTELETTR::selectNaturalPerson);
    return page;
}

// Document and customer. Leaving the number looks for the registered invoice and leaving the name
// looks for the customer; both are started by eventFilter(), not by connections made here.
QWidget* FATTELETTR::buildDocumentTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    fattelettr_window::Form f(page, v);
    f.add(0, 0, QStringLiteral("Tipo documento:"), combo(page, "Combo4", DocumentTypeEntries(), false));
    // Five digits and no decimals. Zero stands for "no number": nothing is looked up for it, and
    // SaveData() refuses it.
    f.add(1, 0, QStringLiteral("Numero:"), number(page, "Text1n", 0, 5));
    f.add(2, 0, QStringLiteral("Data:"), date(page, "Text210"));
    f.add(3, 0, QStringLiteral("Partita IVA:"), text(page, "Text200a", 11, true));
    f.add(4, 0, QStringLiteral("Codice fiscale:"), text(page, "Text200", 16));
    f.add(5, 0, QStringLiteral("Denominazione:"), text(page, "Text201", 80));
    f.add(6, 0, QStringLiteral("Indirizzo:"), text(page, "Text202", 60));
    f.add(7, 0, QStringLiteral("CAP:"), text(page, "Text203", 5, true));
    f.add(8, 0, QStringLiteral("Città:"), text(page, "Text204", 60));
    f.add(9, 0, QStringLiteral("Prov.:"), text(page, "Text205", 2));
    f.add(10, 0, QStringLiteral("Codice destinatario:"), text(page, "Text250", 7));
    f.note(10, 0, QStringLiteral("(codice dell'ufficio dell’amministrazione dello Stato destinatario della fattura; "
                                 "sette caratteri per un'impresa)"));
    auto* reasonLabel = new QLabel(QStringLiteral("Descrizione della causale del documento:"), page);
    QLineEdit* reason = text(page, "Text220", 200);
    reasonLabel->setBuddy(reason);
    v->addWidget(reasonLabel);
    v->addWidget(reason);
    // "I" immediate, "D" deferred, "S" split payment (the administration pays
    // the VAT to the treasury; the payment rows ask the customer the rest).
    auto* chargeability = new QHBoxLayout;
    auto* chargeabilityLabel = new QLabel(QStringLiteral("Esigibilità IVA:"), page);
    // Built without an empty entry and set at once, so a chargeability is chosen from the start.
    // setInvoiceData() selects by index and counts on immediate, deferred and split payment coming
    // in this order.
    QComboBox* chargeabilityList = combo(page, "Combo14", VatChargeabilityEntries(), false);
    chargeabilityList->setCurrentIndex(0);
    chargeabilityLabel->setBuddy(chargeabilityList);
    chargeability->addWidget(chargeabilityLabel);
    chargeability->addWidget(chargeabilityList);
    chargeability->addStretch(1);
    auto* art73 = new QCheckBox(QStringLiteral("Art. 73. Indica se il documento è stato emesso secondo modalità e "
                                               "termini stabiliti con decreto ministeriale ai sensi dell'articolo 73 "
                                               "del DPR 633/72"),
                                page);
    art73->setObjectName(QStringLiteral("Check8"));
    m_controls.insert(QStringLiteral("Check8"), art73);
    v->addLayout(chargeability);
    v->addWidget(art73);
    // Hidden: the register number, its check box and the registered total.
    QLineEdit* reg = text(page, "Text2n", 1);
    reg->setToolTip(QStringLiteral("Numero di registro"));
    reg->hide();
    auto* regCheck = new QCheckBox(
        QStringLiteral("Inserisci anche numero del registro nel campo numero fattura (p.e. 100005)"), page);
    regCheck->setObjectName(QStringLiteral("Check2"));
    regCheck->hide();
    m_controls.insert(QStringLiteral("Check2"), regCheck);
    number(page, "Text950", 2, 12, true)->hide();
    v->addStretch(1);
    // text() installs no filter, and these three need one: eventFilter() refuses certain
    // characters in them, and for "Text201" it also handles F5 and the customer look-up.
    for (const char* n : {"Text201", "Text202", "Text220"}) edit(n)->installEventFilter(this);
    SetSearchHint(edit("Text201"), SearchHint::F5);
    return page;
}

// Invoice lines: the list holds the invoice's rows, the fields below only the row being written. A
// line typed in the fields does not belong to the invoice until "Inserisci" or "Varia riga" puts
// it in the list.
QWidget* FATTELETTR::buildLinesTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    // Sixteen headers and sixteen widths, one for each cell of LineCells(). The last two widths
    // are 0, which hides the kind and the amount of the discount.
    QTreeWidget* l = rowList(page, "XPLV4",
                             {QStringLiteral("Descrizione"), QStringLiteral("U.M."), QStringLiteral("Quantità"),
                              QStringLiteral("Prezzo"), QStringLiteral("Sconto/Magg."), QStringLiteral("Importo"),
                              QStringLiteral("Aliq. IVA"), QStringLiteral("Natura IVA"),
                              QStringLiteral("Data inizio periodo"), QStringLiteral("Data fine periodo"),
                              QStringLiteral("Soggetto r.a."), QStringLiteral("Tipo"),
                              QStringLiteral("Rifer. amministrazione"), QString(), QString(), QString()},
                             {150, 60, 80, 80, 95, 80, 80, 100, 100, 100, 100, 100, 150, 20, 0, 0});
    top->addWidget(l, 1);
    auto* side = new QVBoxLayout;
    auto* load = new QPushButton(QStringLiteral("Carica dati"), page);
    load->setObjectName(QStringLiteral("XPButton205"));
    auto* del = new QPushButton(QStringLiteral("Elimina riga"), page);
    del->setObjectName(QStringLiteral("XPButton206"));
    side->addWidget(load);
    side->addWidget(del);
    side->addStretch(1);
    top->addLayout(side);
    v->addLayout(top, 1);
    fattelettr_window::Form f(page, v);
    f.add(0, 0, QStringLiteral("Descrizione"), text(page, "Text700", 100), 4);
    f.add(1, 0, QStringLiteral("Unità misura"), text(page, "Text701", 10));
    f.add(2, 0, QStringLiteral("Quantità"), number(page, "Text702", 2, 10));
    // Made with two decimals at first; the constructor then replaces both the property and the
    // validator with the number of decimals in the program's parameters.
    f.add(3, 0, QStringLiteral("Prezzo unitario"), number(page, "Text703", 2, 10, true));
    f.add(4, 0, QStringLiteral("Sconto/maggioraz."), number(page, "Text704", 2, 2));
    auto* discount = new QRadioButton(QStringLiteral("Sconto"), page);
    discount->setObjectName(QStringLiteral("Option5"));
    auto* surcharge = new QRadioButton(QStringLiteral("Maggiorazione"), page);
    surcharge->setObjectName(QStringLiteral("Option6"));
    auto* group = new QButtonGroup(page);
    group->addButton(discount);
    group->addButton(surcharge);
    // One of the two is thus chosen from the start. With a percentage of zero the choice has no
    // weight, because lineFromFields() then leaves the kind of discount empty.
    discount->setChecked(true);
    m_controls.insert(QStringLiteral("Option5"), discount);
    m_controls.insert(QStringLiteral("Option6"), surcharge);
    auto* opts = new QHBoxLayout;
    opts->addWidget(discount);
    opts->addWidget(surcharge);
    opts->addStretch(1);
    f.grid()->addLayout(opts, 5, 1);
    // The amount of the discount or surcharge, written by recomputeLineAmount() and stored with
    // the row by lineFromFields().
    number(page, "Text704x", 2, 10, true)->hide();
    f.add(6, 0, QStringLiteral("Importo"), number(page, "Text705", 2, 12, true));
    f.add(7, 0, QStringLiteral("Aliquota IVA"), number(page, "Text706", 2, 2));
    f.add(1, 1, QStringLiteral("Natura"), combo(page, "Combo8", NatureEntries(), true));
    f.grid()->addWidget(new QLabel(QStringLiteral("(selezionare solo se aliquota iva = 0)"), page), 2, 4);
    f.add(3, 1, QStringLiteral("Data inizio periodo"), date(page, "Text707"));
    f.add(4, 1, QStringLiteral("Data fine periodo"), date(page, "Text708"));
    auto* withholding = new QCheckBox(QStringLiteral("Importo soggetto a rit. acconto"), page);
    withholding->setObjectName(QStringLiteral("Check7"));
    m_controls.insert(QStringLiteral("Check7"), withholding);
    f.grid()->addWidget(withholding, 5, 4);
    auto* typeLabel = new QLabel(QStringLiteral("Tipo (solo per sconto, premio, abbuono, spesa access.)"), page);
    typeLabel->setWordWrap(true);
    typeLabel->setMaximumWidth(220);
    QComboBox* type = combo(page, "Combo9", LineTypeEntries(), true);
    typeLabel->setBuddy(type);
    f.grid()->addWidget(typeLabel, 6, 3);
    f.grid()->addWidget(type, 6, 4);
    f.add(7, 1, QStringLiteral("Riferimento amministrazione"), text(page, "Text709", 20));
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Inserisci"), page);
    add->setObjectName(QStringLiteral("XPButton208"));
    auto* change = new QPushButton(QStringLiteral("Varia riga"), page);
    change->setObjectName(QStringLiteral("XPButton209"));
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(change);
    v->addLayout(buttons);
    connect(load, &QPushButton::clicked, this, &FATTELETTR::LoadRegisteredInvoiceLines);
    connect(del, &QPushButton::clicked, this,
            [this] { deleteSelectedRow("XPLV4", QStringLiteral("Eliminare la riga selezionata? ")); });
    connect(add, &QPushButton::clicked, this, &FATTELETTR::addInvoiceLine);
    connect(change, &QPushButton::clicked, this, &FATTELETTR::changeInvoiceLine);
    connect(l, &QTreeWidget::itemClicked, this, &FATTELETTR::showSelectedLine);
    // The click above covers the mouse; this covers the keys. Both lead to the same function, so
    // showing a row twice leaves the fields the same.
    fattelettr_window::ShowAlsoWhenChosenByKeys(l, this, &FATTELETTR::showSelectedLine);
    // A change of kind alters the amount, so it is computed again at once. As `clicked` does not
    // fire when showSelectedLine() sets a button, a row being shown keeps the amount stored in it.
    connect(discount, &QRadioButton::clicked, this, &FATTELETTR::recomputeLineAmount);
    connect(surcharge, &QRadioButton::clicked, this, &FATTELETTR::recomputeLineAmount);
    return page;
}

// Four blocks of the same shape, made from a table. The fields of a block are named by its prefix
// and a digit, "Text600" to "Text606" for the first, and addLinkedRow() and ResetEInvoiceForm()
// rebuild those names, so the numbering must hold.
QWidget* FATTELETTR::buildLinkedTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    struct Block {
        const char* caption;
        const char* list;
        const char* prefix;
        const char* insert;
        const char* remove;
    };
    const Block blocks[] = {{"Dati ordine", "XPLV1", "Text60", "command10", "command11"},
                            {"Dati contratto", "XPLV2", "Text61", "XPButton201", "XPButton202"},
                            {"Dati convenzione", "XPLV3", "Text62", "XPButton203", "XPButton204"},
                            {"Dati fatture collegate", "XPLV5", "Text63", "XPButton207", "XPButton2010"}};
    const QStringList headers{QStringLiteral("N.riga fatt."), QStringLiteral("N. documento"),
                              QStringLiteral("Data doc."), QStringLiteral("NumItem"),
                              QStringLiteral("Codice commessa convenz."), QStringLiteral("CodiceCUP"),
                              QStringLiteral("CodiceCIG"), QString()};
    const char* const captions[] = {"N. riga fatt.", "N. documento", "Data docum.", "NumItem",
                                    "Codice commessa convenzione", "CodiceCUP", "CodiceCIG"};
    // The length 0 belongs to the date, for which date() is called and no length is used.
    const int lengths[] = {4, 20, 0, 20, 100, 15, 15};
    for (const Block& b : blocks) {
        auto* box = new QGroupBox(QString::fromUtf8(b.caption), page);
        auto* bl = new QGridLayout(box);
        QTreeWidget* l = rowList(box, b.list, headers, {80, 110, 80, 80, 150, 100, 100, 20});
        l->setMaximumHeight(70);
        bl->addWidget(l, 0, 0, 1, 7);
        for (int i = 0; i < 7; ++i) {
            const QByteArray name = QByteArray(b.prefix) + QByteArray::number(i);
            auto* cap = new QLabel(QString::fromUtf8(captions[i]), box);
            bl->addWidget(cap, 1, i);
            // Position 2 is the date in each block, and position 0, the invoice line number, takes
            // digits only. addLinkedRow() relies on the same position for the date.
            QWidget* field = i == 2 ? static_cast<QWidget*>(date(box, name.constData()))
                                    : static_cast<QWidget*>(text(box, name.constData(), lengths[i], i == 0));
            // the names must outlive the call
            field->setObjectName(QString::fromLatin1(name));
            // The same key and the same widget as the insert made inside date() or text(), so the
            // entry is simply written again.
            m_controls.insert(QString::fromLatin1(name), field);
            cap->setBuddy(field);
            bl->addWidget(field, 2, i);
        }
        auto* ins = new QPushButton(QStringLiteral("&Inserisci"), box);
        ins->setObjectName(QLatin1String(b.insert));
        auto* del = new QPushButton(QStringLiteral("Elimina riga"), box);
        del->setObjectName(QLatin1String(b.remove));
        bl->addWidget(ins, 0, 7);
        bl->addWidget(del, 2, 7);
        // The lambdas outlive this loop and keep their own QString copies. The byte array made
        // from a copy at each click lasts until the call has returned, which is as long as the
        // pointer is needed.
        const QString listName = QLatin1String(b.list);
        const QString prefix = QLatin1String(b.prefix);
        connect(ins, &QPushButton::clicked, this, [this, listName, prefix] {
            addLinkedRow(listName.toLatin1().constData(), prefix.toLatin1().constData());
        });
        connect(del, &QPushButton::clicked, this, [this, listName] {
            deleteSelectedRow(listName.toLatin1().constData(),
                              QStringLiteral("Eliminare dall'elenco la riga selezionata? "));
        });
        v->addWidget(box);
    }
    return page;
}

// Three optional sections, each under its own check box. The amounts typed here are copied to the
// totals of the summary page by the connections at the end.
QWidget* FATTELETTR::buildWithholdingTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    // text(), number() and the others register what they make; for the check boxes of this page
    // this lambda does it, so that check() can find them.
    auto newCheck = [&](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, page);
        c->setObjectName(QLatin1String(name));
        m_controls.insert(QLatin1String(name), c);
        return c;
    };
    QCheckBox* w = newCheck("Check3", QStringLiteral("Ritenuta acconto"));
    v->addWidget(w);
    fattelettr_window::Form fw(page, v);
    fw.add(0, 0, QStringLiteral("Tipo:"), combo(page, "Combo5", WithholdingTypeEntries(), true));
    fw.add(1, 0, QStringLiteral("Importo:"), number(page, "Text300", 2, 9));
    fw.add(2, 0, QStringLiteral("Aliquota:"), number(page, "text301", 2, 2));
    fw.add(3, 0, QStringLiteral("Codice:"), text(page, "Text302", 2));
    fw.note(3, 0, QStringLiteral("(codice causale come da mod. 770)"));
    QCheckBox* s = newCheck("Check4", QStringLiteral("Bollo"));
    v->addWidget(s);
    fattelettr_window::Form fs(page, v);
    fs.add(0, 0, QStringLiteral("Importo:"), number(page, "Text311", 2, 9));
    // Hidden but registered: toggleStampDuty() clears it, and it is saved and loaded as the number
    // of the stamp duty.
    text(page, "Text310", 14)->hide();
    QCheckBox* p = newCheck("Check5", QStringLiteral("Cassa previdenziale"));
    v->addWidget(p);
    fattelettr_window::Form fp(page, v);
    fp.add(0, 0, QStringLiteral("Tipo:"), combo(page, "Combo6", PensionFundEntries(), true));
    fp.add(1, 0, QStringLiteral("Aliq. cassa:"), number(page, "Text320", 2, 2));
    fp.add(2, 0, QStringLiteral("Imponibile:"), number(page, "Text322", 2, 9));
    fp.note(2, 0, QStringLiteral("(importo sul quale applicare il contributo cassa previdenziale)"));
    fp.add(3, 0, QStringLiteral("Importo del contributo:"), number(page, "Text321", 2, 9));
    fp.add(4, 0, QStringLiteral("Aliq. IVA:"), number(page, "Text323", 2, 2));
    fp.note(4, 0, QStringLiteral("(aliquota IVA applicata sul contributo)"));
    fp.add(5, 0, QStringLiteral("Natura:"), combo(page, "Combo7", NatureEntries(), true));
    fp.note(5, 0, QStringLiteral("(selezionare se aliquota iva = 0)"));
    // VAT on the fund contribution, computed by computeContributionVat() and never typed. Its
    // change is what carries the figure on to "Text964".
    number(page, "Text321x", 2, 9)->hide();
    v->addWidget(newCheck("Check5a", QStringLiteral("Selezionare se il contributo cassa è soggetto a ritenuta")));
    v->addStretch(1);
    // `toggled` fires also when code changes the box, but only if its state really changes. Where
    // the state may already be right, the toggle functions are called directly.
    connect(w, &QCheckBox::toggled, this, &FATTELETTR::toggleWithholding);
    connect(s, &QCheckBox::toggled, this, &FATTELETTR::toggleStampDuty);
    connect(p, &QCheckBox::toggled, this, &FATTELETTR::togglePensionFund);
    // Works for typing, for setText() and for clear() alike. The target fields belong to the
    // summary page, which is built after this one, and setAmount() does not test for a missing
    // field: none of these amounts may change before that page exists.
    connect(edit("Text300"), &QLineEdit::textChanged, this, [this] {
        setAmount("Text965", amountOf("Text300"));
        RecomputeEInvoiceTotals();
    });
    // The totals are not computed again here, because RecomputeEInvoiceTotals() does not use the
    // stamp duty.
    connect(edit("Text311"), &QLineEdit::textChanged, this, [this] { setAmount("Text962", amountOf("Text311")); });
    connect(edit("Text321x"), &QLineEdit::textChanged, this, [this] {
        setAmount("Text964", amountOf("Text321x"));
        RecomputeEInvoiceTotals();
    });
    return page;
}

// Summary by VAT rate and invoice totals. Each change to the rows is followed by
// recomputeSummaryTotals(), so new code that touches "XPLV6" should end the same way.
QWidget* FATTELETTR::buildSummaryTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    QTreeWidget* l = rowList(page, "XPLV6",
                             {QStringLiteral("Aliq. IVA"), QStringLiteral("Natura"), QStringLiteral("Spese accessorie"),
                              QStringLiteral("Imponibile"), QStringLiteral("Imposta"), QStringLiteral("Rif. normativa"),
                              QString()},
                             {80, 120, 110, 100, 100, 200, 20});
    top->addWidget(l, 1);
    auto* side = new QVBoxLayout;
    auto* load = new QPushButton(QStringLiteral("Carica riepilogo"), page);
    load->setObjectName(QStringLiteral("XPButton2013"));
    auto* del = new QPushButton(QStringLiteral("Elimina riga"), page);
    del->setObjectName(QStringLiteral("XPButton2014"));
    side->addWidget(load);
    side->addWidget(del);
    side->addStretch(1);
    top->addLayout(side);
    v->addLayout(top, 1);
    auto* bottom = new QHBoxLayout;
    auto* fields = new QVBoxLayout;
    fattelettr_window::Form f(page, fields);
    f.add(0, 0, QStringLiteral("Aliquota IVA"), number(page, "Text800", 2, 2));
    f.add(1, 0, QStringLiteral("Natura"), combo(page, "Combo10", NatureEntries(), true));
    f.note(1, 0, QStringLiteral("(selezionare solo se aliquota iva = 0)"));
    f.add(2, 0, QStringLiteral("Spese accessorie"), number(page, "Text801", 2, 12, true));
    f.add(3, 0, QStringLiteral("Imponibile"), number(page, "Text802", 2, 12, true));
    f.add(4, 0, QStringLiteral("Imposta"), number(page, "Text803", 2, 12, true));
    f.add(5, 0, QStringLiteral("Rif. normativa"), text(page, "Text804", 100));
    f.note(5, 0, QStringLiteral("(specificare se campo Natura è valorizzato)"));
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Inserisci"), page);
    add->setObjectName(QStringLiteral("XPButton2011"));
    auto* change = new QPushButton(QStringLiteral("Varia riga"), page);
    change->setObjectName(QStringLiteral("XPButton2012"));
    buttons->addWidget(add);
    buttons->addWidget(change);
    buttons->addStretch(1);
    fields->addLayout(buttons);
    bottom->addLayout(fields, 1);
    auto* totals = new QGridLayout;
    // Names and labels are paired by position. "Text962", the stamp duty, is absent because it has
    // no place among the visible totals; it is made separately below.
    const char* const names[] = {"Text960", "Text961", "Text963", "Text964", "Text965", "Text966"};
    const char* const labels[] = {"Totale imponibile:", "Totale IVA:", "Cassa prev,:", "IVA su cassa prev.:",
                                  "Ritenuta acconto:", "Totale fattura:"};
    for (int i = 0; i < 6; ++i) {
        QLineEdit* t = number(page, names[i], 2, 12, true);
        // Read-only has a second effect: eventFilter() leaves such fields alone, so a computed
        // total is never reformatted or taken as a starting point for a computation.
        t->setReadOnly(true);
        t->setFocusPolicy(Qt::NoFocus);
        t->setStyleSheet(QLatin1String(fattelettr_window::kGrey));
        t->setText(QStringLiteral("0,00"));
        totals->addWidget(new QLabel(QString::fromUtf8(labels[i]), page), i, 0);
        totals->addWidget(t, i, 1);
    }
    QLineEdit* stamp = number(page, "Text962", 2, 12, true);
    stamp->setText(QStringLiteral("0,00"));
    stamp->hide();
    bottom->addLayout(totals);
    v->addLayout(bottom);
    connect(load, &QPushButton::clicked, this, &FATTELETTR::BuildSummaryFromLines);
    // The totals are added up from the rows that remain, so doing it after a refused deletion
    // gives the same figures again.
    connect(del, &QPushButton::clicked, this, [this] {
        deleteSelectedRow("XPLV6", QStringLiteral("Eliminare la riga selezionata? "));
        recomputeSummaryTotals();
    });
    connect(add, &QPushButton::clicked, this, &FATTELETTR::addSummaryRow);
    connect(change, &QPushButton::clicked, this, &FATTELETTR::changeSummaryRow);
    connect(l, &QTreeWidget::itemClicked, this, &FATTELETTR::showSelectedSummaryRow);
    fattelettr_window::ShowAlsoWhenChosenByKeys(l, this, &FATTELETTR::showSelectedSummaryRow);
    return page;
}

// Payments. Rows can be added and deleted but not changed in place: to correct one, the operator
// deletes it and enters it again. The amount is proposed when the page is opened, by
// proposePaymentAmount().
QWidget* FATTELETTR::buildPaymentTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    fattelettr_window::Form top(page, v);
    QComboBox* conditions = combo(page, "Combo11", PaymentConditionEntries(), false);
    top.add(0, 0, QStringLiteral("Condizioni pagamento"), conditions);
    QStringList headers{QStringLiteral("Modalità pagamento"), QStringLiteral("Beneficiario"),
                        QStringLiteral("Data riferimento termini pagamento"), QStringLiteral("Giorni termini pagamento"),
                        QStringLiteral("Data scadenza"), QStringLiteral("Importo"),
                        QStringLiteral("Codice ufficio postale"), QStringLiteral("Cognome quietanzante"),
                        QStringLiteral("Nome quietanzante"), QStringLiteral("C.F. quietanzante"),
                        QStringLiteral("Titolo quietanzante"), QStringLiteral("IBAN"),
                        QStringLiteral("Sconto pagamento anticipato"), QStringLiteral("Data limite pag. anticipato"),
                        QStringLiteral("Penalità pagamenti ritardati"), QStringLiteral("Data decorrenza penale"),
                        QStringLiteral("Codice pagamento"), QString()};
    auto* row = new QHBoxLayout;
    // The order of the headers above is the order of PaymentCells() and of the fields in
    // addPaymentRow().
    QTreeWidget* l = rowList(page, "XPLV7", headers, {}); 
    l->setMaximumHeight(110);
    row->addWidget(l, 1);
    auto* del = new QPushButton(QStringLiteral("Elimina riga"), page);
    del->setObjectName(QStringLiteral("XPButton2015"));
    row->addWidget(del, 0, Qt::AlignTop);
    v->addLayout(row);
    fattelettr_window::Form f(page, v);
    f.add(0, 0, QStringLiteral("Modalità pagamento"), combo(page, "Combo12", PaymentModeEntries(), false));
    f.add(1, 0, QStringLiteral("Beneficiario"), text(page, "Text850", 100));
    f.add(2, 0, QStringLiteral("Data riferimento termini pagamento"), date(page, "Text851"));
    f.add(3, 0, QStringLiteral("Giorni termini pagamento"), number(page, "Text852", 0, 3));
    f.add(4, 0, QStringLiteral("Data scadenza"), date(page, "Text853"));
    f.add(5, 0, QStringLiteral("Importo"), number(page, "Text854", 2, 12, true));
    f.add(6, 0, QStringLiteral("Codice ufficio postale"), text(page, "Text855", 20));
    f.add(7, 0, QStringLiteral("Cognome quietanzante"), text(page, "Text856", 60));
    f.add(0, 1, QStringLiteral("Nome quietanzante"), text(page, "Text857", 60));
    f.add(1, 1, QStringLiteral("C.F. quietanzante"), text(page, "Text858", 16));
    f.add(2, 1, QStringLiteral("Titolo quietanzante"), text(page, "Text859", 10));
    f.add(3, 1, QStringLiteral("IBAN"), text(page, "Text860", 34));
    f.add(4, 1, QStringLiteral("Sconto pagamento anticipato"), number(page, "Text861", 2, 2));
    f.add(5, 1, QStringLiteral("Data limite pag. anticipato"), date(page, "Text862"));
    f.add(6, 1, QStringLiteral("Penalità pagamenti ritardati"), number(page, "Text863", 2, 12));
    f.add(7, 1, QStringLiteral("Data decorrenza penale"), date(page, "Text864"));
    f.add(8, 1, QStringLiteral("Codice pagamento"), text(page, "Text865", 15));
    auto* add = new QPushButton(QStringLiteral("Inserisci"), page);
    add->setObjectName(QStringLiteral("XPButton2016"));
    v->addWidget(add, 0, Qt::AlignRight);
    v->addStretch(1);
    connect(add, &QPushButton::clicked, this, &FATTELETTR::addPaymentRow);
    // Deleting a row does not give the mark of a whole proposal to the one that remains.
    // followAmountDue() then renews a proposal still standing in the amount field.
    connect(del, &QPushButton::clicked, this, [this] {
        deleteSelectedRow("XPLV7", QStringLiteral("Eliminare la riga selezionata? "));
        followAmountDue();
    });
    return page;
}

// Transport documents. This list has exactly three columns and no filler, and invoiceData() takes
// the three cells by index without a bounds test, so the columns cannot be fewer.
QWidget* FATTELETTR::buildTransportTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    QTreeWidget* l = rowList(page, "XPLV8",
                             {QStringLiteral("N. DDT"), QStringLiteral("Data DDT"), QStringLiteral("N. riga fatt.")},
                             {100, 100, 100});
    row->addWidget(l, 1);
    auto* del = new QPushButton(QStringLiteral("Elimina riga"), page);
    del->setObjectName(QStringLiteral("XPButton2018"));
    row->addWidget(del, 0, Qt::AlignTop);
    v->addLayout(row, 1);
    fattelettr_window::Form f(page, v);
    f.add(0, 0, QStringLiteral("N. DDT"), text(page, "Text880", 10, true));
    f.add(1, 0, QStringLiteral("Data DDT"), date(page, "Text881"));
    f.add(2, 0, QStringLiteral("N. riga fatt."), text(page, "Text882", 4, true));
    auto* add = new QPushButton(QStringLiteral("&Inserisci"), page);
    add->setObjectName(QStringLiteral("XPButton2017"));
    v->addWidget(add, 0, Qt::AlignLeft);
    connect(add, &QPushButton::clicked, this, &FATTELETTR::addTransportRow);
    connect(del, &QPushButton::clicked, this,
            [this] { deleteSelectedRow("XPLV8", QStringLiteral("Eliminare la riga selezionata? ")); });
    return page;
}

// Sending number, generation and viewing of the file. The number is the operator's responsibility,
// as the note on the page says: nothing here looks for files already sent with it.
QWidget* FATTELETTR::buildGenerationTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    fattelettr_window::Form f(page, v);
    QLineEdit* progressive = number(page, "Text990", 0, 5);
    progressive->setText(QStringLiteral("0"));
    f.add(0, 0, QStringLiteral("Progressivo invio:"), progressive);
    auto* note = new QLabel(QStringLiteral("(Progressivo univoco che il soggetto trasmittente attribuisce ad ogni file "
                                           "che inoltra al sistema di interscambio. Il programma non controlla se è "
                                           "stato già utilizzato)"),
                            page);
    note->setWordWrap(true);
    v->addWidget(note);
    auto* generate = new QPushButton(QStringLiteral("Generazione file xml"), page);
    generate->setObjectName(QStringLiteral("Command50"));
    v->addWidget(generate, 0, Qt::AlignLeft);
    // Changes its meaning over time: it tells where the file will go until GenerateFile()
    // succeeds, and afterwards the name of the file saved.
    m_folderLabel = new QLabel(page);
    m_folderLabel->setObjectName(QStringLiteral("LabelXXX"));
    m_folderLabel->setWordWrap(true);
    v->addWidget(m_folderLabel);
    auto* view = new QPushButton(QStringLiteral("Visualizza fattura xml"), page);
    view->setObjectName(QStringLiteral("XPButton2019"));
    v->addWidget(view, 0, Qt::AlignLeft);
    v->addWidget(new QLabel(QStringLiteral("(si apre nel browser predefinito)"), page));
    v->addStretch(1);
    connect(generate, &QPushButton::clicked, this, [this] { GenerateFile(); });
    connect(view, &QPushButton::clicked, this, [this] {
        // The path is set when GenerateFile() has saved a file in this window. Before that there
        // is nothing to open, and a beep says so.
        if (m_writtenFile.isEmpty()) {
            Beep();
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_writtenFile));
    });
    return page;
}

QWidget* FATTELETTR::buildGuideTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* t = new QPlainTextEdit(page);
    t->setObjectName(QStringLiteral("Text1ww"));
    t->setReadOnly(true);
    // The constant is UTF-8 text with accented letters; fromUtf8() keeps them right whatever the
    // locale of the system.
    t->setPlainText(QString::fromUtf8(fattelettr_window::kGuide));
    v->addWidget(t);
    return page;
}

// The order matters: first the pages, which create the named controls, then the connections
// between pages, then the opening values. The toggle functions and setNumber() write to fields of
// several pages and need them all in place.
FATTELETTR::FATTELETTR(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("FATTELETTR"));
    setWindowTitle(QStringLiteral("Fattura elettronica pubblica amministrazione"));
    setPlacement(WindowTop::Fraction(8));
    // A failure here does not keep the window from opening. The writing of the invoice reports its
    // own error when GenerateFile() gets that far.
    QString ignored;
    PrepareEInvoiceFolders(EInvoiceFolder(), &ignored);

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPro1"));
    // Each page sits in a scroll area so that it can be reached whole on a low screen. The widget
    // of a tab is therefore the scroll area and not the page, which is why showProblem() looks for
    // an ancestor of the field.
    const auto scrolled = [](QWidget* page) {
        auto* area = new QScrollArea;
        area->setWidget(page);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setFocusPolicy(Qt::NoFocus);  // the fields take the focus, not the page
        return area;
    };
    // Other code selects tabs by position: 0 for the seller, 6 for the payments, 9 for the guide.
    // A tab added or moved in between means changing those numbers.
    m_tabs->addTab(scrolled(buildSellerTab()), QStringLiteral("Dati del cedente/prestatore"));
    m_tabs->addTab(scrolled(buildDocumentTab()), QStringLiteral("Dati fattura e dati committente"));
    m_tabs->addTab(scrolled(buildLinesTab()), QStringLiteral("Righe fattura"));
    m_tabs->addTab(scrolled(buildLinkedTab()), QStringLiteral("Dati ordine/contratto/conv./fatt."));
    m_tabs->addTab(scrolled(buildWithholdingTab()), QStringLiteral("R.A./Bollo/Cassa prev."));
    m_tabs->addTab(scrolled(buildSummaryTab()), QStringLiteral("Riepilogo"));
    m_tabs->addTab(scrolled(buildPaymentTab()), QStringLiteral("Pagamento"));
    m_tabs->addTab(scrolled(buildTransportTab()), QStringLiteral("Dati DDT"));
    m_tabs->addTab(scrolled(buildGenerationTab()), QStringLiteral("Generazione file"));
    m_tabs->addTab(scrolled(buildGuideTab()), QStringLiteral("Guida"));
    // The ten captions do not fit one row on a screen 1280 pixels wide: the
    // pages are chosen from rows of tabs, each caption whole.
    layout->addWidget(WithTabRows(m_tabs), 1);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 6) proposePaymentAmount();  // "Pagamento"
    });
    // The amount due changes with "Esigibilità IVA:" (split payment), the
    // withholding and the totals.
    connect(edit("Text966"), &QLineEdit::textChanged, this, &FATTELETTR::followAmountDue);
    connect(edit("Text961"), &QLineEdit::textChanged, this, &FATTELETTR::followAmountDue);
    connect(comboBox("Combo14"), &QComboBox::currentIndexChanged, this, &FATTELETTR::followAmountDue);

    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("Apri"), this);
    open->setObjectName(QStringLiteral("command51"));
    auto* save = new QPushButton(QStringLiteral("Salva"), this);
    save->setObjectName(QStringLiteral("command52"));
    auto* fresh = new QPushButton(QStringLiteral("Nuova fattura"), this);
    fresh->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("command2"));
    for (QPushButton* b : {open, save, fresh, cancel}) buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setCancelButton(cancel);
    connect(open, &QPushButton::clicked, this, &FATTELETTR::OpenSavedData);
    connect(save, &QPushButton::clicked, this, [this] { SaveData(); });
    connect(fresh, &QPushButton::clicked, this, &FATTELETTR::NewDocument);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    // The opening state.
    const QString vat = QString::fromStdString(ReadBufferDataz.VatNumber);
    // An Italian VAT number has eleven digits. A value of another length is not proposed, and both
    // the seller's number and the transmitter's code are left for the operator.
    if (vat.size() == 11) {
        edit("text2")->setText(vat);
        edit("Text900")->setText(vat);
    }
    edit("text3")->setText(QString::fromStdString(ReadBufferDataz.Name));
    edit("Text4a")->setText(QString::fromStdString(ReadBufferDataz.Address));
    edit("text5")->setText(QString::fromStdString(ReadBufferDataz.City));
    // These lists were built with nothing chosen; here each gets the entry the window proposes.
    // The indexes are those of the entry lists without an empty first line.
    comboBox("Combo1")->setCurrentIndex(0);
    comboBox("Combo4")->setCurrentIndex(0);
    comboBox("Combo11")->setCurrentIndex(1);
    comboBox("Combo12")->setCurrentIndex(0);
    edit("Text2n")->setText(QStringLiteral("1"));
    edit("Text1n")->setText(QStringLiteral("0"));
    edit("Text453")->setText(QStringLiteral("0,00"));
    edit("Text950")->setText(QStringLiteral("0,00"));
    // Written back to the shared parameters, not to a local copy: the searches for a registered
    // invoice further down pass this same value and so format prices as this window does.
    if (ReadBufferParam.UnitPriceDecimals == 0) ReadBufferParam.UnitPriceDecimals = 2;
    // The property governs how a price is rewritten, the validator what can be typed, and both
    // must agree. With 4 decimals the pattern ends in "(,[0-9]{0,4})?", so "1,2345" can be typed
    // and is kept.
    edit("Text703")->setProperty("decimals", int(ReadBufferParam.UnitPriceDecimals));
    edit("Text703")->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,10}(,[0-9]{0,%1})?").arg(ReadBufferParam.UnitPriceDecimals)),
        edit("Text703")));
    // setChecked() does not emit `clicked`, so the call that enables and greys the fields follows
    // by hand.
    qobject_cast<QRadioButton*>(m_controls.value(QStringLiteral("Option1")))->setChecked(true);
    selectLegalPerson();
    // The three boxes start unchecked and have not changed state, so `toggled` has not fired.
    // These calls bring their fields to the matching state: disabled, grey and empty.
    toggleWithholding();
    toggleStampDuty();
    togglePensionFund();
    m_folderLabel->setText(QStringLiteral("il file sarà salvato nella cartella: ") +
                           QDir::toNativeSeparators(EInvoiceFolder()));
    m_tabs->setCurrentIndex(9);  // the window opens on the guide
    // Tall enough for the page of a line, fields and buttons, under two rows of
    // tabs; the frame still fits the main window on a 1024 x 720 screen.
    resize(980, 590);
}

void FATTELETTR::firstShown()
{
    // The first field of the page takes the focus, not the rows of tabs.
    QWidget* page = m_tabs->currentWidget();
    // The focus chain is a ring, so coming back to the page ends the search. It also runs through
    // the rest of the window, hence the ancestor test. If no field can take the focus, it stays
    // where it is.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// Worked out at each call from the data folder, the company and the working year, so it follows a
// change in any of them. Nothing keeps the result.
QString FATTELETTR::EInvoiceFolder()
{
    return EInvoiceFolderPath(DataFolder, CompanyCode, WorkingYear);
}

// The saved screen data live in a folder of their own under that of the XML files. ELAPRI lists
// the same folder, so both must get the path from here.
QString FATTELETTR::SavedSetFolder()
{
    return EInvoiceFolder() + QStringLiteral("/Dati");
}

// ---------------------------------------------------------------- access

QLineEdit* FATTELETTR::edit(const char* name) const
{
    // Null when no control has this name or when it is of another kind. Most callers use the
    // result directly, so a misspelt name shows up as a crash at that call and not as an error at
    // build time.
    return qobject_cast<QLineEdit*>(m_controls.value(QLatin1String(name)));
}
DateField* FATTELETTR::dateField(const char* name) const
{
    // Also used as a question: a null result tells the caller that the name belongs to another
    // kind of field, and loops over mixed fields choose between setValue() and clear() on it.
    return qobject_cast<DateField*>(m_controls.value(QLatin1String(name)));
}
QComboBox* FATTELETTR::comboBox(const char* name) const
{
    return qobject_cast<QComboBox*>(m_controls.value(QLatin1String(name)));
}
QCheckBox* FATTELETTR::check(const char* name) const
{
    return qobject_cast<QCheckBox*>(m_controls.value(QLatin1String(name)));
}
QTreeWidget* FATTELETTR::list(const char* name) const
{
    return qobject_cast<QTreeWidget*>(m_controls.value(QLatin1String(name)));
}
QString FATTELETTR::value(const char* name) const
{
    // A date is tried first so that it is read through its own value() rather than as a line edit.
    // An unknown name gives an empty string, like an empty field.
    if (DateField* d = dateField(name)) return d->value();
    if (QLineEdit* e = edit(name)) return e->text();
    if (QComboBox* c = comboBox(name)) return c->currentText();
    return QString();
}
double FATTELETTR::numberOf(const char* name) const
{
    // A double is enough for document numbers, the sending number and tests against zero. Amounts
    // of money go through amountOf(), which gives a Currency.
    return WindowNumber(value(name));
}
void FATTELETTR::setNumber(const char* name, double v)
{
    // Writes with the decimals of the field itself, so the result looks like what commitNumber()
    // leaves after typing. The name must be that of a number field.
    QLineEdit* e = edit(name);
    e->setText(WindowNumberText(v, e->property("decimals").toInt()));
}
Currency FATTELETTR::amountOf(const char* name) const
{
    return WindowAmount(value(name));
}
void FATTELETTR::setAmount(const char* name, Currency v)
{
    QLineEdit* e = edit(name);
    // The setText() here fires textChanged when the text differs, and so may set off the totals
    // and the amount due. Writing the same amount again sets off nothing.
    e->setText(WindowAmountText(v, e->property("decimals").toInt()));
}
QString FATTELETTR::dateValue(const char* name) const
{
    DateField* d = dateField(name);
    // Asks isEmpty() first, so an empty date reaches a row as an empty cell whatever value() would
    // give for it.
    return d->isEmpty() ? QString() : d->value();
}

// ---------------------------------------------------------------- data

EInvoiceData FATTELETTR::invoiceData() const
{
    // A snapshot of the whole window: the controls are the only working copy of the invoice, and
    // checks, writing, saving and the amount due each start from this. Of lines, summaries,
    // payments and linked documents it takes the rows in the lists; what still stands in the entry
    // fields below them is left out.
    EInvoiceData d;
    d.Transmitter.TaxCode = value("Text900");
    d.Transmitter.Phone = value("Text9t");
    d.Transmitter.Email = value("Text9z");
    d.Transmitter.SendingNumber = int(numberOf("Text990"));
    d.Transmitter.IssuerEntry = value("Combo13");
    EInvoiceSeller& s = d.Seller;
    s.LegalPerson = qobject_cast<QRadioButton*>(m_controls.value(QStringLiteral("Option1")))->isChecked();
    s.NaturalPerson = qobject_cast<QRadioButton*>(m_controls.value(QStringLiteral("Option2")))->isChecked();
    s.VatNumber = value("text2");
    s.Name = value("text3");
    s.Address = value("Text4a");
    s.Postcode = value("text4");
    s.City = value("text5");
    s.Province = value("text6");
    s.Phone = value("Text9a");
    s.Email = value("Text9b");
    s.AdministrationRef = value("Text9c");
    s.RegimeEntry = value("Combo1");
    s.TaxCode = value("text1");
    s.Surname = value("text500");
    s.FirstName = value("text501");
    s.RegisterName = value("Text401");
    s.RegisterNumber = value("Text402");
    s.RegisterProvince = value("Text403");
    s.RegisterDate = value("Text405");
    s.ReaNumber = value("Text451");
    s.ReaOffice = value("Text452");
    s.ShareCapital = value("Text453");
    s.SoleShareholderEntry = value("Combo2");
    s.LiquidationEntry = value("Combo3");
    EInvoiceCustomer& c = d.Customer;
    c.VatNumber = value("Text200a");
    c.TaxCode = value("Text200");
    c.Name = value("Text201");
    c.Address = value("Text202");
    c.Postcode = value("Text203");
    c.City = value("Text204");
    c.Province = value("Text205");
    c.RecipientCode = value("Text250");
    EInvoiceDocument& doc = d.Document;
    doc.TypeEntry = value("Combo4");
    doc.Number = int(numberOf("Text1n"));
    doc.Date = value("Text210");
    doc.RegisterNumber = value("Text2n");
    doc.RegisterInNumber = check("Check2")->isChecked();
    doc.RegisteredTotal = value("Text950");
    doc.Reason = value("Text220");
    // Only two flags are stored, and "I", immediate, is the case with both false. Since the code
    // comes from one entry, the two can never both be true here.
    const QString chargeability = EntryCode(value("Combo14"));
    doc.DeferredVat = chargeability == QLatin1String("D");
    doc.SplitPayment = chargeability == QLatin1String("S");
    doc.Art73 = check("Check8")->isChecked();
    d.Withholding = {check("Check3")->isChecked(), value("Combo5"), value("Text300"), value("text301"),
                     value("Text302")};
    d.StampDuty = {check("Check4")->isChecked(), value("Text311"), value("Text310")};
    EInvoicePensionFund& p = d.PensionFund;
    p.Present = check("Check5")->isChecked();
    p.TypeEntry = value("Combo6");
    p.Rate = value("Text320");
    p.Taxable = value("Text322");
    p.Contribution = value("Text321");
    p.VatRate = value("Text323");
    p.NatureEntry = value("Combo7");
    p.SubjectToWithholding = check("Check5a")->isChecked();
    p.VatOnContribution = value("Text321x");
    // Filled by position: taxable amount, VAT, stamp duty, fund, VAT on the fund, withholding,
    // invoice total. setInvoiceData() writes them back to the same fields by name.
    d.Totals = {value("Text960"), value("Text961"), value("Text962"), value("Text963"),
                value("Text964"), value("Text965"), value("Text966")};
    // The list numbers do not follow the order of the members: "XPLV5" holds the linked invoices,
    // while "XPLV4" holds the lines of this invoice.
    for (const QStringList& r : fattelettr_window::Rows(list("XPLV1"))) d.Orders << fattelettr_window::LinkedOf(r);
    for (const QStringList& r : fattelettr_window::Rows(list("XPLV2"))) d.Contracts << fattelettr_window::LinkedOf(r);
    for (const QStringList& r : fattelettr_window::Rows(list("XPLV3"))) d.Conventions << fattelettr_window::LinkedOf(r);
    for (const QStringList& r : fattelettr_window::Rows(list("XPLV5"))) d.LinkedInvoices << fattelettr_window::LinkedOf(r);
    for (const QStringList& r : fattelettr_window::Rows(list("XPLV8"))) d.TransportDocuments << EInvoiceTransportDocument{r[0], r[1], r[2]};
    for (const QStringList& r : fattelettr_window::Rows(list("XPLV4"))) d.Lines << fattelettr_window::LineOf(r);
    for (const QStringList& r : fattelettr_window::Rows(list("XPLV6"))) d.Summaries << fattelettr_window::SummaryOf(r);
    d.PaymentConditionsEntry = value("Combo11");
    for (const QStringList& r : fattelettr_window::Rows(list("XPLV7"))) d.Payments << fattelettr_window::PaymentOf(r);
    return d;
}

// The counterpart of invoiceData(), used for a loaded set and for the result of a merged save. The
// sequence matters: kind of person, plain fields, rows, sections, and the totals last, because
// setting a section amount recomputes some of them.
void FATTELETTR::setInvoiceData(const EInvoiceData& d)
{
    // The fields change one by one, and their signals would compute an amount due from half-filled
    // data. followAmountDue() does nothing while this is set; the guard clears it on leaving and
    // then calls it once on the complete data.
    m_filling = true;
    const auto filled = qScopeGuard([this] {
        m_filling = false;
        followAmountDue();
    });
    // One setter for both kinds of field, so that the long list below need not tell dates from
    // text. A name that is neither is ignored.
    const auto setText = [this](const char* name, const QString& t) {
        if (DateField* f = dateField(name)) f->setValue(t);
        else if (QLineEdit* e = edit(name)) e->setText(t);
    };
    const auto setCombo = [this](const char* name, const QString& entry) {
        QComboBox* c = comboBox(name);
        // findText() gives -1 for an entry that is not in the list, so a stored text that no
        // longer matches shows as no choice.
        c->setCurrentIndex(entry.isEmpty() ? -1 : c->findText(entry));
    };
    auto* legal = qobject_cast<QRadioButton*>(m_controls.value(QStringLiteral("Option1")));
    auto* natural = qobject_cast<QRadioButton*>(m_controls.value(QStringLiteral("Option2")));
    // An exclusive group does not let its checked button be unchecked. It is lifted so that data
    // naming neither kind of person can leave both buttons off, a case LoadSavedSet() then points
    // out. If both flags are set, the legal person wins.
    legal->group()->setExclusive(false);
    legal->setChecked(d.Seller.LegalPerson);
    natural->setChecked(d.Seller.NaturalPerson && !d.Seller.LegalPerson);
    legal->group()->setExclusive(true);
    if (legal->isChecked()) selectLegalPerson();
    else if (natural->isChecked()) selectNaturalPerson();
    const EInvoiceSeller& s = d.Seller;
    setText("text2", s.VatNumber);
    setText("text3", s.Name);
    setText("Text4a", s.Address);
    setText("text4", s.Postcode);
    setText("text5", s.City);
    setText("text6", s.Province);
    setText("Text9a", s.Phone);
    setText("Text9b", s.Email);
    setText("Text9c", s.AdministrationRef);
    setText("text1", s.TaxCode);
    setText("text500", s.Surname);
    setText("text501", s.FirstName);
    setCombo("Combo1", s.RegimeEntry);
    setText("Text900", d.Transmitter.TaxCode);
    setText("Text9t", d.Transmitter.Phone);
    setText("Text9z", d.Transmitter.Email);
    setText("Text401", s.RegisterName);
    setText("Text402", s.RegisterNumber);
    setText("Text403", s.RegisterProvince);
    setText("Text405", s.RegisterDate);
    setText("Text451", s.ReaNumber);
    setText("Text452", s.ReaOffice);
    setText("Text453", s.ShareCapital);
    setCombo("Combo2", s.SoleShareholderEntry);
    setCombo("Combo3", s.LiquidationEntry);
    const EInvoiceDocument& doc = d.Document;
    setCombo("Combo4", doc.TypeEntry);
    setText("Text2n", doc.RegisterNumber);
    setText("Text1n", QString::number(doc.Number));
    setText("Text210", doc.Date);
    setText("Text950", doc.RegisteredTotal);
    const EInvoiceCustomer& c = d.Customer;
    setText("Text200a", c.VatNumber);
    setText("Text200", c.TaxCode);
    setText("Text201", c.Name);
    setText("Text202", c.Address);
    setText("Text203", c.Postcode);
    setText("Text204", c.City);
    setText("Text205", c.Province);
    setText("Text250", c.RecipientCode);
    setText("Text220", doc.Reason);
    check("Check2")->setChecked(doc.RegisterInNumber);
    // Index 0 is immediate, 1 deferred, 2 split payment, as in the list of the document page. If
    // both flags were set, split payment would be chosen.
    comboBox("Combo14")->setCurrentIndex(doc.SplitPayment ? 2 : doc.DeferredVat ? 1 : 0);
    check("Check8")->setChecked(doc.Art73);

    // Replaces the rows of a list. Repainting is held back until the last row is in, so a long
    // invoice does not flicker row by row.
    const auto fill = [](QTreeWidget* l, const QList<QStringList>& rows, const QList<int>& numeric) {
        l->setUpdatesEnabled(false);
        l->clear();
        for (const QStringList& r : rows) fattelettr_window::AppendRow(l, r, numeric);
        l->setUpdatesEnabled(true);
    };
    QList<QStringList> rows;
    for (const EInvoiceLine& l : d.Lines) rows << fattelettr_window::LineCells(l);
    fill(list("XPLV4"), rows, fattelettr_window::kLineNumeric);
    const auto linked = [&](const char* name, const QList<EInvoiceLinkedDocument>& docs) {
        QList<QStringList> r;
        for (const EInvoiceLinkedDocument& x : docs) r << fattelettr_window::LinkedCells(x);
        fill(list(name), r, {});
    };
    linked("XPLV1", d.Orders);
    linked("XPLV2", d.Contracts);
    linked("XPLV3", d.Conventions);
    linked("XPLV5", d.LinkedInvoices);
    rows.clear();
    for (const EInvoiceSummary& x : d.Summaries) rows << fattelettr_window::SummaryCells(x);
    fill(list("XPLV6"), rows, fattelettr_window::kSummaryNumeric);
    rows.clear();
    // These rows get no kProposedPaymentRole mark, so a loaded payment counts as the operator's
    // and does not follow a later change of the amount due.
    for (const EInvoicePayment& x : d.Payments) rows << fattelettr_window::PaymentCells(x);
    fill(list("XPLV7"), rows, fattelettr_window::kPaymentNumeric);
    rows.clear();
    for (const EInvoiceTransportDocument& x : d.TransportDocuments) rows << QStringList{x.Number, x.Date, x.LineNumber};
    fill(list("XPLV8"), rows, {});

    // The sections: fields first, then the boxes, as the set holds them.
    const EInvoiceWithholding& w = d.Withholding;
    const EInvoicePensionFund& p = d.PensionFund;
    // The boxes and their toggle functions come before the values: a section that is off clears
    // its fields, and run afterwards this would wipe what was just loaded.
    check("Check3")->setChecked(w.Present);
    check("Check4")->setChecked(d.StampDuty.Present);
    check("Check5")->setChecked(p.Present);
    // Called directly because `toggled` stays silent when a box already has the state given to it.
    toggleWithholding();
    toggleStampDuty();
    togglePensionFund();
    setCombo("Combo5", w.TypeEntry);
    // Sets off the connection that copies the amount to the withholding total and recomputes the
    // invoice total. The stored totals written further down have the last word.
    setText("Text300", w.Amount);
    setText("text301", w.Rate);
    setText("Text302", w.PaymentReason);
    setText("Text310", d.StampDuty.Number);
    setText("Text311", d.StampDuty.Amount);
    setCombo("Combo6", p.TypeEntry);
    setText("Text320", p.Rate);
    setText("Text321", p.Contribution);
    setText("Text322", p.Taxable);
    setText("Text323", p.VatRate);
    setText("Text321x", p.VatOnContribution);
    setCombo("Combo7", p.NatureEntry);
    check("Check5a")->setChecked(p.SubjectToWithholding);
    // Last of all, so that the totals shown are the stored ones and not those recomputed while the
    // fields above were being filled.
    const EInvoiceTotals& t = d.Totals;
    setText("Text960", t.Taxable);
    setText("Text961", t.Vat);
    setText("Text962", t.StampDuty);
    setText("Text963", t.Fund);
    setText("Text964", t.FundVat);
    setText("Text965", t.Withholding);
    setText("Text966", t.Invoice);
}

// ---------------------------------------------------------------- behaviour

void FATTELETTR::setSwitched(QWidget* field, bool on)
{
    // Only line edits change colour; a list or another control is just enabled or disabled. The
    // text in the field is not touched.
    field->setEnabled(on);
    if (qobject_cast<QLineEdit*>(field))
        field->setStyleSheet(on ? QStringLiteral("background-color: #FFFFFF;") : QLatin1String(fattelettr_window::kGrey));
}

// A company has a name and needs no surname. The fields switched off keep their text, which comes
// back into use if the operator returns to the other choice, and invoiceData() goes on reading it.
void FATTELETTR::selectLegalPerson()
{
    setSwitched(edit("text3"), true);
    for (const char* n : {"text1", "text500", "text501"}) setSwitched(edit(n), false);
}

// The mirror of selectLegalPerson(): each field it disables is enabled here and the reverse, so a
// field added to one list must go in the other.
void FATTELETTR::selectNaturalPerson()
{
    setSwitched(edit("text3"), false);
    for (const char* n : {"text1", "text500", "text501"}) setSwitched(edit(n), true);
}

// Switching on just opens the fields. Switching off also empties them and sets the withholding
// total to zero, so no amount is left over from a section that no longer applies.
void FATTELETTR::toggleWithholding()
{
    const bool on = check("Check3")->isChecked();
    for (const char* n : {"Combo5", "Text300", "text301", "Text302"}) setSwitched(m_controls.value(QLatin1String(n)), on);
    if (!on) {
        comboBox("Combo5")->setCurrentIndex(-1);
        for (const char* n : {"Text300", "text301", "Text302"}) edit(n)->clear();
        // Clearing "Text300" already passes through its textChanged connection, but only if it
        // held something. Setting the total here covers the field that was empty from the start.
        setNumber("Text965", 0);
        RecomputeEInvoiceTotals();
    }
}

// As for the withholding, except that the invoice total is not recomputed: the stamp duty is not
// among the figures it is made of.
void FATTELETTR::toggleStampDuty()
{
    const bool on = check("Check4")->isChecked();
    for (const char* n : {"Text311", "Text310"}) setSwitched(edit(n), on);
    if (!on) {
        edit("Text311")->clear();
        edit("Text310")->clear();
        setNumber("Text962", 0);
    }
}

// Beyond the visible fields it clears the hidden VAT on the contribution and the two fund totals.
// The fields must be empty before the totals are recomputed, or the old figures would be carried
// on.
void FATTELETTR::togglePensionFund()
{
    const bool on = check("Check5")->isChecked();
    for (const char* n : {"Combo6", "Combo7", "Text320", "Text321", "Text322", "Text323"})
        setSwitched(m_controls.value(QLatin1String(n)), on);
    if (!on) {
        comboBox("Combo6")->setCurrentIndex(-1);
        comboBox("Combo7")->setCurrentIndex(-1);
        for (const char* n : {"Text320", "Text321", "Text322", "Text323"}) edit(n)->clear();
        setNumber("Text321x", 0);
        setNumber("Text963", 0);
        setNumber("Text964", 0);
        RecomputeEInvoiceTotals();
    }
}

// Derives the VAT on the fund contribution from its rate and amount. `fromAmount` is true when the
// contribution itself was left, and then its total on the summary page is copied too; a change of
// the rate alone does not touch that total.
void FATTELETTR::computeContributionVat(bool fromAmount)
{
    setAmount("Text321x", EInvoiceVatHalfUp(amountOf("Text323"), amountOf("Text321")));
    if (fromAmount) setAmount("Text963", amountOf("Text321"));
    RecomputeEInvoiceTotals();
}

void FATTELETTR::RecomputeEInvoiceTotals()
{
    // Until the summary page is built there is no total to write to, and the call does nothing.
    if (!edit("Text966")) return;
    // Taxable amount, VAT and withholding are the three figures used. The fund has no term of its
    // own here: the summary builder receives the fund's data, and its total is shown beside this
    // one.
    setAmount("Text966", InvoiceTotal(amountOf("Text960"), amountOf("Text961"), amountOf("Text965")));
}

// Puts a typed number in the field's own form: with two decimals "12,5" becomes "12,50". A blank
// stays blank, so that an optional amount is not turned into a zero.
void FATTELETTR::commitNumber(QLineEdit* field)
{
    if (field->text().trimmed().isEmpty()) return;
    field->setText(WindowNumberText(WindowNumber(field->text()), field->property("decimals").toInt()));
}

// Writes both the line amount and the hidden discount amount from quantity, price and percentage.
// An amount typed by hand in "Text705" lasts until one of those three fields is left or the kind
// of discount is clicked.
void FATTELETTR::recomputeLineAmount()
{
    const bool surcharge = qobject_cast<QRadioButton*>(m_controls.value(QStringLiteral("Option6")))->isChecked();
    const LineAmount a = ComputeEInvoiceLineAmount(value("Text702"), value("Text703"), value("Text704"), surcharge);
    setAmount("Text704x", a.adjustment);
    setAmount("Text705", a.amount);
}

// Makes a line from the entry fields without touching the list. The texts are taken as they stand;
// whether they are acceptable is decided by CheckInvoiceLineEntry() in the callers.
EInvoiceLine FATTELETTR::lineFromFields() const
{
    EInvoiceLine l;
    l.Description = value("Text700");
    l.Unit = value("Text701");
    l.Quantity = value("Text702");
    l.UnitPrice = value("Text703");
    l.DiscountPercent = value("Text704");
    l.Amount = value("Text705");
    l.VatRate = value("Text706");
    l.NatureEntry = value("Combo8");
    l.PeriodStart = dateValue("Text707");
    l.PeriodEnd = dateValue("Text708");
    l.SubjectToWithholding = check("Check7")->isChecked();
    l.TypeEntry = value("Combo9");
    l.AdministrationRef = value("Text709");
    const bool surcharge = qobject_cast<QRadioButton*>(m_controls.value(QStringLiteral("Option6")))->isChecked();
    // A radio button is always chosen, so the percentage decides whether there is a discount at
    // all. With "10,00" and "Maggiorazione" the kind is "2", with "Sconto" it is "1", and with
    // "0,00" or nothing that reads as zero it is empty.
    l.DiscountKind = numberOf("Text704") == 0 ? QString() : (surcharge ? QStringLiteral("2") : QStringLiteral("1"));
    l.DiscountAmount = value("Text704x");
    return l;
}

// An empty date is allowed, as the period of a line is optional. The first date refused ends the
// check; the caller then leaves the row and the fields as they were.
bool FATTELETTR::checkLineDates()
{
    for (const char* n : {"Text707", "Text708"}) {
        DateField* f = dateField(n);
        if (f->isEmpty()) continue;
        // A local copy, so whatever CheckDate() does to its argument does not reach the field.
        QString d = f->value();
        if (!CheckDate(d)) return false;
    }
    return true;
}

// Prepares the fields for the next line once one has been added or changed. The radio buttons keep
// their choice, which then applies to the next line too.
void FATTELETTR::clearLineFields()
{
    for (const char* n : {"Text700", "Text701", "Text702", "Text703", "Text704", "Text705", "Text706", "Text709"})
        edit(n)->clear();
    dateField("Text707")->setValue(QString());
    dateField("Text708")->setValue(QString());
    comboBox("Combo8")->setCurrentIndex(-1);
    comboBox("Combo9")->setCurrentIndex(-1);
    check("Check7")->setChecked(false);
    setNumber("Text704x", 0);
    edit("Text700")->setFocus(Qt::OtherFocusReason);
    // The lines have just changed and the summary no longer matches them. Emptying it makes the
    // operator load it again, which is step 4 of the guide.
    list("XPLV6")->clear();
}

// Both checks come before the row is added and the fields are cleared, so after a refusal the
// operator finds everything as typed and can correct it.
void FATTELETTR::addInvoiceLine()
{
    const EInvoiceLine l = lineFromFields();
    const QString refusal = CheckInvoiceLineEntry(l);
    if (!refusal.isEmpty()) {
        fattelettr_window::RowWarning(refusal);
        return;
    }
    if (!checkLineDates()) return;
    fattelettr_window::AppendRow(list("XPLV4"), fattelettr_window::LineCells(l), fattelettr_window::kLineNumeric);
    // "Persona giuridica" is the seller's choice and stays as it is.
    clearLineFields();
}

// Asks first and then looks for the row: with nothing selected a confirmed change ends without
// effect. An answer other than 6 leaves the row as it is.
void FATTELETTR::changeInvoiceLine()
{
    if (ShowMessage(QStringLiteral("Variare i dati della riga selezionata? "), 292, QStringLiteral("Attenzione")) != 6)
        return;
    QTreeWidget* l = list("XPLV4");
    const int row = fattelettr_window::SelectedRow(l);
    if (row < 0) return;
    const EInvoiceLine line = lineFromFields();
    const QString refusal = CheckInvoiceLineEntry(line);
    if (!refusal.isEmpty()) {
        fattelettr_window::RowWarning(refusal);
        return;
    }
    if (!checkLineDates()) return;
    // The cells are rewritten in the same item, so the line keeps its position. That counts,
    // because order, contract and transport rows refer to an invoice line by its number.
    fattelettr_window::SetCells(l->topLevelItem(row), fattelettr_window::LineCells(line), fattelettr_window::kLineNumeric);
    clearLineFields();
}

// Puts a row back in the entry fields, the reverse of lineFromFields() and LineCells(). The column
// numbers here are those of LineCells().
void FATTELETTR::showSelectedLine()
{
    QTreeWidget* l = list("XPLV4");
    const int row = fattelettr_window::SelectedRow(l);
    if (row < 0) return;
    const QTreeWidgetItem* item = l->topLevelItem(row);
    const char* const fields[] = {"Text700", "Text701", "Text702", "Text703", "Text704", "Text705", "Text706"};
    for (int c = 0; c < 7; ++c) edit(fields[c])->setText(item->text(c).trimmed());
    dateField("Text707")->setValue(item->text(8).trimmed());
    dateField("Text708")->setValue(item->text(9).trimmed());
    edit("Text709")->setText(item->text(12).trimmed());
    edit("Text704x")->setText(item->text(15).trimmed());
    // A blank cell is handled apart because the list begins with an empty entry, which findText()
    // would match; this way the list shows no choice at all, as after clearLineFields().
    comboBox("Combo8")->setCurrentIndex(item->text(7).trimmed().isEmpty() ? -1 : comboBox("Combo8")->findText(item->text(7).trimmed()));
    comboBox("Combo9")->setCurrentIndex(item->text(11).trimmed().isEmpty() ? -1 : comboBox("Combo9")->findText(item->text(11).trimmed()));
    check("Check7")->setChecked(item->text(10) == QLatin1String("SI"));
    // A row without a discount holds neither code, and the buttons then stay as they were. Setting
    // one here does not recompute the amount, so the row appears as it was stored.
    if (item->text(14) == QLatin1String("1"))
        qobject_cast<QRadioButton*>(m_controls.value(QStringLiteral("Option5")))->setChecked(true);
    else if (item->text(14) == QLatin1String("2"))
        qobject_cast<QRadioButton*>(m_controls.value(QStringLiteral("Option6")))->setChecked(true);
}

// Makes a summary row from the fields. An empty rate is stored as a single space, and
// showSelectedSummaryRow() trims it back to an empty field.
EInvoiceSummary FATTELETTR::summaryFromFields() const
{
    const QString rate = value("Text800").trimmed();
    return {rate.isEmpty() ? QStringLiteral(" ") : rate, value("Combo10"), value("Text801"), value("Text802"),
            value("Text803"), value("Text804")};
}

// Runs when the taxable amount is left. A tax corrected by hand afterwards stays until the
// operator goes through the taxable amount again.
void FATTELETTR::recomputeSummaryVat()
{
    setAmount("Text803", EInvoiceVatHalfUp(amountOf("Text800"), amountOf("Text802")));
}

// Fills the amount when the payment page opens. Suppose "122,00" was proposed: if the amount due
// becomes 100,00 the field still shows the text remembered and takes "100,00", but if the operator
// has typed "50,00" it is left alone.
void FATTELETTR::proposePaymentAmount()
{
    const QString shown = edit("Text854")->text().trimmed();
    if (!shown.isEmpty() && shown != m_proposedPayment) return;  // the operator's own amount
    const Currency due = ProposedPaymentAmount(invoiceData());
    // With nothing due the field is emptied instead of showing zero, and the proposal remembered
    // is then empty too.
    if (due.IsZero())
        edit("Text854")->clear();
    else
        setAmount("Text854", due);
    // Read back from the field and not formatted a second time, so later comparisons are made
    // between two texts of the same form.
    m_proposedPayment = edit("Text854")->text().trimmed();
}

// The amount due has changed: a payment row that is still the whole amount
// the window proposed takes the new amount, and so does the proposal still
// shown in "Importo". Rows and amounts the operator typed stay as they are.
void FATTELETTR::followAmountDue()
{
    // Called from signals, so it may come while the window is being filled; then it waits for the
    // single call setInvoiceData() makes at the end.
    if (m_filling || !edit("Text854")) return;
    QTreeWidget* rows = list("XPLV7");
    // The mark counts only for a row on its own. As soon as there are instalments the division is
    // the operator's, and no single row can take the whole amount.
    if (rows->topLevelItemCount() == 1 && rows->topLevelItem(0)->data(0, fattelettr_window::kProposedPaymentRole).toBool()) {
        const Currency due = PaymentAmountDue(invoiceData());
        // If nothing is due, or the amount is negative, the row keeps its figure. Column 5 is the
        // amount, written with the two decimals of its entry field.
        if (due > Currency()) rows->topLevelItem(0)->setText(5, WindowAmountText(due, 2));
    }
    const QString shown = edit("Text854")->text().trimmed();
    // The comparison repeats the test inside proposePaymentAmount() but leaves out the empty
    // field: an amount the operator has cleared is not proposed again until the page is opened
    // anew.
    if (!shown.isEmpty() && shown == m_proposedPayment) proposePaymentAmount();
}

void FATTELETTR::clearSummaryFields()
{
    for (const char* n : {"Text800", "Text801", "Text802", "Text803", "Text804"}) edit(n)->clear();
    comboBox("Combo10")->setCurrentIndex(-1);
}

// Adds up columns 3 and 4 of the summary: rows of 100,00 with 22,00 and of 50,00 with 5,00 give
// 150,00 and 27,00. An empty list gives zero. Currency keeps the sums exact where a double could
// drift by a cent.
void FATTELETTR::recomputeSummaryTotals()
{
    Currency taxable, vat;
    for (const QStringList& r : fattelettr_window::Rows(list("XPLV6"))) {
        taxable += WindowAmount(r.value(3));
        vat += WindowAmount(r.value(4));
    }
    setAmount("Text960", taxable);
    setAmount("Text961", vat);
    RecomputeEInvoiceTotals();
}

// Rows added by hand pass the same check as changed ones. The totals follow at once, and the focus
// goes back to the rate so that several rows can be entered in a run.
void FATTELETTR::addSummaryRow()
{
    const EInvoiceSummary s = summaryFromFields();
    const QString refusal = CheckSummaryEntry(s);
    if (!refusal.isEmpty()) {
        fattelettr_window::RowWarning(refusal);
        return;
    }
    fattelettr_window::AppendRow(list("XPLV6"), fattelettr_window::SummaryCells(s), fattelettr_window::kSummaryNumeric);
    recomputeSummaryTotals();
    clearSummaryFields();
    edit("Text800")->setFocus(Qt::OtherFocusReason);
}

// The same steps as changeInvoiceLine(), but here the summary itself is what changes, so it is
// kept and its totals are computed again.
void FATTELETTR::changeSummaryRow()
{
    if (ShowMessage(QStringLiteral("Variare i dati della riga selezionata? "), 292, QStringLiteral("Attenzione")) != 6)
        return;
    QTreeWidget* l = list("XPLV6");
    const int row = fattelettr_window::SelectedRow(l);
    if (row < 0) return;
    const EInvoiceSummary s = summaryFromFields();
    const QString refusal = CheckSummaryEntry(s);
    if (!refusal.isEmpty()) {
        fattelettr_window::RowWarning(refusal);
        return;
    }
    fattelettr_window::SetCells(l->topLevelItem(row), fattelettr_window::SummaryCells(s), fattelettr_window::kSummaryNumeric);
    recomputeSummaryTotals();
    clearSummaryFields();
}

// Shows the stored tax as it is, without computing it, so a tax that was rounded or corrected by
// hand is not lost when the row is only looked at.
void FATTELETTR::showSelectedSummaryRow()
{
    QTreeWidget* l = list("XPLV6");
    const int row = fattelettr_window::SelectedRow(l);
    if (row < 0) return;
    const QTreeWidgetItem* item = l->topLevelItem(row);
    edit("Text800")->setText(item->text(0).trimmed());
    const QString nature = item->text(1).trimmed();
    // As for the lines, a blank nature means no choice rather than the empty first entry.
    comboBox("Combo10")->setCurrentIndex(nature.isEmpty() ? -1 : comboBox("Combo10")->findText(nature));
    edit("Text801")->setText(item->text(2).trimmed());
    edit("Text802")->setText(item->text(3).trimmed());
    edit("Text803")->setText(item->text(4).trimmed());
    edit("Text804")->setText(item->text(5).trimmed());
}

// Rebuilds the summary from the lines, replacing the rows already there. Corrections made by hand
// in the summary are lost, hence the question when it is not empty.
void FATTELETTR::BuildSummaryFromLines()
{
    QTreeWidget* l = list("XPLV6");
    if (l->topLevelItemCount() > 0 &&
        ShowMessage(QStringLiteral("I dati caricati sostituiranno quelli già presenti. Confermare l'operazione ?"), 292,
                    QString()) != 6)
        return;
    ShowMessage(QStringLiteral("I dati inseriti vengono prelevati da quelli inseriti nelle righe fattura, Devono essere "
                               "controllati ed integrati con altri dati mancanti."),
                64, QStringLiteral("Attenzione"));
    QList<EInvoiceLine> lines;
    for (const QStringList& r : fattelettr_window::Rows(list("XPLV4"))) lines << fattelettr_window::LineOf(r);
    // Emptied before invoiceData() is called, so the snapshot handed to the functions below does
    // not contain the old summary.
    l->clear();
    const EInvoiceData d = invoiceData();
    // The leading colons are needed: inside the class the plain name means this member function,
    // not the free function that does the computing.
    QList<EInvoiceSummary> rows = ::BuildSummaryFromLines(lines, d.PensionFund);
    // For a registered invoice the VAT booked then takes the place of the one computed from the
    // lines. GenerateFile() compares the two later, and a difference of rounding would stop it.
    // With no registered figures the computed VAT stands.
    if (const std::optional<RegisteredFigures> registered = RegisteredFiguresOf(d)) TakeRegisteredVat(rows, *registered);
    for (const EInvoiceSummary& s : rows) fattelettr_window::AppendRow(l, fattelettr_window::SummaryCells(s), fattelettr_window::kSummaryNumeric);
    recomputeSummaryTotals();
    clearSummaryFields();
}

// Serves the four linked-document lists: from "Text61" it reads "Text610" to "Text616" and adds
// the row to the list named. Nothing but the date is checked here.
void FATTELETTR::addLinkedRow(const char* listName, const char* prefix)
{
    QStringList cells;
    for (int i = 0; i < 7; ++i) {
        const QByteArray name = QByteArray(prefix) + QByteArray::number(i);
        cells << (i == 2 ? dateValue(name.constData()) : value(name.constData()));
    }
    DateField* d = dateField((QByteArray(prefix) + "2").constData());
    if (!d->isEmpty()) {
        // A refused date puts the focus back on its field and ends before the row is added. The
        // cells gathered above are simply dropped, and the fields keep their content.
        QString text = d->value();
        if (!CheckDate(text)) {
            d->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The filler of the eighth column, so that the row is as wide as the one LinkedCells() makes.
    cells << QString();
    fattelettr_window::AppendRow(list(listName), cells);
    for (int i = 0; i < 7; ++i) {
        const QByteArray name = QByteArray(prefix) + QByteArray::number(i);
        if (DateField* f = dateField(name.constData())) f->setValue(QString());
        else edit(name.constData())->clear();
    }
}

void FATTELETTR::addPaymentRow()
{
    // In the order of the columns from 1 to 16, with the payment mode ahead of them as cell 0.
    // Moving a name here would put its value under another header.
    const char* const fields[] = {"Text850", "Text851", "Text852", "Text853", "Text854", "Text855", "Text856", "Text857",
                                  "Text858", "Text859", "Text860", "Text861", "Text862", "Text863", "Text864", "Text865"};
    // The four optional dates are checked before anything is added; the first one refused takes
    // the focus and stops the operation.
    for (const char* n : {"Text851", "Text853", "Text862", "Text864"}) {
        DateField* d = dateField(n);
        if (d->isEmpty()) continue;
        QString t = d->value();
        if (!CheckDate(t)) {
            d->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QStringList cells{value("Combo12")};
    for (const char* n : fields) cells << (dateField(n) ? dateValue(n) : value(n));
    cells << QString();
    QTreeWidget* rows = list("XPLV7");
    // The row is marked only if it is the first and still carries the proposed amount untouched.
    // This must be worked out before the row is added and the fields are cleared, since both tests
    // would then give another answer.
    const bool wholeProposal = rows->topLevelItemCount() == 0 && !m_proposedPayment.isEmpty() &&
                               value("Text854").trimmed() == m_proposedPayment;
    // With instalments every amount is the operator's.
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        rows->topLevelItem(i)->setData(0, fattelettr_window::kProposedPaymentRole, false);
    QTreeWidgetItem* row = fattelettr_window::AppendRow(rows, cells, fattelettr_window::kPaymentNumeric);
    // Example: a row of 122,00 taken from the proposal is marked and becomes 100,00 if the amount
    // due does. Once a second row of 50,00 is added, neither is marked and both stay as they are.
    row->setData(0, fattelettr_window::kProposedPaymentRole, wholeProposal);
    for (const char* n : fields) {
        if (DateField* d = dateField(n)) d->setValue(QString());
        else edit(n)->clear();
    }
}

// The date is checked if there is one; number and line may be left empty as far as this function
// goes. The cells follow the three columns of the list.
void FATTELETTR::addTransportRow()
{
    DateField* d = dateField("Text881");
    if (!d->isEmpty()) {
        QString t = d->value();
        if (!CheckDate(t)) {
            d->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    fattelettr_window::AppendRow(list("XPLV8"), {value("Text880"), dateValue("Text881"), value("Text882")});
    edit("Text880")->clear();
    d->setValue(QString());
    edit("Text882")->clear();
}

// Does only the removal. What depends on the rows, such as the summary totals or the proposed
// payment, is brought up to date by the caller afterwards.
void FATTELETTR::deleteSelectedRow(const char* listName, const QString& question)
{
    if (ShowMessage(question, 292, QStringLiteral("Attenzione")) != 6) return;
    QTreeWidget* l = list(listName);
    const int row = fattelettr_window::SelectedRow(l);
    // takeTopLevelItem() removes the row from the list and hands it over, so it must be deleted
    // here. With nothing selected the confirmed question has no effect.
    if (row >= 0) delete l->takeTopLevelItem(row);
}

// Starts another invoice and keeps the seller, who is normally the same: ResetEInvoiceForm()
// empties the rows and sections, and this function the number, the customer and the sending
// number.
void FATTELETTR::NewDocument()
{
    if (ShowMessage(QStringLiteral("Azzerare i dati per un nuovo documento?"), 292, QString()) != 6) return;
    ResetEInvoiceForm();
    edit("Text1n")->setText(QStringLiteral("0"));
    for (const char* n : {"Text200", "Text200a", "Text201", "Text202", "Text203", "Text204", "Text205", "Text250",
                          "Text220"})
        edit(n)->clear();
    m_folderLabel->clear();
    edit("Text990")->clear();
    m_tabs->setCurrentIndex(0);
}

// Empties lists, entry fields, sections and totals without asking; the question belongs to the
// caller. Number, customer and most of the seller's data are not touched.
void FATTELETTR::ResetEInvoiceForm()
{
    // The rows go first. Setting the totals to zero fires the signals of the amount due, and
    // followAmountDue() then finds no payment row to change.
    for (const char* n : {"XPLV1", "XPLV2", "XPLV3", "XPLV4", "XPLV5", "XPLV6", "XPLV7", "XPLV8"}) list(n)->clear();
    for (const char* n : {"Text960", "Text961", "Text962", "Text963", "Text964", "Text965", "Text966"}) setNumber(n, 0);
    for (const char* n : {"Text700", "Text701", "Text702", "Text703", "Text704", "Text705", "Text706", "Text709"})
        edit(n)->clear();
    dateField("Text707")->setValue(QString());
    dateField("Text708")->setValue(QString());
    comboBox("Combo8")->setCurrentIndex(-1);
    comboBox("Combo9")->setCurrentIndex(-1);
    check("Check7")->setChecked(false);
    setNumber("Text704x", 0);
    clearSummaryFields();
    for (const char* prefix : {"Text60", "Text61", "Text62", "Text63"})
        for (int i = 0; i < 7; ++i) {
            const QByteArray name = QByteArray(prefix) + QByteArray::number(i);
            if (DateField* d = dateField(name.constData())) d->setValue(QString());
            else edit(name.constData())->clear();
        }
    for (const char* n : {"Check3", "Check4", "Check5"}) {
        // On and then off, so that `toggled` fires whatever the state was and each section goes
        // through its clearing.
        check(n)->setChecked(true);
        check(n)->setChecked(false);
    }
    toggleWithholding();
    toggleStampDuty();
    togglePensionFund();
    edit("Text880")->clear();
    dateField("Text881")->setValue(QString());
    edit("Text882")->clear();
    for (const char* n : {"Text850", "Text851", "Text852", "Text853", "Text854", "Text855", "Text856", "Text857",
                          "Text858", "Text859", "Text860", "Text861", "Text862", "Text863", "Text864", "Text865"}) {
        if (DateField* d = dateField(n)) d->setValue(QString());
        else edit(n)->clear();
    }
    // Forgotten together with the amount field. The next time the payment page is opened the field
    // is empty and a new amount is proposed for the new invoice.
    m_proposedPayment.clear();
    edit("Text9c")->clear();
}

// Shows a message and takes the operator to the field concerned. `field` is a name in m_controls;
// with an unknown or empty one only the message appears.
void FATTELETTR::showProblem(const QString& field, const QString& message)
{
    Beep();
    ShowMessage(message, 48, QString());
    QWidget* w = m_controls.value(field);
    if (!w) return;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->widget(i)->isAncestorOf(w)) {
            // The page is changed before the focus is given, because a field on another page is
            // not visible and would be passed over by the test below.
            m_tabs->setCurrentIndex(i);
            break;
        }
    if (w->isEnabled() && w->isVisible()) w->setFocus(Qt::OtherFocusReason);
}

// Writes the XML file through a series of gates: formal checks, agreement with the registered
// figures, question on the payments, writing. Each works on the same snapshot, so the file holds
// exactly the data that were checked. It returns false whenever no file was saved.
bool FATTELETTR::GenerateFile()
{
    // Until this file is written, the label tells where it will go, not that
    // an earlier one was saved.
    m_folderLabel->setText(QStringLiteral("il file sarà salvato nella cartella: ") +
                           QDir::toNativeSeparators(EInvoiceFolder()));
    const EInvoiceData d = invoiceData();
    // One problem at a time: the operator is shown the first field at fault, corrects it and
    // starts the generation again.
    const EInvoiceProblem problem = CheckEInvoice(d);
    if (!problem.Message.isEmpty()) {
        showProblem(problem.Field, problem.Message);
        return false;
    }
    // The file of a registered invoice says what was registered, or is not
    // written.
    if (const std::optional<RegisteredFigures> registered = RegisteredFiguresOf(d)) {
        // An empty text means agreement. Otherwise the operator is taken to the summary list,
        // since the figures by VAT rate are there. An invoice that was never registered skips this
        // comparison.
        const QString differs = RegisteredFiguresProblem(d, *registered);
        if (!differs.isEmpty()) {
            showProblem(QStringLiteral("XPLV6"), differs);
            return false;
        }
    }
    // Not an error but a doubt, so the operator may go on. An empty question means there is
    // nothing to ask.
    const QString question = PaymentRowsQuestion(d);
    if (!question.isEmpty() && ShowMessage(question, 292, QStringLiteral("Attenzione")) != 6) return false;
    const FatturaPaFile file = WriteFatturaPa(d);
    QString path, error, savedOver;
    // `savedOver` is filled apart from `error` because it is not a failure: the file was written,
    // and the notice is given after the confirmation.
    if (!SaveFatturaPa(file, EInvoiceFolder(), &path, &error, &savedOver)) {
        Beep();
        ShowMessage(QStringLiteral("Il file non è stato scritto: ") + error, 48, QStringLiteral("Errore"));
        return false;
    }
    // Set only once the file is on disk, so after a failed attempt "Visualizza fattura xml" still
    // opens the file of the last success.
    m_writtenFile = path;
    m_folderLabel->setText(QStringLiteral("Il file ") + file.FileName + QStringLiteral(" è stato salvato nella cartella: ") +
                           QDir::toNativeSeparators(EInvoiceFolder()));
    ShowMessage(QStringLiteral("Operazione effettuata"), 64, QString());
    // Saved, and saved over right after by another workstation: told so.
    if (!savedOver.isEmpty()) ShowMessage(savedOver, MsgInformation, QString());
    return true;
}

// Saves what is on the screen, with no formal check of the invoice, so unfinished work can be put
// aside. The number is the one thing required, because the key of the saved set is made from it.
bool FATTELETTR::SaveData()
{
    const EInvoiceData d = invoiceData();
    if (d.Document.Number == 0) {
        ShowMessage(QStringLiteral("Non è stato inserito il numero fattura. Deve essere inserito prima di salvare."), 48,
                    QString());
        return false;
    }
    const QString key = EInvoiceSetKey(d.Document.Number);
    // Over the data this window loaded (or saved) for the invoice, only what
    // it changed goes over what is saved now; over data it never read, the
    // operator confirms replacing them.
    const bool loadedHere = m_savedSet && m_savedSet->Document.Number == d.Document.Number;
    // Two reasons to ask: files of the set that could not be read, and a set that exists but was
    // not loaded here. A set loaded in this window does not raise the second, since saving then
    // merges instead of replacing.
    if (!ConfirmSaveOverSet(EInvoiceSetFilesNotRead(SavedSetFolder(), key),
                            !loadedHere && EInvoiceSetExists(SavedSetFolder(), key)))
        return false;
    QString error;
    if (loadedHere) {
        // Three versions meet: the set as this window last knew it, the screen now, and what is in
        // the folder. The first tells which parts were changed here.
        const EInvoiceSetSave saved = SaveEInvoiceSetOver(*m_savedSet, d, SavedSetFolder());
        error = saved.error;
        // When the result equals the screen there is nothing new to show, and the fields are not
        // filled again.
        if (saved.outcome != EInvoiceSetSave::Failed && !(saved.data == d)) {
            // The other workstation's parts (kept, or saved beside this
            // window's), shown for the operator to go on from them.
            setInvoiceData(saved.data);
        }
        // Taken from the window after the result is shown, so the next save compares values that
        // have passed through the same fields. After a failure the old basis stays, and another
        // attempt starts from the same point.
        if (saved.outcome != EInvoiceSetSave::Failed) m_savedSet = invoiceData();
        // This outcome ends without the confirmation message, since the operation asked for was
        // not carried out in full.
        if (saved.outcome == EInvoiceSetSave::Kept) return false;
    } else if (SaveEInvoiceSet(d, SavedSetFolder(), &error)) {
        // From now on the set counts as known here, so saving the same number again takes the
        // merging way.
        m_savedSet = d;
    }
    if (!error.isEmpty()) {
        Beep();
        ShowMessage(QStringLiteral("I dati non sono stati salvati: ") + error, 48, QStringLiteral("Errore"));
        return false;
    }
    ShowMessage(QStringLiteral("Operazione effettuata"), 64, QString());
    return true;
}

// Opens the list of saved sets and returns; nothing is loaded here. The choice is sent on by
// ELAPRI::choose() when the operator confirms it.
void FATTELETTR::OpenSavedData()
{
    Dispatcher::Open(QStringLiteral("ELAPRI"));
}

// Shows a saved set in place of the present data. The set is read whole before any field is
// touched, so a failed reading leaves the window as it was.
void FATTELETTR::LoadSavedSet(const QString& key)
{
    if (key.isEmpty()) return;
    if (ShowMessage(QStringLiteral("I dati salvati saranno caricati al posto di quelli eventualmente già visualizzati. "
                                   "Confermare l'operazione ?"),
                    292, QString()) != 6)
        return;
    const EInvoiceSavedSet set = LoadEInvoiceSet(SavedSetFolder(), key);
    if (!set.error.isEmpty()) {
        Beep();
        ShowMessage(QStringLiteral("I dati salvati non sono stati caricati: ") + set.error, 48, QStringLiteral("Errore"));
        return;
    }
    setInvoiceData(set.data);
    // Taken back from the window rather than from the file, so that a value the fields show in
    // another form does not count as a change of the operator's at the next save.
    m_savedSet = invoiceData();
    m_tabs->setCurrentIndex(0);
    // The notices come after the data are shown, so the operator can look at the fields they speak
    // of.
    if (!set.unreadFiles.isEmpty()) ShowMessage(WholeFilesNotReadNotice(set.unreadFiles), MsgWarning, QString());
    for (const QString& note : set.notes) ShowMessage(note, 48, QString());
    if (!set.data.Seller.LegalPerson && !set.data.Seller.NaturalPerson)
        ShowMessage(QStringLiteral("Selezionare persona giuridica/fisica"), 48, QString());
}

// Runs each time the document number is left, also when it has not changed, and so replaces date
// and customer with the registered ones. Zero is skipped, which leaves a form just opened
// undisturbed.
void FATTELETTR::LoadRegisteredInvoiceHeader()
{
    const int n = int(numberOf("Text1n"));
    if (n == 0) return;
    // Cleared before the search: if nothing is found, the date of the invoice shown before must
    // not stay beside the new number.
    setNumber("Text950", 0);
    dateField("Text210")->setValue(QString());
    const std::optional<RegisteredInvoice> found =
        FindRegisteredInvoice(SearchesCreditNotes(value("Combo4")), n, ReadBufferParam.UnitPriceDecimals);
    if (!found) {
        Beep();
        ShowMessage(QStringLiteral("Il documento non risulta registrato. Se la fattura è registrata inserire il numero "
                                   "corretto. La fattura/nota può essere emessa con l'inserimento di tutti i dati "
                                   "manualmente. Successivamente deve essere registrata in contabilità con l'apposita "
                                   "funzione. "),
                    48, QString());
        return;
    }
    dateField("Text210")->setValue(found->date);
    // Cleared even when the customer turns out to be missing from the accounts, so that the
    // previous customer is never left on this invoice.
    for (const char* f : {"Text200", "Text200a", "Text201", "Text202", "Text203", "Text204", "Text205"}) edit(f)->clear();
    // The invoice names an account that was not found. An invoice without an account code raises
    // no message.
    if (!found->accountCode.isEmpty() && !found->customerFound) {
        Beep();
        ShowMessage(QStringLiteral("Non è stato trovato nel piano dei conti il nominativo corrispondente"), 48,
                    QStringLiteral("Errore"));
    }
    if (found->customerFound) {
        const EInvoiceCustomer& c = found->customer;
        edit("Text200")->setText(c.TaxCode);
        edit("Text200a")->setText(c.VatNumber);
        edit("Text201")->setText(c.Name);
        edit("Text202")->setText(c.Address);
        edit("Text203")->setText(c.Postcode);
        edit("Text204")->setText(c.City);
        edit("Text205")->setText(c.Province);
    }
    // The recipient code is not among the fields filled above, so the operator goes on from there.
    edit("Text250")->setFocus(Qt::OtherFocusReason);
}

// Replaces the lines with those of the registered invoice. The number comes from the document
// page; with zero the button does nothing.
void FATTELETTR::LoadRegisteredInvoiceLines()
{
    const int n = int(numberOf("Text1n"));
    if (n == 0) return;
    QTreeWidget* l = list("XPLV4");
    if (l->topLevelItemCount() > 0 &&
        ShowMessage(QStringLiteral("I dati caricati sostituiranno quelli già presenti. Confermare l'operazione ?"), 292,
                    QString()) != 6)
        return;
    ShowMessage(QStringLiteral("Non tutti i dati richiesti possono essere caricati. Non vengono caricate le righe con "
                               "codice asterisco e le righe senza descrizione; degli sconti di riga viene riportato "
                               "solo il primo. Lo sconto cassa viene riportato con una riga di sconto per aliquota IVA; "
                               "la ritenuta d'acconto con il suo importo e la sua aliquota (tipo e causale vanno "
                               "indicati). Nel caso d'importo con aliquota iva=0 si deve indicare anche la natura. "
                               "Il file viene generato solo se imponibile e IVA per aliquota, ritenuta, totale e "
                               "pagamenti corrispondono a quelli registrati. Verificare i dati ed integrarli con altri "
                               "richiesti."),
                64, QStringLiteral("Attenzione"));
    const std::optional<RegisteredInvoice> found =
        FindRegisteredInvoice(SearchesCreditNotes(value("Combo4")), n, ReadBufferParam.UnitPriceDecimals);
    if (!found) {
        Beep();
        ShowMessage(QStringLiteral("Il documento non risulta registrato. Inserire il numero corretto."), 48, QString());
        return;
    }
    // Emptied only now that the invoice has been found, so a wrong number does not cost the
    // operator the lines already there.
    l->clear();
    for (const EInvoiceLine& line : found->lines) fattelettr_window::AppendRow(l, fattelettr_window::LineCells(line), fattelettr_window::kLineNumeric);
    if (found->withholding) {
        // The box comes first: its signal enables the fields, and the amount written next reaches
        // the totals through its own connection. Without a registered withholding this section is
        // left as it is.
        check("Check3")->setChecked(true);
        edit("Text300")->setText(found->figures.withholding);
        edit("text301")->setText(found->figures.withholdingRate);
    }
    if (found->severalDiscounts)
        ShowMessage(QStringLiteral("Nella fattura registrata sono presenti più sconti per riga, è stato riportato solo il "
                                   "primo sconto."),
                    48, QStringLiteral("ATTENZIONE"));
    // The old summary belongs to the lines just replaced. It has to be built again with "Carica
    // riepilogo" before the file can be generated from matching figures.
    list("XPLV6")->clear();
}

// Completes the customer from the accounts by the name in the field. A name that is not found is
// left as typed, so a customer outside the accounts can be entered by hand.
void FATTELETTR::lookUpCustomerByName()
{
    const ArchiveRead<AccountRecord> account = AccountByName(HandlePc, value("Text201"));
    if (!account.found()) return;
    const AccountRecord& a = *account.record;
    edit("Text200")->setText(QString::fromStdString(a.TaxCode));
    edit("Text200a")->setText(QString::fromStdString(a.VatNumber));
    edit("Text201")->setText(QString::fromStdString(a.AccountName) + QLatin1Char(' ') +
                             QString::fromStdString(a.NameLine2));
    edit("Text202")->setText(QString::fromStdString(a.Address));
    edit("Text203")->setText(QString::fromStdString(a.PostCode));
    edit("Text204")->setText(QString::fromStdString(a.City));
    edit("Text205")->setText(QString::fromStdString(a.Province));
}

// Receives the events of number and date fields and of the three text fields that ask for it. Keys
// come first, then two special cases of leaving a field, then the general rule for dates and
// numbers. Apart from the keys it consumes, it passes events on to WorkWindow.
bool FATTELETTR::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString name = watched->objectName();
        const bool freeText = name == QLatin1String("Text201") || name == QLatin1String("Text202") ||
                              name == QLatin1String("Text220");
        // The degree sign and the caret are refused in the three free texts. Returning true stops
        // the key before the field sees it.
        if (freeText && (key->text() == QStringLiteral("°") || key->text() == QStringLiteral("^"))) {
            Beep();
            return true;
        }
        // The search works on the name field, and the look-up after it fills the rest of the
        // customer's data at once, without waiting for the field to be left.
        if (name == QLatin1String("Text201") && key->key() == Qt::Key_F5) {
            SearchFromField(edit("Text201"), AccountSearch::Customers);
            lookUpCustomerByName();
            return true;
        }
    }
    // A window that is closing also takes the focus from its fields; checks and messages at that
    // moment would only be in the way. IsFocusMove() lets other losses of focus that are not a
    // move between fields be ignored.
    if (!closing() && event->type() == QEvent::FocusOut && IsFocusMove(static_cast<QFocusEvent*>(event))) {
        if (watched == edit("Text201")) {
            lookUpCustomerByName();
        } else if (watched == dateField("Text210")) {
            DateField* d = dateField("Text210");
            // The document date is the one date that cannot stay empty: it takes today's, which is
            // then checked like a typed one.
            if (d->isEmpty()) d->setValue(Today);
            QString t = d->value();
            if (!CheckDateInYear(t)) d->setFocus(Qt::OtherFocusReason);
            // Ends here so that the date, already checked by CheckDateInYear(), does not go
            // through the general check below as well.
            return WorkWindow::eventFilter(watched, event);
        }
    }
    if (!closing() && event->type() == QEvent::FocusOut && IsFocusMove(static_cast<QFocusEvent*>(event))) {
        if (auto* d = qobject_cast<DateField*>(watched)) {
            // The other dates are optional and are checked only when filled in. A refused one gets
            // the focus back.
            if (!d->isEmpty()) {
                QString t = d->value();
                if (!CheckDate(t)) d->setFocus(Qt::OtherFocusReason);
            }
        } else if (auto* e = qobject_cast<QLineEdit*>(watched); e && e->property("decimals").isValid() && !e->isReadOnly()) {
            // First the number is put in order, then the computations run, so they read the text
            // that remains in the field.
            commitNumber(e);
            const QString name = e->objectName();
            // The three fields a line amount is made of; leaving any of them computes it again.
            if (name == QLatin1String("Text702") || name == QLatin1String("Text703") || name == QLatin1String("Text704"))
                recomputeLineAmount();
            // The amount has just been computed, so Tab goes past it to the VAT rate. The focus is
            // still moving while this runs; the zero timer waits until that is over, or the move
            // in progress would undo it. Other ways of leaving the field go where the operator
            // chose.
            if (name == QLatin1String("Text704") && static_cast<QFocusEvent*>(event)->reason() == Qt::TabFocusReason)
                QTimer::singleShot(0, edit("Text706"), [f = edit("Text706")] { f->setFocus(Qt::TabFocusReason); });
            else if (name == QLatin1String("Text802"))
                recomputeSummaryVat();
            else if (name == QLatin1String("Text321"))
                computeContributionVat(true);
            else if (name == QLatin1String("Text323"))
                computeContributionVat(false);
            else if (name == QLatin1String("Text1n"))
                LoadRegisteredInvoiceHeader();
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- ELAPRI

ELAPRI::ELAPRI(QWidget* parent) : WorkWindow(parent)
{
    // A short list of saved sets with OK and cancel. It reads the folder once, when it is created,
    // so a set saved later appears the next time the window is opened.
    setObjectName(QStringLiteral("ELAPRI"));
    setWindowTitle(QStringLiteral("Apri fattura"));
    auto* v = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Numero fattura"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont());
    caption->setBuddy(m_list);
    v->addWidget(caption);
    v->addWidget(m_list, 1);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    // The two pointers are filled by this call, and the lines that follow use them, so they cannot
    // come earlier.
    v->addLayout(NewOkCancelRow(this, ok, cancel, "command51", "command52"));
    cancel->setText(QStringLiteral("Annulla"));
    setCancelButton(cancel);
    // SavedSetFolder() needs no open invoice window, which lets this list be filled on its own.
    m_list->addItems(ListEInvoiceSets(FATTELETTR::SavedSetFolder()));
    // The first set is chosen in advance, so OK works at once. With an empty folder nothing is
    // chosen.
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    connect(ok, &QPushButton::clicked, this, &ELAPRI::choose);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(260, 320);
}

// The texts in the order shown; each is the key under which a set was saved.
QStringList ELAPRI::keys() const
{
    QStringList k;
    for (int i = 0; i < m_list->count(); ++i) k << m_list->item(i)->text();
    return k;
}

// Keeps the chosen key, closes and then sends it on. With nothing selected the key is empty and
// the window just closes.
void ELAPRI::choose()
{
    m_key = m_list->currentItem() ? m_list->currentItem()->text() : QString();
    close();
    // m_key is read after close(), so the object must still exist at this point: closing may hide
    // it or have it deleted later, but not at once.
    if (!m_key.isEmpty()) Dispatcher::OpenWithValue(QStringLiteral("q17y"), EInvoiceSetChoice{m_key});
}

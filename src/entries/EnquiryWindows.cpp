/*
 * Builds five windows that list, total or print register and ledger data, and registers the menu
 * keys that open them. Reading and computing are left to free functions such as
 * ReadRegisterListing and CollectLedgers; the windows gather the operator's choices, pass them on,
 * and show the result in lists and labels or hand finished pages to PrintEnquiryPages. The two
 * printing windows share one date-range check. ANN alone keeps the entries behind its list,
 * because a selected row has to lead back to a registration id, so its list and m_entries must
 * change together.
 */
#include "entries/EnquiryWindows.h"

#include "accounts/AccountArchive.h"
#include "accounts/AccountPanel.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "entries/EntryWindowAccountField.h"
#include "entries/EnquiryLedgers.h"
#include "entries/RevisionRequest.h"
#include "print/ANTEP.h"
#include "print/PrintSettings.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The beep of these windows is the one of the account windows (tests count
// it there).
void EnquiryBeep()
{
    AccountsBeep();
}

QListWidget* MakeEnquiryList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setFont(ListFont());
    // Lets Qt measure one row and reuse the height, which keeps a long register quick to lay out.
    // It holds as long as the rows have the same height, here single lines in one font.
    list->setUniformItemSizes(true);
    return list;
}

// Qt makes radio buttons with the same parent exclude one another, so the three options of a
// window need no button group as long as they share it.
QRadioButton* MakeEnquiryOption(QWidget* parent, const char* name, const char* caption)
{
    auto* option = new QRadioButton(QString::fromUtf8(caption), parent);
    option->setObjectName(QLatin1String(name));
    return option;
}

// Fills a list with the listing lines, drawing it once.
void ShowListingLines(QListWidget* list, const std::vector<ListingEntry>& entries)
{
    list->setUpdatesEnabled(false);
    QStringList lines;
    lines.reserve(int(entries.size()));
    for (const ListingEntry& e : entries) lines << e.line;
    // addItems appends, so the caller clears the list first. Row i then shows entries[i], which
    // ANN relies on to find the selected registration.
    list->addItems(lines);
    list->setUpdatesEnabled(true);
}

// Index i here belongs to option button i of ANN and of VISREG, whose constructors caption them in
// this same order. Reordering one without the others would list a different register from the one
// on the button.
const VatRegisterChoice kEnquiryRegisters[3] = {VatRegisterChoice::Purchases, VatRegisterChoice::Sales,
                                                VatRegisterChoice::Takings};

// Taken from the system clock at the moment of printing, not from Today, which the date fields use
// as their default.
QString EnquiryPrintDate()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// The checks of a date range before a print: each date valid, the end not
// before the start. False after the message, with the focus on the field to
// mend.
bool CheckEnquiryRange(DateField* from, DateField* to, DateKeyRange& range)
{
    if (!CheckDateRange(from, to)) return false;
    // Converted after both dates have passed, because the comparison below takes the order of the
    // keys for the order of the dates.
    range = {ConvertDateToKey(from->value()), ConvertDateToKey(to->value())};
    // A range of one day passes, since equal keys are not refused. `range` is already filled when
    // this test fails, so a caller may use it only after true.
    if (range.to < range.from) {
        EnquiryBeep();
        ShowMessage(QStringLiteral("La data finale è minore della data iniziale"), 48, QStringLiteral("Errore"));
        to->setFocus();
        return false;
    }
    return true;
}

DateField* MakeEnquiryDate(QWidget* parent, const char* name)
{
    auto* field = new DateField(parent);
    field->setObjectName(QLatin1String(name));
    field->setFont(ListFont());
    return field;
}

}  // namespace

// Runs one whole document on the surface that ANTEP shares: start, lines page by page, end. The
// caller has the pages laid out already; nothing here counts lines or breaks a long page.
void PrintEnquiryPages(const std::vector<QStringList>& pages, bool preview)
{
    PrintSurface& surface = ANTEP::Surface();
    StartRunDocument(surface, true, preview);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The break goes before a page and is skipped for the first, so three pages make two
        // breaks and no blank sheet trails the last one.
        if (i > 0) surface.DocumentAction(PrintSurface::NewPageAction);
        for (const QString& line : pages[i]) surface.AppendLine(line);
    }
    // The document is ended before the preview is shown, so the operator pages through a complete
    // document.
    surface.DocumentAction(PrintSurface::EndDocument);
    if (preview)
        ANTEP::Instance()->ShowModal();
    else
        surface.SetPreview(false);
}

// ---------------------------------------------------------------- ANN

ANN::ANN(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("ANN"));
    setWindowTitle(QStringLiteral("Revisione/annullamento registrazioni"));

    m_date = MakeEnquiryDate(this, "Text1");
    m_options[0] = MakeEnquiryOption(this, "Option1", "Acquisti");
    m_options[1] = MakeEnquiryOption(this, "Option2", "Vendite");
    m_options[2] = MakeEnquiryOption(this, "Option3", "Corrispettivi");
    m_list = MakeEnquiryList(this, "List1");
    auto* revise = new QPushButton(QStringLiteral("&Varia"), this);
    revise->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    m_heading = new QLabel(ListingOpeningHeading(), this);
    m_heading->setObjectName(QStringLiteral("Label2"));
    m_heading->setFont(ListFont());
    auto* dateLabel = new QLabel(QStringLiteral("Dalla data registraz.:"), this);
    dateLabel->setObjectName(QStringLiteral("Label1"));

    auto* top = new QHBoxLayout;
    top->addWidget(dateLabel);
    top->addWidget(m_date);
    top->addSpacing(20);
    for (QRadioButton* o : m_options) top->addWidget(o);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(revise);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_heading);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(980, 480);

    m_date->setValue(Today);
    // setChecked does not emit clicked, so this choice does not run chooseRegister, and the
    // opening heading stays until the operator clicks an option.
    m_options[0]->setChecked(true);
    for (int i = 0; i < 3; ++i)
        connect(m_options[i], &QRadioButton::clicked, this, [this, i] { chooseRegister(kEnquiryRegisters[i]); });
    connect(revise, &QPushButton::clicked, this, &ANN::reviseSelected);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // Without the filter, leaving the date field would list nothing: the focus events it sees are
    // what clears and loads the list.
    m_date->installEventFilter(this);
    m_date->setFocus();
}

// Reads the choice from the buttons, so there is no stored copy to keep in step. Purchases is the
// answer if no button is checked.
VatRegisterChoice ANN::chosenRegister() const
{
    for (int i = 0; i < 3; ++i)
        if (m_options[i]->isChecked()) return kEnquiryRegisters[i];
    return VatRegisterChoice::Purchases;
}

// Empties the list without reading the new register; the rows come when the date field is next
// left. The old rows have to go at once, because reviseSelected pairs an entry with the option
// checked at that moment: a purchase id left in the list would be looked up as a sale.
void ANN::chooseRegister(VatRegisterChoice reg)
{
    m_list->clear();
    m_entries.clear();
    m_heading->setText(ListingHeading(reg));
}

bool ANN::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == m_date) {
        // Focus that comes and goes with the window's activation or a popup
        // is no entering or leaving of the field.
        const bool focusEvent = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
        // The cast is valid for focus events alone, so other events get a neutral reason, and the
        // type tests below pass them by.
        const Qt::FocusReason reason =
            focusEvent ? static_cast<QFocusEvent*>(event)->reason() : Qt::OtherFocusReason;
        const bool byOperator = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        // Entering the date field drops the rows, which belong to the date about to be changed,
        // and the entries with them, so that no row number points at an old registration.
        if (event->type() == QEvent::FocusIn && byOperator) {
            m_list->clear();
            m_entries.clear();
        } else if (event->type() == QEvent::FocusOut && byOperator && isVisible()) {
            // Queued instead of run here, because dateLeft may set the focus itself, which should
            // not happen while Qt is still moving it. The window may close in between, hence the
            // second visibility test in dateLeft.
            QueueCheckOutsideWaits(this, [this] { dateLeft(); });
        }
    }
    // The filter just watches: whether the event goes on to the field is left to the base class.
    return WorkWindow::eventFilter(obj, event);
}

void ANN::dateLeft()
{
    if (!isVisible()) return;  // left by closing the window
    // An emptied field and an untouched mask both count as today, so the listing has a start date
    // to work with.
    if (m_date->isEmpty() || m_date->value() == DateMask) m_date->setValue(Today);
    QString date = m_date->value();
    if (!CheckDateInYear(date)) m_date->setFocus();
    fillRegistrationList();
}

void ANN::fillRegistrationList()
{
    m_list->clear();
    // Replaces the entries as a whole, so earlier row numbers no longer mean anything. The field's
    // value is the start of the listing; VISREG passes none.
    m_entries = ReadRegisterListing(chosenRegister(), m_date->value());
    ShowListingLines(m_list, m_entries);
}

// Finds the entry behind the selected row, lets ChooseRevisionWindow decide which window suits it,
// and opens that window with the registration id. Rows that cannot be revised end in a beep.
void ANN::reviseSelected()
{
    const int row = m_list->currentRow();
    // The current row may be unselected, so the selection is tested too. The order counts:
    // item(row) is used only once the row is known to be in range, and -1 means no current row.
    if (row < 0 || row >= int(m_entries.size()) || !m_list->item(row)->isSelected()) {
        EnquiryBeep();
        return;
    }
    // A copy, not a reference: fillRegistrationList replaces m_entries, and a reference into it
    // would dangle.
    const ListingEntry entry = m_entries[row];
    // toLongLong gives 0 for a blank text or one that is not a number, so lines without a usable
    // id stop here.
    if (entry.registrationId.trimmed().toLongLong() == 0) {
        EnquiryBeep();
        return;
    }
    const VatRegisterChoice reg = chosenRegister();
    // The facts are read just for a purchase or a sale whose non-VAT amount is zero. A takings
    // row, or a sale with a non-VAT amount of 50,00, skips the reading and passes default facts.
    const RegistrationFacts facts = entry.nonVatAmount == Currency() && reg != VatRegisterChoice::Takings
                                        ? ReadRegistrationFacts(reg, entry.registrationId)
                                        : RegistrationFacts{};
    const RevisionChoice choice = ChooseRevisionWindow(reg, entry.nonVatAmount, facts);
    if (!choice.window.isEmpty()) {
        RevisionRequest request;
        request.registrationId = entry.registrationId;
        // Purchases is the remaining case, the same fallback as in chosenRegister.
        request.nonVatRegister = reg == VatRegisterChoice::Sales     ? NonVatRegister::Sales
                                 : reg == VatRegisterChoice::Takings ? NonVatRegister::Takings
                                                                     : NonVatRegister::Purchases;
        const bool opened = Dispatcher::OpenWithValue(choice.window, request);
        if (!opened) EnquiryBeep();
    }
    // Does not depend on the window: the list is read again whenever the choice asks for it, even
    // if no window was named or the opening failed. The selection is lost with the old rows.
    if (choice.relist) fillRegistrationList();
}

// ---------------------------------------------------------------- VISREG

VISREG::VISREG(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VISREG"));
    setWindowTitle(QStringLiteral("Visualizzazione registrazioni"));
    m_list = MakeEnquiryList(this, "List1");
    m_options[0] = MakeEnquiryOption(this, "Option1", "Acquisti");
    m_options[1] = MakeEnquiryOption(this, "Option2", "Vendite");
    m_options[2] = MakeEnquiryOption(this, "Option3", "Corrispettivi");
    m_heading = new QLabel(ListingOpeningHeading(), this);
    m_heading->setObjectName(QStringLiteral("Label2"));
    m_heading->setFont(ListFont());

    auto* top = new QHBoxLayout;
    for (QRadioButton* o : m_options) top->addWidget(o);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_heading);
    layout->addWidget(m_list, 1);
    resize(980, 480);

    // No option is checked at the start, so the window opens empty and the first click loads it.
    // Clicking the checked option again emits clicked once more and so reads the register afresh.
    for (int i = 0; i < 3; ++i)
        connect(m_options[i], &QRadioButton::clicked, this, [this, i] { loadRegisterEntries(kEnquiryRegisters[i]); });
}

void VISREG::loadRegisterEntries(VatRegisterChoice reg)
{
    m_heading->setText(ListingHeading(reg));
    // Lives to the end of the function and so covers both the reading and the filling of the list.
    WaitCursor wait;
    m_list->clear();
    // nullopt means no start date. The entries are dropped once shown, since nothing here leads
    // from a row back to its registration.
    ShowListingLines(m_list, ReadRegisterListing(reg, std::nullopt));
}

// ---------------------------------------------------------------- RIEP1

RIEP1::RIEP1(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("RIEP1"));
    setWindowTitle(QStringLiteral("Riepilogo costi e ricavi"));
    auto* revenueCaption = new QLabel(QStringLiteral("Ricavi"), this);
    revenueCaption->setObjectName(QStringLiteral("Label2"));
    auto* costCaption = new QLabel(QStringLiteral("Costi"), this);
    costCaption->setObjectName(QStringLiteral("Label1"));
    m_revenues = MakeEnquiryList(this, "List1");
    m_costs = MakeEnquiryList(this, "list2");
    auto makeTotal = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setFont(ListFont());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    m_revenueTotal = makeTotal("Label3");
    m_costTotal = makeTotal("Label4");
    m_difference = makeTotal("Label5");
    // Replaces the right alignment set by makeTotal, because this label spans both columns instead
    // of standing under one of them.
    m_difference->setAlignment(Qt::AlignCenter);

    auto* grid = new QGridLayout(this);
    grid->addWidget(revenueCaption, 0, 0);
    grid->addWidget(costCaption, 0, 1);
    grid->addWidget(m_revenues, 1, 0);
    grid->addWidget(m_costs, 1, 1);
    grid->addWidget(m_revenueTotal, 2, 0);
    grid->addWidget(m_costTotal, 2, 1);
    grid->addWidget(m_difference, 3, 0, 1, 2);
    grid->setRowStretch(1, 1);
    resize(900, 460);

    // The one call, made at construction, so the figures are those of the moment of opening. A
    // second call would repeat the lines, as the lists are not cleared first.
    loadCostRevenueTotals();
}

void RIEP1::loadCostRevenueTotals()
{
    WaitCursor wait;
    std::vector<LedgerTotal> ledgers = CollectLedgers();
    // Fills in the amounts of the collected ledgers in place, so it must come between collecting
    // and summarising. Without a range the dates set no limit; riep2 passes one.
    AccumulateLedgerTotals(ledgers, std::nullopt);
    const CostRevenueSummary s = SummariseLedgers(ledgers);
    m_revenues->addItems(s.revenueLines);
    m_costs->addItems(s.costLines);
    m_revenueTotal->setText(SummaryTotalText(s.revenues));
    m_costTotal->setText(SummaryTotalText(s.costs));
    // Revenues less costs: 1000 against 400 shows 600, while 400 against 1000 shows a negative
    // figure.
    m_difference->setText(SummaryTotalText(s.revenues - s.costs));
}

// ---------------------------------------------------------------- riep2

riep2::riep2(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("riep2"));
    setWindowTitle(QStringLiteral("Stampa riepilogo generale"));
    auto* fromLabel = new QLabel(QStringLiteral("Dalla data:"), this);
    fromLabel->setObjectName(QStringLiteral("Label1"));
    auto* toLabel = new QLabel(QStringLiteral("Alla data:"), this);
    toLabel->setObjectName(QStringLiteral("Label2"));
    m_from = MakeEnquiryDate(this, "text1");
    m_to = MakeEnquiryDate(this, "text2");
    m_preview = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(toLabel, 1, 0);
    grid->addWidget(m_to, 1, 1);
    grid->addWidget(m_preview, 2, 0, 1, 2);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(340, 170);

    // Proposes the span from 1 January of the working year to today; a WorkingYear of 2024 gives
    // 01/01/2024.
    m_from->setValue(QStringLiteral("01/01/") + WorkingYear);
    m_to->setValue(Today);
    connect(ok, &QPushButton::clicked, this, &riep2::printSummary);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_from->setFocus();
}

void riep2::printSummary()
{
    DateKeyRange range;
    if (!CheckEnquiryRange(m_from, m_to, range)) return;
    std::vector<QStringList> pages;
    {
        // The inner block ends the wait cursor before printing starts; otherwise it would still be
        // showing while the operator uses the modal preview.
        WaitCursor wait;
        std::vector<LedgerTotal> ledgers = CollectLedgers();
        AccumulateLedgerTotals(ledgers, range);
        pages = GeneralSummaryPages(ledgers, EnquiryPrintDate(), QString::fromStdString(ReadBufferDataz.Name),
                                    EffectivePrintRowsPerPage());
    }
    PrintEnquiryPages(pages, m_preview->isChecked());
    // Reached after a print or a closed preview. A refused range returns earlier and leaves the
    // window open with its dates.
    close();
}

// ---------------------------------------------------------------- STASCHE

STASCHE::STASCHE(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("STASCHE"));
    setWindowTitle(QStringLiteral("Scheda contabile"));
    auto* accountLabel = new QLabel(QStringLiteral("Conto"), this);
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("Text1"));
    auto* fromLabel = new QLabel(QStringLiteral("Dalla data:"), this);
    auto* toLabel = new QLabel(QStringLiteral("Alla data:"), this);
    m_from = MakeEnquiryDate(this, "text2");
    m_to = MakeEnquiryDate(this, "text3");
    m_preview = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    auto* print = new QPushButton(this);
    print->setObjectName(QStringLiteral("command1"));
    print->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                    style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    print->setToolTip(QStringLiteral("Stampa"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(accountLabel, 0, 0);
    grid->addWidget(m_account, 0, 1, 1, 3);
    grid->addWidget(fromLabel, 1, 0);
    grid->addWidget(m_from, 1, 1);
    grid->addWidget(toLabel, 1, 2);
    grid->addWidget(m_to, 1, 3);
    grid->addWidget(m_preview, 2, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 4);
    resize(480, 170);

    // The kind "cc" is tested again in printLedgerCard, so the two have to be changed together.
    AttachAccountNameField(m_account, QStringLiteral("cc"));

    m_from->setValue(QStringLiteral("01/01/") + WorkingYear);
    m_to->setValue(Today);
    connect(print, &QPushButton::clicked, this, &STASCHE::printLedgerCard);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_account->setFocus();
}

void STASCHE::printLedgerCard()
{
    const QString name = m_account->text();
    // With no account there is nothing to print, and the click is ignored without a beep.
    if (name.isEmpty()) return;
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    const QString code = QString::fromStdString(read.key);
    // found() comes first, because the record may be read only when there is one. An account of
    // another kind is refused just like an unknown name.
    if (!read.found() || read.record->AccountKind != "cc") {
        EnquiryBeep();
        m_account->setFocus();
        return;
    }
    DateKeyRange range;
    if (!CheckEnquiryRange(m_from, m_to, range)) return;
    std::vector<QStringList> pages;
    {
        WaitCursor wait;
        // The movements are collected by the account's code, and the heading takes the name from
        // the record, not the text as typed.
        pages = LedgerCardPages(CollectLedgerCard(code, range), QString::fromStdString(read.record->AccountName),
                                EnquiryPrintDate(), QString::fromStdString(ReadBufferDataz.Name),
                                EffectivePrintRowsPerPage());
    }
    PrintEnquiryPages(pages, m_preview->isChecked());
    // The window stays open with its dates, ready for the card of another account.
    m_account->setFocus();
}

// ---------------------------------------------------------------- menu keys

void RegisterEnquiryWindows()
{
    using Dispatcher::OpenRule;
    // The factories run when a key is used, so no window is built here. ANN, the one that leads to
    // revisions, is registered as Guarded; the four that show or print are Modeless.
    Dispatcher::Register(QStringLiteral("b8a"), OpenRule::Modeless, [] { return new VISREG; });
    Dispatcher::Register(QStringLiteral("b9"), OpenRule::Guarded, [] { return new ANN; });
    Dispatcher::Register(QStringLiteral("c1"), OpenRule::Modeless, [] { return new STASCHE; });
    Dispatcher::Register(QStringLiteral("c2"), OpenRule::Modeless, [] { return new RIEP1; });
    Dispatcher::Register(QStringLiteral("c3"), OpenRule::Modeless, [] { return new riep2; });
}

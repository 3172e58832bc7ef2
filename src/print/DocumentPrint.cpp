/*
 * Composes one archive document for printing: stampamodulo gathers the record, its layout,
 * account, totals, VAT rows and due dates, then hands over to the character or the graphic layout
 * printer. Data travels through shared state, namely the read buffers, the input globals and the
 * single object behind PrintedDocument, so a new print overwrites the one before. The order
 * counts: the account depends on the document record, and the due dates depend on both the account
 * and the totals. CurrentFieldSources gives the field evaluators their view of the result, and
 * BeginDocumentOutput and FinishDocumentOutput bracket the composition.
 */
#include "print/DocumentPrint.h"

#include "print/ANTEP.h"
#include "print/CharacterLayoutPrint.h"
#include "print/GraphicLayoutPrint.h"
#include "print/LayoutCatalogue.h"
#include "print/PrintHooks.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DueDates.h"
#include "archive/ErrorReport.h"
#include "common/Currency.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"

#include <QApplication>
#include <optional>

QString PrintDocumentKind;
// Element 0 must be 0, since another value makes LoadChosenLayout treat the layout as not chosen.
// Element 1 set to 1 asks for a preview.
std::int16_t DocumentPrintFlags[2] = {0, 0};
// At 1, stampamodulo prints what ReadBufferXx already holds and skips the archive read.
// PrintDocumentCopies puts it back to 0 after the last copy, so that a later call reads by key
// again.
std::int16_t DocumentInBuffer = 0;
std::int16_t PdfMode = 0;

// The transport values stay in these globals between prints; a request that brings none leaves
// them as they were.
QString CarriageTerms;
QString TransportBy;
QString GoodsAppearance;
QString PackageCount;
QString NetWeight;
QString GrossWeight;
QString TransportReason;
QString TransportStartDate;
QString TransportStartTime;
QString CarrierName;
QString CarrierAddress;

void SetCurrentTransportValues(const TransportValues& t)
{
    CarriageTerms = t.CarriageTerms;
    TransportBy = t.TransportBy;
    GoodsAppearance = t.GoodsAppearance;
    PackageCount = t.PackageCount;
    NetWeight = t.NetWeight;
    GrossWeight = t.GrossWeight;
    TransportReason = t.TransportReason;
    TransportStartDate = t.TransportStartDate;
    TransportStartTime = t.TransportStartTime;
    CarrierName = t.CarrierName;
    CarrierAddress = t.CarrierAddress;
}

namespace {

// Error-reporter positions of the document printer.
constexpr int kPosVatDescription = 1503;
constexpr int kPosLineArticle = 1500;

const QString kMsgNoLayoutChosen =
    QStringLiteral("Il modulo di stampa non è stato selezionato nella scelta moduli di stampa.");
const QString kMsgLayoutMissing = QStringLiteral("Il modulo di stampa non è registrato");
const QString kMsgAccountMissing =
    QStringLiteral("Non è stato trovato nel piano dei conti il nominativo corrispondente");

// Qt stacks override cursors, so one set must be matched by one restore; this flag remembers
// whether ours is in place.
bool g_busyPointer = false;

// Floor division (Int of the original) for a positive divisor.
long long FloorDiv(long long a, long long b)
{
    // C++ division cuts towards zero, so a negative dividend with a remainder needs one less: -7 /
    // 2 gives -3 and becomes -4.
    long long q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}

}  // namespace

DocumentPrintMembers& PrintedDocument()
{
    // One object for the whole program, created at the first call; whoever holds the reference
    // sees the changes of the next print.
    static DocumentPrintMembers members;
    return members;
}

void SetDocumentBusyPointer(bool busy)
{
    // A call that changes nothing is ignored, so stampamodulo's fail() may clear the pointer
    // before it was ever set, and no second cursor lands on Qt's stack.
    if (busy == g_busyPointer)
        return;
    g_busyPointer = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// ------------------------------------------------------------ kinds and slots

DocumentKindSlots KindSlots(const QString& kind)
{
    struct Row {
        const char* kind;
        int slot;
        bool lastFive;
    };
    // One slot number serves both the number and the date. The kinds "fv" and "fa" share slot 6,
    // and the last column marks the kinds whose number is shortened when printed.
    static const Row rows[] = {{"of", 1, false}, {"co", 2, false}, {"bp", 3, false}, {"bv", 4, false},
                               {"bb", 8, false}, {"br", 7, false}, {"fp", 5, false}, {"fv", 6, true},
                               {"fa", 6, true},  {"nc", 9, true},  {"or", 10, false}, {"bc", 11, false},
                               {"rr", 12, true}};
    for (const Row& r : rows)
        if (kind == QLatin1String(r.kind))
            return DocumentKindSlots{r.slot, r.slot, r.lastFive};
    return DocumentKindSlots{};
}

QString NumberSlotText(const DocumentRecord& d, int slot)
{
    const std::string* ks[] = {&d.NumberSlot1, &d.NumberSlot2, &d.NumberSlot3,  &d.NumberSlot4,
                                  &d.NumberSlot5, &d.NumberSlot6, &d.NumberSlot7,  &d.NumberSlot8,
                                  &d.NumberSlot9, &d.NumberSlot10, &d.NumberSlot11, &d.NumberSlot12};
    // The range is tested before the array is indexed, so slot 0 of an unknown kind gives empty
    // text; slot n sits at index n - 1.
    return slot >= 1 && slot <= 12 ? QString::fromStdString(*ks[slot - 1]) : QString();
}

QString DateSlotText(const DocumentRecord& d, int slot)
{
    const std::string* ks[] = {&d.DateSlot1, &d.DateSlot2, &d.DateSlot3,  &d.DateSlot4,
                                  &d.DateSlot5, &d.DateSlot6, &d.DateSlot7,  &d.DateSlot8,
                                  &d.DateSlot9, &d.DateSlot10, &d.DateSlot11, &d.DateSlot12};
    return slot >= 1 && slot <= 12 ? QString::fromStdString(*ks[slot - 1]) : QString();
}

QString PrintedNumberFor(const DocumentRecord& doc, const QString& kind)
{
    const DocumentKindSlots ks = KindSlots(kind);
    if (ks.numberSlot == 0)
        return Str(0);
    const QString number = NumberSlotText(doc, ks.numberSlot);
    // With the short form a number stored as 2024000123 prints as 00123; one of five characters or
    // fewer prints whole.
    return ks.lastFive ? number.right(5) : number;
}

QString PrintedDateFor(const DocumentRecord& doc, const QString& kind)
{
    const DocumentKindSlots ks = KindSlots(kind);
    // An unknown kind needs no case of its own: its slot 0 reads as empty text and takes the same
    // path as an empty date.
    return ConvertDigitsToDate(ConvertKeyToDigits(DateSlotText(doc, ks.dateSlot)));
}

// ------------------------------------------------------------------- totals

PrintedDocumentTotals ComputeDocumentTotals(const DocumentRecord& doc)
{
    // The sums run in Currency rather than double, so that binary rounding errors do not build up
    // from slot to slot.
    Currency taxable, vat, exempt;
    for (int slot = 0; slot < DocumentRecord::kVatSlotCount; ++slot) {
        const Currency t = Currency::FromDouble(doc.VatSummaryTaxable[size_t(slot)]);
        const Currency v = Currency::FromDouble(doc.VatSummaryVat[size_t(slot)]);
        // The VAT amount decides, not the rate: a slot whose VAT comes to zero counts as exempt
        // even if it has a rate. Slots of 100 with VAT 22 and 50 with VAT 0 give taxable 100, VAT
        // 22 and exempt 50; with 20 withheld the document total is 152.
        if (!v.IsZero()) {
            taxable += t;
            vat += v;
        } else {
            exempt += t;
        }
    }
    PrintedDocumentTotals totals;
    totals.TaxableTotal = taxable.ToDouble();
    totals.VatTotal = vat.ToDouble();
    totals.ExemptTotal = exempt.ToDouble();
    totals.DocumentTotal = (taxable + vat + exempt - Currency::FromDouble(doc.WithholdingTaxAmount)).ToDouble();

    // goods x percent / 100 and the net cut down to the cent, in exact
    // ten-thousandths: a net of 19,99 stays 19,99.
    const long long goods = Currency::FromDouble(doc.GoodsAmountTotal).raw();
    const long long percent = doc.CashDiscountPercent;
    // The goods are in ten-thousandths and the percentage adds a factor of 100, hence the divisor
    // of a million. Goods of 19.99 at 3% give 199900 x 3 / 1000000 = 0.5997.
    totals.CashDiscountAmount = double(goods * percent) / 1000000.0;
    // Dividing by 10000 removes the percentage and leaves whole cents: 199900 x 97 = 19390300
    // gives 1939, that is 19.39. The floor also goes downwards for negative goods, where the same
    // figures give -1940 cents.
    const long long netCents = FloorDiv(goods * (100 - percent), 10000);
    totals.NetOfCashDiscount = Currency::FromCents(netCents).ToDouble();
    return totals;
}

// ---------------------------------------------------------------- due dates

std::array<PrintedDueDate, 5> PrintedDueDatesFor(const PaymentConditionRecord* condition, double documentTotal,
                                                 const QString& dateKey, const QString& kind)
{
    std::array<PrintedDueDate, 5> rows{};
    // The length is tested before the digits, and toInt gives 0 for text that is no number, so a
    // short, zero or non-numeric date key ends here before a schedule is computed from it.
    if (!condition || dateKey.size() < 8 || dateKey.left(8).toInt() == 0)
        return rows;
    PaymentTerms terms;
    terms.type = QString::fromStdString(condition->PaymentType);
    terms.instalments = condition->Instalments;
    terms.intervalMonths = condition->FirstDelayMonths;
    terms.dayRule = condition->DayRule;
    terms.augustRule = condition->AugustRule;
    terms.skipAugust = condition->SkipAugust;
    Currency total = Currency::FromDouble(documentTotal);
    // The sign is turned before the schedule is computed, so a credit note of 122.00 enters it as
    // -122.00.
    if (kind == QLatin1String("nc"))
        total = Currency() - total;
    const std::vector<ScheduledDueDate> schedule = ComputeDueDateSchedule(terms, total, dateKey);
    // Schedule entry i goes to row i + 1. With six instalments, entries 0 to 3 fill rows 1 to 4
    // and the other two are not printed, so the printed amounts then cover only part of the total.
    for (size_t i = 0; i < schedule.size() && i < 4; ++i) {
        rows[i + 1].Date = ConvertKeyToDate(schedule[i].dueDateKey);
        rows[i + 1].Amount = schedule[i].amount.ToDouble();
    }
    return rows;
}

// -------------------------------------------------------------------- lines

int CountDocumentLines(const DocumentRecord& doc)
{
    if (!doc.LineCodes[400].empty())
        return 400;
    int count = 0;
    while (count < 400 && !doc.LineCodes[size_t(count + 1)].empty())
        ++count;
    return count;
}

bool IsTextLineCode(const QString& code)
{
    return code == QLatin1String("*") || code == QLatin1String("**");
}

bool LineLeftOut(const QString& code, const QString& kind)
{
    // Only the single asterisk can be left out; a "**" line stays in whatever the kind.
    if (code != QLatin1String("*"))
        return false;
    static const char* const kinds[] = {"fa", "fv", "nc", "bv", "br", "bb"};
    for (const char* k : kinds)
        if (kind == QLatin1String(k))
            return true;
    return false;
}

void ReadLineArticle(const QString& code)
{
    OpenMa();
    std::string key = code.toStdString(), key2, primaryKey;
    ArchiveStatus = VmxGet(HandleMa, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferMa);
    if (ArchiveStatus != 0)
        ReadBufferMa = ArticleRecord();
    // Reported before the archive is closed, while ArchiveStatus still holds the result of the
    // read.
    ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, kPosLineArticle);
    CloseMa();
}

// ------------------------------------------------------------ account buffer

void ClearAccountBuffer()
{
    // The account buffer outlives a print. Without this clearing, a document that has no account
    // code would print the previous account's name and address and take due dates from its payment
    // condition.
    AccountRecord& a = ReadBufferPc;
    for (std::string* s : {&a.AccountName, &a.NameLine2, &a.Address, &a.City, &a.Province, &a.PostCode,
                           &a.VatNumber, &a.TaxCode, &a.Notes, &a.LedgerCode, &a.AccountKind, &a.Nature,
                           &a.LedgerAndCode, &a.PaymentCondition, &a.Phone, &a.Fax, &a.Email, &a.SpareText1,
                           &a.SpareText2})
        s->clear();
    a.Discount1 = a.Discount2 = a.Discount3 = 0;
    a.AutoDiscount = 0;
    a.PriceList = 0;
    a.SpareAmount1 = a.SpareAmount2 = 0;
    for (int i = 1; i <= 30; ++i) {
        a.DestinationName[size_t(i)].clear();
        a.DestinationAddress[size_t(i)].clear();
        a.DestinationCity[size_t(i)].clear();
    }
}

// ----------------------------------------------------------- graphic layout

bool LoadGraphicLayout(const QString& name, GraphicLayoutTables& tables)
{
    const std::string base = name.toStdString();
    GraphicLayoutRecord header;
    {
        std::string key = base, key2, primaryKey;
        ArchiveStatus = VmxGet(HandleModulo2, 0, VmxOp::Find, key, key2, primaryKey, header);
        if (ArchiveStatus != 0)
            return false;
    }
    // The layout is gathered in a local object and moved out at the end, so one with fewer fields
    // or columns keeps no remnants of the layout loaded before.
    GraphicLayoutTables loaded;
    loaded.Header = header;
    for (int i = 1; i <= 999; ++i) {
        // The key is the layout name followed by a three-digit counter: field 7 of a layout ABC is
        // ABC007.
        std::string key = base + Format(i, QStringLiteral("000")).toStdString(), key2, primaryKey;
        GraphicLayoutFieldRecord field;
        // The first number that cannot be read ends the list, so fields must be numbered from 1
        // without gaps. The result stays out of ArchiveStatus because running past the last field
        // is the normal way out.
        if (VmxGet(HandleModulo2c, 0, VmxOp::Find, key, key2, primaryKey, field) != 0)
            break;
        loaded.Fields.push_back(std::move(field));
    }
    loaded.FieldCount = int(loaded.Fields.size());
    for (int c = 1; c <= 30; ++c) {
        std::string key = base + Format(c, QStringLiteral("00")).toStdString(), key2, primaryKey;
        GraphicLayoutColumnRecord column;
        // Unlike the fields, columns may be stored with gaps: a miss goes on to the next key
        // instead of ending the loop.
        if (VmxGet(HandleModulo2r, 0, VmxOp::Find, key, key2, primaryKey, column) == 0)
            loaded.Columns[size_t(c)] = std::move(column);
    }
    tables = std::move(loaded);
    return true;
}

// -------------------------------------------------------------- field sources

TransportValues CurrentTransportValues()
{
    // The counterpart of SetCurrentTransportValues; a value added to TransportValues has to be
    // copied in both functions, or it is lost on the way to the field evaluators.
    TransportValues t;
    t.CarriageTerms = CarriageTerms;
    t.TransportBy = TransportBy;
    t.GoodsAppearance = GoodsAppearance;
    t.PackageCount = PackageCount;
    t.NetWeight = NetWeight;
    t.GrossWeight = GrossWeight;
    t.TransportReason = TransportReason;
    t.TransportStartDate = TransportStartDate;
    t.TransportStartTime = TransportStartTime;
    t.CarrierName = CarrierName;
    t.CarrierAddress = CarrierAddress;
    return t;
}

namespace {

template <class R>
const R& OrEmpty(const R* record)
{
    // The static record outlives the call, so the returned reference stays valid; the template
    // keeps one such record for each record type.
    static const R empty{};
    return record ? *record : empty;
}

}  // namespace

const CompanyRecord& DocumentFieldSources::Company() const { return OrEmpty(company); }
const DocumentRecord& DocumentFieldSources::Document() const { return OrEmpty(document); }
const AccountRecord& DocumentFieldSources::Account() const { return OrEmpty(account); }
const ArticleRecord& DocumentFieldSources::Article() const { return OrEmpty(article); }
const DocumentPrintMembers& DocumentFieldSources::Printed() const { return OrEmpty(printed); }

QString DocumentFieldSources::LineCode() const
{
    // HasLine keeps the index within 1 to 400. Without a line the empty text also makes
    // OnArticleLine false.
    return HasLine() ? QString::fromStdString(Document().LineCodes[size_t(line)]) : QString();
}

bool DocumentFieldSources::OnArticleLine() const
{
    const QString code = LineCode();
    return !code.isEmpty() && !IsTextLineCode(code);
}

DocumentFieldSources CurrentFieldSources()
{
    const DocumentPrintMembers& m = PrintedDocument();
    DocumentFieldSources s;
    // The records are passed as pointers to the live buffers and follow later reads, while the
    // transport values, year, line, page and quantity total are copies of this moment. A set taken
    // before a change of line therefore keeps the old line number.
    s.company = &ReadBufferDataz;
    s.document = &ReadBufferXx;
    s.account = &ReadBufferPc;
    s.article = &ReadBufferMa;
    s.printed = &m;
    s.transport = CurrentTransportValues();
    s.workingYear = WorkingYear;
    s.line = m.CurrentLine;
    s.page = m.PageNumber;
    s.quantityTotal = m.QuantityTotal;
    return s;
}

// ----------------------------------------------------------------- output

DocumentOutputDecision BeginDocumentOutput()
{
    // The decision is taken once and returned, so that FinishDocumentOutput acts on the same one
    // even if the flags change during the composition. An input counts as set only when it is
    // exactly 1.
    const DocumentOutputDecision decision =
        DecideDocumentOutput(ReadBufferParam.SetPrinterOnIssue == 1, DocumentPrintFlags[1] == 1, PdfMode == 1);
    ANTEP::Surface().SetPreview(decision.previewSwitch);
    return decision;
}

void FinishDocumentOutput(const DocumentOutputDecision& decision)
{
    switch (decision.after) {
    case DocumentOutputDecision::ShowPrintWindow:
        ANTEP::Instance()->ShowModal();
        break;
    case DocumentOutputDecision::ChoosePrinter:
        ANTEP::Surface().DocumentAction(PrintSurface::ChoosePrinterAndPrintAll);
        break;
    case DocumentOutputDecision::Nothing:
        break;
    }
}

// --------------------------------------------------------------- stampamodulo

namespace {

// The payment condition of an account, by its description; nothing when the
// account has none or the condition is no longer stored (the registration
// says so; the print leaves the due dates empty).
std::optional<PaymentConditionRecord> ReadAccountPaymentCondition(const AccountRecord& account)
{
    if (account.PaymentCondition.empty())
        return std::nullopt;
    VmxHandle handle = 0;
    // A failure to open the archive counts the same as an account without a condition: the
    // document still prints, without due dates.
    if (VmxOpen(EngineName(DataFolder + QStringLiteral("cpag")), 0, 3, handle, ArchivePassword) != VmxStat::Ok)
        return std::nullopt;
    ArchiveRead<PaymentConditionRecord> read =
        PaymentConditionByDescription(handle, QString::fromStdString(account.PaymentCondition));
    // Closed whether or not a record was found; the result is already held in a local object.
    VmxClose(handle);
    return std::move(read.record);
}

bool LoadChosenLayout(DocumentPrintMembers& m)
{
    OpenSsmod();
    {
        std::string key = "1", key2, primaryKey;
        ArchiveStatus = VmxGet(HandleSsmod, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferSsmod);
        // A company that never saved its choice has no layout for any kind.
        if (ArchiveStatus != 0)
            ReadBufferSsmod = LayoutChoiceRecord();
    }
    CloseSsmod();

    const QString choice =
        DocumentPrintFlags[0] == 0 ? LayoutChoiceOf(ReadBufferSsmod, m.PrintedDocumentKind) : QString();
    if (choice.isEmpty()) {
        PrintMessage(kMsgNoLayoutChosen, 48, QString());
        return false;
    }

    // The choice names both the form and the layout: type 1 is read into ReadBufferModulo, type 2
    // is loaded into m.Graphic.
    const LayoutReference ref = ParseLayoutReference(choice);
    if (ref.type == 1) {
        m.LayoutType = 1;
        OpenModulo();
        std::string key = ref.name.toStdString(), key2, primaryKey;
        ArchiveStatus = VmxGet(HandleModulo, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferModulo);
        // Noted before CloseModulo, so that the outcome of the read decides and not whatever
        // ArchiveStatus holds after closing.
        const bool found = ArchiveStatus == 0;
        CloseModulo();
        if (!found) {
            PrintMessage(kMsgLayoutMissing, 48, QString());
            return false;
        }
        return true;
    }
    if (ref.type == 2) {
        m.LayoutType = 2;
        OpenModulo2();
        const bool found = LoadGraphicLayout(ref.name, m.Graphic);
        CloseModulo2();
        if (!found) {
            PrintMessage(kMsgLayoutMissing, 48, QString());
            return false;
        }
        return true;
    }
    // A choice of neither form names no layout that could be printed.
    PrintMessage(kMsgLayoutMissing, 48, QString());
    return false;
}

}  // namespace

int PrintDocumentCopies(const DocumentPrintRequest& request, int copies)
{
    // An unregistered document takes precedence over a key given in the same request; the key is
    // then left empty.
    const QString documentKey = request.unregistered ? QString() : request.documentKey;
    PrintDocumentKind = request.kind;
    if (request.transport) SetCurrentTransportValues(*request.transport);
    DocumentPrintFlags[0] = 0;
    DocumentPrintFlags[1] = request.preview ? 1 : 0;
    // Copied once for all copies: while DocumentInBuffer is 1, stampamodulo does not fill this
    // buffer again, so its contents must last until the loop ends.
    if (request.unregistered) ReadBufferXx = *request.unregistered;
    DocumentInBuffer = request.unregistered ? 1 : 0;
    int composed = 0;
    // A copy is a complete run of stampamodulo, with its own reads and output step. A failed copy
    // does not stop the next ones, so the count returned may be lower than requested; zero or
    // fewer copies give 0.
    for (int copy = 1; copy <= copies; ++copy)
        if (stampamodulo(documentKey)) ++composed;
    DocumentInBuffer = 0;
    return composed;
}

bool stampamodulo(const QString& documentKey)
{
    DocumentPrintMembers& m = PrintedDocument();
    m.PrintedDocumentKey = documentKey;
    m.PrintedDocumentKind = PrintDocumentKind;

    if (DocumentInBuffer == 0) {
        OpenXx();
        std::string key = documentKey.toStdString(), key2, primaryKey;
        ArchiveStatus = VmxGet(HandleXx, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferXx);
        // Kept across CloseXx, so that the test below and the caller see the status of the read.
        const int status = ArchiveStatus;
        CloseXx();
        ArchiveStatus = status;
        // No button has been disabled and no pointer set so far, so this exit has nothing to undo
        // and does not need fail().
        if (status != 0)
            return false;
    }
    bool outputDisabled = false;
    if (DocumentInBuffer == 1) {
        // A document that is not registered can only be previewed.
        ANTEP::Instance()->DisableOutputButtons();
        // Overrides the caller's choice, and must happen before the layout printer starts, because
        // BeginDocumentOutput reads this flag.
        DocumentPrintFlags[1] = 1;
        outputDisabled = true;
    }
    // Nothing composed: a print window whose buttons were disabled for this
    // preview must not serve the next document that way.
    auto fail = [outputDisabled] {
        SetDocumentBusyPointer(false);
        if (outputDisabled)
            if (ANTEP* window = ANTEP::Existing())
                window->Unload();
        return false;
    };

    if (!LoadChosenLayout(m))
        return fail();

    const QString accountCode = QString::fromStdString(ReadBufferXx.AccountCode);
    if (accountCode.isEmpty()) {
        ClearAccountBuffer();
    } else {
        std::string key = accountCode.toStdString(), key2, primaryKey;
        // HandlePc is not opened here, unlike the handle of the document archive, so it must be
        // open before the call; the same goes for HandleCiva below.
        ArchiveStatus = VmxGet(HandlePc, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferPc);
        if (ArchiveStatus != 0) {
            PrintMessage(kMsgAccountMissing, 48, QStringLiteral("Errore"));
            return fail();
        }
    }

    // Set only after the layout and account checks, so that their messages come before the
    // hourglass.
    SetDocumentBusyPointer(true);

    m.Totals = ComputeDocumentTotals(ReadBufferXx);
    // BuildVatSummary calls this once for a row it fills. A code that cannot be read leaves only
    // the description empty; the row keeps its rate and amounts and the print goes on.
    m.VatRows = BuildVatSummary(ReadBufferXx, [](const QString& code) {
        std::string key = code.toStdString(), key2, primaryKey;
        ArchiveStatus = VmxGet(HandleCiva, 1, VmxOp::Find, key, key2, primaryKey, ReadBufferCiva);
        const bool found = ArchiveStatus == 0;
        ReportArchiveError(ArchiveOp::Read, VatCodeRecord::kArchiveNumber, kPosVatDescription);
        // The description is taken only after a successful read, since the buffer could still hold
        // the code of an earlier row.
        return found ? QString::fromStdString(ReadBufferCiva.Description) : QString();
    });
    m.PrintedDocumentNumber = PrintedNumberFor(ReadBufferXx, m.PrintedDocumentKind);
    m.PrintedDocumentDate = PrintedDateFor(ReadBufferXx, m.PrintedDocumentKind);
    // Relies on ReadBufferPc being filled or cleared above; a cleared account has no payment
    // condition and so gives no due dates.
    const std::optional<PaymentConditionRecord> condition = ReadAccountPaymentCondition(ReadBufferPc);
    // Needs the totals first, and spreads the amount left after withholding: 122 with 20 withheld
    // is scheduled as 102.
    m.DueDates = PrintedDueDatesFor(condition ? &*condition : nullptr, m.Totals.DocumentTotal,
                                    DateSlotText(ReadBufferXx, KindSlots(m.PrintedDocumentKind).dateSlot),
                                    m.PrintedDocumentKind);

    // LoadChosenLayout succeeds only with type 1 or 2, so the other branch is the graphic layout.
    if (m.LayoutType == 1)
        stampamodulo2();
    else
        Stampamodulo2x();
    SetDocumentBusyPointer(false);
    return true;
}

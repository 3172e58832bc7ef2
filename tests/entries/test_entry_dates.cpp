// Dates that do not exist, masks never filled and dates outside the working
// year given to the first-note registrations (and to the checks of their
// windows) are refused with the fields' message before anything is written:
// no register row, typed row, due date, counter or last-used record. The same
// entries with real dates (29/02/2024 among them) are registered.
#include "entries/EnquiryLedgers.h"
#include "entries/EnquiryListing.h"
#include "entries/IntraEuRegistration.h"
#include "entries/NonVatRegistration.h"
#include "entries/PurchaseRegistration.h"
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entries/TakingsRegistration.h"
#include "takings_fixture.h"

#include "archive/Archives.h"
#include "archive_snapshot.h"
#include "impossible_dates_fixture.h"
#include "common/Dates.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Which date a refusal sends the operator back to.
enum class RefusedDate { None, Registration, Document };

// The registrations report their results in different types; this is the common form they are
// reduced to, so that one loop can check them all. Without a refusal the text stays empty and the
// date None.
struct DateOutcome {
    bool written = false;  // registered (for a window's checks: passed)
    QString text;
    RefusedDate date = RefusedDate::None;
};

// A refusal that points at any field other than the two dates becomes None. The bad-date cases
// expect Registration or Document, so a refusal sent to the wrong field fails there.
RefusedDate RefusedDateOf(EntryFocus focus)
{
    if (focus == EntryFocus::RegistrationDate) return RefusedDate::Registration;
    if (focus == EntryFocus::DocumentDate) return RefusedDate::Document;
    return RefusedDate::None;
}

// Serves the sales and purchase results, which share EntryRefusal. The written flag is copied and
// not derived from the refusal, so a result that claims both shows up in the checks.
DateOutcome OutcomeOf(bool written, const std::optional<EntryRefusal>& refusal)
{
    DateOutcome out;
    out.written = written;
    if (refusal) {
        out.text = refusal->text;
        out.date = RefusedDateOf(refusal->focus);
    }
    return out;
}

// The amounts agree with each other: 100,00 taxable at 22 gives 22,00 of VAT and a total of
// 122,00. The dates are then the only part of the entry that a case makes wrong.
EntryInput SalesEntry(const char* number, const QString& registrationDate, const QString& documentDate,
                      const char* customer = "ROSSI MARIO SRL")
{
    EntryInput in;
    in.registrationDate = registrationDate;
    in.documentDate = documentDate;
    in.number = QString::fromLatin1(number);
    in.party = QString::fromLatin1(customer);
    in.totalText = QStringLiteral("122,00");
    in.total = Currency::FromInt(122);
    in.rows = {TextRow("VENDITE MERCI", "100,00", "22", "22,00")};
    // One filled row followed by eight empty ones, the row count with which the sales revisions
    // are loaded further down.
    in.rows.resize(9);
    return in;
}

// Goes through both stages of a sales registration. Planning can refuse the entry, and then
// nothing is written; otherwise the plan goes to the writer, which can still refuse on its own. An
// empty revisedId means a new registration, a filled one names the registration being replaced.
DateOutcome RegisterSales(const EntryFormConfig& config, const EntryInput& in, const QString& revisedId = QString())
{
    const SalesPlanResult plan = PlanSalesRegistration(config, in, ArchiveEntryLookups(), false);
    if (const auto* refusal = std::get_if<EntryRefusal>(&plan)) return OutcomeOf(false, *refusal);
    const EntryWriteResult r = WriteSalesRegistration(config, std::get<SalesRegistrationPlan>(plan), revisedId);
    return OutcomeOf(r.written, r.refusal);
}

// The document number is built from the protocol, so protocol "60" gives "F-60" and entries with
// different protocols also differ in their numbers.
PurchaseInput PurchaseEntry(PurchaseWindow window, const char* protocol, const QString& registrationDate,
                            const QString& documentDate, const char* supplier = "ROSSETTI SPA")
{
    PurchaseInput in;
    in.window = window;
    in.registrationDate = registrationDate;
    in.documentDate = documentDate;
    in.number = QStringLiteral("F-") + QString::fromLatin1(protocol);
    in.protocolText = QString::fromLatin1(protocol);
    in.party = QString::fromLatin1(supplier);
    in.totalText = QStringLiteral("122,00");
    in.total = Currency::FromInt(122);
    in.rows = {TextRow("ACQUISTI MERCI", "100,00", "22", "22,00")};
    // Purchases carry 14 rows against the 9 of sales; the thirteen after the first stay empty.
    in.rows.resize(14);
    return in;
}

DateOutcome RegisterPurchaseEntry(const PurchaseInput& in, const QString& replacedId = QString())
{
    const PurchaseOutcome out = RegisterPurchase(in, replacedId);
    return OutcomeOf(out.registered, out.refusal);
}

IntraEuEntry IntraEntry(const QString& registrationDate, const QString& documentDate)
{
    IntraEuEntry e;
    e.registrationDate = registrationDate;
    e.documentDate = documentDate;
    e.protocol = QStringLiteral("30");
    e.supplierInvoice = QStringLiteral("DE-7");
    e.supplier = QStringLiteral("MUELLER GMBH");
    e.lines[0].account = QStringLiteral("ROSSI SPESE");
    e.lines[0].taxableText = QStringLiteral("100,00");
    e.lines[0].taxable = Currency::FromInt(100);
    e.lines[0].vatCode = QStringLiteral("03");
    e.lines[0].vatText = QStringLiteral("22,00");
    e.lines[0].vat = Currency::FromInt(22);
    e.total = Currency::FromInt(122);
    e.salesNumber = QStringLiteral("40");
    e.customer = QStringLiteral("ROSSI MARIO SRL");
    // The sales side repeats the amounts and VAT code of the first purchase line, so the copy has
    // to follow the filling of that line. The account is then cleared on the copy alone, and the
    // purchase line keeps "ROSSI SPESE".
    e.sales = e.lines[0];
    e.sales.account.clear();
    return e;
}

TakingsEntry DatedTakings(const QString& date)
{
    TakingsEntry e;
    e.date = date;
    e.description = QStringLiteral("Corrispettivo");
    e.lines[0] = TakingsLine{QStringLiteral("VENDITE MERCI"), QStringLiteral("100,00"), Currency::FromInt(100),
                             QStringLiteral("22"),            QStringLiteral("22,00"),  Currency::FromInt(22)};
    return e;
}

DateOutcome TakingsOutcomeOf(const TakingsOutcome& out)
{
    DateOutcome d;
    d.written = out.written;
    if (out.refusal) {
        d.text = out.refusal->message;
        // A takings entry has a single date, reported as the registration date. A refusal on any
        // other field gives None and so fails the bad-date cases.
        d.date = out.refusal->field == TakingsField::Date ? RefusedDate::Registration : RefusedDate::None;
    }
    return d;
}

NonVatEntry NonVat(NonVatRegister reg, const QString& date)
{
    NonVatEntry e;
    e.reg = reg;
    e.date = date;
    e.causale = QStringLiteral("Bollo");
    // Purchases take a cost account, while the sales and takings registers share the revenue
    // account "VENDITE MERCI".
    e.account = reg == NonVatRegister::Purchases ? QStringLiteral("AFFITTI PASSIVI") : QStringLiteral("VENDITE MERCI");
    e.amountText = QStringLiteral("2,00");
    e.amount = Currency::FromInt(2);
    return e;
}

DateOutcome NonVatOutcomeOf(const NonVatOutcome& out)
{
    DateOutcome d;
    d.written = out.written;
    if (out.refusal) {
        d.text = out.refusal->message;
        d.date = out.refusal->field == NonVatField::Date ? RefusedDate::Registration : RefusedDate::None;
    }
    return d;
}

// A registration of the table: what it is given, and the archives a
// registration with real dates writes.
struct DateRegistration {
    const char* name;
    // When false, the run ignores its second argument, and the cases that expect the document date
    // to be refused are skipped for it.
    bool documentDate;  // it stores a document date of its own
    // A std::function and not a plain pointer, because the revisions capture the ids of
    // registrations made earlier in the test.
    std::function<DateOutcome(const QString& registrationDate, const QString& documentDate)> run;
    // Suffixes of the archives that must change when the dates are real. An empty list marks a run
    // that only checks, for which a false written flag is accepted.
    std::vector<const char*> writes;
};

// The registration date and the document date given; which one is refused.
struct BadDates {
    const char* what;
    const char* registration;
    const char* document;
    RefusedDate refused;
};

// In each case just one of the two dates is to blame, so the refused field is unambiguous: nine
// cases break the registration date, four the document date. "outside the working year" uses two
// real dates, 15/03/2023 and 10/03/2023, and is refused for its year alone. The masks stand for a
// field never filled or only partly typed, such as "1_/03/2024".
const BadDates kBadDates[] = {
    {"31/02", "31/02/2024", "10/02/2024", RefusedDate::Registration},
    {"30/02", "30/02/2024", "10/02/2024", RefusedDate::Registration},
    {"day 00", "00/04/2024", "10/02/2024", RefusedDate::Registration},
    {"month 13", "10/13/2024", "10/02/2024", RefusedDate::Registration},
    {"the year's mask", "__/__/2024", "10/02/2024", RefusedDate::Registration},
    {"the bare mask", "__/__/____", "10/02/2024", RefusedDate::Registration},
    {"a day typed over the mask", "1_/03/2024", "10/02/2024", RefusedDate::Registration},
    {"outside the working year", "15/03/2023", "10/03/2023", RefusedDate::Registration},
    {"29/02 outside a leap year", "29/02/2025", "10/02/2024", RefusedDate::Registration},
    {"document 31/02", "15/03/2024", "31/02/2024", RefusedDate::Document},
    {"document 29/02 outside a leap year", "15/03/2024", "29/02/2023", RefusedDate::Document},
    {"document day 00", "15/03/2024", "00/03/2024", RefusedDate::Document},
    {"document month 13", "15/03/2024", "10/13/2023", RefusedDate::Document},
};

class EntryDateTest : public TakingsTest {};

TEST_F(EntryDateTest, DatesThatCannotBeStoredAreRefusedBeforeAnythingIsWritten)
{
    SetCounter("iv", 100);
    SetCounter("dati", 40);
    SetCounter("prot1", 10);

    // The registrations the revisions replace, with real dates, of parties
    // whose last-used records the registrations below would write.
    const QString march = QStringLiteral("15/03/2024");
    // This sale and the purchase, takings and non-VAT amount after it are real registrations.
    // Their ids feed the revision runs below, so each must succeed before the table is built; an
    // ASSERT stops the test otherwise.
    const SalesPlanResult salesPlan = PlanSalesRegistration(
        SalesInvoiceConfig(), SalesEntry("60", march, march, "BIANCHI SPA"), ArchiveEntryLookups(), false);
    ASSERT_TRUE(std::holds_alternative<SalesRegistrationPlan>(salesPlan));
    const EntryWriteResult sales =
        WriteSalesRegistration(SalesInvoiceConfig(), std::get<SalesRegistrationPlan>(salesPlan), QString());
    ASSERT_TRUE(sales.written);
    const QString salesId = sales.registrationId;
    const PurchaseOutcome purchase =
        RegisterPurchase(PurchaseEntry(PurchaseWindow::Invoice, "60", march, march, "NERI FORNITURE"), {});
    ASSERT_TRUE(purchase.registered);
    const TakingsOutcome takings = RegisterTakings(DatedTakings(march));
    ASSERT_TRUE(takings.written);
    const NonVatOutcome nonVat = RegisterNonVat(NonVat(NonVatRegister::Sales, march), false);
    ASSERT_TRUE(nonVat.written);
    // The non-VAT revision is identified by the origin read back from the stored row, not by an id
    // as in the other revisions. The table keeps a reference to this object and passes its
    // address, so it has to outlive the loops.
    const NonVatOrigin nonVatOrigin = LoadNonVat(NonVatRegister::Sales, nonVat.registrationId).origin;
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    // The runs are used twice, first with bad dates and then with real ones. New entries of one
    // kind carry different numbers, while the invoice revisions keep number 60 of the registration
    // they replace. The check-only runs can share number 1 with the registration after them
    // because they store nothing.
    const std::vector<DateRegistration> registrations = {
        {"sales invoice: the window's checks", true,
         [](const QString& r, const QString& d) {
             // The check returns a refusal and writes nothing, so written is fixed to false. Its
             // success with real dates shows as an empty text.
             return OutcomeOf(false, CheckEntry(SalesInvoiceConfig(), SalesEntry("1", r, d), {}));
         },
         {}},
        {"sales invoice", true,
         [](const QString& r, const QString& d) { return RegisterSales(SalesInvoiceConfig(), SalesEntry("1", r, d)); },
         {"iv", "tt", "sd", "nx"}},
        {"sales invoice without accounts", true,
         [](const QString& r, const QString& d) {
             EntryInput in = SalesEntry("2", r, d);
             // This configuration works without accounts, so the account set by SalesEntry is
             // removed before planning.
             in.rows[0].account.clear();
             return RegisterSales(SalesInvoiceWithoutAccountConfig(), in);
         },
         {"iv", "tt", "sd"}},
        {"sales credit note", true,
         [](const QString& r, const QString& d) {
             return RegisterSales(SalesCreditNoteConfig(), SalesEntry("3", r, d));
         },
         {"iv", "tt"}},
        {"sales invoice revision", true,
         [&](const QString& r, const QString& d) {
             return RegisterSales(SalesInvoiceRevisionConfig(), SalesEntry("60", r, d), salesId);
         },
         {"iv", "tt", "sd"}},
        {"sales plan written by a later caller", true,
         [](const QString& r, const QString& d) {
             // Declared again because this lambda captures nothing. Planning with real dates gets
             // past the planner's own check, and the dates are replaced only afterwards, so the
             // refusal has to come from WriteSalesRegistration.
             const QString march = QStringLiteral("15/03/2024");
             const SalesPlanResult planned = PlanSalesRegistration(
                 SalesInvoiceConfig(), SalesEntry("4", march, march), ArchiveEntryLookups(), false);
             SalesRegistrationPlan plan = std::get<SalesRegistrationPlan>(planned);
             // Every VAT row of the plan gets both dates, the document date going into
             // InvoiceDate. Changing some rows only would leave the plan with two registration
             // dates.
             for (SalesVatRecord& row : plan.ivRows) {
                 row.RegistrationDate = r.toStdString();
                 row.InvoiceDate = d.toStdString();
             }
             // The due date key follows the document date here, so it is recalculated from the
             // replaced value and does not keep the key of 15/03/2024.
             plan.dueDateKey = ConvertDateToKey(d);
             const EntryWriteResult w = WriteSalesRegistration(SalesInvoiceConfig(), plan, QString());
             return OutcomeOf(w.written, w.refusal);
         },
         {"iv", "tt", "sd"}},
        {"purchase invoice: the window's checks", true,
         [](const QString& r, const QString& d) {
             return OutcomeOf(false, CheckPurchaseEntry(PurchaseEntry(PurchaseWindow::Invoice, "1", r, d), {}));
         },
         {}},
        {"purchase invoice", true,
         [](const QString& r, const QString& d) {
             return RegisterPurchaseEntry(PurchaseEntry(PurchaseWindow::Invoice, "1", r, d));
         },
         {"ia", "tt", "sf", "nx"}},
        {"purchase invoice without accounts", true,
         [](const QString& r, const QString& d) {
             PurchaseInput in = PurchaseEntry(PurchaseWindow::InvoiceWithoutAccounts, "2", r, d);
             // As on the sales side, the window without accounts gets its row with the account
             // emptied.
             in.rows[0].account.clear();
             return RegisterPurchaseEntry(in);
         },
         {"ia", "tt", "sf"}},
        {"purchase credit note", true,
         [](const QString& r, const QString& d) {
             return RegisterPurchaseEntry(PurchaseEntry(PurchaseWindow::CreditNote, "3", r, d));
         },
         {"ia", "tt"}},
        {"purchase invoice revision", true,
         [&](const QString& r, const QString& d) {
             // The entry repeats protocol 60 and the id says which registration it replaces. With
             // a bad date the snapshot comparison also shows that the registration to be replaced
             // was left in place.
             return RegisterPurchaseEntry(PurchaseEntry(PurchaseWindow::InvoiceRevision, "60", r, d),
                                          purchase.registrationId);
         },
         {"ia", "tt", "sf"}},
        {"intra-EU and reverse-charge purchase", true,
         [](const QString& r, const QString& d) {
             // The third argument is an unfilled mask in every run, those with real dates
             // included. Those must register, so this mask is accepted where a mask in either of
             // the other two dates is refused.
             const IntraEuOutcome out = RegisterIntraEu(IntraEntry(r, d), QStringLiteral("__/__/2024"));
             DateOutcome o;
             o.written = out.written;
             if (out.refusal) {
                 o.text = out.refusal->message;
                 // This window names its fields with an enum of its own, so RefusedDateOf cannot
                 // be used. Both dates are told apart, and any other field becomes None.
                 o.date = out.refusal->field == IntraEuField::RegistrationDate ? RefusedDate::Registration
                          : out.refusal->field == IntraEuField::DocumentDate   ? RefusedDate::Document
                                                                               : RefusedDate::None;
             }
             return o;
         },
         {"ia", "iv", "tt", "sf"}},
        {"takings", false, [](const QString& r, const QString&) { return TakingsOutcomeOf(RegisterTakings(DatedTakings(r))); },
         {"ic", "tt"}},
        {"takings revision", false,
         [&](const QString& r, const QString&) {
             // Passing the id of the earlier takings makes this a revision; the run before it
             // calls the same function without one and registers a new entry.
             return TakingsOutcomeOf(RegisterTakings(DatedTakings(r), takings.registrationId));
         },
         {"ic", "tt"}},
        {"amount outside VAT, purchases", false,
         [](const QString& r, const QString&) {
             return NonVatOutcomeOf(RegisterNonVat(NonVat(NonVatRegister::Purchases, r), false));
         },
         {"ia"}},
        {"amount outside VAT, takings", false,
         [](const QString& r, const QString&) {
             return NonVatOutcomeOf(RegisterNonVat(NonVat(NonVatRegister::Takings, r), false));
         },
         {"ic"}},
        {"amount outside VAT revision", false,
         [&](const QString& r, const QString&) {
             // The origin is passed by address, where the two runs above leave the argument out
             // and register new amounts.
             return NonVatOutcomeOf(RegisterNonVat(NonVat(NonVatRegister::Sales, r), false, &nonVatOrigin));
         },
         {"iv"}},
        {"amount outside VAT of the purchase invoice window", false,
         [](const QString& r, const QString&) {
             const PurchaseOutcome out =
                 RegisterPurchaseNonVatAmount(r, QStringLiteral("9"), Currency::FromInt(2),
                                              QStringLiteral("AFFITTI PASSIVI"), QStringLiteral("Bollo"));
             // The purchase window's own path for such amounts returns a PurchaseOutcome, so it is
             // reduced by OutcomeOf and not by NonVatOutcomeOf.
             return OutcomeOf(out.registered, out.refusal);
         },
         {"ia"}},
    };

    for (const DateRegistration& reg : registrations) {
        for (const BadDates& bad : kBadDates) {
            // A run without a document date would see only the good registration date 15/03/2024
            // in these cases and would rightly register. It therefore goes through nine of the
            // thirteen cases.
            if (!reg.documentDate && bad.refused == RefusedDate::Document) continue;
            const std::string name = std::string(reg.name) + ", " + bad.what;
            // A new snapshot for each case ties a change to the run that made it; with a single
            // one before the loops, one stray write would fail all the cases after it.
            const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
            const DateOutcome out = reg.run(QString::fromLatin1(bad.registration), QString::fromLatin1(bad.document));
            EXPECT_FALSE(out.written) << name;
            // One text covers every kind of bad date, the real date outside the working year
            // included; only the field tells the cases apart.
            EXPECT_EQ(out.text.toStdString(), "La data inserita non è valida") << name;
            EXPECT_EQ(out.date, bad.refused) << name;
            EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "") << name;
        }
    }
    // These functions hand the refusal back to their caller. A message shown here would mean that
    // the registration had spoken to the operator itself.
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    // The same entries with real dates, a leap day among them, are registered.
    const QString leapDay = QStringLiteral("29/02/2024");
    // This pass has to come after the refusals: it really replaces the registrations that the
    // revision runs refer to, and it moves the archives on. It also proves that the entries were
    // sound, so the earlier refusals were due to their dates.
    for (const DateRegistration& reg : registrations) {
        const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
        // The leap day is given as both dates; 2024 has a 29 February, unlike the 2023 and 2025 of
        // the bad cases.
        const DateOutcome out = reg.run(leapDay, leapDay);
        // The check-only runs never report written, so for them an empty list of archives is
        // enough, and the empty text on the next line shows that they passed.
        EXPECT_TRUE(out.written || reg.writes.empty()) << reg.name << ": " << out.text.toStdString();
        EXPECT_EQ(out.text, QString()) << reg.name;
        const std::string changed = testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder));
        // Each listed archive must be among the changed ones, looked up by its engine file name
        // with ".ISD". Further changes are allowed, so the lists need not be complete.
        for (const char* suffix : reg.writes)
            EXPECT_NE(changed.find(EngineName(ArchiveFileName(QLatin1String(suffix))) + ".ISD"), std::string::npos)
                << reg.name << " " << suffix << ": " << changed;
    }
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    bool leapDayStored = false;
    // Reads the sales rows back to see that the leap day was stored as given and not shifted to
    // another day such as 01/03/2024. One matching row is enough.
    for (const auto& [key, row] : Rows<SalesVatRecord>()) leapDayStored = leapDayStored || row.RegistrationDate == "29/02/2024";
    EXPECT_TRUE(leapDayStored);
}

// Rows stored with 31/02/2024 or "__/__/2024" before the registrations
// checked their dates: the register listings, the ledger card and the
// revisions read them without changing anything, and show each date as it
// is stored, so that the operator can find the row and correct it.
TEST_F(EntryDateTest, RowsStoredWithImpossibleDatesAreReadAsTheyStand)
{
    using namespace impossibledates;
    // The rows are planted directly, since the registrations refuse such dates. The snapshot is
    // taken after the planting, so whatever differs at the end was written by the reading or by
    // the refused revision.
    PlantImpossibleDateRows("00070", "00060", "00111", "00121", "22");
    const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);

    // The listings of the three registers: every row, and from a day on.
    const struct {
        VatRegisterChoice reg;
        std::vector<std::pair<QString, QString>> dates;  // registration id, the date the line begins with
    } listings[] = {
        {VatRegisterChoice::Purchases, {{kPurchaseFeb31, "31/02/2024"}, {kPurchaseMask, "__/__/2024"}}},
        {VatRegisterChoice::Sales,
         {{kSalesFeb31, "31/02/2024"}, {kSalesMask, "__/__/2024"}, {kSalesNonVatFeb30, "30/02/2024"}}},
        {VatRegisterChoice::Takings, {{kTakingsFeb31, "31/02/2024"}, {kTakingsMask, "__/__/2024"}}},
    };
    for (const auto& listing : listings) {
        // Without a value the listing has no starting day. With 01/02/2024 the planted rows must
        // still appear, the masks too: a date that cannot be placed in the calendar must not drop
        // its row from the listing.
        for (const std::optional<QString>& from : {std::optional<QString>(), std::optional<QString>("01/02/2024")}) {
            const std::vector<ListingEntry> lines = ReadRegisterListing(listing.reg, from);
            for (const auto& stored : listing.dates) {
                // Rows are found by registration id, not by position, so other lines and the order
                // of the listing do not matter.
                const auto it = std::find_if(lines.begin(), lines.end(), [&](const ListingEntry& e) {
                    return e.registrationId == stored.first;
                });
                // An ASSERT, because the next line dereferences the iterator and would go past the
                // end if the row were missing.
                ASSERT_NE(it, lines.end()) << stored.first.toStdString();
                // The first ten characters hold a date written dd/mm/yyyy, so the stored text has
                // to open the line unchanged.
                EXPECT_EQ(it->line.left(10), stored.second) << stored.first.toStdString();
            }
        }
    }

    // The ledger card lists the row of 31/02 under its date; the mask's row
    // lies past any range of the year.
    const std::vector<LedgerCardEntry> card = CollectLedgerCard("00121", {"20240101", "20241231"});
    QStringList cardLines;
    for (const LedgerCardEntry& e : card) cardLines << LedgerCardLineText(e);
    // The caret and the closing space tie the match to the date at the start of the line, so the
    // same date quoted inside a description is not counted.
    EXPECT_EQ(cardLines.filter(QRegularExpression("^31/02/2024 ")).size(), 2) << cardLines.join("\n").toStdString();
    EXPECT_EQ(cardLines.filter(QRegularExpression("^30/02/2024 ")).size(), 1) << cardLines.join("\n").toStdString();
    std::vector<LedgerTotal> ledgers = CollectLedgers();
    // The totals are accumulated once without a range and once for 1 to 29 February, over the same
    // ledgers. Their amounts are not compared; the calls have to get through the odd dates and
    // leave the archives as they were.
    AccumulateLedgerTotals(ledgers, std::nullopt);
    AccumulateLedgerTotals(ledgers, DateKeyRange{"20240201", "20240229"});

    // The revisions show the dates as stored.
    const LoadedSalesRegistration sales = LoadSalesRegistration(kSalesFeb31, 9);
    EXPECT_TRUE(sales.found);
    EXPECT_EQ(sales.registrationDate, "31/02/2024");
    EXPECT_EQ(sales.documentDate, "31/02/2024");
    EXPECT_EQ(LoadSalesRegistration(kSalesMask, 9).registrationDate, "__/__/2024");
    const LoadedPurchase purchase = LoadPurchaseRegistration(kPurchaseMask, 14);
    EXPECT_TRUE(purchase.found);
    EXPECT_EQ(purchase.registrationDate, "__/__/2024");
    EXPECT_EQ(purchase.documentDate, "__/__/2024");
    EXPECT_EQ(LoadPurchaseRegistration(kPurchaseFeb31, 14).registrationDate, "31/02/2024");
    EXPECT_EQ(LoadTakings(kTakingsFeb31).entry.date, "31/02/2024");
    EXPECT_EQ(LoadTakings(kTakingsMask).entry.date, "__/__/2024");
    const NonVatLoaded nonVat = LoadNonVat(NonVatRegister::Sales, kSalesNonVatFeb30);
    EXPECT_TRUE(nonVat.found);
    EXPECT_EQ(nonVat.entry.date, "30/02/2024");

    // Registering the revision as loaded is refused: the date must be corrected.
    PurchaseInput revised;
    // The cast assigns only the EntryInput part of the purchase; window and protocol belong to the
    // derived type and are set after it. The values go in by position, with the number between the
    // two dates, and several neighbours are strings, so a swap would still compile.
    static_cast<EntryInput&>(revised) = EntryInput{purchase.registrationDate, purchase.number, purchase.documentDate,
                                                   purchase.party, "122,00", purchase.total, false, purchase.rows};
    revised.window = PurchaseWindow::InvoiceRevision;
    revised.protocolText = purchase.protocolText;
    // If the revision were accepted there would be no refusal, and value_or would supply an empty
    // text that fails the comparison without throwing.
    EXPECT_EQ(RegisterPurchase(revised, kPurchaseMask).refusal.value_or(EntryRefusal{}).text, "La data inserita non è valida");

    // Closes the whole test: the listings, the ledger card, the totals, the loading of revisions
    // and the refused registration together must have left every archive as planted.
    EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
}

}  // namespace

// Absurd quantities, prices and totals given to the document registrations
// are refused with a message and nothing is written: no document, movement,
// article total, register row, due date or counter.
#include "registration_fixture.h"

#include "archive_snapshot.h"

#include <functional>
#include <limits>

namespace {

// Feeds impossible figures to the registration and checks that each is turned down with its exact
// message while the archives stay as they were. The first test fills a draft, totals it and
// registers it, for several document kinds. The second goes round the draft: it registers a good
// delivery note, spoils the stored record and invoices from that. Both take a snapshot of the data
// folder just before the call and compare it afterwards, so the order of snapshot and call
// matters.
class DocumentRefusalTest : public RegistrationTest {};

TEST_F(DocumentRefusalTest, AbsurdFiguresAreRefusedBeforeAnythingIsWritten)
{
    // NaN compares false with every limit, so a plain test for too small or too large would let it
    // through; it has a message of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(DocumentDraft&)> fill;
        const char* text;
    };
    const Case cases[] = {
        {"quantity 1e300", [](DocumentDraft& d) { Line(d, 1, "A1", 1e300, 12.5, "22"); },
         "Quantità non valida: la quantità della riga 1 è fuori dall'intervallo da 0,00 a 999.999,99."},
        {"quantity NaN",
         [nan](DocumentDraft& d) {
             Line(d, 1, "A1", 1, 12.5, "22");
             Line(d, 2, "A2", nan, 7, "0");
         },
         "Quantità non valida: la quantità della riga 2 non è un numero."},
        {"quantity -3", [](DocumentDraft& d) { Line(d, 1, "A1", -3, 12.5, "22"); },
         "Quantità non valida: la quantità della riga 1 è fuori dall'intervallo da 0,00 a 999.999,99."},
        {"price -12,50", [](DocumentDraft& d) { Line(d, 1, "A1", 2, -12.5, "22"); },
         "Importo non valido: il prezzo della riga 1 è fuori dall'intervallo da 0,00 a 999.999.999,99."},
        {"total over 999.999.999,99",
         [](DocumentDraft& d) {
             // Each line comes to 500,000,000 and is within the limit for an amount; only their
             // sum of 1,000,000,000 goes over it, even before VAT.
             Line(d, 1, "A1", 1000, 500000, "22");
             Line(d, 2, "A1", 1000, 500000, "22");
         },
         "Importo non valido: il totale del documento è fuori dall'intervallo da -999.999.999,99 a "
         "999.999.999,99."},
        {"line amount 1e15", [](DocumentDraft& d) {
             // Quantity and price are each within their own range, but their product is close to
             // 1e15, so the amount needs a check of its own.
             Line(d, 1, "A1", 999999, 999999999, "22");
         },
         "Importo non valido: l'importo della riga 1 è fuori dall'intervallo da -999.999.999,99 a "
         "999.999.999,99."},
    };
    const DocumentKind kinds[] = {DocumentKind::AccompanyingInvoice, DocumentKind::CreditNote,
                                  DocumentKind::DeliveryNote, DocumentKind::OrderConfirmation};
    for (DocumentKind kind : kinds) {
        for (const Case& c : cases) {
            // Number 5 can be used again in each round, and for the good document at the end,
            // because no refused registration takes it.
            DocumentDraft d = Draft(kind, 5, "ROSSI MARIO SRL");
            c.fill(d);
            Summarise(d);
            const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
            const DocumentRegistrationResult r = Register(d);
            EXPECT_FALSE(r.written) << c.name;
            EXPECT_EQ(r.status, 0) << c.name;
            ASSERT_TRUE(r.refusal) << c.name;
            EXPECT_EQ(r.refusal->text.toStdString(), std::string(c.text)) << c.name;
            EXPECT_EQ(r.refusal->title, QStringLiteral("Errore")) << c.name;
            EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "")
                << c.name;
        }
    }
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(Movements().empty());
    EXPECT_TRUE(VatRows().empty());
    EXPECT_TRUE(DueDates().empty());
    EXPECT_DOUBLE_EQ(Article("A1").StockQuantity, 10);

    // The largest quantity and price a line holds are registered.
    DocumentDraft d = Draft(DocumentKind::DeliveryNote, 5, "ROSSI MARIO SRL");
    // The upper limit itself is accepted, and a quantity far above the stock of 10 is no ground
    // for refusal.
    Line(d, 1, "A1", 999999.99, 1, "22");
    Line(d, 2, "A2", 1, 999999.99, "0");
    Summarise(d);
    EXPECT_TRUE(Register(d).written);
}

TEST_F(DocumentRefusalTest, AFollowUpOfAStoredDocumentWithAbsurdFiguresWritesNothing)
{
    DocumentDraft d = Draft(DocumentKind::DeliveryNote, 7, "ROSSI MARIO SRL");
    Line(d, 1, "A1", 3, 12.5, "22");
    Summarise(d);
    const DocumentRegistrationResult note = Register(d);
    ASSERT_TRUE(note.written);
    // Figures that came into the archive some other way.
    DocumentRecord stored = Documents().at(note.documentKey.toStdString());
    // Infinity gets the "not a number" text, unlike the finite 1e300 above, which is reported as
    // out of range.
    stored.LineQuantities[1] = std::numeric_limits<double>::infinity();
    // Written straight to the archive, the figure does not pass the checks made on a draft, so the
    // follow-up has to check what it reads.
    ASSERT_EQ(WriteRecord("xx", note.documentKey.toStdString(), stored), VmxStat::Ok);

    FollowUpInput in;
    in.sourceDocumentKey = note.documentKey;
    in.kind = FollowUpKind::DeferredInvoice;
    in.number = 21;
    in.dateText = QStringLiteral("20/03/2024");
    // Taken after the record was spoiled, so that the comparison shows only what the follow-up
    // itself would write.
    const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
    const DocumentRegistrationResult r = RegisterFollowUp(in, [](int, int) { return false; });
    EXPECT_FALSE(r.written);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->text.toStdString(), "Quantità non valida: la quantità della riga 1 non è un numero.");
    EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
}

}  // namespace

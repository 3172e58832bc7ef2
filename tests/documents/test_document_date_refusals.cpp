// Documents dated on no date of the working year (a day or month that does
// not exist, the mask of a field never filled, another year) are refused by
// every document registration before anything is written: no document,
// movement, article total, register row, due date or counter. 29 February
// 2024 is a date and is registered.
#include "counter_document_fixture.h"
#include "summary_invoice_fixture.h"

#include "archive_snapshot.h"
#include "common/Dates.h"
#include "refused_dates.h"

#include <functional>

namespace {

class DocumentDateRefusalTest : public CounterDocumentTest {};

TEST_F(DocumentDateRefusalTest, EveryDocumentRegistrationRefusesADateItCannotStore)
{
    // A delivery note to follow up and a counter document to revise.
    DocumentDraft note = Draft(DocumentKind::DeliveryNote, 7, "ROSSI MARIO SRL");
    note.Date = "10/02/2024";
    Line(note, 1, "A1", 3, 12.5, "22");
    Summarise(note);
    const DocumentRegistrationResult source = Register(note);
    ASSERT_TRUE(source.written);
    const CounterRegistrationResult counter = RegisterCounterDocument(Sale(4, {{"A1", 1, 2}}), CounterVat());
    ASSERT_TRUE(counter.written);
    // A note to gather into a summary invoice.
    SummaryInvoiceTest::PutNote("00000900",
                                SummaryInvoiceTest::Note(30, "20240201", "00060", {{"A2", "MANUALE", 1, 14, 14, "0"}}));
    const SummaryInvoiceRequest summary = SummaryInvoiceTest::Request("ROSSI MARIO SRL", "00060", 21, "15/03/2024", 0);
    ASSERT_FALSE(summary.noteIds.empty());

    struct Answer {
        bool written;
        std::optional<DocumentRefusal> refusal;  // as a document refusal, or
        QString text;                            // the refusal's text alone
    };
    auto invoice = [](const QString& date) {
        DocumentDraft d = Draft(DocumentKind::AccompanyingInvoice, 12, "ROSSI MARIO SRL");
        Line(d, 1, "A1", 2, 12.5, "22");
        Summarise(d);
        d.Date = date.toStdString();
        return d;
    };
    struct Registration {
        const char* name;
        std::function<Answer(const QString& date)> registers;
    };
    const Registration registrations[] = {
        {"accompanying invoice",
         [&](const QString& date) {
             const DocumentRegistrationResult r = Register(invoice(date));
             return Answer{r.written, r.refusal, {}};
         }},
        {"prepared document",
         [&](const QString& date) {
             DocumentDraft d = invoice(date);
             d.Number = 13;
             const DocumentRegistrationResult r =
                 RegisterPreparedDocument(PreparedInvoice(d, date), [](int, int) { return false; });
             return Answer{r.written, r.refusal, {}};
         }},
        {"follow-up",
         [&](const QString& date) {
             FollowUpInput in;
             in.sourceDocumentKey = source.documentKey;
             in.kind = FollowUpKind::DeferredInvoice;
             in.number = 21;
             in.dateText = date;
             in.startDate = QStringLiteral("__/__/____");
             const DocumentRegistrationResult r = RegisterFollowUp(in, [](int, int) { return false; });
             return Answer{r.written, r.refusal, {}};
         }},
        {"summary invoice",
         [&](const QString& date) {
             SummaryInvoiceRequest request = summary;
             request.number = 22;
             request.dateText = date;
             const SummaryInvoiceResult r = SummaryInvoiceTest::Invoice(request);
             return Answer{r.written, r.refusal, {}};
         }},
        {"counter document",
         [&](const QString& date) {
             CounterDocument sale = Sale(5, {{"A1", 1, 2}});
             sale.dateText = date;
             const CounterRegistrationResult r = RegisterCounterDocument(sale, CounterVat());
             return Answer{r.written, {}, r.refusal};
         }},
        {"counter document revised",
         [&](const QString& date) {
             CounterDocument revised = Sale(4, {{"A2", 2, 3}});
             revised.dateText = date;
             const CounterRegistrationResult r =
                 RegisterCounterDocument(revised, CounterVat(), CounterRevision{counter.documentKey, 4});
             return Answer{r.written, {}, r.refusal};
         }},
    };
    QStringList dates = testsupport::DatesNeverStored();
    dates << testsupport::DateOutsideTheWorkingYear();
    for (const Registration& r : registrations) {
        for (const QString& date : dates) {
            SCOPED_TRACE(std::string(r.name) + " " + date.toStdString());
            messages->Clear();
            const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
            const Answer a = r.registers(date);
            EXPECT_FALSE(a.written);
            if (a.refusal) {
                // Shown by the window's own check, or handed back to be shown.
                EXPECT_EQ(a.refusal->focus, DocumentRefusal::Focus::Date);
                EXPECT_EQ(a.refusal->shown ? messages->Texts().value(0) : a.refusal->text, InvalidDateMessage());
                EXPECT_EQ(messages->Count(), a.refusal->shown ? 1 : 0);
            } else {
                EXPECT_EQ(a.text, InvalidDateMessage());
            }
            EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
        }
    }

    // 29 February of 2024 is a date of the working year: each registers.
    for (const Registration& r : registrations) {
        SCOPED_TRACE(r.name);
        const Answer a = r.registers(testsupport::LeapDay());
        EXPECT_TRUE(a.written) << (a.refusal ? a.refusal->text : a.text).toStdString();
    }
    int leapDated = 0;
    for (const auto& [id, d] : Documents())
        for (const std::string* slot : {&d.DateSlot1, &d.DateSlot2, &d.DateSlot3, &d.DateSlot4, &d.DateSlot5,
                                        &d.DateSlot6, &d.DateSlot7, &d.DateSlot8, &d.DateSlot9, &d.DateSlot10,
                                        &d.DateSlot11, &d.DateSlot12})
            leapDated += *slot == "20240229";
    EXPECT_EQ(leapDated, 7);  // the six documents, and the note marked with the summary invoice's date
}

}  // namespace

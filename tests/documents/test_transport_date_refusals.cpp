// The transport start date ("Data trasporto") is stored with the transport
// data by the document, its revision, the follow-up and the reprint. One
// that is no date of the working year (a day or month that does not exist,
// a date typed in part, another year) is refused by each registration
// before anything is written, with the field's message and the focus on it.
// None typed (the bare mask) is no date and passes; 29 February 2024 is
// stored.
#include "counter_document_fixture.h"

#include "archive_snapshot.h"
#include "common/Dates.h"
#include "documents/DocumentReprint.h"
#include "documents/DocumentRevision.h"
#include "refused_dates.h"

#include <functional>

namespace {

class TransportDateRefusalTest : public CounterDocumentTest {};

TEST_F(TransportDateRefusalTest, EveryRegistrationOfTheTransportDataRefusesADateItCannotStore)
{
    // A delivery note to follow up and reprint, another to revise.
    const auto note = [](int number) {
        DocumentDraft d = Draft(DocumentKind::DeliveryNote, number, "ROSSI MARIO SRL");
        d.Date = "10/02/2024";
        Line(d, 1, "A1", 3, 12.5, "22");
        Summarise(d);
        return d;
    };
    const DocumentRegistrationResult source = Register(note(7));
    ASSERT_TRUE(source.written);
    ASSERT_TRUE(Register(note(8)).written);

    struct Answer {
        bool written;
        std::optional<DocumentRefusal> refusal;  // none from the reprint's rewrite
    };
    const auto invoice = [](int number, const QString& start) {
        DocumentDraft d = Draft(DocumentKind::AccompanyingInvoice, number, "ROSSI MARIO SRL");
        Line(d, 1, "A1", 2, 12.5, "22");
        Summarise(d);
        d.Date = "12/03/2024";
        d.TransportStartDate = start.toStdString();
        return d;
    };
    struct Registration {
        const char* name;
        std::function<Answer(const QString& start)> registers;
    };
    const Registration registrations[] = {
        {"document",
         [&](const QString& start) {
             const DocumentRegistrationResult r = Register(invoice(12, start));
             return Answer{r.written, r.refusal};
         }},
        {"prepared document",
         [&](const QString& start) {
             const DocumentDraft d = invoice(13, start);
             const DocumentRegistrationResult r = RegisterPreparedDocument(
                 PreparedInvoice(d, QString::fromStdString(d.Date)), [](int, int) { return false; });
             return Answer{r.written, r.refusal};
         }},
        {"revision",
         [&](const QString& start) {
             const RevisionFound found = FindDocumentForRevision(DocumentKind::DeliveryNote, 8);
             EXPECT_EQ(found.refusal, RevisionRefusalKind::None);
             DocumentDraft d = DraftOfStoredDocument(DocumentKind::DeliveryNote, found.record,
                                                     Draft(DocumentKind::DeliveryNote, 8, "").VatTable);
             d.TransportStartDate = start.toStdString();
             const DocumentRegistrationResult r = RegisterDocumentRevision(d, found.documentKey);
             return Answer{r.written, r.refusal};
         }},
        {"follow-up",
         [&](const QString& start) {
             FollowUpInput in;
             in.sourceDocumentKey = source.documentKey;
             in.kind = FollowUpKind::DeferredInvoice;
             in.number = 21;
             in.dateText = QStringLiteral("12/03/2024");
             in.startDate = start;
             const DocumentRegistrationResult r = RegisterFollowUp(in, [](int, int) { return false; });
             return Answer{r.written, r.refusal};
         }},
        {"reprint",
         [&](const QString& start) {
             ShipmentFields f;
             f.startDate = start;
             return Answer{RewriteReprintDocument(source.documentKey, f), std::nullopt};
         }},
    };

    // The dates the field refuses, as the window hands them on: the bare mask
    // is no date (none typed), so every other text it may hold is tried.
    QStringList dates;
    for (const QString& date : testsupport::DatesNeverStored())
        if (date != QLatin1String("__/__/____")) dates << date;
    dates << testsupport::DateOutsideTheWorkingYear() << QStringLiteral("31/02/") << QStringLiteral("15/03/____");
    for (const Registration& r : registrations) {
        for (const QString& date : dates) {
            SCOPED_TRACE(std::string(r.name) + " " + date.toStdString());
            messages->Clear();
            const testsupport::ArchiveSnapshot before = testsupport::SnapshotArchives(DataFolder);
            const Answer a = r.registers(date);
            EXPECT_FALSE(a.written);
            if (std::string(r.name) != "reprint") {
                EXPECT_TRUE(a.refusal.has_value());
                if (a.refusal) {
                    EXPECT_EQ(a.refusal->focus, DocumentRefusal::Focus::TransportDate);
                    EXPECT_EQ(a.refusal->text, InvalidDateMessage());
                    EXPECT_FALSE(a.refusal->shown);
                }
            }
            EXPECT_EQ(messages->Count(), 0);
            EXPECT_EQ(testsupport::ChangedArchives(before, testsupport::SnapshotArchives(DataFolder)), "");
        }
    }

    // 29 February 2024 is a date of the working year: each stores it.
    for (const Registration& r : registrations) {
        SCOPED_TRACE(r.name);
        const Answer a = r.registers(testsupport::LeapDay());
        EXPECT_TRUE(a.written) << (a.refusal ? a.refusal->text.toStdString() : std::string());
    }
    int leapStarts = 0;
    for (const auto& [id, d] : Documents()) leapStarts += d.ShipStartDate == "20240229";
    EXPECT_EQ(leapStarts, 4);  // the two invoices, the note revised and the note followed up and reprinted
}

// None typed, the field empty or its bare mask, is no date: the document is
// registered without a transport date.
TEST_F(TransportDateRefusalTest, NoTransportDateIsNoDateToRefuse)
{
    int number = 30;
    for (const char* none : {"__/__/____", ""}) {
        SCOPED_TRACE(none);
        DocumentDraft d = Draft(DocumentKind::AccompanyingInvoice, number++, "ROSSI MARIO SRL");
        Line(d, 1, "A1", 1, 10, "22");
        Summarise(d);
        d.Date = "12/03/2024";
        d.TransportStartDate = none;
        const DocumentRegistrationResult r = Register(d);
        EXPECT_TRUE(r.written) << (r.refusal ? r.refusal->text.toStdString() : std::string());
    }
}

}  // namespace

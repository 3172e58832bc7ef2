// Revisions from several processes: one document is revised by one
// workstation at a time, and a process killed while it registers a revision
// leaves the document whole, as it was or as revised. The children are this
// test program started again with their role in the environment.
#include "registration_fixture.h"

#include "documents/DocumentRevision.h"
#include "warehouse/StockRebuild.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>

namespace {

// Parent and children are separate processes that share no variables, so both sides find the
// invoice by this fixed number in the archives.
constexpr int kRevisedInvoice = 4;

// The invoice in one of its two shapes: A1 x 3 and A2 x 2, or A1 x 5,
// A2 x 1 and A1 again x 1.
void ShapeInvoice(DocumentDraft& d, int shape)
{
    for (int i = 1; i <= kDraftLineCount; ++i) d.Lines[i] = DocumentLine{};
    if (shape % 2 == 0) {
        RegistrationTest::Line(d, 1, "A1", 3, 12.5, "22");
        RegistrationTest::Line(d, 2, "A2", 2, 7, "0");
    } else {
        RegistrationTest::Line(d, 1, "A1", 5, 12.5, "22");
        RegistrationTest::Line(d, 2, "A2", 1, 7, "0");
        // A1 stands on two lines, so this shape needs two movements for one article, 5 and 1, and
        // its article total must take in both.
        RegistrationTest::Line(d, 3, "A1", 1, 10, "22");
    }
    RegistrationTest::Summarise(d);
}

DocumentDraft ShapedInvoice(int shape)
{
    DocumentDraft d = RegistrationTest::Draft(DocumentKind::AccompanyingInvoice, kRevisedInvoice, "ROSSI MARIO SRL");
    ShapeInvoice(d, shape);
    return d;
}

// One revision as the window makes it: hold, load, change, register, let go.
bool ReviseOnce(int shape)
{
    // Declared before the load so that the hold spans the whole revision, registration included.
    // The key found under it is the one registered, which rewrites the same record.
    DocumentRevisionLock hold;
    const RevisionFound found = TakeDocumentForRevision(hold, DocumentKind::AccompanyingInvoice, kRevisedInvoice);
    if (found.refusal != RevisionRefusalKind::None) return false;
    // The blank offer numbered 0 serves only for its VAT table; nothing else of it reaches the
    // invoice.
    DocumentDraft d = DraftOfStoredDocument(DocumentKind::AccompanyingInvoice, found.record,
                                            RegistrationTest::Draft(DocumentKind::Offer, 0, "").VatTable);
    ShapeInvoice(d, shape);
    return RegisterDocumentRevision(d, found.documentKey).written;
}

// The name passed to Spawn must match the test below, and the two variables must match those it
// reads, or the child skips instead of playing its role.
testsupport::Workstation StartRevisionChild(const std::string& role, const std::string& folder)
{
    return testsupport::Workstation::Spawn("DocumentRevisionChild.Run",
                                           {"ZUNDO_REVISION_CHILD=" + role, "ZUNDO_REVISION_FOLDER=" + folder});
}

// In an ordinary run the variables are unset and this test skips. With a role it never returns: it
// leaves through _exit, with 20 for a refused hold, 21 for a failed revision and 3 for an unknown
// role.
TEST(DocumentRevisionChild, Run)
{
    const char* role = std::getenv("ZUNDO_REVISION_CHILD");
    const char* folder = std::getenv("ZUNDO_REVISION_FOLDER");
    if (!role || !folder) GTEST_SKIP() << "started by the revision process tests only";
    ScriptedMessages quiet;
    RegistrationTest::OpenChildCompany(folder);
    const std::string r = role;
    if (r == "hold") {
        DocumentRevisionLock hold;
        const RevisionFound found =
            TakeDocumentForRevision(hold, DocumentKind::AccompanyingInvoice, kRevisedInvoice);
        if (found.refusal != RevisionRefusalKind::None) _exit(20);
        // Sent only once the hold is taken, so a parent that has seen the mark can count on the
        // document being held.
        testsupport::TellParent('s');
        std::this_thread::sleep_for(std::chrono::seconds(60));  // held until the test kills it
        _exit(0);
    }
    if (r == "revise") {
        testsupport::TellParent('s');
        // Starts at 1 because the parent registers shape 0: the first revision then changes the
        // lines, and each later one flips them again. The loop ends only by a kill or a failed
        // revision.
        for (int shape = 1;; ++shape) {
            if (!ReviseOnce(shape)) _exit(21);
            testsupport::TellParent('w');
        }
    }
    _exit(3);
}

class DocumentRevisionProcessesTest : public RegistrationTest {
protected:

    // The invoice whole in one of its shapes: its movements, register rows,
    // due date and the article totals agree with its record.
    void ExpectInvoiceWhole()
    {
        const auto found = FindDocumentBySlot(6, kRevisedInvoice);
        ASSERT_TRUE(found);
        const DocumentRecord& x = found->record;
        // A third line exists only in the odd shape, so the stored record itself tells which shape
        // to expect: a kill may leave either one.
        const int lines = x.LineCodes[3].empty() ? 2 : 3;
        const DocumentDraft shape = ShapedInvoice(lines == 2 ? 0 : 1);
        const auto mm = Movements();
        int movements = 0;
        // Movements carry the plain number, "4", while the VAT rows and due dates below are
        // matched by the five-digit form, "00004".
        for (const auto& [key, m] : mm) movements += m.DocumentNumber == std::to_string(kRevisedInvoice);
        EXPECT_EQ(movements, lines) << "movements of another shape left behind";
        for (int e = 1; e <= lines; ++e) {
            EXPECT_EQ(x.LineCodes[e], shape.Lines[e].Code);
            EXPECT_EQ(x.LineQuantities[e], shape.Lines[e].Quantity);
            // With the count above this works both ways: each line finds its own movement, and no
            // movement is left over from the other shape.
            ASSERT_EQ(mm.count(x.LineMovementKeys[e]), 1u) << "a line without its movement";
            EXPECT_EQ(mm.at(x.LineMovementKeys[e]).ArticleCode, x.LineCodes[e]);
            EXPECT_EQ(mm.at(x.LineMovementKeys[e]).Quantity, x.LineQuantities[e]);
        }
        double taxable = 0, vat = 0;
        int rows = 0;
        for (const SalesVatRecord& v : VatRows()) {
            if (v.InvoiceNumber != FiveDigitKey(kRevisedInvoice).toStdString()) continue;
            EXPECT_EQ(v.RegistrationId, x.SalesRegistrationId) << "rows of another registration left behind";
            taxable += v.Taxable;
            vat += v.VatAmount;
            ++rows;
        }
        EXPECT_EQ(rows, 2);
        EXPECT_NEAR(taxable, shape.Totals.TaxableTotal, 0.001);
        EXPECT_NEAR(vat, shape.Totals.VatTotal, 0.001);
        int due = 0;
        for (const CustomerDueDateRecord& d : DueDates()) {
            if (d.DocumentNumber != FiveDigitKey(kRevisedInvoice).toStdString()) continue;
            ++due;
            EXPECT_NEAR(d.Amount, shape.Totals.DocumentTotal, 0.001);
        }
        EXPECT_EQ(due, 1);
        // Read before the rebuild, which writes the totals anew; comparing afterwards shows
        // whether the revision's own updates had already brought them to the same figures.
        const auto articles = All<ArticleRecord>("ma");
        ASSERT_TRUE(RebuildArticleTotals().written);
        EXPECT_EQ(All<ArticleRecord>("ma"), articles) << "article totals out of line with the movements";
    }
};

TEST_F(DocumentRevisionProcessesTest, OneWorkstationRevisesADocumentAtATime)
{
    ASSERT_TRUE(Register(ShapedInvoice(0)).written);
    ReleaseCompany();
    auto child = StartRevisionChild("hold", folder);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitForMark('s'));
    ReopenCompany();

    DocumentRevisionLock hold;
    RevisionFound here = TakeDocumentForRevision(hold, DocumentKind::AccompanyingInvoice, kRevisedInvoice);
    EXPECT_EQ(here.refusal, RevisionRefusalKind::Held);
    // A refused take leaves the lock empty, so the same object can try again once the child is
    // dead.
    EXPECT_TRUE(hold.HeldKey().isEmpty());
    // A second window of this workstation is refused while the first holds it.
    ReleaseCompany();
    // The child dies without calling Release, so the take that follows succeeds only if the hold
    // ends with its process.
    child.KillAfter(std::chrono::milliseconds(0));
    ReopenCompany();
    here = TakeDocumentForRevision(hold, DocumentKind::AccompanyingInvoice, kRevisedInvoice);
    EXPECT_EQ(here.refusal, RevisionRefusalKind::None);
    // A separate lock object in the same process: the hold belongs to the window, not to the
    // workstation as a whole.
    DocumentRevisionLock otherWindow;
    EXPECT_EQ(TakeDocumentForRevision(otherWindow, DocumentKind::AccompanyingInvoice, kRevisedInvoice).refusal,
              RevisionRefusalKind::Held);
    hold.Release();
    EXPECT_EQ(TakeDocumentForRevision(otherWindow, DocumentKind::AccompanyingInvoice, kRevisedInvoice).refusal,
              RevisionRefusalKind::None);
}

TEST_F(DocumentRevisionProcessesTest, AKilledRevisionLeavesTheDocumentWhole)
{
    ASSERT_TRUE(Register(ShapedInvoice(0)).written);
    // The delays differ so that kills can fall at different points of a revision. The check
    // accepts either shape but no mixture of the two.
    KillAtEachDelay({40, 120, 230, 360, 500}, [&] { return StartRevisionChild("revise", folder); },
                    [&] { ExpectInvoiceWhole(); });
}

}  // namespace

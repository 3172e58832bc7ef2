// An article deleted on another workstation while a document naming it is
// being typed: the registration refuses it naming the article, nothing
// written; and a deletion while a registration moving the article is under
// way waits for it, then finds the article moved and refuses. The other
// workstation is this test program started again.
#include "registration_fixture.h"

#include "accounts/AccountDeletionChecks.h"
#include "documents/CounterDocument.h"
#include "warehouse/Articles.h"
#include "warehouse/StockMovementWrite.h"

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace {

testsupport::Workstation StartDeleter(const std::string& folder, const std::string& what = "article")
{
    return testsupport::Workstation::Spawn("DocumentDeletedMeanwhileChild.Run",
                                           {"ZUNDO_DELETER_FOLDER=" + folder, "ZUNDO_DELETER_WHAT=" + what});
}

// The other workstation: deletes article "A9" and ends with the outcome
// (10 + ArticleDeletion), telling 's' just before it asks and 'd' when the
// deletion has answered; or ("account") deletes the customer ROSSI MARIO
// SRL (10 + DeletionRefusal).
TEST(DocumentDeletedMeanwhileChild, Run)
{
    const char* folder = std::getenv("ZUNDO_DELETER_FOLDER");
    const char* what = std::getenv("ZUNDO_DELETER_WHAT");
    if (!folder || !what) GTEST_SKIP() << "started by the deleted-article tests only";
    ScriptedMessages quiet;
    RegistrationTest::OpenChildCompany(folder);
    testsupport::TellParent('s');
    if (std::string(what) == "account") _exit(10 + int(DeleteAccount(QStringLiteral("00060"))));
    const ArticleDeletion outcome = DeleteArticle(QStringLiteral("A9"));
    testsupport::TellParent('d');
    _exit(10 + int(outcome));
}

class DocumentDeletedMeanwhileTest : public RegistrationTest {
protected:
    void SetUp() override
    {
        RegistrationTest::SetUp();
        AddArticle("A9", "ARTICOLO NUOVO", "FERR", "22", 0);  // no quantity: it may be deleted
    }

    // A delivery note to ROSSI MARIO SRL: "A1" on line 1, "A9" on line 3.
    static DocumentDraft NoteOfA9(int number)
    {
        DocumentDraft d = Draft(DocumentKind::DeliveryNote, number, "ROSSI MARIO SRL");
        Line(d, 1, "A1", 1, 12.5, "22");
        Line(d, 3, "A9", 2, 4, "22");
        Summarise(d);
        return d;
    }

    // The other workstation deletes "A9" (or the customer) now: its outcome.
    int DeleteOnTheOther(const std::string& what = "article")
    {
        ReleaseCompany();
        auto other = StartDeleter(folder, what);
        EXPECT_TRUE(other.started());
        const int code = testsupport::ExitCode(other.Wait());
        ReopenCompany();
        return code;
    }
};

TEST_F(DocumentDeletedMeanwhileTest, ADeliveryNoteOfAnArticleDeletedMeanwhileIsRefusedNamingIt)
{
    ASSERT_EQ(DeleteOnTheOther(), 10 + int(ArticleDeletion::Deleted));
    const auto movementsBefore = Movements();
    const double a1Unloaded = Article("A1").UnloadQuantity;
    messages->Clear();

    const DocumentRegistrationResult r = RegisterDocument(NoteOfA9(7), [](int, int) { return true; });
    EXPECT_FALSE(r.written);
    ASSERT_TRUE(r.refusal.has_value());
    EXPECT_EQ(r.refusal->text, "L'articolo A9 è stato cancellato su un'altra postazione");
    EXPECT_EQ(r.refusal->focus, DocumentRefusal::Focus::Line);
    EXPECT_EQ(r.refusal->line, 3);
    // Nothing stored, no engine error shown.
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(Movements().size(), movementsBefore.size());
    EXPECT_DOUBLE_EQ(Article("A1").UnloadQuantity, a1Unloaded);
    EXPECT_TRUE(Article("A9").Code.empty()) << "the deleted article made again";
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0);

    // The warehouse's own movement of the deleted article: refused the same way.
    StockMovementRecord m;
    m.MovementType = "ca";
    m.MovementDate = "20240310";
    m.ArticleCode = "A9";
    m.Quantity = 1;
    const StockMovementResult moved = RegisterStockMovement(m);
    EXPECT_FALSE(moved.written);
    EXPECT_TRUE(moved.articleRefused);
    EXPECT_EQ(moved.refusal, "L'articolo A9 è stato cancellato su un'altra postazione");
    EXPECT_EQ(Movements().size(), movementsBefore.size());
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(DocumentDeletedMeanwhileTest, ADeletionWaitsForARegistrationUnderWayAndThenRefuses)
{
    // This workstation is between its check and its commit of a note of "A9":
    // it holds the article's lock, as every registration moving it does.
    OpenMa();
    auto held = std::make_unique<testsupport::KeyHeldHere>("ma", "A9");
    ASSERT_EQ(held->status(), 0);
    ReleaseCompany();
    auto other = StartDeleter(folder);
    ASSERT_TRUE(other.started());
    ASSERT_TRUE(other.WaitForMark('s'));
    // The deletion waits for the lock: it has not ended within a second.
    EXPECT_FALSE(other.WaitForMark('d', std::chrono::milliseconds(1000)))
        << "the deletion did not wait for the registration under way";
    ReopenCompany();
    const DocumentRegistrationResult r = RegisterDocument(NoteOfA9(8), [](int, int) { return true; });
    EXPECT_TRUE(r.written);
    held.reset();
    CloseMa();
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 10 + int(ArticleDeletion::HasQuantities));
    // The note, its movements and the article it moved all stand.
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Article("A9").Code, "A9");
    EXPECT_DOUBLE_EQ(Article("A9").UnloadQuantity, 2);
}

// The customer of a delivery note deleted on another workstation after the
// note was loaded for its invoice: the follow-up refuses as the window does
// for such a source, nothing written.
TEST_F(DocumentDeletedMeanwhileTest, AFollowUpOfACustomerDeletedMeanwhileIsRefused)
{
    DocumentDraft d = Draft(DocumentKind::DeliveryNote, 3, "ROSSI MARIO SRL");
    Line(d, 1, "A1", 1, 12.5, "22");
    Summarise(d);
    const DocumentRegistrationResult note = RegisterDocument(d, [](int, int) { return true; });
    ASSERT_TRUE(note.written);
    const auto chainBefore = Documents();
    ASSERT_EQ(DeleteOnTheOther("account"), 10 + int(DeletionRefusal::None));
    messages->Clear();

    FollowUpInput in;
    in.sourceDocumentKey = note.documentKey;
    in.kind = FollowUpKind::DeferredInvoice;
    in.number = 1;
    in.dateText = QStringLiteral("12/03/2024");
    const DocumentRegistrationResult invoice = RegisterFollowUp(in, [](int, int) { return true; });
    EXPECT_FALSE(invoice.written);
    ASSERT_TRUE(invoice.refusal.has_value());
    EXPECT_EQ(invoice.refusal->text, "Non è stato trovato il cliente/forn. corrispondente nel piano dei conti");
    EXPECT_TRUE(VatRows().empty());
    EXPECT_TRUE(DueDates().empty());
    EXPECT_EQ(Documents().at(note.documentKey.toStdString()).NumberSlot6, "");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0);
}

}  // namespace

// Revising an issued document: what the revision leaves in the archives is
// what a fresh registration of the revised document leaves, and nothing is
// written before "&Registra" or when the revision is refused.
#include "registration_fixture.h"

#include "documents/DocumentComputations.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentRevision.h"
#include "warehouse/StockRebuild.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace {

class DocumentRevisionTest : public RegistrationTest {
protected:
    void SetUp() override
    {
        RegistrationTest::SetUp();
        if (HasFatalFailure()) return;
        AddArticle("A3", "TASSELLO", "FERR", "10", 20);
    }

    static const char* AccountOf(DocumentKind kind)
    {
        return KindInfo(kind).Party == DocumentParty::Supplier ? "ROSSETTI SPA" : "ROSSI MARIO SRL";
    }

    // The document first issued: A1 x 3 and A2 x 2, a text line between.
    static DocumentDraft Issued(DocumentKind kind, int number)
    {
        DocumentDraft d = Draft(kind, number, AccountOf(kind));
        Line(d, 1, "A1", 3, 12.5, "22");
        d.Lines[2].Code = "*";
        d.Lines[2].Description = "Consegna al piano";
        Line(d, 3, "A2", 2, 7, "0");
        Summarise(d);
        return d;
    }

    // The revised document: A1 x 5 at another price, the text line kept,
    // A2 replaced by A3 x 4, a new line of A2 x 1.
    static DocumentDraft Revised(DocumentKind kind, int number)
    {
        DocumentDraft d = Draft(kind, number, AccountOf(kind));
        Line(d, 1, "A1", 5, 11, "22");
        d.Lines[2].Code = "*";
        d.Lines[2].Description = "Consegna al piano";
        Line(d, 3, "A3", 4, 2.5, "10");
        Line(d, 4, "A2", 1, 7, "0");
        Summarise(d);
        return d;
    }

    // As the operator does it in the window: the stored document loaded and
    // changed line by line into the revised one.
    static DocumentDraft LoadedAndChanged(DocumentKind kind, int number, QString& key)
    {
        const RevisionFound found = FindDocumentForRevision(kind, number);
        EXPECT_EQ(found.refusal, RevisionRefusalKind::None);
        key = found.documentKey;
        DocumentDraft d = DraftOfStoredDocument(kind, found.record, Draft(kind, number, "").VatTable);
        d.Lines[1].Quantity = 5;
        d.Lines[1].Price = 11;
        ComputeLineAmount(d.Lines[1]);
        d.Lines[3].Code = "A3";
        d.Lines[3].Description = "Riga A3";
        d.Lines[3].Quantity = 4;
        d.Lines[3].Price = 2.5;
        d.Lines[3].VatCode = "10";
        ComputeLineAmount(d.Lines[3]);
        Line(d, 4, "A2", 1, 7, "0");
        Summarise(d);
        return d;
    }

    static std::vector<StockMovementRecord> MovementsOfNumber(int number)
    {
        std::vector<StockMovementRecord> out;
        for (auto& [k, m] : Movements()) {
            if (m.DocumentNumber != std::to_string(number)) continue;
            StockMovementRecord n = m;
            n.DocumentNumber.clear();
            out.push_back(n);
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return std::tie(a.ArticleCode, a.Quantity) < std::tie(b.ArticleCode, b.Quantity);
        });
        return out;
    }

    static std::vector<SalesVatRecord> VatRowsOfNumber(int number)
    {
        std::vector<SalesVatRecord> out;
        for (SalesVatRecord r : VatRows()) {
            if (r.InvoiceNumber != FiveDigitKey(number).toStdString()) continue;
            r.InvoiceNumber.clear();
            r.DateNumberKey.clear();
            r.RegistrationId.clear();
            out.push_back(r);
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.VatCode < b.VatCode; });
        return out;
    }

    static std::vector<CustomerDueDateRecord> DueDatesOfNumber(int number)
    {
        std::vector<CustomerDueDateRecord> out;
        for (CustomerDueDateRecord r : DueDates()) {
            if (r.DocumentNumber != FiveDigitKey(number).toStdString()) continue;
            r.DocumentNumber.clear();
            out.push_back(r);
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.DueDate < b.DueDate; });
        return out;
    }

    // The record of the document numbered `number` of `kind`, without what
    // only tells one registration from another.
    static DocumentRecord RecordOfNumber(DocumentKind kind, int number)
    {
        const int slot = KindInfo(kind).Slot;
        for (auto& [k, r] : Documents()) {
            if (NumberSlot(r, slot) != FiveDigitKey(number).toStdString()) continue;
            DocumentRecord n = r;
            NumberSlot(n, slot).clear();
            n.SalesRegistrationId.clear();
            for (auto& key : n.LineMovementKeys) key.clear();
            return n;
        }
        ADD_FAILURE() << "no document " << number;
        return DocumentRecord{};
    }

    // The articles' totals agree with the movements and pending documents.
    static void ExpectTotalsEqualRebuild()
    {
        const auto before = All<ArticleRecord>("ma");
        ASSERT_TRUE(RebuildArticleTotals().written);
        EXPECT_EQ(All<ArticleRecord>("ma"), before);
    }
};

// Every kind of the window: the document registered as number 2 and revised
// leaves the archives as the revised document registered fresh as number 1.
TEST_F(DocumentRevisionTest, RevisionLeavesWhatAFreshRegistrationLeaves)
{
    ReadBufferParam.CreditNoteDueDates = 1;
    const DocumentKind kinds[] = {DocumentKind::Offer,         DocumentKind::OrderConfirmation,
                                  DocumentKind::DeliveryNote,  DocumentKind::ReturnNote,
                                  DocumentKind::AccompanyingInvoice, DocumentKind::CreditNote,
                                  DocumentKind::SupplierOrder, DocumentKind::GoodsReceipt,
                                  DocumentKind::InternalUnload};
    for (DocumentKind kind : kinds) {
        SCOPED_TRACE(KindInfo(kind).Code);
        const int fresh = 10 + 2 * static_cast<int>(kind);
        const int revised = fresh + 1;
        ASSERT_TRUE(Register(Revised(kind, fresh)).written);
        ASSERT_TRUE(Register(Issued(kind, revised)).written);

        const auto documentsBefore = Documents().size();
        QString key;
        const DocumentDraft changed = LoadedAndChanged(kind, revised, key);
        const DocumentRegistrationResult r = RegisterDocumentRevision(changed, key);
        ASSERT_TRUE(r.written) << r.status;
        EXPECT_EQ(r.documentKey, key);
        EXPECT_EQ(Documents().size(), documentsBefore);  // rewritten in place

        EXPECT_EQ(RecordOfNumber(kind, revised), RecordOfNumber(kind, fresh));
        EXPECT_EQ(MovementsOfNumber(revised), MovementsOfNumber(fresh));
        EXPECT_EQ(VatRowsOfNumber(revised), VatRowsOfNumber(fresh));
        EXPECT_EQ(DueDatesOfNumber(revised), DueDatesOfNumber(fresh));
        const bool sales = kind == DocumentKind::AccompanyingInvoice || kind == DocumentKind::CreditNote;
        EXPECT_EQ(VatRowsOfNumber(revised).empty(), !sales);
        EXPECT_EQ(DueDatesOfNumber(revised).empty(), !sales);
        EXPECT_EQ(MovementsOfNumber(revised).size(), *KindInfo(kind).MovementType ? 3u : 0u);
        ExpectTotalsEqualRebuild();
    }
}

// An internal unload moves its lines net of VAT cut to the cent, as the
// counter documents do, when registered and when revised; the article's
// unloaded value grows by exactly the movement's value.
TEST_F(DocumentRevisionTest, InternalUnloadMovesTheValueNetOfVatCutToTheCent)
{
    DocumentDraft d = Draft(DocumentKind::InternalUnload, 7, "ROSSI MARIO SRL");
    Line(d, 1, "A1", 1, 10, "22");    // 8,196...
    Line(d, 2, "A3", 1, 12.20, "22");  // 10,00 exactly
    Summarise(d);
    ASSERT_TRUE(Register(d).written);
    const auto values = [] {
        std::map<std::string, double> out;
        for (const StockMovementRecord& m : MovementsOfNumber(7)) out[m.ArticleCode] = m.Value;
        return out;
    };
    const std::map<std::string, double> expected{{"A1", 8.19}, {"A3", 10.00}};
    EXPECT_EQ(values(), expected);

    const RevisionFound found = FindDocumentForRevision(DocumentKind::InternalUnload, 7);
    ASSERT_EQ(found.refusal, RevisionRefusalKind::None);
    const DocumentDraft loaded =
        DraftOfStoredDocument(DocumentKind::InternalUnload, found.record, Draft(DocumentKind::InternalUnload, 7, "").VatTable);
    ASSERT_TRUE(RegisterDocumentRevision(loaded, found.documentKey).written);
    EXPECT_EQ(values(), expected);
    EXPECT_DOUBLE_EQ(Article("A1").UnloadValue, 8.19);
    EXPECT_DOUBLE_EQ(Article("A3").UnloadValue, 10.00);
    ExpectTotalsEqualRebuild();
}

// Loading reads only: whatever the window does afterwards, nothing changes
// until the revision is registered.
TEST_F(DocumentRevisionTest, LoadingWritesNothing)
{
    ASSERT_TRUE(Register(Issued(DocumentKind::AccompanyingInvoice, 4)).written);
    const auto documents = Documents();
    const auto movements = Movements();
    const auto articles = All<ArticleRecord>("ma");
    const auto vat = VatRows().size();
    const auto due = DueDates().size();
    QString key;
    const DocumentDraft changed = LoadedAndChanged(DocumentKind::AccompanyingInvoice, 4, key);
    EXPECT_EQ(changed.AccountName, "ROSSI MARIO SRL");
    EXPECT_EQ(changed.Date, "10/03/2024");
    EXPECT_EQ(Documents(), documents);
    EXPECT_EQ(Movements(), movements);
    EXPECT_EQ(All<ArticleRecord>("ma"), articles);
    EXPECT_EQ(VatRows().size(), vat);
    EXPECT_EQ(DueDates().size(), due);
}

// The stored lines come back as stored, their amounts not priced again; the
// totals shown are the stored ones.
TEST_F(DocumentRevisionTest, StoredDocumentComesBackAsStored)
{
    DocumentDraft d = Issued(DocumentKind::InternalUnload, 3);
    d.Lines[1].Discount1 = -10;  // a discount typed at the counter, amount kept as typed
    d.Lines[1].Amount = 33.33;
    d.AccountName.clear();
    Summarise(d);
    DocumentRecord stored = BuildDocumentRecord(d, QString(), 0);
    stored.PaymentMethodText = "CONTANTI";
    const DocumentDraft back = DraftOfStoredDocument(DocumentKind::InternalUnload, stored, d.VatTable);
    EXPECT_EQ(back.Lines[1].Discount1, -10);
    EXPECT_DOUBLE_EQ(back.Lines[1].Amount, 33.33);
    EXPECT_EQ(back.Lines[2].Code, "*");
    EXPECT_EQ(back.AccountName, "");
    const DocumentRecord rewritten = RevisedDocumentRecord(stored, back, std::string());
    EXPECT_EQ(rewritten.PaymentMethodText, "CONTANTI");
    EXPECT_EQ(rewritten.LineDiscounts1[1], -10);
    EXPECT_DOUBLE_EQ(rewritten.LineAmounts[1], 33.33);
    EXPECT_EQ(StoredTotalsOf(stored).goodsTotal, stored.GoodsAmountTotal);
}

// The refusals of the number typed, each writing nothing.
TEST_F(DocumentRevisionTest, NumbersThatCannotBeRevised)
{
    ASSERT_TRUE(Register(Issued(DocumentKind::DeliveryNote, 5)).written);
    ASSERT_TRUE(Register(Issued(DocumentKind::DeliveryNote, 6)).written);
    ASSERT_TRUE(Register(Issued(DocumentKind::AccompanyingInvoice, 7)).written);
    // Delivery note 6 invoiced by a deferred invoice numbered 8.
    const auto note = FindDocumentBySlot(4, 6);
    ASSERT_TRUE(note);
    FollowUpInput in;
    in.sourceDocumentKey = note->documentKey;
    in.kind = FollowUpKind::DeferredInvoice;
    in.number = 8;
    in.dateText = QStringLiteral("12/03/2024");
    ASSERT_TRUE(RegisterFollowUp(in, [](int, int) { return false; }).written);
    const auto documents = Documents();

    EXPECT_EQ(FindDocumentForRevision(DocumentKind::DeliveryNote, 0).refusal, RevisionRefusalKind::NotFound);
    EXPECT_EQ(FindDocumentForRevision(DocumentKind::DeliveryNote, 9).refusal, RevisionRefusalKind::NotFound);
    EXPECT_EQ(FindDocumentForRevision(DocumentKind::AccompanyingInvoice, 8).refusal, RevisionRefusalKind::NotFound);
    EXPECT_EQ(FindDocumentForRevision(DocumentKind::DeliveryNote, 6).refusal, RevisionRefusalKind::ChainFollowed);
    EXPECT_EQ(FindDocumentForRevision(DocumentKind::DeliveryNote, 5).refusal, RevisionRefusalKind::None);
    EXPECT_EQ(FindDocumentForRevision(DocumentKind::AccompanyingInvoice, 7).refusal, RevisionRefusalKind::None);

    // A revision loaded before the note was invoiced is refused at "&Registra".
    QString key;
    const DocumentDraft changed = LoadedAndChanged(DocumentKind::DeliveryNote, 5, key);
    FollowUpInput in5 = in;
    in5.sourceDocumentKey = key;
    in5.number = 9;
    ASSERT_TRUE(RegisterFollowUp(in5, [](int, int) { return false; }).written);
    const auto afterFollowUp = Documents();
    const auto movements = Movements();
    const DocumentRegistrationResult r = RegisterDocumentRevision(changed, key);
    EXPECT_FALSE(r.written);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->text, QString::fromUtf8(kRevisionRefusedText));
    EXPECT_EQ(Documents(), afterFollowUp);
    EXPECT_EQ(Movements(), movements);
    EXPECT_NE(Documents(), documents);
}

// An invoice one of whose due dates is paid is not revised: refused at the
// load and, when paid after the load, at "&Registra", with nothing written.
TEST_F(DocumentRevisionTest, PaidDueDatesRefuseTheRevision)
{
    ASSERT_TRUE(Register(Issued(DocumentKind::AccompanyingInvoice, 4)).written);
    QString key;
    const DocumentDraft changed = LoadedAndChanged(DocumentKind::AccompanyingInvoice, 4, key);
    auto due = All<CustomerDueDateRecord>("sd");
    ASSERT_EQ(due.size(), 1u);
    due[0].second.PaymentDate = "20240401";
    Put("sd", due[0].first, due[0].second);
    EXPECT_EQ(FindDocumentForRevision(DocumentKind::AccompanyingInvoice, 4).refusal,
              RevisionRefusalKind::PaidDueDates);

    const auto documents = Documents();
    const auto movements = Movements();
    const auto articles = All<ArticleRecord>("ma");
    const auto vat = VatRows();
    const DocumentRegistrationResult r = RegisterDocumentRevision(changed, key);
    EXPECT_FALSE(r.written);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->text, QString::fromUtf8(kRevisionPaidText));
    EXPECT_EQ(Documents(), documents);
    EXPECT_EQ(Movements(), movements);
    EXPECT_EQ(All<ArticleRecord>("ma"), articles);
    EXPECT_EQ(VatRows().size(), vat.size());
    EXPECT_EQ(All<CustomerDueDateRecord>("sd").size(), 1u);
}

// Figures the archives cannot hold are refused before anything is written.
TEST_F(DocumentRevisionTest, FiguresPastTheFieldsAreRefused)
{
    ASSERT_TRUE(Register(Issued(DocumentKind::DeliveryNote, 4)).written);
    const auto documents = Documents();
    const auto movements = Movements();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e13}) {
        QString key;
        DocumentDraft changed = LoadedAndChanged(DocumentKind::DeliveryNote, 4, key);
        changed.Lines[1].Quantity = bad;
        changed.Lines[1].Amount = bad;
        const DocumentRegistrationResult r = RegisterDocumentRevision(changed, key);
        EXPECT_FALSE(r.written);
        EXPECT_TRUE(r.refusal);
        EXPECT_EQ(Documents(), documents);
        EXPECT_EQ(Movements(), movements);
    }
}

// What the load tells of the stored document: the lines whose movement is
// gone, and the earlier-year mark of a credit note, which the revision keeps.
TEST_F(DocumentRevisionTest, TheLoadFindsMissingMovementsAndTheEarlierYearMark)
{
    ASSERT_TRUE(Register(Issued(DocumentKind::DeliveryNote, 4)).written);
    const auto note = FindDocumentBySlot(4, 4);
    ASSERT_TRUE(note);
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(EngineName(ArchiveFileName(QStringLiteral("mm"))), 0, 3, h, ArchivePassword), VmxStat::Ok);
        EXPECT_EQ(VmxDelete(h, note->record.LineMovementKeys[3]), VmxStat::Ok);
        VmxClose(h);
    }
    const RevisionFound found = FindDocumentForRevision(DocumentKind::DeliveryNote, 4);
    EXPECT_EQ(found.refusal, RevisionRefusalKind::None);
    EXPECT_EQ(found.missingMovements, QStringList{QStringLiteral("A2")});
    QString key;
    const DocumentDraft changed = LoadedAndChanged(DocumentKind::DeliveryNote, 4, key);
    ASSERT_TRUE(RegisterDocumentRevision(changed, key).written);
    EXPECT_EQ(MovementsOfNumber(4).size(), 3u);  // the revised lines' own, nothing else

    DocumentDraft credit = Issued(DocumentKind::CreditNote, 5);
    credit.CreditNotePreviousYear = true;
    ASSERT_TRUE(Register(credit).written);
    const RevisionFound creditFound = FindDocumentForRevision(DocumentKind::CreditNote, 5);
    EXPECT_TRUE(creditFound.creditNoteEarlierYear);
    EXPECT_TRUE(creditFound.missingMovements.isEmpty());
    DocumentDraft revised = DraftOfStoredDocument(DocumentKind::CreditNote, creditFound.record, credit.VatTable);
    revised.CreditNotePreviousYear = creditFound.creditNoteEarlierYear;
    ASSERT_TRUE(RegisterDocumentRevision(revised, creditFound.documentKey).written);
    const auto rows = VatRowsOfNumber(5);
    ASSERT_EQ(rows.size(), 2u);
    for (const SalesVatRecord& r : rows) EXPECT_EQ(r.EarlierYearFlag, "1");
    EXPECT_FALSE(FindDocumentForRevision(DocumentKind::DeliveryNote, 4).missingMovements.size());
}

// A delivery note that came from an order confirmation: its revision leaves
// the confirmation's committed quantities as the follow-up left them.
TEST_F(DocumentRevisionTest, DeliveryNoteOfAConfirmationKeepsTheChainInLine)
{
    ASSERT_TRUE(Register(Issued(DocumentKind::OrderConfirmation, 3)).written);
    const auto confirmation = FindDocumentBySlot(2, 3);
    ASSERT_TRUE(confirmation);
    FollowUpInput in;
    in.sourceDocumentKey = confirmation->documentKey;
    in.kind = FollowUpKind::DeliveryNote;
    in.number = 12;
    in.dateText = QStringLiteral("12/03/2024");
    ASSERT_TRUE(RegisterFollowUp(in, [](int, int) { return false; }).written);
    ExpectTotalsEqualRebuild();
    const double committedA1 = Article("A1").CommittedQuantity;

    QString key;
    DocumentDraft changed = LoadedAndChanged(DocumentKind::DeliveryNote, 12, key);
    EXPECT_EQ(key, confirmation->documentKey);
    const DocumentRegistrationResult r = RegisterDocumentRevision(changed, key);
    ASSERT_TRUE(r.written) << r.status;
    EXPECT_EQ(Article("A1").CommittedQuantity, committedA1);
    EXPECT_EQ(Article("A1").UnloadQuantity, 5);
    EXPECT_EQ(Article("A3").UnloadQuantity, 4);
    EXPECT_EQ(Article("A2").UnloadQuantity, 1);
    const DocumentRecord after = Documents().at(key.toStdString());
    EXPECT_EQ(after.NumberSlot2, "00003");  // the confirmation stays in the chain
    EXPECT_EQ(after.NumberSlot4, "00012");
    ExpectTotalsEqualRebuild();
}

}  // namespace

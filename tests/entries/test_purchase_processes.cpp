// Purchase registrations from several processes at once, and a registering
// process killed at any moment.
#include "purchase_fixture.h"

#include <QElapsedTimer>
#include <cmath>
#include <csignal>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace purchasefixture;

namespace {

// A document of ROSSETTI SPA registered on 12/03/2024, three rows at 22 %
// (10, 20 and 30 euro taxable), under the protocol the window proposes now.
PurchaseInput ProcessThreeRowPurchase(PurchaseWindow window, const QString& number)
{
    PurchaseInput in;
    in.window = window;
    in.registrationDate = QStringLiteral("12/03/2024");
    in.protocolText = QString::number(Counter("prot1") + 1);
    in.number = number;
    in.documentDate = QStringLiteral("10/03/2024");
    in.party = QStringLiteral("ROSSETTI SPA");
    const char* accounts[] = {"SPESE VARIE", "AFFITTI PASSIVI", "CARBURANTI"};
    for (int r = 0; r < 3; ++r) {
        PurchaseRowInput row;
        row.account = QString::fromUtf8(accounts[r]);
        row.taxable = Currency::FromCents(1000 * (r + 1));
        row.taxableText = FormatAmount(row.taxable);
        row.vatCode = QStringLiteral("22");
        row.vat = Currency::FromCents(220 * (r + 1));
        row.vatText = FormatAmount(row.vat);
        in.total += row.taxable + row.vat;
        in.rows.push_back(row);
    }
    in.totalText = FormatAmount(in.total);
    return in;
}

// One registration of the process `who`, numbered `i`: the protocol proposed
// as the window proposes it, taken again when another process got it first.
bool RegisterFromProcess(int who, int i, PurchaseWindow window)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const PurchaseInput in = ProcessThreeRowPurchase(window, QStringLiteral("P%1-%2").arg(who).arg(i));
        const PurchaseOutcome out = RegisterPurchase(in, {});
        if (out.registered) return true;
        if (!out.refusal || out.refusal->text != QString::fromUtf8("Protocollo già registrato")) {
            if (out.refusal) fprintf(stderr, "refusal: %s\n", qPrintable(out.refusal->text));
            fprintf(stderr, "status %d\n", int(ArchiveStatus));
            return false;
        }
    }
    return false;
}

// Closes the archives of the test process before a fork: each process opens
// its own.
void CloseBeforeFork() { CloseCompanyArchives(); }

}  // namespace

TEST_F(PurchaseTest, TwoProcessesNeverShareAnIdOrAProtocolAndLoseNothing)
{
    CloseBeforeFork();
    constexpr int kPerProcess = 12;
    ReadBufferParam.CreditNoteDueDates = 1;
    std::vector<std::function<int()>> processes;
    for (int k = 0; k < 2; ++k)
        processes.push_back([k] {
            OpenCompanyArchives();
            for (int i = 0; i < kPerProcess; ++i) {
                const PurchaseWindow w = i % 2 ? PurchaseWindow::CreditNote : PurchaseWindow::Invoice;
                if (!RegisterFromProcess(k, i, w)) return 10 + i;
            }
            CloseCompanyArchives();
            return 0;
        });
    const std::vector<int> statuses = testsupport::RunWorkstations(processes);
    for (int k = 0; k < 2; ++k) {
        const int status = statuses[std::size_t(k)];
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << k << " status " << status;
    }
    OpenCompanyArchives();

    std::map<std::string, std::set<std::string>> protocolsById;
    std::map<std::string, std::set<std::string>> idsByProtocol;
    std::map<std::string, int> rowsById;
    std::set<std::string> documents;
    for (const auto& [key, row] : All<PurchaseVatRecord>("ia")) {
        protocolsById[row.RegistrationId].insert(row.Protocol);
        idsByProtocol[row.Protocol].insert(row.RegistrationId);
        ++rowsById[row.RegistrationId];
        documents.insert(row.InvoiceNumber);
    }
    EXPECT_EQ(rowsById.size(), 2u * kPerProcess);
    EXPECT_EQ(documents.size(), 2u * kPerProcess);
    for (const auto& [id, n] : rowsById) EXPECT_EQ(n, 3) << id;
    for (const auto& [id, protocols] : protocolsById) EXPECT_EQ(protocols.size(), 1u) << id;
    for (const auto& [protocol, ids] : idsByProtocol) EXPECT_EQ(ids.size(), 1u) << protocol;
    EXPECT_EQ(Counter("prot1"), 2 * kPerProcess);
    std::map<std::string, int> typedById;
    for (const auto& [key, row] : All<EntryRowRecord>("tt")) ++typedById[row.RegistrationId];
    EXPECT_EQ(typedById.size(), 2u * kPerProcess);
    for (const auto& [id, n] : typedById) EXPECT_EQ(n, 3) << id;
    // One due date per invoice and per credit note.
    std::set<std::string> dueDocuments;
    for (const auto& [key, due] : All<SupplierDueDateRecord>("sf")) dueDocuments.insert(due.DocumentNumber);
    EXPECT_EQ(dueDocuments, documents);
    EXPECT_EQ(All<SupplierDueDateRecord>("sf").size(), 2u * kPerProcess);
}

namespace {

// The checks after a crash: every registration whole (three register rows,
// three typed rows), one registration per document, the due date of each
// invoice present exactly once and none without its registration, the
// counters never behind what was written. `orphanTypedRows` is false once
// revisions ran (the typed rows of a revised registration stay behind).
void ExpectWholeOrAbsent(bool orphanTypedRows)
{
    std::map<std::string, int> rowsById;
    std::map<std::string, std::string> documentById;
    std::map<std::string, bool> invoiceById;
    for (const auto& [key, row] : All<PurchaseVatRecord>("ia")) {
        ++rowsById[row.RegistrationId];
        documentById[row.RegistrationId] = row.InvoiceNumber;
        invoiceById[row.RegistrationId] = row.Taxable > 0;
    }
    ASSERT_GT(rowsById.size(), 3u) << "the child registered too little to prove anything";
    std::map<std::string, int> typedById;
    for (const auto& [key, row] : All<EntryRowRecord>("tt")) ++typedById[row.RegistrationId];
    std::map<std::string, int> duesByDocument;
    for (const auto& [key, due] : All<SupplierDueDateRecord>("sf")) ++duesByDocument[due.DocumentNumber];
    std::map<std::string, int> idsByDocument;
    for (const auto& [id, n] : rowsById) {
        EXPECT_EQ(n, 3) << id;
        EXPECT_EQ(typedById[id], 3) << id;
        ++idsByDocument[documentById[id]];
        EXPECT_EQ(duesByDocument[documentById[id]], invoiceById[id] ? 1 : 0) << id;
    }
    for (const auto& [doc, n] : idsByDocument) EXPECT_EQ(n, 1) << "a document registered twice " << doc;
    if (orphanTypedRows)
        for (const auto& [id, n] : typedById) EXPECT_EQ(rowsById.count(id), 1u) << "typed rows without register rows " << id;
    for (const auto& [doc, n] : duesByDocument)
        EXPECT_EQ(idsByDocument.count(doc), 1u) << "due date without register rows " << doc;
    int highest = 0, highestProtocol = 0;
    for (const auto& [key, row] : All<PurchaseVatRecord>("ia")) {
        highest = std::max(highest, std::stoi(key));
        highestProtocol = std::max(highestProtocol, std::stoi(row.Protocol));
    }
    EXPECT_GE(Counter("iv"), highest);
    EXPECT_EQ(Counter("prot1"), highestProtocol);
}

// Registers invoice i of the round and, when asked, revises it at once:
// whether it was registered.
bool RegisterAndRevise(int round, int i, bool revise)
{
    PurchaseInput in = ProcessThreeRowPurchase(i % 3 ? PurchaseWindow::Invoice : PurchaseWindow::CreditNote,
                                               QStringLiteral("K%1-%2").arg(round).arg(i));
    const PurchaseOutcome out = RegisterPurchase(in, {});
    if (!out.registered || !revise) return out.registered;
    in.window = in.window == PurchaseWindow::Invoice ? PurchaseWindow::InvoiceRevision : PurchaseWindow::CreditNoteRevision;
    in.rows[0].taxable = Currency::FromCents(1100);
    in.rows[0].taxableText = FormatAmount(in.rows[0].taxable);
    in.total += Currency::FromCents(100);
    in.totalText = FormatAmount(in.total);
    RegisterPurchase(in, out.registrationId);
    return true;
}

// Runs a child that registers (and revises) in a loop, and kills it.
void KillRegisteringChild(int round, bool revise, int afterMs)
{
    auto child = testsupport::Workstation::Fork([round, revise] {
        OpenCompanyArchives();
        testsupport::TellParent('s');
        for (int i = 0, registered = 0;; ++i)
            if (RegisterAndRevise(round, i, revise) && ++registered == 12) testsupport::TellParent('r');
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitForMark('s'));
    // However slow the machine, the child has registered a few times before
    // it is killed at a moment of its work that changes from round to round.
    ASSERT_TRUE(child.WaitForMark('r', std::chrono::seconds(60))) << "the child registered fewer than 12 times";
    const int status = child.KillAfter(std::chrono::milliseconds(afterMs));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
}

}  // namespace

TEST_F(PurchaseTest, ARegistrationKilledAtAnyMomentIsWholeOrAbsent)
{
    CloseBeforeFork();
    for (int round = 0; round < 3; ++round) KillRegisteringChild(round, false, 13 * round);
    OpenCompanyArchives();
    ExpectWholeOrAbsent(true);
    // A revision killed half-way leaves the old registration or the new one.
    CloseBeforeFork();
    for (int round = 3; round < 6; ++round) KillRegisteringChild(round, true, 17 * round);
    OpenCompanyArchives();
    ExpectWholeOrAbsent(false);
    int revised = 0;
    for (const auto& [key, row] : All<PurchaseVatRecord>("ia")) revised += std::abs(row.Taxable) == 11;
    EXPECT_GT(revised, 0) << "no revision was committed";
}

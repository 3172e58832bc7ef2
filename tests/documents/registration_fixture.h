#pragma once
// The company of the first-note tests (see entries_fixture.h) with a
// warehouse: articles "A1" (VAT 22, category "FERR", 10 in stock) and "A2"
// (VAT 0 exempt, category "LIBR", 5 in stock), revenue account VENDITE MERCI
// 00121, province "MI" on ROSSI MARIO SRL. Helpers build drafts of the
// document window and read back what a registration wrote.
#include "entries/entries_fixture.h"

#include "archive/Counters.h"
#include "documents/DocumentDraft.h"
#include "documents/DocumentRegistration.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <unistd.h>
#include <vector>

// The draft `d`, an invoice ("fa") of one line, handed to
// RegisterPreparedDocument dated `date`, as the issue window prepares it.
inline PreparedDocument PreparedInvoice(const DocumentDraft& d, const QString& date)
{
    PreparedDocument p;
    p.kind = QStringLiteral("fa");
    p.number = d.Number;
    p.dateText = date;
    p.accountName = QString::fromStdString(d.AccountName);
    p.documentTotal = d.Totals.DocumentTotal;
    p.record = BuildDocumentRecord(d, QString(), 0);
    p.lineOfElement = {1};
    return p;
}

class RegistrationTest : public EntriesTest {
public:
    void SetUp() override
    {
        EntriesTest::SetUp();
        SetUpWarehouse();
    }

    static void SetUpWarehouse()
    {
        RevenueAccount = QStringLiteral("00121");
        AddArticle("A1", "VITE ZINCATA", "FERR", "22", 10);
        AddArticle("A2", "MANUALE", "LIBR", "0", 5);
        AccountRecord rossi;
        std::string key = "00060", key2, pk;
        ASSERT_EQ(VmxGet(HandlePc, 0, VmxOp::Find, key, key2, pk, rossi), VmxStat::Ok);
        rossi.Province = "MI";
        ASSERT_EQ(VmxPut(HandlePc, "00060", rossi, VmxMode::Replace), VmxStat::Ok);
    }

    static void AddArticle(const char* code, const char* description, const char* category, const char* vat,
                           double initial)
    {
        ArticleRecord a;
        a.Code = code;
        a.Description = description;
        a.Category = category;
        a.VatCode = vat;
        a.InitialQuantity = initial;
        a.StockQuantity = initial;
        a.AvailableQuantity = initial;
        ASSERT_EQ(WriteRecord("ma", code, a), VmxStat::Ok);
    }

    // A sales invoice of the first-note window to BIANCHI SPA on
    // 15/03/2024, 122,00 in all.
    static EntryInput SalesInvoiceInput(int number)
    {
        EntryInput in;
        in.registrationDate = QStringLiteral("15/03/2024");
        in.documentDate = QStringLiteral("10/03/2024");
        in.number = QString::number(number);
        in.party = QStringLiteral("BIANCHI SPA");
        in.totalText = QStringLiteral("122,00");
        ParseItalianAmount(in.totalText, in.total);
        in.rows = {TextRow("VENDITE MERCI", "100,00", "22", "22,00")};
        in.rows.resize(9);
        return in;
    }

    static ArticleRecord Article(const char* code)
    {
        for (const auto& [key, a] : All<ArticleRecord>("ma"))
            if (key == code) return a;
        return ArticleRecord{};
    }

    // A draft of `kind` numbered `number` on 10/03/2024 for `account`,
    // with the VAT table slots of the fixture's codes.
    static DocumentDraft Draft(DocumentKind kind, int number, const char* account)
    {
        DocumentDraft d;
        d.Kind = kind;
        d.Number = number;
        d.Date = "10/03/2024";
        d.AccountName = account;
        d.TransportStartDate = "__/__/____";
        d.TransportStartTime = "__.__";
        d.VatTable.CodeOfSlot[0] = "0";
        d.VatTable.CodeOfSlot[4] = "04";
        d.VatTable.RateOfSlot[4] = Currency::FromInt(4);
        d.VatTable.CodeOfSlot[10] = "10";
        d.VatTable.RateOfSlot[10] = Currency::FromInt(10);
        d.VatTable.CodeOfSlot[22] = "22";
        d.VatTable.RateOfSlot[22] = Currency::FromInt(22);
        return d;
    }

    static void Line(DocumentDraft& d, int i, const char* code, double quantity, double price, const char* vat)
    {
        DocumentLine& l = d.Lines[i];
        l.Code = code;
        l.Description = std::string("Riga ") + code;
        l.Quantity = quantity;
        l.Price = price;
        l.Amount = RoundHalfUpCentsDouble(quantity * price);
        l.VatCode = vat;
    }

    // The VAT summary and totals of the lines (whole-cent figures only):
    // slot of each line's VAT code, VAT cut to the cent.
    static void Summarise(DocumentDraft& d)
    {
        d.Totals = DocumentTotals{};
        for (int i = 1; i <= kDraftLineCount; ++i) {
            const DocumentLine& l = d.Lines[i];
            if (!l.InUse() || l.IsTextLine()) continue;
            const int slot = l.VatCode == "0" ? 0 : std::stoi(l.VatCode);
            d.Totals.SlotTaxable[slot] = d.Totals.SlotTaxable[slot] + Currency::FromDouble(l.Amount);
            d.Totals.GoodsTotal = RoundHalfUpCentsDouble(d.Totals.GoodsTotal + l.Amount);
        }
        Currency taxable, vat;
        for (int s = 0; s < kVatSlots; ++s) {
            d.Totals.SlotVat[s] = RoundHalfUpCents(Currency::FromDouble(
                d.Totals.SlotTaxable[s].ToDouble() * d.VatTable.RateOfSlot[s].ToDouble() / 100.0));
            taxable = taxable + d.Totals.SlotTaxable[s];
            vat = vat + d.Totals.SlotVat[s];
        }
        d.Totals.TaxableTotal = taxable.ToDouble();
        d.Totals.VatTotal = vat.ToDouble();
        d.Totals.DocumentTotal = (taxable + vat).ToDouble();
    }

    static std::map<std::string, DocumentRecord> Documents()
    {
        std::map<std::string, DocumentRecord> out;
        for (auto& [k, r] : All<DocumentRecord>("xx")) out.emplace(k, r);
        return out;
    }
    static std::map<std::string, StockMovementRecord> Movements()
    {
        std::map<std::string, StockMovementRecord> out;
        for (auto& [k, r] : All<StockMovementRecord>("mm")) out.emplace(k, r);
        return out;
    }
    static std::vector<SalesVatRecord> VatRows()
    {
        std::vector<SalesVatRecord> out;
        for (auto& [k, r] : All<SalesVatRecord>("iv")) out.push_back(r);
        return out;
    }
    static std::vector<CustomerDueDateRecord> DueDates()
    {
        std::vector<CustomerDueDateRecord> out;
        for (auto& [k, r] : All<CustomerDueDateRecord>("sd")) out.push_back(r);
        return out;
    }

    // Registers without the clash question (a clash declines).
    static DocumentRegistrationResult Register(const DocumentDraft& d)
    {
        return RegisterDocument(d, [](int, int) { return false; });
    }

    // In a child process started by a test: the company of the parent in
    // `folder`, with its customers and suppliers (`accounts`) and its
    // articles open. A company that does not open ends the child with 2.
    static void OpenChildCompany(const char* folder, bool accounts = true)
    {
        EnterCompany(folder, "15/03/2024");
        if (accounts) RevenueAccount = QStringLiteral("00121");
        SetArchiveErrorBeep([] {});
        if (accounts) OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        if (ArchiveStatus != 0) _exit(2);
    }

    // The shared handles closed while a child works on the company, and
    // opened again.
    static void ReleaseCompany()
    {
        VmxClose(HandlePc);
        VmxClose(HandlePr);
        HandlePc = HandlePr = 0;
    }
    static void ReopenCompany()
    {
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
    }

    // For each delay: a child from `start` killed that long after it told
    // its start ('s'; the last kill only after a whole registration, 'w'),
    // then `check` on what it left. Stops at the first fatal failure.
    static void KillAtEachDelay(const std::vector<int>& delays, const std::function<testsupport::Workstation()>& start,
                                const std::function<void()>& check)
    {
        for (int delayMs : delays) {
            SCOPED_TRACE(delayMs);
            ReleaseCompany();
            auto child = start();
            ASSERT_TRUE(child.started());
            EXPECT_TRUE(child.WaitForMark('s'));
            if (delayMs == delays.back()) EXPECT_TRUE(child.WaitForMark('w'));
            EXPECT_EQ(testsupport::ExitCode(child.KillAfter(std::chrono::milliseconds(delayMs))), 128 + SIGKILL)
                << "the child stopped by itself";
            ReopenCompany();
            check();
            if (HasFatalFailure()) return;
        }
    }
};

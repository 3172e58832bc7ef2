/*
 * Builds the fixed starting records in memory and writes the sample ones into a company's year.
 * The small Sample... builders each fill one record; the public functions gather these into key
 * and record pairs, which can be inserted as they stand. FillSampleCompany opens the archives,
 * checks that the year is unused, then writes chart, articles, counter and payment conditions
 * inside one group. Archive calls there leave their result in the shared ArchiveStatus, which has
 * to be set before the ReportArchiveError call that follows it. Records refer to each other by
 * text (VAT code, condition description, ledger code), so those texts must agree between the
 * tables.
 */
#include "shell/InstalledSampleData.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>

namespace {

// Position code of the reports of the sample companies' data.
constexpr int kSampleDataPosition = 1401;

// The highest predefined code: the numbering hands out codes from 51 on.
constexpr int kPredefinedAccountLimit = 50;

// Accounts store a payment condition by its description, not by its key in `cpag`. The condition
// table and the sample parties therefore share these constants: a text that differed in one place
// would leave an account naming a condition that does not exist.
constexpr const char* kConditionBankTransfer = "Bonifico 30 gg d.f.";
constexpr const char* kConditionBankReceipts = "Ri.Ba. 30/60 gg f.m.";

VatCodeRecord SampleVatCode(const char* code, double rate, std::int16_t nonDeductible, const char* description)
{
    VatCodeRecord record;
    record.Code = code;
    record.Rate = rate;
    record.NonDeductible = nonDeductible;
    record.Description = description;
    return record;
}

// A dayRule of 0 keeps the day of the document and 30 moves the due date to the end of the month.
// With instalments 2, delayMonths 1 and dayRule 30, a document of 10 March falls due at the end of
// April and at the end of May.
PaymentConditionRecord SampleCondition(const char* description, const char* type, std::int16_t instalments,
                                       std::int16_t delayMonths, std::int16_t dayRule)
{
    PaymentConditionRecord record;
    record.Description = description;
    record.PaymentType = type;
    record.Instalments = instalments;
    record.FirstDelayMonths = delayMonths;
    record.DayRule = dayRule;
    return record;
}

// Account codes are text of five digits, padded with zeros so that text order is also number
// order: 7 gives "00007", 51 gives "00051".
std::string AccountCodeText(int code)
{
    return QStringLiteral("%1").arg(code, 5, 10, QLatin1Char('0')).toStdString();
}

// A ledger of costs ("c") or revenues ("r") and its accounts; the chart
// gives them consecutive codes.
struct SampleLedger {
    const char* name;
    const char* nature;
    // An initializer_list does not own its elements. These stay valid because the table in
    // SampleChartOfAccounts is static and brace-initialised in place; a SampleLedger copied out of
    // a temporary would point at names that are gone.
    std::initializer_list<const char*> accounts;
};

// The tax code repeats the VAT number for the companies and differs for a private customer. The
// price list is 1 or 2 for customers, the two lists SampleArticle fills, and 0 for suppliers.
struct SampleParty {
    const char* name;
    const char* address;
    const char* city;
    const char* province;
    const char* postCode;
    const char* vatNumber;
    const char* taxCode;
    const char* email;
    const char* paymentCondition;
    std::int16_t priceList;
};

// The kind and the ledger must go together: "c" with "00001", "f" with "00002". Nature is left at
// its default, as only ledgers and cost or revenue accounts carry one.
AccountRecord SamplePartyRecord(const SampleParty& p, const char* kind, const char* ledger, const std::string& code)
{
    AccountRecord record;
    record.AccountName = p.name;
    record.Address = p.address;
    record.City = p.city;
    record.Province = p.province;
    record.PostCode = p.postCode;
    record.VatNumber = p.vatNumber;
    record.TaxCode = p.taxCode;
    record.Email = p.email;
    record.PaymentCondition = p.paymentCondition;
    record.PriceList = p.priceList;
    record.LedgerCode = ledger;
    record.AccountKind = kind;
    // Ledger and account codes are joined without a separator, five digits each: customer "00051"
    // under ledger "00001" gives "0000100051".
    record.LedgerAndCode = ledger + code;
    return record;
}

// vatCode is the code itself, such as "22" or "4", not the slot key of the VAT table ("0" or "03"
// for these two).
ArticleRecord SampleArticle(const char* code, const char* description, const char* category,
                            const char* vatCode, const char* unit, double list1, double list2)
{
    ArticleRecord record;
    record.Code = code;
    record.Description = description;
    record.Category = category;
    record.VatCode = vatCode;
    record.Unit = unit;
    // Prices are stored at the number of their list, so element 0 is not set here.
    record.ListPrices[1] = list1;
    record.ListPrices[2] = list2;
    return record;
}

// On failure the handle is forced to 0, which is what the closing loop of FillSampleCompany tests
// before it closes anything.
bool SampleOpen(const QString& fileName, int archiveNumber, VmxHandle& handle)
{
    ArchiveStatus = VmxOpen(EngineName(fileName), 0, 3, handle, ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, archiveNumber, kSampleDataPosition);
    if (ArchiveStatus != VmxStat::Ok) handle = 0;
    return handle != 0;
}

// A failed query gives -1 rather than 0, so an archive whose count cannot be read is not mistaken
// for an empty one.
long long SampleRecordCount(VmxHandle handle)
{
    VmxArchiveInfo info;
    return VmxInfo(handle, info) == VmxStat::Ok ? info.recordCount : -1;
}

// Stops at the first record refused. Those inserted before it are not removed here: the caller
// must hold an open group and leave it uncommitted. Insert mode is used so that an existing key is
// not overwritten.
template <class R>
bool SampleInsertAll(VmxHandle handle, const std::vector<std::pair<std::string, R>>& records)
{
    for (const auto& [key, record] : records) {
        ArchiveStatus = VmxPut(handle, key, record, VmxMode::Insert);
        ReportArchiveError(ArchiveOp::Write, R::kArchiveNumber, kSampleDataPosition);
        if (ArchiveStatus != VmxStat::Ok) return false;
    }
    return true;
}

}  // namespace

std::vector<std::pair<std::string, VatCodeRecord>> InstalledVatCodes()
{
    // The position in this array is the slot number, so a code added in the middle would move
    // every later one to another key. New codes belong at the end.
    const VatCodeRecord codes[] = {
        SampleVatCode("22", 22, 0, "Iva 22%"),
        SampleVatCode("10", 10, 0, "Iva 10%"),
        SampleVatCode("5", 5, 0, "Iva 5%"),
        SampleVatCode("4", 4, 0, "Iva 4%"),
        SampleVatCode("E", 0, 0, "Esente art.10"),
        SampleVatCode("N8", 0, 0, "N.imp. art.8"),
        SampleVatCode("NB", 0, 0, "N.imp. art.8bis"),
        SampleVatCode("N9", 0, 0, "N.imp. art.9"),
        SampleVatCode("NI", 0, 0, "N.imp. art.41"),
        SampleVatCode("FC", 0, 0, "Escluso art.15"),
        SampleVatCode("RC", 0, 0, "Inv.cont.art.17"),
        SampleVatCode("R4", 0, 0, "Inv.cont.art.74"),
        SampleVatCode("ND", 22, 100, "Iva 22% indetr."),
    };
    std::vector<std::pair<std::string, VatCodeRecord>> table;
    for (int slot = 0; slot <= 24; ++slot) {
        // Slot 0 has the one-character key "0", not "00"; the others have two digits, "01" to
        // "24".
        const std::string key =
            slot == 0 ? std::string("0") : QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0')).toStdString();
        // The 13 codes fill slots 0 to 12; from 13 on an empty record is stored, so that every
        // slot exists.
        table.emplace_back(key, slot < int(std::size(codes)) ? codes[slot] : VatCodeRecord{});
    }
    return table;
}

std::vector<std::pair<std::string, PaymentConditionRecord>> InstalledPaymentConditions()
{
    return {
        {"0001", DefaultPaymentCondition()},
        {"0002", SampleCondition(kConditionBankTransfer, "rd", 1, 1, 0)},
        {"0003", SampleCondition(kConditionBankReceipts, "rb", 2, 1, 30)},
    };
}

// One running number goes through ledgers and accounts alike: the first ledger takes "00003", its
// three accounts "00004" to "00006", the next ledger "00007", and the last account "00039". The
// result is in ascending code order, which SampleAccountCounter relies on.
std::vector<std::pair<std::string, AccountRecord>> SampleChartOfAccounts()
{
    static const SampleLedger ledgers[] = {
        {"Ricavi delle vendite", "r", {kSampleRevenueAccountName, "Corrispettivi", "Prestazioni di servizi"}},
        {"Altri ricavi e proventi", "r",
         {"Interessi attivi bancari", "Sopravvenienze attive", "Ricavi e proventi diversi"}},
        {"Acquisti", "c", {"Acquisti merci", "Materiali di consumo", "Imballaggi"}},
        {"Servizi", "c",
         {"Spese di trasporto", "Energia elettrica", "Acqua e gas", "Telefono e internet",
          "Consulenze e contabilità", "Manutenzioni e riparazioni", "Assicurazioni", "Pubblicità"}},
        {"Godimento beni di terzi", "c", {"Affitti passivi", "Noleggi e leasing"}},
        {"Costi del personale", "c", {"Salari e stipendi", "Contributi previdenziali"}},
        {"Oneri finanziari", "c", {"Spese e commissioni bancarie", "Interessi passivi bancari"}},
        {"Imposte e tasse", "c", {"Imposte e tasse deducibili", "Valori bollati"}},
        {"Oneri diversi di gestione", "c", {"Cancelleria e stampati", "Spese di rappresentanza", "Spese varie"}},
    };
    static const SampleParty customers[] = {
        {"Bianchi Mario", "Via Garibaldi 12", "Torino", "TO", "10122", "08456720013", "BNCMRA75D12L219H",
         "mario.bianchi@example.com", kDefaultPaymentCondition, 1},
        {"Ferramenta Colombo S.r.l.", "Via Roma 45", "Milano", "MI", "20121", "07312450153", "07312450153",
         "ordini@ferramentacolombo.example.com", kConditionBankReceipts, 2},
        {"Edil Russo S.n.c.", "Via Toledo 210", "Napoli", "NA", "80134", "06123980630", "06123980630",
         "amministrazione@edilrusso.example.com", kConditionBankTransfer, 1},
    };
    static const SampleParty suppliers[] = {
        {"Grossisti Riuniti S.p.A.", "Via Emilia Ponente 300", "Bologna", "BO", "40133", "02987310378",
         "02987310378", "vendite@grossistiriuniti.example.com", kConditionBankTransfer, 0},
        {"Utensileria Veneta S.r.l.", "Via Venezia 55", "Padova", "PD", "35131", "04531870287", "04531870287",
         "info@utensileriaveneta.example.com", kConditionBankReceipts, 0},
        {"Trasporti Greco S.r.l.", "Viale Japigia 88", "Bari", "BA", "70126", "05764190723", "05764190723",
         "bari@trasportigreco.example.com", kDefaultPaymentCondition, 0},
    };

    std::vector<std::pair<std::string, AccountRecord>> chart;
    int next = 3;  // "00001" and "00002" are the customers' and suppliers' ledgers
    for (const SampleLedger& ledger : ledgers) {
        const std::string ledgerCode = AccountCodeText(next++);
        AccountRecord m;
        m.AccountName = ledger.name;
        m.AccountKind = "m";
        m.Nature = ledger.nature;
        m.LedgerCode = ledgerCode;
        // A ledger's own record has "00000" in place of the account code, so "0000300000" sorts
        // just before its first account, "0000300004".
        m.LedgerAndCode = ledgerCode + "00000";
        chart.emplace_back(ledgerCode, m);
        for (const char* name : ledger.accounts) {
            const std::string code = AccountCodeText(next++);
            AccountRecord cc;
            cc.AccountName = name;
            cc.AccountKind = "cc";
            cc.Nature = ledger.nature;
            cc.LedgerCode = ledgerCode;
            cc.LedgerAndCode = ledgerCode + code;
            chart.emplace_back(code, cc);
        }
    }
    // Jumps from 40 to 51, past the predefined range. The tables above may grow up to code 50;
    // beyond that their codes would collide with those of the parties.
    next = kPredefinedAccountLimit + 1;
    for (const SampleParty& p : customers) {
        const std::string code = AccountCodeText(next++);
        chart.emplace_back(code, SamplePartyRecord(p, "c", "00001", code));
    }
    for (const SampleParty& p : suppliers) {
        const std::string code = AccountCodeText(next++);
        chart.emplace_back(code, SamplePartyRecord(p, "f", "00002", code));
    }
    return chart;
}

// Taken from the last entry of the chart, so it follows when parties are added or removed. With
// three customers and three suppliers from 51 on it gives 56.
int SampleAccountCounter()
{
    return QString::fromStdString(SampleChartOfAccounts().back().first).toInt();
}

std::vector<std::pair<std::string, ArticleRecord>> SampleArticles()
{
    const ArticleRecord articles[] = {
        SampleArticle("A001", "Martello da carpentiere 500 g", "UTENSILI", "22", "PZ", 18.50, 15.90),
        SampleArticle("A002", "Cacciavite a croce PH2", "UTENSILI", "22", "PZ", 4.90, 3.90),
        SampleArticle("A003", "Viti legno 4x40 conf. 200 pz", "FERRAMENTA", "22", "CF", 7.80, 6.20),
        SampleArticle("A004", "Nastro isolante 19 mm x 25 m", "ELETTRICO", "22", "PZ", 1.50, 1.10),
        SampleArticle("A005", "Manuale del fai da te", "EDITORIA", "4", "PZ", 24.00, 21.00),
        SampleArticle("A006", "Piantina ornamentale in vaso", "GIARDINO", "10", "PZ", 6.50, 5.20),
    };
    std::vector<std::pair<std::string, ArticleRecord>> out;
    for (const ArticleRecord& a : articles) out.emplace_back(a.Code, a);
    return out;
}

// Searches first by description (key 1), then by code (key 0) for the first gap. With "0001" and
// "0003" taken, a missing condition goes to "0002".
VmxStatus AddPaymentConditionIfMissing(VmxHandle cpag, const PaymentConditionRecord& condition)
{
    std::string key = condition.Description, key2, primary;
    PaymentConditionRecord found;
    VmxStatus status = VmxGet(cpag, 1, VmxOp::Find, key, key2, primary, found);
    if (status != VmxStat::NotFound) return status;  // there already, or a failure
    for (int n = 1; n <= 2000; ++n) {
        std::string code = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')).toStdString();
        status = VmxGet(cpag, 0, VmxOp::Find, code, key2, primary, found);
        if (status == VmxStat::Ok) continue;  // taken
        if (status != VmxStat::NotFound) return status;
        return VmxPut(cpag, code, condition, VmxMode::Insert);
    }
    return VmxStat::DuplicateKey;  // every key from "0001" to "2000" is taken
}

bool FillSampleCompany(const QString& year, const QString& code)
{
    // The opens below stop at the first failure, so handles not reached must already be 0 for the
    // closing loop to skip them.
    VmxHandle pc = 0, pr = 0, ma = 0, cpag = 0;
    bool ok = SampleOpen(ArchiveFileNameFor(QStringLiteral("pc"), year, code), AccountRecord::kArchiveNumber, pc) &&
              SampleOpen(ArchiveFileNameFor(QStringLiteral("pr"), year, code), CounterRecord::kArchiveNumber, pr) &&
              SampleOpen(ArchiveFileNameFor(QStringLiteral("ma"), year, code), ArticleRecord::kArchiveNumber, ma) &&
              SampleOpen(ArchiveFileName(ArchiveScope::Installation, QStringLiteral("cpag")),
                         PaymentConditionRecord::kArchiveNumber, cpag);

    CounterRecord conto;
    if (ok) {
        std::string key = "conto", key2, primary;
        // The counter must exist: a missing record counts as a failure like any other. The whole
        // record is kept, since only its Value is changed before it is written back.
        ArchiveStatus = VmxGet(pr, 0, VmxOp::Find, key, key2, primary, conto);
        ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, kSampleDataPosition);
        ok = ArchiveStatus == VmxStat::Ok;
    }
    // Only a year nobody has worked in receives the sample: nothing stored
    // is ever replaced or mixed with it.
    const bool untouched = ok && SampleRecordCount(pc) == 0 && SampleRecordCount(ma) == 0 &&
                           conto.Value <= kPredefinedAccountLimit;
    // A year already in use is no failure: the block is skipped and `ok` stays as it was.
    if (untouched) {
        VmxGroup group({pc, pr, ma, cpag});
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, AccountRecord::kArchiveNumber, kSampleDataPosition);
        ok = ArchiveStatus == VmxStat::Ok && SampleInsertAll(pc, SampleChartOfAccounts()) &&
             SampleInsertAll(ma, SampleArticles());
        if (ok) {
            conto.Value = SampleAccountCounter();
            ArchiveStatus = VmxPut(pr, "conto", conto, VmxMode::Replace);
            ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, kSampleDataPosition);
            ok = ArchiveStatus == VmxStat::Ok;
        }
        // The conditions the sample accounts name, in an older `cpag` too.
        for (const auto& [key, condition] : InstalledPaymentConditions()) {
            // Also keeps conditions from being added after a failed chart, article or counter
            // write.
            if (!ok) break;
            ArchiveStatus = AddPaymentConditionIfMissing(cpag, condition);
            ReportArchiveError(ArchiveOp::Write, PaymentConditionRecord::kArchiveNumber, kSampleDataPosition);
            ok = ArchiveStatus == VmxStat::Ok;
        }
        if (ok) {
            // Reached only when every write above succeeded; until then nothing of the group is
            // final.
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, AccountRecord::kArchiveNumber, kSampleDataPosition);
            ok = ArchiveStatus == VmxStat::Ok;
        }
    }
    // The group has gone out of scope by now, so the archives are closed only after it has ended,
    // committed or not.
    for (VmxHandle h : {pc, pr, ma, cpag})
        if (h) VmxClose(h);
    return ok;
}

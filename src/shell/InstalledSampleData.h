#pragma once
// What a new installation holds besides empty archives: the VAT table in
// force in Italy, the payment conditions, and in both sample companies
// ("Azienda di prova" and "Azienda AAAAAAAAA", whichever the operator takes
// at the first start) a chart of accounts a small trading business under the
// simplified regime can start from, a few customers, suppliers and articles.
// A new company takes them with "Copia archivi" from a sample company.
//
// VAT table (`civa`, slots "0", "01".."24"; codes of at most two characters,
// as the entry windows take them):
//   "0"  "22" 22 %
//   "01" "10" 10 %
//   "02" "5"   5 %
//   "03" "4"   4 %
//   "04" "E"   0  exempt, art. 10
//   "05" "N8"  0  non-taxable, art. 8
//   "06" "NB"  0  non-taxable, art. 8-bis
//   "07" "N9"  0  non-taxable, art. 9
//   "08" "NI"  0  non-taxable intra-EU supply, art. 41 DL 331/1993
//   "09" "FC"  0  excluded, art. 15
//   "10" "RC"  0  reverse charge, art. 17
//   "11" "R4"  0  reverse charge, art. 74
//   "12" "ND" 22 %, non-deductible (purchases only: the sales entries refuse
//             it, the purchase register and the settlement keep it apart)
//   "13".."24" empty, for the operator's own codes.
// Every code but "ND" is deductible. A code of rate 0 shows its description
// when it is typed in an entry, so the description names its article of law.
//
// Payment conditions (`cpag`): "0001" "Rimessa diretta a vista" (one due date
// on the document date), "0002" "Bonifico 30 gg d.f." (direct remittance, one
// instalment a month after the document date, on its day), "0003" "Ri.Ba.
// 30/60 gg f.m." (bank receipts, two instalments at the end of the first and
// second month after the document's).
//
// The year of each sample company (`pc`, `pr`, `ma`):
//   - ledgers ("m") and accounts ("cc") of revenues and costs under the
//     predefined codes "00003".."00039" (codes below 50 are never handed out
//     by the numbering and cannot be deleted); "00001" and "00002", the
//     customers' and suppliers' ledgers, are left without a record;
//   - three customers (kind "c", ledger "00001") and three suppliers (kind
//     "f", ledger "00002") under "00051".."00056", as the registrations would
//     have numbered them, and counter "conto" at 56;
//   - six articles with their VAT code, unit and prices of lists 1 and 2.
// The revenue account of issued invoices, "Vendite merci", is the one the
// installed parameters name.
#include "archive/Records.h"
#include "isam/vmx.h"

#include <QString>
#include <string>
#include <utility>
#include <vector>

// The 25 records of a new `civa`, by slot key.
std::vector<std::pair<std::string, VatCodeRecord>> InstalledVatCodes();

// The records of a new `cpag`, by key; the first is DefaultPaymentCondition().
std::vector<std::pair<std::string, PaymentConditionRecord>> InstalledPaymentConditions();

// The account credited with the revenue of issued invoices, in the sample
// chart and in the installed parameters.
inline constexpr const char* kSampleRevenueAccountName = "Vendite merci";

// The sample chart of accounts by code: ledgers, accounts, customers and
// suppliers.
std::vector<std::pair<std::string, AccountRecord>> SampleChartOfAccounts();

// The value of counter "conto" after the sample chart: its highest code.
int SampleAccountCounter();

// The sample articles by code.
std::vector<std::pair<std::string, ArticleRecord>> SampleArticles();

// Adds `condition` to the open `cpag` under its lowest free key ("0001" to
// "2000") unless a condition of that description is there; nothing stored
// is changed. Answers the engine's status (Ok when it is there now).
VmxStatus AddPaymentConditionIfMissing(VmxHandle cpag, const PaymentConditionRecord& condition);

// Writes the sample chart, the articles and counter "conto" into year `year`
// of company `code` (archives under DataFolder), in one atomic group, when
// its `pc` and `ma` are empty and its "conto" has not been raised past 50;
// otherwise it writes nothing. The payment conditions the sample accounts
// name are added to `cpag` when it lacks them (under its lowest free keys).
// False on a failure, reported through ReportArchiveError; nothing of the
// sample year is then written.
bool FillSampleCompany(const QString& year, const QString& code);

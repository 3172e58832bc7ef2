#include "shell/main/Registrations.h"

// Each folder offers one function that registers its windows; they are
// declared here so that this file is the only list of them.

void RegisterAllWindows()
{
    void RegisterStartupWindows(); RegisterStartupWindows();  // shell: company choice "a1"
    void RegisterShellWindows(); RegisterShellWindows();  // shell: v2, v5, z1, sva5xxx, PASS, PASS2, notices
    void RegisterAdminMaintenanceWindows(); RegisterAdminMaintenanceWindows();  // admin: v12, v14-v17
    void RegisterAdminSetupWindows(); RegisterAdminSetupWindows();  // admin: a2, a3, c3a, sv1
    void RegisterAdminTransferWindows(); RegisterAdminTransferWindows();  // admin: v13, sv2, sv3
    void RegisterAccountsWindowsA(); RegisterAccountsWindowsA();  // accounts: g2, g3, h2, h3, d2, d4
    void RegisterAccountsWindowsB(); RegisterAccountsWindowsB();  // accounts: d1, d3, d5, d6, g1, h1, g4, h4, g5x, h5x
    void RegisterEntriesSalesWindows(); RegisterEntriesSalesWindows();  // entries: b1, b2, b6; mcfv2, mcfv2w, mccv2
    void RegisterPurchaseWindows(); RegisterPurchaseWindows();  // entries: b3, b4, b7, e13, MCFA2, MCCA2, MCFAW2
    void RegisterTakingsAndNonVatWindows(); RegisterTakingsAndNonVatWindows();  // entries: b3x, b3y, b5, b8, mcco2, mcyy2
    void RegisterEnquiryWindows(); RegisterEnquiryWindows();  // entries: b8a, b9, c1, c2, c3
    void RegisterVatTableWindows(); RegisterVatTableWindows();  // vat: e1, e2, e8, v4
    void RegisterVatRegisterWindows(); RegisterVatRegisterWindows();  // vat: e3, e4, e5
    void RegisterVatSettlementWindows(); RegisterVatSettlementWindows();  // vat: e6, LIQIVAXX, e7, e10, e14
    void RegisterDueDateWindows(); RegisterDueDateWindows();  // duedates: v3, f1, f2, f3, f4, f5, g5, REGSCA2
    void RegisterBankWindows(); RegisterBankWindows();  // bank: o1-o11, o1a
    void RegisterWarehouseCardWindows(); RegisterWarehouseCardWindows();  // warehouse: p1, sl10b
    void RegisterArticleWindows(); RegisterArticleWindows();  // warehouse: p2-p5, p11-p13
    void RegisterStockMovementWindows(); RegisterStockMovementWindows();  // warehouse: p6, p8, p10, p16, p18
    void RegisterArticleSearchWindows(); RegisterArticleSearchWindows();  // warehouse: p15
    void RegisterDocumentIssueWindows(); RegisterDocumentIssueWindows();  // documents: q1
    void RegisterDocumentRevisionWindows(); RegisterDocumentRevisionWindows();  // documents: q4
    void RegisterDocumentCancellationWindows(); RegisterDocumentCancellationWindows();  // documents: q7
    void RegisterDocumentLookupWindows(); RegisterDocumentLookupWindows();  // documents: q2, q3, q5; VISDOC1
    void RegisterCounterDocumentWindows(); RegisterCounterDocumentWindows();  // documents: q9, q10
    void RegisterCounterSummaryWindows(); RegisterCounterSummaryWindows();  // documents: p7, e9, q11
    void RegisterDocumentListWindows(); RegisterDocumentListWindows();  // documents: q5a, q6, q8
    void RegisterStockPrintAndPriceListWindows(); RegisterStockPrintAndPriceListWindows();  // pricelists: p9, p14, p17, sl1a-sl4a
    void RegisterOfferAndStatisticsWindows(); RegisterOfferAndStatisticsWindows();  // pricelists: q12, sl5a, sl1b, sl2b, sl6b-sl9b
    void RegisterLabelWindows(); RegisterLabelWindows();  // labels: v3a
    void RegisterCharacterLayoutWindows(); RegisterCharacterLayoutWindows();  // layouts: sva1, sva3, sva4
    void RegisterSpreadsheetWindows(); RegisterSpreadsheetWindows();  // office: v3b, the sheet popup (pop3a-pop3r)
    void RegisterVisualLayoutEditor(); RegisterVisualLayoutEditor();  // layouts: sva2
    void RegisterCommunicationWindows(); RegisterCommunicationWindows();  // vatlists: e12
    void RegisterAssetYearAndPrintWindows(); RegisterAssetYearAndPrintWindows();  // assets: sc5-sc9, sc11
    void RegisterAssetWindows(); RegisterAssetWindows();  // assets: sc1-sc4, sc10
    void RegisterAgendaNotesAndAddressBook(); RegisterAgendaNotesAndAddressBook();  // office: v1, v6, NOTES2, v9
    void RegisterEInvoiceWindows(); RegisterEInvoiceWindows();  // einvoice: q17y, q12x, v6x; ELAPRI
    void RegisterDocumentImageWindows(); RegisterDocumentImageWindows();  // office: v12a, v12b
}

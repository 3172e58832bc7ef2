#pragma once
// A year of a small hardware shop, driven through the program's windows on a
// data folder prepared by the set-up tool. The year is 2013, the last one the
// invoice communication covers; the shop trades from October to December,
// when the ordinary VAT rate is 22 %.
//
// Each step of the year is a function of its own (business_year_*.cpp) over
// one BusinessYear: what the earlier steps registered (names, codes,
// numbers) and what a bookkeeper expects to find. A step opens its windows
// from their menu keys, types into their controls, registers, checks the
// figures and leaves every window closed.
#include "shell/startup_fixture.h"

#include <QString>
#include <QStringList>

#include "common/Currency.h"

// The figures the year's steps register; every expected total below follows
// from them.
struct BusinessYear {
    // The company and its year.
    QString companyName = QStringLiteral("Ferramenta Verdi S.r.l.");
    QString companyCode;  // the two letters the new company got
    QString year = QStringLiteral("2013");
    QString nextYear = QStringLiteral("2014");
    QString vatNumber = QStringLiteral("01234560041");  // partita IVA: office code 004, check digit
    // The company's seat, typed into its registry entry (address and city;
    // the postcode and province go where a window asks for them apart).
    QString companyAddress = QStringLiteral("Via Roma 1");
    QString companyPostcode = QStringLiteral("10010");
    QString companyCity = QStringLiteral("Valdora");
    QString companyProvince = QStringLiteral("TO");

    // Customers: the builder takes delivery notes and a summary invoice; the
    // town hall an accompanying invoice, its credit note and the FatturaPA file.
    QString builder = QStringLiteral("Rossi Costruzioni S.r.l.");
    QString builderVat = QStringLiteral("02345670125");
    QString builderCondition = QStringLiteral("Bonifico 30 gg d.f.");
    QString townHall = QStringLiteral("Comune di Valdora");
    QString townHallVat = QStringLiteral("00345670012");
    QString townHallOffice = QStringLiteral("UFY9MH");  // the office's code for the exchange system
    QString townHallCondition = QStringLiteral("Rimessa diretta a vista");

    // Suppliers: an Italian wholesaler and a German one (intra-EU purchase).
    QString wholesaler = QStringLiteral("Grossisti Nord S.p.A.");
    QString wholesalerVat = QStringLiteral("03456780307");
    QString wholesalerCondition = QStringLiteral("Bonifico 30 gg d.f.");
    QString germanSupplier = QStringLiteral("Werkzeug Handel GmbH");
    QString germanVat = QStringLiteral("DE123456789");
    QString germanCondition = QStringLiteral("Rimessa diretta a vista");

    // Articles (all at the 22 % code "22"): code, sale price, purchase price,
    // opening stock of the year.
    QString drill = QStringLiteral("TRAP650");       // 89,00 / 60,00 / 20
    QString spanners = QStringLiteral("CHIAVI12");   // 35,50 / 22,00 / 30
    QString anchors = QStringLiteral("TASS8");       // 6,40 / 3,90 / 200

    // Bank: the current account opened with 10.000,00 on 01/10/2013; cash
    // starts at 0.
    QString bankName = QStringLiteral("Banca Popolare di Valdora");

    // The first note's accounts (the chart the company copied from the
    // sample company) and the customer the integrated invoices of intra-EU
    // purchases are made out to (registered by the purchases step).
    QString purchaseAccount = QStringLiteral("Acquisti merci");
    QString takingsAccount = QStringLiteral("Corrispettivi");
    QString intraEuCustomer = QStringLiteral("Integrazioni acquisti UE");

    // Purchases and takings (first note):
    //   04/10 wholesaler invoice n. 512, "Acquisti merci", 1.000,00 + 220,00 =
    //         1.220,00, due 04/11 ("30 gg": the invoice's day of the next
    //         month), paid from the bank on 04/11;
    //   15/10 intra-EU purchase from the German supplier n. 2013-77,
    //         500,00 with 110,00 VAT in both registers, due 15/10, left open;
    //   31/10 takings 244,00 with VAT (200,00 + 44,00).
    // Collections: the town hall's invoice in cash on 05/11 (147,62), the
    // summary invoice at the bank on 02/12 (425,17); the credit note stays
    // open as a negative due date (-15,62). Bank at year end
    // 10.000,00 + 425,17 - 1.220,00 = 9.205,17; cash 147,62.
    // VAT: October sales 76,67 + 44,00 + 110,00 = 230,67, purchases
    // 220,00 + 110,00 = 330,00: credit 99,33; November sales 26,62 - 2,82 =
    // 23,80 against the credit: credit 75,53 carried to December and to 2014.
    // Asset: a van bought 01/07 for 18.000,00, depreciated at 20 %.

    // Filled by the steps as they register.
    int firstDeliveryNote = 0;   // 08/10: builder, drill x 2, anchors x 10
    int secondDeliveryNote = 0;  // 22/10: builder, spanners x 3
    int summaryInvoice = 0;      // 31/10: both notes, 348,50 + 76,67 = 425,17, due 30/11
    int invoice = 0;             // 05/11: town hall, drill x 1, anchors x 5, 121,00 + 26,62 = 147,62
    int creditNote = 0;          // 12/11: town hall, anchors x 2 back, 12,80 + 2,82 = 15,62
    int purchaseProtocol = 0;    // 04/10: the wholesaler's invoice in the purchase register
    int intraEuProtocol = 0;     // 15/10: the intra-EU purchase in the purchase register
    int intraEuSalesNumber = 0;  // 15/10: its integrated invoice in the sales register
    QString dataFolderCopy;      // where the backup was restored

    // The fixture's scripted messages: the steps queue their answers and
    // read what was shown.
    ScriptedMessages* messages = nullptr;
};

class BusinessYearTest : public StartupTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The data folder prepared by the program's own set-up tool (the sample
    // companies of the current year), the program started on it up to the
    // company choice: installation-wide archives open, windows registered.
    void InstallWithSetupTool();

    // One step on other data: the installation for `year` with the sample
    // company chosen (its customers pay by other conditions, its articles
    // have other prices and stock), `b` naming its records where the step
    // needs them.
    void ChooseSampleCompany(BusinessYear& b, const QString& year);

    // Lets queued events and deferred deletions run.
    static void Settle();

    BusinessYear b;
    QString savedToday;
};

// The steps of the year, in order.
void CreateCompanyAndYear(BusinessYear& b);
void RegisterMasterData(BusinessYear& b);
void RegisterPurchasesAndTakings(BusinessYear& b);
void IssueDocuments(BusinessYear& b);
void PayAndCollectDueDates(BusinessYear& b);
void SettleVatAndPrintRegisters(BusinessYear& b);
void WriteElectronicInvoiceAndCommunication(BusinessYear& b);
void RegisterAndDepreciateAsset(BusinessYear& b);
void BackUpAndRestore(BusinessYear& b);
void OpenNextYear(BusinessYear& b);

// The FatturaPA writer: golden files, the files of a set of invoices checked
// against the official schema and the exchange system's total checks, the
// header's rules, the file name and the safe saving.
#include "einvoice_fixture.h"

#include "einvoice/FatturaPaCodes.h"

#include <QRegularExpression>

#include <functional>

using namespace einvoice_test;

namespace {

// The root comes from ZUNDO_SOURCE_DIR. When it is not set, qEnvironmentVariable gives an empty
// text, the path starts at /tests/einvoice/golden/ and opening the golden file is what fails, with
// this path in the message.
QString GoldenPath(const QString& name)
{
    return qEnvironmentVariable("ZUNDO_SOURCE_DIR") + "/tests/einvoice/golden/" + name;
}

// Saves the file into a scratch folder and answers its path.
QString Saved(const EInvoiceData& d, const QString& scenario)
{
    // The invoice is written without being checked first; ExpectAccepted runs CheckEInvoice before
    // it comes here.
    const FatturaPaFile file = WriteFatturaPa(d);
    QString path, error;
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. After a
    // failed save the caller therefore still gets path, and its schema and total checks run on
    // whatever it holds.
    EXPECT_TRUE(SaveFatturaPa(file, ScratchFolder(scenario), &path, &error)) << error.toStdString();
    return path;
}

// Puts one invoice through three stages: the program's own check on the data, the schema on the
// saved file, then the totals on the same file. All are EXPECT, so one run reports the result of
// each stage. The scenario's name is both the scratch folder and the label in the messages.
void ExpectAccepted(const EInvoiceData& d, const QString& scenario)
{
    // An empty Message stands for an invoice without problems; Field is only useful in the failure
    // text.
    const EInvoiceProblem problem = CheckEInvoice(d);
    EXPECT_TRUE(problem.Message.isEmpty()) << scenario.toStdString() << ": " << problem.Field.toStdString()
                                           << " " << problem.Message.toStdString();
    const QString path = Saved(d, scenario);
    EXPECT_EQ(SchemaErrors(path), QString()) << scenario.toStdString();
    EXPECT_EQ(TotalErrors(path), QString()) << scenario.toStdString();
}

// Writes the invoice anew at each call, so a test can change d between two calls and see just the
// effect of that change. Nothing is saved or checked here.
QString Text(const EInvoiceData& d) { return QString::fromUtf8(WriteFatturaPa(d).Bytes); }

// A public administration invoice that goes through most of the file's blocks.
EInvoiceData PublicAdministrationInvoice()
{
    // What is not set below keeps the fixture's value, the seller's name for one, so a change to
    // OneRateInvoice also changes this invoice and its golden file.
    EInvoiceData d = OneRateInvoice();
    // The sending number ends up in the file name: 2 gives the _00002 that the golden test
    // expects.
    d.Transmitter.SendingNumber = 2;
    d.Transmitter.Phone = "0543123456";
    d.Transmitter.Email = "fatture@rossi.example";
    d.Seller.Phone = "0543123456";
    d.Seller.Email = "info@rossi.example";
    d.Seller.ReaNumber = "123456";
    d.Seller.ReaOffice = "fc";
    d.Seller.ShareCapital = "10000,00";
    // Entries of this kind begin with their code and go on with a description. The file takes the
    // code alone, as "LN società non in liquidazione" gives LN in HeaderRules.
    d.Seller.SoleShareholderEntry = "SM società non a socio unico";
    d.Seller.LiquidationEntry = "LN società non in liquidazione";
    d.Seller.AdministrationRef = "AMM-01";
    // The customer is emptied first, so that no field of the fixture's customer stays behind next
    // to those of the public office.
    d.Customer = EInvoiceCustomer{};
    d.Customer.TaxCode = "00118439991";
    d.Customer.Name = "Comune di Forlì - Ufficio Tecnico";
    d.Customer.Address = "Piazza Saffi 8";
    d.Customer.Postcode = "47121";
    d.Customer.City = "Forlì";
    d.Customer.Province = "FC";
    // A six-character code goes with the FPA12 format, while the ordinary invoice has seven
    // characters and FPR12. Given here in lower case, it is expected as UFY9MH in the file.
    d.Customer.RecipientCode = "ufy9mh";
    d.Document.Number = 18;
    d.Document.Date = "12/03/2024";
    d.Document.Reason = "Fornitura materiale per manutenzione scuole – lotto 2";
    d.Document.DeferredVat = true;
    d.Lines.clear();
    // 3 x 12,345 = 37,035; less 10 % that is 33,3315, so the row's total is 33,33. The unit price
    // is the one before the discount.
    EInvoiceLine discounted = Line("Tassello nylon 8 mm", "3,00", "12,345", "33,33", "22,00");
    discounted.Unit = "PZ";
    discounted.DiscountPercent = "10,00";
    discounted.DiscountKind = "1";
    // 10 % of 37,035 is 3,7035, rounded to 3,70.
    discounted.DiscountAmount = "3,70";
    discounted.AdministrationRef = "CAP. 1203";
    d.Lines << discounted;
    // A row without a quantity: the unit price and the row's total are then the same amount.
    EInvoiceLine service = Line("Manutenzione ordinaria marzo", "", "150,00", "150,00", "22,00");
    service.PeriodStart = "01/03/2024";
    service.PeriodEnd = "31/03/2024";
    d.Lines << service;
    EInvoiceLine transport = Line("Trasporto", "", "10,00", "10,00", "22,00");
    transport.TypeEntry = "AC spesa accessoria";
    d.Lines << transport;
    // The taxable amount is the sum of the three rows, 33,33 + 150,00 + 10,00 = 193,33, and 22 %
    // of it is 42,5326, so 42,53. The 10,00 of the transport row is already part of the 193,33 and
    // is not added again.
    d.Summaries = {EInvoiceSummary{"22,00", "", "10,00", "193,33", "42,53", ""}};
    // 193,33 + 42,53 = 235,86. The two payments below must add up to the same amount.
    d.Totals.Invoice = "235,86";
    // The values are matched to the members by position, so empty texts hold the places of those
    // not given. The leading "1" ties the order to the first row; the second order has no such tie
    // and carries only its number and its last code.
    d.Orders << EInvoiceLinkedDocument{"1", "ORD-2024/77", "01/02/2024", "", "", "J51B24000010004", "Z1A3B5C7D9"};
    d.Orders << EInvoiceLinkedDocument{"", "ORD-2024/78", "", "", "", "", "Z1A3B5C7E0"};
    d.TransportDocuments << EInvoiceTransportDocument{"412", "06/03/2024", "1"};
    d.PaymentConditionsEntry = "TP01 pagamento a rate";
    d.Payments.clear();
    EInvoicePayment first;
    first.ModeEntry = "MP05 bonifico";
    first.Beneficiary = "Ferramenta Rossi & Figli S.r.l.";
    // The due date follows from this date and the days: 12/03/2024 plus 30 days is 11/04/2024, and
    // plus 60 days is 11/05/2024.
    first.TermsReferenceDate = "12/03/2024";
    first.TermsDays = "30";
    first.DueDate = "11/04/2024";
    // Half of 235,86; the two instalments together give the invoice total with no cent left over.
    first.Amount = "117,93";
    // The IBAN is given in groups with blanks, while the schema takes it only without them, so the
    // schema check of the golden file covers this too.
    first.Iban = "IT60 X054 2811 1010 0000 0123 456";
    // A copy, so mode, beneficiary, reference date and IBAN are the same in both instalments; only
    // what differs needs setting afterwards.
    EInvoicePayment second = first;
    second.TermsDays = "60";
    second.DueDate = "11/05/2024";
    second.Amount = "117,93";
    second.PaymentCode = "RATA2";
    d.Payments << first << second;
    return d;
}

}  // namespace

// The two fixture invoices give their files byte for byte, and each file is
// valid and passes the total checks.
TEST(FatturaPaWriter, GoldenFiles)
{
    // The name is both the golden file to read and the file name the writer must produce from the
    // transmitter's code and the sending number.
    const std::pair<QString, EInvoiceData> cases[] = {
        {"IT00743110157_00001.xml", OneRateInvoice()},
        {"IT00743110157_00002.xml", PublicAdministrationInvoice()},
    };
    for (const auto& [name, data] : cases) {
        const FatturaPaFile file = WriteFatturaPa(data);
        EXPECT_EQ(file.FileName, name);
        // Stands before the golden file is rewritten, so that an invoice with a problem cannot
        // become the new reference. Being fatal, it ends the whole test, later cases included.
        ASSERT_TRUE(CheckEInvoice(data).Message.isEmpty()) << CheckEInvoice(data).Message.toStdString();
        // Only the presence of the variable counts, so a value of 0 or an empty one also rewrites
        // the files. The comparison below then reads back what was just written and holds by
        // itself; the schema and total checks are what still test the new content.
        if (qEnvironmentVariableIsSet("ZUNDO_UPDATE_GOLDEN")) {
            // The block ends the life of out, which closes the file and flushes its bytes before
            // it is opened again for reading.
            QFile out(GoldenPath(name));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.Bytes);
        }
        QFile golden(GoldenPath(name));
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << GoldenPath(name).toStdString();
        EXPECT_EQ(file.Bytes, golden.readAll()) << name.toStdString();
        // The checks run on the golden file itself, so a reference that was edited by hand into an
        // invalid state is noticed as well.
        EXPECT_EQ(SchemaErrors(GoldenPath(name)), QString()) << name.toStdString();
        EXPECT_EQ(TotalErrors(GoldenPath(name)), QString()) << name.toStdString();
    }
}

// Every file of the set is valid against the schema and passes the exchange
// system's total checks; each shows the block it is about.
TEST(FatturaPaWriter, SetOfInvoicesIsAccepted)
{
    // One row of the table: a name for folder and messages, the change made to a fresh
    // OneRateInvoice, and the texts to look for. A change must leave rows, summaries, total and
    // payments in agreement, because the saved file goes through the total checks.
    struct Scenario {
        const char* name;
        std::function<void(EInvoiceData&)> change;
        // Each text is looked for anywhere in the file; their order in the list has no meaning. A
        // text that spans several lines needs the CR LF between them.
        QStringList expected;  // texts the file holds
    };
    // The first scenario changes nothing and gives the base for the others: 37,05 at 22 % is 8,15
    // of VAT, so 45,20 in all.
    const Scenario scenarios[] = {
        {"one_rate", [](EInvoiceData&) {},
         {"<FormatoTrasmissione>FPR12</FormatoTrasmissione>", "<CodiceDestinatario>KRRH6B9</CodiceDestinatario>",
          "<ImponibileImporto>37.05</ImponibileImporto>", "<Imposta>8.15</Imposta>"}},
        {"several_rates",
         [](EInvoiceData& d) {
             // These rows are added to the fixture's own, which stays in the invoice. 3 x 1,99 =
             // 5,97, and 10 % of it is 0,597, so 0,60 in the summary.
             d.Lines << Line("Libro tecnico", "2,00", "25,00", "50,00", "4,00")
                     << Line("Catalogo", "3,00", "1,99", "5,97", "10,00");
             // Each new VAT rate needs its own summary next to the one the fixture brings for 22
             // %.
             d.Summaries << EInvoiceSummary{"4,00", "", "", "50,00", "2,00", ""}
                         << EInvoiceSummary{"10,00", "", "", "5,97", "0,60", ""};
             // 45,20 of the fixture, 52,00 at 4 % and 6,57 at 10 % give 103,77.
             d.Totals.Invoice = "103,77";
             d.Payments[0].Amount = "103,77";
         },
         {"<AliquotaIVA>4.00</AliquotaIVA>", "<Imposta>0.60</Imposta>"}},
        {"exempt_rows_with_natures",
         [](EInvoiceData& d) {
             // A row at rate 0,00 has to say why there is no VAT; the file takes the code in front
             // of the entry, such as N2.1.
             d.Lines << Line("Corso di formazione", "", "300,00", "300,00", "0,00", "N4 esenti")
                     << Line("Servizio a cliente UE", "", "80,00", "80,00", "0,00",
                             "N2.1 non soggette - artt. da 7 a 7-septies DPR 633/72")
                     << Line("Cessione in reverse charge", "", "120,00", "120,00", "0,00",
                             "N6.3 inversione contabile - subappalto nel settore edile");
             // The rate is 0,00 for all three, so it is the nature that keeps the summaries apart:
             // one for each nature, with the same entry text as its row.
             d.Summaries << EInvoiceSummary{"0,00", "N4 esenti", "", "300,00", "0,00", "Art. 10 DPR 633/72"}
                         << EInvoiceSummary{"0,00", "N2.1 non soggette - artt. da 7 a 7-septies DPR 633/72", "",
                                            "80,00", "0,00", "Art. 7-ter DPR 633/72"}
                         << EInvoiceSummary{"0,00", "N6.3 inversione contabile - subappalto nel settore edile", "",
                                            "120,00", "0,00", "Art. 17 c.6 lett. a DPR 633/72"};
             // No VAT on the new rows: 45,20 + 300,00 + 80,00 + 120,00 = 545,20.
             d.Totals.Invoice = "545,20";
             d.Payments[0].Amount = "545,20";
         },
         {"<Natura>N4</Natura>", "<Natura>N2.1</Natura>", "<Natura>N6.3</Natura>",
          "<RiferimentoNormativo>Art. 10 DPR 633/72</RiferimentoNormativo>"}},
        {"withholding",
         [](EInvoiceData& d) {
             // Document type entries carry their code at the end, unlike the other entries, where
             // it comes first.
             d.Document.TypeEntry = "Parcella                       TD06";
             d.Lines = {Line("Consulenza tecnica", "", "1000,00", "1000,00", "22,00")};
             // The mark on the row gives the row's Ritenuta line; the invoice's own withholding
             // block comes from d.Withholding. Both are set together.
             d.Lines[0].SubjectToWithholding = true;
             d.Summaries = {EInvoiceSummary{"22,00", "", "", "1000,00", "220,00", ""}};
             d.Withholding = EInvoiceWithholding{true, "RT01 Ritenuta persone fisiche", "200,00", "20,00", "A"};
             // The total is what is left after the withholding: 1000,00 + 220,00 - 200,00 =
             // 1020,00.
             d.Totals.Invoice = "1020,00";
             d.Payments[0].Amount = "1020,00";
         },
         {"<DatiRitenuta>", "<TipoRitenuta>RT01</TipoRitenuta>", "<ImportoRitenuta>200.00</ImportoRitenuta>",
          "<AliquotaRitenuta>20.00</AliquotaRitenuta>", "<CausalePagamento>A</CausalePagamento>",
          "<Ritenuta>SI</Ritenuta>"}},
        {"stamp_duty",
         [](EInvoiceData& d) {
             d.Lines = {Line("Visita specialistica", "", "150,00", "150,00", "0,00", "N4 esenti")};
             d.Summaries = {EInvoiceSummary{"0,00", "N4 esenti", "", "150,00", "0,00", "Art. 10 n. 18 DPR 633/72"}};
             d.StampDuty = EInvoiceStampDuty{true, "2,00", ""};
             // The stamp duty is not part of this total, but the payment below includes it: 150,00
             // + 2,00 = 152,00.
             d.Totals.Invoice = "150,00";
             d.Payments[0].Amount = "152,00";
         },
         {"<DatiBollo>", "<BolloVirtuale>SI</BolloVirtuale>", "<ImportoBollo>2.00</ImportoBollo>"}},
        {"pension_fund",
         [](EInvoiceData& d) {
             d.Document.TypeEntry = "Parcella                       TD06";
             d.Lines = {Line("Progettazione impianto", "", "1000,00", "1000,00", "22,00")};
             d.PensionFund.Present = true;
             d.PensionFund.TypeEntry = "TC04 Cassa nazionale previdenza e assistenza ingegneri e architetti liberi professionisti";
             d.PensionFund.Rate = "4,00";
             // 4 % of 1000,00 gives the contribution of 40,00. It bears VAT as well, so the
             // summary's taxable amount is 1040,00 although the only row has 1000,00.
             d.PensionFund.Taxable = "1000,00";
             d.PensionFund.Contribution = "40,00";
             d.PensionFund.VatRate = "22,00";
             d.Summaries = {EInvoiceSummary{"22,00", "", "", "1040,00", "228,80", ""}};
             // 1040,00 + 228,80 = 1268,80, with 228,80 being 22 % of 1040,00.
             d.Totals.Invoice = "1268,80";
             d.Payments[0].Amount = "1268,80";
         },
         {"<DatiCassaPrevidenziale>", "<TipoCassa>TC04</TipoCassa>", "<AlCassa>4.00</AlCassa>",
          "<ImportoContributoCassa>40.00</ImportoContributoCassa>", "<ImponibileCassa>1000.00</ImponibileCassa>",
          "<ImponibileImporto>1040.00</ImponibileImporto>"}},
        {"linked_orders_and_transport_documents",
         [](EInvoiceData& d) {
             // Taken by position, so an entry put in before it in the list shifts the type; the
             // expected TD24 text would then be missing.
             d.Document.TypeEntry = DocumentTypeEntries().at(14);  // TD24, an invoice of delivery notes
             d.Orders << EInvoiceLinkedDocument{"1", "OA-55", "10/02/2024", "3", "", "", ""}
                      << EInvoiceLinkedDocument{"", "OA-56", "", "", "", "", ""};
             d.Contracts << EInvoiceLinkedDocument{"", "CTR 2024/1", "02/01/2024", "", "", "", ""};
             // The fifth value is the job code, written in the file as CodiceCommessaConvenzione.
             d.Conventions << EInvoiceLinkedDocument{"", "CONV-9", "", "", "Commessa 12", "", ""};
             d.LinkedInvoices << EInvoiceLinkedDocument{"", "12", "28/02/2024", "", "", "", ""};
             d.TransportDocuments << EInvoiceTransportDocument{"101", "01/03/2024", "1"}
                                  << EInvoiceTransportDocument{"102", "02/03/2024", ""};
         },
         {"<TipoDocumento>TD24</TipoDocumento>", "<DatiOrdineAcquisto>", "<IdDocumento>OA-56</IdDocumento>",
          "<DatiContratto>", "<DatiConvenzione>", "<CodiceCommessaConvenzione>Commessa 12</CodiceCommessaConvenzione>",
          "<DatiFattureCollegate>", "<NumeroDDT>101</NumeroDDT>", "<DataDDT>2024-03-02</DataDDT>"}},
        {"several_payment_rows",
         [](EInvoiceData& d) {
             d.PaymentConditionsEntry = "TP01 pagamento a rate";
             // The copy is taken before the amount is changed, so both rows get 22,60 explicitly:
             // together 45,20, the fixture's total.
             EInvoicePayment second = d.Payments[0];
             d.Payments[0].Amount = "22,60";
             second.Amount = "22,60";
             second.DueDate = "04/05/2024";
             EInvoicePayment third;
             third.ModeEntry = "MP23 PagoPA";
             // A zero amount lets this row show the receiver, discount and penalty fields without
             // moving the sum of the payments.
             third.Amount = "0,00";
             third.ReceiverSurname = "Verdi";
             third.ReceiverFirstName = "Anna";
             // Given in lower case and expected in capitals in the file.
             third.ReceiverTaxCode = "rssmra45c12f205c";
             third.ReceiverTitle = "Sig.ra";
             third.EarlyDiscount = "1,00";
             third.EarlyDeadline = "20/03/2024";
             third.LatePenalty = "5,00";
             third.PenaltyStart = "05/05/2024";
             d.Payments << second << third;
         },
         {"<CondizioniPagamento>TP01</CondizioniPagamento>", "<DataScadenzaPagamento>2024-05-04</DataScadenzaPagamento>",
          "<ModalitaPagamento>MP23</ModalitaPagamento>", "<CFQuietanzante>RSSMRA45C12F205C</CFQuietanzante>"}},
        {"credit_note",
         [](EInvoiceData& d) {
             d.Document.TypeEntry = "Nota di credito                TD04";
             d.Document.Number = 3;
             d.Document.Reason = "Reso merce difettosa";
             // A credit note has positive amounts; its type TD04 is what marks it as a credit. 22
             // % of 12,35 is 2,717, so 2,72, and the total is 15,07.
             d.Lines = {Line("Reso viti autofilettanti", "1,00", "12,35", "12,35", "22,00")};
             d.Summaries = {EInvoiceSummary{"22,00", "", "", "12,35", "2,72", ""}};
             d.LinkedInvoices << EInvoiceLinkedDocument{"", "17", "05/03/2024", "", "", "", ""};
             d.Totals.Invoice = "15,07";
             d.Payments[0].Amount = "15,07";
         },
         {"<TipoDocumento>TD04</TipoDocumento>", "<Numero>3</Numero>", "<Imposta>2.72</Imposta>"}},
        {"credit_note_linked_to_two_invoices",
         [](EInvoiceData& d) {
             d.Document.TypeEntry = "Nota di credito                TD04";
             d.Document.Number = 4;
             // The same day as the linked invoice 21, so the note is not older than an invoice it
             // corrects.
             d.Document.Date = "12/03/2024";
             d.Document.Reason = "Storno parziale fatture 17 e 21";
             d.Lines = {Line("Reso viti fattura 17", "1,00", "12,35", "12,35", "22,00"),
                        Line("Reso tasselli fattura 21", "2,00", "4,10", "8,20", "22,00")};
             // 12,35 + 8,20 = 20,55; 22 % of it is 4,521, so 4,52, and the total is 25,07.
             d.Summaries = {EInvoiceSummary{"22,00", "", "", "20,55", "4,52", ""}};
             // The first value names the row of the note that each invoice belongs to. The
             // expected texts run over the line ends, so they also prove that row 1 goes with
             // invoice 17 and row 2 with invoice 21.
             d.LinkedInvoices << EInvoiceLinkedDocument{"1", "17", "05/03/2024", "", "", "", ""}
                              << EInvoiceLinkedDocument{"2", "21", "12/03/2024", "", "", "", ""};
             d.Totals.Invoice = "25,07";
             d.Payments[0].Amount = "25,07";
         },
         {"<DatiFattureCollegate>\r\n<RiferimentoNumeroLinea>1</RiferimentoNumeroLinea>\r\n<IdDocumento>17</IdDocumento>"
          "\r\n<Data>2024-03-05</Data>",
          "<DatiFattureCollegate>\r\n<RiferimentoNumeroLinea>2</RiferimentoNumeroLinea>\r\n<IdDocumento>21</IdDocumento>"
          "\r\n<Data>2024-03-12</Data>"}},
        {"pension_fund_and_withholding",
         [](EInvoiceData& d) {
             // Fees 1000, INPS 4 % = 40, VAT 22 % on 1040 = 228,80, withholding
             // 20 % on the fees = 200: the customer pays 1068,80.
             d.Document.TypeEntry = "Parcella                       TD06";
             d.Lines = {Line("Consulenza fiscale", "", "1000,00", "1000,00", "22,00")};
             d.Lines[0].SubjectToWithholding = true;
             d.Withholding = EInvoiceWithholding{true, "RT01 Ritenuta persone fisiche", "200,00", "20,00", "A"};
             // The last value is the VAT on the contribution, 22 % of 40,00 = 8,80. It is already
             // within the summary's 228,80, which is 220,00 + 8,80.
             d.PensionFund = EInvoicePensionFund{true, "TC22 INPS", "4,00", "1000,00", "40,00", "22,00", "", false, "8,80"};
             d.Summaries = {EInvoiceSummary{"22,00", "", "", "1040,00", "228,80", ""}};
             d.Totals.Invoice = "1068,80";
             d.Payments[0].Amount = "1068,80";
         },
         {"<TipoCassa>TC22</TipoCassa>", "<ImportoContributoCassa>40.00</ImportoContributoCassa>",
          "<ImportoRitenuta>200.00</ImportoRitenuta>", "<ImponibileImporto>1040.00</ImponibileImporto>",
          "<Imposta>228.80</Imposta>", "<ImportoPagamento>1068.80</ImportoPagamento>"}},
        {"public_administration",
         [](EInvoiceData& d) { d = PublicAdministrationInvoice(); },
         {R"(<p:FatturaElettronica versione="FPA12")", "<FormatoTrasmissione>FPA12</FormatoTrasmissione>",
          "<CodiceDestinatario>UFY9MH</CodiceDestinatario>", "<CodiceCIG>Z1A3B5C7D9</CodiceCIG>",
          "<EsigibilitaIVA>D</EsigibilitaIVA>"}},
        {"natural_person_seller_without_recipient_code",
         [](EInvoiceData& d) {
             // The two flags are separate, so both have to be turned. With them the file takes
             // first name, surname and tax code, which it leaves out for a legal person.
             d.Seller.LegalPerson = false;
             d.Seller.NaturalPerson = true;
             d.Seller.TaxCode = "rssmra45c12f205c";
             d.Seller.Surname = "Rossi";
             d.Seller.FirstName = "Mario";
             d.Seller.RegisterName = "Ordine degli ingegneri";
             d.Seller.RegisterProvince = "fc";
             d.Seller.RegisterNumber = "A1234";
             d.Seller.RegisterDate = "01/02/2003";
             // Depends on the order of the list: the expected text holds only while RF20 is the
             // last entry.
             d.Seller.RegimeEntry = RegimeEntries().last();
             // Without a code the file gets seven zeros in its place, and the certified mail
             // address says where the invoice is to go.
             d.Customer.RecipientCode = "";
             d.Customer.RecipientPec = "bianchi@pec.example.it";
         },
         {"<CodiceFiscale>RSSMRA45C12F205C</CodiceFiscale>", "<Nome>Mario</Nome>", "<Cognome>Rossi</Cognome>",
          "<DataIscrizioneAlbo>2003-02-01</DataIscrizioneAlbo>", "<RegimeFiscale>RF20</RegimeFiscale>",
          "<CodiceDestinatario>0000000</CodiceDestinatario>", "<PECDestinatario>bianchi@pec.example.it</PECDestinatario>"}},
    };
    for (const Scenario& s : scenarios) {
        // A fresh invoice for each scenario, so no change carries over into the next one.
        EInvoiceData d = OneRateInvoice();
        s.change(d);
        ExpectAccepted(d, s.name);
        const QString text = Text(d);
        for (const QString& expected : s.expected)
            EXPECT_TRUE(text.contains(expected)) << s.name << ": " << expected.toStdString();
    }
}

// The file's frame: the 1.2 namespace, our style sheet, CR LF after every
// line, no byte-order mark, the header's end tag with its two blanks.
TEST(FatturaPaWriter, FileFrame)
{
    const FatturaPaFile file = WriteFatturaPa(OneRateInvoice());
    // Fatal, because the fixed indexes below would otherwise read past the end of a list that is
    // too short.
    ASSERT_GE(file.Lines.size(), 6);
    EXPECT_EQ(file.Lines[0], R"(<?xml version="1.0" encoding="UTF-8" ?>)");
    EXPECT_EQ(file.Lines[1], R"(<?xml-stylesheet type="text/xsl" href="fatturapa_v1.2.3.xsl" ?>)");
    // The root's start tag is spread over several lines, so this one has no closing bracket yet;
    // index 4 is the line that ends it.
    EXPECT_EQ(file.Lines[2], R"(<p:FatturaElettronica versione="FPR12")");
    EXPECT_EQ(file.Lines[4], R"(xmlns:p="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2")");
    EXPECT_EQ(file.Lines.last(), "</p:FatturaElettronica>");
    EXPECT_TRUE(file.Lines.contains("</FatturaElettronicaHeader>  "));
    EXPECT_FALSE(file.Bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(file.Bytes.endsWith("</p:FatturaElettronica>\r\n"));
    // The two counts work together. As many CR LF as lines shows that each line has its end, and
    // as many LF as CR LF shows that no bare LF stands anywhere, for instance inside a value.
    EXPECT_EQ(file.Bytes.count("\r\n"), file.Lines.size());
    EXPECT_EQ(file.Bytes.count('\n'), file.Lines.size());
    // An ampersand is an entity, an accented letter its two UTF-8 bytes.
    EXPECT_TRUE(file.Bytes.contains("<Denominazione>Ferramenta Rossi &amp; Figli S.r.l.</Denominazione>"));
    // A hex escape in a C++ text takes in every hex digit that follows, so these bytes can stand
    // here only because the next character is not one.
    EXPECT_TRUE(file.Bytes.contains("<Comune>Forl\xC3\xAC</Comune>"));
}

// The header's own rules and the mends of the seller's block.
TEST(FatturaPaWriter, HeaderRules)
{
    // The same invoice is changed step by step down the whole test, so each check rests on the
    // changes before it; moving a block alters what the later ones see.
    EInvoiceData d = OneRateInvoice();
    // A capital of 0,00 with the REA fields left empty gives no REA block.
    EXPECT_FALSE(Text(d).contains("IscrizioneREA"));
    // Only one of number and office: still no block (and the check asks for both).
    d.Seller.ReaNumber = "99887";
    EXPECT_FALSE(Text(d).contains("IscrizioneREA"));
    // The writer leaves out the half-filled block without a word; it is the check on the data that
    // names the field to fill in.
    EXPECT_EQ(CheckEInvoice(d).Field, "Text452");
    d.Seller.ReaOffice = "FC";
    d.Seller.LiquidationEntry = "LN società non in liquidazione";
    QString text = Text(d);
    // With number and office both given the block appears, its lines in this exact order. The
    // capital is still 0,00 at this point and gets no line of its own.
    EXPECT_TRUE(text.contains("<IscrizioneREA>\r\n<Ufficio>FC</Ufficio>\r\n<NumeroREA>99887</NumeroREA>\r\n"
                              "<StatoLiquidazione>LN</StatoLiquidazione>\r\n</IscrizioneREA>"));
    EXPECT_FALSE(text.contains("CapitaleSociale"));
    d.Seller.ShareCapital = "50000,00";
    EXPECT_TRUE(Text(d).contains("<CapitaleSociale>50000.00</CapitaleSociale>"));

    // Contacts: only the e-mail, one Email line; neither, no block.
    EXPECT_FALSE(Text(d).contains("<Contatti>"));
    d.Seller.Email = "info@rossi.example";
    EXPECT_TRUE(Text(d).contains("<Contatti>\r\n<Email>info@rossi.example</Email>\r\n</Contatti>"));

    // A legal person gets no tax code, first name or surname lines.
    d.Seller.TaxCode = "RSSMRA45C12F205C";
    d.Seller.FirstName = "Mario";
    text = Text(d);
    EXPECT_FALSE(text.contains("<Nome>"));
    // Counts over the whole file, the customer's block included, so it also relies on the
    // fixture's customer having no tax code line.
    EXPECT_EQ(text.count("<CodiceFiscale>"), 0);

    // The invoice number with the register in front.
    d.Document.RegisterInNumber = true;
    d.Document.Number = 5;
    // With the register in front, number 5 is filled up with zeros to five digits behind the
    // leading 1; without it the plain 5 is written.
    EXPECT_TRUE(Text(d).contains("<Numero>100005</Numero>"));
    d.Document.RegisterInNumber = false;
    EXPECT_TRUE(Text(d).contains("<Numero>5</Numero>"));

    // The issuer: written only when chosen (an ordinary invoice has none).
    EXPECT_FALSE(Text(d).contains("SoggettoEmittente"));
    // The text runs from the customer's end tag to the header's, which proves that nothing at all
    // is written between them when no issuer is chosen.
    EXPECT_TRUE(Text(d).contains("</CessionarioCommittente>\r\n</FatturaElettronicaHeader>  \r\n"));
    d.Transmitter.IssuerEntry = "CC Cessionario/Committente";
    EXPECT_TRUE(Text(d).contains("<SoggettoEmittente>CC</SoggettoEmittente>\r\n</FatturaElettronicaHeader>  \r\n"));
    d.Transmitter.IssuerEntry = "TZ Soggetto Terzo";
    EXPECT_TRUE(Text(d).contains("<SoggettoEmittente>TZ</SoggettoEmittente>\r\n</FatturaElettronicaHeader>  \r\n"));

    // A discount written as its percentage; no block for a zero percentage.
    d.Lines[0].DiscountPercent = "0,00";
    EXPECT_FALSE(Text(d).contains("ScontoMaggiorazione"));
    // The row's total is not worked out again for the 10 %. That does no harm here, as only the
    // written text is looked at and no total check runs.
    d.Lines[0].DiscountPercent = "10,00";
    d.Lines[0].DiscountKind = "2";
    EXPECT_TRUE(Text(d).contains("<ScontoMaggiorazione>\r\n<Tipo>MG</Tipo>\r\n<Percentuale>10.00</Percentuale>\r\n"
                                 "</ScontoMaggiorazione>"));
}

// The file name keeps only A-Z and 0-9 of the transmitter's code.
TEST(FatturaPaWriter, FileNameAndDates)
{
    // The number is filled up to five digits, which 99999 in the next line uses in full.
    EXPECT_EQ(EInvoiceFileName("01234567890", 7), "IT01234567890_00007.xml");
    EXPECT_EQ(EInvoiceFileName("rssmra45c12f205c", 99999), "ITRSSMRA45C12F205C_99999.xml");
    // The code is put in capitals and the dots, slashes, blank and backslash drop out, leaving
    // ABC12X. Nothing in the code can thus lead the file into another folder.
    EXPECT_EQ(EInvoiceFileName("../ab c/12\\x", 1), "ITABC12X_00001.xml");
    EXPECT_EQ(FormatIsoDate("05/03/2017"), "2017-03-05");
    // The base path brings its own closing slash; the saving test adds one to its root for this
    // reason.
    EXPECT_EQ(EInvoiceFolderPath("/data/", "AB", "2017"), "/data/FatturePA/AB2017");
}

// The file goes into the folder whole, beside our style sheet; a second
// generation with the same name replaces it; a failed write keeps the
// earlier file and leaves no temporary file.
TEST(FatturaPaWriter, SavingIsWholeOrNothing)
{
    const QString root = ScratchFolder("saving");
    const QString folder = EInvoiceFolderPath(root + "/", "AB", "2024");
    EInvoiceData d = OneRateInvoice();
    QString path, error;
    ASSERT_TRUE(SaveFatturaPa(WriteFatturaPa(d), folder, &path, &error)) << error.toStdString();
    EXPECT_EQ(path, folder + "/IT00743110157_00001.xml");
    EXPECT_TRUE(QFileInfo(folder + "/Dati").isDir());
    QFile sheet(folder + "/fatturapa_v1.2.3.xsl");
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    EXPECT_EQ(sheet.readAll(), FatturaPaStyleSheet());

    // The document number changes the content but not the file name, which follows the sending
    // number. The second save therefore meets the file of the first.
    d.Document.Number = 18;
    ASSERT_TRUE(SaveFatturaPa(WriteFatturaPa(d), folder, &path, &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), WriteFatturaPa(d).Bytes);
    file.close();
    // QDir::Files leaves out the Dati folder. Sorting by name here tells capitals from small
    // letters, so IT... comes before fatturapa...
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"IT00743110157_00001.xml", "fatturapa_v1.2.3.xsl"}));

    // The target's name taken by a folder: the write fails and says so.
    FatturaPaFile blocked = WriteFatturaPa(d);
    blocked.FileName = "IT00743110157_00009.xml";
    // A folder under the target's name cannot be replaced by a file, which makes the last step of
    // the save fail while the folder around it can still be written to.
    QDir().mkpath(folder + "/" + blocked.FileName);
    // The same error text serves all the saves, so it is emptied first; otherwise an older message
    // could pass for the one expected here.
    error.clear();
    EXPECT_FALSE(SaveFatturaPa(blocked, folder, &path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"IT00743110157_00001.xml", "fatturapa_v1.2.3.xsl"}));

    // A folder that cannot be made.
    QFile plain(root + "/plainfile");
    // Opening for writing is what creates the empty file.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    error.clear();
    // The path asks for a folder below a plain file, which no file system can make, so the save
    // has to fail before any file is written.
    EXPECT_FALSE(SaveFatturaPa(WriteFatturaPa(d), root + "/plainfile/AB2024", &path, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Our style sheet is well-formed XSLT that reads the 1.2 files.
TEST(FatturaPaWriter, StyleSheetIsWellFormed)
{
    const QString folder = ScratchFolder("stylesheet");
    QFile out(folder + "/sheet.xsl");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(FatturaPaStyleSheet());
    // Closed before xmllint starts, so the other process finds all the bytes on disk.
    out.close();
    // Exit code 0 says only that the sheet is well-formed XML, without touching the network; that
    // it is XSLT and looks for the invoice's elements is left to the two text checks below.
    const RunResult r = RunTool("xmllint", {"--nonet", "--noout", folder + "/sheet.xsl"});
    EXPECT_EQ(r.Code, 0) << r.Output.toStdString();
    const QString sheet = QString::fromUtf8(FatturaPaStyleSheet());
    EXPECT_TRUE(sheet.contains("xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""));
    // The star takes the root whatever its prefix and namespace, and the body is then found by its
    // plain name, since only the root carries the p prefix.
    EXPECT_TRUE(sheet.contains("/*/FatturaElettronicaBody"));
}

// Amounts keep the digits the window shows, with a point; a text that the
// format would refuse (no decimals, too many) takes the format's form.
TEST(FatturaPaWriter, AmountsTakeTheFormatsForm)
{
    struct Case {
        const char* price;
        const char* rate;
        const char* writtenPrice;
        const char* writtenRate;
    };
    // A price keeps two to eight decimals and a rate has exactly two. So 99,995 stays as it is,
    // while 22,005 becomes 22.01 and 0,123456785 becomes 0.12345679, a half going up. Blanks
    // around the text are dropped, an empty rate becomes 0.00 and a negative zero loses its sign.
    const Case cases[] = {
        {"12,35", "22,00", "<PrezzoUnitario>12.35</PrezzoUnitario>", "<AliquotaIVA>22.00</AliquotaIVA>"},
        {" 12,3456 ", "22", "<PrezzoUnitario>12.3456</PrezzoUnitario>", "<AliquotaIVA>22.00</AliquotaIVA>"},
        {"12", "4,5", "<PrezzoUnitario>12.00</PrezzoUnitario>", "<AliquotaIVA>4.50</AliquotaIVA>"},
        {"0,123456785", "10,00", "<PrezzoUnitario>0.12345679</PrezzoUnitario>", "<AliquotaIVA>10.00</AliquotaIVA>"},
        {"-5,5", "0,00", "<PrezzoUnitario>-5.50</PrezzoUnitario>", "<AliquotaIVA>0.00</AliquotaIVA>"},
        {"-0,00", "", "<PrezzoUnitario>0.00</PrezzoUnitario>", "<AliquotaIVA>0.00</AliquotaIVA>"},
        {"99,995", "22,005", "<PrezzoUnitario>99.995</PrezzoUnitario>", "<AliquotaIVA>22.01</AliquotaIVA>"},
    };
    for (const Case& c : cases) {
        EInvoiceData d = OneRateInvoice();
        d.Lines[0].UnitPrice = c.price;
        d.Lines[0].VatRate = c.rate;
        // The summary's amount follows the same form and is independent of the row: one decimal is
        // filled up to two, 1234.50.
        d.Summaries[0].Taxable = "1234,5";
        // Written without CheckEInvoice or the total checks, as row, summary and total no longer
        // agree after these changes.
        const QString text = Text(d);
        EXPECT_TRUE(text.contains(c.writtenPrice)) << c.price;
        EXPECT_TRUE(text.contains(c.writtenRate)) << c.rate;
        EXPECT_TRUE(text.contains("<ImponibileImporto>1234.50</ImponibileImporto>"));
    }
}

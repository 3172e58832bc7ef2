// The checks before writing: each stops an invoice that the exchange system
// would refuse (the file written anyway fails the schema or the total checks,
// or breaks a rule of the exchange system's own), with the field and its
// Italian message. Also the check digits and the code lists.
#include "einvoice_fixture.h"

#include "einvoice/FatturaPaCodes.h"
#include "einvoice/ItalianIds.h"

#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <vector>

using namespace einvoice_test;

namespace {

// Says how far a bad invoice would get if it were written anyway. Schema: the file is invalid and
// SaveFatturaPa refuses it. Totals: the file is valid and gets saved, but the total checker
// objects. ExchangeRule: the file is valid and saved too, so CheckEInvoice is what stops it.
enum class Refusal { Schema, Totals, ExchangeRule };

// One way to spoil a good invoice. The change is applied to a fresh OneRateInvoice, and the field
// is the control the problem must name. The case's name also goes into its scratch folder, so it
// must be unique and fit for a path.
struct CheckCase {
    const char* name;
    std::function<void(EInvoiceData&)> change;
    const char* field;
    const char* message;  // the start of the message, or a part of it
    Refusal refusal;
};

}  // namespace

TEST(EInvoiceChecks, RefusedInvoicesAreStoppedWithTheirField)
{
    // A change should break one rule and keep the rest in order, because the loop looks at the
    // first problem CheckEInvoice returns. Where an amount, a rate or a nature changes, the
    // summaries are therefore often changed along with it.
    const CheckCase cases[] = {
        {"recipient_code_of_five", [](EInvoiceData& d) { d.Customer.RecipientCode = "ABC12"; }, "Text250",
         "Il codice destinatario deve essere di 6 caratteri", Refusal::Schema},
        {"recipient_code_of_eight", [](EInvoiceData& d) { d.Customer.RecipientCode = "ABCDEFGH"; }, "Text250",
         "Il codice destinatario deve essere di 6 caratteri", Refusal::Schema},
        {"recipient_code_with_a_sign", [](EInvoiceData& d) { d.Customer.RecipientCode = "ABC-12"; }, "Text250",
         "Il codice destinatario deve essere di 6 caratteri", Refusal::Schema},
        {"zero_rate_without_nature",
         [](EInvoiceData& d) {
             // Line and summary are replaced together, 10,00 at rate zero with no tax, so that the
             // missing nature is the one thing left to find.
             d.Lines = {Line("Servizio", "", "10,00", "10,00", "0,00")};
             d.Summaries = {EInvoiceSummary{"0,00", "", "", "10,00", "0,00", ""}};
         },
         "XPLV4", "Riga 1: Se aliquota iva=0 si deve selezionare la natura", Refusal::Totals},
        {"nature_on_a_rate",
         [](EInvoiceData& d) {
             // The nature goes on the line and on its summary alike. On the line alone, the two
             // would no longer pair up and the invoice would have a second fault.
             d.Lines[0].NatureEntry = "N4 esenti";
             d.Summaries[0].NatureEntry = "N4 esenti";
         },
         "XPLV4", "Riga 1: Se aliquota iva>0 non si deve selezionare la natura", Refusal::Totals},
        {"fund_rate_zero_without_nature",
         [](EInvoiceData& d) {
             // 4 % of 37,05 is 1,482, so the fund's contribution is 1,48. Its VAT rate is left
             // empty, which the check treats like zero, and the summary added below gives that
             // amount a row at rate 0,00.
             d.PensionFund = EInvoicePensionFund{true, "TC22 INPS", "4,00", "", "1,48", "", "", false, ""};
             d.Summaries << EInvoiceSummary{"0,00", "", "", "1,48", "0,00", ""};
         },
         "Combo7", "Se aliquota iva=0 si deve selezionare la natura", Refusal::Totals},
        {"missing_seller_vat_number", [](EInvoiceData& d) { d.Seller.VatNumber = " "; }, "text2",
         "Non è stata inserita la p.iva del cedente", Refusal::Schema},
        {"seller_vat_check_digit", [](EInvoiceData& d) { d.Seller.VatNumber = "00743110158"; }, "text2",
         "La p.iva del cedente non è valida", Refusal::ExchangeRule},
        {"seller_vat_office_code", [](EInvoiceData& d) { d.Seller.VatNumber = "01234567890"; }, "text2",
         "La p.iva del cedente non è valida", Refusal::ExchangeRule},
        {"seller_tax_code_check_letter",
         [](EInvoiceData& d) {
             // A natural person needs surname and first name in place of the company's name, so
             // both are filled in. What remains wrong is the last letter of the tax code: D, where
             // C is the valid one.
             d.Seller.LegalPerson = false;
             d.Seller.NaturalPerson = true;
             d.Seller.TaxCode = "RSSMRA45C12F205D";
             d.Seller.Surname = "Rossi";
             d.Seller.FirstName = "Mario";
         },
         "text1", "Il codice fiscale del cedente non è valido", Refusal::ExchangeRule},
        {"customer_vat_check_digit", [](EInvoiceData& d) { d.Customer.VatNumber = "02087050156"; }, "Text200a",
         "La partita IVA del committente non è valida", Refusal::ExchangeRule},
        {"customer_tax_code_check_letter", [](EInvoiceData& d) { d.Customer.TaxCode = "RSSMRA45C12F205D"; },
         "Text200", "Il codice fiscale del committente non è valido", Refusal::ExchangeRule},
        {"customer_without_vat_number_or_tax_code", [](EInvoiceData& d) { d.Customer.VatNumber = ""; }, "Text200a",
         "Inserire la partita IVA o il codice fiscale del committente", Refusal::ExchangeRule},
        {"transmitter_code", [](EInvoiceData& d) { d.Transmitter.TaxCode = "00743110158"; }, "Text900",
         "Il c.f. del soggetto trasmittente non è valido", Refusal::ExchangeRule},
        {"retired_nature_code",
         [](EInvoiceData& d) {
             // The schema still lists the bare N2, so the written file is valid and can be saved.
             // That is why the refusal is the exchange system's and not the schema's.
             d.Lines = {Line("Servizio", "", "10,00", "10,00", "0,00", "N2 non soggette")};
             d.Summaries = {EInvoiceSummary{"0,00", "N2 non soggette", "", "10,00", "0,00", ""}};
         },
         "XPLV4", "Riga 1: La natura N2 non è più ammessa", Refusal::ExchangeRule},
        {"summary_tax", [](EInvoiceData& d) { d.Summaries[0].Tax = "8,20"; }, "XPLV6",
         "Riepilogo aliquota 22,00: l'imposta 8,20 non corrisponde", Refusal::Totals},
        {"summary_taxable",
         [](EInvoiceData& d) {
             // The tax is moved along with the taxable amount: 22 % of 39,05 is 8,591, so 8,59.
             // The summary agrees with itself and differs only from the sum of the lines, 37,05.
             d.Summaries[0].Taxable = "39,05";
             d.Summaries[0].Tax = "8,59";
         },
         "XPLV6", "Riepilogo aliquota 22,00: l'imponibile 39,05 non corrisponde al totale delle righe (37,05)",
         Refusal::Totals},
        {"rate_without_summary",
         [](EInvoiceData& d) { d.Lines << Line("Libro", "", "20,00", "20,00", "4,00"); }, "XPLV6",
         "Manca il riepilogo per aliquota 4,00", Refusal::Totals},
        {"summary_without_lines",
         [](EInvoiceData& d) { d.Summaries << EInvoiceSummary{"10,00", "", "", "5,00", "0,50", ""}; }, "XPLV6",
         "Il riepilogo per aliquota 10,00 non corrisponde a nessuna riga", Refusal::Totals},
        {"nature_without_summary",
         [](EInvoiceData& d) {
             // Line and summary share the rate 0,00 and the amount 100,00 but not the nature,
             // which shows that summaries are matched by rate and nature together. The missing N4
             // is reported ahead of the N2.2 that no line uses.
             d.Lines << Line("Corso", "", "100,00", "100,00", "0,00", "N4 esenti");
             d.Summaries << EInvoiceSummary{"0,00", "N2.2 non soggette - altri casi", "", "100,00", "0,00", ""};
         },
         "XPLV6", "Manca il riepilogo per aliquota 0,00 natura N4", Refusal::Totals},
        {"line_amount",
         [](EInvoiceData& d) {
             // 3,00 x 12,35 is 37,05, not 37,10. The summary follows the wrong amount, with 22 %
             // of 37,10 = 8,162 giving 8,16, so the line's own product is all that fails.
             d.Lines[0].Amount = "37,10";
             d.Summaries[0].Taxable = "37,10";
             d.Summaries[0].Tax = "8,16";
         },
         "XPLV4", "Riga 1: l'importo 37,10 non corrisponde", Refusal::Totals},
        {"customer_postcode", [](EInvoiceData& d) { d.Customer.Postcode = "2012"; }, "Text203",
         "Il CAP del committente deve essere di 5 cifre", Refusal::Schema},
        {"seller_address", [](EInvoiceData& d) { d.Seller.Address = ""; }, "Text4a",
         "Non è stato inserito l'indirizzo del cedente", Refusal::Schema},
        {"customer_name", [](EInvoiceData& d) { d.Customer.Name = ""; }, "Text201",
         "Non è stata inserita la denominazione del committente", Refusal::Schema},
        {"rea_without_liquidation_state",
         [](EInvoiceData& d) {
             // Number and office alone don't make a complete REA entry; the liquidation state is
             // left as it was, empty.
             d.Seller.ReaNumber = "12345";
             d.Seller.ReaOffice = "FC";
         },
         "Combo3", "Con l'iscrizione REA selezionare lo stato di liquidazione", Refusal::Schema},
        {"withholding_without_reason",
         [](EInvoiceData& d) { d.Withholding = EInvoiceWithholding{true, "RT01 Ritenuta persone fisiche", "7,41", "20,00", ""}; },
         "Text302", "Inserire il codice causale della ritenuta", Refusal::Schema},
        {"withholding_without_type",
         [](EInvoiceData& d) { d.Withholding = EInvoiceWithholding{true, "", "7,41", "20,00", "A"}; }, "Combo5",
         "Selezionare il tipo di ritenuta", Refusal::Schema},
        {"transport_document_without_date",
         [](EInvoiceData& d) { d.TransportDocuments << EInvoiceTransportDocument{"12", "__/__/____", ""}; }, "XPLV8",
         "Dati DDT, riga 1: inserire la data", Refusal::Schema},
        {"order_without_number",
         [](EInvoiceData& d) { d.Orders << EInvoiceLinkedDocument{"1", "", "01/02/2024", "", "", "", ""}; }, "XPLV1",
         "Dati ordine, riga 1: inserire il numero del documento", Refusal::Schema},
        {"regime_of_the_former_format",
         [](EInvoiceData& d) { d.Seller.RegimeEntry = "RF03 Nuove iniziative produttive (art.13, L. 388/2000)"; },
         "Combo1", "Selezionare il regime fiscale", Refusal::Schema},
        {"character_outside_the_format",
         [](EInvoiceData& d) { d.Lines[0].Description = "Viti \u2605 speciali"; }, "XPLV4",
         "Riga 1, descrizione: il carattere", Refusal::Schema},
        {"no_payment_conditions", [](EInvoiceData& d) { d.PaymentConditionsEntry = ""; }, "Combo11",
         "Selezionare le condizioni di pagamento", Refusal::Schema},
        {"short_phone", [](EInvoiceData& d) { d.Seller.Phone = "123"; }, "Text9a",
         "Il telefono del cedente deve avere da 5 a 12 caratteri", Refusal::Schema},
        {"iban", [](EInvoiceData& d) { d.Payments[0].Iban = "IT60-X054"; }, "XPLV7",
         "Pagamento, riga 1: l'IBAN non è valido", Refusal::Schema},
        {"document_date", [](EInvoiceData& d) { d.Document.Date = "31/04/2024"; }, "Text210",
         "La data della fattura non è valida", Refusal::Schema},
        // The exchange system's own refusals, in its words.
        {"line_subject_to_withholding_without_its_block",
         [](EInvoiceData& d) {
             d.Lines << Line("Consulenza", "", "100,00", "100,00", "22,00");
             d.Lines[1].SubjectToWithholding = true;
             d.Summaries = {EInvoiceSummary{"22,00", "", "", "137,05", "30,15", ""}};
         },
         "XPLV4",
         "Riga 2: 2.1.1.5 <DatiRitenuta> non presente a fronte di almeno un blocco 2.2.1 <DettaglioLinee> con "
         "2.2.1.13 <Ritenuta> uguale a SI (codice 00411)",
         Refusal::ExchangeRule},
        {"fund_subject_to_withholding_without_its_block",
         [](EInvoiceData& d) {
             // The fund's 1,48 is taxed at 22 % like the goods, so one summary covers both: 37,05
             // + 1,48 = 38,53, with a tax of 8,4766, so 8,48. The flag set to true is what asks
             // for the withholding block.
             d.PensionFund = EInvoicePensionFund{true, "TC22 INPS", "4,00", "37,05", "1,48", "22,00", "", true, ""};
             d.Summaries = {EInvoiceSummary{"22,00", "", "", "38,53", "8,48", ""}};
         },
         "Check5a",
         "Cassa previdenziale: 2.1.1.5 <DatiRitenuta> non presente a fronte di 2.1.1.7.6 <Ritenuta> uguale a SI "
         "(codice 00415)",
         Refusal::ExchangeRule},
        {"credit_note_dated_before_an_invoice_it_links",
         [](EInvoiceData& d) {
             // The document is dated 05/03/2024. The linked invoice of 1 March is in order and the
             // one of 6 March is too late, so the message must name row 2; naming row 1 would mean
             // the dates aren't compared one by one.
             d.Document.TypeEntry = "Nota di credito                TD04";
             d.LinkedInvoices << EInvoiceLinkedDocument{"", "15", "01/03/2024", "", "", "", ""}
                              << EInvoiceLinkedDocument{"", "19", "06/03/2024", "", "", "", ""};
         },
         "Text210", "Dati fatture collegate, riga 2: 2.1.1.3 <Data> antecedente a 2.1.6.3 <Data> (codice 00418)",
         Refusal::ExchangeRule},
        {"reverse_charge_with_split_payment",
         [](EInvoiceData& d) {
             // Split payment suits the 22 % summary that is already there. It clashes with the
             // reverse charge summary added second, and the message names that row.
             d.Document.SplitPayment = true;
             d.Lines << Line("Subappalto", "", "100,00", "100,00", "0,00",
                             "N6.3 inversione contabile - subappalto nel settore edile");
             d.Summaries << EInvoiceSummary{"0,00", "N6.3 inversione contabile - subappalto nel settore edile", "",
                                            "100,00", "0,00", ""};
         },
         "XPLV6",
         "Riepilogo, riga 2: 2.2.2.2 <Natura> con valore N6 (inversione contabile) a fronte di 2.2.2.7 "
         "<EsigibilitaIVA> uguale a S (scissione pagamenti) (codice 00420)",
         Refusal::ExchangeRule},
    };
    for (const CheckCase& c : cases) {
        // Each case starts from a new invoice, so no change carries over into the next one.
        EInvoiceData d = OneRateInvoice();
        c.change(d);
        const EInvoiceProblem problem = CheckEInvoice(d);
        EXPECT_EQ(problem.Field, c.field) << c.name << ": " << problem.Message.toStdString();
        // Part of the message is enough, because several cases leave out its ending. The field
        // above must match exactly.
        EXPECT_TRUE(problem.Message.contains(QString::fromUtf8(c.message)))
            << c.name << ": " << problem.Message.toStdString();
        // Written anyway, the file is refused where the case says; what the
        // schema refuses, the program's own check refuses to save too.
        const QString folder = ScratchFolder(QStringLiteral("refused_%1").arg(c.name));
        // WriteFatturaPa builds the bytes even for an invoice CheckEInvoice has refused, which
        // lets the outside tools judge the same file. An ASSERT that fails inside WriteBytes
        // leaves that function alone, and the loop goes on.
        const FatturaPaFile file = WriteFatturaPa(d);
        const QString path = folder + "/" + file.FileName;
        WriteBytes(path, file.Bytes);
        QString saved, error;
        // The saved copy goes into a subfolder, apart from the bytes written above, so the outside
        // checks read a file the program's own check had no part in.
        const bool written = SaveFatturaPa(file, folder + "/saved", &saved, &error);
        if (c.refusal == Refusal::Schema) {
            // SchemaErrors gives an empty text for a valid file, so a text that isn't empty means
            // xmllint refused it. SaveFatturaPa must come to the same verdict, with an error that
            // opens by naming the schema.
            EXPECT_NE(SchemaErrors(path), QString()) << c.name;
            EXPECT_FALSE(written) << c.name;
            EXPECT_TRUE(error.startsWith("Il file non rispetta lo schema FatturaPA 1.2.3")) << c.name << ": "
                                                                                           << error.toStdString();
        } else {
            EXPECT_EQ(SchemaErrors(path), QString()) << c.name;
            EXPECT_TRUE(written) << c.name << ": " << error.toStdString();
        }
        // The guard is needed because TotalErrors also returns an empty text when the checker is
        // absent, and that would fail here as if the file had passed.
        if (c.refusal == Refusal::Totals && HaveTotalChecker()) EXPECT_NE(TotalErrors(path), QString()) << c.name;
    }
}

// "XXXXXXX" is the recipient code of invoices to customers who are not
// resident (the exchange system checks that the customer's country is not IT,
// code 00313); the file gives every customer the country IT, so the code is
// refused before writing, naming the field. Written anyway, the file passes
// the schema: only this check keeps it from the exchange system. The other
// codes are written, valid and passing the total checks.
TEST(EInvoiceChecks, RecipientCodeOfCustomersAbroadIsRefusedForAnItalianOne)
{
    const QString refusal = QStringLiteral("Codice destinatario: 1.1.4 <CodiceDestinatario> uguale a XXXXXXX (solo per "
                                           "committenti non residenti) a fronte di 1.4.1.1.1 <IdPaese> uguale a IT "
                                           "(codice 00313)");
    // Small letters and outer spaces must not hide the reserved code, hence its three spellings.
    // An empty code is written as seven zeros, and a code of six characters passes as well as one
    // of seven.
    const struct {
        const char* typed;
        const char* written;  // "" when refused
    } cases[] = {
        {"XXXXXXX", ""},
        {"xxxxxxx", ""},
        {" XXXXXXX ", ""},
        {"KRRH6B9", "KRRH6B9"},
        {"0000000", "0000000"},
        {"", "0000000"},
        {"UFY9MH", "UFY9MH"},  // an office of a public administration
    };
    for (const auto& c : cases) {
        EInvoiceData d = OneRateInvoice();
        d.Customer.RecipientCode = QString::fromUtf8(c.typed);
        const EInvoiceProblem problem = CheckEInvoice(d);
        // The trimmed code names the folder, so the plain and the spaced XXXXXXX share one name.
        // Each case is done with its file before the next one begins.
        const QString folder = ScratchFolder(QStringLiteral("recipient_%1").arg(QString::fromUtf8(c.typed).trimmed()));
        const FatturaPaFile file = WriteFatturaPa(d);
        if (QLatin1String(c.written).isEmpty()) {
            EXPECT_EQ(problem.Field, "Text250") << c.typed;
            EXPECT_EQ(problem.Message, refusal) << c.typed;
            // A refused code is written past the program's checks to show that the schema accepts
            // it, and the case ends there because nothing was meant to be saved.
            WriteBytes(folder + "/" + file.FileName, file.Bytes);
            EXPECT_EQ(SchemaErrors(folder + "/" + file.FileName), QString()) << c.typed;
            continue;
        }
        EXPECT_EQ(problem.Message, QString()) << c.typed;
        QString path, error;
        // A failed save ends the whole test, later codes included, since the checks below need the
        // path it fills in.
        ASSERT_TRUE(SaveFatturaPa(file, folder, &path, &error)) << c.typed << ": " << error.toStdString();
        // The whole element is looked for, tags included, so that the same characters elsewhere in
        // the file can't satisfy the check.
        EXPECT_TRUE(file.Bytes.contains(QByteArray("<CodiceDestinatario>") + c.written + "</CodiceDestinatario>"))
            << c.typed;
        EXPECT_EQ(SchemaErrors(path), QString()) << c.typed;
        EXPECT_EQ(TotalErrors(path), QString()) << c.typed;
    }
}

namespace {

// The free texts of the file, e-mail and PEC included: the window's control,
// the label its messages use, and where the value goes.
struct TextField {
    const char* name;
    const char* field;
    const char* label;
    std::function<void(EInvoiceData&, const QString&)> set;
    enum Kind { Text, Address, Phone } kind;  // an address or a phone must stay one
};

// The list is built once and shared by the tests below. Some setters write into the first line,
// summary or payment, so the invoice must already have one, as OneRateInvoice does. Those for
// order and transport document append a row, and a second call on the same invoice would add
// another.
const std::vector<TextField>& TextFields()
{
    using D = EInvoiceData;
    using V = const QString&;
    static const std::vector<TextField> fields = {
        {"seller_name", "text3", "Ragione sociale del cedente", [](D& d, V v) { d.Seller.Name = v; }, TextField::Text},
        {"seller_address", "Text4a", "Indirizzo del cedente", [](D& d, V v) { d.Seller.Address = v; }, TextField::Text},
        {"seller_city", "text5", "Città del cedente", [](D& d, V v) { d.Seller.City = v; }, TextField::Text},
        {"customer_name", "Text201", "Denominazione del committente", [](D& d, V v) { d.Customer.Name = v; },
         TextField::Text},
        {"customer_address", "Text202", "Indirizzo del committente", [](D& d, V v) { d.Customer.Address = v; },
         TextField::Text},
        {"description", "XPLV4", "Riga 1, descrizione", [](D& d, V v) { d.Lines[0].Description = v; }, TextField::Text},
        {"reason", "Text220", "Causale", [](D& d, V v) { d.Document.Reason = v; }, TextField::Text},
        {"order_number", "XPLV1", "N. documento",
         [](D& d, V v) { d.Orders << EInvoiceLinkedDocument{"", v, "01/02/2024", "", "", "", ""}; }, TextField::Text},
        {"transport_document_number", "XPLV8", "N. DDT",
         [](D& d, V v) { d.TransportDocuments << EInvoiceTransportDocument{v, "04/03/2024", ""}; }, TextField::Text},
        {"beneficiary", "XPLV7", "Beneficiario", [](D& d, V v) { d.Payments[0].Beneficiary = v; }, TextField::Text},
        {"legal_reference", "XPLV6", "Rif. normativa", [](D& d, V v) { d.Summaries[0].LegalReference = v; },
         TextField::Text},
        {"transmitter_email", "Text9z", "Email del soggetto trasmittente", [](D& d, V v) { d.Transmitter.Email = v; },
         TextField::Address},
        {"seller_email", "Text9b", "Email del cedente", [](D& d, V v) { d.Seller.Email = v; }, TextField::Address},
        {"recipient_pec", "Text250", "PEC del destinatario", [](D& d, V v) { d.Customer.RecipientPec = v; },
         TextField::Address},
        {"transmitter_phone", "Text9t", "Telefono del soggetto trasmittente", [](D& d, V v) { d.Transmitter.Phone = v; },
         TextField::Phone},
        {"seller_phone", "Text9a", "Telefono del cedente", [](D& d, V v) { d.Seller.Phone = v; }, TextField::Phone},
    };
    return fields;
}

}  // namespace

// A control character in any text, e-mail and PEC included, is refused before
// writing, naming the field and the character by its code.
// A text of the field's kind with `inside` in its middle.
QString TextWith(const TextField& t, const QString& inside)
{
    // The tested characters sit between ordinary ones, so trimming the ends can't remove them, and
    // an address keeps its @ and domain. With U+2605 inside, a plain text becomes "Ab★c".
    return t.kind == TextField::Address ? QStringLiteral("ab%1c@example.it").arg(inside)
           : t.kind == TextField::Phone ? QStringLiteral("0543%1123").arg(inside)
                                        : QStringLiteral("Ab%1c").arg(inside);
}

TEST(EInvoiceChecks, ControlCharactersAreRefusedInEveryText)
{
    for (const TextField& t : TextFields()) {
        // One value from each kind: a low control character, the tab, DEL and one from the range
        // above it. The tab is worth its own case, because XML itself allows it and the refusal
        // has to come from CheckEInvoice.
        for (const QChar control : {QChar(0x02), QChar(0x09), QChar(0x7F), QChar(0x85)}) {
            EInvoiceData d = OneRateInvoice();
            t.set(d, TextWith(t, QString(control)));
            const EInvoiceProblem problem = CheckEInvoice(d);
            EXPECT_EQ(problem.Field, t.field) << t.name;
            // The code is padded to four hexadecimal digits in capitals, so 0x02 reads U+0002 and
            // 0x7F reads U+007F.
            EXPECT_EQ(problem.Message, QStringLiteral("%1: il carattere di controllo U+%2 non è ammesso nel file")
                                           .arg(QString::fromUtf8(t.label))
                                           .arg(QString::number(control.unicode(), 16).toUpper().rightJustified(4, '0')))
                << t.name;
        }
    }
}

// A character outside the Basic Multilingual Plane (an emoji, two UTF-16
// units) is refused naming it whole, in every text: the message holds the
// character itself and no half of it.
TEST(EInvoiceChecks, CharactersBeyondTheBasicPlaneAreNamedWhole)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600
    // Guards the test itself: the four UTF-8 bytes must have become the pair D83D DE00, or the
    // loop would be testing something other than a surrogate pair.
    ASSERT_EQ(emoji.size(), 2);
    for (const TextField& t : TextFields()) {
        EInvoiceData d = OneRateInvoice();
        t.set(d, TextWith(t, emoji));
        const EInvoiceProblem problem = CheckEInvoice(d);
        EXPECT_EQ(problem.Field, t.field) << t.name;
        // Both values go into one arg call, so that nothing in the first can be taken for the
        // place of the second.
        EXPECT_EQ(problem.Message, QStringLiteral("%1: il carattere \"%2\" non è ammesso nel file")
                                       .arg(QString::fromUtf8(t.label), emoji))
            << t.name;
        // Half a pair has no UTF-8 form and comes back from the conversion as another character,
        // so the round trip keeps the message equal only if it holds the emoji whole.
        EXPECT_EQ(QString::fromUtf8(problem.Message.toUtf8()), problem.Message) << t.name;  // no lone surrogate
    }
}

// A lone half of a surrogate pair (a text cut in the middle of an emoji) is
// refused naming it by its code, not as the replacement character.
TEST(EInvoiceChecks, ALoneHalfOfASurrogatePairIsNamedByItsCode)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The first two are the ends of the surrogate range. The third is a high half followed by an
    // ordinary letter. The last puts a low half before a complete emoji: the code named must be
    // the stray DE00, not the pair after it, so the scan has to pair units from left to right.
    const struct {
        QString inside;
        const char* code;
    } halves[] = {{QString(QChar(0xD800)), "U+D800"}, {QString(QChar(0xDFFF)), "U+DFFF"},
                  {emoji.left(1), "U+D83D"}, {emoji.right(1) + emoji, "U+DE00"}};
    for (const TextField& t : TextFields()) {
        for (const auto& half : halves) {
            EInvoiceData d = OneRateInvoice();
            t.set(d, TextWith(t, half.inside));
            const EInvoiceProblem problem = CheckEInvoice(d);
            EXPECT_EQ(problem.Field, t.field) << t.name;
            // A lone half is given by its code without quotes, while a whole character that isn't
            // allowed stands in quotes as itself. The two messages differ on purpose in what they
            // can show.
            EXPECT_EQ(problem.Message, QStringLiteral("%1: il carattere %2 non è ammesso nel file")
                                           .arg(QString::fromUtf8(t.label), QLatin1String(half.code)))
                << t.name;
        }
    }
}

// "]]>" in any text is written escaped: the file is well-formed, valid and
// passes the total checks. In a PEC address the schema refuses it, and the
// program's own check stops the file with the field's name.
TEST(EInvoiceChecks, MarkupInEveryTextIsEscaped)
{
    EInvoiceData d = OneRateInvoice();
    // All the texts but one go into a single invoice, each in the form of its kind, so one file
    // tests the escaping everywhere. The recipient's PEC is kept for the second half, because the
    // schema refuses it.
    for (const TextField& t : TextFields())
        if (QLatin1String(t.name) != QLatin1String("recipient_pec"))
            t.set(d, t.kind == TextField::Address ? QStringLiteral("x]]>y@example.it")
                     : t.kind == TextField::Phone ? QStringLiteral("05]]>43")
                                                  : QStringLiteral("Codice a]]>b"));
    ASSERT_EQ(CheckEInvoice(d).Message, QString());
    const FatturaPaFile file = WriteFatturaPa(d);
    // XML doesn't allow this sequence in plain text, so it has to be absent from the bytes
    // altogether, not just from the fields set here.
    EXPECT_FALSE(file.Bytes.contains("]]>"));
    // The counts follow from TextFields: eleven plain texts, two phones, and two e-mail addresses
    // once the PEC is left out. A new entry in that list changes the count of its kind here.
    EXPECT_EQ(file.Bytes.count("Codice a]]&gt;b"), 11);
    EXPECT_EQ(file.Bytes.count("<Telefono>05]]&gt;43</Telefono>"), 2);
    EXPECT_EQ(file.Bytes.count("x]]&gt;y@example.it"), 2);
    const QString folder = ScratchFolder("markup");
    QString path, error;
    ASSERT_TRUE(SaveFatturaPa(file, folder, &path, &error)) << error.toStdString();
    EXPECT_EQ(SchemaErrors(path), QString());
    EXPECT_EQ(TotalErrors(path), QString());

    EInvoiceData pec = OneRateInvoice();
    pec.Customer.RecipientPec = "x]]>y@example.it";
    // CheckEInvoice lets this address through, so the refusal must come later, from the schema
    // check inside SaveFatturaPa.
    ASSERT_EQ(CheckEInvoice(pec).Message, QString());
    const FatturaPaFile refused = WriteFatturaPa(pec);
    WriteBytes(folder + "/pec.xml", refused.Bytes);
    EXPECT_NE(SchemaErrors(folder + "/pec.xml"), QString());
    EXPECT_FALSE(SaveFatturaPa(refused, folder + "/pec", &path, &error));
    // The message has to lead back to the window: it gives the field's Italian label and the value
    // as typed, not escaped, next to the name of the element.
    EXPECT_TRUE(error.contains("PEC del destinatario: il valore \"x]]>y@example.it\" non ha la forma richiesta "
                               "(elemento <PECDestinatario>"))
        << error.toStdString();
}

// The window's own checks keep their order: the first failing one is shown.
TEST(EInvoiceChecks, FirstFailingCheckInTheWindowsOrder)
{
    // Several faults are set at once and then mended one at a time, so that each check shows what
    // comes next. The order seen is sending number, seller's VAT number, invoice number,
    // summaries.
    EInvoiceData d = OneRateInvoice();
    d.Transmitter.SendingNumber = 0;
    d.Seller.VatNumber = "";
    d.Summaries.clear();
    EXPECT_EQ(CheckEInvoice(d).Message, "Non è stato inserito il numero progressivo invio");
    EXPECT_EQ(CheckEInvoice(d).Field, "Text990");
    d.Transmitter.SendingNumber = 1;
    EXPECT_EQ(CheckEInvoice(d).Message, "Non è stata inserita la p.iva del cedente");
    d.Seller.VatNumber = "00743110157";
    d.Document.Number = 0;
    EXPECT_EQ(CheckEInvoice(d).Message, "Non è stato inserito il numero fattura");
    // Mending the number uncovers the summaries, which have been empty since the start of the
    // test.
    d.Document.Number = 1;
    EXPECT_EQ(CheckEInvoice(d).Message, "Non sono stati inseriti i dati di riepilogo");
    d = OneRateInvoice();
    d.Payments.clear();
    EXPECT_EQ(CheckEInvoice(d).Message, "Non sono stati inseriti i dati del pagamento");
    d = OneRateInvoice();
    d.Seller.LegalPerson = false;
    d.Seller.NaturalPerson = false;
    EXPECT_EQ(CheckEInvoice(d).Message, "Non è stato selezionato persona giuridica/fisica");
    d = OneRateInvoice();
    // Spaces alone count as nothing entered, so the message speaks of a missing code and not of an
    // invalid one.
    d.Transmitter.TaxCode = "  ";
    EXPECT_EQ(CheckEInvoice(d).Message, "Non è stato inserito il c.f. del soggetto trasmittente");
    // An empty recipient code is no longer refused: the file says "0000000".
    d = OneRateInvoice();
    d.Customer.RecipientCode = "";
    EXPECT_EQ(CheckEInvoice(d).Message, QString());
    // The unchanged invoice must have no problems at all. The tests of this file that spoil one
    // value rest on this: a fault in the base invoice could be reported in place of theirs.
    EXPECT_EQ(EInvoiceProblems(OneRateInvoice()).size(), 0);
}

// The check digits against the published test values of the shared folder.
TEST(EInvoiceChecks, VatNumberAndTaxCodeCheckDigits)
{
    // Leaves the test as skipped, not failed, when the shared folder is absent.
    SKIP_WITHOUT_FISCAL_FOLDER();
    QFile cases(FiscalDir() + "/ids/it_ids_cases.tsv");
    ASSERT_TRUE(cases.open(QIODevice::ReadOnly | QIODevice::Text)) << cases.fileName().toStdString();
    int seen = 0;
    while (!cases.atEnd()) {
        // Each row holds the kind, the number and the verdict, parted by tabs. Trimming takes off
        // the line end, and without it the verdict in the last cell might not equal "valid".
        const QString row = QString::fromUtf8(cases.readLine()).trimmed();
        if (row.startsWith('#') || row.isEmpty()) continue;
        const QStringList cells = row.split('\t');
        ASSERT_GE(cells.size(), 3);
        QString number = cells[1];
        // The checks take bare numbers, so spaces, hyphens and the country prefix go first: "IT
        // 00743110157" would become "00743110157". A failure still shows the cell as it stands in
        // the file.
        number.remove(' ').remove('-');
        if (number.startsWith("IT")) number.remove(0, 2);
        const bool valid = cells[2] == "valid";
        // Rows marked "iva" test VAT numbers and the rest are taken as tax codes. Any verdict
        // other than "valid" expects a refusal.
        if (cells[0] == "iva")
            EXPECT_EQ(IsValidVatNumber(number), valid) << cells[1].toStdString();
        else
            EXPECT_EQ(IsValidTaxCode(number), valid) << cells[1].toStdString();
        ++seen;
    }
    // Without this count an empty or shortened file would pass, since the loop would have little
    // or nothing to compare. It must change along with the rows of the file.
    EXPECT_EQ(seen, 24);
    // Small letters are accepted. The same code ending in D is the one refused in the table of
    // cases above.
    EXPECT_TRUE(IsValidTaxCode("rssmra45c12f205c"));
    EXPECT_FALSE(IsValidTaxCode("RSSMRA45C30F205C"));  // 30 February
}

namespace {

// Cuts the text from the type's opening tag to the first closing tag after it and collects the
// values in between, so codes of other types stay out. A file that can't be opened, or a type that
// isn't there, gives an empty set.
QSet<QString> SchemaCodes(const QString& type)
{
    QFile schema(SchemaPath());
    if (!schema.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(schema.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("<xs:simpleType name=\"%1\">").arg(type));
    const qsizetype end = text.indexOf("</xs:simpleType>", start);
    QSet<QString> codes;
    // The raw string needs its own delimiter because the pattern contains a bracket followed by a
    // quote, which would end a plain one.
    const QRegularExpression value(R"re(<xs:enumeration value="([^"]+)")re");
    auto it = value.globalMatch(text.mid(start, end - start));
    while (it.hasNext()) codes.insert(it.next().captured(1));
    return codes;
}

// Being sets, the results ignore order and would hide a repeated entry. EntryCode reads the code
// at the start of an entry, so the document types, which carry theirs at the end, are collected
// apart.
QSet<QString> EntryCodes(const QStringList& entries)
{
    QSet<QString> codes;
    for (const QString& e : entries) codes.insert(EntryCode(e));
    return codes;
}

}  // namespace

// The window's code lists are those of the schema in force: the natures
// without the bare N2, N3 and N6 that the exchange system refuses, the
// regimes without RF03, every document type.
TEST(EInvoiceChecks, CodeListsFollowTheSchema)
{
    QSet<QString> natures = SchemaCodes("NaturaType");
    // An unreadable schema stops the test here, before an empty set is compared with the window's
    // lists.
    ASSERT_FALSE(natures.isEmpty());
    // The schema still allows these three and the window must not offer them. Taking them out of
    // the schema's set makes the comparison exact in both directions: no code missing and none too
    // many.
    natures.remove("N2");
    natures.remove("N3");
    natures.remove("N6");
    EXPECT_EQ(EntryCodes(NatureEntries()), natures);
    EXPECT_EQ(EntryCodes(RegimeEntries()), SchemaCodes("RegimeFiscaleType"));
    EXPECT_FALSE(EntryCodes(RegimeEntries()).contains("RF03"));
    EXPECT_EQ(EntryCodes(PaymentModeEntries()), SchemaCodes("ModalitaPagamentoType"));
    EXPECT_EQ(EntryCodes(PensionFundEntries()), SchemaCodes("TipoCassaType"));
    EXPECT_EQ(EntryCodes(PaymentConditionEntries()), SchemaCodes("CondizioniPagamentoType"));
    EXPECT_EQ(EntryCodes(LineTypeEntries()), SchemaCodes("TipoCessionePrestazioneType"));
    EXPECT_EQ(EntryCodes(WithholdingTypeEntries()), SchemaCodes("TipoRitenutaType"));
    EXPECT_EQ(EntryCodes(VatChargeabilityEntries()), SchemaCodes("EsigibilitaIVAType"));
    const QStringList reasons = WithholdingReasonCodes();
    // The reasons are bare codes with no description, so they go into the set as they are.
    EXPECT_EQ(QSet<QString>(reasons.begin(), reasons.end()), SchemaCodes("CausalePagamentoType"));
    QSet<QString> types;
    for (const QString& entry : DocumentTypeEntries()) {
        // The name is padded with spaces so that the four characters of the code end each entry at
        // the same place: 7 letters of "Fattura", 24 spaces and "TD01" make 35.
        EXPECT_EQ(entry.size(), 35) << entry.toStdString();
        types.insert(DocumentTypeCode(entry));
    }
    EXPECT_EQ(types, SchemaCodes("TipoDocumentoType"));
    EXPECT_EQ(DocumentTypeEntries().first(), "Fattura                        TD01");
    EXPECT_TRUE(types.contains("TD24"));

    EXPECT_EQ(EntryCode("N2.1 non soggette - artt. da 7 a 7-septies DPR 633/72"), "N2.1");
    // A bare N2 is recognised as retired and still isn't a usable nature. This lets CheckEInvoice
    // say that the code is no longer allowed, which tells the user more than calling it unknown.
    EXPECT_TRUE(IsRetiredNatureCode("N2"));
    EXPECT_FALSE(IsNatureCode("N2"));
    // A code that isn't offered gives an empty entry and not the nearest one, although entries
    // beginning with N3 and a dot may exist.
    EXPECT_EQ(EntryForCode(NatureEntries(), "N3"), QString());
    EXPECT_EQ(EntryForCode(NatureEntries(), "N4"), "N4 esenti");
    EXPECT_EQ(EntryForCode(DocumentTypeEntries(), "TD04"), "Nota di credito                TD04");
}

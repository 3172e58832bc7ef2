#pragma once
// The electronic invoice as the window FATTELETTR holds it, without widgets.
//
// Every value is the text its field or list cell shows: amounts and rates with
// a decimal comma and no digit grouping ("1234,50", "22,00"), dates as typed
// ("dd/mm/yyyy"; an empty text or the bare mask "__/__/____" for none), and a
// drop-down choice as the whole entry text the list shows ("N4 esenti",
// "MP05 bonifico"; empty for no choice). The code of an entry is its text up to
// the first blank (for the document type: its last four characters), see
// einvoice/FatturaPaCodes.h.
//
// The writer (einvoice/FatturaPaWriter.h) reads these values only; the window
// fills them from its controls right before writing or saving.
#include <QList>
#include <QString>

// Transmitter: tab "Dati del cedente/prestatore" and "Generazione file".
struct EInvoiceTransmitter {
    QString TaxCode;          // "C.F. del soggetto trasmittente:" (Text900); file name, IdCodice
    QString Phone;            // "Telefono soggetto trasmittente:" (Text9t)
    QString Email;            // "Email soggetto trasmittente:" (Text9z)
    int SendingNumber = 0;    // "Progressivo invio:" (Text990), 0..99999
    QString IssuerEntry;      // "Soggetto emittente:" (Combo13): "CC Cessionario/Committente" or "TZ Soggetto Terzo"
    bool operator==(const EInvoiceTransmitter&) const = default;
};

// Seller: tab "Dati del cedente/prestatore".
struct EInvoiceSeller {
    bool LegalPerson = true;      // "Persona giuridica" (Option1)
    bool NaturalPerson = false;   // "Persona fisica" (Option2)
    QString VatNumber;            // "Partita IVA:" (text2)
    QString Name;                 // "Ragione sociale:" (text3)
    QString Address;              // "Indirizzo:" (Text4a)
    QString Postcode;             // "CAP:" (text4)
    QString City;                 // "Città:" (text5)
    QString Province;             // "Prov.:" (text6)
    QString Phone;                // "Telefono:" (Text9a)
    QString Email;                // "Email:" (Text9b)
    QString AdministrationRef;    // "Rif. amministrazione:" (Text9c)
    QString RegimeEntry;          // "Regime fiscale:" (Combo1), e.g. "RF01 Ordinario"
    QString TaxCode;              // "Codice fiscale:" (text1)
    QString Surname;              // "Cognome:" (text500)
    QString FirstName;            // "Nome:" (text501)
    QString RegisterName;         // "Albo professionale:" (Text401)
    QString RegisterNumber;       // "N. iscrizione albo:" (Text402)
    QString RegisterProvince;     // "Provincia iscrizione:" (Text403)
    QString RegisterDate;         // "Data iscrizione:" (Text405)
    QString ReaNumber;            // "N. iscrizione REA:" (Text451)
    QString ReaOffice;            // "Prov. iscrizione REA:" (Text452)
    QString ShareCapital;         // "Capitale sociale:" (Text453), e.g. "0,00"
    QString SoleShareholderEntry; // "Socio unico:" (Combo2): "", "SU ...", "SM ..."
    QString LiquidationEntry;     // "Stato liquidazione:" (Combo3): "", "LS ...", "LN ..."
    bool operator==(const EInvoiceSeller&) const = default;
};

// Customer: tab "Dati fattura e dati committente".
struct EInvoiceCustomer {
    QString VatNumber;      // "Partita IVA:" (Text200a)
    QString TaxCode;        // "Codice fiscale:" (Text200)
    QString Name;           // "Denominazione:" (Text201)
    QString Address;        // "Indirizzo:" (Text202)
    QString Postcode;       // "CAP:" (Text203)
    QString City;           // "Città:" (Text204)
    QString Province;       // "Prov.:" (Text205)
    QString RecipientCode;  // "Codice destinatario:" (Text250): 6 characters (public
                            // administration), 7 (business); empty writes "0000000"
    QString RecipientPec;   // certified mail address of the recipient; optional
    bool operator==(const EInvoiceCustomer&) const = default;
};

// Document data: tab "Dati fattura e dati committente".
struct EInvoiceDocument {
    QString TypeEntry;             // "Tipo documento:" (Combo4); code = last four characters
    int Number = 0;                // "Numero:" (Text1n), 0..99999
    QString Date;                  // "Data:" (Text210), "dd/mm/yyyy"
    QString RegisterNumber = "1";  // hidden register number (Text2n)
    bool RegisterInNumber = false; // hidden "Inserisci anche numero del registro..." (Check2)
    QString RegisteredTotal;       // hidden "Totale fattura:" (se registrata) (Text950)
    QString Reason;                // "Descrizione della causale del documento:" (Text220)
    bool DeferredVat = false;      // "Esigibilità IVA:" (Combo14) "D differita"
    bool SplitPayment = false;     // "Esigibilità IVA:" (Combo14) "S scissione dei pagamenti"; wins over D
    bool Art73 = false;            // "Art. 73 ..." (Check8)
    bool operator==(const EInvoiceDocument&) const = default;
};

// Tab "R.A./Bollo/Cassa prev.".
struct EInvoiceWithholding {
    bool Present = false;   // "Ritenuta acconto" (Check3)
    QString TypeEntry;      // "Tipo:" (Combo5): "RT01 ..." .. "RT06 ..."
    QString Amount;         // "Importo:" (Text300)
    QString Rate;           // "Aliquota:" (text301)
    QString PaymentReason;  // "Codice:" (Text302), causale of the 770 return
    bool operator==(const EInvoiceWithholding&) const = default;
};

struct EInvoiceStampDuty {
    bool Present = false;   // "Bollo" (Check4)
    QString Amount;         // "Importo:" (Text311)
    QString Number;         // hidden "Numero:" (Text310); not written into the file
    bool operator==(const EInvoiceStampDuty&) const = default;
};

struct EInvoicePensionFund {
    bool Present = false;        // "Cassa previdenziale" (Check5)
    QString TypeEntry;           // "Tipo:" (Combo6): "TC01 ..." .. "TC22 ..."
    QString Rate;                // "Aliq. cassa:" (Text320)
    QString Taxable;             // "Imponibile:" (Text322)
    QString Contribution;        // "Importo del contributo:" (Text321)
    QString VatRate;             // "Aliq. IVA:" (Text323)
    QString NatureEntry;         // "Natura:" (Combo7)
    bool SubjectToWithholding = false;  // Check5a
    QString VatOnContribution;   // hidden Text321x
    bool operator==(const EInvoicePensionFund&) const = default;
};

// Tab "Riepilogo": the totals, as the window shows them.
struct EInvoiceTotals {
    QString Taxable;        // "Totale imponibile:" (Text960)
    QString Vat;            // "Totale IVA:" (Text961)
    QString StampDuty;      // hidden "Bollo:" (Text962)
    QString Fund;           // "Cassa prev,:" (Text963)
    QString FundVat;        // "IVA su cassa prev.:" (Text964)
    QString Withholding;    // "Ritenuta acconto:" (Text965)
    QString Invoice;        // "Totale fattura:" (Text966): ImportoTotaleDocumento
    bool operator==(const EInvoiceTotals&) const = default;
};

// A row of the order, contract, convention, reception and linked invoice lists
// (XPLV1, XPLV2, XPLV3, XPLV5): cells 0..6.
struct EInvoiceLinkedDocument {
    QString LineNumber;     // "N.riga fatt."
    QString DocumentId;     // "N. documento"
    QString Date;           // "Data doc."
    QString NumItem;        // "NumItem"
    QString OrderCode;      // "Codice commessa convenz."
    QString CupCode;        // "CodiceCUP"
    QString CigCode;        // "CodiceCIG"
    bool operator==(const EInvoiceLinkedDocument&) const = default;
};

// A row of the transport document list (XPLV8): cells 0..2.
struct EInvoiceTransportDocument {
    QString Number;         // "N. DDT"
    QString Date;           // "Data DDT"
    QString LineNumber;     // "N. riga fatt."
    bool operator==(const EInvoiceTransportDocument&) const = default;
};

// A row of the invoice lines list (XPLV4).
struct EInvoiceLine {
    QString Description;        // 0 "Descrizione"
    QString Unit;               // 1 "U.M."
    QString Quantity;           // 2 "Quantità"
    QString UnitPrice;          // 3 "Prezzo"
    QString DiscountPercent;    // 4 "Sconto/Magg."
    QString Amount;             // 5 "Importo"
    QString VatRate;            // 6 "Aliq. IVA"
    QString NatureEntry;        // 7 "Natura IVA"
    QString PeriodStart;        // 8 "Data inizio periodo"
    QString PeriodEnd;          // 9 "Data fine periodo"
    bool SubjectToWithholding = false;  // 10 "Soggetto r.a." ("SI")
    QString TypeEntry;          // 11 "Tipo": "SC sconto", "PR premio", "AB abbuono", "AC spesa accessoria"
    QString AdministrationRef;  // 12 "Rifer. amministrazione"
    QString DiscountKind;       // 14: "1" discount, "2" surcharge, "" none
    QString DiscountAmount;     // 15: amount of the discount or surcharge (per unit)
    bool operator==(const EInvoiceLine&) const = default;
};

// A row of the VAT summary list (XPLV6).
struct EInvoiceSummary {
    QString VatRate;            // 0 "Aliq. IVA"
    QString NatureEntry;        // 1 "Natura"
    QString AccessoryExpenses;  // 2 "Spese accessorie"
    QString Taxable;            // 3 "Imponibile"
    QString Tax;                // 4 "Imposta"
    QString LegalReference;     // 5 "Rif. normativa"
    bool operator==(const EInvoiceSummary&) const = default;
};

// A row of the payment list (XPLV7).
struct EInvoicePayment {
    QString ModeEntry;          // 0 "Modalità pagamento", e.g. "MP05 bonifico"
    QString Beneficiary;        // 1
    QString TermsReferenceDate; // 2 "Data riferimento termini pagamento"
    QString TermsDays;          // 3 "Giorni termini pagamento"
    QString DueDate;            // 4 "Data scadenza"
    QString Amount;             // 5 "Importo"
    QString PostOfficeCode;     // 6 "Codice ufficio postale"
    QString ReceiverSurname;    // 7 "Cognome quietanzante"
    QString ReceiverFirstName;  // 8 "Nome quietanzante"
    QString ReceiverTaxCode;    // 9 "C.F. quietanzante"
    QString ReceiverTitle;      // 10 "Titolo quietanzante"
    QString Iban;               // 11 "IBAN"
    QString EarlyDiscount;      // 12 "Sconto pagamento anticipato"
    QString EarlyDeadline;      // 13 "Data limite pag. anticipato"
    QString LatePenalty;        // 14 "Penalità pagamenti ritardati"
    QString PenaltyStart;       // 15 "Data decorrenza penale"
    QString PaymentCode;        // 16 "Codice pagamento"
    bool operator==(const EInvoicePayment&) const = default;
};

// The whole invoice.
struct EInvoiceData {
    EInvoiceTransmitter Transmitter;
    EInvoiceSeller Seller;
    EInvoiceCustomer Customer;
    EInvoiceDocument Document;
    EInvoiceWithholding Withholding;
    EInvoiceStampDuty StampDuty;
    EInvoicePensionFund PensionFund;
    EInvoiceTotals Totals;
    QList<EInvoiceLinkedDocument> Orders;        // XPLV1 "Dati ordine"
    QList<EInvoiceLinkedDocument> Contracts;     // XPLV2 "Dati contratto"
    QList<EInvoiceLinkedDocument> Conventions;   // XPLV3 "Dati convenzione"
    QList<EInvoiceLinkedDocument> Receptions;    // receipts of goods; no list of the window fills it today
    QList<EInvoiceLinkedDocument> LinkedInvoices;// XPLV5 "Dati fatture collegate"
    QList<EInvoiceTransportDocument> TransportDocuments;  // XPLV8
    QList<EInvoiceLine> Lines;                   // XPLV4
    QList<EInvoiceSummary> Summaries;            // XPLV6
    QString PaymentConditionsEntry;              // "Condizioni pagamento" (Combo11), e.g. "TP02 pagamento completo"
    QList<EInvoicePayment> Payments;             // XPLV7
    bool operator==(const EInvoiceData&) const = default;
};

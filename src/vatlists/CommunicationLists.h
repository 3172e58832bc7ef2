#pragma once
// The data of the yearly communication of VAT operations as the communication
// window ELENCO holds it: the frontispiece fields of tab 1, the VAT-code
// choices of tab 2 and the seven lists of tabs 3 to 9. Plain values, no
// widgets: the window keeps one CommunicationData and shows it; the loads,
// the manual rows, the save files and the communication file work on it.
//
// Every list cell is text, exactly as the list shows it:
// - a name (cell 0) holds every "&" doubled to "&&", and a single blank " "
//   when there is no name; ElencoName gives the name back;
// - a date is "dd/mm/yyyy" as typed or as the VAT register keeps it;
// - an amount is whole euros in plain digits, without separators or blanks,
//   with a leading "-" when negative (credit notes only);
// - a flag is "X" or empty;
// - a vehicle kind is empty or one of kCommunicationVehicleKinds.
// Rows keep the order in which they were added; nothing sorts a list.
//
// The `spacer` field of every row is the list's last column, which has no
// header and which nothing fills; it is kept only so that a saved list comes
// back exactly as it was written.
#include <QString>

#include <array>
#include <vector>

// The vehicle kinds of a rental or leasing (FE "Noleggio", DF and FN
// "Noleggio/Leasing"); the communication file takes the first letter. The
// choice boxes of the window offer an empty entry before them.
inline const std::array<QString, 5> kCommunicationVehicleKinds = {
    QStringLiteral("A - Autovetture"),      QStringLiteral("B - Caravan"),
    QStringLiteral("C - Altri veicoli"),    QStringLiteral("D - Unit\u00E0 da diporto"),
    QStringLiteral("E - Aereomobili"),
};

// The items of "Impegno a trasmettere in via telematica la comunicazione:"
// (position 0 and 1).
inline const std::array<QString, 2> kCommitmentItems = {
    QStringLiteral("Comunicazione predisposta dal contribuente"),
    QStringLiteral("Comunicazione predisposta da chi effettua l'invio"),
};

// The items of the declarant's "Codice carica:", position 0 being a single
// blank; each further item begins with its two-digit office code.
inline const std::array<QString, 13> kDeclarantRoleItems = {
    QStringLiteral(" "),
    QStringLiteral("01 Rappresentante legale, negoziale o di fatto, socio amministratore"),
    QStringLiteral("02 Rappresentante di minore, inabilitato o interdetto, ovvero curatore "
                   "dell\u2019eredit\u00E0 giacente"),
    QStringLiteral("03 Curatore fallimentare"),
    QStringLiteral("04 Commissario liquidatore (liquidazione coatta amministrativa ovvero "
                   "amministrazione straordinaria)"),
    QStringLiteral("05 Commissario giudiziale"),
    QStringLiteral("06 Rappresentante fiscale di soggetto non residente"),
    QStringLiteral("07 Erede"),
    QStringLiteral("08 Liquidatore (liquidazione volontaria"),
    QStringLiteral("09 Soggetto tenuto a presentare la dichiarazione ai fini IVA per conto del "
                   "soggetto estinto a seguito di operazioni straordinarie o altre trasformazioni "
                   "sostanziali soggettive (cessionario d\u2019azienda, societ\u00E0 beneficiaria, "
                   "incorporante, conferitaria, ecc.)"),
    QStringLiteral("10 Rappresentante fiscale di soggetto non residente con le limitazioni di cui "
                   "all\u2019art. 44, comma 3, del D.L. n. 331/1993"),
    QStringLiteral("11 Soggetto esercente l\u2019attivit\u00E0 tutoria del minore o interdetto in "
                   "relazione alla funzione istituzionale rivestita"),
    QStringLiteral("12 Liquidatore (liquidazione volontaria di ditta individuale - periodo ante "
                   "messa in liquidazione)"),
};

// The empty form of a masked date field ("dd/mm/yyyy" once typed).
inline const QString kEmptyDateMask = QStringLiteral("__/__/____");

// Tab "1) Dati contribuente": every field as the window shows it. Masked
// date fields hold kEmptyDateMask while nothing was typed ("Data
// dell'impegno:" is empty until first entered). A choice box holds the text
// of the chosen item, empty when nothing is chosen.
struct CommunicationForm {
    // The kind of communication.
    bool ordinary = true;            // "Comunicazione ordinaria"
    bool replacing = false;          // "Comunicazione sostitutiva"
    QString replacedProtocol;        // "Protocollo comunicazione:" (17 digits)
    QString replacedDocument;        // "Protocollo documento:" (6 digits)

    // The taxpayer.
    bool legalPerson = true;         // "Persona giuridica"
    bool naturalPerson = false;      // "Persona fisica"
    QString taxCode;                 // "Codice fiscale:" (also names the file)
    QString vatNumber;               // "Partita IVA:"
    QString companyName;             // "Ragione sociale:"
    QString activityCode;            // "Codice attività ATECO:"
    QString telephone;               // "Telefono:"
    QString email;                   // "Email:"
    QString surname;                 // "Cognome:"
    QString firstName;               // "Nome:"
    QString birthDate = kEmptyDateMask;  // "Data di nascita:"
    QString birthPlace;              // "Comune di nascita:"
    QString birthProvince;           // "Prov. di nascita:"
    QString sex = QStringLiteral("M");   // "Sesso:" ("M" or "F")
    QString year;                    // the working year (hidden field)

    // The intermediary.
    QString intermediaryTaxCode;     // "Codice fiscale dell'intermediario ..."
    QString cafNumber;               // "Numero di iscrizione all'albo del C.A.F.:"
    QString commitment;              // one of kCommitmentItems, or empty
    QString commitmentDate;          // "Data dell'impegno:" (empty until entered)

    // The declarant, when other than the taxpayer.
    bool declarantPresent = false;   // the check box "Deve essere selezionato ..."
    QString declarantTaxCode;        // "Codice fiscale:"
    QString declarantStartDate = kEmptyDateMask;  // "Data inizio procedura:"
    QString declarantEndDate = kEmptyDateMask;    // "Data fine procedura:"
    QString declarantName;           // "Denominazione:"
    QString declarantRole;           // one of kDeclarantRoleItems, or empty
    QString declarantSurname;        // "Cognome:"
    QString declarantFirstName;      // "Nome:"
    QString declarantSex = QStringLiteral("M");   // "Sesso:"
    QString declarantBirthDate = kEmptyDateMask;  // "Data nascita:"
    QString declarantBirthPlace;     // "Comune nasc.:"
    QString declarantBirthProvince;  // "Prov. di nascita:"

    bool operator==(const CommunicationForm&) const = default;
};

// Tab "2) Parametri Iva": VAT codes as text ("0", "01" .. "24"), empty when
// nothing is chosen.
struct CommunicationVatCodes {
    std::array<QString, 12> excluded;  // registrations the loads leave out
    QString notShown1, notShown2;      // VAT not shown on the invoice
    QString reverseCharge1, reverseCharge2;  // reverse charge (purchase register)

    bool operator==(const CommunicationVatCodes&) const = default;
};

// FE, issued invoices ("3) Fatture emesse (vendite)").
struct CommunicationFeRow {
    QString accountCode;       // row tag: the customer's account, or empty
    QString name;              // "Nominativo"
    QString vatNumber;         // "P.IVA"
    QString taxCode;           // "C.F." (only when there is no VAT number)
    QString registrationDate;  // "Data reg."
    QString number;            // "N. fattura" (no leading zeros)
    QString taxable;           // "Imponibile"
    QString vat;               // "Imposta"
    QString vatNotShown;       // "IVA non esposta" ("X" or empty)
    QString selfInvoice;       // "Autofattura" ("X" or empty)
    QString rental;            // "Noleggio" (vehicle kind)
    QString registerMark;      // hidden "Registro": "1" on rows entered by hand
    QString spacer;
    bool operator==(const CommunicationFeRow&) const = default;
};

// FR, received invoices ("4) Fatture ricevute (acquisti)").
struct CommunicationFrRow {
    QString accountCode;       // row tag: the supplier's account, or empty
    QString name;              // "Nominativo"
    QString vatNumber;         // "P.IVA", or "RIEPILOGATIVO" for a summary document
    QString registrationDate;  // "Data reg."
    QString taxable;           // "Imponibile"
    QString vat;               // "Imposta"
    QString vatNotShown;       // "IVA non esposta"
    QString reverseCharge;     // "Reverse charge"
    QString selfInvoice;       // "Autofattura"
    QString protocol;          // "Protocollo" (loaded rows only)
    QString invoiceNumber;     // "N. fattura" (loaded rows only)
    QString registerMark;      // hidden "Registro", never filled
    QString spacer;
    bool operator==(const CommunicationFrRow&) const = default;
};

// NE, issued credit notes ("5) Note variazione emesse").
struct CommunicationNeRow {
    QString accountCode;       // row tag
    QString name;              // "Nominativo"
    QString vatNumber;         // "P.IVA"
    QString taxCode;           // "C.F."
    QString registrationDate;  // "Data reg."
    QString number;            // "N. nota"
    QString taxable;           // "Imponibile" (possibly negative)
    QString vat;               // "Imposta" (possibly negative)
    QString registerMark;      // hidden "Registro": "1" on rows entered by hand
    QString spacer;
    bool operator==(const CommunicationNeRow&) const = default;
};

// NR, received credit notes ("6) Note variazione ricevute"). The row tag is
// not kept by the save files.
struct CommunicationNrRow {
    QString accountCode;       // row tag
    QString name;              // "Nominativo"
    QString vatNumber;         // "P.IVA"
    QString registrationDate;  // "Data reg."
    QString taxable;           // "Imponibile" (possibly negative)
    QString vat;               // "Imposta" (possibly negative)
    QString protocol;          // "Protocollo" (loaded rows only)
    QString invoiceNumber;     // "N. fattura" (loaded rows only)
    QString registerMark;      // hidden "Registro", never filled
    QString spacer;
    bool operator==(const CommunicationNrRow&) const = default;
};

// DF, operations without invoice with residents ("7) Operazioni senza
// fattura a residenti").
struct CommunicationDfRow {
    QString name;              // "Nominativo": for the operator only, not communicated
    QString taxCode;           // "C.F."
    QString date;              // "Data"
    QString amount;            // "Importo"
    QString rental;            // "Noleggio/Leasing"
    QString spacer;
    bool operator==(const CommunicationDfRow&) const = default;
};

// FN, operations with non-residents ("8) Operazioni con soggetti non
// residenti").
struct CommunicationFnRow {
    QString companyName;       // "Ragione sociale"
    QString address;           // "Indirizzo"
    QString city;              // "Città sede"
    QString stateCode;         // "Codice stato"
    QString surname;           // "Cognome"
    QString firstName;         // "Nome"
    QString birthDate;         // "Data nascita" (empty when not given)
    QString birthPlace;        // "Comune nascita"
    QString birthProvince;     // "Prov. nascita"
    QString domicileStateCode; // "Codice stato domicilio"
    QString registrationDate;  // "Data"
    QString number;            // "Numero"
    QString taxable;           // "Imponibile"
    QString vat;               // "Imposta"
    QString rental;            // "Noleggio/Leasing"
    QString spacer;
    bool operator==(const CommunicationFnRow&) const = default;
};

// SE, purchases from non-residents ("9) Acquisti da non residenti").
struct CommunicationSeRow {
    QString companyName;       // "Ragione sociale"
    QString address;           // "Indirizzo"
    QString city;              // "Città sede"
    QString stateCode;         // "Codice stato"
    QString surname;           // "Cognome"
    QString firstName;         // "Nome"
    QString birthDate;         // "Data nascita" (empty when not given)
    QString birthPlace;        // "Comune nascita"
    QString birthProvince;     // "Prov. nascita"
    QString domicileStateCode; // "Codice stato domicilio"
    QString vatIdCode;         // "Codice identificativo iva"
    QString registrationDate;  // "Data"
    QString number;            // "Numero"
    QString taxable;           // "Imponibile"
    QString vat;               // "Imposta"
    QString spacer;
    bool operator==(const CommunicationSeRow&) const = default;
};

// Everything the window holds of the communication.
struct CommunicationData {
    CommunicationForm form;
    CommunicationVatCodes codes;
    std::vector<CommunicationFeRow> fe;  // issued invoices
    std::vector<CommunicationFrRow> fr;  // received invoices
    std::vector<CommunicationNeRow> ne;  // issued credit notes
    std::vector<CommunicationNrRow> nr;  // received credit notes
    std::vector<CommunicationDfRow> df;  // operations without invoice
    std::vector<CommunicationFnRow> fn;  // operations with non-residents
    std::vector<CommunicationSeRow> se;  // purchases from non-residents
    bool operator==(const CommunicationData&) const = default;
};

// A list name with every "&" doubled, " " when empty (cell 0 of a row).
inline QString ElencoCellName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral(" ");
    QString doubled = name;
    doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return doubled;
}

// The name a list cell 0 holds, with every "&&" turned back into "&".
inline QString ElencoName(const QString& cell) {
    QString name = cell;
    name.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return name;
}

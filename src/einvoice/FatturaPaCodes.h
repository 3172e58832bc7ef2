#pragma once
// The code lists of the FatturaPA format in force (1.2.3), as the entries of
// the electronic invoice window's drop-down lists. An entry is one text that
// begins with its code ("N2.1 non soggette ...", "MP05 bonifico"); the code
// is the text up to the first blank. The document type entries are the
// description padded with blanks to 31 characters followed by the code,
// 35 characters in all; their code is the last four characters.
#include <QString>
#include <QStringList>

QStringList RegimeEntries();            // "Regime fiscale:" (RF01 first; no RF03)
QStringList DocumentTypeEntries();      // "Tipo documento:" (TD01 first; TD24 included)
QStringList NatureEntries();            // "Natura" lists, without their empty entry
QStringList PensionFundEntries();       // "Tipo:" of the pension fund, without the empty entry
QStringList WithholdingTypeEntries();   // "Tipo:" of the withholding, without the empty entry
QStringList WithholdingReasonCodes();   // the payment causal codes "A" .. "ZO"
QStringList LineTypeEntries();          // "Tipo" of a line, without the empty entry
QStringList PaymentConditionEntries();  // "Condizioni pagamento"
QStringList PaymentModeEntries();       // "Modalità pagamento"
QStringList VatChargeabilityEntries();  // "Esigibilità IVA:" (I first, D, S)
QStringList IssuerEntries();            // "Soggetto emittente:"
QStringList SoleShareholderEntries();   // "Socio unico:", without the empty entry
QStringList LiquidationEntries();       // "Stato liquidazione:", without the empty entry

// The code of an entry: the trimmed text up to the first blank ("" for "").
QString EntryCode(const QString& entry);
// The code of a document type entry: its last four characters (trimmed).
QString DocumentTypeCode(const QString& entry);

// True when code is one of the list's codes.
bool IsRegimeCode(const QString& code);
bool IsDocumentTypeCode(const QString& code);
bool IsNatureCode(const QString& code);
bool IsPensionFundCode(const QString& code);
bool IsWithholdingTypeCode(const QString& code);
bool IsWithholdingReasonCode(const QString& code);
bool IsPaymentModeCode(const QString& code);

// A nature code of the former format (N2, N3, N6 and the older tables) that
// the exchange system refuses today: a saved invoice holding one has to get
// a new code.
bool IsRetiredNatureCode(const QString& code);

// The entry of a list that holds this code, or "" when none does (a retired
// code, or a code of another list): for reopening saved data.
QString EntryForCode(const QStringList& entries, const QString& code);

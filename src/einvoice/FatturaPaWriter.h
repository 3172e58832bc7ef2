#pragma once
// The FatturaPA file (version 1.2.3) of an electronic invoice: its checks, its
// name, its exact lines and its safe writing into the company and year's
// folder of electronic invoices.
#include "einvoice/EInvoiceData.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The file as written: its name and its lines (UTF-8, no byte-order mark,
// every line ended by CR LF, the last one included).
struct FatturaPaFile {
    QString FileName;     // "IT" + transmitter code + "_" + sending number with five digits + ".xml"
    QStringList Lines;    // without line ends
    QByteArray Bytes;     // the whole file
};

// A value the exchange system would refuse: the window's control that holds it
// (its objectName, e.g. "Text250"; a row list such as "XPLV4" for a row) and
// the Italian message to show.
struct EInvoiceProblem {
    QString Field;
    QString Message;
};

// The checks before writing, in the window's order: the first failing one, or
// an empty Field and Message when the invoice can be written.
EInvoiceProblem CheckEInvoice(const EInvoiceData& data);
// Every failing check, in order (empty when the invoice can be written).
QList<EInvoiceProblem> EInvoiceProblems(const EInvoiceData& data);

// The file's lines for the invoice. Call CheckEInvoice first: the writer
// itself refuses nothing.
FatturaPaFile WriteFatturaPa(const EInvoiceData& data);

// "IT" + the transmitter's code, upper-cased and kept to A-Z and 0-9, + "_" +
// the sending number formatted with five digits + ".xml".
QString EInvoiceFileName(const QString& transmitterTaxCode, int sendingNumber);

// "dd/mm/yyyy" -> "yyyy-mm-dd".
QString FormatIsoDate(const QString& date);

// The folder of a company and year's electronic invoices:
// dataFolder + "FatturePA/" + companyCode + year (no trailing slash).
QString EInvoiceFolderPath(const QString& dataFolder, const QString& companyCode,
                           const QString& year);

// The style sheet written beside the files and named by their second line.
inline constexpr const char* kFatturaPaStyleSheetName = "fatturapa_v1.2.3.xsl";
QByteArray FatturaPaStyleSheet();

// Makes the folder, its subfolder "Dati" and the style sheet copy; false with
// *error set when one of them could not be made.
bool PrepareEInvoiceFolders(const QString& folder, QString* error = nullptr);

// Writes the file into folder (made when missing, with the style sheet beside
// it) under a temporary name and renames it to file.FileName once complete
// and valid against the FatturaPA 1.2.3 schema (ValidateFatturaPaSchema),
// replacing an earlier file of that name. On success *fullPath holds the
// file's path; on failure nothing of an earlier file is lost and *error holds
// the reason (for a file the schema refuses, its first fault in Italian).
// `notice`, when given, tells whether another workstation saved over the
// file right after (SaveWholeFile), for the window to show.
bool SaveFatturaPa(const FatturaPaFile& file, const QString& folder,
                   QString* fullPath = nullptr, QString* error = nullptr, QString* notice = nullptr);

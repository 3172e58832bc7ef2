#pragma once
// Hand-off of a stored counter-sale document to the point-of-sale print
// component: the document's header and lines are written into the two tables
// of the component's database (an SQLite file, rewritten in one transaction),
// then the component's print program is started with its parameter string.
// The print program is the command configured in the parameters.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct CompanyRecord;
struct DocumentRecord;

// The command started in place of the component's print program (a program
// path, optionally followed by arguments of its own); empty: none configured.
// The parameters set it.
extern QString PosPrintCommand;

// Starts a program without waiting for it; true when it started. Tests
// install their own; an empty function restores the default (a detached
// process).
using PosLauncher =
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)>;
void SetPosLauncher(PosLauncher launcher);

// The rows of the two tables, every value as text.
struct PosHeaderRow {
    QString companyData;     // "Dati azienda": name, address, city, VAT number on four lines
    QString documentNumber;  // "Numero documento"
    QString documentDate;    // "Data documento": dd/mm/yyyy
    QString total;           // "Totale"
    QString taxable;         // "Imponibile"
    QString vat;             // "Totale imposta"
};
struct PosLineRow {
    QString code;         // "Codice"
    QString description;  // "Descrizione"
    QString quantity;     // "Quantità"
    QString unitPrice;    // "Prezzo unitario"
    QString amount;       // "Importo"
};
struct PosHandOffData {
    PosHeaderRow header;
    std::vector<PosLineRow> lines;  // the lines with an article code, in order
};

// The decimal separator of the hand-off's amounts and quantities: that of
// the system's regional settings (QLocale::system(), which follows
// LC_ALL / LC_NUMERIC / LANG: "." in the C locale, "," in an Italian one).
// Tests install the settings of their own; nullopt: the system's.
QLocale PosRegionalSettings();
void SetPosRegionalSettings(std::optional<QLocale> settings);

// What a document hands off (kind "rr": number and date slot 12), its
// amounts and quantities written with the decimal separator of `regional`.
PosHandOffData BuildPosHandOff(const DocumentRecord& document, const CompanyRecord& company,
                               const QLocale& regional);

// Empties both tables and writes the rows, all in one transaction. False,
// with the description of the failure, when anything fails: then the
// database is left as it was.
bool WritePosDatabase(const QString& path, const PosHandOffData& data, QString& error);

// --- the component's folder ---------------------------------------------------
// One folder holds the point-of-sale component: the hand-off's database, the
// print program's working folder, the report folder and the presence test
// of the menu all use PosComponentFolder().

// The subfolder "ComponentePOS" of `base` (the name compared without regard
// to case), with a final "/"; "" when `base` has none.
QString FindPosComponentFolder(const QString& base);
// True when `base` holds "ComponentePOS/RPTDATA.MDB" (names compared without
// regard to case). The file is only tested for existence.
bool PosDatabaseExists(const QString& base);

// The component's folder: DataFolder & "ComponentePOS/", or the folder of
// that name in another case of letters when the data folder has one.
QString PosComponentFolder();
// PosComponentFolder() & "RPTDATA.MDB" (the file in any case of letters when
// it is there).
QString PosDatabasePath();
// PosComponentFolder() & "Report" (likewise).
QString PosReportFolder();
// "|0 |" & PosReportFolder() & "/" & "|Documenti" (layout choice 1) or
// "|Documenti|OPOS".
QString PosParameterString(double layoutChoice);

// Hands off the document `documentKey` of `xx` (which is read into
// ReadBufferXx). Nothing happens when no such document exists; without a
// configured print command a message says so and nothing is written. The
// print program starts in PosComponentFolder().
void SendDocumentToPos(const QString& documentKey);

#pragma once
// Hand-off of a stored counter-sale document to the point-of-sale print
// component: the document's header and lines are written into the two tables
// of the component's database (an SQLite file, rewritten in one transaction),
// then the component's print program is started with its parameter string.
// The print program is the command configured in the parameters.
#include <QString>
#include <QStringList>
#include <functional>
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

// What a document hands off (kind "rr": number and date slot 12).
PosHandOffData BuildPosHandOff(const DocumentRecord& document, const CompanyRecord& company);

// Empties both tables and writes the rows, all in one transaction. False,
// with the description of the failure, when anything fails: then the
// database is left as it was.
bool WritePosDatabase(const QString& path, const PosHandOffData& data, QString& error);

// DataFolder & "ComponentePOS/RPTDATA.MDB".
QString PosDatabasePath();
// The component's folder beside the program: the print program's working folder.
QString PosComponentFolder();
// "|0 |" & report folder & "/" & "|Documenti" (layout choice 1) or "|Documenti|OPOS".
QString PosParameterString(double layoutChoice);

// Hands off the document NewDocumentKey of `xx` (which is read into
// ReadBufferXx). Nothing happens when no such document exists; without a
// configured print command a message says so and nothing is written.
void SendDocumentToPos();

#pragma once
// The company registry: the installation-wide archive "dataz", one
// CompanyRecord for each of the 380 company codes. The user picks a company
// by its name; the registry turns the name into the two-letter code that is
// part of every archive name of that company.
//
// Codes are two capital letters of the alphabet A B C D E F G H I L M N O P Q
// R S T U V Z: the first letter never O or V, the second never A. Code order
// (the primary key's order) is plain character order: "AB", "AC" ... "ZZ".
//
// The registry's set of records is fixed when it is built; afterwards
// records are only rewritten (mode 2), never added or removed.
//
// Every function here works on HandleDataz and the buffers of the catalogue
// and leaves the status of its last engine call in ArchiveStatus, unless it
// says otherwise.
#include <QString>
#include <QStringList>

struct CompanyRecord;

inline constexpr int kCompanyCodeCount = 380;
// The 100th code in code order ("EZ") and every later one never hold a
// company.
inline constexpr int kCompanyCodeLimit = 100;

// The 380 codes in code order.
const QStringList& CompanyCodes();

// The name, data and flags a code starts with: "AB" "Azienda di prova",
// "AC" "Azienda AAAAAAAAA" (both ever used and in use), every other code
// empty with both flags 0.
CompanyRecord InitialCompanyRecord(const QString& code);

// Writes the initial content into the archive `fileName` (full name, without
// extension): creates it (replacing whatever archive had that name), opens
// it under a handle of its own and writes the 380 records in code order with
// mode 0, all in one atomic group. Asks nothing and reports nothing but a
// failed open (operation 2, archive 3, position 1306). Returns 0 when the
// registry was written whole, else the status of the failing call.
int BuildCompanyRegistry(const QString& fileName);

// Builds DataFolder & "dataz" with its initial content in place of whatever
// registry the data folder held. HandleDataz is closed first and stays
// closed; when the company choice is open it is closed without a choice
// (which ends the program: nothing may read the registry while it is
// closed). No window offers it; the installation uses it.
void ResetCompanyRegistry();

// Find by name (key 1): fills ReadBufferDataz and gives the code. Returns
// the engine's status (0 found).
int FindCompanyByName(const QString& name, QString& code);

// The names of the registered companies in name order (list by name from
// the beginning of key 1); records with an empty name are left out.
// ReadBufferDataz is left as it was (it keeps the current company).
QStringList CompanyNames();

// Reads the record of CompanyCode into ReadBufferDataz again (find on key
// 0), for windows that read other companies' records into it. Returns the
// status.
int ReadCurrentCompanyAgain();

// The code a new company takes: walking the registry in code order, the
// first record with an empty name and "ever used" 0, unless it is the 100th
// record counted. "" when no company can be added.
QString NextFreeCompanyCode();

// Registers a company under `code` (a code given by NextFreeCompanyCode):
// the record is rewritten (mode 2) with the name, data, ever used 1, in use
// 1 and an empty password. Returns 2 (as the engine's "key already present")
// without writing when another record holds the name already, or an empty
// name; otherwise the status of the write.
int RegisterCompany(const QString& code, const QString& name, const QString& address,
                    const QString& city, const QString& vatNumber);

// Frees the record of a deleted company: name, address, city and VAT number
// empty, ever used kept, in use 0 (rewritten with mode 2). Returns the status.
int FreeCompany(const QString& code);

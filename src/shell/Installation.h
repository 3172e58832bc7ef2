#pragma once
// The installation data: the archives that come with the installation,
// created in a data folder that has none. The program itself never creates
// them (it ends at start-up when the registry is missing); the set-up tool
// and ./run.sh do, once, before the first start.
//
// Archives and their initial content:
//   dataz     the company registry: 380 codes, "AB" "Azienda di prova" and
//             "AC" "Azienda AAAAAAAAA" registered, the rest free
//   civa      the 25 VAT slots "0", "01".."24": the rates and kinds in force
//             in Italy in the first thirteen (22, 10, 5 and 4 %, exempt,
//             non-taxable, excluded, reverse charge, 22 % non-deductible),
//             the rest empty (InstalledVatCodes, shell/InstalledSampleData.h)
//   param     the parameter record "1", ParametersInitialised 0
//             (InstalledParameters)
//   parnot    the notes settings record "1", empty
//   cpag      "0001" "Rimessa diretta a vista" (DefaultPaymentCondition),
//             "0002" "Bonifico 30 gg d.f.", "0003" "Ri.Ba. 30/60 gg f.m."
//             (InstalledPaymentConditions)
//   modulo, modulo2, modulo2c, modulo2r   the installed print layouts, one
//             character and one graphic layout for every kind of document
//             (InstalledLayouts.h)
//   gg, nn    empty
// When the registry is created, the two sample companies also receive the
// archives of their current year (the whole company set), so that they can
// be chosen at the first start, and each of them a chart of accounts for a
// small trading business under the simplified regime (ledgers and accounts
// of revenues and costs, three customers, three suppliers), six articles and
// its counter "conto" past the codes used (FillSampleCompany): a new company
// takes them from a sample company with "Copia archivi". Their `ssmod`
// chooses the installed graphic layouts for every kind (the character ones
// where a graphic one is not in the folder's `modulo2`).
//
// Nothing that exists is ever overwritten: each archive is created only
// when the folder does not hold it, and the sample companies' archives only
// together with a new registry, each only when missing; the sample data go
// only into a sample company's year whose chart and articles are empty. An
// existing layout archive is kept as it is, even when it holds no layout:
// its layouts are the operator's.
// The additions to an existing archive: a `cpag` without "Rimessa diretta a
// vista" receives it under its lowest free key, since every installation
// must hold it, and, when the sample data are written, the other two
// conditions the sample accounts name when it lacks them.
#include <QString>
#include <QStringList>

struct ParameterRecord;

// The parameter record a new installation holds: the values the parameters
// window stores for its empty fields ("Courier New", size 9, 65 rows per
// page, 10 search entries, a backup reminder after 1 day, 2 decimals of unit
// prices), status bar shown, grey background, preview at 100%, JPEG images,
// "Vendite merci" as the revenue account of issued invoices (the sample
// chart's), the folder of the document images `dataFolder` (ending with
// "/") & "Immagini"; everything else empty or 0, ParametersInitialised 0.
ParameterRecord InstalledParameters(const QString& dataFolder);

// The archive suffixes of the installation, in creation order.
const QStringList& InstallationArchives();

struct InstallationReport {
    QStringList created;  // file names (without extension) created now
    QStringList kept;     // installation archives that were there already
    QStringList failed;   // archives that could not be created or filled
    // The folder is of a format this build does not write (a newer one, or
    // a format file that does not read): the program's refusal, nothing made.
    QString refused;
    bool ok() const { return failed.isEmpty() && refused.isEmpty(); }
};

// Creates the missing installation archives in `dataFolder` (ending with
// "/"; the folder is made when missing) and, with a new registry, the year
// archives of the sample companies for `sampleYear` (four digits). Failures
// are listed in the report (those of the sample companies' archives are also
// reported through ReportArchiveError); DataFolder is left as it was. A
// folder the program would refuse for its format is refused here too, as
// the program words it, and nothing is made in it.
InstallationReport CreateInstallation(const QString& dataFolder, const QString& sampleYear);

// True when `dataFolder` holds the company registry.
bool HasInstallation(const QString& dataFolder);

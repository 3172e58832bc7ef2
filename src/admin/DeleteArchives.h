#pragma once
// cancella "Cancellazione archivi": deletes the year archives of one company
// and year; with the company's last year also its `ssmod` and `fx` and its
// entry in the company registry (the slot is freed: empty name, used-once 1,
// in-use 0). The company and year in use cannot be deleted.

#include <QString>
#include <QStringList>
#include <vector>

// The suffixes removed for a year, in order, with the archive number a
// failure is reported under (0: not reported).
struct DeletedArchive {
    const char* suffix;
    int number;
};
const std::vector<DeletedArchive>& DeletedYearArchives();

// Removes the year archives of `code` and `year` (an archive that is not
// there is nothing to remove). Each failure reported as "cancellazione
// archivi" with the archive's number.
void DeleteYearArchives(const QString& code, const QString& year);
// The company's last year is gone: removes `ssmod` and `fx` (unreported),
// reads the company by `name` and frees the registry entry of `code`.
void DeleteCompanyRemains(const QString& code, const QString& name);

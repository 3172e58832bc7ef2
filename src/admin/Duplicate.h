#pragma once
// DUPLICA "Duplicazione azienda": a new company whose archives of the working
// year are copies of those of the current company and year, registered
// under the first free code of the company registry with the typed name.
//
// The archives of the current company and year are taken as they stand at
// one moment (an engine snapshot, while other workstations may go on
// registering in them), then copied by the engine, each one built aside,
// verified and renamed into place. The new code is taken alone
// (archive/CompanyUse.h) from its registration to the end of the copy. When an archive that exists cannot be copied, the
// copies already made are removed and the registry entry is put back as it
// was: no half-made company is left behind.

#include <QString>
#include <QStringList>
#include <functional>

// The archives copied, in order: the fifteen of the year, then `ssmod` and
// `fx` of the company.
const QStringList& DuplicatedArchives();

// Copies the archives of the current company and year to `newCode` (same
// year). An archive the current company lacks is skipped. False when an
// existing archive could not be copied; then every copy made is removed
// again. `progress` receives 0..100, never going back: the snapshot fills the
// first part, then each archive's copy a part by its size, both moving with
// the work the engine has done inside its call.
bool CopyCompanyArchives(const QString& newCode, const std::function<void(int)>& progress = {});

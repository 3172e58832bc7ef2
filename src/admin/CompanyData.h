#pragma once
// Company data: the name, address, city and VAT number of the current
// company in its entry of the company registry.

#include "archive/CompanyRecord.h"
#include "archive/LoadedRecordRewrite.h"

#include <QString>

// The outcome of a change of the current company's entry.
enum class CompanyDataChange {
    Saved,
    NameTaken,  // another company has that name: "Ragione sociale già registrata"
    Failed,     // the lock or the rewrite failed (reported)
    Kept,       // changed meanwhile where the window changed it; the operator kept what is stored
};

// Rewrites the entry of CompanyCode, loaded by the window as `loaded`, with
// the given name, address, city and VAT number: only those that differ from
// `loaded` are written over the entry as stored now (LoadedRecordSave), so
// its flags, its password and what another workstation saved meanwhile stay;
// a field changed both here and there is asked about through `ask` first
// (Kept: nothing written, `kept` receives the entry as stored);
// an entry deleted meanwhile is not written again (the operator is told;
// Failed). The name is refused when it differs from the loaded name and
// another entry holds it (the name as it will be stored). Check and rewrite
// run under the registry lock. On success ReadBufferDataz holds the
// company's new entry. A failed rewrite is reported ("registrazione dati",
// "azienda", position 445).
CompanyDataChange SaveCompanyData(const CompanyRecord& loaded, const QString& name, const QString& address,
                                  const QString& city, const QString& vatNumber, const ChangedElsewhereQuestion& ask,
                                  CompanyRecord* kept = nullptr);


#pragma once
// Company data: the name, address, city and VAT number of the current
// company in its entry of the company registry.

#include <QString>

// The outcome of a change of the current company's entry.
enum class CompanyDataChange {
    Saved,
    NameTaken,  // another company has that name: "Ragione sociale già registrata"
    Failed,     // the lock or the rewrite failed (reported)
};

// Rewrites the entry of CompanyCode with the given name, address, city and
// VAT number, keeping its flags and password as stored. The name is refused
// when it differs from `loadedName` and another entry holds it. Check and
// rewrite run under the registry lock. On success ReadBufferDataz holds the
// company's new entry. A failed rewrite is reported ("registrazione dati",
// "azienda", position 445).
CompanyDataChange SaveCompanyData(const QString& loadedName, const QString& name, const QString& address,
                                  const QString& city, const QString& vatNumber);


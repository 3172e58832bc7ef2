#pragma once
// Who names a VAT code or a payment condition: asked by the save of the VAT
// table and by the deletion of a payment condition before they remove one,
// so that no record of the data folder names what is no longer there. Both
// tables serve the whole installation, so every company and year of the
// data folder is looked at (the archives as the folder holds them, each
// opened on a handle of its own for the walk and closed again).
//
// The caller holds the lock that the registrations take on the code or the
// condition (archive/LockSet.h): a registration either landed
// before the walk, which then finds what it stored, or waits for the
// caller and then refuses.
#include "archive/CompanyUse.h"
#include "isam/vmx.h"

#include <QString>
#include <atomic>
#include <map>
#include <optional>
#include <vector>

// The first record found naming what was looked for, as the refusal names
// it ("dall'articolo A001", "dal cliente «ROSSI SPA»", followed by "
// (azienda AB, anno 2024)" when it is not the company and year in use).
struct MasterDataUser {
    QString who;
};

// Each company and year is looked into as a workstation entering it would
// (CompanyLook): the walk stops at one that another workstation's operation
// holds alone (heldAlone), none of its archives opened, so that the
// operation runs to its end; the caller waits for it or refuses, naming it
// (CompanyHeldAloneText).
struct MasterDataUseCheck {
    std::optional<MasterDataUser> user;
    VmxStatus status = VmxStat::Ok;  // an archive that could not be read (not reported)
    QString archive;                 // its file name, for the report
    std::optional<CompanyUseScope> heldAlone;  // the walk stopped at it, nothing known beyond
};

// A VAT code asked about: removed from the table (an article naming it is a
// use too), or with its rate or deduction changed (only documents and
// register rows are: an article takes the table's rate when it is used).
struct VatCodeAsked {
    QString code;
    bool articlesToo = true;
};

// The first record naming each code asked, found in one walk of every
// company and year: an article, a document line or VAT summary (with an
// amount), a row of a VAT register (sales, purchases, takings); letter case
// ignored. A walk that could not read an archive stops there (status).
struct VatCodeUses {
    std::map<QString, MasterDataUser> users;  // by code in capitals
    VmxStatus status = VmxStat::Ok;
    QString archive;
    std::optional<CompanyUseScope> heldAlone;  // as MasterDataUseCheck
    std::optional<MasterDataUser> userOf(const QString& code) const;
};
// How far a walk of every company and year has gone, in archives: written
// by the walk (on a thread of its own), read by the window that waits for it.
struct WalkCount {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
};
VatCodeUses VatCodeUsers(const std::vector<VatCodeAsked>& asked, WalkCount* count = nullptr);

// The first customer, supplier or agent whose payment condition is
// `description`, in any company and year.
MasterDataUseCheck PaymentConditionUser(const QString& description);

// "Il codice IVA «W1» è usato dall'articolo A001: non può essere cancellato."
QString VatCodeInUseMessage(const QString& code, const MasterDataUser& user);
// "Il codice IVA «7» è usato dalla fattura n. 3 del 10/03/2024 del registro
// IVA vendite: per un'aliquota nuova registrare un codice nuovo."
QString VatCodeRateInUseMessage(const QString& code, const MasterDataUser& user);
// "La condizione di pagamento «Bonifico 30 gg» è usata dal cliente «ROSSI
// SPA»: non può essere cancellata."
QString PaymentConditionInUseMessage(const QString& description, const MasterDataUser& user);
// "La condizione di pagamento «…» non è stata cancellata: l'azienda «…»
// (AB), anno 2024, è in uso esclusivo su un'altra postazione (…): riprovare
// al suo termine."
QString PaymentConditionHeldAloneMessage(const QString& description, const CompanyUseScope& scope);

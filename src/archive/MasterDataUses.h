#pragma once
// Who names a VAT code or a payment condition: asked by the save of the VAT
// table and by the deletion of a payment condition before they remove one,
// so that no record of the data folder names what is no longer there. Both
// tables serve the whole installation, so every company and year of the
// data folder is looked at (the archives as the folder holds them, each
// opened on a handle of its own for the walk and closed again).
//
// The caller holds the lock that the registrations take on the code or the
// condition (archive/DeletedMeanwhile.h): a registration either landed
// before the walk, which then finds what it stored, or waits for the
// caller and then refuses.
#include "isam/vmx.h"

#include <QString>
#include <optional>

// The first record found naming what was looked for, as the refusal names
// it ("dall'articolo A001", "dal cliente «ROSSI SPA»", followed by "
// (azienda AB, anno 2024)" when it is not the company and year in use).
struct MasterDataUser {
    QString who;
};

struct MasterDataUseCheck {
    std::optional<MasterDataUser> user;
    VmxStatus status = VmxStat::Ok;  // an archive that could not be read (not reported)
    QString archive;                 // its file name, for the report
};

// The first article, document line or VAT summary (with an amount) or row
// of a VAT register (sales, purchases, takings) naming `code`, letter case
// ignored, in any company and year.
MasterDataUseCheck VatCodeUser(const QString& code);

// The first customer, supplier or agent whose payment condition is
// `description`, in any company and year.
MasterDataUseCheck PaymentConditionUser(const QString& description);

// "Il codice IVA «W1» è usato dall'articolo A001: non può essere cancellato."
QString VatCodeInUseMessage(const QString& code, const MasterDataUser& user);
// "La condizione di pagamento «Bonifico 30 gg» è usata dal cliente «ROSSI
// SPA»: non può essere cancellata."
QString PaymentConditionInUseMessage(const QString& description, const MasterDataUser& user);

#pragma once
// Writing a first-note registration: the archives on handles of their own,
// the counter locks, one atomic group for everything the registration
// writes, and the steps every register shares (typed rows, due dates
// removed, last-used record). The register rows and their registration id
// are posted by archive/VatRegisterPosting.h. No window.
//
// A registration runs as
//
//   EntryArchive iv("iv", 5, 700), tt("tt", 25, 701), sd("sd", 17, 702), nx("nx", 51, 703);
//   EntryWriteResult r = RunEntryRegistration({"iv", "scaclird"},
//       {iv.handle, tt.handle, HandlePr, sd.handle, nx.handle}, [&](EntryWriteResult& out) {
//           ... reads and writes through the handles; return false to roll back ...
//       });
//
// The counters are locked in the order given, before the group begins (a
// lock waited for inside a group would hold up the other workstations'
// counters), and released after it ends. When the body answers false, or
// the commit fails, nothing of the registration is left written.
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "entries/EntryCore.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// An archive of the company and year (or of the company) opened on a handle
// of its own for one registration; closed when the object goes. A failed
// open is reported as "apertura file" with the archive's number and the
// position, and leaves `handle` 0 and `status` the engine's status.
class EntryArchive {
public:
    EntryArchive(const char* suffix, int archiveNumber, int position);
    ~EntryArchive();
    EntryArchive(const EntryArchive&) = delete;
    EntryArchive& operator=(const EntryArchive&) = delete;

    bool ok() const { return status == 0; }
    VmxHandle handle = 0;
    int status = 0;
};

// What a registration ended with.
struct EntryWriteResult {
    bool written = false;                 // committed
    int status = 0;                       // engine status of a failure (already reported)
    std::optional<EntryRefusal> refusal;  // a refusal found under the lock (nothing written)
    QString registrationId;               // the new registration's id, eight digits
    // Committed into a month a final VAT settlement covers already: the
    // words to tell the operator (SettledMonthNotice); empty otherwise.
    QString settledNotice;
};

// A VAT code a registration names, its row (0-based; -1 none) and the
// rate and deduction its amounts were computed with (unset: not compared).
struct EntryNamedVatCode {
    QString code;
    int row = -1;
    std::optional<double> rate;
    std::optional<bool> nonDeductible;
};
// The code of `vat` as the table spells it, on `row`, with the rate and
// deduction the window worked the row's VAT out with (`computed`, when it
// names the same code), else as read now. The rate a register row stores is
// the one named here: compared under the locks, it is the table's.
EntryNamedVatCode EntryNamedVatCodeOf(const VatCodeRecord& vat, int row,
                                      const std::optional<EntryComputedRate>& computed = std::nullopt);

// What a registration names besides its accounts, locked after its counters
// against the deletions (archive/DeletedMeanwhile.h) and looked up again
// inside its group before the body: the VAT codes of its rows, and the
// payment condition of its due dates ("" none) with the account that
// names it.
struct EntryNamed {
    std::vector<EntryNamedVatCode> vatCodes;
    QString paymentCondition;
    QString conditionAccount;
    QString conditionAccountKind;  // "c", "f", "ag"
};

// Locks `counters`, then what `named` names, begins one group over
// `handles`, refuses a VAT code or payment condition of `named` deleted
// meanwhile (or a VAT code whose rate or deduction changed since it was
// read) (the refusal names it and its row, the focus on the row's VAT
// code or on the account), runs `body` and commits when it answers true;
// rolls back otherwise. The body reports its own archive failures (and
// stores a refusal or a status in the result).
// A group that cannot begin or commit is reported as a write of the
// register `registerArchive` (its archive number: 5 "iva vendite", 6 "iva
// acquisti", 7 "iva corrisp.").
EntryWriteResult RunEntryRegistration(const QStringList& counters, const std::vector<VmxHandle>& handles,
                                      const std::function<bool(EntryWriteResult&)>& body,
                                      const EntryNamed& named = {}, int registerArchive = 5);

// An account of the chart a registration names (its code as the plan read
// it), and the field that names it.
struct EntryNamedAccount {
    QString code;
    QString name;
    QString kind;
    EntryFocus focus = EntryFocus::Unchanged;
    int row = -1;
};

// Inside the registration's group, before its first write: every account of
// `accounts` still in the chart. One deleted on another workstation since
// the registration was typed refuses it (`result.refusal`, naming it, the
// focus on its field: archive/DeletedMeanwhile.h); a failed read is
// reported (`result.status`). False in both cases: the body stops and
// nothing is written. The deletion of an account checks the registers and
// due dates inside a group on them, so it either lands before this check or
// waits for the registration and then finds its rows.
bool EntryAccountsStillThere(const std::vector<EntryNamedAccount>& accounts, EntryWriteResult& result);

// A VAT code of the VAT table (installation-wide "civa", opened and closed
// here), by code: VatCodeByCode, matched without regard to case; the record
// holds the code as the table spells it.
std::optional<VatCodeRecord> ReadEntryVatCode(const QString& code);

// An account of the chart by exact name (AccountByName on the open `pc`),
// as a registration plan sees it.
struct EntryAccount {
    QString code;
    QString name;
    QString kind;
    QString paymentCondition;
};
std::optional<EntryAccount> ReadEntryAccountByName(const QString& name);
// The same by code.
std::optional<EntryAccount> ReadEntryAccountByCode(const QString& code);

// The account checks the account fields make on leaving and the
// registrations make again before writing, whatever started them: a name
// stands in a field of `kind` ("c" customers, "f" suppliers, "cc" the other
// accounts) when an account of the chart bears it and is of that kind.
bool EntryAccountOfKind(const std::optional<EntryAccount>& account, const QString& kind);
// The refusal of a registration whose `name` is no account of `kind`:
// "Il cliente \"X\" non è registrato nel piano dei conti" ("il fornitore",
// "il conto").
QString EntryAccountRefusalText(const QString& name, const QString& kind);
// The VAT code check of the "codiva" fields, on leaving and at registration:
// a code of the table, and no code of non-deductible VAT where the register
// refuses it (sales, takings).
bool EntryVatCodeUsable(const std::optional<VatCodeRecord>& vat, bool refusesNonDeductible);
// The refusal of a registration whose row holds a VAT code the field
// refuses: not in the table, or of non-deductible VAT.
QString EntryVatCodeRefusalText(const QString& code, const std::optional<VatCodeRecord>& vat);

// What a registration tells of an account or VAT code its window had taken
// and that it finds no more (or changed) as it looks them up before its
// locks, in the words of the check under the locks: one removed is removed
// on another workstation, naming the row (`row` from 0; -1 the party):
// "Il conto «VENDITE MERCI» della riga 2 è stato cancellato su un'altra
// postazione", "Il codice IVA «W3» della riga 1 è stato cancellato su
// un'altra postazione"; an account of another kind, a code of
// non-deductible VAT as the fields' checks say.
QString EntryAccountLookupText(const std::optional<EntryAccount>& found, const QString& name, const QString& kind,
                               int row = -1);
QString EntryVatCodeLookupText(const std::optional<VatCodeRecord>& vat, const QString& code, int row);

// The lookups a registration plan needs, replaceable in tests.
struct EntryLookups {
    std::function<std::optional<EntryAccount>(const QString& name)> accountByName;
    std::function<std::optional<VatCodeRecord>(const QString& code)> vatCode;
};
// The lookups on the archives.
EntryLookups ArchiveEntryLookups();

// Inside the group: deletes the due dates of one document of an account
// (archive `sd` for customers, `sf` for suppliers, open on `handle`): those
// of the account code with the document number and the document date
// (yyyymmdd). When one of them is paid already nothing is deleted and the
// answer is false with `paid` true: the caller refuses. A failed deletion is
// reported (operation 6, archive, position 601) and answers false.
bool RemoveDocumentDueDates(VmxHandle handle, bool customer, const QString& accountCode,
                            const QString& documentNumber, const QString& documentDateKey, bool& paid);

// The refusal of a revision or a deletion whose document has a paid due date.
EntryRefusal PaidDueDateRefusal();

// The refusal of a revision or a deletion whose registration another
// workstation revised (a revision stores it anew) or deleted since this
// window read it: "La registrazione del protocollo 5 del 12/03/2024 è stata
// modificata o eliminata su un'altra postazione dopo essere stata letta in
// questa finestra: …". `named` names it ("del protocollo 5 del
// 12/03/2024"; empty: not named).
EntryRefusal RevisedElsewhereRefusal(const QString& named);

// Inside the group: the last-used record of a party ("FV"/"FA" & code).
bool WriteLastUsed(VmxHandle nx, const QString& key, const LastUsedRecord& record);

// Inside the group: the typed rows of a registration, one per record, each
// under the next value of counter "dati" (positions 247, 248, 250).
bool WriteEntryRows(VmxHandle tt, const std::vector<EntryRowRecord>& rows, const QString& registrationId);

// The typed rows of a registration, in record order (at most `max`).
std::vector<EntryRowRecord> ReadEntryRows(const QString& registrationId, int max);

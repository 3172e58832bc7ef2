#pragma once
// The steps the document registrations share: the locks taken before the
// group, the number test of a family, the stock movement and article update
// inside the group, the sales VAT rows of an invoice or credit note, the
// numbering counters. Used by the registration, the follow-up and the
// cancellation; no window.
#include "archive/AccountRecord.h"
#include "archive/Archives.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/DocumentRecord.h"
#include "archive/LockSet.h"
#include "archive/VatRegisterPosting.h"
#include "documents/DocumentKinds.h"
#include "entries/EntryWrite.h"
#include "warehouse/StockMovementWrite.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A refusal of DocumentLocks::NamedDeleted: its text, and the window line
// of the VAT code (0: the account's payment condition).
struct DocumentNamedRefusal {
    QString text;
    int line = 0;
    bool condition = false;
};

// A line of the record that moves goods: its code is neither empty nor
// "*" nor "**".
bool IsArticleLine(const std::string& code);

// Locks held for one registration, released in the reverse order when the
// object goes. Taken in the one order of the locks (archive/LockSet.h):
// counters, in key order, then article codes in code order, then the VAT
// codes and the payment condition, so that two workstations never wait on
// each other crosswise.
class DocumentLocks {
public:
    DocumentLocks() = default;
    ~DocumentLocks() { ReleaseAll(); }
    DocumentLocks(const DocumentLocks&) = delete;
    DocumentLocks& operator=(const DocumentLocks&) = delete;

    // The counters `names`, taken together in key order; before any other
    // lock of the object. False (ArchiveStatus set; reported at `position`
    // once the object lets go of its locks)
    // when not granted.
    bool LockCounters(QStringList names, int position);
    // The codes, in code order, on `ma` (HandleMa open).
    bool LockArticles(const std::vector<std::string>& codes);
    // The document's primary key `documentKey` on `xx`, after the counters
    // and before the articles (a revision's hold on it keeps it out).
    bool LockDocument(VmxHandle xx, const QString& documentKey, int position);
    // The locks of a registration: the counters "xx" (a failure reported at
    // `xxPosition`), "mm" for stock movements, "iv" for the sales VAT
    // register, the customers' or suppliers' due-date counter, then the
    // articles `codes`. False when one is not granted.
    struct Needs {
        bool movements = false;
        bool salesRegister = false;
        bool dueDates = false;
        bool supplierDueDates = false;
        bool articles = false;
    };
    bool LockRegistration(int xxPosition, const Needs& needs, const std::vector<std::string>& codes);
    // After the others: the VAT codes the document names and the payment
    // condition of its due dates ("" none), each a lock the deletion of the
    // code or of the condition takes too (archive/LockSet.h).
    // False (ArchiveStatus set, reported at `position` once the locks are
    // let go) when not granted.
    bool LockNamed(const std::vector<std::string>& vatCodes, const QString& paymentCondition, int position);
    // Inside the group, under LockNamed's locks: the first of `vatCodes` the
    // VAT table no longer holds (or holds at another rate: the refusal ends
    // with `advice`, what the window showing it does about it), refused
    // naming it and its line (focus on the line), then the payment
    // condition no longer stored, refused naming it and the account (focus
    // on the account). A failed read is reported at `position` once the
    // locks are let go (ArchiveStatus and `failedStatus` set) and answers
    // nothing.
    std::optional<DocumentNamedRefusal> NamedDeleted(const std::vector<NamedVatCode>& vatCodes,
                                                     const QString& accountName, const std::string& accountKind,
                                                     int position, int& failedStatus,
                                                     VatChangeAdvice advice) const;
    // Lets go of every lock, then tells what failed meanwhile (a lock not
    // granted, a look-up that could not read): nothing is shown while a
    // lock is held.
    void ReleaseAll();
    // Whether a later lock's wait let go, for a while, of the locks taken
    // before it (all of them go together): what was read under them is read
    // again, or the registration begins again.
    bool LetGoMeanwhile() const { return m_locks.letGoOfEarlier(); }

private:
    // Every lock of the registration, in the one order: a back-off lets go
    // of all of them.
    LockSet m_locks;
    std::unique_ptr<VatCodeLocks> m_vatCodes;
    std::unique_ptr<PaymentConditionLock> m_condition;
    QString m_conditionName;
    mutable LoadedRecordNotice m_told;
};

// The VAT codes of the lines in use of `record` (a code on the line) with
// the window line of each (`lineOfElement[e - 1]`, else the element), then
// the codes of its VAT summary (without a line); each with the rate its
// summary slot was computed at, which the look-up under the locks compares
// with the table's.
std::vector<NamedVatCode> DocumentVatCodes(const DocumentRecord& record, const std::vector<int>& lineOfElement);
// The rate of the slot of `rates` whose code in `codes` is `code` (letter
// case and outer blanks ignored); none when no slot holds it.
std::optional<double> RateOfCodeInTable(const std::string& code, const std::vector<std::string>& codes,
                                        const std::vector<double>& rates);
// The same codes, text only, for DocumentLocks::LockNamed.
std::vector<std::string> VatCodeTexts(const std::vector<NamedVatCode>& codes);

// The number a registration takes, chosen with no lock held (the question
// waits on the operator): `number` when it is free in the family of `slot`
// (and the sales VAT register); otherwise the first free one after it when
// `askNextFree` takes it over, or nothing (declined). Under its locks the
// registration looks at the number again (DocumentNumberTakenOn); taken
// meanwhile, it lets go of every lock and begins again.
std::optional<std::int32_t> NumberAsked(VmxHandle xx, VmxHandle iv, int slot, std::int32_t number,
                                            const std::function<bool(int, int)>& askNextFree);

// Inside the group: reads the article `code` (locked by the caller), lets
// `change` move its committed or ordered quantity, recomputes stock and
// availability and rewrites it. An article that is not there is reported at
// `readPosition` and left alone, and the registration goes on. False on a
// failed rewrite (reported at `writePosition`).
bool ChangeArticleTotals(const std::string& code, const std::function<void(ArticleRecord&)>& change,
                         int readPosition, int writePosition);

// Inside the group: the stock movement of line `line` of `record` (its key
// in LineMovementKeys, its article the record's prefix and line code) taken
// off its article's totals and deleted from `mm`; `found` false when the line
// has no movement or `mm` does not hold it (nothing changed). False on a
// failed write (reported; an article that is not there is reported and the
// movement still goes).
bool TakeBackLineMovement(VmxHandle mm, const DocumentRecord& record, int line, const StockWritePositions& at,
                          bool& found);

// Inside the caller's group, with `ma` open on HandleMa and the articles of
// `record` locked: gives back the unloading of a delivery note, an internal
// unload or an accompanying invoice. For every article line (all the
// record's line slots) its stock movement is taken off the article's
// unloaded quantity and value and deleted (TakeBackLineMovement); when the
// chain comes from an order confirmation (number slot 2 or 3 filled), the
// line's quantity goes back to the article's committed quantity. A line whose
// movement is not there changes nothing and its code is added to
// `missingMovements`. False on a failed write (reported at `at`); the caller
// rolls the group back.
bool ReverseUnloadedLines(VmxHandle mm, const DocumentRecord& record, const StockWritePositions& at,
                          QStringList& missingMovements);

// The category of an article, "" when there is no such article (HandleMa).
std::string ArticleCategory(const std::string& code);

// Keeps a shared handle as the caller had it: the document steps open the
// shared archives for their own time and give the handle back afterwards.
class SharedHandleScope {
public:
    SharedHandleScope(VmxHandle& handle, void (*open)(), void (*close)());
    ~SharedHandleScope();
    SharedHandleScope(const SharedHandleScope&) = delete;
    SharedHandleScope& operator=(const SharedHandleScope&) = delete;
    bool ok() const { return m_ok; }
    VmxHandle handle() const { return m_handle; }

private:
    VmxHandle& m_shared;
    VmxHandle m_saved;
    VmxHandle m_handle = 0;
    void (*m_close)();
    bool m_ok = false;
};

// Whether the account of a document is on the suppliers' side (its due
// dates go to the suppliers' archive): a supplier or an agent.
bool IsSupplierSideAccount(const AccountRecord& account);

// Whether registering an accompanying invoice (or a credit note, when the
// parameters put credit notes into the due dates) for that account writes
// due dates: only for an account with a payment condition.
bool DocumentWritesDueDates(bool accompanyingInvoice, bool creditNote, const std::string& accountCode,
                            const AccountRecord& account);

// The archives a document's registration or its revision writes, each on a
// handle of the group's own (documents, articles, movements, sales VAT,
// customers' due dates, and the suppliers' when `supplierDueDates`), the
// shared handles of articles and movements pointing at them while the
// object lives.
class DocumentGroupArchives {
public:
    explicit DocumentGroupArchives(bool supplierDueDates);
    DocumentGroupArchives(const DocumentGroupArchives&) = delete;
    DocumentGroupArchives& operator=(const DocumentGroupArchives&) = delete;
    bool ok() const;

    SharedHandleScope xx;
    SharedHandleScope ma;
    SharedHandleScope mm;
    SharedHandleScope iv;
    EntryArchive sd;
    std::optional<EntryArchive> sf;
};

// Inside the group: the registration id and one sales VAT row per VAT slot
// of `record` with a taxable amount, each posted to the register under the
// next value of counter "iv" (the id's counter steps are reported at 244 and
// 245, the rows' at `at`). `negate` for a credit note. False on failure
// (reported).
bool PostSalesVatRows(VmxHandle iv, const DocumentRecord& record, const QString& numberKey, const QString& dateText,
                      const QString& customerCode, bool negate, const QString& earlierYearMark,
                      const VatPostingPositions& at, QString& registrationId);

// Inside the group: raises the numbering counter to `number` (with the date
// key as its text) when the number is higher. False on failure (reported).
bool RaiseNumberingCounter(const QString& counter, int number, const QString& dateKey, int readPosition,
                           int writePosition);

// Inside the group: the stock movements and article totals of the article
// lines of `record`, as a registration of `kind` writes them. Each line of a
// kind with a movement type gets a movement (numbered from "mm", its key put
// into the line) applied to its article; an internal unload moves its value
// net of VAT. An order confirmation raises the committed, a supplier order
// the ordered quantities. HandleMa and HandleMm are the group's. False on a
// failure (reported).
bool PostDocumentLines(DocumentRecord& record, const QString& kind, int number, const QString& dateKey,
                       const std::string& accountCode, const std::string& province, const StockWritePositions& at);

// The value an article line moves: its amount, for an internal unload its
// amount net of the VAT of its code (NetOfVatMovementValue).
double DocumentMovementValue(const QString& kind, double amount, const std::string& vatCode);

// The value a line of VAT-inclusive `amount` moves: the amount net of VAT at
// `rate` percent, cut (not rounded) to the cent toward minus infinity. The
// one computation of the internal unloads and the counter documents.
double NetOfVatMovementValue(double amount, double rate);

// Inside the group: the sales VAT rows and, when `dueDates`, the due dates of
// an invoice ("fa", due dates first) or a credit note ("nc", negated rows,
// then due dates for minus the total). The rows' registration id goes into
// `record` and `registrationId`. False on a failure (reported; the status of
// a failed due-date write in `failedStatus`).
bool PostDocumentSales(VmxHandle iv, DocumentRecord& record, const QString& kind, const QString& numberKey,
                       const QString& dateText, const QString& dateKey, const std::string& accountCode,
                       const QString& accountName, double documentTotal, bool earlierYear, bool dueDates,
                       QString& registrationId, int& failedStatus);

// Inside the group: takes back what the article lines of the stored
// `record` of `kind` moved. With `movements`, each line's stock movement is
// read by the key the line holds, taken off its article's totals and
// deleted (a line whose movement is missing goes into `missing`, unless
// null); with `chainQuantities` the committed (or, for a goods receipt, the
// ordered) quantity of the chain's earlier document is given back. Without
// movements an order confirmation gives back its committed, a supplier order
// its ordered quantities. Each line's own article and quantity, as stored.
// False on a failure (reported).
bool TakeBackDocumentLines(VmxHandle mm, const DocumentRecord& record, const QString& kind, bool movements,
                           bool chainQuantities, const StockWritePositions& at, QStringList* missing);

// Inside the group: deletes the due dates of `customer` that carry the
// document number `numberKey`. A due date already paid is never deleted
// (its payment's cash movement refers to it): then `paid` is set and
// nothing is deleted. False on a failure or a paid due date.
bool DeleteDocumentDueDates(VmxHandle sd, const std::string& customer, const std::string& numberKey, bool& paid);

// True when a due date of `customer` carrying `numberKey` is already paid
// (`sd` open on `sd`).
bool DocumentHasPaidDueDates(VmxHandle sd, const std::string& customer, const std::string& numberKey);

// Inside the group: the next free document id of counter "xx" (the caller
// holds its lock), skipping ids that `xx` holds already; the counter's steps
// are reported at the positions given. False on failure (reported).
bool TakeDocumentId(VmxHandle xx, QString& id, int readPosition, int writePosition);

// Inside the group, with counter "xx" locked: the chain record of a new
// document inserted under the next free document id, which goes into `id`.
// False on failure (reported).
bool registradocumentoxx(VmxHandle xx, const DocumentRecord& record, QString& id);

#pragma once
// Registering, following up and cancelling documents of a business chain.
// No window: the document window, the follow-up window and the cancellation
// window call these functions and show what they answer.
//
// Every function writes all it writes as ONE atomic group of the engine:
// the chain record in `xx`, the stock movements in `mm`, the article totals
// in `ma`, the rows of the sales VAT register `iv`, the customer's due dates
// in `sd` and the counters of `pr`. On any failure (shown and logged by the
// archive error reporter) the group is rolled back: nothing is left written,
// no counter has moved, and the caller keeps its document on screen.
//
// Locks, always in this order and all taken before the group begins (a lock
// waited for inside a group would hold up the other workstations): counter
// "xx" (every registration that creates or extends a chain record), counter
// "mm" (stock movements), counter "iv" (sales VAT rows: the same lock the
// sales entry windows hold for their whole registration, so that an invoice
// number is never given twice between them), counter "scaclird" (due
// dates), then the article codes in code order.
//
// The number test under the lock looks at every slot of the kind's family
// in `xx` and, for invoices and credit notes, also at the numbers of the
// sales VAT register (key 2 of `iv`); the "next free number" search uses
// the same test.
#include "archive/AccountRecord.h"
#include "archive/DocumentRecord.h"
#include "documents/DocumentPosting.h"
#include "isam/vmx.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct DocumentDraft;

// A refusal found before or under the lock: nothing was written. The window
// beeps and shows `text` (style 48, `title`) when `text` is not empty (some
// refusals are a beep alone; `shown`: the message was shown already, by the
// date check), and moves the focus as `focus` says.
struct DocumentRefusal {
    enum class Focus { None, Number, Date, Account, TransportDate, Line };
    QString text;
    QString title;
    Focus focus = Focus::None;
    bool shown = false;
    int line = 0;  // Focus::Line: the window line (1-based) whose code it names
};

// Asked under the lock when the typed number has been taken meanwhile in its
// family: true registers the document under `nextFree` (the first free number
// after the typed one). Empty: the number is not taken over and the
// registration stops. The windows pass their question
// (documents/DocumentWindowQuestions.h).
using NextFreeNumberQuestion = std::function<bool(int typedNumber, int nextFree)>;

// The text of the windows' question: "Un'altra registrazione è stata nel
// frattempo effettuata con il numero di documento inserito. Si vuole
// effettuare la registrazione con il primo numero successivo disponibile ?"
extern const char* const kNumberTakenQuestion;

// The follow-up's refusal of a source whose customer or supplier is no
// longer in the chart: "Non è stato trovato il cliente/forn. corrispondente
// nel piano dei conti".
extern const char* const kFollowUpAccountMissing;

struct DocumentRegistrationResult {
    bool written = false;                     // the group was committed
    std::optional<DocumentRefusal> refusal;   // refused before anything was written
    bool declined = false;                    // the next free number was declined
    int status = 0;                           // engine status of a failure (already reported)
    int number = 0;                           // the number the document was registered under
    QString documentKey;                      // eight-digit id of the chain record
    QString VatRegistrationId;                // id of the sales VAT rows written ("" when none)
    std::vector<QString> movementKeys;        // per window line (index 0 = line 1): "" when none
    // Written into a month a final VAT settlement covers already: the words
    // the window tells after the registration (SettledMonthNotice).
    QString settledNotice;
};

// ---------------------------------------------------------------- checks

// The refusal of a document date that IsStorableDate refuses for the
// working year: InvalidDateMessage() (title "Errore", focus on the date),
// not yet shown. Every document registration asks it of the date it stores
// before anything is locked or written. Nothing for a date that may be stored.
std::optional<DocumentRefusal> DocumentDateRefusal(const QString& date);

// The same for the transport start date ("Data trasporto"), given as the key
// it is stored under (ConvertDateToKey of the typed text): a key without a
// digit (none typed: the field empty or its bare mask) passes; any other
// must be a date of the working year, as the field requires. Focus on the
// transport date. Every registration that stores the transport data asks it
// before anything is locked or written.
std::optional<DocumentRefusal> TransportDateRefusal(const QString& key);

// The refusal of a document whose account `name` (of kind `kind`, "" when
// unknown) was deleted on another workstation meanwhile (archive/
// DeletedMeanwhile.h), focus on the account, title "Errore".
DocumentRefusal DocumentAccountDeleted(const QString& name, const std::string& kind);

// The refusal of a VAT code or a payment condition deleted meanwhile
// (DocumentLocks::NamedDeleted): title "Errore", focus on the code's line,
// or on the account for its condition.
DocumentRefusal DocumentNamedDeleted(const DocumentNamedRefusal& named);

// The VAT codes a draft names: those of its article lines (with the line),
// then those of its VAT summary with an amount; each with the rate of the
// window's table it was computed at.
std::vector<NamedVatCode> DraftVatCodes(const DocumentDraft& draft);

// Asked by every registration of a document inside its group, under its
// locks, before its first write: the first article of `codes` (element
// `elementOfCode[i]` of the record, shown on window line
// `lineOfElement[element - 1]`; the element itself without such a list) that
// `ma` no longer holds, refused naming it with the focus on its line; then
// the account `accountCode` (read as `account`) that `pc` no longer holds,
// refused naming it. A failed read is reported (ArchiveStatus and
// `failedStatus` set) and answers nothing.
std::optional<DocumentRefusal> MasterDataDeletedRefusal(VmxHandle ma, const std::vector<std::string>& codes,
                                                        const std::vector<int>& elementOfCode,
                                                        const std::vector<int>& lineOfElement,
                                                        const std::string& accountCode, const QString& accountName,
                                                        const AccountRecord& account, int& failedStatus);

// The checks of "&Registra" of the document window, in the window's order:
// account (unless "rr"), date of the working year, the transport start date
// (TransportDateRefusal), the lines, the number,
// at least one code, a zero total of an invoice or credit note. Reads the
// account by name in `pc`; writes nothing. The date check shows its own
// message ("La data inserita non è valida") as the windows do; a date it
// passes that may still not be stored is refused by DocumentDateRefusal.
std::optional<DocumentRefusal> CheckDocumentDraft(const DocumentDraft& draft);

// The checks of "&Registra" of the revision window, in its order: the date
// of the working year, the transport start date (TransportDateRefusal), the
// lines, the account (unless "rr"; title
// "Errore"), at least one code, a zero total of an invoice or credit note.
// The number is the loaded document's and is not checked here.
std::optional<DocumentRefusal> CheckRevisedDocumentDraft(const DocumentDraft& draft);

// --------------------------------------------------------- registration

// The record the registration writes for `draft` (before the document id,
// the movement keys and the registration id are known): lines packed from
// element 1, the number and date in the kind's slot, the VAT summary, the
// transport data. `accountCode` is the account's primary key ("" without an
// account); `withholdingRate` the rate of the management parameters.
DocumentRecord BuildDocumentRecord(const DocumentDraft& draft, const QString& accountCode, double withholdingRate);

// A document ready to register: what the registration needs of the draft,
// and the record built from it (BuildDocumentRecord). The registration sets
// the number and date slot, the account code, the movement keys and the
// registration id itself.
struct PreparedDocument {
    QString kind;                 // "of", "co", "bv", "fa", "br", "nc", "or", "bc", "rr"
    int number = 0;
    QString dateText;             // "dd/mm/yyyy"
    QString accountName;          // as typed; "" for an internal unload without a name
    double documentTotal = 0;     // the total of the document
    bool earlierYear = false;     // credit note about invoices of an earlier year
    DocumentRecord record;        // lines packed from element 1
    std::vector<int> lineOfElement;  // window line (1-based) of each record element 1..n
};

// Registers a prepared document (the checks have passed): everything after
// the checks of "&Registra". One group. A date DocumentDateRefusal refuses,
// and a transport start date of the record TransportDateRefusal refuses,
// are refused first. Figures that DocumentFiguresRefusal
// refuses are answered as a refusal before anything is locked or written.
DocumentRegistrationResult RegisterPreparedDocument(PreparedDocument document,
                                                    const NextFreeNumberQuestion& askNextFree);

// The figures of a document record, checked before anything is written: on
// every line in use the quantity (0 to 999.999,99), the unit price (0 to
// 999.999.999,99) and the amount, then `documentTotal`, the goods total,
// the VAT summary and the withholding (each up to 999.999.999,99 either
// side of 0) and the weights (0 to 999.999.999,99); none may be other than a finite number.
// `lineOfElement` gives the window line of each element for the message
// (empty: the element's own number). The refusal, or nothing.
std::optional<DocumentRefusal> DocumentFiguresRefusal(const DocumentRecord& record,
                                                      const std::vector<int>& lineOfElement, double documentTotal);

// The numbering of a kind: its slot, the slots of its family and its counter.
struct DocumentKindNumbering {
    int slot = 0;
    std::vector<int> family;
    QString counter;
    QString movementType;  // "" when the kind writes no movement
};
DocumentKindNumbering NumberingOfKind(const QString& kind);

// Registers the document of the entry window: checks (CheckDocumentDraft),
// lock, number test with the clash question, stock movements and article
// totals, sales VAT rows and due dates of an invoice or credit note, the
// chain record under the next document id, the kind's counter. One group.
DocumentRegistrationResult RegisterDocument(const DocumentDraft& draft,
                                            const NextFreeNumberQuestion& askNextFree);

// ------------------------------------------------------------ follow-up

// The follow-up kinds of the follow-up window.
enum class FollowUpKind {
    DeliveryNote,         // "bv" from an offer or an order confirmation
    DeferredInvoice,      // "fv" from a delivery note
    AccompanyingInvoice,  // "fa" from an offer or an order confirmation
    GoodsReceipt,         // "bc" from a supplier order
};

// What the follow-up window typed for the new document.
struct FollowUpInput {
    QString sourceDocumentKey;  // eight-digit id of the chain record
    FollowUpKind kind = FollowUpKind::DeliveryNote;
    int number = 0;             // the new document's number
    QString dateText;           // "dd/mm/yyyy"
    // Transport data and note; the options are 0 when none of the group is chosen.
    int transportBy = 0;        // 1 "Mittente", 2 "Vettore", 3 "Destinat."
    int carriageTerms = 0;      // 1 "Porto franco", 2 "Porto ass."
    QString carrierName;
    QString carrierAddress;
    QString goodsAppearance;
    QString packageCount;
    QString netWeight;
    QString grossWeight;
    QString reason;
    QString startDate;          // "dd/mm/yyyy" or the bare mask
    QString startTime;
    QString note;
};

// The counter, the number slots of the family, and the refusal of a source
// that already has the follow-up.
QString FollowUpCounter(FollowUpKind kind);
std::vector<int> FollowUpFamilySlots(FollowUpKind kind);

// Registers the follow-up: re-reads the source under the lock (a source
// cancelled meanwhile stops with "Il documento precedente non risulta più
// registrato"), checks it ("Il documento precedente ha per importo totale
// zero", "Non è possibile emettere il documento selezionato"), tests the
// number in its family (and in `iv` for invoices) with the clash question,
// writes movements, article totals, VAT rows and due dates as the kind asks,
// rewrites the chain record with the new slot, raises the counter. One group.
// A transport start date TransportDateRefusal refuses is refused, after the
// date's checks, before anything is read or locked.
DocumentRegistrationResult RegisterFollowUp(const FollowUpInput& input,
                                            const NextFreeNumberQuestion& askNextFree);

// ---------------------------------------------------------- cancellation

// The kinds the cancellation window offers, by the slot of their number.
struct CancellationKind {
    int option;        // index of the window's option button
    const char* caption;
    const char* kind;  // "of", "co", "bv", "br", "fv", "nc", "or", "bc", "rr"
    int slot;          // number slot and key of `xx`
    bool supplier;     // the name label reads "Fornitore"
};
const std::vector<CancellationKind>& CancellationKinds();
const CancellationKind* CancellationKindOf(int option);

// The chain record holding `number` in `slot`, with its id; nothing when no
// document of that kind has the number.
struct FoundDocument {
    QString documentKey;
    DocumentRecord record;
};
std::optional<FoundDocument> FindDocumentBySlot(int slot, int number);

// True when a later document of the chain follows the document of `kind`
// ("Non è possibile annullare il documento selezionato").
bool CancellationRefused(const QString& kind, const DocumentRecord& record);

struct DocumentCancellationResult {
    bool written = false;
    std::optional<DocumentRefusal> refusal;
    int status = 0;
    bool recordDeleted = false;        // no document left in the chain
    QStringList missingMovements;      // line codes whose stock movement was not found
    QString settledNotice;             // register rows taken out of a settled month (SettledMonthNotice)
};

// Cancels the document of `kind` numbered `number` of the chain
// `documentKey`. Under the lock on counter "xx" the chain record is read
// again: when the document is no longer there, or a later document of the
// chain has been issued meanwhile, nothing is written. Then, in one group:
// the article totals taken back, the movements deleted, the VAT rows and the
// due dates of an invoice or credit note deleted, the delivery notes of a
// summary invoice released, the slot emptied (the record deleted when no
// document is left). No counter changes.
// A document held in revision elsewhere is refused with
// DocumentUnderRevisionMessage(), nothing written.
DocumentCancellationResult CancelDocument(const QString& documentKey, const QString& kind, int number);
QString DocumentUnderRevisionMessage();

#pragma once
// Revising an issued document: finding it by kind and number, filling a
// draft from its record, and registering the revised draft again under the
// record's own id. No window: the revision window calls these and shows what
// they answer.
//
// Finding and loading write nothing. The registration takes back what the
// stored document wrote (its stock movements and their article totals, the
// committed or ordered quantities of a confirmation or supplier order, the
// sales VAT rows and due dates of an invoice or credit note) and writes the
// revised document anew, all in ONE atomic group of the engine: the
// archives hold the old document or the revised one, never a mix. The
// window keeps a DocumentRevisionLock on the document from the load to the
// registration.
#include "archive/DocumentRecord.h"
#include "documents/DocumentDraft.h"
#include "documents/DocumentRegistration.h"
#include "documents/DocumentRevisionLock.h"

#include <QString>
#include <QStringList>
#include <optional>

// Why a number typed in the revision window is not loaded.
enum class RevisionRefusalKind {
    None,
    NotFound,      // no such document of the kind (a beep alone)
    ChainFollowed, // a later document of its chain was issued
    PaidDueDates,  // one of its due dates is paid
    Held,          // another window or workstation is revising it
};

// "Non è possibile revisionare il documento selezionato"
extern const char* const kRevisionRefusedText;
// "Il documento ha scadenze già pagate: non è possibile revisionarlo"
extern const char* const kRevisionPaidText;
// "Il documento è già in revisione su un'altra postazione o in un'altra finestra"
extern const char* const kRevisionHeldText;
// "Non è stato trovato il movimento di magazzino corrispondente"
extern const char* const kRevisionMovementMissingText;
// "Il documento selezionato non risulta più registrato"
extern const char* const kRevisionGoneText;

// The document of `kind` (an option of the revision window) numbered
// `number`: its id and record, or why it cannot be revised. A number of 0,
// an invoice that is not an accompanying one, a chain already followed by a
// later document and a document with paid due dates are refused. Writes
// nothing and takes no hold.
struct RevisionFound {
    RevisionRefusalKind refusal = RevisionRefusalKind::None;
    QString documentKey;
    DocumentRecord record;
    // The codes of the lines whose stock movement is no longer in `mm` (a
    // credit note's are not told): the revision cannot give their stock back.
    QStringList missingMovements;
    // A credit note registered as about invoices of an earlier year.
    bool creditNoteEarlierYear = false;
};
RevisionFound FindDocumentForRevision(DocumentKind kind, int number);

// FindDocumentForRevision, then `hold` on the document found: Held when
// another window or workstation is revising it (nothing is held then).
// Loading writes nothing; the hold lasts until the registration or until the
// window lets the document go.
RevisionFound TakeDocumentForRevision(DocumentRevisionLock& hold, DocumentKind kind, int number);

// The refusal of a kind by the later documents of its chain: an offer
// followed by a confirmation, delivery note or invoice; a confirmation by a
// delivery note or invoice; a delivery note by an invoice (summary invoices
// included); a supplier order by a goods receipt.
bool RevisionRefusedByChain(DocumentKind kind, const DocumentRecord& record);

// The draft of the stored document: kind, number, date, account (read by
// its code; none when the record has no code), lines 1 to 100 as stored
// (without their movement keys), cash discount, destination, withholding,
// transport data and note; the VAT summary and totals computed from the
// stored line amounts, no line amount recomputed. `vatTable` is the
// window's.
DocumentDraft DraftOfStoredDocument(DocumentKind kind, const DocumentRecord& record, const DocumentVatTable& vatTable);

// The totals the stored record shows: the goods total, and the taxable plus
// VAT of its summary less its withholding amount.
struct StoredDocumentTotals {
    double goodsTotal = 0;
    double documentTotal = 0;
};
StoredDocumentTotals StoredTotalsOf(const DocumentRecord& record);

// The record the revision writes: the stored one with the revised draft's
// number and date in the kind's slot, its account, lines (packed from
// element 1), totals, VAT summary, withholding and transport data; the other
// slots of the chain and every field the document windows do not write
// (the pending mark, the payment kind of an internal unload, ...) as stored.
DocumentRecord RevisedDocumentRecord(const DocumentRecord& stored, const DocumentDraft& draft,
                                     const std::string& accountCode);

// Registers the revised `draft` of the document `documentKey`: the checks of
// "&Registra" (CheckRevisedDocumentDraft), the figures (DocumentFiguresRefusal),
// then in one group: the stored record read again (gone, renumbered or
// followed meanwhile: refused), its effects taken back (paid due dates:
// refused), the revised document's movements, article totals, VAT rows and
// due dates written, the record rewritten in place. No document id is drawn
// and no numbering counter changes. `documentKey` and `number` come back in
// the result.
DocumentRegistrationResult RegisterDocumentRevision(const DocumentDraft& draft, const QString& documentKey);

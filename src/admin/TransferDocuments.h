#pragma once
// TRADOCS "Trasferimento documenti sospesi": carries the pending documents of
// the previous year (offers, order confirmations and supplier orders still
// waiting for their next document) into the working year, once per year.
//
// The whole transfer is one atomic group on the working year's `xx`, `pr`
// and `ct`: either every pending document of the chosen kinds arrives under
// a new key from counter "xx" and the year is marked as done (field 5 of its
// status record), or nothing is written and the transfer can be run again.
// A key already taken in the working year is passed over: the document takes
// the next free one.
#include "admin/TransferDueDates.h"

struct DocumentRecord;

// The kinds of pending documents.
enum class PendingKind { Offers, OrderConfirmations, SupplierOrders };

// True when the document is pending for that kind (and not taken off the
// pending-documents list).
bool IsPendingDocument(const DocumentRecord& document, PendingKind kind);

struct PendingTransferChoice {
    bool offers = true;
    bool orderConfirmations = true;
    bool supplierOrders = true;
};

// Transfers the chosen pending documents of the previous year into the
// working year of CompanyCode (its `ct` and `pr` open on HandleCt and
// HandlePr; `xx` is opened and closed here). `transferred` receives the
// number of documents written. Failures are reported.
YearTransferResult TransferPendingDocuments(const PendingTransferChoice& choice, int* transferred = nullptr);

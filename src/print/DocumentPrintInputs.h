#pragma once
// What a window hands to the document print (print/DocumentPrint.h) and the
// call itself, for the windows that print a document and need nothing else
// of the print. A window hands its document as a DocumentPrintRequest to
// PrintDocumentCopies; the inputs below are the print's own, set from it.
#include "archive/DocumentRecord.h"

#include <QString>
#include <cstdint>
#include <optional>

// --- inputs set by the document windows -------------------------------------

extern QString PrintDocumentKind;             // "of", "co", "bp", "bv", "bb", "br", "fp", "fv", "fa", "nc", "or", "bc", "rr"
extern std::int16_t DocumentPrintFlags[2];    // [0] layout source, always 0; [1] 1 = preview
extern std::int16_t DocumentInBuffer;         // 1: the document is already in ReadBufferXx (not registered)
extern std::int16_t PdfMode;                  // 1: compose only, for a PDF file

// Transport data typed in the calling window (emptied by the window when its
// transport data are switched off).
extern QString CarriageTerms;
extern QString TransportBy;
extern QString GoodsAppearance;
extern QString PackageCount;
extern QString NetWeight;
extern QString GrossWeight;
extern QString TransportReason;
extern QString TransportStartDate;
extern QString TransportStartTime;
extern QString CarrierName;
extern QString CarrierAddress;

// The eleven transport values as one value.
struct TransportValues {
    QString CarriageTerms, TransportBy, GoodsAppearance, PackageCount, NetWeight, GrossWeight,
        TransportReason, TransportStartDate, TransportStartTime, CarrierName, CarrierAddress;
    bool operator==(const TransportValues&) const = default;
};
// The run-wide transport values above, read or set all together.
TransportValues CurrentTransportValues();
void SetCurrentTransportValues(const TransportValues& values);

// Prints the document of `xx` whose id is `documentKey` (with
// DocumentInBuffer 1, the one in ReadBufferXx instead, and `documentKey` is
// not used) as kind PrintDocumentKind (see DocumentPrint.h). True when the
// document was composed and its output done.
bool stampamodulo(const QString& documentKey);

// --- what a document window hands to the print -------------------------------

// One document to print, as the window that registered (or is typing) it
// hands it over. PrintDocumentCopies takes it into the inputs above.
struct DocumentPrintRequest {
    QString documentKey;  // the document's id in `xx`; unused with `unregistered`
    QString kind;         // as PrintDocumentKind
    bool preview = false;
    // A document not registered (the window's own, for a preview): printed
    // from this record instead of `xx`, and previewed only.
    std::optional<DocumentRecord> unregistered;
    // The transport data of the calling window; none: the current ones stay.
    std::optional<TransportValues> transport;
};

// Sets the inputs from `request` (layout source 0) and calls stampamodulo
// `copies` times; answers how many copies were composed.
int PrintDocumentCopies(const DocumentPrintRequest& request, int copies);

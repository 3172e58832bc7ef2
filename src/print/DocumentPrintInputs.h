#pragma once
// What a window hands to the document print (print/DocumentPrint.h) and the
// call itself, for the windows that print a document and need nothing else
// of the print: the inputs below, then stampamodulo() once per copy.
#include <QString>
#include <cstdint>

// --- inputs set by the document windows -------------------------------------

// (The key of the document is NewDocumentKey of archive/Counters.h.)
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

// Prints the document NewDocumentKey of kind PrintDocumentKind (see DocumentPrint.h).
// True when the document was composed and its output done.
bool stampamodulo();

#include "documents/DocumentReprint.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "common/Dates.h"
#include "common/RunState.h"
#include "documents/DocumentRegistration.h"
#include "print/DocumentPrintInputs.h"

#include <string>

namespace {

constexpr int kReprintPosition = 1411;
constexpr int kReprintOpenPosition = 37;

}  // namespace

bool RewriteReprintDocument(const QString& id, const ShipmentFields& fields)
{
    if (TransportDateRefusal(ConvertDateToKey(fields.startDate))) return false;
    VmxHandle handle = 0;
    OpenArchive(handle, DocumentRecord::kSuffix, kReprintOpenPosition);
    if (ArchiveStatus != 0 || handle == 0) return false;
    // Only the shipment fields go over the document as stored now, read and
    // rewritten under its lock in one group: what another workstation wrote
    // in the document meanwhile stays.
    LoadedRecordPlace place{handle, id.toStdString(), DocumentRecord::kArchiveNumber, kReprintPosition, 0,
                            QStringLiteral("il documento")};
    place.tellGone = false;  // reported as the failed read it is
    LoadedRecordNotice notice;
    const LoadedRewrite outcome = RewriteStoredRecord<DocumentRecord>(
        place, [&](DocumentRecord& doc) { StoreShipmentFields(doc, fields); }, nullptr, &notice);
    const int status = ArchiveStatus;
    VmxClose(handle);
    ArchiveStatus = status;
    if (outcome == LoadedRewrite::Gone) ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kReprintPosition);
    notice.tell();
    return outcome == LoadedRewrite::Written;
}

int PrintStoredDocument(const QString& id, const QString& kind, const ShipmentFields& fields, bool preview,
                        int copies)
{
    DocumentPrintRequest request;
    request.documentKey = id;
    request.kind = kind;
    request.preview = preview;
    request.transport = ShipmentPrintValues(fields);
    return PrintDocumentCopies(request, copies);
}

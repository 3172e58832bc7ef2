#include "documents/DocumentReprint.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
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
    std::string key = id.toStdString(), key2, primaryKey;
    DocumentRecord doc;
    ArchiveStatus = VmxGet(handle, 0, VmxOp::Find, key, key2, primaryKey, doc);
    if (ArchiveStatus == 0) {
        StoreShipmentFields(doc, fields);
        ArchiveStatus = VmxPut(handle, id.toStdString(), doc, VmxMode::Replace);
    }
    const bool written = ArchiveStatus == 0;
    ReportArchiveError(ArchiveOp::Write, DocumentRecord::kArchiveNumber, kReprintPosition);
    VmxClose(handle);
    return written;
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

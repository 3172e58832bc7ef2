#pragma once
// The reprint of a stored document: the transport data written back into
// its record, and the print of its copies through the document print.
#include "documents/ShipmentFields.h"

#include <QString>

// Reads the document `id` again, stores the fields into it and rewrites it
// under the same id. The rewrite starts from the record as it is stored now,
// never from a read buffer that another window may have filled since the
// document was looked up. A failed open is reported by the open; a document
// no longer in `xx` and a failed rewrite are reported as "registrazione
// dati", "documenti", position 1411. True when rewritten. A start date
// TransportDateRefusal refuses is refused before anything is opened: false,
// nothing written, nothing reported (the window shows the refusal).
bool RewriteReprintDocument(const QString& id, const ShipmentFields& fields);

// Prints `copies` copies of the stored document `id` as kind `kind` (the
// engine reads it from `xx`), with the transport values of `fields`, in the
// preview when `preview`. Returns how many print runs composed the
// document.
int PrintStoredDocument(const QString& id, const QString& kind, const ShipmentFields& fields, bool preview,
                        int copies);

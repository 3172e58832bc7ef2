#pragma once
// The saved data of the electronic invoice window: twelve plain text files
// per invoice number in the "Dati" subfolder of the company and year's
// folder of electronic invoices, one value per line, ended by CR LF.
//
//   SPG1<key>.spg  seller and transmitter (27 lines)
//   SPG2<key>.dat  document and customer (17 lines)
//   SP1<key>.dat   invoice lines, 16 lines per row
//   SP2..SP5       orders, contracts, conventions, linked invoices, 8 per row
//   SP6<key>.dat   VAT summary, 7 per row
//   SP7<key>.dat   payment rows, 18 per row
//   SP8<key>.dat   transport documents, 3 per row
//   SP9<key>.dat   withholding, stamp duty and pension fund (17 lines)
//   SP10<key>.dat  the totals of "Riepilogo" (7 lines)
// with <key> = "0" + the invoice number in five digits ("000042").
//
// Options are written "True"/"False", check boxes "1"/"0"; "Esigibilità IVA:"
// stands in the line of the former deferred VAT check box, "0" immediate,
// "1" deferred, "2" split payment. A drop-down is
// written as the code of its entry ("RF01", "TD04", "N2.2"; empty for none).
// Sets written by the earlier program hold the entry's position in the
// former lists instead (a whole number, -1 for none): they are read through
// those lists, and a code that the exchange system no longer accepts (RF03,
// the bare natures N2, N3, N6) leaves its field empty with a note asking for
// the new code. Files are written as UTF-8; a file that is not valid UTF-8
// (from the earlier program) is read as Windows Latin.
#include "archive/LoadedSetSave.h"
#include "einvoice/EInvoiceData.h"

#include <QString>
#include <QStringList>
#include <optional>

// "0" + number formatted "00000".
QString EInvoiceSetKey(int number);

// The twelve file names of a set, in the order they are written.
QStringList EInvoiceSaveFiles(const QString& key);

// True when file 1 of the set exists in `dataFolder` (the "Dati" folder),
// once a save of the set killed in the middle is completed.
bool EInvoiceSetExists(const QString& dataFolder, const QString& key);

// Writes the set of `data` (its Document.Number gives the key). The twelve
// files replace the earlier set as one: after a failure, or a kill at any
// point, the set read back is the earlier one or the new one, whole, and the
// temporary files of a killed save are removed by the next save or reading
// of the set. False with *error set when the set could not be written: the
// earlier set is then as it was (or, when a file could not take its name
// once the switch had begun, the next save or reading completes the new one).
bool SaveEInvoiceSet(const EInvoiceData& data, const QString& dataFolder, QString* error = nullptr);

// A set read back.
struct EInvoiceSavedSet {
    EInvoiceData data;
    QStringList notes;        // a damaged journal left alone, then one message per value that needs a new code
    QStringList missingFiles; // files of the set that were not there (their values keep the defaults)
    QStringList unreadFiles;  // paths of files of the set that are there but were not read as plain
                              // files (a link, a folder, a FIFO, a device, no read rights): the window names them
    QString error;            // why the set could not be read (then nothing was)
};

// Reads the set `key`, completing first a save of it killed in the middle,
// and while no other save can switch it. Values missing from a short or
// missing file keep the defaults of EInvoiceData; a list file keeps its
// whole rows only.
EInvoiceSavedSet LoadEInvoiceSet(const QString& dataFolder, const QString& key);

// The window's data `mine` merged over the saved data as stored now
// (`stored`), part by part (the seller, the customer, the document, the
// lines, the payments, ...): a part the window left as it loaded it
// (`loaded`) keeps what is stored now, a part the window changed is the
// window's; `clash` names the parts changed on both sides to different
// values (but those whose stored value the operator already chose to go
// over: `seen`).
EInvoiceData MergeEInvoiceData(const EInvoiceData& loaded, const EInvoiceData& mine, const EInvoiceData& stored,
                               const std::optional<EInvoiceData>& seen, QStringList& clash);

// The save of the window's data over the set it loaded (or saved) as
// `loaded`: under the set's turn the set stored now is read and the window's
// changes merged over it (MergeEInvoiceData), so that what another
// workstation saved meanwhile in other parts stays. Parts changed on both
// sides are asked about through `ask`, naming them, with nothing held:
// "SI" saves the window's parts (asked again when the set changed again
// meanwhile), "NO" saves nothing (Kept, `data` the set as stored). Saved:
// `data` holds what was saved, for the window to show.
using EInvoiceSetSave = LoadedSetSave<EInvoiceData>;
EInvoiceSetSave SaveEInvoiceSetOver(const EInvoiceData& loaded, const EInvoiceData& mine, const QString& dataFolder,
                                    const ChangedElsewhereQuestion& ask = AskOverwriteChangedElsewhere);

// The files of the set `key` that are there but would not be read as plain
// files of it (paths): a save over the set replaces them, so the window asks
// first.
QStringList EInvoiceSetFilesNotRead(const QString& dataFolder, const QString& key);

// The keys of the saved sets in `dataFolder`, ascending ("000003", "000012"),
// once the saves killed in the middle there are completed.
QStringList ListEInvoiceSets(const QString& dataFolder);

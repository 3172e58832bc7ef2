#pragma once
// The save files of the communication window, eight plain text files per
// company and year in the data folder: the form file "SPG<year><company>.dat"
// (34 lines: the fields of tab 1 that are kept and the VAT-code choices of
// tab 2) and the list files "SP1".."SP7" (one block of lines per row). One
// value per line, CR LF after every line, Windows-1252.
//
// A choice box is saved as the position of its chosen item (-1 for none):
// the VAT-code boxes as positions in the codes the VAT table offered when
// the window opened, so a code comes back as whatever code stands at that
// place when the window is opened again.
//
// The eight files replace the earlier save as one (platform/WholeFile.h):
// a save that fails, or is killed at any point, leaves the earlier save or
// the new one, whole, for the next restore; the reason of a failure is
// answered.
#include "archive/LoadedSetSave.h"
#include "vatlists/CommunicationLists.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// DataFolder & prefix & year & company & ".dat".
QString CommunicationSaveFileName(const QString& dataFolder, const QString& prefix, const QString& year,
                                  const QString& company);

// The 34 lines of the form file.
QByteArray CommunicationFormFile(const CommunicationData& data, const std::vector<QString>& offeredCodes);
// Applies the lines of a form file to `data`: every line present, in order;
// a line that cannot be applied (an unreadable True/False, a position
// beyond the box's items) leaves its field as it was, and so do the lines
// missing from a short file.
void ApplyCommunicationFormFile(const QByteArray& file, const std::vector<QString>& offeredCodes,
                                CommunicationData& data);

// The list files (SP1..SP7) of the data's lists, and their reading: the
// rows of a file, cut in blocks of the list's current length (a last block
// cut short gets empty cells for its missing lines).
QByteArray CommunicationListFile(const CommunicationData& data, int list);  // list 1..7
void ApplyCommunicationListFile(const QByteArray& file, int list, CommunicationData& data);

// Writes the eight files, all or none: a failure leaves the files saved
// before as they were, and a kill leaves them or the new ones. Empty when
// written, else the reason.
QString SaveCommunication(const CommunicationData& data, const std::vector<QString>& offeredCodes,
                          const QString& dataFolder, const QString& year, const QString& company);

// The window's data `mine` merged over the saved data stored now, part by
// part (the front page, the VAT codes, each list): a part the window left as
// it loaded it (`loaded`) keeps what is stored now; `clash` names the parts
// changed on both sides to different values (but those whose stored value
// the operator already chose to go over: `seen`).
CommunicationData MergeCommunicationData(const CommunicationData& loaded, const CommunicationData& mine,
                                         const CommunicationData& stored, const std::optional<CommunicationData>& seen,
                                         QStringList& clash);

// The save over the data the window restored (or saved) as `loaded`
// (archive/LoadedSetSave.h): what another workstation saved meanwhile in
// other parts stays; a part changed on both sides is asked about through
// `ask`, naming it. Saved: `data` what the window then shows; Kept: nothing
// saved, `data` the save as stored.
using CommunicationSave = LoadedSetSave<CommunicationData>;
CommunicationSave SaveCommunicationOver(const CommunicationData& loaded, const CommunicationData& mine,
                                        const std::vector<QString>& offeredCodes, const QString& dataFolder,
                                        const QString& year, const QString& company,
                                        const ChangedElsewhereQuestion& ask = AskOverwriteChangedElsewhere);

// Whether the form file exists, once a save killed in the middle is
// completed (the save asks before replacing it, the restore needs it).
bool CommunicationSaveExists(const QString& dataFolder, const QString& year, const QString& company);

// The files of the save that are there but would not be read as plain
// files (paths): a save replaces them, so the window asks first.
QStringList CommunicationSaveFilesNotRead(const QString& dataFolder, const QString& year, const QString& company);

// The data restored over `current`: the form file's fields and every list
// replaced by its file's rows, all eight files read as one save (a save
// killed in the middle is completed first; a save of another workstation
// waits). A list file that is missing or is not read gives an empty list;
// *notRead names the files that are there but were not read as plain files
// (a link, a folder, a FIFO, a device, no read rights), for the window to
// say that their data were not loaded.
// Fields the files do not keep stay as in `current`. When the files cannot
// be read as one, *error tells why and `current` comes back unchanged.
// *notice names a damaged journal of the save, left alone (the files were
// read as they stand: the earlier save).
CommunicationData RestoreCommunication(const CommunicationData& current, const std::vector<QString>& offeredCodes,
                                       const QString& dataFolder, const QString& year, const QString& company,
                                       QString* error = nullptr, QString* notice = nullptr,
                                       QStringList* notRead = nullptr);

#pragma once
// The restore of a backup zip into the data folder: the files of the zip
// replace those of the same name; the company registry is kept or taken
// from the zip as the operator chooses.
//
// Before anything is touched, the zip's contents are checked against what
// every company and year holds from its creation: for every company and
// year the zip holds, the year archives but `cc` and `cx`, each with its
// data file and descriptor; the archives made on first use (`cc`, `cx` of
// the year, `ba`, `fx`, `nx` of the company: archive/Archives.h,
// MadeOnFirstUse) may be missing, and then those of the data folder go with
// the restore, so that the company comes back as the backup found it. An
// incomplete zip (or one without any archive set) is refused with a
// message; the backup runs the same check on the zip it writes. Entry names
// are taken as the backup writes them (year, company code in capitals,
// suffix as catalogued), whatever their case; two entries for the same file
// refuse the zip.
//
// A name of the zip is data, never an instruction: an entry whose name
// holds a line end or another control character, bytes that are no UTF-8,
// or that would take the name of one of the program's own working files
// (platform/PlainFiles.h, IsOutsideFileName) refuses the whole zip as it is
// listed, before anything is written ("Il file di backup contiene un nome
// non valido: …").
//
// The zip is then unpacked into a work folder of the data folder, read back
// whole (sizes and checksums) and each archive checked for integrity; only
// then are the files put into place, all together, by the restore journal
// (archive/RestoreJournal.h), and the restore is done only when each stands
// in its place with the size and checksum it was unpacked with: after a
// crash at any point the next start finishes the restore, and a failure
// puts the old files back.
#include "archive/CompanyUse.h"
#include "archive/RestoreJournal.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Copies "dataz.ISM", "dataz.ISD", "dataz.ISF" of the data folder onto
// "tmpdataz.ISM", "tmpdataz.ISD", "tmpdataz.ISF" (each copy written aside
// and renamed into place); failures are ignored.
void SaveRegistrySafetyCopy();

// The name the backup gives to a file whose name in a zip is `entry` (a
// plain file name): archive files as "<year><CODE><suffix>.IS?", the year's
// log "<year><CODE>--.isx" and backup date file "<year><CODE>BK.DAT"; any
// other name unchanged.
QString BackupFileName(const QString& entry);

// What keeps the names of a zip (plain names as stored) from being
// restored; ok() when nothing does.
struct BackupContentsFault {
    QString twice;           // a file held twice (its name as restored)
    bool noCompany = false;  // no archive of a company's year at all
    QStringList missing;     // archives a company or year needs, without extension ("2017ABsi")
    bool ok() const { return twice.isEmpty() && !noCompany && missing.isEmpty(); }
};
BackupContentsFault FindBackupContentsFault(const QStringList& entries);
// The same check for the restore: empty when the zip may be restored;
// otherwise the Italian message of the refusal.
QString CheckBackupContents(const QStringList& entries);

// The files of the data folder (plain names) that a restore of `names` (as
// restored) takes away: the files of each archive made on first use that a
// company or year of the zip has here and the zip does not hold.
QStringList FilesGoneWithRestore(const QStringList& names);

// The result of a restore refused before anything was touched; the message
// is in `refusal`.
inline constexpr int kRestoreRefused = -1;

// Restores the zip into the data folder. With `withRegistry` false the
// registry files the zip may hold ("dataz.*") are left out, so the registry
// stays the one of before; the zip's own "tmpdataz.*" (an old safety copy)
// and journals of interrupted writes are never put in place. A journal of
// the former data next to an archive that comes back goes away. 0 when
// everything was restored; kRestoreRefused with the message in `refusal`;
// otherwise a libzip error code (ZIP_ER_*), with its reason in `refusal`
// where one is known (ZIP_ER_WRITE: the data folder's file system has not
// the room for what the zip declares, refused before anything is unpacked,
// or it filled meanwhile; ZIP_ER_RENAME: a file could not be put in place,
// or does not stand there as it was unpacked, and the old files are back). Whenever the result is not 0 the data folder
// holds what it held before. `progress` receives 0..100.
//
// Nothing is touched while another workstation uses what the zip brings
// back: the restore takes to itself (RestoreClaim) the restore's own lock
// and, alone, every company the zip holds files of (every year of each: the
// company's own archives come back too) or, when it puts back files of the
// installation (the registry, the installation's archives), the whole
// installation; otherwise kRestoreRefused with the reason in `refusal`.
// When the caller holds a RestoreClaim already, that one stands.
// `halfway` (when given) is set when the restore was not done and the data
// folder does not hold the files of before either: a journal stands for the
// next choice of the company to settle, or files of the backup stayed.
int RestoreBackupZip(const QString& zipPath, bool withRegistry,
                     const std::function<void(int)>& progress = {}, QString* refusal = nullptr,
                     bool* halfway = nullptr);

// For tests: the free bytes of the data folder's file system as the restore
// reads them (empty: the system's own answer).
void SetRestoreFreeSpaceProbe(std::function<qint64(const QString& folder)> probe);

// What a restore of `zipPath` takes to itself before it changes anything
// (see above), held for the life of the object: the window holds it from
// before it closes its archives until it has opened them again. It first
// settles a restore a crash interrupted. A zip that cannot be read or is
// refused for its contents takes nothing: `inUse()` is false and the restore
// itself answers why.
class RestoreClaim {
public:
    RestoreClaim(const QString& zipPath, bool withRegistry);
    ~RestoreClaim();
    RestoreClaim(const RestoreClaim&) = delete;
    RestoreClaim& operator=(const RestoreClaim&) = delete;

    bool granted() const { return m_granted; }
    // True when refused because another workstation uses what the zip
    // brings back (or restores meanwhile); refusal() says so in Italian.
    bool inUse() const { return !m_granted && !m_refusal.isEmpty(); }
    const QString& refusal() const { return m_refusal; }
    // What became of an earlier restore a crash had interrupted, settled
    // as this one was claimed ("" when none stood), for the operator.
    const QString& settled() const { return m_settled; }

private:
    std::unique_ptr<RestoreRunLock> m_run;
    std::optional<CompanyUseAlone> m_alone;
    bool m_granted = false;
    QString m_refusal;
    QString m_settled;
};

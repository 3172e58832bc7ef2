#include "admin/Restore.h"

#include "admin/EngineProgress.h"
#include "admin/ZipFiles.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/FileSteps.h"
#include "archive/RestoreJournal.h"
#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "platform/ItalianCount.h"
#include "platform/PlainFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

namespace {

const char* const kRegistryExtensions[] = {".ISM", ".ISD", ".ISF"};

// The restore's bar: the unpacking's share up to the first, with the check
// of the unpacked archives (beside it) up to the second, then their putting
// in place.
constexpr int kUnpackedPercent = 25;
constexpr int kCheckedPercent = 98;

bool IsRegistryFile(const QString& name, const char* stem)
{
    for (const char* ext : kRegistryExtensions)
        if (name.compare(QLatin1String(stem) + QLatin1String(ext), Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool IsArchiveData(const QString& name)
{
    return name.endsWith(QLatin1String(".ISD"), Qt::CaseInsensitive);
}

// The catalogue's spelling of a suffix of that scope; "" when none.
QString CataloguedSuffix(const QString& suffix, ArchiveScope scope)
{
    for (const ArchiveSpec& spec : ArchiveCatalogue())
        if (spec.scope == scope && suffix.compare(QLatin1String(spec.suffix), Qt::CaseInsensitive) == 0)
            return QLatin1String(spec.suffix);
    if (scope == ArchiveScope::Installation && suffix.compare(QLatin1String("tmpdataz"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("tmpdataz");
    return QString();
}

// The archives of `scope` that every company (or every year of it) holds
// from its creation: the set's, less those made on first use. The company
// archives are those the backup takes (a two-letter suffix).
QStringList RequiredSuffixes(ArchiveScope scope)
{
    QStringList out;
    for (const ArchiveSpec* spec : CompanyArchiveSet())
        if (spec->scope == scope && !MadeOnFirstUse(*spec) &&
            (scope == ArchiveScope::Year || QLatin1String(spec->suffix).size() == 2))
            out << QLatin1String(spec->suffix);
    return out;
}

// Every archive suffix of the set of that scope (a zip holding one of them
// holds a company's year).
QStringList SetSuffixes(ArchiveScope scope)
{
    QStringList out;
    for (const ArchiveSpec* spec : CompanyArchiveSet())
        if (spec->scope == scope) out << QLatin1String(spec->suffix);
    return out;
}

const QRegularExpression& YearFilePattern()
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{4})([A-Za-z]{2})(.+)$"));
    return re;
}

}  // namespace

QString BackupFileName(const QString& entry)
{
    const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return entry;
    const QString stem = entry.left(dot);
    const QString ext = entry.mid(dot + 1);
    const QString upperExt = ext.toUpper();
    if (upperExt == QLatin1String("ISD") || upperExt == QLatin1String("ISM") || upperExt == QLatin1String("ISF")) {
        const QString extension = QLatin1Char('.') + upperExt;
        const QRegularExpressionMatch year = YearFilePattern().match(stem);
        if (year.hasMatch()) {
            const QString suffix = CataloguedSuffix(year.captured(3), ArchiveScope::Year);
            if (!suffix.isEmpty()) return year.captured(1) + year.captured(2).toUpper() + suffix + extension;
        }
        const QString installation = CataloguedSuffix(stem, ArchiveScope::Installation);
        if (!installation.isEmpty()) return installation + extension;
        if (stem.size() > 2 && stem.at(0).isLetter() && stem.at(1).isLetter()) {
            const QString suffix = CataloguedSuffix(stem.mid(2), ArchiveScope::Company);
            if (!suffix.isEmpty()) return stem.left(2).toUpper() + suffix + extension;
        }
        return entry;
    }
    const QRegularExpressionMatch year = YearFilePattern().match(stem);
    if (year.hasMatch()) {
        const QString prefix = year.captured(1) + year.captured(2).toUpper();
        if (year.captured(3) == QLatin1String("--") && upperExt == QLatin1String("ISX"))
            return prefix + QStringLiteral("--.isx");
        if (year.captured(3).toUpper() == QLatin1String("BK") && upperExt == QLatin1String("DAT"))
            return prefix + QStringLiteral("BK.DAT");
    }
    return entry;
}

namespace {

// The companies and years a set of names (as the backup writes them) holds
// archives of: year & code -> code.
QMap<QString, QString> YearSets(const QSet<QString>& names)
{
    QMap<QString, QString> sets;
    const QStringList yearSuffixes = SetSuffixes(ArchiveScope::Year);
    for (const QString& name : names) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || !name.mid(dot).startsWith(QLatin1String(".IS"))) continue;
        const QRegularExpressionMatch m = YearFilePattern().match(name.left(dot));
        if (m.hasMatch() && yearSuffixes.contains(m.captured(3)))
            sets.insert(m.captured(1) + m.captured(2), m.captured(2));
    }
    return sets;
}

}  // namespace

BackupContentsFault FindBackupContentsFault(const QStringList& entries)
{
    BackupContentsFault fault;
    QSet<QString> names;
    for (const QString& entry : entries) {
        const QString name = BackupFileName(entry);
        if (names.contains(name)) {
            fault.twice = name;
            return fault;
        }
        names.insert(name);
    }
    const QMap<QString, QString> sets = YearSets(names);
    if (sets.isEmpty()) {
        fault.noCompany = true;
        return fault;
    }
    const QStringList yearSuffixes = RequiredSuffixes(ArchiveScope::Year);
    const QStringList companySuffixes = RequiredSuffixes(ArchiveScope::Company);
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        QStringList wanted;
        for (const QString& suffix : yearSuffixes) wanted << it.key() + suffix;
        for (const QString& suffix : companySuffixes) wanted << it.value() + suffix;
        for (const QString& archive : wanted)
            for (const char* ext : {".ISD", ".ISM"})
                if (!names.contains(archive + QLatin1String(ext)) && !fault.missing.contains(archive))
                    fault.missing << archive;
    }
    return fault;
}

QString CheckBackupContents(const QStringList& entries)
{
    const BackupContentsFault fault = FindBackupContentsFault(entries);
    if (!fault.twice.isEmpty())
        return QStringLiteral("Il file di backup contiene due volte il file %1: il ripristino non è stato "
                              "effettuato.")
            .arg(fault.twice);
    if (fault.noCompany)
        return QStringLiteral("Il file scelto non contiene archivi di un'azienda: il ripristino non è stato "
                              "effettuato.");
    if (fault.missing.isEmpty()) return QString();
    return QStringLiteral("Il file di backup non è completo, mancano gli archivi: %1. Il ripristino non è stato "
                          "effettuato.")
        .arg(fault.missing.join(QStringLiteral(", ")));
}

QStringList FilesGoneWithRestore(const QStringList& names)
{
    const QSet<QString> present(names.begin(), names.end());
    const QMap<QString, QString> sets = YearSets(present);
    QStringList archives;
    QStringList companies;
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        if (!companies.contains(it.value())) companies << it.value();
        for (const ArchiveSpec& spec : ArchiveCatalogue())
            if (spec.scope == ArchiveScope::Year && MadeOnFirstUse(spec))
                archives << it.key() + QLatin1String(spec.suffix);
    }
    for (const QString& code : companies)
        for (const ArchiveSpec& spec : ArchiveCatalogue())
            if (spec.scope == ArchiveScope::Company && MadeOnFirstUse(spec)) archives << code + QLatin1String(spec.suffix);
    QStringList gone;
    for (const QString& archive : archives) {
        if (present.contains(archive + QStringLiteral(".ISD"))) continue;
        for (const char* ext : {".ISD", ".ISM", ".ISF", ".ISD-journal"}) {
            const QString file = archive + QLatin1String(ext);
            if (!present.contains(file) && QFileInfo(DataFolder + file).isFile()) gone << file;
        }
    }
    return gone;
}

void SaveRegistrySafetyCopy()
{
    for (const char* ext : kRegistryExtensions) {
        QByteArray bytes;
        if (ReadPlainFile(DataFolder + QStringLiteral("dataz") + QLatin1String(ext), bytes) != PlainFileRead::Read)
            continue;
        StepWriteFile(DataFolder + QStringLiteral("tmpdataz") + QLatin1String(ext), bytes);
    }
}

namespace {

const RestoreClaim* g_claim = nullptr;  // the claim this program holds

std::function<qint64(const QString&)>& FreeSpaceProbe()
{
    static std::function<qint64(const QString&)> probe;
    return probe;
}

// The bytes the file system of `folder` still gives this user; -1 when the
// system does not tell.
qint64 FreeSpaceOf(const QString& folder)
{
    if (FreeSpaceProbe()) return FreeSpaceProbe()(folder);
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return -1;
    const unsigned __int128 bytes = static_cast<unsigned __int128>(fs.f_bavail) * fs.f_frsize;
    return bytes > static_cast<unsigned __int128>(std::numeric_limits<qint64>::max())
               ? std::numeric_limits<qint64>::max()
               : static_cast<qint64>(bytes);
}

// Whether the data folder's file system holds the files the zip declares
// for the restore (`declared` bytes, unpacked beside the data until they
// are checked and put in place) with room to spare for the file system's
// own blocks and the archives' work meanwhile.
bool RoomForRestore(quint64 declared)
{
    const qint64 free = FreeSpaceOf(DataFolder);
    if (free < 0) return true;  // the system does not tell: the writes will
    const quint64 spare = declared / 32 + 4 * 1024 * 1024;
    return declared <= quint64(free) && quint64(free) - declared >= spare;
}

// What goes away as the files `names` come back: the journal of each former
// data file (it must not meet the new one) and `gone`.
QStringList RemovedWithRestore(const QStringList& names, const QStringList& gone)
{
    QStringList removed;
    for (const QString& name : names)
        if (IsArchiveData(name)) removed << name + QStringLiteral("-journal");
    for (const QString& name : gone)
        if (!removed.contains(name)) removed << name;
    return removed;
}

// Whether a file of the zip (its name as restored) is put in place: never
// its "tmpdataz.*" (an old safety copy) nor a journal of an interrupted
// write; the registry only `withRegistry`.
bool IsPutInPlace(const QString& name, bool withRegistry)
{
    if (IsRegistryFile(name, "tmpdataz")) return false;
    if (!withRegistry && IsRegistryFile(name, "dataz")) return false;
    return !name.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive);
}

// Lists the zip and checks its contents; `names` receives the files that go
// into place, `declared` the bytes they unpack to and `sizes` the bytes each
// declares. ZIP_ER_OK, a libzip error, or kRestoreRefused with the message
// in `refusal`.
int ReadRestoreNames(const QString& zipPath, bool withRegistry, QStringList& names, QString* refusal,
                     quint64* declared = nullptr, QList<quint64>* sizesOut = nullptr)
{
    if (!QFileInfo(zipPath).isFile()) return ZIP_ER_NOENT;
    QStringList entries;
    QList<quint64> sizes;
    QStringList invalid;
    const int listed = ListZipEntries(zipPath, entries, &sizes, &invalid);
    if (listed != ZIP_ER_OK) return listed;
    // A name of the zip is data, never an instruction: one that could
    // stand for anything but a file of its own (a line end, bytes that are
    // no UTF-8, a way up) or take the place of one of the program's own
    // working files (the restore's journal, a lock file) refuses the whole
    // backup before anything is written.
    for (const QString& entry : entries) {
        const QString name = BackupFileName(entry);
        if (!IsPlainFileName(name)) invalid << entry;
        else if (!IsPutInPlace(name, true)) continue;
        else if (!IsOutsideFileName(name)) invalid << entry;
    }
    if (!invalid.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("Il file di backup contiene un nome non valido: «%1». Il ripristino non è stato "
                                      "effettuato.")
                           .arg(invalid.first());
        return kRestoreRefused;
    }
    const QString check = CheckBackupContents(entries);
    if (!check.isEmpty()) {
        if (refusal) *refusal = check;
        return kRestoreRefused;
    }
    quint64 total = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString name = BackupFileName(entries[i]);
        if (!IsPutInPlace(name, withRegistry)) continue;
        names << name;
        if (sizesOut) *sizesOut << sizes[i];
        // Added up without wrapping: a zip may declare any size.
        total = sizes[i] > std::numeric_limits<quint64>::max() - total ? std::numeric_limits<quint64>::max()
                                                                       : total + sizes[i];
    }
    if (declared) *declared = total;
    return ZIP_ER_OK;
}

// The archives of a restore checked by the engine as they are unpacked: each
// one as soon as all its files of the zip are written (its data file, its
// descriptor, its lock file), on a thread of its own beside the unpacking,
// while its pages are still in the system's cache. The engine's check of an
// archive runs whole under the engine's lock; the unpacking touches no
// archive meanwhile.
class ArchiveChecks {
public:
    // `names`: the files the restore puts in place; `sizes`: the bytes each
    // declares; `folder`: where they are unpacked.
    ArchiveChecks(const QStringList& names, const QList<quint64>& sizes, const QString& folder) : m_folder(folder)
    {
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString stem = ArchiveStem(names[i]);
            if (stem.isEmpty()) continue;
            ++m_waiting[stem];
            if (IsArchiveData(names[i])) {
                m_bytes[stem] = qint64(std::min<quint64>(sizes.value(i), quint64(1) << 62));
                m_allBytes += m_bytes[stem];
            }
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~ArchiveChecks() { Finish(false); }
    ArchiveChecks(const ArchiveChecks&) = delete;
    ArchiveChecks& operator=(const ArchiveChecks&) = delete;

    // File `name` was unpacked whole (called on the unpacking's thread): its
    // archive is checked once all its files are.
    void Unpacked(const QString& name)
    {
        const QString stem = ArchiveStem(name);
        if (stem.isEmpty() || !m_waiting.contains(stem) || --m_waiting[stem] > 0 || !m_bytes.contains(stem)) return;
        std::lock_guard lock(m_mutex);
        m_queue.push_back(stem);
        m_moved.notify_one();
    }
    // The unpacking ended: the archives still waiting are checked (`all`),
    // or none more is (the unpacking failed); answers once the checks ended.
    void Finish(bool all)
    {
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
            if (!all) m_stop = true;
            m_moved.notify_one();
        }
        if (m_thread.joinable()) m_thread.join();
    }
    // True once a check failed: the unpacking stops.
    bool Failed() const { return m_failed; }
    // The archive (its file name, as restored) whose check failed first, and
    // the engine's answer.
    QString failedName() const { return m_failedName; }
    VmxStatus failedStatus() const { return m_failedStatus; }

    // The share of the checks done, 0..1 (read on any thread).
    double ShareDone() const
    {
        if (m_allBytes <= 0) return 1.0;
        // The archives checked first, then the share of the one in progress
        // (0 once its call ended, before its bytes are counted here).
        const qint64 checked = m_checkedBytes;
        const qint64 current = m_currentBytes;
        return std::clamp((double(checked) + EngineShareDone() * double(current)) / double(m_allBytes), 0.0, 1.0);
    }

private:
    // "2017ABma" for the files of an archive ("2017ABma.ISD", ".ISM", ".ISF");
    // "" for any other file.
    static QString ArchiveStem(const QString& name)
    {
        for (const char* ext : {".ISD", ".ISM", ".ISF"})
            if (name.size() > 4 && name.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) return name.chopped(4);
        return QString();
    }

    void Run()
    {
        for (;;) {
            QString stem;
            {
                std::unique_lock lock(m_mutex);
                m_moved.wait(lock, [this] { return m_stop || !m_queue.empty() || m_ended; });
                if (m_stop || m_queue.empty()) return;
                stem = m_queue.front();
                m_queue.pop_front();
            }
            m_currentBytes = m_bytes.value(stem);
            const VmxStatus verified = VmxVerify(EngineName(m_folder + stem));
            m_checkedBytes += m_bytes.value(stem);
            m_currentBytes = 0;
            if (verified != VmxStat::Ok) {
                m_failedName = stem + QStringLiteral(".ISD");
                m_failedStatus = verified;
                m_failed = true;
                return;
            }
        }
    }

    const QString m_folder;
    QHash<QString, int> m_waiting;   // the files of each archive not yet unpacked
    QHash<QString, qint64> m_bytes;  // the bytes of each archive's data file
    qint64 m_allBytes = 0;
    std::mutex m_mutex;
    std::condition_variable m_moved;
    std::deque<QString> m_queue;  // archives ready for their check
    bool m_ended = false;         // no more will come
    bool m_stop = false;          // none more is checked
    std::atomic<bool> m_failed{false};
    QString m_failedName;  // set before m_failed
    VmxStatus m_failedStatus = VmxStat::Ok;
    std::atomic<qint64> m_checkedBytes{0}, m_currentBytes{0};
    std::thread m_thread;
};

}  // namespace

RestoreClaim::RestoreClaim(const QString& zipPath, bool withRegistry)
{
    if (g_claim) {
        m_refusal = QStringLiteral("Un ripristino degli archivi è già in corso su questa postazione.");
        return;
    }
    m_run = std::make_unique<RestoreRunLock>();
    if (!m_run->granted()) {
        m_refusal = m_run->refusal();
        m_run.reset();
        return;
    }
    // A restore a crash interrupted is finished first; while it cannot be,
    // no other may start: its old files wait in the work folder.
    const RestoreSettling settling = FinishInterruptedRestore();
    if (settling.outcome == RestoreSettling::Outcome::Waiting ||
        settling.outcome == RestoreSettling::Outcome::Failed) {
        m_refusal = RestoreSettlingMessage(settling);
        m_run.reset();
        return;
    }
    if (settling.outcome == RestoreSettling::Outcome::Completed || settling.outcome == RestoreSettling::Outcome::Undone ||
        settling.outcome == RestoreSettling::Outcome::Abandoned || settling.outcome == RestoreSettling::Outcome::SetAside)
        m_settled = RestoreSettlingMessage(settling);
    QStringList names;
    if (ReadRestoreNames(zipPath, withRegistry, names, nullptr) != ZIP_ER_OK) {
        m_run.reset();
        return;
    }
    m_alone.emplace(TakeRestoreScope(RestoreScopeOf(names)));
    if (!m_alone->granted()) {
        m_refusal = m_alone->refusal();
        m_alone.reset();
        m_run.reset();
        return;
    }
    m_granted = true;
    g_claim = this;
}

RestoreClaim::~RestoreClaim()
{
    if (g_claim == this) g_claim = nullptr;
}

int RestoreBackupZip(const QString& zipPath, bool withRegistry, const std::function<void(int)>& progress,
                     QString* refusal, bool* halfway)
{
    if (halfway) *halfway = false;
    // What the restore works on is taken first, unless the caller did.
    std::optional<RestoreClaim> own;
    if (!g_claim) {
        own.emplace(zipPath, withRegistry);
        if (own->inUse()) {
            if (refusal) *refusal = own->refusal();
            return kRestoreRefused;
        }
    }

    // The work folder of a restore whose journal still stands holds its old
    // files, and stays: that restore is settled first (it changes the data
    // folder this one looks at), or this one is refused.
    if (QFileInfo::exists(RestoreJournalPath())) {
        const RestoreSettling settling = FinishInterruptedRestore();
        if (QFileInfo::exists(RestoreJournalPath())) {
            if (refusal) *refusal = RestoreSettlingMessage(settling);
            if (halfway) *halfway = true;
            return kRestoreRefused;
        }
    }

    QStringList names;
    quint64 declared = 0;
    QList<quint64> sizes;
    if (const int read = ReadRestoreNames(zipPath, withRegistry, names, refusal, &declared, &sizes);
        read != ZIP_ER_OK)
        return read;
    auto installed = [&names](const QString& name) { return names.contains(name); };
    const QStringList gone = FilesGoneWithRestore(names);
    for (const QString& name : names + gone)
        if (IsArchiveData(name) && VmxIsOpen(EngineName(DataFolder + name.chopped(4)))) return ZIP_ER_INUSE;
    // The journal that puts the files in place names every one of them: a
    // list longer than the journal read back after a kill is refused before
    // anything is unpacked.
    const QStringList removed = RemovedWithRestore(names, gone);
    if (!RestoreJournalHolds(names, removed)) {
        if (refusal)
            *refusal = QStringLiteral("Il file di backup contiene troppi file (%1) o nomi troppo lunghi: il loro elenco "
                                      "supera gli %2 MB che il ripristino può annotare. Il ripristino non è stato "
                                      "effettuato.")
                           .arg(ItalianCount(names.size()),
                                QString::number(RestoreJournalLimit() >> 20));
        return kRestoreRefused;
    }

    // Unpacked whole into the work folder first, when the disk holds it: a
    // zip that declares more than the data folder's file system has free
    // is refused before a byte is written, and an entry that unpacks past
    // its declared size is stopped there (ReadZipEntries).
    bool cleared = false;
    QString notCleared;
    RunBeside([&] { cleared = StepRemoveFolder(RestoreWorkFolder(), &notCleared); });
    if (!cleared) {
        if (refusal && !notCleared.isEmpty())
            *refusal = notCleared + QStringLiteral(" Il ripristino non è stato effettuato.");
        return notCleared.isEmpty() ? ZIP_ER_TMPOPEN : kRestoreRefused;
    }
    if (!RoomForRestore(declared)) {
        if (refusal) *refusal = QStringLiteral("spazio su disco insufficiente per il ripristino");
        return ZIP_ER_WRITE;
    }
    // The work folder and its staging folder are made through the door, and
    // every entry is made new in it (O_EXCL): whatever another process puts
    // under an entry's name meanwhile (a link to a file elsewhere) makes the
    // unpacking stop, never written through.
    DoorRefusal why;
    const DoorFolder staging = OpenDoorFolder(RestoreStagingFolder(), &why, true);
    if (!staging.valid()) {
        if (refusal) *refusal = DoorRefusalText(why) + QStringLiteral(" Il ripristino non è stato effettuato.");
        return kRestoreRefused;
    }
    int out = -1;
    QString unpackRefusal;
    // Each file as unpacked: its size and CRC-32, taken as its bytes were
    // written, and the file it was written to; it must show them once in
    // its place.
    std::vector<RestoredFile> files;
    RestoredFile current;
    // The bar: the unpacking, and the check of the archives (the longest
    // step) beside it, then their putting in place. Both run beside the
    // window kept alive (common/StayAlive.h), the bar moving with the bytes
    // unpacked and the records the engine has checked.
    int shown = -1;
    auto report = [&](int percent) {
        if (progress && percent > shown) progress(shown = percent);
    };
    std::optional<ArchiveChecks> checks;
    std::atomic<int> unpacked{0};
    auto percentNow = [&] {
        return unpacked * kUnpackedPercent / 100 +
               int(double(kCheckedPercent - kUnpackedPercent) * checks->ShareDone());
    };
    // The bar where the restore runs in place (no window): moved from the
    // unpacking itself, on the caller's thread.
    const bool runsHere = !RunsBeside();
    ZipEntryHandler handler;
    handler.begin = [&](const QString& entry) {
        const QString name = BackupFileName(entry);
        if (!installed(name)) return false;
        FileStep("write");
        DoorRefusal made;
        out = DoorMakeFile(staging, QFile::encodeName(name).toStdString(), &made);
        // One that cannot be made stops the unpacking (at its bytes or its
        // end), never passed over.
        if (out < 0) unpackRefusal = DoorRefusalText(made, RestoreStagingFolder() + name);
        current = RestoredFile{name, 0, 0};
        return true;
    };
    handler.data = [&](const char* bytes, qint64 size) {
        // A failed check stops the unpacking: the backup is refused.
        if (out < 0 || checks->Failed()) return false;
        while (size > 0) {
            const ssize_t n = ::write(out, bytes, size_t(size));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            size -= n;
        }
        return true;
    };
    handler.end = [&](qint64 size, quint32 checksum) {
        // The file as written: it is proved in place by standing there
        // unchanged (archive/RestoreSettling.h).
        struct stat st {};
        bool ok = out >= 0 && ::fstat(out, &st) == 0 && st.st_size == size;
        // Its writing to the disk begins now, beside the unpacking and the
        // checks: the sync before the files go in place then finds it done.
        if (ok) ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
        ok = ::close(out) == 0 && ok;
        out = -1;
        current.size = size;
        current.checksum = checksum;
        current.written = RestoredFile::Written{quint64(st.st_dev), quint64(st.st_ino),
                                                qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        if (!ok) return false;
        files.push_back(current);
        checks->Unpacked(current.name);
        if (runsHere) report(percentNow());
        return true;
    };
    // Unpacked beside the window's thread (an archive of a gigabyte takes
    // seconds), the archives checked as they come.
    int result = ZIP_ER_OK;
    checks.emplace(names, sizes, RestoreStagingFolder());
    RunBeside(
        [&] {
            result = ReadZipEntries(zipPath, handler, [&](int percent) { unpacked = percent; });
            checks->Finish(result == ZIP_ER_OK);
        },
        [&] { report(percentNow()); });
    if (out >= 0) ::close(out);
    if (checks->Failed()) {
        // The check's answer stands over the unpacking it stopped.
        const QString name = checks->failedName();
        if (checks->failedStatus() == VmxStat::NotAnArchive) {
            // Not one of this program's archives (a trigger, a view, another
            // archive's layout...): the whole backup is refused, nothing of it
            // put in place.
            if (refusal)
                *refusal = NotAnArchiveText(QStringLiteral(" del file di backup")) +
                           QStringLiteral(". Il ripristino non è stato effettuato.");
        } else if (refusal && (checks->failedStatus() == VmxStat::FileBusy ||
                               checks->failedStatus() == VmxStat::RecordLocked)) {
            // Archives no other process opens, found busy: the folder's locks
            // are refused (SQLite takes a refused lock for a busy file). The
            // check could not run, and the backup is not judged by it.
            *refusal = QStringLiteral("L'archivio %1 del file di backup non si è potuto controllare: la cartella «%2» "
                                      "non permette di bloccare i file (i blocchi della condivisione non "
                                      "funzionano). Il ripristino non è stato effettuato.")
                           .arg(name.chopped(4), QDir::toNativeSeparators(QDir(RestoreStagingFolder()).absolutePath()));
        } else if (refusal && checks->failedStatus() != VmxStat::DiskError) {
            *refusal = QStringLiteral("L'archivio %1 del file di backup non si è potuto controllare: %2 (errore %3). "
                                      "Il ripristino non è stato effettuato.")
                           .arg(name.chopped(4), ArchiveFailureWords(checks->failedStatus()))
                           .arg(checks->failedStatus());
        } else if (refusal) {
            *refusal = QStringLiteral("L'archivio %1 del file di backup è danneggiato: il ripristino non è "
                                      "stato effettuato.")
                           .arg(name.chopped(4));
        }
        result = kRestoreRefused;
    } else {
        if (!unpackRefusal.isEmpty() && result != ZIP_ER_OK && refusal)
            *refusal = unpackRefusal + QStringLiteral(" Il ripristino non è stato effettuato.");
        // Every file listed was unpacked, once (the zip did not change between).
        if (result == ZIP_ER_OK && files.size() != std::size_t(names.size())) result = ZIP_ER_INCONS;
        if (result == ZIP_ER_WRITE && !RoomForRestore(0) && refusal)
            *refusal = QStringLiteral("spazio su disco insufficiente per il ripristino");
    }
    checks.reset();
    if (result != ZIP_ER_OK) {
        RunBeside([] { StepRemoveFolder(RestoreWorkFolder()); });
        return result;
    }
    report(kCheckedPercent);

    // A journal of the former data must not meet the new data file, and an
    // archive made on first use that the zip does not hold goes: the
    // company (or year) comes back as it was without it, and its counter in
    // the restored `pr` would not agree with the records of the one here.
    bool inPlace = false;
    QString notDone;
    RunBeside([&] { inPlace = InstallRestoredFiles(files, removed, &notDone, halfway); });
    if (!inPlace) {
        if (refusal) *refusal = notDone;
        return ZIP_ER_RENAME;
    }
    report(100);
    return ZIP_ER_OK;
}

void SetRestoreFreeSpaceProbe(std::function<qint64(const QString& folder)> probe)
{
    FreeSpaceProbe() = std::move(probe);
}

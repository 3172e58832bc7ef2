#include "admin/Backup.h"

#include "admin/DeflateSideBySide.h"
#include "admin/EngineProgress.h"
#include "admin/Restore.h"
#include "admin/ZipFiles.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/FileSteps.h"
#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "isam/file_door.h"
#include "platform/DeflateLibrary.h"
#include "platform/PlainFiles.h"
#include "platform/WholeFile.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

const StandingArchivePositions kBackupArchivePositions = {{85, 86, 87, 88, 89},
                                                          {112, 113, 1304, 1305, 1302}};

// --- shared routines ---------------------------------------------------------------

namespace {

std::function<void()>& BeepHook()
{
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void MaintenanceBeep()
{
    if (BeepHook()) BeepHook()();
    else QApplication::beep();
}

void SetMaintenanceBeep(std::function<void()> beep)
{
    BeepHook() = std::move(beep);
}

void CloseStandingArchives(const StandingArchivePositions& p)
{
    CloseArchive(HandleDataz, CompanyRecord::kArchiveNumber, p.close[0]);
    CloseArchive(HandleCiva, VatCodeRecord::kArchiveNumber, p.close[1]);
    CloseArchive(HandleCt, YearStatusRecord::kArchiveNumber, p.close[2]);
    CloseArchive(HandlePc, AccountRecord::kArchiveNumber, p.close[3]);
    CloseArchive(HandlePr, CounterRecord::kArchiveNumber, p.close[4]);
}

void OpenStandingArchives(const StandingArchivePositions& p)
{
    OpenArchive(HandleCiva, "civa", p.open[0]);
    OpenArchive(HandleDataz, "dataz", p.open[1]);
    OpenArchive(HandleCt, "ct", p.open[2]);
    OpenArchive(HandlePc, "pc", p.open[3]);
    OpenArchive(HandlePr, "pr", p.open[4]);
}

QStringList CompanyArchiveYears(const QString& code)
{
    QStringList years;
    if (code.isEmpty()) return years;
    for (int year = 1990; year <= 2030; ++year) {
        const QString y = QString::number(year);
        VmxHandle h = 0;
        if (VmxOpen(EngineName(DataFolder + y + code + QStringLiteral("ct")), 0, 3, h, ArchivePassword) ==
            VmxStat::Ok) {
            years << y;
            VmxClose(h);
        }
    }
    return years;
}

// --- file selection ----------------------------------------------------------------

namespace {

// The characters a backup file name may not hold.
bool ForbiddenInBackupName(QChar c)
{
    return QStringLiteral(".\"*?<>/|").contains(c);
}

}  // namespace

bool BackupNameHasForbiddenCharacters(const QString& name)
{
    for (QChar c : name)
        if (ForbiddenInBackupName(c)) return true;
    return false;
}

bool BackupNameTooLong(const QString& name)
{
    return QFile::encodeName(name).size() > kBackupNameMaxBytes;
}

QString BackupNameWithoutForbiddenCharacters(const QString& name)
{
    QString cleared;
    cleared.reserve(name.size());
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('|')) cleared += QLatin1Char('-');
        else if (!ForbiddenInBackupName(c)) cleared += c;
    }
    return cleared;
}

QString BackupZipPath(const QString& folder, const QString& name)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path + name + QStringLiteral(".zip");
}

QStringList BackupPatterns(const QString& year, const QString& code, bool allArchives)
{
    if (allArchives) return {QStringLiteral("*.IS?")};
    return {year + code + QStringLiteral("??.*"), code + QStringLiteral("??.*")};
}

bool WildcardMatch(const QString& pattern, const QString& fileName)
{
    const QString p = pattern.toCaseFolded();
    const QString s = fileName.toCaseFolded();
    qsizetype pi = 0, si = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == QLatin1Char('?') || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == QLatin1Char('*')) {
            starP = pi++;
            starS = si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == QLatin1Char('*')) ++pi;
    return pi == p.size();
}

namespace {

// The names of the data folder's files (links too, never followed: the
// door refuses them by name when the backup opens them), as their bytes,
// read by the door's one walk of a folder: nothing when the folder cannot
// be read whole (a listing cut short by a read error makes no backup).
std::vector<QByteArray> DataFolderFiles()
{
    std::vector<QByteArray> names;
    const DoorFolder data = OpenDoorFolder(DataFolder, nullptr);
    std::vector<std::string> entries;
    if (!data.valid() || !DoorListEntries(data, &entries, nullptr)) return names;
    for (const std::string& name : entries) {
        struct stat st {};
        if (::fstatat(data.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) names.emplace_back(QByteArray::fromStdString(name));
    }
    return names;
}

bool MatchesAny(const QStringList& patterns, const QString& name)
{
    for (const QString& p : patterns)
        if (WildcardMatch(p, name)) return true;
    return false;
}

// The engine's transient files: the journals of a write in progress (that
// of one archive, and the one a group writes over several), an archive
// built aside before it is renamed into place.
bool IsTransientFile(const QString& name)
{
    const QString n = name.toCaseFolded();
    return n.contains(QLatin1String(".isd-")) || n.endsWith(QLatin1String(".isd.new")) ||
           n.contains(QLatin1String(".compact.")) || n.endsWith(QLatin1String(".tmp"));
}

QString ExtensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

QString StemOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The shares of a backup's bar: the snapshot of the archives (a copy of
// their pages, then their check) its first tenth, the compression of every
// byte up to kDeflatedPercent by the bytes read, the zip's writing of what
// was compressed up to kZipWrittenPercent by those bytes, and the reading
// back of the written zip's bytes the rest.
constexpr int kSnapshotPercent = 10;
constexpr int kDeflatedPercent = 80;
constexpr int kZipWrittenPercent = 85;
constexpr int kZipCheckedPercent = 99;

// Opens one file the backup reads (an archive's copy or a file of the data
// folder): the one place where the backup opens what it puts in the zip,
// through the door (common/DataFolderDoor.h), as a plain file of its folder
// reached without following a link, never waited on. A descriptor, or -1
// with errno set and what the door refused kept in `refused` (the first
// only), in the operator's words.
int OpenBackupSource(const QString& path, QString* refused)
{
    QString name;
    DoorRefusal why;
    const DoorFolder folder = OpenDoorParent(path, &name, &why);
    const int fd = folder.valid() ? DoorOpenFile(folder, QFile::encodeName(name).toStdString(), O_RDONLY, &why) : -1;
    if (fd < 0) {
        if (refused && refused->isEmpty())
            *refused = DoorRefusalText(why, path) + QStringLiteral(" Il backup non è stato effettuato.");
        errno = why.error ? why.error : (why.fault == DoorFault::Missing ? ENOENT : EIO);
    }
    return fd;
}

// The deflated stream of one file, read from the spool by the zip, which
// takes it as it stands (its method, checksum and sizes told by its stat)
// and only copies it; the bytes copied are counted for the bar.
struct DeflatedSource {
    int spool = -1;
    DeflatedFile file;
    std::atomic<qint64>* copied = nullptr;
    qint64 at = 0;
    zip_error_t error{};
};

zip_int64_t DeflatedCommand(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* s = static_cast<DeflatedSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        s->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 want = std::min<qint64>(qint64(std::min<zip_uint64_t>(length, 1 << 20)), s->file.deflatedSize - s->at);
        if (want <= 0) return 0;
        ssize_t n;
        do n = ::pread(s->spool, data, std::size_t(want), off_t(s->file.offset + s->at));
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            zip_error_set(&s->error, ZIP_ER_READ, errno);
            return -1;
        }
        if (n == 0) {
            zip_error_set(&s->error, ZIP_ER_EOF, 0);
            return -1;
        }
        s->at += n;
        s->copied->fetch_add(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) {
            zip_error_set(&s->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD |
                    ZIP_STAT_CRC | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(s->file.size);
        st->comp_size = zip_uint64_t(s->file.deflatedSize);
        st->comp_method = ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        st->crc = s->file.crc;
        st->mtime = s->file.modified;
        return zip_int64_t(sizeof(zip_stat_t));
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The source of one deflated file for `za`; null with the reason in `za`'s
// error.
zip_source_t* DeflatedSourceOf(zip_t* za, int spool, const DeflatedFile& file, std::atomic<qint64>& copied)
{
    auto* state = new DeflatedSource{spool, file, &copied, 0, {}};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(za, DeflatedCommand, state);
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
    }
    return source;
}

bool IsDiskFull(int systemError)
{
    return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
}

// The result of a failed libzip call: disk full when the system said so.
int ZipFailure(zip_error_t* error)
{
    if (IsDiskFull(zip_error_code_system(error))) return kBackupDiskFull;
    const int code = zip_error_code_zip(error);
    return code != ZIP_ER_OK ? code : ZIP_ER_INTERNAL;
}

// Reads the written zip back from the disk: it opens as a zip whose
// directory and entries' own headers agree field by field
// (CheckZipHeaders), it holds exactly `names` in
// their order, each entry declaring the size and checksum of its file (the
// lock files empty), and each deflated entry holds on the disk the very
// bytes that were deflated and inflated back to the file's bytes (their
// count and checksum). `entries` receives the names the zip holds;
// `progress` 0..100 by the bytes read.
int CheckWrittenZip(const QString& path, const QStringList& names, const std::vector<DeflatedFile>& deflated,
                    QStringList& entries, const std::function<void(int)>& progress)
{
    int result = 0;
    {
        // Its headers as another unpacker reads them: each entry's local
        // header agrees with the directory, field by field.
        DoorRefusal why;
        const int fd = DoorOpenOutside(QFile::encodeName(path).toStdString(), &why);
        if (fd < 0) return ZIP_ER_OPEN;
        result = CheckZipHeaders(fd);
        ::close(fd);
        if (result != ZIP_ER_OK) return result;
    }
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &result);
    if (!za) return result ? result : ZIP_ER_OPEN;
    struct Discarded {
        zip_t* za;
        ~Discarded() { zip_discard(za); }
    } discarded{za};
    auto failure = [&] {
        const int code = zip_error_code_zip(zip_get_error(za));
        return code != ZIP_ER_OK ? code : ZIP_ER_READ;
    };
    const zip_int64_t count = zip_get_num_entries(za, 0);
    qint64 total = 0, done = 0;
    for (const DeflatedFile& f : deflated) total += f.deflatedSize;
    int shown = -1;
    std::vector<char> buffer(1 << 20);
    std::size_t next = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) return failure();
        const QString name = QString::fromUtf8(st.name);
        entries << name;
        if (i >= names.size() || name != names[qsizetype(i)]) return ZIP_ER_INCONS;
        const DeflatedFile* f = nullptr;
        if (ExtensionOf(name) != QLatin1String("ISF")) {
            if (next >= deflated.size()) return ZIP_ER_INCONS;
            f = &deflated[next++];
        }
        const zip_uint64_t size = f ? zip_uint64_t(f->size) : 0;
        const zip_uint64_t stored = f ? zip_uint64_t(f->deflatedSize) : 0;
        const quint32 crc = f ? f->crc : 0;
        const zip_uint64_t told = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
        if ((st.valid & told) != told || st.size != size || st.crc != crc) return ZIP_ER_INCONS;
        if (f && (st.comp_size != stored || st.comp_method != ZIP_CM_DEFLATE)) return ZIP_ER_INCONS;
        // The bytes as they lie in the zip: the deflated stream, or the empty
        // lock file.
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), f ? ZIP_FL_COMPRESSED : 0);
        if (!zf) return failure();
        zip_uint64_t read = 0;
        uLong sum = crc32(0, nullptr, 0);
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
            if (n < 0) {
                result = zip_error_code_zip(zip_file_get_error(zf));
                if (result == ZIP_ER_OK) result = ZIP_ER_READ;
                break;
            }
            if (n == 0) break;
            read += zip_uint64_t(n);
            if (read > (f ? stored : size)) {
                result = ZIP_ER_INCONS;
                break;
            }
            sum = crc32(sum, reinterpret_cast<const Bytef*>(buffer.data()), uInt(n));
            done += n;
            const int percent = total > 0 ? int(std::min<qint64>(100, done * 100 / total)) : 100;
            if (percent != shown && progress) progress(shown = percent);
        }
        if (zip_fclose(zf) != 0 && result == ZIP_ER_OK) result = ZIP_ER_READ;
        if (result != ZIP_ER_OK) return result;
        if (read != (f ? stored : size) || (f && quint32(sum) != f->deflatedCrc)) return ZIP_ER_INCONS;
    }
    return count == names.size() && next == deflated.size() ? ZIP_ER_OK : ZIP_ER_INCONS;
}

// Why the restore would refuse a zip of these entries, as the backup tells
// it; empty when it would take it.
QString BackupContentsRefusal(const QStringList& entries)
{
    const BackupContentsFault fault = FindBackupContentsFault(entries);
    if (!fault.twice.isEmpty())
        return QStringLiteral("Il backup non è stato effettuato: la cartella dei dati contiene due volte il file "
                              "%1 (scritto con maiuscole e minuscole diverse) e il file di backup non potrebbe "
                              "essere ripristinato.")
            .arg(fault.twice);
    if (fault.noCompany)
        return QStringLiteral("Il backup non è stato effettuato: nella cartella dei dati non ci sono archivi "
                              "dell'azienda e dell'anno scelti.");
    if (!fault.missing.isEmpty())
        return QStringLiteral("Il backup non è stato effettuato: nella cartella dei dati mancano gli archivi: "
                              "%1. Senza di essi il file di backup non potrebbe essere ripristinato.")
            .arg(fault.missing.join(QStringLiteral(", ")));
    return QString();
}

// Room left on the volume of `path` is (nearly) gone.
bool VolumeFull(const QString& path)
{
    QStorageInfo volume(QFileInfo(path).absolutePath());
    return volume.isValid() && volume.bytesAvailable() < 64 * 1024;
}

}  // namespace

QStringList SelectBackupFiles(const QStringList& patterns, QStringList* leftOut)
{
    QStringList selected;
    QStringList invalid;
    for (const QByteArray& raw : DataFolderFiles()) {
        // Matched as it reads (a byte that is no UTF-8 as one character).
        const QString name = QString::fromUtf8(raw);
        if (IsTransientFile(name) || !MatchesAny(patterns, name)) continue;
        if (IsOutsideRawName(raw)) selected << name;
        else invalid << ShownFileName(raw);
    }
    selected.sort();
    invalid.sort();
    if (leftOut) *leftOut = invalid;
    return selected;
}

QString BackupLeftOutNotice(const QStringList& leftOut)
{
    if (leftOut.isEmpty()) return QString();
    return QStringLiteral("Nel backup non %1 messi %2 della cartella dei dati con un nome non valido (un carattere "
                          "di controllo, un nome che non è UTF-8 o uno di quelli che il programma usa per il suo "
                          "lavoro): «%3». Rinominarli o toglierli dalla cartella dei dati.")
        .arg(leftOut.size() == 1 ? QStringLiteral("è stato") : QStringLiteral("sono stati"),
             leftOut.size() == 1 ? QStringLiteral("il file") : QStringLiteral("i file"),
             leftOut.join(QStringLiteral("», «")));
}

// --- the zip -------------------------------------------------------------------------

namespace {

std::function<void(qint64, qint64)>& CompressionHook()
{
    static std::function<void(qint64, qint64)> hook;
    return hook;
}

}  // namespace

void SetBackupCompressionHook(std::function<void(qint64 done, qint64 total)> hook)
{
    CompressionHook() = std::move(hook);
}

int WriteBackupZip(const QString& zipPath, const QStringList& fileNames, const std::function<void(int)>& progress,
                   QString* refusal)
{
    if (fileNames.isEmpty()) return ZIP_ER_NOENT;
    // A name the restore would refuse makes no backup (SelectBackupFiles
    // leaves them out).
    for (const QString& name : fileNames)
        if (!IsOutsideFileName(name)) {
            if (refusal)
                *refusal = QStringLiteral("Il backup non è stato effettuato: il nome del file «%1» della cartella dei "
                                          "dati non è valido.")
                               .arg(ShownFileName(name.toUtf8()));
            return kBackupRefused;
        }
    QString missing;
    if (!DeflateLibraryLoaded(&missing)) {
        if (refusal)
            *refusal = QStringLiteral("La compressione dei file non è disponibile (%1). Il backup non è stato "
                                      "effettuato.")
                           .arg(missing);
        return kBackupCannotCompress;
    }

    // The archives as they stand at one moment, copied aside.
    WorkCopyFolder snapshot;
    if (!snapshot.isValid()) return VolumeFull(QDir::tempPath()) ? kBackupDiskFull : ZIP_ER_TMPOPEN;
    std::vector<std::string> archives;
    std::string snapshotFolder;
    QSet<QString> snapshotted;
    for (const QString& name : fileNames) {
        if (ExtensionOf(name) != QLatin1String("ISD")) continue;
        archives.push_back(EngineName(DataFolder + StemOf(name)));
        snapshotted.insert(StemOf(name));
    }
    FileStep("snapshot");
    int shown = -1;  // the last percentage handed to `progress`
    if (!archives.empty()) {
        // The long steps that touch no window (the engine's copies, the check
        // and the flush of the zip) run beside a window kept alive
        // (common/StayAlive.h).
        snapshotFolder = QFile::encodeName(snapshot.path()).toStdString();
        VmxStatus s = VmxStat::Ok;
        // The copies are checked while they are compressed (below).
        RunEngineCallBeside([&] { s = VmxSnapshotUnchecked(archives, snapshotFolder); }, 0, kSnapshotPercent, progress,
                            shown);
        if (s == VmxStat::DiskFull) return kBackupDiskFull;
        if (s == VmxStat::NotAnArchive) {
            // A descriptor under a link, a FIFO...: never copied.
            if (refusal) *refusal = NotAnArchiveText() + QStringLiteral(". Il backup non è stato effettuato.");
            return kBackupRefused;
        }
        if (s != VmxStat::Ok) return ZIP_ER_READ;
    }
    auto sourceOf = [&](const QString& name) {
        const QString ext = ExtensionOf(name);
        if (snapshotted.contains(StemOf(name)) &&
            (ext == QLatin1String("ISD") || ext == QLatin1String("ISM") || ext == QLatin1String("ISF")))
            return snapshot.path() + QLatin1Char('/') + name;
        return DataFolder + name;
    };

    // Every file but the lock files, which hold no data and are never
    // opened (so that no lock of this process on them is lost), deflated
    // side by side into a spool beside the snapshot.
    QStringList readPaths;
    qint64 totalBytes = 0;
    for (const QString& name : fileNames) {
        if (ExtensionOf(name) == QLatin1String("ISF")) continue;
        readPaths << sourceOf(name);
        totalBytes += QFileInfo(readPaths.back()).size();
    }
    const QString spoolPath = snapshot.path() + QStringLiteral("/deflated.spool");
    std::vector<DeflatedFile> deflated;
    std::atomic<qint64> bytesRead{0};
    FileStep("deflate");
    int deflateError = 0;
    QString failedPath;
    QString refused;  // a source the door refused, named
    VmxStatus copiesChecked = VmxStat::Ok;
    // The check of the copies counts its work in their bytes, as the
    // compression does: the bar goes by the bytes both have gone through,
    // so that it keeps moving with whichever of them ends last.
    qint64 checkBytes = 0;
    for (const QString& name : fileNames)
        if (ExtensionOf(name) == QLatin1String("ISD") && snapshotted.contains(StemOf(name)))
            checkBytes += QFileInfo(sourceOf(name)).size();
    std::atomic<bool> checkEnded{archives.empty()};
    auto bytesChecked = [&]() -> qint64 {
        if (checkEnded) return checkBytes;
        if (VmxWorkTotal() <= 0) return 0;  // not yet counting: see VmxWorkTotal
        return std::min<qint64>(checkBytes, VmxWorkDone());
    };
    RunCountedCallBeside(
        [&](const std::function<void()>& counted) {
            if (counted) counted();  // the start shown before the first file is opened
            // The integrity check of the archives' copies runs beside their
            // compression; a copy that fails it makes no backup.
            std::thread checker;
            if (!archives.empty())
                checker = std::thread([&] {
                    copiesChecked = VmxCheckCopies(archives, snapshotFolder);
                    checkEnded = true;
                });
            const std::function<void(qint64, qint64)> hook = CompressionHook();
            std::function<void()> moved = counted;
            if (hook)
                moved = [&, hook] {
                    hook(bytesRead.load(), totalBytes);
                    if (counted) counted();
                };
            deflateError = DeflateFiles(
                readPaths, [&](const QString& path) { return OpenBackupSource(path, &refused); }, spoolPath,
                DeflateThreads(), deflated, bytesRead, moved, &failedPath);
            if (checker.joinable()) checker.join();
            if (counted) counted();
        },
        [&] {
            const qint64 all = totalBytes + checkBytes;
            return all > 0 ? double(bytesRead.load() + bytesChecked()) / double(all) : 1.0;
        },
        kSnapshotPercent, kDeflatedPercent, progress, shown);
    if (copiesChecked == VmxStat::DiskFull) return kBackupDiskFull;
    if (copiesChecked != VmxStat::Ok) return ZIP_ER_READ;
    if (deflateError != 0) {
        // A link, a FIFO... under a name the backup takes: no zip is made.
        if (!refused.isEmpty()) {
            if (refusal) *refusal = refused;
            return kBackupRefused;
        }
        if (IsDiskFull(deflateError)) return kBackupDiskFull;
        return failedPath == spoolPath ? ZIP_ER_WRITE : ZIP_ER_READ;
    }
    const int spool = OpenBackupSource(spoolPath, nullptr);
    if (spool < 0) return ZIP_ER_READ;
    struct SpoolClosed {
        int fd;
        ~SpoolClosed() { ::close(fd); }
    } spoolClosed{spool};

    const QString part = zipPath + QStringLiteral(".part");
    QFile::remove(part);
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return IsDiskFull(errno) ? kBackupDiskFull : (err ? err : ZIP_ER_OPEN);
    auto abandon = [&](int result) {
        zip_discard(za);
        QFile::remove(part);
        return result;
    };
    // The bytes the zip will copy, for its bar.
    qint64 deflatedBytes = 0;
    for (const DeflatedFile& f : deflated) deflatedBytes += f.deflatedSize;
    std::atomic<qint64> copied{0};
    std::size_t next = 0;
    for (const QString& name : fileNames) {
        zip_source_t* src;
        if (ExtensionOf(name) == QLatin1String("ISF")) src = zip_source_buffer(za, nullptr, 0, 0);
        else src = DeflatedSourceOf(za, spool, deflated[next++], copied);
        if (!src) return abandon(ZipFailure(zip_get_error(za)));
        if (zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            return abandon(ZipFailure(zip_get_error(za)));
        }
    }
    // libzip copies the deflated streams inside zip_close: beside the
    // window, which stays drawn meanwhile.
    FileStep("write");
    int closed = 0;
    RunCountedCallBeside(
        [&](const std::function<void()>& counted) {
            closed = zip_close(za);
            if (counted) counted();
        },
        [&] { return deflatedBytes > 0 ? double(copied.load()) / double(deflatedBytes) : 1.0; }, kDeflatedPercent,
        kZipWrittenPercent, progress, shown);
    if (closed != 0) {
        int result = ZipFailure(zip_get_error(za));
        if (result != kBackupDiskFull && VolumeFull(part)) result = kBackupDiskFull;
        return abandon(result);
    }
    QStringList entries;
    std::atomic<int> checked{0};
    FileStep("check");
    RunCountedCallBeside(
        [&](const std::function<void()>& counted) {
            err = CheckWrittenZip(part, fileNames, deflated, entries, [&](int percent) {
                checked = percent;
                if (counted) counted();
            });
        },
        [&] { return checked.load() / 100.0; }, kZipWrittenPercent, kZipCheckedPercent, progress, shown);
    if (err == ZIP_ER_OK) {
        // Only a zip the restore takes is a backup.
        const QString incomplete = BackupContentsRefusal(entries);
        if (!incomplete.isEmpty()) {
            if (refusal) *refusal = incomplete;
            err = kBackupIncomplete;
        }
    }
    if (err == ZIP_ER_OK) {
        // On the disk before it takes the real name.
        FileStep("sync");
        bool synced = false;
        RunBeside([&] { synced = SyncPath(part); });
        if (!synced) err = ZIP_ER_WRITE;
    }
    if (err != ZIP_ER_OK) {
        QFile::remove(part);
        return err;
    }
    if (!StepRename(part, zipPath)) {
        QFile::remove(part);
        return ZIP_ER_RENAME;
    }
    if (progress) progress(100);
    return ZIP_ER_OK;
}

QString WriteBackupDateFile()
{
    return SaveWholeFile(DataFolder + WorkingYear + CompanyCode + QStringLiteral("BK.DAT"),
                         (Today + QStringLiteral("\r\n")).toUtf8());
}

void ShowBackupWindow()
{
    Dispatcher::OpenWithoutGuard(QStringLiteral("v16"));
}

#include "admin/NewYear.h"

#include "admin/ArchiveSet.h"
#include "admin/Compaction.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/FileSteps.h"
#include "common/Currency.h"
#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/StayAlive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Call-site positions of the reports.
constexpr int kYearCreatePosition = 700;
constexpr int kYearOpenPosition = 701;
constexpr int kYearWritePosition = 702;
constexpr int kYearReadPosition = 703;
constexpr int kYearClosePosition = 704;
constexpr int kYearStatusPosition = 705;

// The archives of a new year besides `ct`, in the order they are created.
constexpr const char* kYearArchives[] = {"pc", "iv", "ia", "ic", "tt", "ma", "mm", "xx",
                                         "si", "sd", "sf", "cc", "cx", "pr"};

// A new archive of the year opened on a handle of its own.
struct NewArchive {
    const char* suffix;
    int number;
    VmxHandle handle = 0;
    bool open = false;
    QString file;  // its full name
};

QString ArchivePath(const char* suffix, const QString& year)
{
    return ArchiveFileNameFor(QLatin1String(suffix), year, CompanyCode);
}

// The first failure of a run in the operator's words (NewYearRefusal), and
// the log line of its first archive failure.
QString& LastRefusal()
{
    static QString refusal;
    return refusal;
}

QString& FailureLogLine()
{
    static QString line;
    return line;
}

// What the operator reads of a failed engine call on `archive` (the
// archive's full name, or the names of a group's archives).
QString FailureText(int status, int operation, const QString& archive)
{
    if (status == VmxStat::NotAnArchive) return NotAnArchiveText() + QLatin1Char('.');
    if (const QString rights = TakeRightsRefusalText(); !rights.isEmpty())
        return QStringLiteral("%1 (%2): %3").arg(archive, ArchiveOperationName(operation), rights);
    const QString what = status == VmxStat::DiskFull ? QStringLiteral("Spazio su disco insufficiente")
                                                     : EngineFailureDescription(status);
    return QStringLiteral("%1 per %2 (%3).").arg(what, archive, ArchiveOperationName(operation));
}

QString OneArchive(const QString& fileName)
{
    return QStringLiteral("l'archivio ") + QDir::toNativeSeparators(fileName);
}

// Answers false on a failed status. Nothing is shown here: the run stops at
// its first failure, which is kept (its words and its log line) and told
// once by the window with the year not opened; the later failures of the
// same run (the closes on the way out) add nothing.
bool Check(int operation, int number, int position, const QString& archive)
{
    const int status = ArchiveStatus;
    if (status == VmxStat::Ok) return true;
    if (FailureLogLine().isEmpty()) FailureLogLine() = ArchiveErrorLogLine(status, operation, number, position);
    if (LastRefusal().isEmpty()) LastRefusal() = FailureText(status, operation, archive);
    return false;
}

// The records of the working year's archive `suffix` in the order of key
// `keyNumber`, each as `carry` makes it for the new year, with its primary
// key: read through a handle and buffer of their own, the window kept alive
// between records (no group is open yet: a timer that reads or writes
// meanwhile meets none, nor a shared handle moved). A failed open or read is
// kept (Check) and answers false.
template <class R, class Carry>
bool ReadForNewYear(const char* suffix, int keyNumber, int fromNumber, Carry carry,
                    std::vector<std::pair<std::string, R>>& records)
{
    VmxHandle from = 0;
    const QString fromName = ArchiveFileName(QLatin1String(suffix));
    ArchiveStatus = VmxOpen(EngineName(fromName), 0, 3, from, ArchivePassword);
    if (!Check(ArchiveOp::Open, fromNumber, kYearReadPosition, OneArchive(fromName))) return false;
    ArchiveStatus = VmxBOF(from, keyNumber);
    bool ok = Check(ArchiveOp::Read, fromNumber, kYearReadPosition, OneArchive(fromName));
    while (ok) {
        StayAlive();
        std::string key, key2, primaryKey;
        R record{};
        ArchiveStatus = VmxGet(from, keyNumber, VmxOp::Next, key, key2, primaryKey, record);
        if (ArchiveStatus == VmxStat::NotFound) break;
        ok = Check(ArchiveOp::Read, fromNumber, kYearReadPosition, OneArchive(fromName));
        if (ok) records.emplace_back(std::move(primaryKey), carry(record));
    }
    const int status = VmxClose(from);
    if (ok) {
        ArchiveStatus = status;
        ok = Check(ArchiveOp::Close, fromNumber, kYearReadPosition, OneArchive(fromName));
    }
    if (ok) ArchiveStatus = VmxStat::Ok;
    return ok;
}

// Inserts every record read into `to` under its key (inside the new year's
// group: no event is processed here). A failed insert is kept (Check).
template <class R>
bool InsertAllInNewYear(const std::vector<std::pair<std::string, R>>& records, const NewArchive& to)
{
    for (const auto& [primaryKey, record] : records) {
        ArchiveStatus = VmxPut(to.handle, primaryKey, record, VmxMode::Insert);
        if (!Check(ArchiveOp::Write, to.number, kYearWritePosition, OneArchive(to.file))) return false;
    }
    return true;
}

// Reads a counter of the working year's `pr`; NotFound leaves `value` at 0.
VmxStatus ReadWorkingCounter(const char* name, std::int32_t& value)
{
    const ArchiveRead<CounterRecord> read = CounterByName(HandlePr, QString::fromLatin1(name));
    value = read.found() ? read.record->Value : 0;
    return read.status;
}

// Writes the records of the new year, all in one group over the new `pr`,
// `pc`, `ma`, `cc` and `si`.
bool FillNewYear(NewArchive& pr, NewArchive& pc, NewArchive& ma, NewArchive& cc, NewArchive& si)
{
    // The chart, articles and bank accounts are read first, the window kept
    // alive between the records; the group below turns no event loop.
    std::vector<std::pair<std::string, AccountRecord>> accounts;
    std::vector<std::pair<std::string, ArticleRecord>> articles;
    std::vector<std::pair<std::string, BankAccountRecord>> banks;
    if (!ReadForNewYear<AccountRecord>("pc", 0, AccountRecord::kArchiveNumber,
                                       [](const AccountRecord& r) { return r; }, accounts) ||
        !ReadForNewYear<ArticleRecord>("ma", 0, ArticleRecord::kArchiveNumber, CarriedArticle, articles) ||
        !ReadForNewYear<BankAccountRecord>("cc", 1, BankAccountRecord::kArchiveNumber, CarriedBankAccount, banks))
        return false;

    // The group's own steps are told naming its archives.
    const QString grouped =
        QStringLiteral("gli archivi %1, %2, %3, %4 e %5")
            .arg(QDir::toNativeSeparators(pr.file), QDir::toNativeSeparators(pc.file),
                 QDir::toNativeSeparators(ma.file), QDir::toNativeSeparators(cc.file), QDir::toNativeSeparators(si.file));
    VmxGroup group({pr.handle, pc.handle, ma.handle, cc.handle, si.handle});
    ArchiveStatus = group.Status();
    if (!Check(ArchiveOp::Write, CounterRecord::kArchiveNumber, kYearWritePosition, grouped)) return false;

    ArchiveStatus = VmxPut(si.handle, "1", VatBalanceRecord{}, VmxMode::Store);
    if (!Check(ArchiveOp::Write, si.number, kYearWritePosition, OneArchive(si.file))) return false;

    const QString workingPr = OneArchive(ArchiveFileName(QStringLiteral("pr")));
    for (const char* name : NewYearCounterNames()) {
        CounterRecord counter;
        if (std::strcmp(name, "conto") == 0) {
            ArchiveStatus = ReadWorkingCounter(name, counter.Value);
            if (!Check(ArchiveOp::Read, CounterRecord::kArchiveNumber, kYearReadPosition, workingPr)) return false;
        } else if (std::strcmp(name, "ba") == 0) {
            // A working year without the counter starts the new one at 0.
            ArchiveStatus = ReadWorkingCounter(name, counter.Value);
            if (ArchiveStatus == VmxStat::NotFound) ArchiveStatus = VmxStat::Ok;
            if (!Check(ArchiveOp::Read, CounterRecord::kArchiveNumber, kYearReadPosition, workingPr)) return false;
        }
        ArchiveStatus = VmxPut(pr.handle, name, counter, VmxMode::Store);
        if (!Check(ArchiveOp::Write, pr.number, kYearWritePosition, OneArchive(pr.file))) return false;
    }

    if (!InsertAllInNewYear(accounts, pc) || !InsertAllInNewYear(articles, ma) || !InsertAllInNewYear(banks, cc))
        return false;

    FileStep("commit");
    ArchiveStatus = group.Commit();
    return Check(ArchiveOp::Write, CounterRecord::kArchiveNumber, kYearWritePosition, grouped);
}

// Where the new year's `ct` is made before it takes its name.
QString CtWorkFolder()
{
    return DataFolder + QStringLiteral("nuovo-anno-in-corso/");
}

// Whether `folder` still stands under the name `name` of `data` (the same
// folder, not one put there since).
bool StillThere(const DoorFolder& data, const QString& name, const DoorFolder& folder)
{
    struct stat held {}, named {};
    return ::fstat(folder.fd(), &held) == 0 &&
           ::fstatat(data.fd(), QFile::encodeName(name).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(named.st_mode) && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Forces the plain file `name` of `folder` to the disk, opened through the
// door (no link followed, no FIFO waited on).
void SyncFileIn(const DoorFolder& folder, const QString& name)
{
    const int fd = DoorOpenFile(folder, QFile::encodeName(name).toStdString(), O_RDONLY, nullptr);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Creates the new year's `ct` with its record "1". The archive is made and
// written in a work folder and moved into place last, its data file at the
// very end: the year counts as opened only once its `ct` is whole.
bool MarkYearOpened(const QString& year)
{
    const ArchiveSpec& spec = *FindArchiveSpec(QStringLiteral("ct"));
    const QString finalName = ArchiveFileNameFor(QStringLiteral("ct"), year, CompanyCode);
    const QString archiveName = QFileInfo(finalName).fileName();
    const QString workName = CtWorkFolder() + archiveName;
    const QString workFolderName = QStringLiteral("nuovo-anno-in-corso");
    // The work folder is removed and made through the door: a link put
    // under its name (to the data folder itself, to any folder) is refused
    // and told, never emptied nor written through.
    if (QString refused; !StepRemoveFolder(CtWorkFolder(), &refused)) {
        LastRefusal() = refused;
        return false;
    }
    // The work folder and the data folder are held open from here: the
    // engine, which names its files by path, refuses a link anywhere on the
    // way; the moves into place, the forcing and the check that the work
    // folder is still the one made work on these descriptors.
    DoorRefusal why;
    const DoorFolder data = OpenDoorFolder(DataFolder, &why);
    const DoorFolder work = data.valid() ? OpenDoorFolder(CtWorkFolder(), &why, true) : DoorFolder();
    if (!work.valid()) {
        LastRefusal() = DoorRefusalText(why);
        return false;
    }
    FileStep("create");
    ArchiveStatus = CreateArchiveFile(spec, workName);
    bool ok = Check(ArchiveOp::Create, spec.number, kYearStatusPosition, OneArchive(workName));
    if (ok) {
        VmxHandle h = 0;
        ArchiveStatus = VmxOpen(EngineName(workName), 0, 3, h, ArchivePassword);
        ok = Check(ArchiveOp::Open, spec.number, kYearStatusPosition, OneArchive(workName));
        if (ok) {
            WriteBufferCt = YearStatusRecord{};
            FileStep("write");
            ArchiveStatus = VmxPut(h, "1", WriteBufferCt, VmxMode::Store);
            ok = Check(ArchiveOp::Write, spec.number, kYearStatusPosition, OneArchive(workName));
            ArchiveStatus = VmxClose(h);
            ok = Check(ArchiveOp::Close, spec.number, kYearStatusPosition, OneArchive(workName)) && ok;
        }
    }
    if (ok && !StillThere(data, workFolderName, work)) {
        // Another folder put under the work folder's name meanwhile: what
        // the engine wrote there is not moved into place.
        LastRefusal() = QStringLiteral("la cartella di lavoro «%1» è stata sostituita durante l'operazione: nulla "
                                       "è stato messo al posto dell'archivio.")
                            .arg(QDir::toNativeSeparators(CtWorkFolder().chopped(1)));
        ok = false;
    }
    if (ok) {
        SyncFileIn(work, archiveName + QStringLiteral(".ISD"));
        QString refused;
        for (const char* ext : {".ISM", ".ISF", ".ISD"}) {
            const QString name = archiveName + QLatin1String(ext);
            if (!StepRenameAt(work, name, data, name, &refused)) {
                ok = false;
                break;
            }
        }
        if (!ok) {
            LastRefusal() = refused;
            ArchiveStatus = VmxStat::DiskError;
            Check(ArchiveOp::Create, spec.number, kYearStatusPosition, OneArchive(finalName));
        }
    }
    StepRemoveFolder(CtWorkFolder());
    return ok;
}

// A file this run made, as it stood once made.
struct MadeFile {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    bool journalMade = false;  // a data file whose journal did not stand before the run
};

// The files of the archive `file` (its data file, descriptor, lock file
// and journal) under whose names nothing stands yet.
std::vector<QString> MissingFilesOf(const QString& file)
{
    std::vector<QString> missing;
    QString name;
    const DoorFolder folder = OpenDoorParent(file + QStringLiteral(".ISD"), &name, nullptr);
    if (!folder.valid()) return missing;
    for (const char* ext : {".ISD", ".ISM", ".ISF", ".ISD-journal"}) {
        const QString path = file + QLatin1String(ext);
        if (DoorKindOf(folder, QFile::encodeName(QFileInfo(path).fileName()).toStdString()) == DoorKind::Missing)
            missing.push_back(path);
    }
    return missing;
}

// Notes `path` as made by this run when a plain file stands under it now
// (`missing`: the names under which nothing stood before).
void NoteMade(const QString& path, const std::vector<QString>& missing, std::vector<MadeFile>& made)
{
    if (path.endsWith(QLatin1String("-journal"))) return;  // made and removed by the engine

    QString name;
    const DoorFolder folder = OpenDoorParent(path, &name, nullptr);
    if (!folder.valid()) return;
    struct stat st {};
    if (::fstatat(folder.fd(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
        made.push_back(MadeFile{path, st.st_dev, st.st_ino,
                                std::find(missing.begin(), missing.end(), path + QStringLiteral("-journal")) !=
                                    missing.end()});
}

// Removes the file made while it still stands under its name; a journal
// the engine left beside a data file made here goes with it.
void RemoveIfMade(const MadeFile& file)
{
    QString name;
    const DoorFolder folder = OpenDoorParent(file.path, &name, nullptr);
    if (!folder.valid()) return;
    const QByteArray native = QFile::encodeName(name);
    struct stat st {};
    if (::fstatat(folder.fd(), native.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_dev == file.device && st.st_ino == file.inode &&
        ::unlinkat(folder.fd(), native.constData(), 0) == 0 && file.journalMade)
        DoorRemove(folder, (native + "-journal").toStdString(), nullptr);
}

// False, with the refusal kept for the window, when a file stands under the
// data file's name of the archive `file` that the engine does not open as
// an archive of its own (anything but a plain file is refused by the
// creation itself): it is never made over.
bool NoForeignFileAt(const QString& file)
{
    QString name;
    const DoorFolder folder = OpenDoorParent(file + QStringLiteral(".ISD"), &name, nullptr);
    if (!folder.valid() || DoorKindOf(folder, QFile::encodeName(name).toStdString()) != DoorKind::File) return true;
    const VmxStatus found = VmxCheckArchive(EngineName(file));
    if (found == VmxStat::Ok || found == VmxStat::FileMissing) return true;
    if (LastRefusal().isEmpty())
        LastRefusal() = QStringLiteral("Sotto il nome dell'archivio %1 c'è già il file %2, che non si apre come "
                                       "archivio di questo programma: non è stato sostituito né rimosso.")
                            .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(file + QStringLiteral(".ISD")));
    return false;
}

}  // namespace

QString NewYearRefusal()
{
    return LastRefusal();
}

QString YearAfter(const QString& workingYear)
{
    const long long next = static_cast<long long>(Val(workingYear)) + 1;
    return QString::number(next).right(4);
}

const std::vector<const char*>& NewYearCounterNames()
{
    static const std::vector<const char*> names = [] {
        std::vector<const char*> out = {"of", "co", "bp", "bv", "fp", "or", "bc", "rr", "mc", "mm", "ia",
                                        "iv", "ic", "conto", "dati", "xx", "yy", "scaclird", "scaclitr",
                                        "agente", "scafornrd", "giornale", "mp"};
        static const char* const numbered[] = {
            "fv1", "fv2", "fv3", "fv4", "fv5", "fv6", "fv7", "fv8", "fv9",
            "prot1", "prot2", "prot3", "prot4", "prot5", "prot6", "prot7", "prot8", "prot9",
            "co1", "co2", "co3", "co4", "co5", "co6", "co7", "co8", "co9",
            "regiv1", "regiv2", "regiv3", "regiv4", "regiv5", "regiv6", "regiv7", "regiv8", "regiv9",
            "regia1", "regia2", "regia3", "regia4", "regia5", "regia6", "regia7", "regia8", "regia9"};
        for (const char* n : numbered) out.push_back(n);
        out.push_back("mcc");
        out.push_back("ba");
        return out;
    }();
    return names;
}

double OpeningStockValue(const ArticleRecord& closing)
{
    const Currency quantity = Currency::FromDouble(closing.InitialQuantity + closing.LoadQuantity);
    const Currency value = Currency::FromDouble(closing.InitialValue + closing.LoadValue);
    const Currency averageCost = quantity.IsZero() ? Currency() : Currency::FromDouble(value / quantity);
    return averageCost.ToDouble() * closing.StockQuantity;
}

ArticleRecord CarriedArticle(const ArticleRecord& closing)
{
    ArticleRecord next = closing;
    next.InitialQuantity = closing.StockQuantity;
    next.LoadQuantity = 0;
    next.LoadValue = 0;
    next.UnloadQuantity = 0;
    next.UnloadValue = 0;
    next.CustomerReturnQuantity = 0;
    next.CustomerReturnValue = 0;
    next.SupplierReturnQuantity = 0;
    next.SupplierReturnValue = 0;
    next.ListPrices[0] = 0;
    next.Reserved39.clear();
    next.Reserved40.clear();
    next.Reserved42 = 0;
    next.InitialValue = OpeningStockValue(closing);
    return next;
}

BankAccountRecord CarriedBankAccount(const BankAccountRecord& closing)
{
    BankAccountRecord next = closing;
    next.Balance = 0;
    next.SecondBalance = 0;
    return next;
}

NewYearResult OpenNewYear(const QString& newYear)
{
    LastRefusal().clear();
    FailureLogLine().clear();
    if (YearArchivesExist(newYear, CompanyCode)) return NewYearResult::AlreadyOpened;

    // The files of the new year's archives this run has made where none
    // stood before, each known by its device and inode once made: when the
    // run fails they are removed again, so that the data folder holds the
    // working year alone, each only while it still is the file made (one
    // put under its name since, by anyone, stays). An archive that stood
    // under a name before the run is no copy of this run's and is never
    // removed; `ct` is put in place whole or not at all (MarkYearOpened).
    std::vector<MadeFile> made;
    const auto failed = [&] {
        for (const MadeFile& file : made) RemoveIfMade(file);
        if (!FailureLogLine().isEmpty()) {
            // Not told when the log cannot take it (a full disk): the
            // operator is told the failure itself.
            LogMessage = FailureLogLine();
            AppendToLog();
        }
        return NewYearResult::Failed;
    };

    // Every archive but `ct`; the first that cannot be made stops the run.
    for (const char* suffix : kYearArchives) {
        const ArchiveSpec& spec = *FindArchiveSpec(QLatin1String(suffix));
        const QString file = ArchivePath(suffix, newYear);
        const std::vector<QString> missing = MissingFilesOf(file);
        // A file standing under the archive's name that the engine does
        // not open as an archive of its own is left as it is, and named.
        if (!NoForeignFileAt(file)) {
            ArchiveStatus = VmxStat::NotAnArchive;
            if (FailureLogLine().isEmpty())
                FailureLogLine() = ArchiveErrorLogLine(ArchiveStatus, ArchiveOp::Create, spec.number,
                                                       kYearCreatePosition);
            return failed();
        }
        FileStep("create");
        ArchiveStatus = CreateArchiveFile(spec, file);
        // Known as made, even when the creation failed half way.
        for (const QString& name : missing) NoteMade(name, missing, made);
        if (!Check(ArchiveOp::Create, spec.number, kYearCreatePosition, OneArchive(file))) return failed();
    }

    bool ok = true;
    NewArchive pr{"pr", CounterRecord::kArchiveNumber};
    NewArchive pc{"pc", AccountRecord::kArchiveNumber};
    NewArchive ma{"ma", ArticleRecord::kArchiveNumber};
    NewArchive cc{"cc", BankAccountRecord::kArchiveNumber};
    NewArchive si{"si", VatBalanceRecord::kArchiveNumber};
    NewArchive* filled[] = {&pr, &pc, &ma, &cc, &si};
    for (NewArchive* a : filled) {
        a->file = ArchivePath(a->suffix, newYear);
        ArchiveStatus = VmxOpen(EngineName(a->file), 0, 3, a->handle, ArchivePassword);
        a->open = Check(ArchiveOp::Open, a->number, kYearOpenPosition, OneArchive(a->file));
        if (!a->open) {
            ok = false;
            break;
        }
    }

    // The working year's articles and bank accounts.
    bool maOpen = false, ccOpen = false;
    if (ok) {
        OpenMa();
        maOpen = ArchiveStatus == VmxStat::Ok;
    }
    if (maOpen) {
        OpenCc();
        ccOpen = ArchiveStatus == VmxStat::Ok;
    }
    ok = ok && maOpen && ccOpen;

    if (ok) ok = FillNewYear(pr, pc, ma, cc, si);

    const int fillStatus = ArchiveStatus;
    if (maOpen) CloseMa();
    if (ccOpen) CloseCc();
    for (NewArchive* a : filled) {
        if (!a->open) continue;
        ArchiveStatus = VmxClose(a->handle);
        if (!Check(ArchiveOp::Close, a->number, kYearClosePosition, OneArchive(a->file))) ok = false;
    }
    if (!ok) {
        if (ArchiveStatus == VmxStat::Ok) ArchiveStatus = fillStatus;
        return failed();
    }

    // `ct` last.
    return MarkYearOpened(newYear) ? NewYearResult::Opened : failed();
}

/*
 * Copies the chart of accounts, the articles or both from the current company and year into the
 * archives of another company and year. CopyChart finds and reserves the target, takes a snapshot
 * of the source archives, reads all that is to be copied into memory and only then writes it in
 * one group. The helpers open, read, insert and close for it; they share the global ArchiveStatus,
 * set just before each report, and hand success back as a bool. The order matters: the event loop
 * may turn while reading, but not once the group is open.
 */
#include "admin/ChartCopy.h"

#include "admin/ArchiveSet.h"
#include "admin/Backup.h"
#include "admin/WindowParts.h"
#include "archive/AccountCopy.h"
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "archive/ErrorReport.h"
#include "archive/FileSteps.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "shell/CompanyChoice.h"
#include "shell/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

// Positions passed to ReportArchiveError, so that a report tells which step failed. Some serve two
// steps: the walk position also covers the snapshot, and the group position both the start and the
// commit. 2008 is taken by ChartCopyWindow.cpp.
constexpr int kCopyTargetOpenPosition = 2001;
constexpr int kCopyCounterReadPosition = 2002;
constexpr int kCopyCounterWritePosition = 2003;
constexpr int kCopyTargetClosePosition = 2004;
constexpr int kCopyWalkPosition = 2005;
constexpr int kCopyInsertPosition = 2006;
constexpr int kCopyGroupPosition = 2007;

// Opens one archive of the target year on a handle of its own. On false the failure is already
// reported, so callers only have to stop.
bool OpenTarget(const QString& suffix, const QString& year, const QString& code, int archiveNumber,
                VmxHandle& handle)
{
    ArchiveStatus = VmxOpen(EngineName(ArchiveFileNameFor(suffix, year, code)), 0, 3, handle, ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, archiveNumber, kCopyTargetOpenPosition);
    return ArchiveStatus == VmxStat::Ok;
}

void CloseTarget(VmxHandle handle, int archiveNumber)
{
    // CopyChart closes all three target handles on its way out, whichever were opened; one still
    // at 0 is passed over here.
    if (!IsArchiveOpen(handle)) return;
    ArchiveStatus = VmxClose(handle);
    ReportArchiveError(ArchiveOp::Close, archiveNumber, kCopyTargetClosePosition);
}

// Needs an open `pr` handle. A missing "conto" counts as a failure just like a read error, so no
// copy starts without a known counter.
bool ReadConto(VmxHandle pr, CounterRecord& counter)
{
    std::string key = "conto", key2, primaryKey;
    ArchiveStatus = VmxGet(pr, 0, VmxOp::Find, key, key2, primaryKey, counter);
    ReportArchiveError(ArchiveOp::Read, CounterRecord::kArchiveNumber, kCopyCounterReadPosition);
    return ArchiveStatus == VmxStat::Ok;
}

// Inserts `record` under `key`; a key the target holds already is skipped.
template <class R>
bool InsertUnlessPresent(VmxHandle target, const std::string& key, const R& record, int archiveNumber)
{
    // Insert mode never overwrites: a record the target already has under this key stays as it is.
    // ArchiveStatus may then be left at DuplicateKey although the result is true, so callers must
    // go by the result and not by the status.
    ArchiveStatus = VmxPut(target, key, record, VmxMode::Insert);
    if (ArchiveStatus == VmxStat::Ok || ArchiveStatus == VmxStat::DuplicateKey) return true;
    ReportArchiveError(ArchiveOp::Write, archiveNumber, kCopyInsertPosition);
    return false;
}

// Reads every record of `from` in the order of key `keyNumber` into
// `records` with its primary key, through the caller's own handle and
// buffer, the window kept alive between records (no group is open yet: a
// timer that reads or writes meanwhile meets none). True at the end, false
// at a failed read (reported).
template <class R>
bool ReadForCopy(VmxHandle from, int keyNumber, int archiveNumber, std::vector<std::pair<std::string, R>>& records)
{
    // Sets the position before the first record, so that the first Next returns it.
    ArchiveStatus = VmxBOF(from, keyNumber);
    for (;;) {
        StayAlive();
        std::string key, key2, code;
        R record{};
        // NotFound is the normal end of the walk. The status stays in a local, and ArchiveStatus
        // is set only for a real failure.
        const VmxStatus read = VmxGet(from, keyNumber, VmxOp::Next, key, key2, code, record);
        if (read == VmxStat::NotFound) return true;
        if (read != VmxStat::Ok) {
            ArchiveStatus = read;
            ReportArchiveError(ArchiveOp::Read, archiveNumber, kCopyWalkPosition);
            return false;
        }
        // `code` is the primary key whatever key the walk follows, and it is what the insert needs
        // later. Moving is fine because both variables are made anew at each turn.
        records.emplace_back(std::move(code), std::move(record));
    }
}

// The accounts of the kinds chosen, as they go into the target.
bool ReadAccounts(VmxHandle source, const ChartCopyChoice& choice,
                  std::vector<std::pair<std::string, AccountRecord>>& copies)
{
    std::vector<std::pair<std::string, AccountRecord>> read;
    // The accounts are walked by key 1, so they are also inserted in that order; the articles use
    // key 0.
    if (!ReadForCopy(source, 1, AccountRecord::kArchiveNumber, read)) return false;
    for (auto& [code, account] : read) {
        if (!AccountKindCopied(account.AccountKind, choice)) continue;
        // Starts from an empty record, so whatever CopyAccountFields does not set arrives in the
        // target with its initial value.
        AccountRecord copy{};
        CopyAccountFields(account, copy);
        copies.emplace_back(code, std::move(copy));
    }
    return true;
}

bool ReadArticles(VmxHandle source, std::vector<std::pair<std::string, ArticleRecord>>& copies)
{
    if (!ReadForCopy(source, 0, ArticleRecord::kArchiveNumber, copies)) return false;
    // Each article is replaced in place; CopiedArticle builds a separate record first, so reading
    // from the entry being assigned is no problem.
    for (auto& entry : copies) entry.second = CopiedArticle(entry.second);
    return true;
}

// Inserts every record read (inside the caller's group: no event is
// processed here).
template <class R>
bool InsertAll(VmxHandle target, const std::vector<std::pair<std::string, R>>& records, int archiveNumber)
{
    // Stops at the first real failure and leaves the undoing to the caller, which then does not
    // commit its group. Duplicates do not stop it.
    for (const auto& [code, record] : records)
        if (!InsertUnlessPresent(target, code, record, archiveNumber)) return false;
    return true;
}

}  // namespace

bool AccountKindCopied(const std::string& kind, const ChartCopyChoice& choice)
{
    // Without the chart the other two choices count for nothing: chart false and customers true
    // still gives false for kind "c".
    if (!choice.chart) return false;
    if (kind == "m" || kind == "cc") return true;
    if (kind == "c") return choice.customers;
    if (kind == "f") return choice.suppliers;
    return false;  // agents and anything else
}

ArticleRecord CopiedArticle(const ArticleRecord& s)
{
    // Only the fields assigned below are carried over; the rest keep the defaults of a new record.
    // A field added to ArticleRecord is not copied until it gets a line here.
    ArticleRecord a;
    a.Code = s.Code;
    a.SupplierCode = s.SupplierCode;
    a.Barcode = s.Barcode;
    a.Description = s.Description;
    a.Category = s.Category;
    a.VatCode = s.VatCode;
    a.Unit = s.Unit;
    a.Reserved8 = s.Reserved8;
    a.Reserved9 = s.Reserved9;
    // 10-24 start again from 0; the last-movement dates read "0".
    a.LastPurchaseDate = "0";
    a.LastSaleDate = "0";
    a.UnitWeight = s.UnitWeight;
    a.SoldQuantityWork = s.SoldQuantityWork;
    a.SoldValueWork = s.SoldValueWork;
    a.ImageFile = s.ImageFile;
    a.Reserved31 = s.Reserved31;
    a.OfferDiscount = s.OfferDiscount;
    a.SecondLineFlag = s.SecondLineFlag;
    a.AlternativeDescription = s.AlternativeDescription;
    a.Reserved35 = s.Reserved35;
    a.FreeField1 = s.FreeField1;
    a.FreeField2 = s.FreeField2;
    // Starts at 1: element 0 of the price lists is not copied and keeps its default.
    for (std::size_t i = 1; i < a.ListPrices.size(); ++i) a.ListPrices[i] = s.ListPrices[i];
    a.InitialValue = 0;
    return a;
}

ChartCopyResult CopyChart(const QString& companyName, const QString& year, const ChartCopyChoice& choice,
                          QString* refusal)
{
    // An empty name and a name that is not found both end with an empty code, and so in
    // ArchivesMissing below.
    QString code;
    if (!companyName.isEmpty() && FindCompanyByName(companyName, code) != VmxStat::Ok) code.clear();
    // The registry's read buffer holds the current company again afterwards.
    ReadCurrentCompanyAgain();
    if (code.isEmpty() || year.isEmpty() || !YearArchivesExist(year, code)) return ChartCopyResult::ArchivesMissing;

    // The target's counter decides and is then set from the copy: nobody
    // may be numbering accounts in the target meanwhile.
    CompanyUseAlone alone({{code, year}});
    // `alone` stays in scope until the function returns, which is after the target's handles have
    // been closed.
    if (!alone.granted()) {
        if (refusal) *refusal = alone.refusal();
        return ChartCopyResult::InUse;
    }

    // The current company and year as they stand at one moment (others may
    // be registering in them): the counter "conto" copied agrees with the
    // accounts copied.
    QStringList sourceSuffixes{QStringLiteral("pr")};
    // `pr` is always in the snapshot, the others only when chosen: articles alone give `pr` and
    // `ma`.
    if (choice.chart) sourceSuffixes << QStringLiteral("pc");
    if (choice.articles) sourceSuffixes << QStringLiteral("ma");
    std::vector<std::string> sources;
    for (const QString& suffix : sourceSuffixes) sources.push_back(EngineName(ArchiveFileName(suffix)));
    WorkCopyFolder snapshot;
    auto snapshotName = [&](const QString& suffix) {
        // Same file name as the live archive, but in the snapshot's folder.
        return EngineName(QDir(snapshot.path()).filePath(QFileInfo(ArchiveFileName(suffix)).fileName()));
    };
    // The engine's copy is a long call on closed archives: beside a window
    // kept alive (common/StayAlive.h).
    const std::string snapshotFolder = EngineName(snapshot.path());
    // Starts as an error, so a work folder that could not be made takes the same failure path as a
    // failed snapshot.
    VmxStatus taken = VmxStat::DiskError;
    if (snapshot.isValid()) RunBeside([&] { taken = VmxSnapshot(sources, snapshotFolder); });
    ArchiveStatus = taken;
    ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, kCopyWalkPosition);
    if (ArchiveStatus != VmxStat::Ok) return ChartCopyResult::Failed;

    VmxHandle targetPr = 0, targetPc = 0, targetMa = 0;
    VmxHandle sourcePr = 0, sourcePc = 0, sourceMa = 0;
    auto openSource = [&](const QString& suffix, int archiveNumber, VmxHandle& handle) {
        ArchiveStatus = VmxOpen(snapshotName(suffix), 0, 3, handle, ArchivePassword);
        ReportArchiveError(ArchiveOp::Open, archiveNumber, kCopyTargetOpenPosition);
        return ArchiveStatus == VmxStat::Ok;
    };
    // Stays Failed unless the counter check or a successful commit changes it, so each step below
    // only has to clear `ok`.
    ChartCopyResult result = ChartCopyResult::Failed;
    CounterRecord targetConto, currentConto;
    // Each && step runs only if the one before succeeded. The target's `pr` is opened even for
    // articles alone, as the group below always includes it.
    bool ok = OpenTarget(QStringLiteral("pr"), year, code, CounterRecord::kArchiveNumber, targetPr) &&
              ReadConto(targetPr, targetConto);
    // A counter of 50 goes on, 51 stops. The refusal also holds back the articles when both are
    // chosen; articles alone are not subject to it.
    if (ok && choice.chart && targetConto.Value > 50) {
        ok = false;
        result = ChartCopyResult::AccountsEntered;
    }
    if (ok && choice.chart)
        ok = openSource(QStringLiteral("pr"), CounterRecord::kArchiveNumber, sourcePr) &&
             ReadConto(sourcePr, currentConto) &&
             openSource(QStringLiteral("pc"), AccountRecord::kArchiveNumber, sourcePc) &&
             OpenTarget(QStringLiteral("pc"), year, code, AccountRecord::kArchiveNumber, targetPc);
    if (ok && choice.articles)
        ok = OpenTarget(QStringLiteral("ma"), year, code, ArticleRecord::kArchiveNumber, targetMa) &&
             openSource(QStringLiteral("ma"), ArticleRecord::kArchiveNumber, sourceMa);
    // Everything to copy is read first, the window kept alive between the
    // records; the group that writes it turns no event loop.
    std::vector<std::pair<std::string, AccountRecord>> accounts;
    std::vector<std::pair<std::string, ArticleRecord>> articles;
    if (ok && choice.chart) ok = ReadAccounts(sourcePc, choice, accounts);
    if (ok && choice.articles) ok = ReadArticles(sourceMa, articles);
    if (ok) {
        // Lists just the target handles opened above. The group ends with this block, before any
        // of them is closed; left without a commit, it leaves the target unchanged.
        std::vector<VmxHandle> handles{targetPr};
        if (choice.chart) handles.push_back(targetPc);
        if (choice.articles) handles.push_back(targetMa);
        VmxGroup group(handles);
        ArchiveStatus = group.Status();
        ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, kCopyGroupPosition);
        ok = ArchiveStatus == VmxStat::Ok;
        if (ok && choice.chart) {
            ok = InsertAll(targetPc, accounts, AccountRecord::kArchiveNumber);
            if (ok) {
                // Keeps the target's own counter record and changes only its value: with 12 in the
                // target and 340 in the current year, the target goes on from 340.
                CounterRecord conto = targetConto;
                conto.Value = currentConto.Value;
                ArchiveStatus = VmxPut(targetPr, "conto", conto, VmxMode::Replace);
                ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, kCopyCounterWritePosition);
                ok = ArchiveStatus == VmxStat::Ok;
            }
        }
        if (ok && choice.articles) ok = InsertAll(targetMa, articles, ArticleRecord::kArchiveNumber);
        if (ok) {
            ArchiveStatus = group.Commit();
            ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, kCopyGroupPosition);
            ok = ArchiveStatus == VmxStat::Ok;
        }
        // Copied is reported only after the commit has succeeded.
        if (ok) result = ChartCopyResult::Copied;
    }
    // Each close of a target overwrites ArchiveStatus, so the status of the work itself is set
    // aside and put back.
    const int status = ArchiveStatus;
    CloseTarget(targetPc, AccountRecord::kArchiveNumber);
    CloseTarget(targetPr, CounterRecord::kArchiveNumber);
    CloseTarget(targetMa, ArticleRecord::kArchiveNumber);
    // These handles are on the snapshot's files, not on live archives, so their closing is not
    // reported. They are closed while `snapshot` still exists.
    for (VmxHandle h : {sourcePr, sourcePc, sourceMa})
        if (IsArchiveOpen(h)) VmxClose(h);
    ArchiveStatus = status;
    return result;
}

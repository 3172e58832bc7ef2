#include "archive/LockSet.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/LockWaitTold.h"
#include "common/RunState.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace {

// The archives in the order, by suffix.
constexpr std::pair<const char*, LockRank> kRanked[] = {
    {"pr", LockRank::Counter},       {"xx", LockRank::Document},
    {"ma", LockRank::Article},       {"civa", LockRank::VatCode},
    {"cpag", LockRank::PaymentCondition}, {"pc", LockRank::Account},
    {"cc", LockRank::BankAccount},
};

// How many times a take() that met a wait too long while holding others
// lets go and tries again before it answers LockCycle.
constexpr int kTakeTries = 5;

const bool kRanksInstalled = [] {
    VmxSetLockRanks(&LockRankOfArchive);
    return true;
}();

bool SortsBefore(const LockSet::Lock& a, const LockSet::Lock& b)
{
    return std::make_tuple(int(a.rank), !a.whole, std::cref(a.key)) <
           std::make_tuple(int(b.rank), !b.whole, std::cref(b.key));
}

void Let(const LockSet::Lock& l)
{
    if (l.whole)
        VmxUnlockArchive(l.handle);
    else
        VmxUnlock(l.handle, l.key);
}

// How many times a take() that met another process's long step lets go,
// waits for that lock holding nothing and tries again (each wait lasts as
// the other's step does, and the operator may give it up).
constexpr int kLongStepWaits = 20;

bool SameLock(const LockSet::Lock& a, const LockSet::Lock& b)
{
    return a.handle == b.handle && a.whole == b.whole && a.key == b.key;
}

// `locks` in the order, each once.
std::vector<LockSet::Lock> SortedDistinct(std::vector<LockSet::Lock> locks)
{
    std::sort(locks.begin(), locks.end(), SortsBefore);
    locks.erase(std::unique(locks.begin(), locks.end(), SameLock), locks.end());
    return locks;
}

// What the operator is told of the lock a take() could not have.
QString g_lockMet;

QString LockMetText(const LockSet::Lock& l, bool longStep)
{
    const auto named = [&](const char* prefix) {
        QString key = QString::fromStdString(l.key);
        const QString p = QString::fromLatin1(prefix);
        if (key.startsWith(p)) key = key.mid(p.size());
        return key.trimmed();
    };
    switch (l.rank) {
    case LockRank::Counter:
        return QStringLiteral("il contatore «%1» è in uso su un'altra postazione").arg(named(""));
    case LockRank::Document:
        return QStringLiteral("il documento è in uso su un'altra postazione");
    case LockRank::Article:
        if (l.whole) return QStringLiteral("gli articoli sono in aggiornamento su un'altra postazione");
        return QStringLiteral("l'articolo %1 è in uso su un'altra postazione").arg(named(""));
    case LockRank::VatCode:
        if (l.whole || longStep) return QStringLiteral("la tabella IVA è in registrazione su un'altra postazione");
        return QStringLiteral("il codice IVA «%1» è in uso su un'altra postazione").arg(named("codice "));
    case LockRank::PaymentCondition:
        return QStringLiteral("la condizione di pagamento «%1» è in uso su un'altra postazione")
            .arg(named("condizione "));
    case LockRank::Account:
        return QStringLiteral("il conto %1 è in uso su un'altra postazione").arg(named(""));
    case LockRank::BankAccount:
        return QStringLiteral("il conto corrente %1 è in uso su un'altra postazione").arg(named(""));
    case LockRank::Alone:
        return QStringLiteral("gli stessi dati sono in uso su un'altra postazione");
    }
    return {};
}

void NoteLockMet(const LockSet::Lock& l, bool longStep)
{
    g_lockMet = LockMetText(l, longStep);
}

// What the holder of a lock marked for a long step does, after "un'altra
// postazione sta ".
QString LongStepWords(int step)
{
    switch (LongStepKind(step)) {
    case LongStepKind::VatTableSave: return QStringLiteral("registrando la tabella dei codici IVA");
    case LongStepKind::RegisterFinalPrint: return QStringLiteral("registrando la stampa definitiva dei registri IVA");
    case LongStepKind::FinalSettlement: return QStringLiteral("registrando la liquidazione IVA definitiva");
    case LongStepKind::Unnamed: break;
    }
    return QStringLiteral("registrando");
}

// A pause of 50 to 300 ms, different on each workstation, so that two
// that let go at once do not meet again at once.
void PauseBeforeTryingAgain()
{
    static std::minstd_rand random(std::random_device{}());
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + int(random() % 250)));
}

// After a long step met, or a lock held past the bound: waits for `met`
// holding nothing of the set (as any wait, the wait window and its
// "Annulla" among it), then lets go of it at once so that the set takes
// everything again in order. A wait cut again (this process holds locks
// outside the set) pauses and lets the set try.
VmxStatus WaitHoldingNothing(const LockSet::Lock& met, int timeoutMs)
{
    const VmxStatus s =
        met.whole ? VmxLockArchiveWait(met.handle, timeoutMs) : VmxLockWait(met.handle, met.key, timeoutMs);
    if (s == VmxStat::Ok) {
        Let(met);
        return s;
    }
    if (s == VmxStat::LockCycle || s == VmxStat::LongStep || s == VmxStat::HeldElsewhere) {
        PauseBeforeTryingAgain();
        return VmxStat::Ok;
    }
    return s;
}

}  // namespace

QString TakeLockMetText()
{
    return std::exchange(g_lockMet, {});
}

QString LockWaitText(const LockSet::Lock& l, std::chrono::steady_clock::time_point since)
{
    const int step = VmxLongStepHeld(l.handle, l.whole ? std::string() : l.key, l.whole);
    const long long waitedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
    if (step >= 0) {
        // A step the holder named: past the short bound, with the seconds.
        if (waitedMs < VmxHeldLockWaitBound()) return QStringLiteral("un'altra postazione sta %1\u2026").arg(LongStepWords(step));
        const long long seconds = std::max(1LL, waitedMs / 1000);
        return QStringLiteral("un'altra postazione sta %1 da %2\u2026")
            .arg(LongStepWords(step), seconds == 1 ? QStringLiteral("1 secondo") : QStringLiteral("%1 secondi").arg(seconds));
    }
    // Within the bound the holder is taken to be registering, as usual.
    if (waitedMs < VmxHeldLockWaitBound()) return {};
    const long long seconds = std::max(1LL, waitedMs / 1000);
    return LockMetText(l, false) + (seconds == 1 ? QStringLiteral(" da 1 secondo.")
                                                 : QStringLiteral(" da %1 secondi.").arg(seconds));
}

QString EngineBusyWaitText(const std::string& archiveFileName, int elapsedMs)
{
    const ArchiveSpec* spec = ArchiveSpecOfFileName(QString::fromStdString(archiveFileName));
    const QString name = spec ? ArchiveNameOf(spec->number) : QString();
    if (elapsedMs < VmxHeldLockWaitBound()) {
        if (name.isEmpty()) return QStringLiteral("un'altra postazione sta registrando\u2026");
        return QStringLiteral("un'altra postazione sta registrando nell'archivio «%1»\u2026").arg(name);
    }
    const int seconds = std::max(1, elapsedMs / 1000);
    const QString since =
        seconds == 1 ? QStringLiteral(" da 1 secondo.") : QStringLiteral(" da %1 secondi.").arg(seconds);
    if (name.isEmpty()) return QStringLiteral("gli archivi sono in uso su un'altra postazione") + since;
    return QStringLiteral("l'archivio «%1» è in uso su un'altra postazione").arg(name) + since;
}

void LockSet::markLongStep(bool on, LongStepKind what)
{
    std::vector<VmxHandle> handles;
    for (const Lock& l : m_held)
        if (std::find(handles.begin(), handles.end(), l.handle) == handles.end()) handles.push_back(l.handle);
    for (const VmxHandle h : handles) VmxMarkLongStep(h, on, int(what));
}

void LockSet::tellWaitFor(const Lock& l, LockWaitTold& told)
{
    if (!SameLock(l, m_waitedFor) || m_waitedFor.handle == 0) {
        m_waitedFor = l;
        m_waitedSince = std::chrono::steady_clock::now();
    }
    told.tell([l, since = m_waitedSince] { return LockWaitText(l, since); });
}

int LockRankOfArchive(const std::string& engineName)
{
    (void)kRanksInstalled;
    const std::string_view name(engineName);
    const std::size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    for (const auto& [suffix, rank] : kRanked) {
        const std::string_view s(suffix);
        if (base.size() >= s.size() && base.substr(base.size() - s.size()) == s) return int(rank);
    }
    return -1;
}

void LockSet::add(VmxHandle handle, LockRank rank, const std::string& key)
{
    m_pending.push_back(Lock{handle, rank, false, key});
}

void LockSet::addWhole(VmxHandle handle, LockRank rank)
{
    m_pending.push_back(Lock{handle, rank, true, {}});
}

VmxStatus LockSet::takeInOrder(const std::vector<Lock>& locks, int timeoutMs, LockWaitTold& told)
{
    for (const Lock& l : locks) {
        // A lock its handle already holds belongs to whoever took it first
        // (a registration's set, round a step that takes its own): this set
        // neither takes it again nor lets it go.
        if (VmxHandleHolds(l.handle, l.whole ? std::string() : l.key)) continue;
        tellWaitFor(l, told);
        const VmxStatus s =
            l.whole ? VmxLockArchiveWait(l.handle, timeoutMs) : VmxLockWait(l.handle, l.key, timeoutMs);
        if (s != VmxStat::Ok) {
            m_met = l;
            return s;
        }
        m_held.push_back(l);
    }
    return VmxStat::Ok;
}

VmxStatus LockSet::take(int timeoutMs)
{
    // The waits of this take are one wait for the operator, told as what
    // they wait for.
    LockWaitTold told;
    m_waitedFor = Lock{};
    const std::vector<Lock> asked = SortedDistinct(std::exchange(m_pending, {}));
    const std::size_t before = m_held.size();
    VmxStatus s = takeInOrder(asked, timeoutMs, told);
    bool metLongStep = s == VmxStat::LongStep;
    const auto heldLong = [](VmxStatus st) { return st == VmxStat::LongStep || st == VmxStat::HeldElsewhere; };
    for (int cycles = 1, longWaits = 0;
         (s == VmxStat::LockCycle && cycles < kTakeTries) || (heldLong(s) && longWaits < kLongStepWaits);) {
        // Another workstation waits for what this set holds, or holds long
        // what it asked (a long step, or a holder that works on or stopped):
        // all of it goes, and is asked again in order.
        std::vector<Lock> all = m_held;
        all.insert(all.end(), asked.begin(), asked.end());
        all = SortedDistinct(std::move(all));
        const Lock met = m_met;
        release();
        // Locks an earlier take() gave are gone for a while: what the caller
        // read under them may have changed meanwhile.
        if (before > 0) m_letGoOfEarlier = true;
        if (s == VmxStat::LockCycle) {
            ++cycles;
            PauseBeforeTryingAgain();
        } else {
            ++longWaits;
            tellWaitFor(met, told);
            s = WaitHoldingNothing(met, timeoutMs);
            if (s != VmxStat::Ok) break;
        }
        s = takeInOrder(all, timeoutMs, told);
        metLongStep = metLongStep || s == VmxStat::LongStep;
        if (s == VmxStat::Ok) return s;
    }
    if (s != VmxStat::Ok) {
        if (s == VmxStat::LockCycle || heldLong(s)) NoteLockMet(m_met, metLongStep);
        // What this take() took goes again; what was held before stays
        // (unless a try let it go: the caller stops on the status anyway).
        while (m_held.size() > before) {
            Let(m_held.back());
            m_held.pop_back();
        }
    }
    return s;
}

void LockSet::release()
{
    const int status = ArchiveStatus;
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) Let(*it);
    m_held.clear();
    m_pending.clear();
    ArchiveStatus = status;
}

// ------------------------------------------------------ VAT codes

std::string VatCodeLockKey(const std::string& code)
{
    return "codice " + QString::fromStdString(code).trimmed().toUpper().toStdString();
}

std::vector<std::string> DistinctVatCodes(const std::vector<std::string>& codes)
{
    std::vector<std::string> out;
    for (const std::string& c : codes) {
        const std::string code = QString::fromStdString(c).trimmed().toUpper().toStdString();
        if (code.empty()) continue;
        if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
    }
    std::sort(out.begin(), out.end());
    return out;
}

VatCodeLocks::VatCodeLocks(const std::vector<std::string>& codes) : VatCodeLocks(codes, m_locks) {}

VatCodeLocks::VatCodeLocks(const std::vector<std::string>& codes, LockSet& into)
{
    const std::vector<std::string> distinct = DistinctVatCodes(codes);
    if (distinct.empty()) return;
    m_status = VmxOpen(EngineName(ArchiveFileName(QString::fromLatin1(VatCodeRecord::kSuffix))), 0, 3, m_civa,
                       ArchivePassword);
    if (m_status != VmxStat::Ok) {
        // No table at all: nothing to keep out, nothing to look up.
        if (m_status == VmxStat::FileMissing) m_status = VmxStat::Ok;
        m_civa = 0;
        return;
    }
    for (const std::string& code : distinct) into.add(m_civa, LockRank::VatCode, VatCodeLockKey(code));
    m_status = into.take();
}

VatCodeLocks::~VatCodeLocks()
{
    if (m_civa == 0) return;
    m_locks.release();
    VmxClose(m_civa);
}

// ---------------------------------------------- payment conditions

std::string PaymentConditionLockKey(const QString& description)
{
    return "condizione " + description.toStdString();
}

PaymentConditionLock::PaymentConditionLock(const QString& description) : PaymentConditionLock(description, m_locks)
{
}

PaymentConditionLock::PaymentConditionLock(const QString& description, LockSet& into) : m_description(description)
{
    if (description.isEmpty()) return;
    m_status = VmxOpen(EngineName(ArchiveFileName(QString::fromLatin1(PaymentConditionRecord::kSuffix))), 0, 3,
                       m_cpag, ArchivePassword);
    if (m_status != VmxStat::Ok) {
        // No table at all: nothing to keep out (the due dates' own read of
        // the condition reports it).
        if (m_status == VmxStat::FileMissing) m_status = VmxStat::Ok;
        m_cpag = 0;
        return;
    }
    into.add(m_cpag, LockRank::PaymentCondition, PaymentConditionLockKey(description));
    m_status = into.take();
}

PaymentConditionLock::~PaymentConditionLock()
{
    if (m_cpag == 0) return;
    m_locks.release();
    VmxClose(m_cpag);
}

bool PaymentConditionLock::stillThere(VmxStatus& failed) const
{
    if (m_description.isEmpty() || m_cpag == 0) return true;
    const ArchiveRead<PaymentConditionRecord> read = PaymentConditionByDescription(m_cpag, m_description);
    if (read.found()) return true;
    if (read.status != VmxStat::NotFound) {
        failed = read.status;
        return true;
    }
    return false;
}

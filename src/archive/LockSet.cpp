#include "archive/LockSet.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"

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

// A pause of 50 to 300 ms, different on each workstation, so that two
// that let go at once do not meet again at once.
void PauseBeforeTryingAgain()
{
    static std::minstd_rand random(std::random_device{}());
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + int(random() % 250)));
}

}  // namespace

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

VmxStatus LockSet::takeInOrder(const std::vector<Lock>& locks)
{
    for (const Lock& l : locks) {
        const VmxStatus s = l.whole ? VmxLockArchiveWait(l.handle) : VmxLockWait(l.handle, l.key);
        if (s != VmxStat::Ok) return s;
        m_held.push_back(l);
    }
    return VmxStat::Ok;
}

VmxStatus LockSet::take()
{
    std::vector<Lock> asked = std::exchange(m_pending, {});
    std::sort(asked.begin(), asked.end(), SortsBefore);
    asked.erase(std::unique(asked.begin(), asked.end(),
                            [](const Lock& a, const Lock& b) {
                                return a.handle == b.handle && a.whole == b.whole && a.key == b.key;
                            }),
                asked.end());
    const std::size_t before = m_held.size();
    VmxStatus s = takeInOrder(asked);
    for (int tries = 1; s == VmxStat::LockCycle && tries < kTakeTries; ++tries) {
        // Another workstation may wait for what this set holds: all of it
        // goes, and is asked again in order.
        std::vector<Lock> all = m_held;
        all.insert(all.end(), asked.begin(), asked.end());
        std::sort(all.begin(), all.end(), SortsBefore);
        all.erase(std::unique(all.begin(), all.end(),
                              [](const Lock& a, const Lock& b) {
                                  return a.handle == b.handle && a.whole == b.whole && a.key == b.key;
                              }),
                  all.end());
        release();
        PauseBeforeTryingAgain();
        s = takeInOrder(all);
        if (s == VmxStat::Ok) return s;
    }
    if (s != VmxStat::Ok) {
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

VatCodeLocks::VatCodeLocks(const std::vector<std::string>& codes)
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
    for (const std::string& code : distinct) m_locks.add(m_civa, LockRank::VatCode, VatCodeLockKey(code));
    m_status = m_locks.take();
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

PaymentConditionLock::PaymentConditionLock(const QString& description) : m_description(description)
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
    m_locks.add(m_cpag, LockRank::PaymentCondition, PaymentConditionLockKey(description));
    m_status = m_locks.take();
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

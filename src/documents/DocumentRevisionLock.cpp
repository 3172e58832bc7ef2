#include "documents/DocumentRevisionLock.h"

#include <set>

#include "archive/Archives.h"

namespace {

// The engine's record locks are re-entrant within a process, so the keys held
// by the windows of this process are kept here as well.
std::set<QString>& KeysHeldHere()
{
    static std::set<QString> keys;
    return keys;
}

}  // namespace

DocumentRevisionLock::~DocumentRevisionLock()
{
    Release();
}

bool DocumentRevisionLock::Take(const QString& documentKey)
{
    if (Holds(documentKey)) return true;
    Release();
    if (documentKey.isEmpty() || KeysHeldHere().count(documentKey)) return false;
    VmxHandle h = 0;
    if (VmxOpen(EngineName(ArchiveFileName(QStringLiteral("xx"))), 0, 3, h, ArchivePassword) != VmxStat::Ok)
        return false;
    // The hold lasts while the operator revises: the window's messages are
    // shown under it (another workstation's revision is refused at once).
    VmxMarkHold(h);
    // Tried once, never waited for, and held while the operator works: no LockSet.
    if (VmxLock(h, documentKey.toStdString()) != VmxStat::Ok) {
        VmxClose(h);
        return false;
    }
    handle_ = h;
    open_ = true;
    key_ = documentKey;
    KeysHeldHere().insert(documentKey);
    return true;
}

void DocumentRevisionLock::Release()
{
    if (!open_) return;
    VmxUnlock(handle_, key_.toStdString());
    VmxClose(handle_);
    KeysHeldHere().erase(key_);
    open_ = false;
    key_.clear();
}

bool DocumentRevisionLock::HeldElsewhere(VmxHandle xx, const QString& documentKey)
{
    if (KeysHeldHere().count(documentKey)) return true;
    const std::string key = documentKey.toStdString();
    // A try that tells whether the key is held, let go at once: no LockSet.
    if (VmxLock(xx, key) != VmxStat::RecordLocked) {
        VmxUnlock(xx, key);
        return false;
    }
    return true;
}

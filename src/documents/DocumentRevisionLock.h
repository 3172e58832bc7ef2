#pragma once
// The hold a revision window keeps on one issued document from its load to
// its registration, so that two workstations (or two windows) never revise
// the same document at once. The lock is the engine's record lock on the
// document's primary key, taken on a handle of `xx` that the hold opens for
// itself: closing the window, clearing it or a crash of the process frees it.

#include <QString>

#include "isam/vmx.h"

class DocumentRevisionLock {
public:
    DocumentRevisionLock() = default;
    ~DocumentRevisionLock();
    DocumentRevisionLock(const DocumentRevisionLock&) = delete;
    DocumentRevisionLock& operator=(const DocumentRevisionLock&) = delete;

    // Takes the document with this eight-digit primary key, letting go of the
    // one held before. False when another process or another window of this
    // process holds it, or `xx` cannot be opened; nothing is held then.
    bool Take(const QString& documentKey);

    // Lets the document go (harmless when nothing is held).
    void Release();

    bool Holds(const QString& documentKey) const { return open_ && key_ == documentKey; }
    const QString& HeldKey() const { return key_; }

    // Whether the document with this primary key is held for revision by
    // another window of this process or by another process, asked without
    // waiting on the caller's handle `xx` (a registration never holds a
    // document's key, a revision holds it while the operator works).
    static bool HeldElsewhere(VmxHandle xx, const QString& documentKey);

private:
    VmxHandle handle_ = 0;
    bool open_ = false;
    QString key_;
};

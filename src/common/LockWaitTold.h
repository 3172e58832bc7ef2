#pragma once
// What a wait for another workstation's lock waits for, told by the one that
// waits (archive/LockSet.h) to the wait window (common/LockWaitWindow.h).
//
// While an object lives on the window's thread, the waits made there are
// one wait for the operator: the wait window, once shown, stays up from one
// to the next (a set of locks that lets go of everything and waits again)
// and closes with the object; after "In attesa: " it says what `tell` last
// gave, asked again at each tick (so the seconds of a lock held elsewhere
// go on). The innermost object tells. On another thread, or inside the
// processing of events of a wait in progress, it does nothing.
#include <QString>

#include <functional>

class LockWaitTold {
public:
    LockWaitTold();
    ~LockWaitTold();
    LockWaitTold(const LockWaitTold&) = delete;
    LockWaitTold& operator=(const LockWaitTold&) = delete;

    // What the waits from now on wait for, in the operator's words, as
    // "il codice IVA «22» è in uso su un'altra postazione da 15 secondi." or
    // "un'altra postazione sta registrando la tabella dei codici IVA…";
    // empty (or no call): "un'altra postazione sta registrando…".
    void tell(std::function<QString()> what);
    const std::function<QString()>& what() const { return m_what; }

private:
    bool m_counted = false;
    std::function<QString()> m_what;
};

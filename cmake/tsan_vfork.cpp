// Linked into every program of the ThreadSanitizer build only
// (-DZUNDO_SANITIZE=thread).
//
// Qt starts a child process (QProcess) through glibc's clone() with vfork's
// flags: the child shares the parent's memory (CLONE_VM) while the parent
// waits for its exec (CLONE_VFORK). clang 14's ThreadSanitizer intercepts
// clone() as if it were a fork: the child, running in the parent's memory,
// re-attaches the parent's own bookkeeping of the thread, and the parent
// then stops on the runtime's check "!thr->slot" as soon as it resumes.
// The runtime treats vfork() itself as a fork, for the same reason; this
// does the same for clone(): the child gets a copy of the memory instead
// of the parent's, and runs on a stack of that copy (Qt's stack of 4 KiB
// would not hold the runtime's work in the child). The parent still waits
// for the child's exec, and what the child does is unchanged.
#include <linux/sched.h>
#include <sys/types.h>

#include <cstddef>

// The runtime's own clone (compiler-rt, tsan_interceptors_posix.cpp).
extern "C" int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, int* parentTid,
                                   void* tls, pid_t* childTid);

namespace {
// Each child writes only its own copy of it; the parent never does.
alignas(64) char childStack[256 * 1024];
}  // namespace

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, int* parentTid, void* tls,
                     pid_t* childTid)
{
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK)) {
        flags &= ~CLONE_VM;
        stack = childStack + sizeof childStack;
    }
    return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
}

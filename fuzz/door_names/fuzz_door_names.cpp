// The door's handling of names, as a record, a journal or a setting hands
// them over: whatever the bytes, nothing outside the folder is read,
// written or removed, no link is followed and no FIFO waited on; a name the
// door takes is a plain name of its folder; a file with a name elsewhere
// never takes a name by a settling.
#include "fuzz_support.h"
#include "isam/file_door.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// top/data (the folder the door opens, holding a folder "sub", a link
// "link" to the outside and a FIFO "fifo") and top/outside/canary.
struct Scratch {
    std::string top, data, canary;
    Scratch()
    {
        char pattern[] = "/tmp/fuzz-door-XXXXXX";
        top = ::mkdtemp(pattern);
        data = top + "/data";
        ::mkdir(data.c_str(), 0777);
        ::mkdir((data + "/sub").c_str(), 0777);
        ::mkdir((top + "/outside").c_str(), 0777);
        canary = top + "/outside/canary";
        std::ofstream(canary) << "canary";
        ::symlink((top + "/outside").c_str(), (data + "/link").c_str());
        ::mkfifo((data + "/fifo").c_str(), 0666);
    }
    bool CanaryWhole() const
    {
        std::ifstream in(canary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        struct stat st {};
        return text == "canary" && ::lstat((top + "/outside").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static const Scratch scratch;
    const std::string name(reinterpret_cast<const char*>(bytes), size);
    const bool plain = DoorIsPlainName(name);
    DoorFolder data = DoorOpenFolder(scratch.data, "", nullptr);
    if (!data.valid()) std::abort();

    std::string folders, last;
    if (DoorSplit(scratch.data, scratch.data + "/" + name, &folders, &last) && !DoorIsPlainName(last)) std::abort();

    DoorRefusal why;
    // A folder reached is one beneath the root: never the outside.
    const DoorFolder reached = DoorOpenFolder(scratch.data, name, &why, false);
    if (reached.valid()) {
        struct stat st {}, outside {};
        ::fstat(reached.fd(), &st);
        ::stat((scratch.top + "/outside").c_str(), &outside);
        if (st.st_ino == outside.st_ino && st.st_dev == outside.st_dev) std::abort();
    }
    std::string read;
    if (DoorReadWhole(data, name, &read, 1 << 16, &why) && (!plain || read == "canary")) std::abort();
    if (!plain && why.fault != DoorFault::NotPlainName) std::abort();
    // Written and removed again: only ever a plain file of the folder itself.
    if (DoorWriteWhole(data, name, "x", &why)) {
        if (!plain || DoorKindOf(data, name) != DoorKind::File) std::abort();
        if (!DoorRemove(data, name, &why)) std::abort();
    }
    if (plain && name != "sub" && name != "link" && name != "fifo") DoorRemoveFolder(data, name, &why);
    // A file of the outside linked under the door's second name of a name
    // that stands nowhere: a settling leaves it there, never gives it the
    // name.
    const std::string coming = std::string(kDoorSecondName) + "new." + name;
    if (plain && DoorIsPlainName(coming) && DoorKindOf(data, name) == DoorKind::Missing &&
        ::linkat(AT_FDCWD, scratch.canary.c_str(), data.fd(), coming.c_str(), 0) == 0) {
        if (DoorSettle(data, name) || DoorKindOf(data, name) != DoorKind::Missing) std::abort();
        if (DoorLinkLeftFor(data, name) != coming) std::abort();
        ::unlinkat(data.fd(), coming.c_str(), 0);
    }
    if (!scratch.CanaryWhole()) std::abort();
    return 0;
}

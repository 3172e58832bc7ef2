#pragma once
// A share as offices have one, made by the test itself: a FUSE passthrough
// mount (bindfs) of a folder of the test's own. Like NFS it refuses
// renameat2's flags, keeps a file unlinked while open under a hidden name,
// and (by default) caches the attributes of each name, the link count
// included, for a second. Needs only /dev/fuse and bindfs: where either is
// missing or the mount fails, `mounted()` is false and `why()` says why;
// the test skips, saying so (GTEST_SKIP), and never passes in its place.
// Unmounted (lazily, bounded) when it goes.
#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testsupport {

enum class ShareCache {
    Kept,  // bindfs's default: attributes cached for a second
    None,  // attr_timeout=0, entry_timeout=0: every look goes to the folder
};

inline const char* ShareCacheName(ShareCache cache)
{
    return cache == ShareCache::Kept ? "attribute_cache" : "no_attribute_cache";
}

// Who reaches the share: the user who mounted it alone, or every user of
// the machine (a test run as root with users of a group of its own: the
// share checks each one's rights as the folder gives them).
enum class ShareUsers { Mounter, Everyone };

class FuseShare {
public:
    FuseShare(const std::string& name, ShareCache cache, ShareUsers users = ShareUsers::Mounter)
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_why = "/dev/fuse is missing or cannot be used: the share is not tried";
            return;
        }
        if (std::system("command -v bindfs >/dev/null 2>&1") != 0) {
            m_why = "bindfs is not installed (scripts/deps.sh): the share is not tried";
            return;
        }
        // A folder of its own for each kind of share: the instances of a
        // test with and without the cache never meet at one mount.
        const std::string top = FreshFolder(name + (cache == ShareCache::None ? "-sans-cache" : "-cache"));
        m_backing = top + "backing";
        m_path = top + "share";
        if (::mkdir(m_backing.c_str(), 0777) != 0 || ::mkdir(m_path.c_str(), 0777) != 0) {
            m_why = "the share's folders cannot be made";
            return;
        }
        const std::string options =
            cache == ShareCache::None ? " -o attr_timeout=0,entry_timeout=0,negative_timeout=0" : "";
        // bindfs returns once the mount stands; bounded all the same.
        const std::string reach = users == ShareUsers::Everyone ? " -o allow_other" : " --no-allow-other";
        const std::string command = "timeout 30 bindfs" + reach + options + " '" + m_backing + "' '" + m_path +
                                    "' >/dev/null 2>&1";
        m_tried = true;
        if (std::system(command.c_str()) != 0 || !OnAMountOfItsOwn()) {
            m_why = "bindfs could not mount " + m_path;
            Unmount();
            return;
        }
        m_mounted = true;
        m_path += '/';
    }
    ~FuseShare() { Unmount(); }
    FuseShare(const FuseShare&) = delete;
    FuseShare& operator=(const FuseShare&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& why() const { return m_why; }
    // The mount's folder, ending with "/".
    const std::string& path() const { return m_path; }

private:
    bool OnAMountOfItsOwn() const
    {
        struct stat mount {}, backing {};
        return ::stat(m_path.c_str(), &mount) == 0 && ::stat(m_backing.c_str(), &backing) == 0 &&
               mount.st_dev != backing.st_dev;
    }
    void Unmount()
    {
        // Once a mount was tried it is undone whatever stat answers (a
        // mount whose folder stat cannot read still stands).
        if (m_path.empty() || !m_tried) return;
        std::string at = m_path;
        if (at.back() == '/') at.pop_back();
        const std::string command = "timeout 30 fusermount -u -z '" + at + "' >/dev/null 2>&1 || timeout 30 fusermount3 -u -z '" +
                                    at + "' >/dev/null 2>&1 || timeout 30 umount -l '" + at + "' >/dev/null 2>&1";
        std::system(command.c_str());
        m_mounted = false;
        m_tried = false;
    }

    std::string m_backing, m_path, m_why;
    bool m_mounted = false;
    bool m_tried = false;
};

}  // namespace testsupport

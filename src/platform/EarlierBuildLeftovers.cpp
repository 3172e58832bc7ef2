/*
 * Clears a folder of files left under tagged names: stale temporaries are removed, and a file kept
 * under an 8-character tag is moved to its plain name where that is vacant, else removed. The
 * folder is listed once, and a journal in that list holds back the steps its completion may need.
 * The paths settled are returned; a step that fails is left out of them.
 */
#include "platform/EarlierBuildLeftovers.h"

#include "isam/file_door.h"
#include "isam/file_write.h"
#include "platform/WholeFileSteps.h"

#include <QDir>

#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

using namespace whole_file;

namespace {

bool IsBase36(std::string_view tag)
{
    if (tag.empty()) return false;
    for (const char c : tag)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}
}  // namespace

QStringList SettleEarlierBuildLeftovers(const QString& folderPath)
{
    QStringList settled;
    SaveFolder at;
    at.path = QDir::cleanPath(folderPath);
    at.folder = OpenFolder(at.path, &at.why);
    if (!at.valid()) return settled;
    std::vector<std::string> names;
    if (!DoorListFiles(at.folder, &names, nullptr, ".")) return settled;
    // Looked for over the whole list first, since a journal may be listed after the files it
    // concerns.
    bool journals = false;
    for (const std::string& name : names) journals = journals || EndsWith(name, ".journal");
    for (const std::string& name : names) {
        if (name.rfind(".zundo-", 0) == 0 || name.size() < 4) continue;
        const bool ofSet = EndsWith(name, ".set.tmp");
        const bool temporary = !ofSet && EndsWith(name, ".tmp");
        // Drops the first character and the ending: ".stock.dat.k3f9a0zz" becomes
        // "stock.dat.k3f9a0zz", which the last dot splits into base "stock.dat" and tag
        // "k3f9a0zz".
        const std::string_view rest =
            std::string_view(name).substr(1, name.size() - 1 - (ofSet ? 8 : temporary ? 4 : 0));
        const size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos || dot == 0) continue;
        const std::string base(rest.substr(0, dot));
        const std::string_view tag = rest.substr(dot + 1);
        if (!IsBase36(tag) || !DoorIsPlainName(base)) continue;
        const QString path = at.PathOf(name);
        if (ofSet || temporary) {
            // One slot of this build's own scheme is no leftover of the
            // build before; the temporaries of a set whose journal waits
            // are its completion's.
            if (temporary && tag.size() == 1 && tag[0] <= '7') continue;
            if (ofSet && journals) continue;
            if (UnheldIn(at.folder, name) && DoorRemove(at.folder, name, nullptr)) settled << path;
            continue;
        }
        // While a set's journal waits, a second name may be what tells its
        // completion where the build before's move stopped (DoorSetComplete).
        if (tag.size() != 8 || journals || !UnheldIn(at.folder, name)) continue;
        struct stat kept {}, under {};
        if (DoorStatOf(at.folder, name, &kept) != 0 || !S_ISREG(kept.st_mode)) continue;
        const bool standing = DoorStatOf(at.folder, base, &under) == 0;
        // With nothing under the plain name, the kept file may be the only copy, so it is moved
        // there and not removed.
        if (!standing) {
            if (DoorMove(at.folder, name, at.folder, base, nullptr)) settled << path;
            continue;
        }
        if (!S_ISREG(under.st_mode)) continue;
        if (DoorRemove(at.folder, name, nullptr)) settled << path;
    }
    // One sync after the loop covers all the moves and removals.
    if (!settled.isEmpty()) DoorSyncFolder(at.folder);
    return settled;
}


// The small files the program reads as markers from the data folder or
// beside it, as anyone could have written them: the data folder's format
// file (".zundo-formato") and the release folder's "versione". Whatever
// their bytes, a format read is one the file names in the program's own
// shape, and what is told of it is a line of text.
#include "archive/FolderFormat.h"
#include "common/RunState.h"
#include "fuzz_support.h"
#include "platform/LiveUpdate.h"
#include "platform/WholeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = fuzzing::FreshScratch();
    DataFolder = folder;
    const QByteArray bytes = fuzzing::Bytes(data, size);
    if (!fuzzing::WriteFile(FolderFormatFileName(), bytes)) std::abort();
    const std::optional<QByteArray> small = ReadSmallPlainFile(FolderFormatFileName());
    if (bytes.size() <= 1024 * 1024 ? small != bytes : small.has_value()) std::abort();
    const FolderFormatRead read = ReadFolderFormat();
    if (read.state == FolderFormatRead::Read) {
        if (read.format < 1 || read.format > 255 || read.version.isEmpty()) std::abort();
        if (!bytes.contains("formato " + QByteArray::number(read.format) + '\n')) std::abort();
    }
    for (const bool hasArchives : {false, true}) {
        const FolderFormatLook look = LookAtFolderFormat(hasArchives, QStringLiteral("8.0.18"));
        if (look.step == FolderFormatLook::Refused && look.message.isEmpty()) std::abort();
    }
    (void)FormatName(read.format, read.version);
    // The same bytes as the release folder's announcement.
    if (!fuzzing::WriteFile(folder + QStringLiteral("versione"), bytes)) std::abort();
    SetLiveUpdateReleaseFolder(folder);
    const QString release = AnnouncedRelease();
    if (release.contains(u'\n')) std::abort();
    (void)IsLaterRelease(release, QStringLiteral("8.0.18"));
    return 0;
}

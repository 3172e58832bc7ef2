// The small files of the shell on a disk that fills up: "rr" and the
// notice markers keep their earlier bytes, no temporary file is left.
#include <gtest/gtest.h>

#include "common/RunState.h"
#include "full_disk.h"
#include "shell/About.h"
#include "shell/Startup.h"
#include "test_support.h"

TEST(ShellFullDisk, SmallFilesKeepTheEarlierBytes)
{
    const QString savedFolder = DataFolder;
    const QString folder = QString::fromStdString(testsupport::FreshFolder("shell-full-disk"));
    DataFolder = folder;
    ASSERT_TRUE(WriteRrFile(folder, "mono"));
    ASSERT_TRUE(WriteNoticeMarker("sugg8.dat", "s"));

    const testsupport::FullDiskCase cases[] = {
        {"rr", folder, 4,
         [&] {
             QString reason;
             return WriteRrFile(folder, "/srv/dati/zundo/", &reason) ? QStringLiteral("scritto") : reason;
         }},
        {"notice marker", folder, 0,
         [] { return WriteNoticeMarker("sugg8.dat", "n") ? QStringLiteral("scritto") : QStringLiteral("non scritto"); },
         "non scritto"},
    };
    for (const testsupport::FullDiskCase& c : cases) testsupport::ExpectSaveFailsWhole(c);
    DataFolder = savedFolder;
}

// The settings files of the article lists on a disk that fills up: the
// earlier settings stay byte for byte, no temporary file is left, the
// reason is given.
#include <gtest/gtest.h>

#include "common/RunState.h"
#include "full_disk.h"
#include "test_support.h"
#include "warehouse/ArticleSearch.h"
#include "warehouse/Articles.h"

TEST(WarehouseFullDisk, SettingsKeepTheEarlierFiles)
{
    const QString savedFolder = DataFolder;
    DataFolder = QString::fromStdString(testsupport::FreshFolder("warehouse-full-disk"));
    ArticleSearchSettings search;
    ASSERT_EQ(WriteArticleSearchSettings(search), QString());
    ASSERT_EQ(WriteArticleListSettings({true, 3}), QString());
    search.fields[0] = !search.fields[0];
    search.priceLists = {4, 5, 6};

    const testsupport::FullDiskCase cases[] = {
        {"ricm.dat and ricm2.dat", DataFolder, 2, [&] { return WriteArticleSearchSettings(search); }},
        {"dati2.dat", DataFolder, 2, [] { return WriteArticleListSettings({false, 12}); }},
    };
    for (const testsupport::FullDiskCase& c : cases) testsupport::ExpectSaveFailsWhole(c);
    DataFolder = savedFolder;
}

// The one whole write of the file layer: its steps, told in order on the
// names they are taken on, all on the folder's descriptor; a write given up
// at any step leaves the earlier file byte for byte and nothing beside it;
// a write named takes the earlier file's bits, and a descriptor kept still
// holds the writer's lock.
#include "isam/file_door.h"
#include "isam/file_write.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace file_write_tests {

namespace fs = std::filesystem;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names of the folder, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DoorWholeWrite, StepsInOrderAndAWriteGivenUpAnywhereLeavesTheEarlierFile)
{
    const std::string top = testsupport::FreshFolder("file_write");
    std::ofstream(top + "target", std::ios::binary) << "earlier";
    ASSERT_EQ(::chmod((top + "target").c_str(), 0640), 0);
    DoorRefusal why;
    const DoorFolder folder = DoorOpenFolder(top, "", &why);
    ASSERT_TRUE(folder.valid());

    // Given up after each step but the last: the earlier file stays, no
    // temporary is left.
    for (int stop = 0; stop < 3; ++stop) {
        SCOPED_TRACE(stop);
        {
            DoorWholeWrite write(folder, "target");
            ASSERT_TRUE(write.Create(&why));
            EXPECT_EQ(write.temporaryName(), DoorTemporaryName("target", 0));
            if (stop >= 1) ASSERT_TRUE(write.Write("new bytes", &why));
            if (stop >= 2) ASSERT_TRUE(write.Sync(&why));
        }
        EXPECT_EQ(Read(top + "target"), "earlier");
        EXPECT_EQ(Names(top), std::vector<std::string>{"target"});
    }

    // Named: the steps told in order, each on its name; the earlier file's
    // bits kept; the descriptor kept still holds the writer's lock.
    std::vector<std::pair<std::string, std::string>> told;
    DoorWholeWrite write(folder, "target", [&](const char* step, const std::string& name) {
        told.emplace_back(step, name);
    });
    int kept = -1;
    ASSERT_TRUE(write.Create(&why) && write.Write("new ", &why) && write.Write("bytes", &why) && write.Sync(&why) &&
                write.Name(&why, true, &kept));
    const std::string temporary = DoorTemporaryName("target", 0);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"create", temporary}, {"write", temporary}, {"write", temporary}, {"sync", temporary}, {"rename", "target"}};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(Read(top + "target"), "new bytes");
    EXPECT_EQ(Names(top), std::vector<std::string>{"target"});
    struct stat st {};
    ASSERT_EQ(::stat((top + "target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_GE(kept, 0);
    EXPECT_TRUE(DoorStillNamed(kept, folder, "target"));
    const int other = ::open((top + "target").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_EQ(DoorLockSeen(other, F_RDLCK), F_WRLCK);
    ::close(other);
    ::close(kept);

    // A folder under the name is refused by the name, nothing made.
    fs::create_directory(top + "folder");
    DoorWholeWrite refused(folder, "folder");
    EXPECT_FALSE(refused.Create(&why));
    EXPECT_EQ(why.fault, DoorFault::NotPlainFile);
    EXPECT_EQ(why.name, "folder");
    EXPECT_EQ(Names(top), (std::vector<std::string>{"folder", "target"}));
}

}  // namespace file_write_tests

// The communication's files on a disk that fills up: the file of the
// communication and the eight files of the saved data keep their earlier
// bytes, no temporary file is left, and "Generazione file" tells why.
#include <gtest/gtest.h>

#include "common/Messages.h"
#include "common/RunState.h"
#include "communication_file_fixture.h"
#include "full_disk.h"
#include "test_support.h"
#include "vatlists/CommunicationFile.h"
#include "vatlists/CommunicationFileActions.h"
#include "vatlists/CommunicationSaveFiles.h"

TEST(CommunicationFullDisk, EverySaveKeepsTheEarlierFiles)
{
    using namespace communication_file_fixture;
    const QString folder = QString::fromStdString(testsupport::FreshFolder("vatlists-full-disk"));
    const QString savedFolder = DataFolder;
    DataFolder = folder;
    const std::vector<QString> codes = {"0", "01", "04", "10", "22", "N1", "RC"};

    // The earlier files: a smaller year written and saved.
    CommunicationData smaller = FixtureYear();
    smaller.fe.resize(1);
    ASSERT_TRUE(WriteCommunicationFile(smaller, folder).written);
    ASSERT_TRUE(SaveCommunication(smaller, codes, folder, "2024", "AB").isEmpty());
    const CommunicationData data = FixtureYear();

    const testsupport::FullDiskCase cases[] = {
        {"communication file", folder, 4096,
         [&] { return WriteCommunicationFile(data, folder).error; }},
        {"Generazione file", folder, 4096,
         [&] {
             ScriptedMessages messages;
             RunCommunicationFileGeneration(data);
             return messages.Texts().join('\n');
         }},
        {"saved data, eight files", folder, 20,
         [&] { return SaveCommunication(data, codes, folder, "2024", "AB"); }},
    };
    for (const testsupport::FullDiskCase& c : cases) testsupport::ExpectSaveFailsWhole(c);
    DataFolder = savedFolder;
}

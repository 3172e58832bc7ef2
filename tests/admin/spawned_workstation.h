#pragma once
// Another workstation that runs work which starts threads of its own (the
// backup's compression and check, the compaction's check, a rebuild beside
// its window): this test program started again (never a fork of it), which
// runs AdminWorkstation.Run with its order in the environment, on the data
// folder of the test that started it. A fork of the test program, which has
// threads of its own (the watchdog's, the toolkit's), must start none under
// ThreadSanitizer, which stops it, and is not checked by it either.
//
// The orders, words split by '|', after the data folder:
//  - "backup|<zip>|<step>": the backup of AB 2017 (as the maintenance
//    fixture makes it) into <zip>, the process killed at its file step
//    <step> (a number counting from 1, or a step's name; 0: never);
//  - "backupwindow|<folder>|<answer>": the backup window's backup of AB 2017
//    into <folder>; the messages shown, one a line, written to <answer>;
//  - "compaction|<phase>|<at>|<step>": the compaction of AB 2017's `xx`,
//    killed where test_compaction.cpp's CompactionKill says;
//  - "rebuild|<go>": the rebuild window's run outside the company, which
//    tells the mark 'r' at its first archive and waits for the file <go>.
#include "test_support.h"

#include <QString>

#include <string>
#include <vector>

namespace admintest {

inline const char* const kWorkstationVariable = "ZUNDO_ADMIN_WORKSTATION";

// Started with `environment` ("NAME=value") added to this program's.
inline testsupport::Workstation StartWorkstation(const QString& folder, const std::string& order,
                                                 std::vector<std::string> environment = {})
{
    environment.push_back(std::string(kWorkstationVariable) + "=" + folder.toStdString() + "|" + order);
    return testsupport::Workstation::Spawn("AdminWorkstation.Run", environment);
}

}  // namespace admintest

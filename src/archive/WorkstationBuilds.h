#pragma once
// The versions' presences: which build of the program each workstation on
// the data folder runs, as it tells it beside its presence in the lock file
// of archive/CompanyUse.h, and the refusals when one writes another format.
#include <QString>

#include <vector>

// The build of a workstation on the data folder, as its presence tells it:
// its name, its version and the format of the data folder's files it
// writes (names of temporaries, journals, turn and lock files). A program
// of the build before records neither name nor version (`earlier`).
struct WorkstationBuild {
    QString name;     // "" when not told
    QString version;  // "" when not told
    int format = 0;
    bool earlier = false;
};

// What this program tells of itself with its presence (EnterInstallation):
// the workstation's name and the program's version. The format is
// kFolderFormat (archive/FolderFormat.h); a test may tell another one, as a
// build of another format would.
void SetWorkstationBuild(const QString& name, const QString& version, int format = 0);

// The other workstations on the data folder whose build writes another
// format than this program (the build before among them, known by the
// presence it holds without any format). Never waits.
std::vector<WorkstationBuild> WorkstationsOfOtherFormat();
// The refusal of a program that comes to the data folder while those
// workstations are on it.
QString OtherFormatEntryRefusal(const std::vector<WorkstationBuild>& others);
// The refusal of a save of `path` while they are (the save gate that
// EnterInstallation installs, platform/WholeFile.h).
QString OtherFormatSaveRefusal(const QString& path, const std::vector<WorkstationBuild>& others);

#pragma once
// The point-of-sale component beside the program: the folder "ComponentePOS"
// of the program folder with the hand-off database "RPTDATA.MDB" (an SQLite
// file), the report folder "Report" and the report manager. The menu offers
// the report manager ("sva5xxx") only when the component is installed.
//
// Also the two ways the shell starts things outside the program: an outside
// program (a command line) and the desktop's opener (files, folders, mail
// links, web pages). Tests install their own.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// 1 when the last CheckPosComponent found the component, else 0.
extern int PosComponentPresent;

// The subfolder "ComponentePOS" of `base` (the name compared without regard
// to case), with a final "/"; "" when `base` has none.
QString FindPosComponentFolder(const QString& base);
// True when `base` holds "ComponentePOS/RPTDATA.MDB" (names compared without
// regard to case). The file is only tested for existence.
bool PosDatabaseExists(const QString& base);

// Sets PosComponentPresent: 1 when the program folder holds the component's
// database or a point-of-sale print command is configured (PosPrintCommand).
// Called when the menus are built. Returns PosComponentPresent == 1.
bool CheckPosComponent();

// The report folder: the program folder's "ComponentePOS/Report".
QString PosReportFolder();
// The report manager's parameter string: " |", the report folder, "|Documenti".
QString PosReportManagerArguments();

// Starts the report manager with its parameter string and the report folder
// as working folder: the command of the parameters when one is set, else the
// component's own "RptManager" when it is there, else the report folder is
// opened with the desktop's opener. A failure is not reported.
void LaunchPosReportManager();

// --- outside programs ---------------------------------------------------------

// Starts `command` (a program, optionally followed by arguments of its own)
// with `arguments` appended and `workingFolder` as working folder, without
// waiting. False when it could not be started (or the command is empty).
bool StartOutsideProgram(const QString& command, const QStringList& arguments,
                         const QString& workingFolder = QString());
using OutsideProgramStarter =
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)>;
// Empty: the default (a detached process).
void SetOutsideProgramStarter(OutsideProgramStarter starter);

// Opens a file, folder, "mailto:" link or web page with the desktop's opener.
bool OpenWithDesktop(const QUrl& url);
using DesktopOpener = std::function<bool(const QUrl& url)>;
// Empty: the default (QDesktopServices).
void SetDesktopOpener(DesktopOpener opener);

#pragma once
// The point-of-sale component in the data folder: the folder "ComponentePOS"
// (archive/PosHandOff.h: PosComponentFolder) with the hand-off database
// "RPTDATA.MDB" (an SQLite file), the report folder "Report" and the report
// manager. The menu offers the report manager ("sva5xxx") only when the
// component is installed.
//
// Also the two ways the shell starts things outside the program: an outside
// program (a command line) and the desktop's opener (files, folders, mail
// links, web pages). Tests install their own.
#include "archive/PosHandOff.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// 1 when the last CheckPosComponent found the component, else 0.
extern int PosComponentPresent;

// Sets PosComponentPresent: 1 when the component's folder holds its
// database (PosDatabaseExists(DataFolder)) or a point-of-sale print command
// is configured (PosPrintCommand). Called when the menus are built, once
// the data folder is known. Returns PosComponentPresent == 1.
bool CheckPosComponent();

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

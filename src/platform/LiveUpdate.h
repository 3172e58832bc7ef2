#pragma once
// Our stand-in for the outside live-update library. There is a newer release
// only when a release folder is configured and announces a release later than
// the installed one; otherwise every question answers "no newer release".
//
// A release folder announces its release in the first line of its file
// "versione" (for example "8.0.19"); the release itself lies in that folder,
// which the "download" opens with the desktop's opener.
#include <QString>
#include <functional>

// The release of this installation, compared with the announced one: the
// program's one version name, written only here (shell/Startup.h's
// kProgramVersion is this), shown in "Informazioni su" and recorded in the
// folder's format file, in the workstation's presence and in the counter
// "versione".
inline constexpr const char* kInstalledRelease = "8.0.19";

// The release folder: the one set here, else the environment variable
// ZUNDO_RELEASE_FOLDER; "" when none is configured.
QString LiveUpdateReleaseFolder();
// "" returns to the environment variable.
void SetLiveUpdateReleaseFolder(const QString& folder);

// The release the folder announces; "" when no folder is configured, it does
// not exist or its "versione" cannot be read.
QString AnnouncedRelease();

// True when `candidate` ("8.0.19") is a later release than `current`; false
// for a text that is not a release number.
bool IsLaterRelease(const QString& candidate, const QString& current);

// The check call of the start-up: `mode` 0 answers 1 when a newer release can
// be downloaded, else 0; `mode` -1 starts the download (opens the release
// folder) and answers 1 when it could. The instance handle, product code,
// title and program folder are taken and not needed.
int LiveUpdateCheck(int instanceHandle, int mode, const QString& productCode, const QString& title,
                    const QString& programFolder);

// How the release folder is opened; tests install their own. Empty: the
// desktop's opener.
using LiveUpdateOpener = std::function<bool(const QString& folder)>;
void SetLiveUpdateOpener(LiveUpdateOpener opener);

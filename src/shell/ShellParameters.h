#pragma once
// Working copies of the management parameters that the main window, its
// toolbar and the menu dispatcher read. The start-up and the parameters
// window fill them from the parameter record and then call
// MDIForm1::ApplyDisplaySettings() / RefreshCommandStates().
// (WindowBackgroundStyle is run-wide, in common/RunState.h.)
#include <QString>

struct ShellParameters {
    double AlternativeVatSettlement = 0;  // 1: the periodic VAT settlement opens LIQIVAXX
    double NotesWindowStyle = 0;          // 0, 1: NOTES; 2: NOTES2; other: no notes window
    int ShowToolbar = 1;
    int ShowStatusBar = 1;
    int ShowBackgroundImage = 1;          // the main window's picture
    int ScreenSaverLock = 0;              // 1: "Blocca" starts the screen saver
    QString ScreenSaverProgram;           // started with " -s"
    QString CalculatorProgram;            // "" when none is set and none was found
    QString PosReportManagerProgram;      // point-of-sale report manager; empty: the component's own
};

ShellParameters& CurrentShellParameters();

#pragma once
// The management parameters: record "1" of the installation-wide archive
// "param", its loaded copy and the working copies derived from it, and the
// file "rr" (single-user use or the data folder on a server). The parameters
// window Parges is in shell/ParametersWindow.h.
//
// Readers take single fields from Parameters() (the loaded copy,
// ReadBufferParam) at the moment they need them. A writer never writes the
// loaded copy back wholesale: SaveParameters re-reads record "1" inside one
// atomic group of the engine, sets the writer's own fields on what it read and
// writes it, so that fields saved meanwhile by another window or workstation
// are kept.
//
// The commands of the outside programs are parameters too: the screen saver
// (ScreenSaverProgram), the spreadsheet program (ExcelProgramPath), the
// calculator, the point-of-sale report manager and print program (the
// record's text fields 73, 74 and 75). An empty calculator command means the
// first calculator found on the machine (KnownCalculators); the other empty
// commands mean the desktop's opener.
//
// The file "rr" (read and written through shell/Startup.h) holds "mono" or
// the data folder, quoted so that a folder holding a comma reads back whole.
#include "archive/LoadedRecordRewrite.h"
#include "archive/ParameterRecord.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <QStringList>
#include <functional>
#include <optional>

struct ParameterRecord;

// --- the record ---------------------------------------------------------------

// The loaded copy of record "1" (ReadBufferParam).
const ParameterRecord& Parameters();

// Loads record "1" into the loaded copy: OpenParam, find "1", the read
// reported as "lettura dati" with archive 22 and `readPosition`, CloseParam.
// The archive must not be open already.
void LoadParameters(int readPosition);

// Saves the parameters: OpenParam; under the lock of record "1", inside one
// atomic group, the record stored now is read again and `setFields` sets the
// writer's own fields there (RewriteStoredRecord). When record "1" is not
// there yet, the loaded copy (ReadBufferParam) with the writer's fields is
// inserted (a record stored meanwhile by another workstation takes only the
// writer's fields). Failures are reported with operation 4 and
// `writePosition`; WriteBufferParam holds the record written; then record
// "1" is read back into the loaded copy (operation 5, `readBackPosition`) and
// CloseParam. Returns true when the record was written. The archive must not
// be open already.
bool SaveParameters(const std::function<void(ParameterRecord&)>& setFields, int writePosition,
                    int readBackPosition);
// How a save of the parameters names their fields, and which hang together
// (the list of payment types; the reminder letter's lines).
const LoadedRecordRules<ParameterRecord>& ParameterRecordRules();

// What a window keeps as the record it loaded: the loaded copy
// (ReadBufferParam), nothing when record "1" is not there now (the window's
// save is then a first one).
std::optional<ParameterRecord> LoadedParameters();

// The same for a window that loaded the record as `loaded` and sets every
// field it shows: only the fields `setFields` changes from `loaded` are
// written over the stored record (LoadedRecordSave), so what another
// workstation saved meanwhile in the others stays; a field changed both here
// and there is asked about through `ask` before anything is written. When
// the operator keeps what is stored, nothing is written, `kept` (when given)
// is set and the loaded copy holds the record as stored. A record deleted
// meanwhile is not written again (told). With nothing loaded (no record "1"
// when the window read it) the save is a first one: the loaded copy with the
// window's fields is inserted, or, when another workstation stored the
// record meanwhile, nothing is written, the operator is told and `kept` is
// set (the loaded copy holds the other's record).
bool SaveParameters(const std::function<void(ParameterRecord&)>& setFields, int writePosition,
                    int readBackPosition, const std::optional<ParameterRecord>& loaded,
                    const ChangedElsewhereQuestion& ask, bool* kept = nullptr);

// Document image setting from the three boxes of the "Immagine" tab: 0 when
// neither purchase nor sale is ticked, else 1, 2 or 3 plus 10 with the
// question.
int DocumentImageCaptureValue(bool purchase, bool sale, bool question);
// The boxes of a stored value; false (boxes untouched) for a value that is
// not 0, 1, 2, 3, 11, 12 or 13.
bool DocumentImageCaptureBoxes(double value, bool& purchase, bool& sale, bool& question);

// BackgroundColor holds the colour as the colour dialog gives it: red +
// 256 x green + 65536 x blue.
QColor ColorFromParameter(std::int32_t value);
std::int32_t ParameterFromColor(const QColor& colour);

// --- working copies -----------------------------------------------------------

// The calculators of the desktops, in the order they are looked for.
const QStringList& KnownCalculators();
// The first of KnownCalculators that is a program on the search path
// (PATH), "" when there is none.
QString FindCalculator();
// True when the program of a command line (its first word) can be started:
// a program file on the search path, or at the path written.
bool CommandProgramExists(const QString& command);

// A program of this desktop: a regular file (or a link to one) that this user
// may execute. A folder, a text file without execute rights or a missing file
// is none.
bool IsProgramFile(const QString& path);
// The refusal of a file chosen as a program that is none (IsProgramFile).
QString NotAProgramMessage(const QString& path);
// The folder where the desktop keeps its programs.
inline constexpr const char* kDesktopProgramFolder = "/usr/bin";
// The spreadsheet programs and the mail programs of the desktops, in the
// order they are looked for.
const QStringList& KnownSpreadsheetPrograms();
const QStringList& KnownMailPrograms();
// The full path of the first of `names` that is a program on the search path
// (PATH), "" when there is none.
QString FindProgram(const QStringList& names);

// The commands of the outside programs held in the record's text fields 73
// (calculator), 74 (point-of-sale report manager) and 75 (point-of-sale
// print program); "" when none is set (the calculator: FindCalculator()).
QString CalculatorCommand(const ParameterRecord& record);
QString PosReportManagerCommand(const ParameterRecord& record);
QString PosPrintProgramCommand(const ParameterRecord& record);

// Copies the parameters that the rest of the program keeps as working
// copies: everything CopyParametersToRun copies (print settings, window
// background style, ShellParameters...), the calculator command
// (ShellParameters::CalculatorProgram), the report manager command
// (ShellParameters::PosReportManagerProgram) and the point-of-sale print
// command (PosPrintCommand); then runs the hooks added below.
void ApplyParameterWorkingCopies();
// The main window (when it exists) shows the status bar, the toolbar, the
// background colour and picture of the working copies and refreshes its
// commands.
void ApplyParametersToMainWindow();
// Folders that keep working copies of their own (the print settings...) add
// a hook; it runs after every ApplyParameterWorkingCopies.
void AddParametersAppliedHook(std::function<void()> hook);

// The program file of a data folder on a server, as the server path ends.
inline constexpr const char* kServerProgramFile = "Zundo7-Tolvane.exe";
// The server path of a data folder (with or without its final "/"): the
// folder, "/" and kServerProgramFile, as the network tab shows it.
QString ServerProgramPath(const QString& dataFolder);
// The refusal of a folder chosen as the data folder on the server whose
// company registry is missing or cannot be opened (HasInstallation,
// shell/Installation.h).
QString NotADataFolderMessage(const QString& folder);

#pragma once
// The run of the program from its entry to the moment the operator can work,
// and the exit.
//
// Start-up (LoadMainWindow), in this order: the data folder from "rr",
// Today, the help file, `dataz` (not opened: when this user may not write
// in the data folder or in the archive, a message saying so and no other;
// else the archive report and the server-path message, after that message
// when the archive is missing from a folder this user may not write; the
// program ends at once either way) and `civa`, the parameter record "1"
// (first start: the first-start defaults written back once), the display settings, the
// data subfolders, the print settings, the print font check, the user name,
// the main window shown, the splash window closed, the live-update check
// (platform/LiveUpdate.h), the company and year choice (modal), and the
// agenda when the parameters ask for it.
//
// Exit (installed as the main window's exit steps): the backup reminder and
// CloseDown, which closes the five archives that stay open for the run and
// writes "www". When "www" cannot be written, the main window's failure
// message ("Impossibile caricare il modulo..." with the error number) is
// shown and the program ends all the same.
#include "platform/LiveUpdate.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class MDIForm1;
class QWidget;
struct ParameterRecord;

// The program version written into the counter "versione" of each year,
// into the folder's format file and the workstation's presence, and shown
// in "Informazioni su": the installed release, named once.
inline constexpr const char* kProgramVersion = kInstalledRelease;

// --- ending the program ------------------------------------------------------

// Ends the process at once, without the exit steps (the failed open of the
// registry, no printer, the company choice closed without a choice, the
// password windows). Runs the hook installed with SetProgramEndHook; the
// default ends the process with status 0. When a hook returns (tests), the
// caller stops what it was doing.
void EndProgramAtOnce();
// Installs the hook; an empty function restores the default.
void SetProgramEndHook(std::function<void()> hook);

// --- the wait for another workstation's lock ----------------------------------

// While the object lives, the record engine's waits for a lock another
// workstation holds show themselves (the hourglass, then the wait window
// with "Annulla": common/LockWaitWindow.h) and may be given up; the engine's
// wait hook is empty again when it goes. The program makes one for its
// whole run, once the application object exists.
class LockWaitHookScope {
public:
    LockWaitHookScope();
    ~LockWaitHookScope();
    LockWaitHookScope(const LockWaitHookScope&) = delete;
    LockWaitHookScope& operator=(const LockWaitHookScope&) = delete;
};

// --- the file "rr" -----------------------------------------------------------

// The folder of the program (where "rr" and the help files lie), ending
// with "/". The executable's folder unless set with SetProgramFolder.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// The first item of a text: the text up to the first comma or the end of the
// first line, surrounding blanks and double quotes removed. An item that
// starts with a double quote runs to the closing quote, commas included, so
// that a folder whose name holds a comma survives (WriteRrFile writes it so).
QString FirstItem(const QString& text);

// The data folder that "rr" in `programFolder` gives: the program folder for
// a missing or unreadable file, an empty item or "mono"; otherwise the item,
// ending with "/" (a closing backslash becomes "/", a missing one is added).
QString DataFolderFromRr(const QString& programFolder);

// The real path of the data folder `folder` (links above and at it
// resolved, ending with "/"): the folder the door and the engine work
// beneath, where no link may stand. A folder that cannot be reached gives
// `folder` back and, in `unreachable`, the operator's words naming it and
// why (DataFolderUnreachableText); otherwise `unreachable` is empty.
QString RealDataFolder(const QString& folder, QString* unreachable);
// "La cartella dei dati «…» non è raggiungibile: …": `error` is errno.
QString DataFolderUnreachableText(const QString& folder, int error);

// Writes "rr" in `programFolder`: `item` ("mono" or the data folder) between
// double quotes, followed by a carriage return and a line feed, whole or not
// at all. False when the file could not be written, with the reason.
bool WriteRrFile(const QString& programFolder, const QString& item, QString* reason = nullptr);

// --- steps of the start-up -----------------------------------------------------

// The help file: ProgramFolder() & "zundo95.chm" (the branch of the newest
// system family). Set by the start-up.
extern QString ApplicationHelpFile;

// Creates "Temp", "Immagini", "ImmaginiModuli", "ImmaginiArticoli" and
// "Spesometro" in the data folder; every failure is ignored.
void CreateDataFolders();

// Why this user cannot open the archive `fileBase` (the data folder and the
// archive's file name without its end, "dataz") for writing, named
// `archiveName` as the archive reports name it ("azienda"): the data folder
// it may not write in, else the archive's files it may not write, in
// Italian words saying that the archives need write rights there. Empty
// when it may write in both (the failure has another cause).
QString MissingWriteRights(const QString& dataFolder, const QString& fileBase, const QString& archiveName);

// First start: true when the record's ParametersInitialised is 0; then
// ParametersInitialised, ShowToolbar, ShowBackgroundImage and
// WindowBackgroundStyle are set to 1 in `record`, and the calculator
// command, when none is set, names the calculator found on the machine
// (FindCalculator).
bool ApplyFirstStartDefaults(ParameterRecord& record);

// Copies the run-wide values taken from the parameters (the start-up and
// every save of the parameters, through ApplyParameterWorkingCopies):
// PrintFontName, PrintFontSize, PrintRowsPerPage, LeftMarginText,
// TopMarginText, WindowBackgroundStyle and the other working copies of
// common/RunState.h, and the shell's display parameters (ShellParameters).
void CopyParametersToRun(const ParameterRecord& record);

// The print font check. `printerFonts` answers whether the default printer
// offers a font of that name. Result: the font prints use, and whether the
// operator is to be warned ("Prima di effettuare una stampa selezionare il
// carattere di stampa"). An empty parameter font counts as not installed.
struct PrintFontChoice {
    QString fontName;
    bool warn = false;
};
PrintFontChoice ChoosePrintFont(const QString& parameterFont,
                                const std::function<bool(const QString&)>& printerHasFont);

// True when prints can go somewhere: an installed printer or, always on this
// system, the PDF writer.
bool PrinterAvailable();
// The same check started on a thread of the pool as the program starts,
// and its answer taken at the start's print font check (made there when
// not started).
void CheckPrinterBeside();
bool PrinterCheckedBeside();
// True when a font of that name can be printed with: installed, or resolved
// by the font configuration to a metric-compatible alias configured for that
// name ("Courier New" to Liberation Mono, "Arial" to Liberation Sans), rather
// than to the generic fallback every unknown name gets.
bool PrinterHasFont(const QString& family);
// The same, the answer for "Courier New" taken from the check
// CheckPrinterBeside started (made here when not started).
bool PrinterHasFontCheckedBeside(const QString& family);

// Hooks of the start-up that tests replace (empty: the real ones).
struct StartupHooks {
    std::function<bool()> printerAvailable;
    std::function<bool(const QString&)> printerHasFont;
    // Shows the company and year choice modally; true when a company and a
    // year were opened. Default: ShowCompanyChoice().
    std::function<bool()> companyChoice;
};
StartupHooks& CurrentStartupHooks();

// --- the whole start-up ---------------------------------------------------------

// Shows the splash window "Splash" (the start picture and nothing else; a
// key pressed while it has the focus closes it) and lets it paint at once.
QWidget* ShowSplash();
// Starts painting the splash's picture on a thread of the pool, for the
// splash shown next to take.
void PaintSplashBeside();

// The load of the main window (everything after the menus, which the main
// window builds itself). Returns true when the program is ready for work
// (a company and a year are open); false when the program was ended
// (EndProgramAtOnce has run). `splash` is closed after the main window is
// shown (it may be null or closed already).
bool LoadMainWindow(MDIForm1& main, QWidget* splash = nullptr);

// --- exit -------------------------------------------------------------------------

// The backup reminder of the exit. Sets BackupChosenAtExit.
void RemindBackupAtExit();

// The reminder decided from the content of "BK.DAT" (nullopt: missing or
// unreadable), Today and BackupReminderDays.
enum class BackupReminder { None, Dated, Never };
BackupReminder EvaluateBackupReminder(const std::optional<QString>& bkContent, const QString& today,
                                      int reminderDays, QString* lastBackup = nullptr);

// Closes `dataz`, `civa`, `ct`, `pc`, `pr` and writes "www" with the name of
// the company in use. False when "www" could not be written.
bool CloseDown();

// The exit steps installed into the main window: the reminder; when the
// operator chose the backup, false (the program goes on); otherwise
// CloseDown and true.
bool RunExitSteps();

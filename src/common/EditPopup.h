#pragma once
// The right-click popups of the fields and the main window's help line.
//
// Every context menu of the program lives on the main window's popup control
// and is carried out there by item key; a window never builds one of its own.
// The procedures below open those popups at the mouse position for the
// control that has the focus, and write the help line, the one-line hint in
// the main window's status bar about the function keys of the field in use.
//
// This folder does not know the main window: the main window installs itself
// as the ShellHost when it is created. Without a host (a window tested on its
// own) the procedures do nothing.
//
// The clipboard commands of the edit popup (EditCut, EditCopy, EditPaste,
// EditSelectAll) work on any text control and are used by the main window's
// popup dispatcher.

#include <QString>
#include <QPoint>
#include <functional>

class QWidget;

// Popup names on the main window's popup control.
inline constexpr const char* kEditPopup = "PopMenu1";   // cut, copy, paste, select all
inline constexpr const char* kChartPopup = "PopMenu2";  // article chart
inline constexpr const char* kSheetPopup = "PopMenu3";  // spreadsheet window
inline constexpr const char* kNotesPopup = "PopMenu7";  // rich-text notes

// Help-line texts.
inline constexpr const char* kSearchHintText = "F5 ricerca facilitata";
inline constexpr const char* kSearchHintExtendedText = "F5 F6 F7 ricerca facilitata";

// What the shared procedures need of the main window.
class ShellHost {
public:
    virtual ~ShellHost();
    // Opens the popup `popupName` at `globalPos` (screen pixels). The item
    // chosen is carried out by the host, on the control focused at opening.
    virtual void ShowPopup(const QString& popupName, const QPoint& globalPos) = 0;
    virtual void SetHelpLine(const QString& text) = 0;
    virtual QString HelpLine() const = 0;
};

// Installs the host (nullptr removes it). The main window calls it.
void SetShellHost(ShellHost* host);
ShellHost* CurrentShellHost();

// Opens the named popup for the focused control at the mouse position.
void ShowEditPopup();   // kEditPopup
void ShowNotesPopup();  // kNotesPopup; the caller sets ActiveNotesWindow first
void ShowChartPopup();  // kChartPopup
void ShowSheetPopup();  // kSheetPopup

// The help line.
void ClearHelpLine();            // ""
void ShowSearchHint();           // "F5 ricerca facilitata"
void ShowSearchHintExtended();   // "F5 F6 F7 ricerca facilitata"

// The commands of the notes, chart and sheet popups act on windows of other
// folders; those windows register them here by item key ("pop7e", "pop2a",
// "pop3c"...), and the main window runs them when the item is chosen. An item
// whose key has no command is shown disabled. The clipboard items ("popa" to
// "popd", "pop7a" to "pop7d") are built in.
using PopupCommand = std::function<void()>;
void RegisterPopupCommand(const QString& key, PopupCommand command);
void UnregisterPopupCommand(const QString& key);
bool HasPopupCommand(const QString& key);
// Runs the command of `key`; false when none is registered.
bool RunPopupCommand(const QString& key);

// The clipboard commands of the edit popups. `control` is a line edit, a
// text or plain-text edit, an editable combo box or a spin box; any other
// control (or nullptr) is left alone. Cut and copy empty the clipboard first,
// so with nothing selected the clipboard ends up empty; paste replaces the
// selection with the clipboard's plain text ("" when it holds none).
void EditCut(QWidget* control);
void EditCopy(QWidget* control);
void EditPaste(QWidget* control);
void EditSelectAll(QWidget* control);

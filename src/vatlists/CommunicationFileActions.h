#pragma once
// What the buttons of the communication window's tab "10) Generazione
// file/Stampa" do, for whichever window carries them: the generation of the
// communication file with its messages, and the print of a written file on
// the print window.
#include "vatlists/CommunicationLists.h"

#include <QString>
#include <functional>

class QWidget;

// "Generazione file": runs the checks (the first that fails is shown, style
// 48, and nothing is written), writes the file into the data folder's
// "Spesometro" and says so; a failed write beeps and shows why under the
// title "Errore". Returns the full path of the file written, empty when
// none was.
QString RunCommunicationFileGeneration(const CommunicationData& data);

// "Stampa": prints the file at `path` (the path the label shows) through the
// print window, shown modally when `preview` is set, else sent to the
// printer. An empty path or a missing file does nothing; a file that is not
// a communication file is refused with a message.
void RunCommunicationFilePrint(const QString& path, bool preview);

// Attaches the two actions to the tab's controls, found by name inside
// `tab`: "Command50" ("Generazione file") writes the file from `gather`'s
// data and puts its path on "Label999"; "XXButton" ("Stampa") prints the
// file "Label999" names, with the preview when "Check999" is ticked. Both
// buttons are enabled.
void AttachCommunicationFileActions(QWidget* tab, std::function<CommunicationData()> gather);

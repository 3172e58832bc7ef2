// Registers the agenda (v1), the notes (v6: the notebook; NOTES2: the cards)
// and the address book (v9) with the menu dispatcher, and the notes popup's
// "Font" and "Stampa", which act on the pane the popup was opened on.
#include "common/EditPopup.h"
#include "common/RunState.h"
#include "office/AddressBookWindow.h"
#include "office/AgendaRichText.h"
#include "office/AgendaWindow.h"
#include "office/NotesWindows.h"
#include "shell/Dispatcher.h"

#include <QTextEdit>

namespace agenda_registration {
namespace {

// The pane named by ActiveNotesWindow, in the notes window that is open.
QTextEdit* ActiveNotesPane()
{
    if (ActiveNotesWindow == 3) {
        if (auto* cards = qobject_cast<NOTES2*>(Dispatcher::Instance(QString::fromLatin1(Dispatcher::kNotes2Key))))
            return cards->pane();
        return nullptr;
    }
    if (auto* notebook = qobject_cast<NOTES*>(Dispatcher::Instance(QStringLiteral("NOTES"))))
        return notebook->activePane();
    return nullptr;
}

}  // namespace
}  // namespace agenda_registration

void RegisterAgendaNotesAndAddressBook()
{
    using Dispatcher::OpenRule;
    Dispatcher::Register(QStringLiteral("v1"), OpenRule::Modeless, [] { return new AGENDA; });
    Dispatcher::Register(QStringLiteral("v6"), OpenRule::Modeless, [] { return new NOTES; });
    Dispatcher::Register(QString::fromLatin1(Dispatcher::kNotes2Key), OpenRule::Modeless, [] { return new NOTES2; });
    Dispatcher::Register(QStringLiteral("v9"), OpenRule::Modeless, [] { return new RUBRICA; });
    RegisterPopupCommand(QStringLiteral("pop7e"), [] {
        QTextEdit* pane = agenda_registration::ActiveNotesPane();
        if (pane && !pane->isReadOnly()) ChooseRichTextSelectionFont(*pane, pane->window());
    });
    RegisterPopupCommand(QStringLiteral("pop7f"), [] {
        if (QTextEdit* pane = agenda_registration::ActiveNotesPane()) PrintRichTextPage(*pane->document());
    });
    RegisterPopupCommand(QStringLiteral("pop7g"), [] {});  // "Parametri": nothing to open
}

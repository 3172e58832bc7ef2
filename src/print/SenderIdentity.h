#pragma once
// Who sends a final print: this computer (its machine identity and its host
// name), the system user, and the installation of the program it runs.
//
// The machine identity is systemd's (/etc/machine-id, else D-Bus's
// /var/lib/dbus/machine-id), kept only as a digest: a cloned disk keeps it,
// and its host name tells the clone apart once renamed. A computer whose
// system keeps none gets one of the program's own, made once in the user's
// own folder ("zundo-macchina.id"): two such computers of one host name
// are never one sender. Two computers never
// share a sender however the program folder was copied, run from a share or
// installed again.
//
// The installation's identity is a small file beside the programs, made
// once, whole, by one process (a new file given its name only where none
// stands: never saved over), naming the computer and host that made it:
//   - "zundo-installazione.id", the first one made there;
//   - "zundo-installazione-<computer>.id", the one of each other computer
//     that runs the same folder (a folder on a share, copied to another
//     computer): a computer that meets the first one made elsewhere says
//     so once and makes its own;
//   - where the program folder cannot keep one (installed by the system,
//     another user's private file), the user's own folder keeps this
//     computer's ("~/.local/share/zundo/").
// A file of an earlier version (the identity alone, no computer named) is
// never taken as this computer's: it is only read, to know the entries that
// version wrote. The identities this computer and user have had are noted
// in the user's own folder, so that an identity that changes (the program
// folder installed again, its file replaced) is told once and the earlier
// entries stay this sender's; one that cannot be kept is told once, and the
// sender is known by its computer, host and user.
//
// What each computer keeps for itself goes in the user's own folder, in
// files named after the computer (a home folder on a share holds several).
#include <QString>
#include <QStringList>

struct SenderIdentity {
    QString installation;  // 32 hexadecimal digits; empty: none could be kept
    QString computer;      // digest of the machine identity; empty: not known
    QString host;          // ThisWorkstationName()
    QString user;          // ThisUserName()
    // The installations this computer and user had before (the identity
    // changed under them), and those of an earlier version's file here.
    QStringList earlier;
};

// This process's sender, found (or made) at its first use and kept.
SenderIdentity ThisSender();

// The messages the identity's making left to tell (another computer's
// file met, an identity that changed, one that cannot be kept): each once,
// shown by the caller on the window's thread.
QStringList TakeSenderIdentityNews();

// The folder that keeps this computer's own notes (ending with "/"): the
// user's data folder, "~/.local/share/zundo/". The tests point it elsewhere.
QString OwnNotesFolder();
// A file name part for this computer: its machine and host.
QString ComputerTag();

// The tests' hooks: the folder of the programs (empty: the executable's),
// the user's own folder (empty: the user's data folder) and the machine
// identity (empty: the system's; "-": the system keeps none, and the
// program's own in the user's folder stands for it). Each forgets the
// sender found.
void SetInstallationFolder(const QString& folder);
void SetOwnNotesFolder(const QString& folder);
void SetMachineIdentity(const QString& machineId);

/*
 * Turns a refused access into an Italian sentence that names the owner, group, mode and user.
 * RefusedRightsText asks DoorAccessOf for the verdict and the stat data, and the two name lookups
 * turn the ids into text.
 */
#include "platform/FileRights.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The reentrant lookups: the saves tell these names from any thread.
QString UserNameOf(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // getpwuid_r answers 0 with a null `found` for an unknown uid, so both are tested; any failure
    // ends in the number.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString GroupNameOf(gid_t gid)
{
    struct group entry {};
    struct group* found = nullptr;
    char buffer[4096];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->gr_name)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

QString RefusedRightsText(const DoorFolder& folder, std::string_view name, const QString& shown)
{
    if (!folder.valid()) return QString();
    struct stat st {};
    if (DoorAccessOf(folder, name, &st) != DoorAccess::Refused) return QString();
    const bool isFolder = name.empty();
    // The mode is printed in octal with its special bits: 0100644 masked with 07777 reads "644".
    return QStringLiteral("%1 «%2» è dell'utente «%3» e del gruppo «%4», con i permessi %5: l'utente «%6» non può %7.")
        .arg(isFolder ? QStringLiteral("La cartella") : QStringLiteral("Il file"), shown, UserNameOf(st.st_uid),
             GroupNameOf(st.st_gid), QString::number(st.st_mode & 07777, 8), UserNameOf(::geteuid()),
             isFolder ? QStringLiteral("crearvi né rimuovervi file") : QStringLiteral("scriverlo"));
}

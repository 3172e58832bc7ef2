#include "platform/FileRights.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QString UserNameOf(uid_t uid)
{
    if (const passwd* user = ::getpwuid(uid); user && user->pw_name) return QString::fromLocal8Bit(user->pw_name);
    return QString::number(uid);
}

QString GroupNameOf(gid_t gid)
{
    if (const group* g = ::getgrgid(gid); g && g->gr_name) return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

QString RefusedRightsText(const DoorFolder& folder, std::string_view name, const QString& shown)
{
    if (!folder.valid()) return QString();
    struct stat st {};
    if (DoorAccessOf(folder, name, &st) != DoorAccess::Refused) return QString();
    const bool isFolder = name.empty();
    return QStringLiteral("%1 «%2» è dell'utente «%3» e del gruppo «%4», con i permessi %5: l'utente «%6» non può %7.")
        .arg(isFolder ? QStringLiteral("La cartella") : QStringLiteral("Il file"), shown, UserNameOf(st.st_uid),
             GroupNameOf(st.st_gid), QString::number(st.st_mode & 07777, 8), UserNameOf(::geteuid()),
             isFolder ? QStringLiteral("crearvi né rimuovervi file") : QStringLiteral("scriverlo"));
}

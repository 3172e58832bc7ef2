#pragma once
// What keeps this user from writing a file or a folder of the data folder,
// in the operator's words: the file (or folder), its owner, group and mode,
// and the user. For the refusals of the system for the user's rights
// (EACCES, EPERM), which alone name no cause.
#include "isam/file_door.h"

#include <QString>

#include <string_view>

#include <sys/types.h>

// The name of a user or a group, or its number where the system knows none.
QString UserNameOf(uid_t uid);
QString GroupNameOf(gid_t gid);

// When this user may not read and write the plain file `name` of `folder`
// (`name` empty: make and remove files in the folder itself): "Il file
// «shown» è dell'utente «anna» e del gruppo «ufficio», con i permessi 644:
// l'utente «bruno» non può scriverlo." (the folder: "La cartella «shown» …
// non può crearvi né rimuovervi file."). Empty when he may, or nothing
// stands there.
QString RefusedRightsText(const DoorFolder& folder, std::string_view name, const QString& shown);

#pragma once
// What the saves of the build before left when they were killed.
#include <QString>
#include <QStringList>

// Settles by their names what saves of the build before, killed, left in
// `folder` (each file looked at by itself, none read): its temporaries
// (".<file>.<tag>.tmp", ".<file>.<tag>.set.tmp", the tag a number in base
// 36; left while a set's journal waits to be completed) that no save
// holds go; its door's second names and temporaries (".<file>.<eight
// letters or digits>") go where they are a second name of the file under
// the name or the file under the name stands, and take the name where none
// stands (left, as the temporaries of sets, while a set's journal waits in
// the folder: its completion reads them). The names it removed or moved,
// for the log.
QStringList SettleEarlierBuildLeftovers(const QString& folder);

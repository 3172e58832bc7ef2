#pragma once
// What the operator is told of a restore, in Italian: how one a crash
// interrupted was settled, and why one stopped short. Texts only: what
// happened is found by the settling (archive/RestoreSettling.h).
#include "archive/RestoreSettling.h"

#include <QString>
#include <QStringList>

// What the operator is told of `settling`, naming the companies by name and
// code; "" when there is nothing to tell (no journal). Waiting, Busy and
// Failed say that the companies cannot be worked in and what to do.
QString RestoreSettlingMessage(const RestoreSettling& settling);

// A restore that stopped short, as it is told.
struct RestoreStop {
    QString reason;         // what failed, in the operator's words ("" when nothing is known)
    bool standing = false;  // its journal still stands, for the next choice of the company
    bool undoing = false;   // ... in the phase of an undo
    bool oldBack = false;   // ... with every old file back in the data folder
    QStringList stayed;     // files left in the data folder as the backup has them, with no old file to put back
    QString kept;           // where its work folder was moved in place of being removed
};
QString RestoreStopMessage(const RestoreStop& stop);
// The sentence telling where a restore moved its work folder ("" when
// `kept` is empty).
QString RestoreKeptMessage(const QString& kept);

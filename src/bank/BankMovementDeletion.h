#pragma once
// Listing and deleting bank and cash movements. A deletion takes the
// movement back from its account's balance and, for a movement written by the
// payments window, reopens every customer and supplier due date it paid:
// the delete, the balance and the due dates form one atomic group, under
// the account's lock, so that a failed step leaves everything as it was.
#include "archive/Records.h"

#include <QString>
#include <vector>

struct ListedMovement {
    QString key;  // eight digits
    CashMovementRecord record;
};

// Every movement dated on or after `startKey` (yyyymmdd, compared as text),
// in date order, of every account. Opens and closes `cx`.
std::vector<ListedMovement> MovementsFrom(const QString& startKey);

// The line of a movement in the deletion list: the date "dd/mm/yyyy", a
// blank, the description in 41 characters, the debit and the credit each
// right-aligned in 15 characters (blanks when 0), 8 blanks and the movement
// number, always the last eight characters.
QString MovementListLine(const ListedMovement& movement);
// The column heading that goes with the lines.
QString MovementListHeading();

enum class MovementDeletion { Deleted, NotFound, Failed };

// Deletes the movement `key` with its effects. NotFound (reported as a read
// of archive 36) when it is no longer there; Failed (reported) when a step
// failed, and then nothing changed.
MovementDeletion DeleteCashMovement(const QString& key);

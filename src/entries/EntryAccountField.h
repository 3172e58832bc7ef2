#pragma once
// An account-name field of the first-note windows: the search hint while it
// has the focus, F5 opens the search list of its kind, type-ahead completion
// while the parameter is on, and on leaving a name that no account of the
// kind has is refused with a beep and the focus back.
#include "accounts/SearchListReading.h"

#include <QString>

class QLineEdit;

void AttachEntryAccountField(QLineEdit* field, const QString& kind, AccountSearch picker);

// True for an empty text or the name of an account of `kind`.
bool EntryAccountNameAccepted(const QString& name, const QString& kind);

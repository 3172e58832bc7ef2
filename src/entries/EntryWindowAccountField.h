#pragma once
// A text field that names an account of the chart of one kind ("cc"
// accounts, "c" customers, "f" suppliers), as every first-note window and
// the ledger card have them: the search hint in the help line while it has
// the focus, F5 opens the search list of the kind (the field takes the
// chosen name, or is emptied when the list is closed without a choice),
// the name completes while typed (when the parameter is on), and leaving it
// with a name that no account of the kind bears beeps and puts the focus
// back, without a message. An empty field can always be left.
#include <QString>
#include <functional>

class QLineEdit;
struct EntryAccount;

// Binds the behaviour to `field`. `accepted` runs after a non-empty name
// passed the check on leaving, with the account found.
void AttachAccountNameField(QLineEdit* field, const QString& kind,
                            std::function<void(const EntryAccount&)> accepted = {});

// The check on leaving, by itself: true for an empty field or a name of the
// kind; otherwise beeps, puts the focus back and answers false.
bool CheckAccountNameField(QLineEdit* field, const QString& kind, EntryAccount* found = nullptr);

#pragma once
// The account field of the due-date windows: a name of at most 30
// characters that completes while typed with customers or suppliers, as the
// window's option buttons choose; F5 opens the search list of that kind; a
// right click opens the edit menu. Checking the name on leaving is the
// window's own business.
#include <QString>
#include <functional>

class QLineEdit;

// `kind` answers "c" or "f" at each key. `searchHint`: "F5 ricerca
// facilitata" in the help line while the field has the focus.
void AttachDueDateAccountField(QLineEdit* field, std::function<QString()> kind, bool searchHint = true);

#pragma once
// The customer or supplier of a document, kept as the draft's own copy of
// its AccountRecord: found by name when the name field is left, read again
// when the window comes back to the front. The reads are AccountByName on
// the `pc` handle (archive/ArchiveReads.h): the shared read buffer is left
// alone, and a name that is not there or cannot be read is not reported.

#include "documents/DocumentDraft.h"

#include <string>

enum class AccountLookup {
    Empty,      // the name field is empty: nothing looked up, nothing shown
    NotFound,   // beep, focus back to the name field
    WrongKind,  // an account the kind does not accept: beep, focus back
    Found,
};

// Leaving the name field: looks the name up and, when the draft's kind
// accepts the account, makes it the draft's account (name, code and copy).
// A name that is not accepted leaves the draft with no account (the empty
// account), so that no line is ever priced from an account the document
// does not carry. An empty name changes nothing.
AccountLookup LookUpDocumentAccount(DocumentDraft& draft, const std::string& name);

// Reads the draft's account again by its name (the window came back to the
// front: the account may have been changed in its edit window). True when
// found; otherwise the copy stays as it was.
bool RefreshDocumentAccount(DocumentDraft& draft);

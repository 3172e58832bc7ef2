#pragma once
// Questions the document windows put to the operator on behalf of the
// registrations of DocumentRegistration.h, which take them as callbacks.

// The next-free-number question (a NextFreeNumberQuestion): a beep, then
// kNumberTakenQuestion (style 36, title "Zundo") through ShowMessage; true
// on "SI".
bool AskNextFreeNumber(int typedNumber, int nextFree);

// The same question from the summary invoicing, which gives it no title of
// its own (the message window then shows the application's title).
bool AskNextFreeSummaryInvoiceNumber(int typedNumber, int nextFree);

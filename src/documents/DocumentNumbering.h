#pragma once
// Number and date of a document: the number proposed for a kind, the test
// whether a number is still free in its numbering family, the first free
// number after a taken one, and the default date.
//
// A number is taken for the whole family as soon as any slot of the family
// holds it in `xx` (key field = slot). Invoices and credit notes share their
// numbers with the sales invoices of the first-note windows, so for them a
// number is also taken when a row of the sales VAT register `iv` carries it
// (key 2): the document window and the sales entry window never hand out
// the same invoice number.
//
// The test is only final under the locks: a registration calls the *On
// variants on the archives of its group while it holds the lock on counter
// "xx" and, for invoices and credit notes, the lock on counter "iv" that the
// sales entry holds while it tests and writes its own number.

#include "isam/vmx.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr std::int32_t kMaxDocumentNumber = 99999;

// "00042": the form in which the number slots and `iv` key 2 hold a number.
std::string DocumentNumberKey(std::int32_t number);

// The number proposed for a new document of the family of `slot`, by the
// document window and the follow-up window alike: the counter of the family,
// read from `pr` (open from the company choice), plus 1; when that number is
// taken already (DocumentNumberTaken: the family's documents and, for
// invoices and credit notes, the sales VAT register), the first free number
// after it. A counter that cannot be read is reported as "lettura dati" of
// "progressivi" at `readPosition` and nothing is proposed. No lock is taken
// and nothing is written.
std::optional<std::int32_t> ProposeDocumentNumber(int slot, int readPosition = 1288);

// True when `number` is taken in the family of `slot`, on archives the caller
// has open (`iv` is read only for invoices and credit notes; pass 0 when the
// register could not be opened, which counts as holding nothing). A read
// that fails counts as not found. A number of 0 or above 99999 is taken.
bool DocumentNumberTakenOn(VmxHandle xx, VmxHandle iv, int slot, std::int32_t number);

// The same, opening `xx` and `iv` itself (a missing archive holds nothing).
bool DocumentNumberTaken(int slot, std::int32_t number);

// The first number after `number` that is free in the family of `slot`;
// nothing when every number up to 99999 is taken.
std::optional<std::int32_t> NextFreeDocumentNumberOn(VmxHandle xx, VmxHandle iv, int slot,
                                                     std::int32_t number);

// What leaving the number field finds.
enum class DocumentNumberCheck {
    Free,      // the number stays fixed for the document
    Taken,     // beep; the field is emptied and waits for another number
    TooLarge,  // above 99999: the focus goes back to the field, nothing else
};
// Checks the text of the number field: a text that is not a whole number, or
// 0, counts as taken.
DocumentNumberCheck CheckTypedDocumentNumber(int slot, const QString& typed);

// The message of a number refused on leaving the number field of the family
// of `slot`: an empty field or 0 asks for a number, a taken number says
// where it is taken.
QString RefusedDocumentNumberMessage(int slot, const QString& typed);

// The date of the document after its field is left: an empty field, or one
// still showing only the mask ("__/__/____" or `dateMask`), takes `today`;
// anything else stays as typed (the registration validates it).
QString DefaultDocumentDate(const QString& typed, const QString& dateMask, const QString& today);

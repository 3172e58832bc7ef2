#pragma once
// The address book: the customers or the suppliers of the chart of accounts
// that have a telephone number or an e-mail address, in name order, and the
// copy of the list into a sheet.
#include "isam/vmx.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

class SheetControl;

// One row of the list, as the list shows it: every column as stored (a list
// shows "&" as it is).
struct AddressBookRow {
    QString name;  // "Rossi & Figli"
    QString phone;
    QString email;
    QString city;
    QString address;
    QString fax;
};

// The column headings: "Nominativo", "Tel.", "Email", "Città", "Indirizzo", "Fax".
const QStringList& AddressBookHeadings();

// Walks the name index of `pc` (the open chart of accounts) and keeps the
// accounts of kind "c" (customers) or "f" (suppliers), exactly so, whose
// telephone or e-mail holds more than blanks. A read that fails ends the
// walk with the rows found so far.
std::vector<AddressBookRow> LoadAddressBookRows(VmxHandle pc, bool customers);

// Writes the headings in row 1 and the first `count` rows below (as many as
// the sheet holds at most), all as texts; fits the widths of columns 1 to
// 13 to rows 1 to the last row written and selects cell (1, 1).
void WriteAddressBookSheet(SheetControl& sheet, const std::vector<AddressBookRow>& rows,
                           std::size_t count = std::size_t(-1));

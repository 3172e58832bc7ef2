/*
 * Reads the accounts of one kind that can be reached by telephone or e-mail, and writes such rows
 * into a sheet. Both halves share AddressBookRow and the column order of AddressBookHeadings; the
 * rows can be loaded once and written later without the archive.
 */
#include "office/AddressBook.h"

#include "archive/AccountRecord.h"
#include "common/StayAlive.h"
#include "isam/vmx_record.h"
#include "platform/SheetControl.h"

#include <algorithm>

const QStringList& AddressBookHeadings()
{
    static const QStringList headings = {QStringLiteral("Nominativo"), QStringLiteral("Tel."),
                                         QStringLiteral("Email"),      QStringLiteral("Città"),
                                         QStringLiteral("Indirizzo"),  QStringLiteral("Fax")};
    return headings;
}

std::vector<AddressBookRow> LoadAddressBookRows(VmxHandle pc, bool customers)
{
    std::vector<AddressBookRow> rows;
    const std::string wanted = customers ? "c" : "f";
    std::string key, key2, primary;
    AccountRecord a;
    // Puts the position before the first entry of index 1, so that the first Next reads that
    // entry.
    VmxBOF(pc, 1);
    while (VmxGet(pc, 1, VmxOp::Next, key, key2, primary, a) == VmxStat::Ok) {
        if (a.AccountKind != wanted) continue;
        const QString phone = QString::fromStdString(a.Phone);
        const QString email = QString::fromStdString(a.Email);
        // The trimming serves the test only; the row keeps the texts as stored.
        if (phone.trimmed().isEmpty() && email.trimmed().isEmpty()) continue;
        AddressBookRow row;
        row.name = QString::fromStdString(a.AccountName);
        row.phone = phone;
        row.email = email;
        row.city = QString::fromStdString(a.City);
        row.address = QString::fromStdString(a.Address);
        row.fax = QString::fromStdString(a.Fax);
        rows.push_back(std::move(row));
    }
    return rows;
}

void WriteAddressBookSheet(SheetControl& sheet, const std::vector<AddressBookRow>& rows, std::size_t count)
{
    const QStringList& headings = AddressBookHeadings();
    for (int c = 0; c < headings.size(); ++c) sheet.SetCellText(1, c + 1, headings[c]);
    int r = 1;
    // The default count is the largest size_t, so it is brought down to the rows there are.
    count = std::min(count, rows.size());
    // r is the last row written, starting with the headings in row 1; the limit lets the last turn
    // fill row MaxRows at most.
    for (std::size_t n = 0; n < count && r < SheetData::MaxRows; ++n) {
        const AddressBookRow& row = rows[n];
        ++r;
        StayAlive();
        // Same order as AddressBookHeadings, or the texts would stand under the wrong headings.
        const QString cells[] = {row.name, row.phone, row.email, row.city, row.address, row.fax};
        for (int c = 0; c < 6; ++c) sheet.SetCellText(r, c + 1, cells[c]);
    }
    sheet.AutoFitColumns(1, 1, r, 13, true, [] { StayAlive(); });
    sheet.SetActiveCell(1, 1);
    sheet.SetSelection(1, 1, 1, 1);
}

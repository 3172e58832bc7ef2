#pragma once
// The open due dates from a date on, for the screen: customers' direct
// remittances, customers' bank receipts, or suppliers.
#include <QString>
#include <QStringList>

enum class DueDateGroup { CustomerRemittances, CustomerReceipts, Suppliers };

// The lines of the open due dates of `group` whose due date is on or after
// `from` ("dd/mm/yy" or "dd/mm/yyyy"; a four-digit year as typed), in
// due-date order: a due date on `from` itself, then at most 500 more.
// Number (16), document date, account name (30), amount (14), due date;
// suppliers' lines end with a blank and the type.
QStringList OpenDueDateViewLines(DueDateGroup group, const QString& from);

#pragma once
// The due-date lists (every due date, the unpaid or the paid ones of a
// range) and the statement of one customer or supplier, as printed lines
// and page breaks composed from the due dates read in due-date order.
#include "common/Currency.h"

#include <QString>
#include <QStringList>
#include <vector>

struct DueDatePrintRecord {
    QString documentNumber;
    QString documentDate;   // yyyymmdd
    QString accountCode;
    QString accountName;    // empty when the chart lacks the account
    Currency amount;
    QString dueDate;        // yyyymmdd
    QString paymentDate;    // yyyymmdd, empty while open
    QString type;           // "rd" or "rb"
};

enum class DueDateListFilter { All, Unpaid, Paid };

struct DueDatePrintStep {
    bool newPage = false;
    QString text;   // the line, when not a new page
};

struct DueDatePrintFrame {
    QString startKey, endKey;   // yyyymmdd
    QString printDate;          // "dd/mm/yyyy"
    QString companyName;
    int rowsPerPage = 60;
};

// The due dates from `startKey` on, in due-date order, as the walk of the
// index reads them (a due date on the start key first), with the account
// names. Opens and closes the archive.
std::vector<DueDatePrintRecord> ReadDueDatesForPrint(bool supplier, const QString& startKey);

std::vector<DueDatePrintStep> DueDateListSteps(bool supplier, DueDateListFilter filter,
                                               const std::vector<DueDatePrintRecord>& records,
                                               const DueDatePrintFrame& frame);

// `accountLabel` text: the name as typed, printed on the first page.
std::vector<DueDatePrintStep> DueDateStatementSteps(bool supplier, const QString& accountCode,
                                                    const QString& accountName,
                                                    const std::vector<DueDatePrintRecord>& records,
                                                    const DueDatePrintFrame& frame);


/*
 * Asks the operator, with a beep, whether to go on with a number already taken; both entry points
 * ignore the numbers passed and differ only in title.
 */
#include "documents/DocumentWindowQuestions.h"

#include "common/Messages.h"
#include "documents/DocumentRegistration.h"

#include <QApplication>

namespace {
bool AskNumberTaken(const QString& title)
{
    QApplication::beep();
    return ShowMessage(QString::fromUtf8(kNumberTakenQuestion), 36, title) == MsgYes;
}
}  // namespace

bool AskNextFreeNumber(int, int) { return AskNumberTaken(QStringLiteral("Zundo")); }

bool AskNextFreeSummaryInvoiceNumber(int, int) { return AskNumberTaken(QString()); }

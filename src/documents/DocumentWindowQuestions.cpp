#include "documents/DocumentWindowQuestions.h"

#include "common/Messages.h"
#include "documents/DocumentRegistration.h"

#include <QApplication>

bool AskNextFreeNumber(int, int)
{
    QApplication::beep();
    return ShowMessage(QString::fromUtf8(kNumberTakenQuestion), 36, QStringLiteral("Zundo")) == MsgYes;
}

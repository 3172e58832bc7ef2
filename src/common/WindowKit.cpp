#include "common/WindowKit.h"

#include "common/Dates.h"
#include "common/EntryWidgets.h"
#include "common/Messages.h"
#include "platform/WholeFile.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QPushButton>

QFont ListFont(int pointSize)
{
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Courier New"))
                                      ? QStringLiteral("Courier New")
                                      : QStringLiteral("Liberation Mono");
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    if (pointSize > 0) font.setPointSize(pointSize);
    return font;
}

bool CheckDateRange(DateField* from, DateField* to, DateRangeLimit limit)
{
    for (DateField* field : {from, to}) {
        const QString date = field->value();
        if (!(limit == DateRangeLimit::WorkingYear ? CheckDateInYear(date) : CheckDate(date))) {
            field->setFocus();
            return false;
        }
    }
    return true;
}

CustomerSupplierChoice NewCustomerSupplierChoice(QWidget* owner, const char* customersName,
                                                 const char* suppliersName, const QString& customersText)
{
    CustomerSupplierChoice choice;
    choice.group = new QButtonGroup(owner);
    choice.customers = new QRadioButton(customersText, owner);
    choice.customers->setObjectName(QString::fromLatin1(customersName));
    choice.suppliers = new QRadioButton(QStringLiteral("Fornitori"), owner);
    choice.suppliers->setObjectName(QString::fromLatin1(suppliersName));
    choice.group->addButton(choice.customers);
    choice.group->addButton(choice.suppliers);
    return choice;
}

QHBoxLayout* NewOkCancelRow(QWidget* owner, QPushButton*& ok, QPushButton*& cancel, const char* okName,
                            const char* cancelName)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok = new QPushButton(QStringLiteral("OK"), owner);
    ok->setObjectName(QString::fromLatin1(okName));
    cancel = new QPushButton(QStringLiteral("&Annulla"), owner);
    cancel->setObjectName(QString::fromLatin1(cancelName));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

int CaptionWidth(const QWidget* window)
{
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and the minimize, maximize and close buttons, each about a
    // line high with its margins, and the frame's sides.
    const int buttons = 4 * (metrics.height() + 8);
    return metrics.horizontalAdvance(window->windowTitle()) + buttons + 24;
}

void WidenToCaption(QWidget* window)
{
    // A window narrower than its new minimum grows to it.
    const int width = CaptionWidth(window);
    if (window->minimumWidth() < width)
        window->setMinimumWidth(width);
}

bool ConfirmSaveOverSet(const QStringList& notRead, bool exists)
{
    if (!notRead.isEmpty())
        return ShowMessage(WholeFilesNotReadQuestion(notRead), MsgWarningDefaultNo, QString()) == MsgYes;
    return !exists || ShowMessage(QStringLiteral("Esistono già dei dati salvati, sovrascrivere ?"),
                                  MsgConfirmDefaultNo, QString()) == MsgYes;
}

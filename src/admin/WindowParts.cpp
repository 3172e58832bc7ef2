/*
 * Makes widgets for the administration windows: a percent bar, the callback that feeds it and a
 * captioned text field. The widgets are children of the given owner, which deletes them.
 */
#include "admin/WindowParts.h"

#include "common/StayAlive.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

QProgressBar* NewPercentBar(QWidget* owner)
{
    auto* bar = new QProgressBar(owner);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

std::function<void(int)> PercentShownOn(QProgressBar* bar)
{
    // The callback keeps the bare pointer, so it must not be called after the bar is gone.
    return [bar](int percent) {
        bar->setValue(percent);
        // Within a window kept alive its way; else a repaint, the input
        // waiting.
        if (!StayAlive(true)) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

QLineEdit* AddCaptionedField(QWidget* owner, QGridLayout* grid, int row, const char* name, const QString& caption,
                             int maxLength)
{
    auto* label = new QLabel(caption, owner);
    auto* field = new QLineEdit(owner);
    field->setObjectName(QString::fromLatin1(name));
    field->setMaxLength(maxLength);
    // The buddy gives the field the focus when the caption carries a shortcut key.
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    return field;
}

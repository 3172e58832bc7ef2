#include "common/WindowKit.h"

#include <QFontDatabase>
#include <QHBoxLayout>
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

#include "common/WindowSupport.h"
#include "common/RunState.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace {
QPixmap*& BackgroundSlot()
{
    static QPixmap* picture = nullptr;
    return picture;
}

double TwipsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
}

void SetWindowBackgroundPicture(const QPixmap& picture)
{
    delete BackgroundSlot();
    BackgroundSlot() = picture.isNull() ? nullptr : new QPixmap(picture);
}

QPixmap WindowBackgroundPicture()
{
    return BackgroundSlot() ? *BackgroundSlot() : QPixmap();
}

int TwipsToPixels(int twips)
{
    return int(twips / TwipsPerPixel() + 0.5);
}

int PixelsToTwips(int pixels)
{
    return int(pixels * TwipsPerPixel() + 0.5);
}

void CentreOnScreen(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
}

void ApplyWindowBackground(QWidget* window)
{
    if (!window || WindowBackgroundStyle <= 0 || !BackgroundSlot())
        return;
    QPalette palette = window->palette();
    palette.setBrush(QPalette::Window, QBrush(*BackgroundSlot()));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void FirstShow(QWidget* window, bool& shownOnce, bool background)
{
    if (shownOnce)
        return;
    shownOnce = true;
    if (background)
        ApplyWindowBackground(window);
    CentreOnScreen(window);
}

bool IsFocusMove(const QFocusEvent* event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

void Beep()
{
    QApplication::beep();
}

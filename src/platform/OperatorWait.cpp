/*
 * Lifts and restores the override cursors around a wait, and passes waiting steps to VmxNoteWork
 * unless the thread is exempt. The exemption is a per-thread count, so WaitedForByNoOne objects
 * may nest, each destroyed on the thread that made it.
 */
#include "platform/OperatorWait.h"

#include "isam/vmx.h"

#include <QGuiApplication>

HourglassLifted::HourglassLifted()
{
    // Without a GUI application there is no cursor stack to touch.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Each restore takes one cursor off the application's stack.
    while (const QCursor* top = QGuiApplication::overrideCursor()) {
        m_lifted.append(*top);
        QGuiApplication::restoreOverrideCursor();
    }
}

HourglassLifted::~HourglassLifted()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Outermost first, so the innermost cursor ends on top again.
    for (qsizetype i = m_lifted.size(); i-- > 0;)
        QGuiApplication::setOverrideCursor(m_lifted.at(i));
}

namespace {
thread_local int t_waitedForByNoOne = 0;
}  // namespace

void NoteWaitingStep(const QString& what)
{
    if (t_waitedForByNoOne == 0)
        VmxNoteWork(what.toStdString());
}

WaitedForByNoOne::WaitedForByNoOne()
{
    ++t_waitedForByNoOne;
}

WaitedForByNoOne::~WaitedForByNoOne()
{
    --t_waitedForByNoOne;
}

#pragma once
// The company of CompanyTest for the tests that open windows: after each
// test the windows close (an open main window without running the program's
// end: an ended run returns at once from every modal wait of the later
// tests), their deferred deletions run and the menus are cleared, before
// the handles close.
#include "company_fixture.h"

#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

class CompanyWindowTest : public CompanyTest {
protected:
    static void CloseWindows()
    {
        if (MDIForm1* main = MDIForm1::Existing()) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Dispatcher::ClearRegistrations();
    }

    // The window `name` opened from its menu key `key` (registered before)
    // and activated; null when it did not open.
    template <class W = QWidget>
    static W* OpenWindowFromMenu(const char* key, const char* name)
    {
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key)));
        auto* w = qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
        if (w) {
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }

    // The control `name` of `w` (a failure when there is none).
    template <class T = QWidget>
    static T* Field(QWidget* w, const char* name)
    {
        T* f = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    void TearDown() override
    {
        CloseWindows();
        CompanyTest::TearDown();
    }
};

}  // namespace testsupport

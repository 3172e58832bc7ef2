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

    void TearDown() override
    {
        CloseWindows();
        CompanyTest::TearDown();
    }
};

}  // namespace testsupport

#pragma once
// The first-note windows standing in the main window over the takings
// fixture's company: the sales, purchase, takings and outside-VAT windows
// registered with the dispatcher, names not completed while typed.
#include "entry_form_fixture.h"
#include "takings_fixture.h"

#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QCoreApplication>
#include <QPointer>

void RegisterEntriesSalesWindows();
void RegisterPurchaseWindows();
void RegisterTakingsAndNonVatWindows();

class EntryWindowsTest : public EntryFormDriving<TakingsTest> {
protected:
    void SetUp() override
    {
        TakingsTest::SetUp();
        if (HasFatalFailure()) return;
        ReadBufferParam.AutoCompleteNames = 0;
        Dispatcher::ClearRegistrations();
        main = new MDIForm1(false);
        main->show();
        RegisterEntriesSalesWindows();
        RegisterPurchaseWindows();
        RegisterTakingsAndNonVatWindows();
    }
    void TearDown() override
    {
        delete main.data();
        Dispatcher::ClearRegistrations();
        QCoreApplication::processEvents();
        TakingsTest::TearDown();
    }

    QPointer<MDIForm1> main;
};

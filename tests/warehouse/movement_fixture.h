#pragma once
// The stock fixture with the chart of accounts open on HandlePc (a supplier
// "00101" "ROSSI & FIGLI", a customer "00201" "BIANCHI SRL"), and the
// windows closed and the menus cleared after each test.
#include "stock_fixture.h"

#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "archive/Counters.h"
#include "warehouse/StockMovementWrite.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

class MovementTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        WindowBackgroundStyle = 0;
        ReadBufferParam = ParameterRecord{};
        PutAccount("00101", "ROSSI & FIGLI", "f", "MI");
        PutAccount("00201", "BIANCHI SRL", "c", "RM");
        ASSERT_EQ(VmxOpen(Name("pc"), 0, 3, HandlePc, ArchivePassword), VmxStat::Ok);
    }

    void TearDown() override
    {
        if (MDIForm1* main = MDIForm1::Existing()) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Dispatcher::ClearRegistrations();
        if (HandlePc) VmxClose(HandlePc);
        HandlePc = 0;
        StockTest::TearDown();
    }

    static void PutAccount(const char* code, const char* name, const char* kind, const char* province)
    {
        AccountRecord a;
        a.AccountName = name;
        a.AccountKind = kind;
        a.Province = province;
        Put("pc", code, a);
    }

    // Registers a movement as the entry window does; the key, or "" when
    // nothing was written.
    static QString Register(const StockMovementRecord& m)
    {
        const StockMovementResult r = RegisterStockMovement(m);
        return r.written ? r.key : QString();
    }

    // Stores a movement under `key` without touching any article.
    static void PutMovement(const std::string& key, const StockMovementRecord& m) { Put("mm", key, m); }
};

#pragma once
// The stock fixture with the chart of accounts open on HandlePc (a supplier
// "00101" "ROSSI & FIGLI", a customer "00201" "BIANCHI SRL"), and the
// windows closed and the menus cleared after each test.
#include "stock_fixture.h"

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
        PutAccount("00101", "ROSSI & FIGLI", "f", "MI");
        PutAccount("00201", "BIANCHI SRL", "c", "RM");
        Open(HandlePc, "pc");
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

/*
 * Starts each payment condition test from a table with one known row. SetUp creates the
 * installation before Put can open the table, and hooks the beep counter last. A test can build a
 * record with Condition, add it with Put and check the outcome in the map from Stored.
 */
#pragma once
// An installation with the payment condition table `cpag` holding only
// "Rimessa diretta a vista" under "0001"; messages scripted, beeps counted.
#include "duedates/PaymentConditions.h"
#include "duedates/PaymentConditionsWindow.h"
#include "isam/vmx_record.h"
#include "company_window_fixture.h"

#include <QApplication>
#include <QTest>
#include <map>
#include <ostream>
#include <string>

#include "qt_printers.h"

// Lets GoogleTest show a differing condition field by field, with the five numbers in the order
// Condition takes them.
inline void PrintTo(const PaymentConditionRecord& r, std::ostream* os)
{
    *os << '{' << r.Description << " | " << r.PaymentType << " | " << r.Instalments << ' ' << r.FirstDelayMonths
        << ' ' << r.DayRule << ' ' << r.AugustRule << ' ' << r.SkipAugust << '}';
}

class PaymentConditionsTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartInstallation("paycond", "", {"cpag"});
        // A fatal assertion inside a called function leaves only that function, so the failure is
        // checked here before Put touches the table.
        if (HasFatalFailure()) return;
        Put("0001", DefaultPaymentCondition());
        beeps = 0;
        REGPAG::SetBeep([this] { ++beeps; });
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        CloseWindows();
        // The lambda points to this fixture and must not outlive it.
        REGPAG::SetBeep({});
        CompanyWindowTest::TearDown();
    }

    static std::string Name() { return EngineName(ArchiveFileName(QStringLiteral("cpag"))); }

    static void Put(const std::string& key, const PaymentConditionRecord& record)
    {
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name(), 0, 3, h, ArchivePassword), VmxStat::Ok);
        // Insert expects a new key: "0001" is already taken by SetUp, so tests add under other
        // keys.
        ASSERT_EQ(VmxPut(h, key, record, VmxMode::Insert), VmxStat::Ok);
        VmxClose(h);
    }

    // Every stored condition by its key.
    static std::map<std::string, PaymentConditionRecord> Stored() { return Rows<PaymentConditionRecord>("cpag"); }

    // Takes plain ints and narrows them to the record's 16-bit fields, so values must lie within
    // -32768 to 32767. Leaving out the last two arguments stores 0 in AugustRule and SkipAugust.
    static PaymentConditionRecord Condition(const char* description, const char* type, int instalments, int delay,
                                            int day, int august = 0, int skip = 0)
    {
        PaymentConditionRecord r;
        r.Description = description;
        r.PaymentType = type;
        r.Instalments = static_cast<std::int16_t>(instalments);
        r.FirstDelayMonths = static_cast<std::int16_t>(delay);
        r.DayRule = static_cast<std::int16_t>(day);
        r.AugustRule = static_cast<std::int16_t>(august);
        r.SkipAugust = static_cast<std::int16_t>(skip);
        return r;
    }

    int beeps = 0;
};

#pragma once
// A small installation for the VAT table, VAT situation and sheet numbering
// tests: data folder, company "AB", year 2024 with its archive set (the
// balance record "1" of `si` all zeros), the VAT table `civa` with its 25
// slots open on HandleCiva, messages scripted, archive-error beeps counted.
//
// Slots: 0 "22" 22 %, 01 "10" 10 %, 02 "04" 4 %, 03 "E10" 0 % "Esente art.10",
// 04 "I22" 22 % non-deductible, 05 "5" 5,5 %; the others empty.
#include "print/ANTEP.h"
#include "print/PrintHooks.h"
#include "vat/VatCodeTable.h"
#include "company_window_fixture.h"
#include "test_support.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qt_printers.h"

class VatTableTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("vattable", "", {"civa"});
        if (HasFatalFailure()) return;
        Open(HandleCiva, "civa");
        SetUpTable();
    }

    // The table of the slots above.
    void SetUpTable()
    {
        for (int s = 0; s < kVatSlotCount; ++s) PutSlot(s, VatCodeRecord{});
        PutSlot(0, Vat("22", 22, 0, "Iva 22%"));
        PutSlot(1, Vat("10", 10, 0, "Iva 10%"));
        PutSlot(2, Vat("04", 4, 0, "Iva 4%"));
        PutSlot(3, Vat("E10", 0, 0, "Esente art.10"));
        PutSlot(4, Vat("I22", 22, 100, "Indetraibile"));
        PutSlot(5, Vat("5", 5.5, 0, "Iva 5,5%"));
        ArchiveStatus = 0;
    }

    void TearDown() override
    {
        CloseWindows();
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        PrintOutputHooks() = PrintHooks{};
        CompanyWindowTest::TearDown();
    }

    static VatCodeRecord Vat(const char* code, double rate, int mark, const char* description)
    {
        VatCodeRecord v;
        v.Code = code;
        v.Rate = rate;
        v.NonDeductible = static_cast<std::int16_t>(mark);
        v.Description = description;
        return v;
    }

    static void PutSlot(int slot, const VatCodeRecord& record)
    {
        ASSERT_EQ(VmxPut(HandleCiva, VatSlotKey(slot).toStdString(), record, VmxMode::Store), VmxStat::Ok);
    }

    // The 25 stored slots, by key; a slot that cannot be read stays empty.
    static std::vector<std::pair<std::string, VatCodeRecord>> StoredTable()
    {
        std::vector<std::pair<std::string, VatCodeRecord>> out;
        VmxBOF(HandleCiva, 0);
        VatCodeRecord r;
        std::string k, k2, pk;
        while (VmxGet(HandleCiva, 0, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) out.emplace_back(pk, r);
        return out;
    }

    // Another workstation's save of the table, `change` made over the rows as
    // it loads them, in a child process.
    static void OtherWorkstationSaves(const std::function<void(VatTable&)>& change)
    {
        VmxClose(HandleCiva);
        HandleCiva = 0;
        auto other = testsupport::Workstation::Fork([&] {
            if (VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword) != VmxStat::Ok) return 2;
            const VatLoadedTable loaded = ReadVatCodeTable(1);
            VatTable rows;
            for (int s = 0; s < kVatSlotCount; ++s) rows[s] = VatTableRowOf(loaded[s]);
            change(rows);
            return WriteVatCodeTable(loaded, rows, AskOverwriteChangedElsewhere).written() ? 0 : 4;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
        ASSERT_EQ(VmxOpen(Name("civa"), 0, 3, HandleCiva, ArchivePassword), VmxStat::Ok);
    }

    template <class R>
    static void AddRow(const char* suffix, const std::string& key, const R& record)
    {
        Put(suffix, key, record);
    }

};

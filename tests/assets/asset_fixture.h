#pragma once
// Company "AB", year 2024, with `pr` open on HandlePr (counter "ba" = 0) and
// no fixed-asset archive yet: OpenBa creates it. Helpers write assets
// straight into `ba` and read them back.
#include "company_window_fixture.h"

#include "archive/Archives.h"
#include "archive/CounterRecord.h"
#include "archive/FixedAssetRecord.h"
#include "assets/DepreciationPlan.h"

#include <map>
#include <string>

class AssetTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("assets", "20/06/2024");
        OpenPr();
        ArchiveStatus = 0;
    }

    static void OpenPr() { Open(HandlePr, "pr"); }
    static void ClosePr()
    {
        if (HandlePr) VmxClose(HandlePr);
        HandlePr = 0;
    }

    static std::int32_t BaCounter()
    {
        std::string k = "ba", k2, pk;
        CounterRecord r;
        EXPECT_EQ(VmxGet(HandlePr, 0, VmxOp::Find, k, k2, pk, r), VmxStat::Ok);
        return r.Value;
    }
    static void SetBaCounter(std::int32_t value)
    {
        CounterRecord r;
        r.Value = value;
        ASSERT_EQ(VmxPut(HandlePr, std::string("ba"), r, VmxMode::Store), VmxStat::Ok);
    }

    // An asset with a computed plan of `amount` at `rate` from 2024.
    static FixedAssetRecord Asset(const std::string& description, double amount = 1000, double rate = 20,
                                  bool halved = false)
    {
        FixedAssetRecord r;
        r.Description = description;
        r.Category = "Automezzi";
        r.AssetClass = "Furgoni";
        r.PurchaseDate = "15/03/2024";
        r.DocumentRef = "FT 12";
        r.Amount = amount;
        r.AmountToDepreciate = amount;
        r.RatePercent = rate;
        r.FirstYearHalved = halved ? 1 : 0;
        PlanToRecord(ComputeDepreciationPlan(amount, rate, 2024, halved), r, true);
        return r;
    }

    // Stores `record` straight into `ba` under `number` ("00001").
    static void PutAsset(const std::string& number, const FixedAssetRecord& record)
    {
        OpenBa();
        ASSERT_EQ(VmxPut(HandleBa, number, record, VmxMode::Store), VmxStat::Ok);
        CloseBa();
    }

    static std::map<std::string, FixedAssetRecord> Assets()
    {
        OpenBa();
        std::map<std::string, FixedAssetRecord> rows;
        std::string k, k2, pk;
        FixedAssetRecord r;
        VmxBOF(HandleBa, 1);
        while (VmxGet(HandleBa, 1, VmxOp::Next, k, k2, pk, r) == VmxStat::Ok) rows[pk] = r;
        CloseBa();
        return rows;
    }
};

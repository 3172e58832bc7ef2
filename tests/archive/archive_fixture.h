#pragma once
// A fresh data folder with the archive set of company "AB", year 2024, its
// `pc` and `pr` open as after the company choice, messages scripted and the
// reporter's beeps counted.
#include "company_fixture.h"

#include <QFile>
#include <filesystem>
#include <vector>
#include <string>

class ArchiveFixture : public testsupport::CompanySetUp {
protected:
    void SetUp() override
    {
        StartInstallation("archive", "01/02/2024", {});
        beeps = 0;
        SetArchiveErrorBeep([this] { ++beeps; });
        if (CreateSet()) {
            CopyNewSet();
            OpenArchive(HandlePc, "pc", 1);
            OpenArchive(HandlePr, "pr", 1);
        }
        ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    }

    // The set is created once per run and copied into each test's folder.
    void CopyNewSet()
    {
        static const std::string model = [this] {
            const std::string dir = testsupport::FreshFolder("archive-set-model");
            DataFolder = QString::fromStdString(dir);
            for (const ArchiveSpec* spec : CompanyArchiveSet()) CreateSetArchive(*spec, WorkingYear, CompanyCode, 1);
            DataFolder = QString::fromStdString(folder);
            return dir;
        }();
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(model))
            fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
    }

    // Fixtures that build their own archives say so.
    virtual bool CreateSet() const { return true; }

    static bool ArchiveExists(const char* suffix)
    {
        return QFile::exists(ArchiveFileName(QLatin1String(suffix)) + QStringLiteral(".ISD"));
    }

    // Reads one record of an archive by primary key on a handle of its own.
    template <class R>
    static VmxStatus ReadRecord(const char* suffix, const std::string& key, R& record)
    {
        VmxHandle h = 0;
        VmxStatus s = VmxOpen(Name(suffix), 0, 3, h, ArchivePassword);
        if (s != VmxStat::Ok) return s;
        std::string k = key, k2, pk;
        s = VmxGet(h, 0, VmxOp::Find, k, k2, pk, record);
        VmxClose(h);
        return s;
    }

    template <class R>
    static VmxStatus WriteRecord(const char* suffix, const std::string& key, const R& record)
    {
        return testsupport::StoreRecord(suffix, key, record);
    }

    // Every primary key of an archive, in key order.
    template <class R>
    static std::vector<std::string> Keys(const char* suffix)
    {
        std::vector<std::string> keys;
        for (const auto& [key, record] : testsupport::RecordList<R>(suffix)) keys.push_back(key);
        return keys;
    }

    // The counters, read and written on a handle of their own.
    static std::int32_t Counter(const char* name)
    {
        CounterRecord c;
        return ReadRecord("pr", name, c) == VmxStat::Ok ? c.Value : -1;
    }

    static void SetCounter(const char* name, std::int32_t value)
    {
        CounterRecord c;
        c.Value = value;
        ASSERT_EQ(WriteRecord("pr", name, c), VmxStat::Ok);
    }

    int beeps = 0;
};

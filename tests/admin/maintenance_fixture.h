#pragma once
// A small data folder for the archive maintenance tests: the installation's
// archives, the registry with "Azienda di prova" (AB) and its archives of
// 2017 with a few records, open as the program keeps them (dataz, civa, ct,
// pc, pr). Messages are scripted, beeps counted.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "admin/Backup.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DocumentRecord.h"
#include "archive/ErrorReport.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"
#include "shell/Registry.h"
#include "record_fixture.h"
#include "test_support.h"

namespace maint {

using Dump = std::vector<std::pair<std::string, std::string>>;

// Every record of an archive (primary key and stored bytes) in key order;
// an archive that does not open gives the status in `status`.
inline Dump DumpArchive(const QString& fileName, VmxStatus* status = nullptr)
{
    Dump out;
    VmxHandle h = 0;
    VmxStatus s = VmxOpen(EngineName(fileName), 0, 3, h, ArchivePassword);
    if (status) *status = s;
    if (s != VmxStat::Ok) return out;
    VmxBOF(h, 0);
    for (;;) {
        std::string key, key2, primary, record;
        if (VmxGetEncoded(h, 0, VmxOp::Next, key, key2, primary, record) != VmxStat::Ok) break;
        out.emplace_back(primary, record);
    }
    VmxClose(h);
    return out;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

using admintest::PutRecord;

// What a restore settled from its journal kept, in place of removing it:
// the files of the "ripristino-non-concluso-…" folders of `folder`, by their
// path under it ("vecchi/…" the old files, "nuovi/…" the new ones), the
// folders then removed so that the data folder compares as before.
inline std::map<QString, QByteArray> TakeKeptRestoreFiles(const QString& folder)
{
    std::map<QString, QByteArray> kept;
    for (const QString& sub : QDir(folder).entryList({QStringLiteral("ripristino-non-concluso-*")},
                                                     QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& part : {QStringLiteral("vecchi/"), QStringLiteral("nuovi/")})
            for (const QString& name : QDir(folder + sub + QLatin1Char('/') + part).entryList(QDir::Files | QDir::Hidden))
                kept[part + name] = FileBytes(folder + sub + QLatin1Char('/') + part + name);
        QDir(folder + sub).removeRecursively();
    }
    return kept;
}

// The names `unzip -Z1` lists; `ok` tells whether `unzip -t` accepted it.
inline QStringList ZipMembers(const QString& zip, bool* ok = nullptr)
{
    QProcess test;
    test.start(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-qq"), zip});
    test.waitForFinished(60000);
    if (ok) *ok = test.exitStatus() == QProcess::NormalExit && test.exitCode() == 0;
    QProcess list;
    list.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    list.waitForFinished(60000);
    QStringList names = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

// `count` documents of ten lines each in `xx` (keys from 00100001 on), in
// groups of 500.
inline void FillDocuments(int count)
{
    OpenXx();
    for (int n = 1; n <= count;) {
        VmxGroup group({HandleXx});
        for (int end = std::min(count, n + 499); n <= end; ++n) {
            DocumentRecord r;
            r.NumberSlot4 = EightDigitKey(n).right(5).toStdString();
            r.DateSlot4 = "20170315";
            r.AccountCode = "00001";
            for (std::size_t e = 1; e <= 10; ++e) {
                r.LineCodes[e] = "ART" + std::to_string(n * 10 + int(e));
                r.LineDescriptions[e] = "ARTICOLO " + r.LineCodes[e];
                r.LineQuantities[e] = double(e);
                r.LineAmounts[e] = double(e) * 10.5;
            }
            ASSERT_EQ(VmxPut(HandleXx, EightDigitKey(100000 + n).toStdString(), r, VmxMode::Insert), 0);
        }
        ASSERT_EQ(group.Commit(), 0);
    }
    CloseXx();
}

inline const char* const kYearSuffixes[] = {"ct", "pc", "iv", "ia", "ic", "tt", "si", "sd",
                                            "ma", "mm", "xx", "cc", "cx", "sf", "pr"};
inline const char* const kExtensions[] = {".ISM", ".ISD", ".ISF"};

class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = QString::fromStdString(FolderFor(std::string("adminB-") + info->test_suite_name() + "-" + info->name()));
        DataFolder = folder;
        Today = QStringLiteral("15/03/2017");
        OsName = QStringLiteral("Linux");
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2017"));
        SetMaintenanceBeep([this] { ++beeps; });
        SetArchiveErrorBeep([] {});

        ASSERT_EQ(BuildCompanyRegistry(DataFolder + QStringLiteral("dataz")), 0);
        for (const char* s : {"civa", "param", "gg", "cpag"})
            ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec(QLatin1String(s)), DataFolder + QLatin1String(s)), 0);
        OpenArchive(HandleDataz, "dataz", 1);
        OpenArchive(HandleCiva, "civa", 1);
        ASSERT_EQ(ArchiveStatus, 0);
        CreateCompanyYear(QStringLiteral("AB"), QStringLiteral("2017"), true);
        FillSampleRecords(QStringLiteral("AB"), QStringLiteral("2017"));
        OpenArchive(HandleCt, "ct", 1);
        OpenArchive(HandlePc, "pc", 1);
        OpenArchive(HandlePr, "pr", 1);
        ASSERT_EQ(ArchiveStatus, 0);
        messages.Clear();
    }

    void TearDown() override
    {
        for (QPointer<QWidget>& w : windows) delete w.data();
        for (VmxHandle h : {HandleDataz, HandleCiva, HandleCt, HandlePc, HandlePr}) VmxClose(h);
        HandleDataz = HandleCiva = HandleCt = HandlePc = HandlePr = 0;
        SetMaintenanceBeep({});
        SetArchiveErrorBeep({});
    }

    // The data folder of the test named `name`: a fresh one of its own (a
    // fixture may put it elsewhere, on a share).
    virtual std::string FolderFor(const std::string& name) { return testsupport::FreshFolder(name); }

    // The archives of a company's year; with `companyArchives` also its
    // `ssmod`, `fx` and `ba`.
    void CreateCompanyYear(const QString& code, const QString& year, bool companyArchives)
    {
        for (const ArchiveSpec* spec : CompanyArchiveSet()) {
            if (spec->scope == ArchiveScope::Company && !companyArchives) continue;
            CreateSetArchive(*spec, year, code, 1);
        }
    }

    // A new company registered under the next free code, with one year.
    QString AddCompany(const QString& name, const QString& year)
    {
        const QString code = NextFreeCompanyCode();
        EXPECT_EQ(RegisterCompany(code, name, QString(), QString(), QString()), 0);
        CreateCompanyYear(code, year, true);
        ReadCurrentCompanyAgain();
        return code;
    }

    QString YearFile(const QString& code, const QString& year, const char* suffix) const
    {
        return folder + year + code + QLatin1String(suffix);
    }

    // A few records in pc, xx, ma, iv and the counters.
    void FillSampleRecords(const QString& code, const QString& year)
    {
        for (int i = 0; i < 12; ++i) {
            AccountRecord a;
            a.AccountName = "Cliente " + std::to_string(i) + " s.r.l. àèé";
            a.AccountKind = i % 2 ? "c" : "f";
            a.LedgerCode = i % 2 ? "00001" : "00002";
            a.City = "Città " + std::to_string(i);
            a.Discount1 = std::int16_t(i);
            a.DestinationName[3] = "Magazzino " + std::to_string(i);
            const std::string key = QStringLiteral("%1").arg(51 + i, 5, 10, QLatin1Char('0')).toStdString();
            a.LedgerAndCode = a.LedgerCode + key;
            ASSERT_EQ(PutRecord(YearFile(code, year, "pc"), key, a), 0);
        }
        for (int i = 0; i < 6; ++i) {
            DocumentRecord d;
            d.NumberSlot6 = QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')).toStdString();
            d.DateSlot6 = "2017031" + std::to_string(i);
            d.AccountCode = "00052";
            const std::string key = QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')).toStdString();
            ASSERT_EQ(PutRecord(YearFile(code, year, "xx"), key, d), 0);
        }
        for (int i = 0; i < 8; ++i) {
            ArticleRecord m;
            m.Code = "ART" + std::to_string(i);
            m.Description = "Articolo " + std::to_string(i);
            m.InitialQuantity = 10.5 * i;
            m.LoadValue = 1234.5678 + i;
            ASSERT_EQ(PutRecord(YearFile(code, year, "ma"), m.Code, m), 0);
        }
        SalesVatRecord iv;
        ASSERT_EQ(PutRecord(YearFile(code, year, "iv"), "00000001", iv), 0);
    }

    int LogEntriesContaining(const QString& text) const
    {
        const QString log = QString::fromUtf8(FileBytes(LogFileName()));
        return int(log.count(text));
    }

    // The five archives that stay open answer again.
    void ExpectStandingArchivesOpen() const
    {
        for (VmxHandle h : {HandleDataz, HandleCiva, HandleCt, HandlePc, HandlePr}) {
            VmxArchiveInfo info;
            EXPECT_EQ(VmxInfo(h, info), 0);
        }
    }

    // A window deleted at the end of the test whatever happens.
    template <class W>
    W* Keep(W* window)
    {
        windows.emplace_back(window);
        return window;
    }

    QString folder;
    std::vector<QPointer<QWidget>> windows;
    ScriptedMessages messages;
    int beeps = 0;
};

}  // namespace maint

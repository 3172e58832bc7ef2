/*
 * Gives asset tests records with plans that can be checked by hand, and a company whose print
 * output ends in memory. PlannedAsset only builds a record; PutAsset stores it and Assets reads
 * the archive back by number. SetUp puts closures over the fixture into the print hooks, which the
 * whole process shares, so documents sent to the printer collect in `printed` and previews are
 * counted. A test that sets pdfName before it opens a preview gets the PDF button clicked, and
 * ExpectGolden then compares the text of that file with a stored one. TearDown has to take the
 * closures out again before the fixture is destroyed.
 */
#pragma once
// Company "AB" of 2024 with a fixed-asset archive and a few assets whose
// plans span several years, for the yearly depreciation, the disposal and
// the asset prints; the print window's output is caught (printer, preview,
// PDF file).
#include "company_window_fixture.h"

#include "archive/Archives.h"
#include "archive/CompanyRecord.h"
#include "archive/FixedAssetRecord.h"
#include "print/ANTEP.h"
#include "print/PageModel.h"
#include "print/PageRenderer.h"
#include "print/PrintHooks.h"
#include "print/PrintSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <map>
#include <string>
#include <vector>

namespace asset_year_fixture {

// An asset whose plan runs from `firstYear`, one row per quota, each row
// with a rate of 20% on the sum of the quotas.
inline FixedAssetRecord PlannedAsset(const char* description, const char* category, const char* assetClass,
                                     int firstYear, const std::vector<double>& quotas)
{
    // For example 2022 with {100, 200, 200, 200, 100} gives a sum of 800 and rows for 2022 to
    // 2026. The quotas are stored as passed and are not derived from the rate. At least one quota
    // is needed, since LastPlanRow is the index of the last row and not a count: 4 in the example.
    FixedAssetRecord r;
    r.Description = description;
    r.Category = category;
    r.AssetClass = assetClass;
    r.RatePercent = 20;
    r.DocumentRef = "FT 12";
    r.PurchaseDate = "15/03/" + std::to_string(firstYear);
    double sum = 0;
    for (double q : quotas) sum += q;
    r.Amount = sum;
    r.AmountToDepreciate = sum;
    r.LastPlanRow = static_cast<std::int16_t>(quotas.size() - 1);
    for (std::size_t i = 0; i < quotas.size(); ++i) {
        r.PlanYear[i] = static_cast<std::int16_t>(firstYear + int(i));
        r.PlanCost[i] = sum;
        r.PlanOrdinaryRate[i] = 20;
        r.PlanTotalRate[i] = 20;
        r.PlanOrdinaryQuota[i] = quotas[i];
        r.PlanTotalQuota[i] = quotas[i];
    }
    return r;
}

// The registered flags of rows 0..LastPlanRow as "0"/"1" characters.
inline std::string Flags(const FixedAssetRecord& r)
{
    // LastPlanRow is included, so a plan of five rows gives five characters, such as "11000" when
    // the first two years are registered.
    std::string s;
    for (int i = 0; i <= r.LastPlanRow; ++i) s += r.PlanRegistered[i] ? '1' : '0';
    return s;
}

inline QString GoldenFolder()
{
    // The environment variable wins; without it the folder is found from the path this header had
    // when it was compiled, which must then still exist.
    const QByteArray source = qgetenv("ZUNDO_SOURCE_DIR");
    if (!source.isEmpty()) return QString::fromLocal8Bit(source) + QStringLiteral("/tests/assets/golden/");
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/golden/");
}

inline QString PdfToText(const QString& file)
{
    // The "-" sends the text to standard output and -layout keeps the columns. A failure comes
    // back as a marker text, so that the comparison with the golden file fails and shows the
    // cause.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace asset_year_fixture

class AssetYearTest : public testsupport::CompanyWindowTest {
protected:
    void SetUp() override
    {
        StartCompany("assetyear", "10/07/2024");
        OpenBa();  // creates the company's archive
        CloseBa();
        ASSERT_EQ(ArchiveStatus, 0);
        ReadBufferDataz = CompanyRecord{};
        ReadBufferDataz.Name = "ZUNDO SRL";
        ReadBufferDataz.Address = "VIA ROMA 1";
        ReadBufferDataz.City = "MILANO";
        ReadBufferDataz.VatNumber = "01234567890";
        // The font, the rows per page and the margins are set here, so that the layout does not
        // hang on what an earlier test left in these shared settings.
        PrintFontName = QStringLiteral("Courier New");
        PrintFontSize = 8;
        PrintRowsPerPage = 60;
        LeftMarginText = QStringLiteral("5mm");
        TopMarginText = QStringLiteral("10mm");
        RunPrintSettings() = PrintSettings();
        PrintHooks& h = PrintOutputHooks();
        h = PrintHooks();
        h.print = [this](const PageDocument& doc, QPrinter*) {
            printed.push_back(doc);
            return true;
        };
        // No printer dialog can open in a test: the choice is answered with false at once.
        h.choosePrinter = [](QPrinter&, QWidget*) { return false; };
        h.askPdfFileName = [this](QWidget*) { return pdfName; };
        // Stands in for the modal loop and returns at once. With pdfName set it first clicks the
        // PDF button, and askPdfFileName supplies the name.
        h.runModal = [this](ANTEP& w) {
            ++previews;
            if (!pdfName.isEmpty()) w.findChild<QPushButton*>(QStringLiteral("Commad5"))->click();
        };
    }

    void TearDown() override
    {
        // The preview goes first, while the hooks are still in place. Objects given to deleteLater
        // are destroyed here by hand, as no event loop is running to do it.
        if (ANTEP* w = ANTEP::Existing()) w->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrintOutputHooks() = PrintHooks();
        ReadBufferDataz = CompanyRecord{};
        CompanyWindowTest::TearDown();
    }

    void PutAsset(const std::string& number, const FixedAssetRecord& r) { Put("ba", number, r); }
    std::map<std::string, FixedAssetRecord> Assets() { return Rows<FixedAssetRecord>("ba"); }

    // The text lines of every page of the last document printed.
    QStringList PrintedLines(std::size_t document = std::size_t(-1)) const
    {
        // The default index, the largest size_t, stands for the last document. With nothing
        // printed the list is empty; any other index past the end throws from at().
        QStringList lines;
        if (printed.empty()) return lines;
        const PageDocument& doc = printed.at(document == std::size_t(-1) ? printed.size() - 1 : document);
        for (const auto& page : doc.pages) lines += PageTextLines(page);
        return lines;
    }

    void ExpectGolden(const QString& pdf, const QString& name)
    {
        const QString text = asset_year_fixture::PdfToText(pdf);
        QFile golden(asset_year_fixture::GoldenFolder() + name);
        // With this variable set the golden file is written anew and nothing is compared, so such
        // a run proves nothing about the text.
        if (qEnvironmentVariableIsSet("ZUNDO_WRITE_GOLDEN")) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            golden.write(text.toUtf8());
            return;
        }
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
        EXPECT_EQ(text.toStdString(), QString::fromUtf8(golden.readAll()).toStdString());
    }

    std::vector<PageDocument> printed;
    int previews = 0;
    QString pdfName;
};

#include "shell/Installation.h"

#include "archive/Archives.h"
#include "archive/FolderFormat.h"
#include "common/RunState.h"
#include "shell/InstalledLayouts.h"
#include "shell/Startup.h"
#include "shell/InstalledSampleData.h"
#include "shell/Registry.h"

#include <QDir>
#include <utility>
#include <vector>

namespace {

// Position code of the reports of the sample companies' archive creation.
constexpr int kSampleSetPosition = 1400;

// The notes tabs as installed: light colours (Windows colour values, blue in
// the high byte), black captions "Sezione 1".."Sezione 5" for the notebook
// and "Scheda 1".."Scheda 8" for the cards.
NotesSettingsRecord InstalledNotesSettings()
{
    static const std::int32_t colours[] = {0xCCF2FF, 0xD5F5D5, 0xFFE8D6, 0xE6DDFF,
                                           0xF8DEE8, 0xC0E0FF, 0xF4F4D0, 0xE8E8E8};
    NotesSettingsRecord settings;
    for (int t = 0; t < 8; ++t) {
        const size_t e = size_t(t + 1);
        if (t < 5) {
            settings.NotebookTabCaption[e] = "Sezione " + std::to_string(t + 1);
            settings.NotebookTabColour[e] = colours[t];
            settings.NotebookCaptionColour[e] = 2;
        }
        settings.CardTabCaption[e] = "Scheda " + std::to_string(t + 1);
        settings.CardTabColour[e] = colours[t];
        settings.CardCaptionColour[e] = 2;
    }
    return settings;
}

QString InstallFolderWithSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// An archive counts as present unless the engine says it is missing: a
// damaged or locked archive is never replaced.
bool ArchivePresent(const QString& fileName)
{
    VmxHandle handle = 0;
    const VmxStatus status = VmxOpen(EngineName(fileName), 0, 3, handle, ArchivePassword);
    if (status == VmxStat::Ok)
        VmxClose(handle);
    return status != VmxStat::FileMissing;
}

// Creates the archive of `suffix` under `fileName` and writes `records`
// into it in one atomic group. On any failure the archive is removed again,
// so that a later run creates it whole.
template <class R>
bool CreateFilled(const QString& suffix, const QString& fileName,
                  const std::vector<std::pair<std::string, R>>& records)
{
    const ArchiveSpec* spec = FindArchiveSpec(suffix);
    if (!spec)
        return false;
    const std::string name = EngineName(fileName);
    if (CreateArchiveFile(*spec, fileName) != VmxStat::Ok)
        return false;
    if (records.empty())
        return true;
    VmxHandle handle = 0;
    bool ok = VmxOpen(name, 0, 3, handle, ArchivePassword) == VmxStat::Ok;
    if (ok) {
        VmxGroup group({handle});
        ok = group.Status() == VmxStat::Ok;
        for (const auto& [key, record] : records) {
            if (!ok)
                break;
            ok = VmxPut(handle, key, record, VmxMode::Insert) == VmxStat::Ok;
        }
        ok = ok && group.Commit() == VmxStat::Ok;
    }
    if (handle)
        VmxClose(handle);
    if (!ok)
        VmxKill(name);
    return ok;
}

// Adds the default payment condition to an existing `cpag` that lacks it,
// under the lowest free key ("0001" to "2000"). Nothing stored is changed.
bool EnsureDefaultPaymentCondition(const QString& fileName)
{
    VmxHandle handle = 0;
    if (VmxOpen(EngineName(fileName), 0, 3, handle, ArchivePassword) != VmxStat::Ok)
        return false;
    const bool ok = AddPaymentConditionIfMissing(handle, DefaultPaymentCondition()) == VmxStat::Ok;
    VmxClose(handle);
    return ok;
}

bool CreateInstallationArchive(const QString& suffix, const QString& fileName)
{
    if (suffix == QLatin1String("dataz")) {
        if (BuildCompanyRegistry(fileName) == 0)
            return true;
        VmxKill(EngineName(fileName));
        return false;
    }
    if (suffix == QLatin1String("civa"))
        return CreateFilled(suffix, fileName, InstalledVatCodes());
    if (suffix == QLatin1String("param"))
        return CreateFilled(suffix, fileName,
                            std::vector<std::pair<std::string, ParameterRecord>>{{"1", InstalledParameters(DataFolder)}});
    if (suffix == QLatin1String("cpag"))
        return CreateFilled(suffix, fileName, InstalledPaymentConditions());
    if (suffix == QLatin1String("parnot"))
        return CreateFilled(suffix, fileName,
                            std::vector<std::pair<std::string, NotesSettingsRecord>>{{"1", InstalledNotesSettings()}});
    if (suffix == QLatin1String("modulo"))
        return CreateFilled(suffix, fileName, InstalledCharacterLayouts());
    if (suffix == QLatin1String("modulo2"))
        return CreateFilled(suffix, fileName, InstalledGraphicLayouts());
    if (suffix == QLatin1String("modulo2c"))
        return CreateFilled(suffix, fileName, InstalledGraphicLayoutFields());
    if (suffix == QLatin1String("modulo2r"))
        return CreateFilled(suffix, fileName, InstalledGraphicLayoutColumns());
    return CreateFilled(suffix, fileName, std::vector<std::pair<std::string, CounterRecord>>{});
}

}  // namespace

ParameterRecord InstalledParameters(const QString& dataFolder)
{
    ParameterRecord record;
    // "Registrazione immagine" proposes it as its folder.
    record.DocumentImageFolder = (dataFolder + QStringLiteral("Immagini")).toStdString();
    record.BackgroundColor = 0x808080;
    record.PrintFont = "Courier New";
    record.PrintPointSize = 9;
    record.PrintPageRows = 65;
    record.PrintLeftMargin = 10;
    record.PrintTopMargin = 10;
    record.SearchListMaxRows = 10;
    record.BackupReminderDays = 1;
    record.UnitPriceDecimals = 2;
    record.ShowStatusBar = 1;
    record.Reserved45 = 1;
    record.PreviewZoom = "100";
    record.DocumentImageFormat = 1;
    record.RevenueAccountName = kSampleRevenueAccountName;
    record.ParametersInitialised = 0;
    return record;
}

const QStringList& InstallationArchives()
{
    static const QStringList suffixes = {
        QStringLiteral("dataz"),   QStringLiteral("civa"),     QStringLiteral("cpag"),
        QStringLiteral("param"),   QStringLiteral("parnot"),   QStringLiteral("gg"),
        QStringLiteral("nn"),      QStringLiteral("modulo"),   QStringLiteral("modulo2"),
        QStringLiteral("modulo2c"), QStringLiteral("modulo2r")};
    return suffixes;
}

bool HasInstallation(const QString& dataFolder)
{
    VmxHandle handle = 0;
    if (VmxOpen(EngineName(InstallFolderWithSlash(dataFolder) + QStringLiteral("dataz")), 0, 3, handle,
                ArchivePassword) != VmxStat::Ok)
        return false;
    VmxClose(handle);
    return true;
}

InstallationReport CreateInstallation(const QString& dataFolder, const QString& sampleYear)
{
    InstallationReport report;
    const QString savedFolder = DataFolder;
    DataFolder = InstallFolderWithSlash(dataFolder);
    QDir().mkpath(DataFolder);
    // A folder of a newer format (or whose format file does not read) is
    // not this build's to add to: refused as the program refuses it.
    const FolderFormatLook format = LookAtFolderFormat(FolderHoldsRegistry(), QString::fromLatin1(kProgramVersion));
    if (format.step == FolderFormatLook::Refused) {
        report.refused = format.message;
        DataFolder = savedFolder;
        return report;
    }

    bool newRegistry = false;
    for (const QString& suffix : InstallationArchives()) {
        const QString fileName = DataFolder + suffix;
        if (ArchivePresent(fileName)) {
            // The default payment condition is part of every installation.
            if (suffix == QLatin1String("cpag") && !EnsureDefaultPaymentCondition(fileName))
                report.failed << fileName;
            else
                report.kept << fileName;
            continue;
        }
        if (CreateInstallationArchive(suffix, fileName)) {
            report.created << fileName;
            if (suffix == QLatin1String("dataz"))
                newRegistry = true;
        } else {
            report.failed << fileName;
        }
    }

    // The sample companies, so that the first start has a company to open.
    if (newRegistry) {
        for (const char* code : {"AB", "AC"}) {
            for (const ArchiveSpec* spec : CompanyArchiveSet()) {
                const QString fileName =
                    ArchiveFileNameFor(QLatin1String(spec->suffix), sampleYear, QLatin1String(code));
                if (ArchivePresent(fileName))
                    continue;
                CreateSetArchive(*spec, sampleYear, QLatin1String(code), kSampleSetPosition);
                // The sample companies print with the installed layouts.
                const bool choice = QLatin1String(spec->suffix) != QLatin1String("ssmod") ||
                                    WriteInstalledLayoutChoice(fileName, DataFolder);
                if (ArchivePresent(fileName) && choice)
                    report.created << fileName;
                else
                    report.failed << fileName;
            }
            // The sample chart, articles and counter, to work from at once.
            if (!FillSampleCompany(sampleYear, QLatin1String(code)))
                report.failed << ArchiveFileNameFor(QStringLiteral("pc"), sampleYear, QLatin1String(code));
        }
        // A new folder is written in this version's format from its start;
        // one made by an earlier version is moved by the first program that
        // enters it, which says so.
        if (!WriteFolderFormat(QString::fromLatin1(kProgramVersion)).isEmpty())
            report.failed << FolderFormatFileName();
    }

    DataFolder = savedFolder;
    return report;
}

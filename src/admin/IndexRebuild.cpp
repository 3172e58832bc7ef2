/*
 * Rebuilds a fixed sequence of archives one by one through a replaceable pair of tools, collecting
 * result lines and an error count. RebuildIndexes picks the tools once, derives each file name
 * from its step, runs the rebuild beside the window and judges the status and the result text
 * separately. ArchiveStatus is shared state that every tool call overwrites, so it must be read
 * before the next call.
 */
#include "admin/IndexRebuild.h"

#include "admin/Compaction.h"
#include "admin/EngineProgress.h"
#include "archive/Archives.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/VbFunctions.h"

#include <algorithm>

namespace {

// The single shared copy, built on first use; SetIndexRebuildTools assigns through the returned
// reference.
IndexRebuildTools& InstalledTools()
{
    static IndexRebuildTools tools;
    return tools;
}

// Both functions must be present: a set with only one of them is passed over whole, its shareDone
// included. The result is a copy, so a run keeps its tools even if others are installed meanwhile.
IndexRebuildTools CurrentTools()
{
    const IndexRebuildTools& installed = InstalledTools();
    if (installed.makeMap && installed.rebuild) return installed;
    return EngineRebuildTools();
}

bool IsComplete(const QString& text)
{
    return text == QLatin1String(kRebuildCompleteText);
}

}  // namespace

IndexRebuildTools EngineRebuildTools()
{
    IndexRebuildTools tools;
    // The engine rebuilds from the data file alone: there is no map to make.
    tools.makeMap = [](const QString&) { return 0; };
    tools.rebuild = [](const QString& dataFile, QString& resultText) {
        QString base = dataFile;
        if (base.endsWith(QLatin1String(".isd"), Qt::CaseInsensitive)) base.chop(4);
        VmxStatus s = VmxRebuild(EngineName(base));
        if (s == VmxStat::Ok) {
            resultText = QString::fromLatin1(kRebuildCompleteText);
            return 0;
        }
        resultText = EngineFailureDescription(s);
        // The tools' status 11 means "neither success nor failure": a full
        // disk must not pass for that.
        if (s == VmxStat::DiskFull) s = VmxStat::DiskError;
        return int(s);
    };
    tools.shareDone = EngineShareDone;
    return tools;
}

void SetIndexRebuildTools(IndexRebuildTools tools)
{
    InstalledTools() = std::move(tools);
}

const std::vector<RebuildStep>& RebuildSequence()
{
    // The order matters beyond this file's loop: the window's bar adds up its weights from this
    // same list and finds them again by position.
    static const std::vector<RebuildStep> steps = {
        {"ct", false, false},   {"pc", false, true},    {"iv", false, true},   {"ia", false, true},
        {"ic", false, true},    {"tt", false, true},    {"si", false, true},   {"sd", false, true},
        {"sf", false, true},    {"ma", false, true},    {"mm", false, true},   {"xx", false, true},
        {"cc", false, true},    {"cx", false, true},    {"param", true, true}, {"gg", true, true},
        {"cpag", true, true},   {"civa", true, true},   {"dataz", true, false},
    };
    return steps;
}

QString RebuildDataFileName(const RebuildStep& step)
{
    const QString suffix = QLatin1String(step.suffix);
    // For `param` the name is DataFolder followed by "param.isd"; for `ct` the year and the
    // company code stand between the folder and "ct.isd".
    const QString name = step.installation ? DataFolder + suffix : DataFolder + WorkingYear + CompanyCode + suffix;
    return name + QStringLiteral(".isd");
}

QString RebuildOkLine(const QString& dataFile)
{
    return QStringLiteral("OK") + QStringLiteral(" archivio ") + dataFile;
}

QString RebuildStatusLine(int status, const QString& dataFile)
{
    return QStringLiteral("ERRORE ") + Str(status) + QStringLiteral("  su archivio ") + dataFile;
}

QString RebuildTextLine(const QString& dataFile, const QString& resultText)
{
    return QStringLiteral("ERRORE su archivio ") + dataFile + QLatin1Char(' ') + resultText;
}

RebuildOutcome RebuildIndexes(const std::function<void(const RebuildOutcome&)>& stepDone,
                              const std::function<void(double shareDone)>& rebuilding)
{
    const IndexRebuildTools tools = CurrentTools();
    RebuildOutcome out;
    for (const RebuildStep& step : RebuildSequence()) {
        // Fresh for each archive, so text from the previous one cannot pass for this one's result.
        QString text;
        const QString file = RebuildDataFileName(step);
        // A rebuild is one long call on a closed archive: it runs beside a
        // window kept alive (common/StayAlive.h).
        auto rebuild = [&] {
            int status = 0;
            // The call writes `status` and `text` by reference from another thread, so both may be
            // read only after RunBeside has returned.
            RunBeside([&] { status = tools.rebuild(file, text); },
                      [&] {
                          if (rebuilding && tools.shareDone) rebuilding(std::clamp(tools.shareDone(), 0.0, 1.0));
                      });
            return status;
        };
        // The map's answer is replaced at once by the rebuild's; only the rebuild decides the
        // outcome.
        if (step.mapFirst) ArchiveStatus = tools.makeMap(file);
        ArchiveStatus = rebuild();
        // One retry at most: a second 1 or 4 falls through and becomes an error line. With the
        // engine's tools the map does nothing, so this is simply a second attempt.
        if (ArchiveStatus == 1 || ArchiveStatus == 4) {
            ArchiveStatus = tools.makeMap(file);
            ArchiveStatus = rebuild();
        }
        QString line;
        if (ArchiveStatus == 0) {
            line = RebuildOkLine(file);
        } else if (ArchiveStatus != 11) {
            line = RebuildStatusLine(ArchiveStatus, file);
            ++out.errors;
        }
        // This test is independent of the status. A status of 5 with an incomplete text leaves one
        // line, the text's, but adds two to `errors`; status 0 with such a text is an error too.
        if (!IsComplete(text)) {
            line = RebuildTextLine(file, text);
            ++out.errors;
        }
        // Status 11 with a complete text makes no line.
        if (!line.isEmpty()) out.lines << line;
        // Called even when no line was added, because the window counts finished steps by these
        // calls.
        if (stepDone) stepDone(out);
    }
    return out;
}

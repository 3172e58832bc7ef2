#pragma once
// VALL2 "Ricostruzione indici archivi": rebuilds the indexes of the archives
// of the current company and year and of some installation-wide archives,
// one result line per archive, then compacts `pc`, `xx` and `ma`.
//
// The rebuild of one archive goes through two tools: the map (which our
// engine does not need) and the rebuild proper, done by the engine
// (integrity check and reindex). The rebuild answers a status (0 rebuilt;
// 1 or 4 build the map and try once more; 11 neither success nor failure;
// anything else a failure) and a result text that reads "-EOF-," after a
// complete rebuild. Tests install tools of their own.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct IndexRebuildTools {
    std::function<int(const QString& dataFile)> makeMap;
    std::function<int(const QString& dataFile, QString& resultText)> rebuild;
    // The share of the rebuild in progress done so far, 0 to 1, read from
    // the window's thread while `rebuild` runs on another (none: not known).
    std::function<double()> shareDone;
};
// The tools of our engine.
IndexRebuildTools EngineRebuildTools();
// Installs tools (tests); a default-constructed value restores the engine's.
void SetIndexRebuildTools(IndexRebuildTools tools);

// The result text of a complete rebuild.
inline constexpr const char* kRebuildCompleteText = "-EOF-,";

struct RebuildStep {
    const char* suffix;
    bool installation;  // DataFolder & suffix, else the current company and year
    bool mapFirst;      // the map is built before the first rebuild
};
// The archives rebuilt, in order: fourteen of the company and year, from
// `ct` to `cx`, then the installation-wide `param`, `gg`, `cpag`, `civa` and
// `dataz`. The counters `pr` and the company-wide archives are not rebuilt.
const std::vector<RebuildStep>& RebuildSequence();

// The data file name handed to the tools: the archive's file name & ".isd".
QString RebuildDataFileName(const RebuildStep& step);

// The result lines.
QString RebuildOkLine(const QString& dataFile);
QString RebuildStatusLine(int status, const QString& dataFile);
QString RebuildTextLine(const QString& dataFile, const QString& resultText);

struct RebuildOutcome {
    QStringList lines;
    int errors = 0;
};
// Runs the rebuilds of the sequence (the archives must be closed: the five
// that stay open during the work too); each archive is rebuilt whole or left
// as it was. `stepDone` is called after each archive with the outcome so far.
// Each rebuild runs through RunBeside (common/StayAlive.h): beside the
// window's thread while the window is kept alive, so the tools' rebuild must
// touch no window; meanwhile `rebuilding` is called on the window's thread
// every tenth of a second with the share done of the archive's rebuild (the
// tools' shareDone; a rebuild tried twice starts again from 0).
RebuildOutcome RebuildIndexes(const std::function<void(const RebuildOutcome&)>& stepDone = {},
                              const std::function<void(double shareDone)>& rebuilding = {});

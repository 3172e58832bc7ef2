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
const std::vector<RebuildStep>& FullRebuildSequence();
// The sequence of the newest system family: `pc`, `ma`, `mm`, `xx`, `iv`,
// `ia`, `tt`, `si`, `sd`, `sf`, `cc`, `cx`, `param`, `gg`.
const std::vector<RebuildStep>& ShortRebuildSequence();
// True when OsName names the newest system family ("Vista", and this
// system, "Linux"), whose branch the program takes.
bool UsesShortRebuildSequence();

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
// Runs the rebuilds of one sequence (the archives must be closed); `stepDone`
// is called after each archive with the outcome so far.
RebuildOutcome RebuildIndexes(bool shortSequence, const std::function<void(const RebuildOutcome&)>& stepDone = {});

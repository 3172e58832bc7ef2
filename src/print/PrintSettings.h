#pragma once
// Print settings of the run. The print font, its size, the rows per page and
// the margins are the run-wide values of common/RunState.h (PrintFontName,
// PrintFontSize, PrintRowsPerPage, LeftMarginText, TopMarginText), which the
// shell copies from the management parameters; the two further values that
// only printing reads are held here, for the shell to set at the same time.
#include <QString>
#include <optional>

class PrintSurface;

struct PrintSettings {
    int PrintOrientation = 0;                    // 0 portrait, 1 landscape
    QString PreviewZoom = QStringLiteral("80");  // percent, as text
};

// The one instance of the run.
PrintSettings& RunPrintSettings();

// The run-wide values as printing uses them: a value the shell has not set
// (empty font, size or rows of 0) gives "Courier New", 10 points, 60 rows.
QString EffectivePrintFontName();
int EffectivePrintFontSize();
int EffectivePrintRowsPerPage();

// "15mm" -> 15. Blanks are ignored; a text that holds no number gives 0.
double MarginTextToMm(const QString& text);

// Starts a document on the surface with the run's margins, orientation and
// print font (name and size). A preview switch, when given, is set just
// before the start; `plainStyle` then turns bold, italic and underline off.
// The document is named after the window the operator works in
// (WorkingWindowTitle); a caller with a better name sets it afterwards.
void StartRunDocument(PrintSurface& surface, bool plainStyle, std::optional<bool> preview = std::nullopt);

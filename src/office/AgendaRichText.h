#pragma once
// What the agenda and the notes do alike on their rich-text boxes: the font
// and colour of the selection ("Font e colore", the notes popup's "Font")
// and the print of a page straight to the printer.
#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class QTextEdit;
class QTextDocument;
class QWidget;

// The font dialog's values: a value the selection does not have throughout
// is left out, and the dialog keeps its own for it.
struct RichTextFontChoice {
    std::optional<QString> family;
    std::optional<double> pointSize;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strikeOut;
    std::optional<QColor> colour;
};

// The attributes the selection of `box` has throughout (the character
// before the cursor when nothing is selected).
RichTextFontChoice UniformSelectionFont(const QTextEdit& box);

// The dialog: answers the confirmed choice (every value set), nothing when
// the operator cancels. Tests put their own function in its place.
using RichTextFontDialog =
    std::function<std::optional<RichTextFontChoice>(const RichTextFontChoice& initial, QWidget* parent)>;
RichTextFontDialog& RichTextFontDialogHook();

// Shows the dialog for the selection of `box` and applies the confirmed
// choice to it. False when cancelled (the selection keeps its format).
bool ChooseRichTextSelectionFont(QTextEdit& box, QWidget* parent);

// Prints `doc` straight to the printer with the run's margins, orientation
// and print font: first, when `boldHeading` is not empty, an empty line,
// the heading and another empty line in bold; then the rich text with its
// own formatting.
void PrintRichTextPage(const QTextDocument& doc, const QString& boldHeading = QString());

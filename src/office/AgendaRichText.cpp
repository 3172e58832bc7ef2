/*
 * Finds which font attributes a rich-text selection shares, lets the operator change them in a
 * dialog, and prints a document on the shared print surface. ChooseRichTextSelectionFont runs the
 * font path: UniformSelectionFont gives the starting values, the hook or the built-in dialog
 * answers, and the values set in the answer are merged into the box. An empty value stands for
 * "mixed" on the way in and for "leave as it is" on the way out. Printing takes no part in this
 * and changes nothing in the document.
 */
#include "office/AgendaRichText.h"

#include "print/ANTEP.h"
#include "print/PrintSettings.h"
#include "print/PrintSurface.h"
#include "platform/OperatorWait.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace agenda_rich_text {
namespace {

// Folds one format's value into the running answer. Only the first format can fill it and a later
// different value empties it for good: sizes 10, 12, 10 end as nothing, not as 10.
template <class T>
void Merge(std::optional<T>& into, bool& first, const T& value)
{
    if (first) into = value;
    else if (into && !(*into == value)) into.reset();
}

// Runs a modal dialog built around Qt's font dialog, with a colour row added. The answer carries
// every value shown, so confirming also levels attributes that were mixed in the selection.
std::optional<RichTextFontChoice> DefaultDialog(const RichTextFontChoice& initial, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Carattere"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(&dialog);
    // Without the window flag the font dialog sits in the layout as an ordinary child; its own
    // buttons are off because OK and Annulla below belong to the outer dialog.
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // Starting from the dialog's own font leaves a sensible value wherever the selection is mixed.
    QFont font = fonts->currentFont();
    if (initial.family) font.setFamily(*initial.family);
    if (initial.pointSize && *initial.pointSize > 0) font.setPointSizeF(*initial.pointSize);
    if (initial.bold) font.setBold(*initial.bold);
    if (initial.italic) font.setItalic(*initial.italic);
    if (initial.underline) font.setUnderline(*initial.underline);
    if (initial.strikeOut) font.setStrikeOut(*initial.strikeOut);
    fonts->setCurrentFont(font);
    layout->addWidget(fonts);
    QColor colour = initial.colour.value_or(QColor(Qt::black));
    auto* row = new QHBoxLayout;
    auto* colourButton = new QPushButton(QStringLiteral("&Colore..."), &dialog);
    auto* swatch = new QWidget(&dialog);
    swatch->setFixedSize(40, 20);
    swatch->setAutoFillBackground(true);
    // Captures `colour` by reference, so the swatch, the colour button and the final answer share
    // one value.
    const auto paintSwatch = [swatch, &colour] {
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, colour);
        swatch->setPalette(p);
    };
    paintSwatch();
    QObject::connect(colourButton, &QPushButton::clicked, &dialog, [&] {
        const QColor chosen = QColorDialog::getColor(colour, &dialog, QStringLiteral("Colore"));
        // A cancelled colour dialog returns an invalid colour, and the previous one stays.
        if (chosen.isValid()) {
            colour = chosen;
            paintSwatch();
        }
    });
    row->addWidget(colourButton);
    row->addWidget(swatch);
    row->addStretch();
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Annulla"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    NoteWaitingStep(QStringLiteral("font dialog"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QFont f = fonts->currentFont();
    RichTextFontChoice choice;
    choice.family = f.family();
    choice.pointSize = f.pointSizeF();
    choice.bold = f.bold();
    choice.italic = f.italic();
    choice.underline = f.underline();
    choice.strikeOut = f.strikeOut();
    choice.colour = colour;
    return choice;
}

}  // namespace
}  // namespace agenda_rich_text

// Collects the character format of every fragment the selection touches, then merges them
// attribute by attribute.
RichTextFontChoice UniformSelectionFont(const QTextEdit& box)
{
    RichTextFontChoice choice;
    const QTextCursor cursor = box.textCursor();
    std::vector<QTextCharFormat> formats;
    if (!cursor.hasSelection()) {
        formats.push_back(cursor.charFormat());
    } else {
        const int start = cursor.selectionStart(), end = cursor.selectionEnd();
        const QTextDocument* doc = box.document();
        for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                // Ranges are half open: for a selection from 5 to 10, a fragment ending at 5 or
                // starting at 10 is skipped, while one from 3 to 7 counts.
                if (f.position() + f.length() <= start || f.position() >= end) continue;
                formats.push_back(f.charFormat());
            }
        }
        // A selection of nothing but a paragraph break has no fragment; the cursor's format stands
        // in.
        if (formats.empty()) formats.push_back(cursor.charFormat());
    }
    const QFont base = box.document()->defaultFont();
    bool first = true;
    for (const QTextCharFormat& f : formats) {
        // Attributes the format does not set come from the document's default font, so an
        // inherited value and the same value set explicitly compare equal.
        const QFont font = f.font().resolve(base);
        agenda_rich_text::Merge(choice.family, first, font.family());
        agenda_rich_text::Merge(choice.pointSize, first, font.pointSizeF());
        agenda_rich_text::Merge(choice.bold, first, font.bold());
        agenda_rich_text::Merge(choice.italic, first, font.italic());
        agenda_rich_text::Merge(choice.underline, first, font.underline());
        agenda_rich_text::Merge(choice.strikeOut, first, font.strikeOut());
        const QColor colour = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(Qt::black);
        agenda_rich_text::Merge(choice.colour, first, colour);
        // Cleared only after all seven merges, since each of them needs it for the first format.
        first = false;
    }
    return choice;
}

// One function for the whole program, returned by reference so that it can be assigned; while it
// is empty the built-in dialog is used.
RichTextFontDialog& RichTextFontDialogHook()
{
    static RichTextFontDialog hook;
    return hook;
}

bool ChooseRichTextSelectionFont(QTextEdit& box, QWidget* parent)
{
    const RichTextFontChoice initial = UniformSelectionFont(box);
    const RichTextFontDialog& hook = RichTextFontDialogHook();
    const std::optional<RichTextFontChoice> chosen =
        hook ? hook(initial, parent) : agenda_rich_text::DefaultDialog(initial, parent);
    if (!chosen) return false;
    QTextCharFormat format;
    if (chosen->family) format.setFontFamilies({*chosen->family});
    if (chosen->pointSize && *chosen->pointSize > 0) format.setFontPointSize(*chosen->pointSize);
    // Normal is set explicitly, because a weight left out of the merge would keep bold text bold.
    if (chosen->bold) format.setFontWeight(*chosen->bold ? QFont::Bold : QFont::Normal);
    if (chosen->italic) format.setFontItalic(*chosen->italic);
    if (chosen->underline) format.setFontUnderline(*chosen->underline);
    if (chosen->strikeOut) format.setFontStrikeOut(*chosen->strikeOut);
    if (chosen->colour) format.setForeground(*chosen->colour);
    // Merging touches only the properties set above; without a selection it applies to the text
    // typed next.
    box.mergeCurrentCharFormat(format);
    return true;
}

void PrintRichTextPage(const QTextDocument& doc, const QString& boldHeading)
{
    PrintSurface& surface = ANTEP::Surface();
    StartRunDocument(surface, true, false);
    if (!boldHeading.isEmpty()) {
        surface.SetBold(true);
        surface.AppendLine(QString());
        surface.AppendLine(boldHeading);
        surface.AppendLine(QString());
        // Bold ends before the rich text, which brings its own formatting.
        surface.SetBold(false);
    }
    surface.AppendRichText(doc);
    surface.EndDoc();
}

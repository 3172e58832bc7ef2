/*
 * Asks for a number of lines and columns and prints the numbered grid built by LayoutGridLines.
 * The constructor makes two digit-only boxes and connects "OK" to PrintLayoutGrid, which reads
 * them, sends the lines to a print surface of its own and closes the window.
 */
#include "layouts/TRACMOD.h"

#include "common/WindowKit.h"
#include "layouts/TRACMODGrid.h"
#include "print/PrintSettings.h"
#include "print/PrintSurface.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tracmod_window {
namespace {

// A whole number of at most four digits; empty reads 0.
QLineEdit* GridCountField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    // Admits digits only, so the later toInt meets neither a sign nor an overflow. The field is
    // the validator's parent and deletes it.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,4}$")), field));
    field->setMaxLength(4);
    field->setAlignment(Qt::AlignRight);
    SetNumericField(field);
    return field;
}

}  // namespace
}  // namespace tracmod_window


TRACMOD::TRACMOD(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("TRACMOD"));
    setWindowTitle(QStringLiteral("Stampa tracciato per modulo"));
    setPlacement(WindowTop::Fraction(8));

    auto* layout = new QVBoxLayout(this);
    m_lines = tracmod_window::GridCountField("Text1", this);
    m_columns = tracmod_window::GridCountField("text2", this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Numero di righe:"), m_lines);
    form->addRow(QStringLiteral("Numero di colonne:"), m_columns);
    layout->addLayout(form);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(NewOkCancelRow(this, ok, cancel));
    ok->setDefault(true);
    setCancelButton(cancel);
    connect(ok, &QPushButton::clicked, this, &TRACMOD::PrintLayoutGrid);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(320, 110);
}

void TRACMOD::PrintLayoutGrid()
{
    const int lines = m_lines->text().trimmed().toInt();
    // Leaves before a document is started and before the close, so the window stays open for
    // another number.
    if (lines <= 0)
        return;
    // An empty columns box reads 0, which cuts each line to nothing: 3 lines and 0 columns give
    // five blank lines.
    const QStringList grid = LayoutGridLines(lines, m_columns->text().trimmed().toInt());
    // A print control of the window's own: margins and orientation as a new
    // one has them, no preview, so that the document goes to the printer as
    // it ends.
    PrintSurface surface;
    surface.SetPreview(false);
    surface.StartDoc();
    // Title and font are set before the first line is appended, so that the whole grid is printed
    // with them.
    surface.SetDocumentTitle(windowTitle());
    surface.SetFontName(EffectivePrintFontName());
    surface.SetFontSize(EffectivePrintFontSize());
    for (const QString& line : grid)
        surface.AppendLine(line);
    surface.EndDoc();
    close();
}

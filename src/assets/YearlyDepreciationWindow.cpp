/*
 * Takes a year and two filters, shows the rows they select and runs the registration or the
 * cancellation on them. Both windows are one class: the direction given at construction picks the
 * questions registra asks and goes unchanged into preview and run. Each action reads the fields
 * anew through yearChecked and selection, so a run does not depend on an earlier preview. registra
 * checks the year, takes the company for itself, asks, runs, and closes the window after a
 * committed run.
 */
#include "assets/YearlyDepreciationWindow.h"

#include "archive/CompanyUse.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace yearly_depreciation_window {
namespace {

// Both filters start empty, so a run with the fields untouched covers every category and class.
QLineEdit* FilterField(QWidget* owner, const char* name)
{
    auto* field = new QLineEdit(owner);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(30);
    return field;
}

QPushButton* Button(QWidget* owner, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}

}  // namespace
}  // namespace yearly_depreciation_window

YearlyDepreciationWindow::YearlyDepreciationWindow(DepreciationDirection direction, QWidget* parent)
    : WorkWindow(parent), m_direction(direction)
{
    using namespace yearly_depreciation_window;
    setPlacement(WindowTop::Fraction(8));
    m_year = new QLineEdit(this);
    m_year->setObjectName(QStringLiteral("text1"));
    m_year->setMaxLength(4);
    // Lets digits be typed, and the field be emptied. The range is left to yearChecked, since a
    // half-typed year such as "20" has to be accepted while typing.
    m_year->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_year));
    SetNumericField(m_year);
    m_year->setText(QString::number(WorkingYear.toInt()));
    m_category = FilterField(this, "text2");
    m_class = FilterField(this, "text3");

    // The 19 characters of the title and 19 blanks put "Importo" on columns 39 to 45, the end of
    // the 31 + 14 characters of a preview line. Change this text together with
    // DepreciationPreviewLine; header and list share one font for the same reason.
    auto* header = new QLabel(QStringLiteral("Bene ammortizzabile") + QString(19, QLatin1Char(' ')) +
                                  QStringLiteral("Importo"),
                              this);
    header->setObjectName(QStringLiteral("Label4"));
    header->setFont(ListFont());
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont());

    QPushButton* registerButton = Button(this, "command2", QStringLiteral("&Registra"));
    QPushButton* previewButton = Button(this, "command3", QStringLiteral("&Visualizza"));
    QPushButton* cancelButton = Button(this, "command1", QStringLiteral("&Annulla"));
    setCancelButton(cancelButton);

    auto* fields = new QGridLayout;
    auto addField = [this, fields](int row, const QString& caption, QLineEdit* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1);
    };
    addField(0, QStringLiteral("Anno"), m_year);
    addField(1, QStringLiteral("Categoria"), m_category);
    addField(2, QStringLiteral("Classe"), m_class);
    m_year->setMaximumWidth(80);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(registerButton);
    buttons->addWidget(previewButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(header);
    // The list alone stretches, so a taller window shows more rows.
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(560, 420);

    connect(registerButton, &QPushButton::clicked, this, &YearlyDepreciationWindow::registra);
    connect(previewButton, &QPushButton::clicked, this, &YearlyDepreciationWindow::visualizza);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

void YearlyDepreciationWindow::firstShown()
{
    FocusOpeningField(this, m_year);
    SelectProposedValue(m_year);  // the working year proposed: typing replaces it
}

// An empty year ends the action silently, while one out of range beeps and takes the focus back
// for correction. `year` is to be used after a true answer alone.
bool YearlyDepreciationWindow::yearChecked(int& year)
{
    switch (CheckAssetYear(m_year->text(), &year)) {
    case AssetYearCheck::Empty: return false;
    case AssetYearCheck::OutOfRange:
        Beep();
        m_year->setFocus();
        return false;
    case AssetYearCheck::Valid: return true;
    }
    return false;
}

// The filters go on as typed; this window neither trims nor checks them.
DepreciationSelection YearlyDepreciationWindow::selection(int year) const
{
    return {year, m_category->text(), m_class->text()};
}

// Every return before the run leaves the window open with its fields as they are. The year comes
// first, so that a wrong one is refused without taking the company or asking anything.
void YearlyDepreciationWindow::registra()
{
    int year = 0;
    if (!yearChecked(year)) return;
    // The assets serve every year of the company, and the run walks them
    // whole: no workstation may be in the company, whatever its year. Taken
    // before the questions and kept through them: only a run that will go
    // ahead is confirmed, and nobody enters between the last answer and it.
    CompanyUseAlone alone({{CompanyCode, QString()}});
    if (!GrantedOrShown(alone))
        return;
    if (m_direction == DepreciationDirection::Register) {
        // Any answer other than 6 gives up the run, here and in the two questions below.
        if (ShowMessage(QStringLiteral("Viene effettuato l'ammortamento dei beni per l'anno indicato. Confermare "
                                       "l'operazione?"),
                        292, QString()) != 6)
            return;
    } else {
        const QString title = QStringLiteral("Attenzione");
        if (ShowMessage(QStringLiteral("Viene effettuato l'annullamento dell'ammortamento registrato dei beni per "
                                       "l'anno indicato. Confermare l'operazione?"),
                        292, title) != 6)
            return;
        // A cancellation has to be confirmed twice before anything is written.
        if (ShowMessage(QStringLiteral("Riconfermare l'operazione?"), 292, title) != 6) return;
    }
    // The wait cursor covers the run alone and is taken off before the refusal message below can
    // open.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DepreciationRunResult result = RunYearlyDepreciation(selection(year), m_direction);
    QApplication::restoreOverrideCursor();
    // The others may come in again before anything is shown.
    alone.Release();
    // Tested ahead of `written`, which is false in this case too: a refusal is the one failure
    // this window has to show itself.
    if (!result.refusal.isEmpty()) {
        // Nothing was written: the window stays open with its values.
        ShowMessage(result.refusal, 48, ValueRefusalTitle());
        return;
    }
    if (!result.written) return;  // the failure has been shown; the window stays open to try again
    // Reached after a commit, also when no row had to change.
    close();
}

void YearlyDepreciationWindow::visualizza()
{
    // Emptied before the year is checked, so that a refused year leaves an empty list and not the
    // rows of an earlier preview.
    m_list->clear();
    int year = 0;
    if (!yearChecked(year)) return;
    // Painting is held back while the lines go in, so a long list is drawn once.
    m_list->setUpdatesEnabled(false);
    // The preview reads without taking the company for itself, so its rows can differ from those
    // of a later run if an asset is changed in between.
    m_list->addItems(DepreciationPreview(selection(year), m_direction));
    m_list->setUpdatesEnabled(true);
}

// With Register the preview lists the rows of the year still to be registered.
AMMBENE::AMMBENE(QWidget* parent) : YearlyDepreciationWindow(DepreciationDirection::Register, parent)
{
    setObjectName(QStringLiteral("AMMBENE"));
    setWindowTitle(QStringLiteral("Ammortamento beni ammortizzabili"));
}

// With Cancel the preview lists the rows already registered, the ones whose flag registra would
// clear.
ANNAMM::ANNAMM(QWidget* parent) : YearlyDepreciationWindow(DepreciationDirection::Cancel, parent)
{
    setObjectName(QStringLiteral("ANNAMM"));
    setWindowTitle(QStringLiteral("Annullamento ammortamento beni ammortizzabili"));
}

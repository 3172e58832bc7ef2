/*
 * Runs three windows that collect the options of the fixed-asset reports and hand them to the
 * functions that read the archive and print. In the card window the choices depend on each other:
 * the handlers for scope, full heading and sheet numbers switch boxes on and off, and unticking
 * one box can set off the next handler through its toggled signal. The list window just copies its
 * fields into the options. The summary window fills a list on OK, once the year passes its check,
 * and printing takes the lines standing in that list, building them first if it is empty.
 */
#include "assets/AssetPrintWindows.h"

#include "archive/Archives.h"
#include "assets/AssetPrintOutput.h"
#include "assets/AssetSearchList.h"
#include "assets/FixedAssetArchive.h"
#include "assets/YearlyDepreciation.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "print/PrintSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace asset_print_windows {
namespace {

QLineEdit* TextField(QWidget* owner, const char* name, int maxLength = 30)
{
    auto* field = new QLineEdit(owner);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(maxLength);
    return field;
}

QLineEdit* NumberField(QWidget* owner, const char* name, int maxLength)
{
    QLineEdit* field = TextField(owner, name, maxLength);
    // Digits only, and an empty field passes too, so callers must cope with no number. The
    // validator has the field as parent and is deleted with it.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    SetNumericField(field);
    return field;
}

QCheckBox* CheckBox(QWidget* owner, const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, owner);
    box->setObjectName(QLatin1String(name));
    return box;
}

QRadioButton* Option(QWidget* owner, const char* name, const QString& text)
{
    auto* option = new QRadioButton(text, owner);
    option->setObjectName(QLatin1String(name));
    return option;
}

QPushButton* Button(QWidget* owner, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, owner);
    button->setObjectName(QLatin1String(name));
    return button;
}

QLabel* Caption(QWidget* owner, const char* name, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, owner);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

// The stretch comes first and pushes the buttons to the right. The row has no parent yet; the
// caller's addLayout takes it over.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

// The background of the first sheet number: the window colour while it is
// used, light grey otherwise.
void SetSheetFieldColour(QLineEdit* field, bool enabled)
{
    QPalette palette = field->palette();
    const QColor colour = enabled ? QApplication::palette().color(QPalette::Base) : QColor(224, 224, 224);
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Disabled, QPalette::Base, colour);
    field->setPalette(palette);
}

}  // namespace
}  // namespace asset_print_windows

// ---------------------------------------------------------------- STABENE

STABENE::STABENE(QWidget* parent) : WorkWindow(parent)
{
    using namespace asset_print_windows;
    setObjectName(QStringLiteral("STABENE"));
    setWindowTitle(QStringLiteral("Stampa schede beni ammortizzabili"));
    setPlacement(WindowTop::Fraction(8));

    m_single = Option(this, "Option1", QStringLiteral("Singolo bene"));
    m_description = TextField(this, "text17");
    m_description->setFont(ListFont());
    InstallAssetSearchKey(m_description);
    // The caption is blank because the category and class labels beside the option say what it
    // selects.
    m_group = Option(this, "Option2", QStringLiteral(" "));
    m_category = TextField(this, "text2");
    m_class = TextField(this, "text3");
    m_category->setFont(ListFont());
    m_class->setFont(ListFont());
    m_categoryLabel = Caption(this, "Label2", QStringLiteral("Categoria:"), m_category);
    m_classLabel = Caption(this, "Label3", QStringLiteral("Classe:"), m_class);
    m_all = Option(this, "Option3", QStringLiteral("Tutti i beni"));
    m_fullHeading = CheckBox(this, "Check3", QStringLiteral("Intestazione azienda completa"));
    m_sheetNumbers = CheckBox(this, "Check4", QStringLiteral("Numerazione fogli dal n.:"));
    // Five digits keep the first sheet at 99999 or less, well within the int that conferma
    // converts it to.
    m_firstSheet = NumberField(this, "text10", 5);
    m_firstSheet->setFont(ListFont());
    m_firstSheet->setMaximumWidth(70);
    // The caption takes the working year when the window is built, for example "Stampa:
    // 2024/numero" for 2024, while conferma reads WorkingYear again for the run.
    m_sheetWithYear = CheckBox(this, "Check5", QStringLiteral("Stampa: ") + WorkingYear + QStringLiteral("/numero"));
    m_rowNotes = CheckBox(this, "Check40", QStringLiteral("Stampa riga di note di ogni anno"));
    m_preview = CheckBox(this, "Check1", QStringLiteral("Anteprima di stampa"));
    QPushButton* ok = Button(this, "command1", QStringLiteral("OK"));
    QPushButton* cancel = Button(this, "Command2", QStringLiteral("&Annulla"));
    setCancelButton(cancel);

    auto* grid = new QGridLayout;
    grid->addWidget(m_single, 0, 0);
    grid->addWidget(m_description, 0, 1, 1, 2);
    grid->addWidget(m_group, 1, 0);
    grid->addWidget(m_categoryLabel, 1, 1);
    grid->addWidget(m_category, 1, 2);
    grid->addWidget(m_classLabel, 2, 1);
    grid->addWidget(m_class, 2, 2);
    grid->addWidget(m_all, 3, 0);
    grid->setColumnStretch(2, 1);

    auto* sheets = new QHBoxLayout;
    sheets->addWidget(m_sheetNumbers);
    sheets->addWidget(m_firstSheet);
    sheets->addWidget(m_sheetWithYear);
    sheets->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_fullHeading);
    layout->addLayout(sheets);
    layout->addWidget(m_rowNotes);
    layout->addWidget(m_preview);
    layout->addStretch();
    layout->addLayout(ButtonRow({ok, cancel}));
    resize(600, 330);

    // The three options share this window as parent, so Qt keeps only one of them ticked. A change
    // toggles two buttons, one off and one on; reacting only to the one going on runs scopeChosen
    // once.
    for (QRadioButton* option : {m_single, m_group, m_all})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on) scopeChosen();
        });
    // These connections stand before the starting values are set below, so ticking the full
    // heading and "Singolo bene" there already runs the handlers.
    connect(m_fullHeading, &QCheckBox::toggled, this, &STABENE::fullHeadingClicked);
    connect(m_sheetNumbers, &QCheckBox::toggled, this, &STABENE::sheetNumbersClicked);
    connect(ok, &QPushButton::clicked, this, &STABENE::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    m_description->installEventFilter(this);

    // As the window opens: full heading ticked, the first sheet 1, the
    // sheet number's field off, then "Singolo bene" with its rule.
    m_fullHeading->setChecked(true);
    m_firstSheet->setText(QStringLiteral("1"));
    // Called directly because the box starts unticked: no toggled signal would come to switch off
    // the first sheet field and the year box.
    sheetNumbersClicked();
    m_single->setChecked(true);
    m_description->setFocus();  // the opening field, though the options come first in the tab order
}

void STABENE::firstShown()
{
    FocusOpeningField(this, m_description);
}

// Enables only the fields of the chosen scope and then settles the sheet numbering. A single asset
// or a group starts with numbering unticked, and it can be ticked again only with the full
// heading; "Tutti i beni" keeps an existing tick as long as the full heading is on.
void STABENE::scopeChosen()
{
    const bool single = m_single->isChecked();
    const bool group = m_group->isChecked();
    m_description->setEnabled(single);
    for (QWidget* w : std::initializer_list<QWidget*>{m_category, m_class, m_categoryLabel, m_classLabel})
        w->setEnabled(group);
    if (single || group) {
        // If the box was ticked, this also runs sheetNumbersClicked, which switches off the first
        // sheet field and clears the year box.
        m_sheetNumbers->setChecked(false);
        m_sheetNumbers->setEnabled(false);
        // Needed for a box that was already unticked: setChecked then sends no signal, and
        // sheetNumbersClicked does not run.
        m_sheetWithYear->setEnabled(false);
        // The box was disabled just above, so this decides: with the full heading it ends unticked
        // but available, without it unavailable.
        if (m_fullHeading->isChecked()) m_sheetNumbers->setEnabled(true);
    } else {
        m_sheetNumbers->setEnabled(true);
        m_sheetWithYear->setEnabled(true);
        if (!m_fullHeading->isChecked()) {
            m_sheetNumbers->setChecked(false);
            m_sheetNumbers->setEnabled(false);
        }
    }
}

// Sheet numbers go only with the full heading, so unticking the heading clears and disables them.
// Clearing a ticked box runs sheetNumbersClicked, which puts the dependent fields off as well.
// Ticking the heading only makes the box available again and does not restore an earlier tick.
void STABENE::fullHeadingClicked()
{
    if (m_fullHeading->isChecked()) {
        m_sheetNumbers->setEnabled(true);
    } else {
        m_sheetNumbers->setChecked(false);
        m_sheetNumbers->setEnabled(false);
    }
}

// The first sheet field and the year box follow the numbering. Switching it off clears the year
// tick, since "year/number" needs a number, but the first sheet keeps its text: a 12 typed before
// is there again when the box is ticked once more.
void STABENE::sheetNumbersClicked()
{
    const bool on = m_sheetNumbers->isChecked();
    m_firstSheet->setEnabled(on);
    asset_print_windows::SetSheetFieldColour(m_firstSheet, on);
    if (on) {
        m_sheetWithYear->setEnabled(true);
    } else {
        m_sheetWithYear->setChecked(false);
        m_sheetWithYear->setEnabled(false);
    }
}

// Only the description field is filtered; the category and class fields are not looked up when
// left.
bool STABENE::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_description && event->type() == QEvent::FocusOut &&
        IsFocusMove(static_cast<QFocusEvent*>(event)))
        descriptionLeft();
    return WorkWindow::eventFilter(watched, event);
}

void STABENE::descriptionLeft()
{
    // The record found is not used here. conferma passes on the field's text, and PrintAssetCards
    // looks the asset up again by it.
    AssetNamedInField(m_description);
}

// Checks the sheet number, gathers the run from the fields and prints. The window stays open
// afterwards, so another card can be printed with the same options.
void STABENE::conferma()
{
    const int firstSheet = static_cast<int>(Val(m_firstSheet->text()));
    // Val gives 0 for an empty field as well as for "0" or "000", so one test covers them all.
    // With numbering off the value does not matter and is not checked.
    if (m_sheetNumbers->isChecked() && firstSheet == 0) {
        Beep();
        ShowMessage(QStringLiteral("Il numero di pagina iniziale non può essere zero"), 48, QStringLiteral("Errore"));
        return;
    }
    AssetCardRun run;
    // "Tutti i beni" is the remaining case: it applies when neither of the other two options is
    // ticked.
    run.scope = m_single->isChecked() ? AssetCardScope::Single
                : m_group->isChecked() ? AssetCardScope::Group
                                       : AssetCardScope::All;
    run.category = m_category->text();
    run.assetClass = m_class->text();
    run.sheetNumbers = m_sheetNumbers->isChecked();
    run.sheetWithYear = m_sheetWithYear->isChecked();
    run.firstSheet = firstSheet;
    run.workingYear = WorkingYear;
    run.options.fullCompanyHeading = m_fullHeading->isChecked();
    run.options.rowNotes = m_rowNotes->isChecked();
    const QString description = m_description->text();
    // An empty description ends silently. Without this line PrintAssetCards would answer false for
    // it and the window would beep, which is kept for a description that no asset has.
    if (run.scope == AssetCardScope::Single && description.isEmpty()) return;
    if (!PrintAssetCards(run, description, m_preview->isChecked())) Beep();
}

// ---------------------------------------------------------------- ELENBENE

ELENBENE::ELENBENE(QWidget* parent) : WorkWindow(parent)
{
    using namespace asset_print_windows;
    setObjectName(QStringLiteral("ELENBENE"));
    setWindowTitle(QStringLiteral("Stampa elenco beni ammortizzabili"));
    setPlacement(WindowTop::Fraction(8));
    m_category = TextField(this, "text2");
    m_class = TextField(this, "text3");
    m_withDisposed = CheckBox(this, "Check2", QStringLiteral("Anche beni dimessi"));
    m_withNotes = CheckBox(this, "Check4", QStringLiteral("Stampa note"));
    m_preview = CheckBox(this, "Check1", QStringLiteral("Anteprima di stampa"));
    QPushButton* ok = Button(this, "command1", QStringLiteral("OK"));
    QPushButton* cancel = Button(this, "Command2", QStringLiteral("&Annulla"));
    setCancelButton(cancel);

    auto* grid = new QGridLayout;
    grid->addWidget(Caption(this, "Label2", QStringLiteral("Categoria"), m_category), 0, 0);
    grid->addWidget(m_category, 0, 1);
    grid->addWidget(Caption(this, "Label3", QStringLiteral("Classe"), m_class), 1, 0);
    grid->addWidget(m_class, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_withDisposed);
    layout->addWidget(m_withNotes);
    layout->addWidget(m_preview);
    layout->addStretch();
    layout->addLayout(ButtonRow({ok, cancel}));
    resize(420, 230);
    connect(ok, &QPushButton::clicked, this, &ELENBENE::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void ELENBENE::firstShown()
{
    FocusOpeningField(this, m_category);
}

// Nothing is checked or refused here: an empty category or class goes on as an empty string. The
// rows per page are asked for on each OK, so a change in the print settings counts from the next
// print.
void ELENBENE::conferma()
{
    AssetListOptions options;
    options.category = m_category->text();
    options.assetClass = m_class->text();
    options.withDisposed = m_withDisposed->isChecked();
    options.withNotes = m_withNotes->isChecked();
    options.rowsPerPage = EffectivePrintRowsPerPage();
    PrintAssetList(options, m_preview->isChecked());
}

// ---------------------------------------------------------------- RIEPBENE

RIEPBENE::RIEPBENE(QWidget* parent) : WorkWindow(parent)
{
    using namespace asset_print_windows;
    setObjectName(QStringLiteral("RIEPBENE"));
    setWindowTitle(QStringLiteral("Riepilogo ammortamenti"));
    setPlacement(WindowTop::Fraction(8));
    m_year = NumberField(this, "text1", 4);
    // Going through int tidies the text, and a working year that is not a number is proposed as 0.
    m_year->setText(QString::number(WorkingYear.toInt()));
    m_year->setMaximumWidth(80);
    m_general = Option(this, "Option1", QStringLiteral("Generale"));
    m_byCategory = Option(this, "Option2", QStringLiteral("Per categoria"));
    m_byClass = Option(this, "Option3", QStringLiteral("Per classe"));
    // The options and the box below have no handler of their own; a new choice takes effect the
    // next time build runs.
    m_general->setChecked(true);
    m_onlyRegistered = CheckBox(this, "Check1", QStringLiteral("Solo beni effettivamente ammortizzati"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setFont(ListFont());
    QPushButton* ok = Button(this, "command3", QStringLiteral("OK"));
    QPushButton* print = Button(this, "command2", QStringLiteral("&Stampa"));
    QPushButton* cancel = Button(this, "Command1", QStringLiteral("&Annulla"));
    setCancelButton(cancel);

    auto* top = new QHBoxLayout;
    top->addWidget(Caption(this, "Label1", QStringLiteral("Anno"), m_year));
    top->addWidget(m_year);
    top->addSpacing(20);
    top->addWidget(m_general);
    top->addWidget(m_byCategory);
    top->addWidget(m_byClass);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_onlyRegistered);
    layout->addWidget(m_list, 1);
    layout->addLayout(ButtonRow({ok, print, cancel}));
    resize(520, 400);
    connect(ok, &QPushButton::clicked, this, &RIEPBENE::conferma);
    connect(print, &QPushButton::clicked, this, &RIEPBENE::stampa);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void RIEPBENE::firstShown()
{
    FocusOpeningField(this, m_year);
    SelectProposedValue(m_year);  // the working year proposed: typing replaces it
}

// Reads the archive and refills the list from the current year, grouping and box. conferma and
// stampa both use it. It does not check the year itself; conferma does that before calling.
void RIEPBENE::build()
{
    const SummaryGrouping grouping = m_general->isChecked()      ? SummaryGrouping::General
                                     : m_byCategory->isChecked() ? SummaryGrouping::ByCategory
                                                                 : SummaryGrouping::ByClass;
    m_list->clear();
    // Qt stacks override cursors, so each one set needs its restore: a return added between the
    // two calls would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList lines =
        BuildDepreciationSummary(static_cast<int>(Val(m_year->text())), grouping, m_onlyRegistered->isChecked());
    QApplication::restoreOverrideCursor();
    m_list->addItems(lines);
}

void RIEPBENE::conferma()
{
    // build clears the list too, but it is not reached with a bad year; clearing here keeps an
    // earlier summary from standing under a year it does not belong to.
    m_list->clear();
    switch (CheckAssetYear(m_year->text())) {
    // An empty year just leaves the list empty, while one out of range also beeps and takes the
    // focus back to the field.
    case AssetYearCheck::Empty: return;
    case AssetYearCheck::OutOfRange:
        Beep();
        m_year->setFocus();
        return;
    case AssetYearCheck::Valid: break;
    }
    build();
}

void RIEPBENE::stampa()
{
    // A list already filled is printed as it stands, without reading the archive again. One that
    // came out empty is built again on each press.
    if (m_list->count() == 0) build();
    QStringList lines;
    // The lines are copied out of the list items, so their order on paper starts from the order on
    // screen.
    for (int i = 0; i < m_list->count(); ++i) lines << m_list->item(i)->text();
    PrintDepreciationSummary(m_year->text(), lines);
}

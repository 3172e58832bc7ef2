/*
 * Lists the issued documents of one chosen kind, for all dates or for a period, and copies the
 * list to a spreadsheet. OK checks the period, reads the rows into m_rows and fills the grid from
 * them; the copy button writes the same m_rows, not the grid's text. Clicking a kind or a period
 * option empties the rows and the grid together, so a list of the previous choice does not stay on
 * view.
 */
#include "documents/ELDOC.h"

#include "common/Dates.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "warehouse/SpreadsheetWindowCopy.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace eldoc_window {
namespace {

// Column widths (in twips, as the list has always been laid out) and which
// columns stand right-aligned.
constexpr int kEldocWidths[kIssuedDocumentColumns] = {700, 1300, 2500, 2500, 1700, 1700, 1500, 1500, 1100, 1400};
// Read for both the headings and the cells, so that a column's caption lines up with its values.
constexpr bool kEldocRight[kIssuedDocumentColumns] = {false, false, false, false, true, true, false, false, true, true};

}  // namespace
}  // namespace eldoc_window

ELDOC::ELDOC(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("ELDOC"));
    setWindowTitle(QStringLiteral("Elenco documenti emessi"));
    setPlacement(WindowTop::Fraction(8));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* kinds = new QGridLayout;
    // All the options have the window as parent and would exclude one another; a group for the
    // kinds and another for the period keep the two choices independent.
    auto* kindGroup = new QButtonGroup(this);
    const auto& all = IssuedDocumentKinds();
    for (int i = 0; i < int(all.size()); ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(all[size_t(i)].caption), this);
        option->setObjectName(QString::fromLatin1(all[size_t(i)].option));
        kindGroup->addButton(option);
        // Five options to a column: index 7 goes to row 2, column 1. Index 9 would land in row 4,
        // column 1, the cell the label after the loop takes.
        kinds->addWidget(option, i % 5, i / 5);
        m_kinds[size_t(i)] = option;
        // The clicked signal does not come from setChecked, so the presets at the end of the
        // constructor do not run this; m_grid does not exist yet at this point.
        connect(option, &QRadioButton::clicked, this, [this] { InitIssuedDocumentGrid(); });
    }
    auto* takings = new QLabel(QStringLiteral(" Corrisp./Ric.fisc."), this);
    takings->setObjectName(QStringLiteral("Label15"));
    kinds->addWidget(takings, 4, 1);
    top->addLayout(kinds);

    auto* period = new QGridLayout;
    auto* periodGroup = new QButtonGroup(this);
    m_all = new QRadioButton(QStringLiteral("Tutti"), this);
    m_all->setObjectName(QStringLiteral("Option13"));
    m_period = new QRadioButton(QStringLiteral("Dalla data:"), this);
    m_period->setObjectName(QStringLiteral("Option14"));
    periodGroup->addButton(m_all);
    periodGroup->addButton(m_period);
    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("text2"));
    m_from->setFont(ListFont());
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("text3"));
    m_to->setFont(ListFont());
    // The sample is one digit longer than a full date, which leaves some room beside the text.
    for (DateField* date : {m_from, m_to}) date->setFixedWidth(QFontMetrics(ListFont()).horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    auto* toCaption = new QLabel(QStringLiteral("Alla data:"), this);
    toCaption->setObjectName(QStringLiteral("Label1"));
    toCaption->setBuddy(m_to);
    period->addWidget(m_all, 0, 0);
    period->addWidget(m_period, 1, 0);
    period->addWidget(m_from, 1, 1);
    period->addWidget(toCaption, 2, 0, Qt::AlignRight);
    period->addWidget(m_to, 2, 1);
    period->setRowStretch(3, 1);
    top->addLayout(period);
    top->addStretch();
    layout->addLayout(top);
    for (QRadioButton* option : {m_all, m_period})
        connect(option, &QRadioButton::clicked, this, [this] { InitIssuedDocumentGrid(); });

    m_grid = new QTableWidget(0, kIssuedDocumentColumns, this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setFont(ListFont());
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(ListFont()).height() + 6);
    m_grid->setHorizontalHeaderLabels(IssuedDocumentHeadings());
    for (int c = 0; c < kIssuedDocumentColumns; ++c) {
        // Fifteen twips make a pixel at 96 dpi, and the division drops the remainder: 700 gives 46
        // pixels, 2500 gives 166.
        m_grid->setColumnWidth(c, eldoc_window::kEldocWidths[c] / 15);
        // A column has a heading item only if a label was supplied for it, hence the test.
        if (QTableWidgetItem* heading = m_grid->horizontalHeaderItem(c))
            heading->setTextAlignment((eldoc_window::kEldocRight[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    layout->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("command2"));
    auto* copy = new QPushButton(QStringLiteral("&Copia nel foglio el."), this);
    copy->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command3"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(copy);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setCancelButton(cancel);
    connect(ok, &QPushButton::clicked, this, &ELDOC::ListDocuments);
    connect(copy, &QPushButton::clicked, this, &ELDOC::CopyDocumentListToSheet);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    // The same index that chosenKind() falls back on and firstShown() focuses; change them
    // together.
    m_kinds[4]->setChecked(true);
    m_all->setChecked(true);
    m_from->setValue(Today);
    m_to->setValue(Today);
    resize(960, 520);
    m_kinds[4]->setFocus();
}

void ELDOC::firstShown()
{
    m_kinds[4]->setFocus(Qt::OtherFocusReason);
}

// Removes the rows and their items but keeps the columns and headings. m_rows must be emptied with
// the grid, or the copy would write documents no longer shown.
void ELDOC::InitIssuedDocumentGrid()
{
    m_grid->setRowCount(0);
    m_rows.clear();
}

// Button i stands for entry i of IssuedDocumentKinds(), the order in which the constructor made
// them. The result refers into that list and is not a copy.
const IssuedDocumentKind& ELDOC::chosenKind() const
{
    const auto& all = IssuedDocumentKinds();
    for (int i = 0; i < int(all.size()); ++i)
        if (m_kinds[size_t(i)]->isChecked()) return all[size_t(i)];
    return all[4];
}

// The dates are checked before anything is cleared, so a refused date leaves the previous list in
// place and puts the focus on the field to correct.
void ELDOC::ListDocuments()
{
    // With "Tutti" chosen the date fields are neither checked nor converted, and the keys keep
    // their earlier values; the flag passed with them tells the search that all dates are wanted.
    if (m_period->isChecked()) {
        if (DateField::IsUntouched(m_from->value())) m_from->setValue(Today);
        QString from = m_from->value();
        if (!CheckDateInYear(from)) {
            m_from->setFocus(Qt::OtherFocusReason);
            return;
        }
        // An end date left out takes the start date, which makes the period a single day.
        if (DateField::IsUntouched(m_to->value()) || m_to->value().trimmed().isEmpty()) m_to->setValue(from);
        QString to = m_to->value();
        if (!CheckDateInYear(to)) {
            m_to->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Converted only once both dates have passed, so that the two keys change together.
        m_fromKey = ConvertDateToKey(from);
        m_toKey = ConvertDateToKey(to);
    }
    // A year of counter documents runs to tens of thousands of rows: the
    // walk and the grid's filling keep the windows alive (the hourglass, no
    // input taken meanwhile), its buttons shown disabled.
    AliveWhileWorking alive;
    // Both guards last until the method returns, and so cover the filling of the grid as well as
    // the walk.
    ButtonsDisabledWhileWorking disabled(this);
    // Emptied before the walk, since the window goes on being repainted meanwhile and would show
    // the old rows under the new choice.
    InitIssuedDocumentGrid();
    m_rows = ListIssuedDocumentsOfType(chosenKind(), m_all->isChecked(), m_fromKey, m_toKey, [] { StayAlive(); });
    // Sized once for all the rows, as setItem needs the cell to exist.
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        for (int c = 0; c < kIssuedDocumentColumns; ++c) {
            // The grid takes ownership of the item at setItem and deletes it when the rows are
            // removed.
            auto* item = new QTableWidgetItem(m_rows[size_t(r)][size_t(c)]);
            item->setTextAlignment((eldoc_window::kEldocRight[c] ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
        StayAlive();
    }
}

void ELDOC::CopyDocumentListToSheet()
{
    // The rows go below the headings of row 1.
    CopyListIntoSheet(this, m_rows.size(), 2, QStringLiteral("documenti"),
                      [this](SheetControl& sheet, std::size_t rows) { WriteIssuedDocumentsSheet(sheet, m_rows, rows); });
}

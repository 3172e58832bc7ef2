/*
 * Sums the counter documents of a period by VAT rate and lays the result out in a grid of labels
 * built once, in the constructor. The rates are read there too and stay the same for the life of
 * the window; conferma() completes and checks the dates, turns them into a period and hands both
 * to ComputeTakingsSummary. The results are kept in the labels alone: shownRows() counts the
 * filled rate labels, and clearResults() blanks the grid when a date field is entered or a run
 * starts, so figures do not stay beside a period they do not belong to.
 */
#include "documents/RIEPCORR.h"

#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace riepcorr_window {
namespace {

// The grid's seven rows, the heading's element, and the rows added under the
// seventh when more rates have takings (one per VAT code at most).
constexpr int kRcShownRows = 7;
constexpr int kRcHeadingElement = 8;
constexpr int kRcAllRows = DocumentRecord::kVatSlotCount;

const char* const kRcColumns[] = {"Aliquota", "Totale", "Imponibile", "Iva"};

// Maps a grid row, counted from 0, to the element number in its object names, stepping over 8,
// which the headings carry: row 6 gives 7, row 7 gives 9. Without the step the first added row
// would share its names with the headings.
int RcElementOfRow(int row) { return row < kRcShownRows ? row + 1 : row + 2; }

QLabel* RcCell(QWidget* parent, const char* column, int element, bool number)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(column)).arg(element));
    label->setAlignment((number ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(110);
    return label;
}

}  // namespace
}  // namespace riepcorr_window

RIEPCORR::RIEPCORR(QWidget* parent) : WorkWindow(parent)
{
    using namespace riepcorr_window;
    setObjectName(QStringLiteral("RIEPCORR"));
    setWindowTitle(QStringLiteral("Riepilogo iva corrispettivi"));
    setPlacement(WindowTop::Fraction(8));

    m_from = new DateField(this);
    m_from->setObjectName(QStringLiteral("text1"));
    m_to = new DateField(this);
    m_to->setObjectName(QStringLiteral("text2"));
    auto* fromCaption = new QLabel(QStringLiteral("&Dalla data:"), this);
    fromCaption->setBuddy(m_from);
    auto* toCaption = new QLabel(QStringLiteral("A&lla data:"), this);
    toCaption->setBuddy(m_to);

    auto* dates = new QHBoxLayout;
    dates->addWidget(fromCaption);
    dates->addWidget(m_from);
    dates->addSpacing(20);
    dates->addWidget(toCaption);
    dates->addWidget(m_to);
    dates->addStretch(1);

    auto* grid = new QGridLayout;
    for (int c = 0; c < 4; ++c) {
        auto* heading = new QLabel(QString::fromLatin1(kRcColumns[c]), this);
        heading->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(kRcColumns[c])).arg(kRcHeadingElement));
        heading->setAlignment(Qt::AlignCenter);
        grid->addWidget(heading, 0, c);
    }
    for (int r = 0; r < kRcAllRows; ++r) {
        const int element = RcElementOfRow(r);
        GridRow row;
        row.rate = RcCell(this, "Aliquota", element, false);
        row.total = RcCell(this, "Totale", element, true);
        row.taxable = RcCell(this, "Imponibile", element, true);
        row.vat = RcCell(this, "Iva", element, true);
        grid->addWidget(row.rate, r + 1, 0);
        grid->addWidget(row.total, r + 1, 1);
        grid->addWidget(row.taxable, r + 1, 2);
        grid->addWidget(row.vat, r + 1, 3);
        // Rows past the seventh start hidden and conferma() shows the ones it fills; the first
        // seven stay in view even when blank.
        if (r >= kRcShownRows)
            for (QLabel* l : {row.rate, row.total, row.taxable, row.vat}) l->hide();
        m_rows.push_back(row);
    }
    m_grandTotal = RcCell(this, "Label3", 0, true);
    // Replaces the name RcCell has just given, "Label3_0".
    m_grandTotal->setObjectName(QStringLiteral("Label3"));
    grid->addWidget(m_grandTotal, kRcAllRows + 1, 1);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    setCancelButton(cancel);
    ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addSpacing(8);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // Ties the minimum size of the window to that of the layout, so that rows shown later make it
    // grow instead of being squeezed.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    resize(520, 330);

    connect(ok, &QPushButton::clicked, this, &RIEPCORR::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    for (DateField* field : {m_from, m_to}) {
        SetNumericField(field);
        field->installEventFilter(this);
    }

    m_from->setValue(Today);
    m_rates = TakingsRatesFromVatTable();
}

void RIEPCORR::firstShown()
{
    // The start date is entered as the window opens.
    FocusOpeningField(this, m_from);
    clearResults();
    // Replaces the Today set by the constructor, so that the operator starts from an empty mask.
    m_from->setValue(DateMask);
}

int RIEPCORR::shownRows() const
{
    int n = 0;
    for (const GridRow& row : m_rows)
        if (!row.rate->text().isEmpty()) ++n;
    return n;
}

void RIEPCORR::clearResults()
{
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        for (QLabel* l : {m_rows[r].rate, m_rows[r].total, m_rows[r].taxable, m_rows[r].vat}) {
            l->clear();
            if (int(r) >= riepcorr_window::kRcShownRows) l->hide();
        }
    }
    m_grandTotal->clear();
}

// Acts on moves into and out of the two date fields, then passes the event on to the base class.
// Nothing is done while closing() holds; otherwise leaving a field as the window goes away could
// pull the focus back to it.
bool RIEPCORR::eventFilter(QObject* watched, QEvent* event)
{
    using namespace riepcorr_window;
    if ((watched == m_from || watched == m_to) && !closing()) {
        auto* field = static_cast<DateField*>(watched);
        if (IsFocusEnteredByMove(event)) {
            clearResults();
            field->setValue(DateMask);
        } else if (IsFocusLeftByMove(event)) {
            // An untouched start date becomes today and an untouched end date copies the start,
            // which gives a period of one day. The filling comes before the year check, which
            // would otherwise be handed the bare mask.
            if (DateField::IsUntouched(field->value()))
                field->setValue(field == m_from ? Today : m_from->value());
            if (!CheckDateInYear(field->value())) field->setFocus();
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

void RIEPCORR::conferma()
{
    // The same defaults as on leaving a field, for a run started before the filter has filled
    // them. The start comes first because the end copies it.
    if (DateField::IsUntouched(m_from->value()) || m_from->value().trimmed().isEmpty()) m_from->setValue(Today);
    if (Val(m_to->value()) == 0) m_to->setValue(m_from->value());
    clearResults();
    // A date left wrong would summarise nonsense: both are checked here too.
    if (!CheckDateRange(m_from, m_to, DateRangeLimit::WorkingYear)) return;

    const CounterPeriod period{ConvertDateToKey(m_from->value()).toStdString(),
                               ConvertDateToKey(m_to->value()).toStdString()};
    // An optional lets the result be built inside the block and outlive it, while the two guards
    // end with the block, before a message is shown or a label is written.
    std::optional<TakingsSummary> computed;
    {
        // A year of counter documents is read for seconds: the windows kept
        // alive meanwhile (between the documents), the buttons drawn disabled.
        AliveWhileWorking alive;
        ButtonsDisabledWhileWorking disabled(this);
        computed.emplace(ComputeTakingsSummary(m_rates, period));
    }
    const TakingsSummary& summary = *computed;
    // An overflowed summary is refused as a whole: the grid was cleared above and stays blank, so
    // no partial totals appear.
    if (summary.overflowed) {
        Beep();
        ShowMessage(OverflowRefusal(QStringLiteral("il riepilogo dei corrispettivi")), 48, ValueRefusalTitle());
        return;
    }
    if (!summary.opened) return;
    // Summary row r goes to grid row r, and the loop stops at the shorter of the two. The show()
    // matters from the eighth row on, since clearResults() has hidden those.
    for (std::size_t r = 0; r < summary.rows.size() && r < m_rows.size(); ++r) {
        const TakingsRow& values = summary.rows[r];
        const GridRow& row = m_rows[r];
        row.rate->setText(values.rate);
        row.total->setText(values.total);
        row.taxable->setText(values.taxable);
        row.vat->setText(values.vat);
        for (QLabel* l : {row.rate, row.total, row.taxable, row.vat}) l->show();
    }
    m_grandTotal->setText(summary.grandTotalText);
}

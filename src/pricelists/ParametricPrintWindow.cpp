/*
 * Builds the window where the operator picks columns, filters and an output, and gathers those
 * choices into one StockListingRequest. The constructor makes one check box per column listed by
 * StockListingBoxesOnScreen and files it in m_boxes under its box number. request() reads the
 * widgets afresh at each call, so the width label and the OK handler both work from what is on
 * screen at that moment. conferma() passes the request to the spreadsheet copy or to the print.
 */
#include "pricelists/ParametricPrintWindow.h"

#include "common/RunState.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "pricelists/PriceListFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace parametric_print_window {
namespace {

// The combo is editable, so its text need not be one of the entries. The entries start with a
// blank (" 1"), the same form as the default list texts of StockListingRequest.
QComboBox* ListChoice(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    for (int n = kFirstPriceList; n <= kLastPriceList; ++n) combo->addItem(QLatin1Char(' ') + QString::number(n));
    combo->setCurrentIndex(0);
    combo->setMaximumWidth(60);
    return combo;
}

// The style is compared exactly, so a value other than 1, 2 or 3 gives an invalid colour, which
// the constructor takes as "leave the panel's palette alone".
QColor PanelColour(double style)
{
    if (style == 1) return QColor(195, 227, 240);
    if (style == 2) return QColor(182, 207, 248);
    if (style == 3) return QColor(238, 238, 238);
    return QColor();
}

}  // namespace
}  // namespace parametric_print_window

STAPARM::STAPARM(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("STAPARM"));
    setWindowTitle(QStringLiteral("Stampa parametrica di magazzino"));
    setPlacement(WindowTop::Fraction(16));

    m_category = NewFilterField(this, "text2");
    m_free1 = NewFilterField(this, "text3");
    m_free2 = NewFilterField(this, "text4");
    auto* filters = new QGridLayout;
    const struct {
        const char* caption;
        QLineEdit* field;
    } rows[] = {{"Categoria:", m_category}, {"Campo libero 1:", m_free1}, {"Campo libero 2:", m_free2}};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(rows[i].caption), this);
        label->setBuddy(rows[i].field);
        filters->addWidget(label, i, 0);
        filters->addWidget(rows[i].field, i, 1);
    }
    filters->setColumnStretch(2, 1);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Picture1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* panelGrid = new QGridLayout(panel);
    panelGrid->setVerticalSpacing(2);
    // Both combos must exist before the loop below, which sets them beside their boxes.
    m_list1 = parametric_print_window::ListChoice(panel, "combo1");
    m_list2 = parametric_print_window::ListChoice(panel, "combo2");
    const std::vector<int>& order = StockListingBoxesOnScreen();
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The result is used without a null test, so every box number in the screen order needs
        // its entry in the column catalogue.
        const StockListingColumn* column = StockListingColumnOfBox(order[i]);
        auto* box = new QCheckBox(QString::fromUtf8(column->caption), panel);
        box->setObjectName(QStringLiteral("Check2"));
        // All these boxes share one object name; the "index" property is what tells them apart.
        box->setProperty("index", column->box);
        m_boxes[column->box] = box;
        // Ten boxes go in each of the first two columns and the rest in the third: i = 9 lands in
        // row 9 of column 0, i = 10 in row 0 of column 1, i = 28 in row 8 of column 2. With 29
        // boxes, row 9 of the third column stays free for the width label.
        const int col = i < 10 ? 0 : (i < 20 ? 1 : 2);
        const int row = i < 10 ? int(i) : (i < 20 ? int(i) - 10 : int(i) - 20);
        if (column->box == 29 || column->box == 30) {
            auto* line = new QHBoxLayout;
            line->addWidget(box);
            line->addWidget(column->box == 29 ? m_list1 : m_list2);
            line->addStretch();
            panelGrid->addLayout(line, row, col * 1);
        } else {
            panelGrid->addWidget(box, row, col);
        }
        // Qt emits clicked for the operator's click but not for setChecked, so a box ticked from
        // code leaves the label and m_width as they were.
        connect(box, &QCheckBox::clicked, this, [this] { ComputeListingWidth(); });
    }
    m_widthLabel = new QLabel(panel);
    m_widthLabel->setObjectName(QStringLiteral("Label4"));
    m_widthLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    panelGrid->addWidget(m_widthLabel, 9, 2);
    const QColor colour = parametric_print_window::PanelColour(WindowBackgroundStyle);
    if (colour.isValid()) {
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, colour);
        panel->setPalette(palette);
    }

    m_onlyInStock = new QCheckBox(QStringLiteral("Solo con esistenza > 0"), this);
    m_onlyInStock->setObjectName(QStringLiteral("check20"));
    m_preview = new QCheckBox(QStringLiteral("Anteprima di stampa"), this);
    m_preview->setObjectName(QStringLiteral("Check1"));
    m_sheet = new QCheckBox(QStringLiteral("Carica dati nel foglio elettronico"), this);
    m_sheet->setObjectName(QStringLiteral("check3"));
    // The preview and the spreadsheet exclude each other.
    connect(m_preview, &QCheckBox::clicked, this, [this](bool on) {
        // Unticking enables the other box again. Since setChecked does not emit clicked, clearing
        // the other box here does not set off its own handler.
        m_sheet->setEnabled(!on);
        if (on) m_sheet->setChecked(false);
    });
    connect(m_sheet, &QCheckBox::clicked, this, [this](bool on) {
        m_preview->setEnabled(!on);
        if (on) m_preview->setChecked(false);
    });

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addLayout(filters);
    layout->addWidget(panel);
    layout->addWidget(m_onlyInStock);
    layout->addWidget(m_preview);
    layout->addWidget(m_sheet);
    layout->addLayout(buttons);
    resize(620, 560);

    connect(ok, &QPushButton::clicked, this, &STAPARM::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(cancel);
}

void STAPARM::firstShown()
{
    FocusOpeningField(this, m_category);
}

// Adds up the widths of the boxes ticked now and keeps the sum in m_width for ListingWidth().
// Until the first click the label is empty and the width is 0.
void STAPARM::ComputeListingWidth()
{
    m_width = StockListingWidth(request().boxes);
    m_widthLabel->setText(QString::number(m_width));
}

StockListingRequest STAPARM::request() const
{
    StockListingRequest r;
    // The map yields the boxes by ascending number, not in print order: ticking 31, 25 and 26
    // gives 25, 26, 31, although 31 prints between the other two.
    for (const auto& [box, check] : m_boxes)
        if (check->isChecked()) r.boxes.push_back(box);
    r.list1Text = m_list1->currentText();
    r.list2Text = m_list2->currentText();
    r.category = m_category->text();
    r.freeField1 = m_free1->text();
    r.freeField2 = m_free2->text();
    r.onlyInStock = m_onlyInStock->isChecked();
    return r;
}

void STAPARM::conferma()
{
    if (m_sheet->isChecked())
        ExportStockListing(request(), this);
    else
        PrintStockListing(request(), m_preview->isChecked());
    // Nothing here clears the ticks or the filters, so another listing can start from the same
    // choices.
    m_category->setFocus();
}

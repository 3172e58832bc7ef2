/*
 * Shows one article at a time on six tabs, with monthly figures of two years loaded only on
 * request. A code typed, or reached with the arrow keys, goes through ShowArticle, which reads the
 * record, fills the labels and empties the statistics of the article shown before. Loading the
 * statistics fills m_current and m_previous; the table takes its texts from them and the chart its
 * points. The label of the shown code, not the entry box, tells the other actions which article
 * they work on. The labels are filled by index, so the caption and name tables must keep the order
 * of the texts they receive.
 */
#include "warehouse/ArticleCardWindow.h"
#include "common/DataFolderDoor.h"

#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "print/PageModel.h"
#include "print/PrintSurface.h"
#include "print/ReportPrint.h"
#include "warehouse/ArticleCard.h"
#include "warehouse/ArticleChart.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/Articles.h"
#include "warehouse/SpreadsheetWindowCopy.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The index ties caption, object name and text together: ShowArticle lists its ten texts in this
// same order. Index 0 is read back as the shown code and index 3 as the description in the sheet
// title.
const char* const kCardParameterCaptions[10] = {
    "Codice articolo", "Codice a barre", "Codice fornitore", "Descrizione", "Descrizione alternativa/aggiuntiva",
    "Categoria",       "Campo libero 1", "Campo libero 2",   "U.M.",        "Cod. Iva"};
const char* const kCardParameterNames[10] = {"lblCode",     "lblBarcode",   "lblSupplierCode", "lblDescription",
                                             "lblAlternativeDescription", "lblCategory", "lblFreeField1",
                                             "lblFreeField2", "lblUnit",    "lblVatCode"};
// Same order as the quantities array that ArticleCardView fills; a swap in only one of the two
// would put a figure beside the wrong caption.
const char* const kCardQuantityCaptions[10] = {"Esist. iniziale:", "Carico:",     "Reso clienti:", "Scarico:",
                                               "Reso fornit.:",    "Esistenza:",  "Impegnato:",    "Ordinato:",
                                               "Disponibilità:",   "Scorta:"};
const char* const kCardQuantityNames[10] = {"lblInitialQuantity",  "lblLoadQuantity",   "lblCustomerReturnQuantity",
                                            "lblUnloadQuantity",   "lblSupplierReturnQuantity", "lblStockQuantity",
                                            "lblCommittedQuantity", "lblOrderedQuantity", "lblAvailableQuantity",
                                            "lblMinimumStock"};
// Rows of the quantity block that have a value beside them, and its name.
const int kCardValueRows[4] = {1, 2, 3, 4};
// One name for each row of kCardValueRows, in the order of the values array: the first stands
// beside "Carico:", the last beside "Reso fornit.:".
const char* const kCardValueNames[4] = {"lblLoadValue", "lblCustomerReturnValue", "lblUnloadValue",
                                        "lblSupplierReturnValue"};
// Three prices and two dates share one array, because ShowArticle hands them over as a single list
// of five texts.
const char* const kCardPriceCaptions[5] = {"Ultimo prezzo acq.:", "Prezzo medio acq.:", "Prezzo medio vend.:",
                                           "Ultima data acq.:", "Ultima data vend.:"};
const char* const kCardPriceNames[5] = {"lblLastPurchasePrice", "lblAveragePurchasePrice", "lblAverageSalePrice",
                                        "lblLastPurchaseDate", "lblLastSaleDate"};
// Columns of the monthly table: quantity and value of the working year, then quantity and value of
// the previous year.
const char* const kCardTableNames[4] = {"A1", "B1", "A2", "B2"};

// The parent owns the label, so the pointers kept in the window's arrays are never deleted by
// hand.
QLabel* CardValueLabel(QWidget* parent, const char* name, bool right)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setMinimumWidth(110);
    if (right) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

// The pages are built before the first drawChart, which reads the chart view made by buildCharts
// and the two year labels made by buildStatistics; called earlier it would use null pointers.
VISMAG::VISMAG(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
    setObjectName(QStringLiteral("VISMAG"));
    setWindowTitle(QStringLiteral("Scheda articolo del magazzino"));

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("Text1"));
    // The limit also cuts what setText puts in the box, so it applies to the codes that
    // StepArticle writes there as well.
    m_code->setMaxLength(13);
    m_code->setFixedWidth(140);
    auto* codeRow = new QHBoxLayout;
    auto* codeCaption = new QLabel(QStringLiteral("Codice:"), this);
    codeCaption->setBuddy(m_code);
    codeRow->addWidget(codeCaption);
    codeRow->addWidget(m_code);
    codeRow->addStretch();

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPro1"));
    m_tabs->addTab(buildParameters(), QStringLiteral("Parametri"));
    m_tabs->addTab(buildAccounting(), QStringLiteral("Contabile"));
    m_tabs->addTab(buildLists(), QStringLiteral("Listini"));
    m_tabs->addTab(buildStatistics(), QStringLiteral("Statistiche"));
    m_tabs->addTab(buildCharts(), QStringLiteral("Grafici"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_tabs->addTab(m_picture, QStringLiteral("Immagine"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(codeRow);
    layout->addWidget(m_tabs);
    resize(760, 520);

    InstallArticleCodeKeys(m_code, ArticleCodeKeys::F5F6F7, [this] { ShowArticle(); });
    // The filter lets the window handle Enter, the arrows and the loss of focus before the box
    // itself sees them.
    m_code->installEventFilter(this);
    colourTabStrip();
    drawChart();
}

QWidget* VISMAG::buildParameters()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 10; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(kCardParameterCaptions[i]), page), i, 0);
        m_parameters[size_t(i)] = CardValueLabel(page, kCardParameterNames[i], false);
        grid->addWidget(m_parameters[size_t(i)], i, 1);
    }
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* VISMAG::buildAccounting()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    // Row 0 holds only this heading, which is why the rows below are placed one further down than
    // their index.
    grid->addWidget(new QLabel(QStringLiteral("Valore"), page), 0, 2);
    for (int i = 0; i < 10; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(kCardQuantityCaptions[i]), page), i + 1, 0);
        m_quantities[size_t(i)] = CardValueLabel(page, kCardQuantityNames[i], true);
        grid->addWidget(m_quantities[size_t(i)], i + 1, 1);
    }
    for (int i = 0; i < 4; ++i) {
        m_values[size_t(i)] = CardValueLabel(page, kCardValueNames[i], true);
        // The first value goes to grid row 2, that is kCardValueRows[0] + 1, level with the
        // quantity of index 1, "Carico:".
        grid->addWidget(m_values[size_t(i)], kCardValueRows[i] + 1, 2);
    }
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(kCardPriceCaptions[i]), page), i + 1, 3);
        m_prices[size_t(i)] = CardValueLabel(page, kCardPriceNames[i], true);
        grid->addWidget(m_prices[size_t(i)], i + 1, 4);
    }
    // Row 11 lies below the ten quantities and takes the spare height, keeping the rows above
    // close together.
    grid->setRowStretch(11, 1);
    return page;
}

QWidget* VISMAG::buildLists()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    for (int n = 1; n <= 50; ++n) {
        // The lists run down five columns of ten, each taking two grid columns for number and
        // price: list 37 falls in column 3, row 6, so its number is in grid column 6 and its price
        // in 7.
        const int column = (n - 1) / 10, row = (n - 1) % 10;
        grid->addWidget(new QLabel(QString::number(n), page), row, column * 2);
        auto* label = new QLabel(page);
        label->setObjectName(QStringLiteral("listino_%1").arg(n));
        label->setFrameShape(QFrame::StyledPanel);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(90);
        m_listPrices[size_t(n)] = label;
        grid->addWidget(label, row, column * 2 + 1);
    }
    return page;
}

QWidget* VISMAG::buildStatistics()
{
    auto* page = new QWidget(this);
    auto* outer = new QHBoxLayout(page);
    auto* grid = new QGridLayout;
    // The texts of the two year labels are set once, here; the chart and the spreadsheet copy
    // later read the year names from these labels.
    m_yearLabel = new QLabel(WorkingYear, page);
    m_yearLabel->setObjectName(QStringLiteral("Label66"));
    m_yearLabel->setAlignment(Qt::AlignCenter);
    m_previousYearLabel = new QLabel(PreviousYearText(), page);
    m_previousYearLabel->setObjectName(QStringLiteral("Label71"));
    m_previousYearLabel->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_yearLabel, 0, 1, 1, 2);
    grid->addWidget(m_previousYearLabel, 0, 3, 1, 2);
    for (int c = 0; c < 2; ++c) {
        grid->addWidget(new QLabel(QStringLiteral("Quantità"), page), 1, 1 + 2 * c, Qt::AlignRight);
        grid->addWidget(new QLabel(QStringLiteral("Valore"), page), 1, 2 + 2 * c, Qt::AlignRight);
    }
    // Item 13 is the last line of the figures: it has no month caption and gets a box frame. The
    // first two grid rows hold headings, so month 1 sits in row 2.
    for (int m = 1; m <= 13; ++m) {
        if (m <= 12) grid->addWidget(new QLabel(MonthName(m) + QLatin1Char(':'), page), m + 1, 0);
        for (int c = 0; c < 4; ++c) {
            auto* label = new QLabel(page);
            label->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(kCardTableNames[c])).arg(m));
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setMinimumWidth(100);
            if (m == 13) label->setFrameShape(QFrame::Box);
            m_table[size_t(c)][size_t(m)] = label;
            grid->addWidget(label, m + 1, c + 1);
        }
    }
    outer->addLayout(grid, 1);

    auto* side = new QVBoxLayout;
    m_sold = new QRadioButton(QStringLiteral("Venduto"), page);
    m_sold->setObjectName(QStringLiteral("Option1"));
    m_bought = new QRadioButton(QStringLiteral("Acquistato"), page);
    m_bought->setObjectName(QStringLiteral("Option2"));
    auto* group = new QButtonGroup(page);
    group->addButton(m_sold);
    group->addButton(m_bought);
    m_sold->setChecked(true);
    auto* load = new QPushButton(QStringLiteral("&Carica dati"), page);
    load->setObjectName(QStringLiteral("command2"));
    auto* copy = new QPushButton(QStringLiteral("C&opia"), page);
    copy->setObjectName(QStringLiteral("Command5"));
    copy->setToolTip(QStringLiteral("Copia dati nel foglio elettronico"));
    side->addWidget(m_sold);
    side->addWidget(m_bought);
    side->addSpacing(12);
    side->addWidget(load);
    side->addWidget(copy);
    side->addStretch();
    outer->addLayout(side);

    // The clicked signal comes from the user and not from setChecked, so the check set above
    // clears nothing.
    connect(m_sold, &QRadioButton::clicked, this, &VISMAG::ClearStatisticsTable);
    connect(m_bought, &QRadioButton::clicked, this, &VISMAG::ClearStatisticsTable);
    connect(load, &QPushButton::clicked, this, &VISMAG::LoadArticleStatistics);
    connect(copy, &QPushButton::clicked, this, &VISMAG::CopyArticleStatisticsToSheet);
    return page;
}

QWidget* VISMAG::buildCharts()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* options = new QHBoxLayout;
    m_quantityChart = new QRadioButton(QStringLiteral("Quantità"), page);
    m_quantityChart->setObjectName(QStringLiteral("Option3"));
    m_valueChart = new QRadioButton(QStringLiteral("Valore"), page);
    m_valueChart->setObjectName(QStringLiteral("option4"));
    auto* group = new QButtonGroup(page);
    group->addButton(m_quantityChart);
    group->addButton(m_valueChart);
    m_quantityChart->setChecked(true);
    options->addWidget(m_quantityChart);
    options->addWidget(m_valueChart);
    options->addStretch();
    layout->addLayout(options);
    // The view is either the chart made by the module or a label saying why there is none; the
    // drawing and picture functions tell the two apart, so the window need not.
    m_chartView = NewArticleChartView(page);
    m_chartView->setObjectName(QStringLiteral("VtChart1"));
    m_chartView->setMinimumSize(600, 340);
    SetFieldPopup(m_chartView, kChartPopup);
    layout->addWidget(m_chartView, 1);
    connect(m_quantityChart, &QRadioButton::clicked, this, &VISMAG::ShowQuantityChart);
    connect(m_valueChart, &QRadioButton::clicked, this, &VISMAG::ShowValueChart);
    return page;
}

void VISMAG::colourTabStrip()
{
    static const char* const colours[4] = {nullptr, "rgb(215,240,247)", "rgb(189,211,255)", "rgb(224,224,224)"};
    const int style = WindowBackgroundStyle;
    // Styles outside 1 to 3 keep the default look, and the test also guards the array index: style
    // 2 picks the third entry, while entry 0 is only a filler.
    if (style < 1 || style > 3) return;
    m_tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { background: %1; }")
                                        .arg(QLatin1String(colours[style])));
    const QPixmap picture = WindowBackgroundPicture();
    if (!picture.isNull()) {
        QPalette palette = m_tabs->palette();
        palette.setBrush(QPalette::Window, QBrush(picture));
        m_tabs->setPalette(palette);
    }
}

void VISMAG::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_code->setFocus();
}

void VISMAG::closeEvent(QCloseEvent* event)
{
    ClearHelpLine();
    WorkWindow::closeEvent(event);
}

// Keys handled here return true and go no further. A loss of focus is passed on after the article
// is shown, since the box must still process its own focus event.
bool VISMAG::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_code) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                ShowArticle();
                return true;
            case Qt::Key_Down:
                StepArticle(true);
                return true;
            case Qt::Key_Up:
                StepArticle(false);
                return true;
            default:
                break;
            }
        } else if (IsFocusLeftByMove(event)) {
            // Leaving the box confirms a typed code just as Enter does. After a successful read
            // the box is empty, and ShowArticle then returns at once without reading again.
            ShowArticle();
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// Read from the label because the box is emptied after each article; the arrows therefore step
// from the article shown, even with a half-typed code in the box.
QString VISMAG::ShownCode() const
{
    return m_parameters[0]->text();
}

// An empty box changes nothing but the help line. A code that is not found beeps and leaves both
// the typed text and the article already shown in place.
void VISMAG::ShowArticle()
{
    ClearHelpLine();
    const QString code = m_code->text();
    if (code.isEmpty()) return;
    const std::optional<ArticleRecord> found = FindArticle(ArticleKey::Code, code);
    if (!found) {
        Beep();
        m_code->setFocus();
        return;
    }
    const ArticleCardTexts t = ArticleCardView(*found, CardPriceDecimals());
    // Pointers to the texts of t, in the order of kCardParameterCaptions; they are used only while
    // t is alive.
    const QString* parameters[10] = {&t.code,     &t.barcode,    &t.supplierCode, &t.description,
                                     &t.alternativeDescription, &t.category, &t.freeField1,
                                     &t.freeField2, &t.unit,      &t.vatCode};
    for (size_t i = 0; i < 10; ++i) m_parameters[i]->setText(*parameters[i]);
    for (size_t n = 1; n <= 50; ++n) m_listPrices[n]->setText(t.listPrices[n]);
    for (size_t i = 0; i < 10; ++i) m_quantities[i]->setText(t.quantities[i]);
    for (size_t i = 0; i < 4; ++i) m_values[i]->setText(t.values[i]);
    const QString* prices[5] = {&t.lastPurchasePrice, &t.averagePurchasePrice, &t.averageSalePrice,
                                &t.lastPurchaseDate, &t.lastSaleDate};
    for (size_t i = 0; i < 5; ++i) m_prices[i]->setText(*prices[i]);
    // The monthly figures belong to the article shown before, so they go as soon as the new texts
    // are in; the new ones are read only when the user asks for them.
    resetStatistics();
    m_code->clear();
    m_code->setFocus();
    // The record names the picture: a plain name of the folder, a plain
    // file, read through the door (no link, no FIFO).
    const QString file = QString::fromStdString(found->ImageFile);
    // With no file named the image stays null, and a null image clears the label, so the picture
    // of the previous article never remains under the new one.
    const QImage picture = file.isEmpty() ? QImage() : ReadNamedPicture(QStringLiteral("ImmaginiArticoli"), file);
    if (picture.isNull())
        m_picture->clear();
    else
        m_picture->setPixmap(QPixmap::fromImage(picture));
}

// The code found is put in the box and takes the same path as a typed one. With no neighbour, or a
// failed read, the card stays as it is.
void VISMAG::StepArticle(bool next)
{
    const std::optional<QString> code = NeighbourArticleCode(ShownCode(), next);
    if (!code) return;
    m_code->setText(*code);
    ShowArticle();
}

// Empties labels, figures and points together and draws last, so that the chart is redrawn from
// zeros.
void VISMAG::resetStatistics()
{
    for (auto& column : m_table)
        for (size_t m = 1; m <= 13; ++m) column[m]->clear();
    m_current = MonthlyFigures{};
    m_previous = MonthlyFigures{};
    m_points = {};
    drawChart();
}

void VISMAG::fillColumns(int pair, const MonthlyFigures& figures)
{
    const StatisticsColumns texts = StatisticsColumnTexts(figures);
    for (size_t m = 1; m <= 13; ++m) {
        // Pair 0 fills columns 0 and 1, pair 1 columns 2 and 3: quantity first, value second.
        m_table[size_t(2 * pair)][m]->setText(texts.quantities[m]);
        m_table[size_t(2 * pair + 1)][m]->setText(texts.values[m]);
    }
}

// Reads both years for the shown article and the chosen side, sales or purchases. The figures are
// kept as numbers for the charts, while the table receives only their texts.
void VISMAG::LoadArticleStatistics()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const StatisticsChoice choice = m_sold->isChecked() ? StatisticsChoice::Sold : StatisticsChoice::Bought;
    const QString code = ShownCode();
    m_current = WorkingYearStatistics(code, choice);
    fillColumns(0, m_current);
    m_previous = PreviousYearStatistics(code, choice);
    fillColumns(1, m_previous);
    m_quantityChart->setChecked(true);
    // Checking the button in code does not emit clicked, so the chart has to be drawn by this
    // call.
    ShowQuantityChart();
    QApplication::restoreOverrideCursor();
}

// Empties only the labels; the figures and the chart keep the last load until the data are loaded
// again or another article is shown.
void VISMAG::ClearStatisticsTable()
{
    for (auto& column : m_table)
        for (size_t m = 1; m <= 13; ++m) column[m]->clear();
}

// Series 0 is the working year and series 1 the previous one. Only months 1 to 12 are charted;
// item 13 appears in the table alone.
void VISMAG::ShowQuantityChart()
{
    for (size_t m = 1; m <= 12; ++m) {
        m_points[m][0] = m_current.quantities[m];
        m_points[m][1] = m_previous.quantities[m];
    }
    drawChart();
}

void VISMAG::ShowValueChart()
{
    for (size_t m = 1; m <= 12; ++m) {
        // Values are charted in thousands, so 12500 becomes a point at 12.5; the table keeps the
        // full amounts.
        m_points[m][0] = m_current.values[m] / 1000;
        m_points[m][1] = m_previous.values[m] / 1000;
    }
    drawChart();
}

void VISMAG::SetChartType(int type)
{
    // Other types are ignored and the current one stays; an accepted type redraws the same points,
    // with nothing read again.
    if (type != 1 && type != 3) return;
    m_chartType = type;
    drawChart();
}

// Every redraw comes through here and uses the current type and points, so callers set those
// first. Month names are cut to three letters, and the year labels name the two series.
void VISMAG::drawChart()
{
    QStringList months;
    for (int m = 1; m <= 12; ++m) months << MonthName(m).left(3);
    DrawArticleChart(m_chartView, m_chartType, months, {m_yearLabel->text(), m_previousYearLabel->text()},
                     m_points);
}

QImage VISMAG::ChartPicture()
{
    return ArticleChartPicture(m_chartView);
}

void VISMAG::CopyChart()
{
    const QImage picture = ChartPicture();
    // A null picture means there is no chart to copy: the user gets the reason, and the clipboard
    // keeps its content.
    if (picture.isNull()) {
        ShowMessage(ArticleChartMissing(), MsgWarning, QString());
        return;
    }
    QApplication::clipboard()->setImage(picture);
}

void VISMAG::PrintChart()
{
    const QImage picture = ChartPicture();
    if (picture.isNull()) {
        ShowMessage(ArticleChartMissing(), MsgWarning, QString());
        return;
    }
    ReportPrint report(true);
    PrintSurface& surface = report.Surface();
    PagePictureItem item;
    item.x = surface.LeftMarginMm();
    item.y = surface.CursorY();
    item.width = 180;
    // The height follows the picture's proportions at a width of 180: a picture of 600 by 340
    // gives 180 * 340 / 600 = 102. The lower limit of 1 avoids a division by zero.
    item.height = 180.0 * picture.height() / std::max(1, picture.width());
    item.image = picture;
    surface.AddItem(item);
    // The picture must be on the surface before the report is finished.
    report.Finish();
}

// Copies the texts of the table rather than the stored figures, so the sheet receives what the
// user sees, including blanks when the table has been cleared.
void VISMAG::CopyArticleStatisticsToSheet()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StatisticsSheetContent content;
    content.title = StatisticsSheetTitle(m_sold->isChecked() ? StatisticsChoice::Sold : StatisticsChoice::Bought,
                                         ShownCode(), m_parameters[3]->text());
    content.yearLabel = m_yearLabel->text();
    content.previousYearLabel = m_previousYearLabel->text();
    for (size_t m = 1; m <= 13; ++m) {
        content.current.quantities[m] = m_table[0][m]->text();
        content.current.values[m] = m_table[1][m]->text();
        content.previous.quantities[m] = m_table[2][m]->text();
        content.previous.values[m] = m_table[3][m]->text();
    }
    // With no sheet nothing is written and the copy is not ended, but the wait cursor is restored
    // in both cases: each override needs its own restore.
    SheetControl* sheet = BeginSpreadsheetCopy();
    if (sheet) WriteStatisticsSheet(*sheet, content);
    QApplication::restoreOverrideCursor();
    if (sheet) EndSpreadsheetCopy();
}

/*
 * Lists the counter documents of a period and the articles sold in them, one tab each, from a
 * single computation. conferma() turns the filters into a CounterSummaryFilter, runs
 * ComputeCounterSummary and keeps the result in m_summary, from which both lists and the totals
 * are filled. stampa() prints from m_summary rather than from the list on screen, so it needs a
 * completed run to have articles to print. apriDocumento() goes the other way and recovers the
 * document's id from the text of the list line.
 */
#include "documents/RIEPDOC.h"

#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/HandOffValues.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/StayAlive.h"
#include "common/ValueLimits.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "print/ReportPrint.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace riepdoc_window {
namespace {

QLabel* RdValue(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(120);
    return label;
}

// The caption takes the same font as the lists, so that column titles spaced out with blanks keep
// in step with the lines below them.
QLabel* RdCaption(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(ListFont());
    return label;
}

// The tab control's colour of the background styles 1, 2 and 3.
QColor RdTabColour(int style)
{
    switch (style) {
    case 1: return QColor(215, 240, 247);
    case 2: return QColor(189, 211, 255);
    case 3: return QColor(224, 224, 224);
    default: return QColor();
    }
}

}  // namespace
}  // namespace riepdoc_window

RIEPDOC::RIEPDOC(QWidget* parent) : WorkWindow(parent)
{
    using namespace riepdoc_window;
    setObjectName(QStringLiteral("RIEPDOC"));
    setWindowTitle(QStringLiteral("Riepilogo documenti scarico interno/ric. fiscale"));
    setPlacement(WindowTop::Fraction(8));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPro1"));
    auto* documentsTab = new QWidget(m_tabs);
    auto* articlesTab = new QWidget(m_tabs);
    m_tabs->addTab(documentsTab, QStringLiteral("Documenti"));
    m_tabs->addTab(articlesTab, QStringLiteral("Magazzino"));

    // Tab "Documenti": the filters, the list and its totals.
    m_from = new DateField(documentsTab);
    m_from->setObjectName(QStringLiteral("text1"));
    m_to = new DateField(documentsTab);
    m_to->setObjectName(QStringLiteral("text2"));
    auto* fromCaption = new QLabel(QStringLiteral("&Dalla data:"), documentsTab);
    fromCaption->setBuddy(m_from);
    auto* toCaption = new QLabel(QStringLiteral("A&lla data:"), documentsTab);
    toCaption->setBuddy(m_to);
    m_all = new QRadioButton(QStringLiteral("&Tutti"), documentsTab);
    m_all->setObjectName(QStringLiteral("Option1"));
    m_onlyPayment = new QRadioButton(QStringLiteral("Solo con &pagamento:"), documentsTab);
    m_onlyPayment->setObjectName(QStringLiteral("Option2"));
    auto* options = new QButtonGroup(this);
    options->addButton(m_all);
    options->addButton(m_onlyPayment);
    m_all->setChecked(true);
    m_payment = new QComboBox(documentsTab);
    m_payment->setObjectName(QStringLiteral("combo2"));
    m_payment->setMinimumWidth(160);
    // Empty payment types are skipped, so a position in the combo box need not match the position
    // in DocumentPaymentTypes. That is why conferma() passes the chosen text on and not an index.
    for (const std::string& type : ReadBufferParam.DocumentPaymentTypes)
        if (!type.empty()) m_payment->addItem(QString::fromStdString(type));
    if (m_payment->count() > 0) m_payment->setCurrentIndex(0);
    // Set by hand to agree with m_all: the setChecked above does not emit clicked, the signal that
    // switches this box on and off later.
    m_payment->setEnabled(false);

    auto* documentsCaption = RdCaption(documentsTab, "Label2", QStringLiteral("N.    Data               Importo"));
    m_documents = new QListWidget(documentsTab);
    m_documents->setObjectName(QStringLiteral("List1"));
    m_documents->setFont(ListFont());
    m_total = RdValue(documentsTab, "Label10");
    m_count = RdValue(documentsTab, "Label11");
    m_average = RdValue(documentsTab, "Label12");

    auto* filters = new QGridLayout;
    filters->addWidget(fromCaption, 0, 0);
    filters->addWidget(m_from, 0, 1);
    filters->addWidget(toCaption, 0, 2);
    filters->addWidget(m_to, 0, 3);
    filters->addWidget(m_all, 1, 0);
    filters->addWidget(m_onlyPayment, 1, 1, 1, 2);
    filters->addWidget(m_payment, 1, 3);
    filters->setColumnStretch(4, 1);

    auto* documentTotals = new QGridLayout;
    documentTotals->addWidget(new QLabel(QStringLiteral("Importo totale:"), documentsTab), 0, 0);
    documentTotals->addWidget(m_total, 0, 1);
    documentTotals->addWidget(new QLabel(QStringLiteral("N. documenti:"), documentsTab), 1, 0);
    documentTotals->addWidget(m_count, 1, 1);
    documentTotals->addWidget(new QLabel(QStringLiteral("Importo medio:"), documentsTab), 2, 0);
    documentTotals->addWidget(m_average, 2, 1);
    documentTotals->setColumnStretch(2, 1);

    auto* documentsLayout = new QVBoxLayout(documentsTab);
    documentsLayout->addLayout(filters);
    documentsLayout->addWidget(documentsCaption);
    documentsLayout->addWidget(m_documents, 1);
    documentsLayout->addLayout(documentTotals);

    // Tab "Magazzino": the articles, their totals and the print.
    auto* articlesCaption = RdCaption(articlesTab, "Label3", CounterArticleCaption());
    m_articles = new QListWidget(articlesTab);
    m_articles->setObjectName(QStringLiteral("List2"));
    m_articles->setFont(ListFont());
    m_quantity = RdValue(articlesTab, "Label13");
    m_value = RdValue(articlesTab, "Label14");
    auto* print = new QPushButton(QStringLiteral("&Stampa"), articlesTab);
    print->setObjectName(QStringLiteral("command3"));
    auto* articleTotals = new QGridLayout;
    articleTotals->addWidget(new QLabel(QStringLiteral("Totale quantità:"), articlesTab), 0, 0);
    articleTotals->addWidget(m_quantity, 0, 1);
    articleTotals->addWidget(new QLabel(QStringLiteral("Totale valore:"), articlesTab), 1, 0);
    articleTotals->addWidget(m_value, 1, 1);
    articleTotals->setColumnStretch(2, 1);
    articleTotals->addWidget(print, 1, 3);
    auto* articlesLayout = new QVBoxLayout(articlesTab);
    articlesLayout->addWidget(articlesCaption);
    articlesLayout->addWidget(m_articles, 1);
    articlesLayout->addLayout(articleTotals);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    setCancelButton(cancel);
    ok->setDefault(true);

    // The OK and cancel row sits below the tabs and not in one of them, so a run can be started
    // from either tab.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(640, 520);

    // A style other than 1, 2 or 3 gives an invalid colour, and the tabs then keep the palette
    // they have.
    if (const QColor colour = RdTabColour(WindowBackgroundStyle); colour.isValid()) {
        for (QWidget* tab : {documentsTab, articlesTab}) {
            QPalette palette = tab->palette();
            palette.setColor(QPalette::Window, colour);
            tab->setPalette(palette);
            // Without this a plain child widget does not paint its own background, and the colour
            // set in the palette would not show.
            tab->setAutoFillBackground(true);
        }
    }

    connect(m_all, &QRadioButton::clicked, this, [this] { m_payment->setEnabled(false); });
    connect(m_onlyPayment, &QRadioButton::clicked, this, [this] { m_payment->setEnabled(true); });
    connect(ok, &QPushButton::clicked, this, &RIEPDOC::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(print, &QPushButton::clicked, this, &RIEPDOC::stampa);
    connect(m_documents, &QListWidget::itemDoubleClicked, this, &RIEPDOC::apriDocumento);
    for (DateField* field : {m_from, m_to}) {
        SetNumericField(field);
        field->installEventFilter(this);
    }

    m_from->setValue(Today);
    m_to->setValue(Today);
}

void RIEPDOC::firstShown() { FocusOpeningField(this, m_from); }

// Only fills in a date left empty when the focus moves away: the start becomes today, the end
// copies the start. The working year is not checked here but in conferma(), so a date outside it
// does not hold the operator in the field.
bool RIEPDOC::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_from || watched == m_to) && !closing() && IsFocusLeftByMove(event)) {
        auto* field = static_cast<DateField*>(watched);
        if (DateField::IsUntouched(field->value()) || field->value().trimmed().isEmpty())
            field->setValue(field == m_from ? Today : m_from->value());
    }
    return WorkWindow::eventFilter(watched, event);
}

// Empties the stored summary along with the widgets. If m_summary were kept, stampa() could still
// print the articles of an earlier run after a run that was refused.
void RIEPDOC::clearResults()
{
    m_documents->clear();
    m_articles->clear();
    for (QLabel* l : {m_total, m_count, m_average, m_quantity, m_value}) l->clear();
    m_summary = CounterSummary{};
}

void RIEPDOC::conferma()
{
    clearResults();
    // The start date is handled first because an empty end date copies it: with only 10/03/2024
    // typed as the start, the period becomes that single day. The first date outside the working
    // year stops the run, with the lists already cleared.
    for (DateField* field : {m_from, m_to}) {
        if (DateField::IsUntouched(field->value()) || field->value().trimmed().isEmpty())
            field->setValue(field == m_from ? Today : m_from->value());
        if (!CheckDateInYear(field->value())) {
            // OK may have been pressed on the other tab, where the date fields are hidden; the tab
            // must come forward for the operator to see the field that gets the focus.
            m_tabs->setCurrentIndex(0);
            field->setFocus();
            return;
        }
    }
    CounterSummaryFilter filter;
    // As yyyymmdd keys the dates sort as text in calendar order: 31/01/2024 becomes 20240131,
    // which comes before 20240201, while the typed texts would sort the other way round.
    filter.period = {ConvertDateToKey(m_from->value()).toStdString(), ConvertDateToKey(m_to->value()).toStdString()};
    if (filter.period.lastKey < filter.period.firstKey) {
        Beep();
        m_tabs->setCurrentIndex(0);
        m_to->setFocus();
    }
    // The payment text is passed on whichever option is chosen; onlyPayment tells whether the
    // filter is meant to use it.
    filter.onlyPayment = m_onlyPayment->isChecked();
    filter.payment = m_payment->currentText();

    // Held outside the block so that the result survives it, while the guards are gone before the
    // overflow message opens.
    std::optional<CounterSummary> computed;
    {
        // A year of counter documents is read for seconds: the windows kept
        // alive meanwhile (between the documents), the buttons drawn disabled.
        AliveWhileWorking alive;
        ButtonsDisabledWhileWorking disabled(this);
        computed.emplace(ComputeCounterSummary(filter));
    }
    CounterSummary summary = std::move(*computed);
    // Both refusals come before m_summary is assigned, so it stays empty as clearResults() left it
    // and no partial figures reach the lists or the print.
    if (summary.overflowed) {
        Beep();
        ShowMessage(OverflowRefusal(QStringLiteral("il riepilogo dei documenti")), 48, ValueRefusalTitle());
        return;
    }
    if (!summary.opened) return;
    // From here on the values must be read from m_summary, since the local summary has been moved
    // from.
    m_summary = std::move(summary);
    m_documents->addItems(m_summary.documentLines);
    m_total->setText(CounterAmountText(m_summary.total));
    m_count->setText(CounterCountText(m_summary.count()));
    m_average->setText(CounterAverageText(m_summary));
    for (const CounterArticleTotal& article : m_summary.articles) m_articles->addItem(CounterArticleLine(article));
    m_quantity->setText(CounterAmountText(m_summary.totalQuantity));
    m_value->setText(CounterAmountText(m_summary.totalValue));
}

// The id is read back from the text of the line, so the layout of documentLines and
// CounterDocumentIdOfLine must change together. A null item or a line that yields no id opens
// nothing.
void RIEPDOC::apriDocumento(QListWidgetItem* item)
{
    if (!item) return;
    const QString id = CounterDocumentIdOfLine(item->text());
    if (id.isEmpty()) return;
    Dispatcher::OpenWithValue(QStringLiteral("VISDOC1"), DocumentViewRequest{id});
}

// Nothing is computed again here: the article rows are those of the last completed run, and the
// heading data is handed over with them.
void RIEPDOC::stampa()
{
    const QStringList lines = CounterArticlePrintLines(m_summary, Today, QString::fromStdString(ReadBufferDataz.Name),
                                                       m_from->value(), m_to->value());
    ReportPrint report(false);
    report.AddRows(lines);
    report.Finish();
}

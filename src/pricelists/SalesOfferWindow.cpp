/*
 * Lets the operator put a sales offer together in a grid of articles and registers it with its
 * dates, default discount and rule. A load fills the grid and, from the same archive walk,
 * m_discountsRead with the discount of every article, listed or not; registering sends both, so
 * that changes made elsewhere can be told from the operator's own. The table's own editing is off:
 * a single line edit, m_editor, is laid over the discount column, and eventFilter routes its keys
 * and the grid's. Its text reaches a cell only through commitEditor, which must therefore run
 * before the rows are read.
 */
#include "pricelists/SalesOfferWindow.h"

#include "archive/Archives.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "pricelists/SalesOffer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sales_offer_window {
namespace {

// The digits a discount cell takes.
constexpr int kOfferCellDigits = 2;

// A maxLength of 0 sets no limit here and leaves Qt's default length in force, as for the two free
// fields.
QLineEdit* OfferField(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    if (maxLength > 0) field->setMaxLength(maxLength);
    return field;
}

QLabel* OfferCaption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QPushButton* OfferButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // In a dialog an auto-default button answers Return; switching this off leaves that key to the
    // fields and the grid.
    button->setAutoDefault(false);
    return button;
}

// Without the editable flag the cell changes only through setText. The item has no owner until
// setItem hands it to the table.
QTableWidgetItem* OfferCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace
}  // namespace sales_offer_window

// The grid and the editor must both exist before clearGrid is called, since it hides the one and
// sets the headers of the other.
REGOFF::REGOFF(QWidget* parent) : WorkWindow(parent)
{
    using namespace sales_offer_window;
    setObjectName(QStringLiteral("REGOFF"));
    setWindowTitle(QStringLiteral("Registrazione offerta di vendita"));
    setPlacement(WindowTop::Fraction(8));

    m_start = new DateField(this);
    m_start->setObjectName(QStringLiteral("text1"));
    m_end = new DateField(this);
    m_end->setObjectName(QStringLiteral("text2"));
    // Two digits at most keep the default discount between 0 and 99, the range registration
    // accepts; the validator lets the field be empty too.
    m_discount = OfferField(this, "text3", 2);
    m_discount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), m_discount));
    SetNumericField(m_discount);

    auto* rules = new QGroupBox(this);
    auto* rulesLayout = new QVBoxLayout(rules);
    auto* ruleGroup = new QButtonGroup(this);
    const char* ruleTexts[3] = {"Si applica solo se non c'è già uno sconto", "Sostituisce lo sconto (se minore)",
                                "Si somma allo sconto"};
    for (int i = 0; i < 3; ++i) {
        m_rules[i] = new QRadioButton(QString::fromUtf8(ruleTexts[i]), rules);
        m_rules[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        // The ids are the rule numbers 1 to 3, one above the index in m_rules; loading and
        // registering convert between the two through the array.
        ruleGroup->addButton(m_rules[i], i + 1);
        rulesLayout->addWidget(m_rules[i]);
    }
    m_rules[0]->setChecked(true);

    m_category = OfferField(this, "text2K", 10);
    m_free1 = OfferField(this, "text3K");
    m_free2 = OfferField(this, "text4K");
    QPushButton* byCode = OfferButton(QStringLiteral("Carica (per codice)"), "Command7", this);
    QPushButton* byDescription = OfferButton(QStringLiteral("Carica (per descr.)"), "Command8", this);
    QPushButton* stored = OfferButton(QStringLiteral("Carica offerta"), "command3", this);
    QPushButton* all = OfferButton(QStringLiteral("Seleziona tutti"), "Command1", this);
    QPushButton* none = OfferButton(QStringLiteral("Azzera tutti"), "command2", this);
    m_autoDiscount = new QCheckBox(QStringLiteral("Inserimento automatico sconto articolo selezionato"), this);
    m_autoDiscount->setObjectName(QStringLiteral("Check1"));

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the grid for the next field instead of walking through its cells.
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // As a child of the viewport the editor shares the coordinates of visualRect, so openEditor
    // can use a cell's rectangle as its geometry without converting it.
    m_editor = new QLineEdit(m_grid->viewport());
    m_editor->setObjectName(QStringLiteral("TxtEdit"));
    m_editor->hide();
    clearGrid();

    QPushButton* registerButton = OfferButton(QStringLiteral("&Registra"), "Command4", this);
    QPushButton* cancel = OfferButton(QStringLiteral("&Annulla"), "Command5", this);

    auto* dates = new QGridLayout;
    dates->addWidget(OfferCaption(QStringLiteral("Data inizio:"), m_start, this), 0, 0);
    dates->addWidget(m_start, 0, 1);
    dates->addWidget(OfferCaption(QStringLiteral("Data fine:"), m_end, this), 1, 0);
    dates->addWidget(m_end, 1, 1);
    dates->addWidget(OfferCaption(QStringLiteral("Sconto:"), m_discount, this), 2, 0);
    dates->addWidget(m_discount, 2, 1);
    m_discount->setMaximumWidth(60);
    auto* top = new QHBoxLayout;
    top->addLayout(dates);
    top->addWidget(rules, 1);

    auto* filters = new QHBoxLayout;
    filters->addWidget(OfferCaption(QStringLiteral("Categoria:"), m_category, this));
    filters->addWidget(m_category);
    filters->addWidget(OfferCaption(QStringLiteral("Campo libero 1:"), m_free1, this));
    filters->addWidget(m_free1);
    filters->addWidget(OfferCaption(QStringLiteral("Campo libero 2:"), m_free2, this));
    filters->addWidget(m_free2);

    auto* loads = new QHBoxLayout;
    for (QPushButton* b : {byCode, byDescription, stored}) loads->addWidget(b);
    loads->addStretch();
    loads->addWidget(all);
    loads->addWidget(none);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(registerButton);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filters);
    layout->addLayout(loads);
    layout->addWidget(m_autoDiscount);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(TwipsToPixels(9300), 600);

    // These four widgets are the ones eventFilter compares with; without the installation the
    // dates would not be reset on entry and typed keys would get Qt's own handling.
    m_start->installEventFilter(this);
    m_end->installEventFilter(this);
    m_grid->installEventFilter(this);
    m_editor->installEventFilter(this);
    connect(byCode, &QPushButton::clicked, this, &REGOFF::loadByCode);
    connect(byDescription, &QPushButton::clicked, this, &REGOFF::loadByDescription);
    connect(stored, &QPushButton::clicked, this, &REGOFF::loadStoredOffer);
    connect(all, &QPushButton::clicked, this, &REGOFF::selectAll);
    connect(none, &QPushButton::clicked, this, &REGOFF::clearAll);
    connect(registerButton, &QPushButton::clicked, this, &REGOFF::registerOffer);
    setCancelButton(cancel);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
        if (m_editor->isVisible()) commitEditor();
    });
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { gridClicked(row); });
}

// Only the start date needs its mask here; the end date gets one in eventFilter when the focus
// moves to it.
void REGOFF::firstShown()
{
    FocusOpeningField(this, m_start);
    m_start->setValue(DateMask);
}

void REGOFF::clearGrid()
{
    // Hidden first, which drops its text: removing rows can change the current cell, and the
    // handler of that change commits an editor still visible.
    m_editor->hide();
    m_grid->clearContents();
    m_grid->setRowCount(0);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Sconto"), QStringLiteral("Codice"), QStringLiteral("Descrizione")});
    m_grid->setColumnWidth(0, TwipsToPixels(900));
    m_grid->setColumnWidth(1, TwipsToPixels(1800));
    m_grid->setColumnWidth(2, TwipsToPixels(6000));
}

// Puts an item in each cell of each row, blank discounts included; selectAll, clearAll and
// gridClicked use the items without testing for null.
void REGOFF::fillGrid(const std::vector<OfferArticleRow>& rows)
{
    using namespace sales_offer_window;
    clearGrid();
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        m_grid->setItem(r, 0, OfferCell(rows[std::size_t(r)].discount));
        m_grid->setItem(r, 1, OfferCell(rows[std::size_t(r)].code));
        m_grid->setItem(r, 2, OfferCell(rows[std::size_t(r)].description));
    }
    // Makes the first discount current, so typing can begin at once. An empty grid has no current
    // row, which gridKey and openEditor test for.
    if (!rows.empty()) m_grid->setCurrentCell(0, 0);
}

// Reads the cells as they stand, in grid order. Text still in the open editor is not among them,
// and a cell without an item counts as empty.
std::vector<OfferArticleRow> REGOFF::rows() const
{
    std::vector<OfferArticleRow> out;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        auto text = [this, r](int c) { return m_grid->item(r, c) ? m_grid->item(r, c)->text() : QString(); };
        out.push_back({text(0), text(1), text(2)});
    }
    return out;
}

void REGOFF::load(bool byDescription)
{
    // Emptied before the walk, so an archive that cannot be opened leaves no rows of an earlier
    // load on screen. The new rows come with a blank discount even where one is stored, and a row
    // left blank is registered as 0.
    clearGrid();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<OfferArticleRow> rows =
        LoadOfferArticles({m_category->text(), m_free1->text(), m_free2->text()},
                          byDescription ? OfferArticleOrder::ByDescription : OfferArticleOrder::ByCode, false,
                          &m_discountsRead);
    QApplication::restoreOverrideCursor();
    fillGrid(rows);
}

void REGOFF::loadByCode() { load(false); }
void REGOFF::loadByDescription() { load(true); }

// Lists the articles that pass the filters in code order with their stored discounts, blank where
// there is none, then sets the dates, default discount and rule from the offer record. When no
// offer was registered the grid and the fields stay untouched.
void REGOFF::loadStoredOffer()
{
    ReadOffer();
    if (ReadBufferFx.OfferRegistered == 0) {
        Beep();
        ShowMessage(QStringLiteral("Non esiste nessuna offerta precedente"), 48, QString());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<OfferArticleRow> rows = LoadOfferArticles(
        {m_category->text(), m_free1->text(), m_free2->text()}, OfferArticleOrder::ByCode, true, &m_discountsRead);
    QApplication::restoreOverrideCursor();
    fillGrid(rows);
    // Read again after the articles and copied out of the shared buffer, so the fields below are
    // all set from one state of the record.
    ReadOffer();
    const SalesOfferRecord offer = ReadBufferFx;
    auto shown = [](const std::string& key) {
        // An empty key has no date to convert and is shown as an empty value.
        return key.empty() ? QString() : ConvertKeyToDate(QString::fromStdString(key));
    };
    m_start->setValue(shown(offer.OfferStartDate));
    m_end->setValue(shown(offer.OfferEndDate));
    m_discount->setText(QString::number(offer.OfferDefaultDiscount));
    // The range test guards the array index: rule 3 selects m_rules[2], while a stored value
    // outside 1 to 3 leaves the present choice as it is.
    if (offer.OfferRule >= 1 && offer.OfferRule <= 3) m_rules[offer.OfferRule - 1]->setChecked(true);
}

// Overwrites discounts already typed; with an empty "Sconto" field it blanks the column, just as
// clearAll does.
void REGOFF::selectAll()
{
    const QString discount = m_discount->text().trimmed();
    for (int r = 0; r < m_grid->rowCount(); ++r) m_grid->item(r, 0)->setText(discount);
}

void REGOFF::clearAll()
{
    for (int r = 0; r < m_grid->rowCount(); ++r) m_grid->item(r, 0)->setText(QString());
}

// With the automatic option on, a click on any column of a row writes the default discount over
// the row's own and moves the current cell to the discount column, where the keys of gridKey act.
void REGOFF::gridClicked(int row)
{
    if (!m_autoDiscount->isChecked() || row < 0) return;
    m_grid->item(row, 0)->setText(m_discount->text().trimmed());
    m_grid->setCurrentCell(row, 0);
}

// Lays the editor over the discount cell of the current row, whatever the current column, with the
// cursor after the text so that digits are appended: "1" and then 5 gives "15".
void REGOFF::openEditor(const QString& text)
{
    const int row = m_grid->currentRow();
    if (row < 0) return;
    const QRect cell = m_grid->visualRect(m_grid->model()->index(row, 0));
    m_editor->setGeometry(cell.adjusted(0, 0, -1, -1));
    m_editor->setText(text);
    m_editor->setCursorPosition(int(text.size()));
    m_editor->show();
    m_editor->setFocus();
}

void REGOFF::commitEditor()
{
    // The text goes to the row that is current at the time of the call, so a caller that moves to
    // another row has to commit first.
    const int row = m_grid->currentRow();
    if (row >= 0 && m_grid->item(row, 0)) m_grid->item(row, 0)->setText(m_editor->text());
    m_editor->hide();
}

// Answers true when the key is used up here and false when the table should handle it, as for the
// arrows.
bool REGOFF::gridKey(QKeyEvent* event)
{
    const int key = event->key();
    if (m_grid->currentColumn() != 0 || m_grid->currentRow() < 0) {
        // Characters typed on the code or the description do nothing (no
        // jump to the row they begin).
        const QString text = event->text();
        return text.size() == 1 && text.at(0).unicode() > 32 && text.at(0).unicode() != 127 &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    }
    // These keys open the editor on the existing text, to be amended, whereas a typed character
    // starts from an empty one.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        openEditor(m_grid->item(m_grid->currentRow(), 0)->text());
        return true;
    }
    const QString text = event->text();
    if (text.size() != 1 || text.at(0).unicode() <= 32 || text.at(0).unicode() == 127) return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    // The first character typed replaces the cell; it is checked like any
    // other character typed in the editor.
    openEditor(QString());
    // Sent to the editor, the key passes through eventFilter and editorKey, so a 7 typed over "15"
    // leaves "7", while a letter only beeps and leaves the editor open and empty.
    QKeyEvent again(QEvent::KeyPress, key, event->modifiers(), text);
    QCoreApplication::sendEvent(m_editor, &again);
    return true;
}

// Decides which keys reach the line edit: true keeps the key from it, false lets it through.
bool REGOFF::editorKey(QKeyEvent* event)
{
    using namespace sales_offer_window;
    const int key = event->key();
    const int row = m_grid->currentRow();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitEditor();
        m_grid->setFocus();
        return true;
    case Qt::Key_Escape:
        // Hidden before the focus moves, because losing the focus commits an editor that is still
        // visible; this way the cell keeps its old text.
        m_editor->hide();
        m_grid->setFocus();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The row was taken before this and the text is stored while that row is still current;
        // only then does the selection move. On the first or last row the move is left out, but
        // the text is stored all the same.
        commitEditor();
        m_grid->setFocus();
        QCoreApplication::processEvents();
        if (key == Qt::Key_Up && row > 0) m_grid->setCurrentCell(row - 1, 0);
        if (key == Qt::Key_Down && row + 1 < m_grid->rowCount()) m_grid->setCurrentCell(row + 1, 0);
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return false;
    default:
        break;
    }
    const QString text = event->text();
    // Keys without text, and combinations with Ctrl or Alt, are left to the line edit.
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    const QChar c = text.at(0);
    if (c.unicode() >= '0' && c.unicode() <= '9') {
        // Selected text is about to be replaced and does not count: with "15" a third digit is
        // refused, but with the 5 selected only one digit is kept and the new one goes in.
        const int kept = int(m_editor->text().size()) - int(m_editor->selectedText().size());
        if (kept < kOfferCellDigits) return false;
    }
    Beep();
    return true;
}

bool REGOFF::eventFilter(QObject* watched, QEvent* event)
{
    if (IsFocusEnteredByMove(event)) {
        // A date is always typed afresh over the working year's mask.
        if (watched == m_start || watched == m_end) static_cast<DateField*>(watched)->setValue(DateMask);
    }
    if (watched == m_grid && event->type() == QEvent::FocusIn && m_editor->isVisible()) commitEditor();
    // A visible editor is committed when it loses the focus, for instance to a button.
    // commitEditor hides it, so the test on the grid's focus-in does not commit a second time.
    if (watched == m_editor && event->type() == QEvent::FocusOut && m_editor->isVisible()) commitEditor();
    if (event->type() == QEvent::KeyPress) {
        // True stops the event here; a key the handlers do not use goes on to the base class and
        // then to the widget.
        if (watched == m_grid && gridKey(static_cast<QKeyEvent*>(event))) return true;
        if (watched == m_editor && editorKey(static_cast<QKeyEvent*>(event))) return true;
    }
    return WorkWindow::eventFilter(watched, event);
}

// Commits the open editor, checks both dates, asks, and registers. Each way out before
// RegisterSalesOffer leaves the stored offer unchanged.
void REGOFF::registerOffer()
{
    if (m_editor->isVisible()) commitEditor();
    QString start = m_start->value();
    if (!CheckDate(start)) {
        m_start->setFocus();
        return;
    }
    QString end = m_end->value();
    if (!CheckDate(end)) {
        m_end->setFocus();
        return;
    }
    // Without rows there is nothing to register, and the method ends without a message. It also
    // means m_discountsRead has been filled by a load whenever registration goes on.
    if (m_grid->rowCount() == 0) return;
    if (ShowMessage(QStringLiteral("Conferma registrazione offerta di vendita?"), 292, QString()) != 6) return;
    SalesOfferInput input;
    input.startDate = m_start->value();
    input.endDate = m_end->value();
    // Rule 1 is also the answer when neither the second nor the third option is checked.
    input.rule = m_rules[1]->isChecked() ? 2 : m_rules[2]->isChecked() ? 3 : 1;
    input.defaultDiscount = m_discount->text();
    input.rows = rows();
    // Covers articles outside the grid as well. One loaded with 15 but left out by the filters has
    // no row, counts as 0 and loses its discount; one loaded with 0 counts as unchanged and keeps
    // what is stored now.
    input.discountsRead = m_discountsRead;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SalesOfferResult result = RegisterSalesOffer(input);
    QApplication::restoreOverrideCursor();
    if (result.kept) {
        // The discounts another workstation stored, shown in the grid; the
        // next registration goes over them.
        m_discountsRead = *result.kept;
        // Each row takes the stored discount, typed ones included. With 10 loaded, 20 typed and 15
        // stored elsewhere, declining the overwrite leaves 15 both in the cell and in
        // m_discountsRead, so registering again has nothing to ask about that article.
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            const auto it = m_discountsRead.find(m_grid->item(r, 1)->text().toStdString());
            m_grid->item(r, 0)->setText(OfferDiscountText(it == m_discountsRead.end() ? 0.0 : it->second));
        }
        return;
    }
    // Tested before the general refusal because a refused date fills `refusal` too; in the other
    // order the focus would not go to the date concerned.
    if (result.refusedDate != SalesOfferResult::RefusedDate::None) {
        Beep();
        ShowMessage(result.refusal, MsgWarning, QStringLiteral("Errore"));
        (result.refusedDate == SalesOfferResult::RefusedDate::Start ? m_start : m_end)->setFocus();
        return;
    }
    if (!result.refusal.isEmpty()) {
        ShowMessage(result.refusal, 48, ValueRefusalTitle());
        return;
    }
    // After a failure, already reported by the registration, the window stays open with its
    // entries so the operator can try again.
    if (result.written) close();
}

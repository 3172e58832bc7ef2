// The document entry window: the page "Articoli" with its 15 rows over the
// 100 lines of the document, the article path of a code, the totals and the
// line tools (sort, VAT code replacement, new article).
#include "documents/EMDOC.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/ScreenFit.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "documents/DocumentComputations.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentLineTools.h"
#include "documents/DocumentPricing.h"
#include "documents/EMDOC3.h"
#include "shell/Dispatcher.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/Articles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

QString EmdocTotalText(double v)
{
    return Format(v, QStringLiteral("##,###,###,##0.00"));
}

QString EmdocFigureText(double v)
{
    return Format(v, QStringLiteral("###,###,##0.00"));
}

}  // namespace

void EMDOC::buildLinesPage(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    auto* rows = new QGridLayout;
    const char* headings[] = {"", "Codice", "Descrizione", "Quantità", "Prezzo", "Sconto/Magg.", "", "", "Importo"};
    for (int c = 0; c < 9; ++c) {
        if (c == 6 || c == 7) continue;
        // The discounts' heading stands over all three discount boxes.
        rows->addWidget(new QLabel(QString::fromUtf8(headings[c]), page), 0, c, 1, c == 5 ? 3 : 1);
    }
    // The description takes the room its thirty characters need.
    for (const auto& [column, stretch] : {std::pair{1, 3}, {2, 6}, {3, 2}, {4, 2}, {8, 3}}) rows->setColumnStretch(column, stretch);
    auto* discountValidator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?\\d{0,2}")), page);
    for (int r = 1; r <= kDraftRowCount; ++r) {
        auto* prog = new QLabel(QString::number(r), page);
        prog->setObjectName(QStringLiteral("prog"));
        auto* code = new QLineEdit(page);
        code->setObjectName(QStringLiteral("Codice"));
        code->setMaxLength(13);
        SetSearchHint(code, SearchHint::F5F6F7);
        auto* des = new QLineEdit(page);
        des->setObjectName(QStringLiteral("des"));
        des->setMaxLength(30);
        auto* qty = new AmountField(page);
        qty->setObjectName(QStringLiteral("Quantita"));
        qty->setWholeDigits(6);
        auto* price = new AmountField(page);
        price->setObjectName(QStringLiteral("prezzo"));
        price->setWholeDigits(9);
        std::array<QLineEdit*, 3> discounts{};
        const char* discountNames[3] = {"Sconto1", "sconto2", "sconto3"};
        for (int d = 0; d < 3; ++d) {
            discounts[size_t(d)] = new QLineEdit(page);
            discounts[size_t(d)]->setObjectName(QLatin1String(discountNames[d]));
            discounts[size_t(d)]->setMaxLength(3);
            discounts[size_t(d)]->setValidator(discountValidator);
            discounts[size_t(d)]->setMaximumWidth(48);
            SetRefusedCharacterMessage(discounts[size_t(d)], QString::fromUtf8(kDiscountCharacterRefused));
        }
        auto* amount = new AmountField(page);
        amount->setObjectName(QStringLiteral("importo"));
        amount->setWholeDigits(11);
        QWidget* all[] = {prog, code, des, qty, price, discounts[0], discounts[1], discounts[2], amount};
        for (int c = 0; c < 9; ++c) {
            all[c]->setProperty("index", r);
            rows->addWidget(all[c], r, c);
            if (c > 0) all[c]->installEventFilter(this);
        }
        m_prog[size_t(r)] = prog;
        m_code[size_t(r)] = code;
        m_description[size_t(r)] = des;
        m_quantity[size_t(r)] = qty;
        m_price[size_t(r)] = price;
        m_discount[size_t(r)] = discounts;
        m_amount[size_t(r)] = amount;
    }
    // A barcode reader that sends no Enter: a code of the field's full
    // length (an EAN-13 barcode) completes the field by itself.
    if (ReadBufferParam.BarcodeWithoutEnter == 1) {
        for (int r = 1; r <= kDraftRowCount; ++r) {
            QLineEdit* code = m_code[size_t(r)];
            connect(code, &QLineEdit::textEdited, this, [this, r, code](const QString& text) {
                if (text.size() == code->maxLength() && code->hasFocus()) m_description[size_t(r)]->setFocus();
            });
        }
    }
    m_scroll = new QScrollBar(Qt::Vertical, page);
    m_scroll->setObjectName(QStringLiteral("Scroll1"));
    m_scroll->setRange(1, kDraftMaxFirstRow);
    m_scroll->setValue(1);
    m_scroll->setPageStep(kDraftRowCount);
    rows->addWidget(m_scroll, 1, 9, kDraftRowCount, 1);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] { visual(); });
    // The scroll bar takes the focus on a click (not by Tab), so that the
    // field being typed in is left, on its own line, before the rows scroll
    // under it; the wheel over the rows and over the bar leaves it the same
    // way. Once the rows have scrolled the focus goes back to that field
    // where its line is shown; else it waits on the bar, and the next key
    // brings the line back and goes to its field.
    m_scroll->setFocusPolicy(Qt::ClickFocus);
    m_scroll->installEventFilter(this);
    KeyBringsLineBack(m_scroll, [this] { return bringBackLine(); });
    m_linesPage = page;
    page->installEventFilter(this);
    outer->addLayout(rows);

    auto* bottom = new QGridLayout;
    m_searchArticle = new QRadioButton(QStringLiteral(" Articolo"), page);
    m_searchArticle->setObjectName(QStringLiteral("Option13"));
    m_searchBarcode = new QRadioButton(QStringLiteral(" Barre"), page);
    m_searchBarcode->setObjectName(QStringLiteral("Option14"));
    m_searchSupplier = new QRadioButton(QStringLiteral(" Fornitore"), page);
    m_searchSupplier->setObjectName(QStringLiteral("Option15"));
    m_searchArticle->setChecked(true);
    bottom->addWidget(m_searchArticle, 0, 0);
    bottom->addWidget(m_searchBarcode, 1, 0);
    bottom->addWidget(m_searchSupplier, 2, 0);
    auto label = [page](const char* name, const QString& text) {
        auto* l = new QLabel(text, page);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    bottom->addWidget(label("Label15", QStringLiteral("Esist.:")), 0, 1);
    m_stock = label("Label17", QString());
    bottom->addWidget(m_stock, 0, 2);
    bottom->addWidget(label("Label16", QStringLiteral("Disp.:")), 1, 1);
    m_availability = label("Label18", QString());
    bottom->addWidget(m_availability, 1, 2);
    bottom->addWidget(label("Label9", QStringLiteral("Totale merce:")), 0, 3);
    m_goodsTotal = label("Label10", QString());
    bottom->addWidget(m_goodsTotal, 0, 4);
    bottom->addWidget(label("Label11", QStringLiteral("Totale fattura:")), 1, 3);
    m_documentTotal = label("Label12", QString());
    bottom->addWidget(m_documentTotal, 1, 4);
    m_label900 = label("Label900", QStringLiteral("Importo rit.acconto:"));
    bottom->addWidget(m_label900, 2, 3);
    m_withholdingAmount = label("Label901", QString());
    bottom->addWidget(m_withholdingAmount, 2, 4);
    m_label38 = label("Label38", QStringLiteral("Sc. cassa"));
    bottom->addWidget(m_label38, 0, 5);
    m_cashDiscount = new QComboBox(page);
    m_cashDiscount->setObjectName(QStringLiteral("Combo1"));
    bottom->addWidget(m_cashDiscount, 0, 6);
    connect(m_cashDiscount, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loaded && !m_busy) calcola1();
    });
    auto* sortButton = new QPushButton(QStringLiteral("Ordina"), page);
    sortButton->setObjectName(QStringLiteral("CSCmdBtn1"));
    sortButton->setToolTip(QStringLiteral("Ordina per codice"));
    auto* vatButton = new QPushButton(QStringLiteral("IVA"), page);
    vatButton->setObjectName(QStringLiteral("CSCmdBtn2"));
    vatButton->setToolTip(QStringLiteral("Sostituzione codice iva"));
    auto* articleButton = new QPushButton(QStringLiteral("Nuovo articolo"), page);
    articleButton->setObjectName(QStringLiteral("CSCmdBtn3"));
    articleButton->setToolTip(QStringLiteral("Nuovo articolo"));
    bottom->addWidget(sortButton, 1, 5);
    bottom->addWidget(vatButton, 1, 6);
    bottom->addWidget(articleButton, 2, 5, 1, 2);
    connect(sortButton, &QPushButton::clicked, this, &EMDOC::ordinacodice);
    connect(vatButton, &QPushButton::clicked, this, &EMDOC::replaceVatCode);
    connect(articleButton, &QPushButton::clicked, this, &EMDOC::openNewArticle);
    outer->addLayout(bottom);
}

int EMDOC::firstLine() const
{
    return m_scroll->value();
}

int EMDOC::rowOf(QObject* control) const
{
    const QVariant v = control->property("index");
    if (!v.isValid()) return 0;
    const int r = v.toInt();
    if (r < 1 || r > kDraftRowCount) return 0;
    // Only the row controls carry an index on this window besides the kind
    // options, which are not watched.
    return r;
}

int EMDOC::lineOfRow(int row) const
{
    return LineOfRow(firstLine(), row);
}

void EMDOC::showRow(int r)
{
    const int n = lineOfRow(r);
    const DocumentLine& line = m_draft.Lines[size_t(n)];
    m_prog[size_t(r)]->setText(QString::number(n));
    m_code[size_t(r)]->setText(QString::fromStdString(line.Code));
    m_description[size_t(r)]->setText(QString::fromStdString(line.Description));
    m_quantity[size_t(r)]->setAmount(Currency::FromDouble(line.Quantity));
    m_price[size_t(r)]->setAmount(Currency::FromDouble(line.Price));
    m_amount[size_t(r)]->setAmount(Currency::FromDouble(line.Amount));
    for (int d = 0; d < 3; ++d)
        m_discount[size_t(r)][size_t(d)]->setText(QString::fromStdString(
            DiscountText(d == 0 ? line.Discount1 : d == 1 ? line.Discount2 : line.Discount3)));
}

void EMDOC::visual()
{
    for (int r = 1; r <= kDraftRowCount; ++r) showRow(r);
}

void EMDOC::setFirstLine(int line)
{
    m_busy = true;
    m_scroll->setValue(ClampFirstRow(line));
    m_busy = false;
    visual();
}

void EMDOC::focusCode(int row)
{
    if (row >= 1 && row <= kDraftRowCount) m_code[size_t(row)]->setFocus();
}

void EMDOC::applyMove(const CursorMove& move)
{
    if (!move.moved) return;
    if (move.scrolled) {
        setFirstLine(move.firstLine);
        m_previousDescription.clear();
        m_lastLookedUpCode.clear();
        m_carriedQuantity = 0;
    }
    focusCode(move.row);
}

bool EMDOC::lineKey(int row, QObject* field, const QKeyEvent* key)
{
    if ((key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != Qt::NoModifier)
        return false;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const QString name = field->objectName();
    std::optional<LineKey> which;
    const bool backTab = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && shift);
    switch (backTab ? int(Qt::Key_Backtab) : key->key()) {
    case Qt::Key_Tab:
        // From the amount, the last field of a line, to the next line.
        if (name == QLatin1String("importo")) which = LineKey::Tab;
        break;
    case Qt::Key_Backtab:
        // From the code, the first field, back to the line before.
        if (name == QLatin1String("Codice")) which = LineKey::BackTab;
        break;
    case Qt::Key_Down: which = shift ? std::nullopt : std::optional(LineKey::Down); break;
    case Qt::Key_Up: which = shift ? std::nullopt : std::optional(LineKey::Up); break;
    case Qt::Key_PageDown: which = shift ? std::nullopt : std::optional(LineKey::PageDown); break;
    case Qt::Key_PageUp: which = shift ? std::nullopt : std::optional(LineKey::PageUp); break;
    default: break;
    }
    if (!which) return false;
    const bool tabKey = *which == LineKey::Tab || *which == LineKey::BackTab;
    const LineKeyMove to = MoveByLineKey(*which, row, firstLine());
    // The line keys stay with the rows even where there is no line to go to
    // (the work area does not scroll under them); Tab and Shift+Tab go on
    // along the tab order.
    if (!to.move.moved) return !tabKey;
    const Qt::FocusReason reason = *which == LineKey::BackTab ? Qt::BacktabFocusReason : Qt::TabFocusReason;
    const auto target = [this, &to] {
        return to.toAmount ? static_cast<QWidget*>(m_amount[size_t(to.move.row)])
                           : static_cast<QWidget*>(m_code[size_t(to.move.row)]);
    };
    if (!to.move.scrolled) {
        target()->setFocus(reason);
        return true;
    }
    if (!leaveFieldForScroll(reason)) return true;
    setFirstLine(to.move.firstLine);
    m_previousDescription.clear();
    m_lastLookedUpCode.clear();
    m_carriedQuantity = 0;
    target()->setFocus(reason);
    return true;
}

bool EMDOC::leaveFieldForScroll(Qt::FocusReason reason)
{
    // The field is left at the rows as they stand, so that its exit handling
    // takes the line it showed; the rows scroll only when it let the focus go
    // and moved it nowhere itself (a refusal, or the cursor the line entry
    // moves on by itself, as after an article with "Automatico"). The focus
    // waits on the scroll bar while the rows scroll.
    if (QApplication::focusWidget() != m_scroll) m_scroll->setFocus(reason);
    return QApplication::focusWidget() == m_scroll;
}

bool EMDOC::isRowField(const QWidget* widget) const
{
    if (!widget) return false;
    for (int r = 1; r <= kDraftRowCount; ++r) {
        const size_t i = size_t(r);
        if (widget == m_code[i] || widget == m_description[i] || widget == m_quantity[i] || widget == m_price[i] ||
            widget == m_amount[i] || std::find(m_discount[i].begin(), m_discount[i].end(), widget) != m_discount[i].end())
            return true;
    }
    return false;
}

bool EMDOC::scrollBarEvent(QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Another window brought to the front takes nothing: the line is
        // still the operator's when the focus comes back to the bar.
        if (IsFocusMove(static_cast<QFocusEvent*>(event))) m_barSpot.reset();
        return false;
    }
    if (!event->spontaneous()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Qt gave the scroll bar the focus before the press, and a field that
        // refused to be left has had the press dropped already; a field whose
        // exit handling moved the cursor on by itself keeps that move, and the
        // rows do not scroll under it.
        return QApplication::focusWidget() != m_scroll;
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
        // The click (a drag of the handle, an arrow held down, the bar's own
        // menu) is over: the focus, which waited on the bar, goes back into
        // the rows, where typing goes on.
        static_cast<QObject*>(m_scroll)->event(event);
        if (QApplication::focusWidget() == m_scroll) focusRowsAfterScroll(m_barSpot);
        return true;
    case QEvent::Wheel:
        return rowsWheel(static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

std::optional<EMDOC::RowSpot> EMDOC::rowSpotOf(const QWidget* widget) const
{
    if (!isRowField(widget)) return std::nullopt;
    const int row = rowOf(const_cast<QWidget*>(widget));
    const auto* field = static_cast<const QLineEdit*>(widget);
    for (int column = 0; column < 8; ++column) {
        if (rowField(row, column) == widget)
            return RowSpot{lineOfRow(row), column, field->cursorPosition(), field->selectionStart(),
                           int(field->selectedText().size())};
    }
    return std::nullopt;
}

QWidget* EMDOC::rowField(int row, int column) const
{
    if (row < 1 || row > kDraftRowCount) return nullptr;
    const size_t r = size_t(row);
    switch (column) {
    case 0: return m_code[r];
    case 1: return m_description[r];
    case 2: return m_quantity[r];
    case 3: return m_price[r];
    case 4:
    case 5:
    case 6: return m_discount[r][size_t(column - 4)];
    case 7: return m_amount[r];
    default: return nullptr;
    }
}

bool EMDOC::overRows(const QPoint& point) const
{
    const QRect rows = m_prog[1]->geometry() | m_amount[size_t(kDraftRowCount)]->geometry() | m_scroll->geometry();
    return rows.contains(point);
}

bool EMDOC::rowsWheel(QWheelEvent* wheel)
{
    // A wheel turned across scrolls what holds the window.
    const int delta = wheel->angleDelta().y();
    if (delta == 0) return false;
    wheel->accept();
    // Up (not inverted) goes toward the first line, as the bar has it.
    const bool towardFirst = (delta > 0) != wheel->inverted();
    if (towardFirst ? m_scroll->value() <= m_scroll->minimum() : m_scroll->value() >= m_scroll->maximum())
        return true;  // the rows end here: the wheel stays with them
    QWidget* focus = QApplication::focusWidget();
    std::optional<RowSpot> spot;
    bool inRows = false;
    if (isRowField(focus)) {
        // The field is left first, on its own line, as by a click on the bar;
        // a refusal, or a move the line entry makes by itself, stands.
        spot = rowSpotOf(focus);
        inRows = true;
        if (!leaveFieldForScroll(Qt::MouseFocusReason)) return true;
    } else if (focus == m_scroll) {
        spot = m_barSpot;
        inRows = true;
    }
    // The bar scrolls the rows as it does under the wheel (three lines a
    // notch, a page with Ctrl or Shift).
    QWheelEvent turned(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
    QCoreApplication::sendEvent(m_scroll, &turned);
    // The wheel gives no focus: with the focus outside the rows it stays
    // where it was.
    if (inRows) focusRowsAfterScroll(spot);
    return true;
}

void EMDOC::focusRowsAfterScroll(std::optional<RowSpot> spot)
{
    int row = 1;
    int column = 0;
    if (spot) {
        // The line the operator was in is no longer shown: the focus waits
        // on the bar, the line stays his, and the next key brings it back
        // (bringBackLine). The rows show what the operator looks at, never
        // another line to type into.
        if (!lineShown(spot->line)) {
            if (QApplication::focusWidget() != m_scroll) m_scroll->setFocus(Qt::OtherFocusReason);
            return;
        }
        row = spot->line - firstLine() + 1;
        // The amount greets whoever enters it with a warning unless the line
        // is an amount alone: the line's code instead, as the keys have it.
        column = spot->column == 7 ? 0 : spot->column;
    }
    QWidget* field = rowField(row, column);
    if (!field || !field->isEnabled() || !field->isVisible()) field = m_code[size_t(row)];
    m_placingFocus = true;
    field->setFocus(Qt::OtherFocusReason);
    m_placingFocus = false;
    // Back in the field it was in, the cursor stands where it stood (an
    // amount field would select its value, and the next digit replace it).
    if (spot && rowField(row, spot->column) == field && QApplication::focusWidget() == field) {
        auto* line = static_cast<QLineEdit*>(field);
        if (spot->selectionLength > 0)
            line->setSelection(spot->selectionStart, spot->selectionLength);
        else
            line->setCursorPosition(std::min(spot->cursor, int(line->text().size())));
    }
}

bool EMDOC::lineShown(int line) const
{
    return line >= firstLine() && line < firstLine() + kDraftRowCount;
}

QWidget* EMDOC::bringBackLine()
{
    if (QApplication::focusWidget() != m_scroll || !m_barSpot) return nullptr;
    const RowSpot spot = *m_barSpot;
    // The least scroll that shows the line again.
    if (!lineShown(spot.line))
        setFirstLine(spot.line < firstLine() ? spot.line : spot.line - kDraftRowCount + 1);
    focusRowsAfterScroll(spot);
    QWidget* focus = QApplication::focusWidget();
    return isRowField(focus) ? focus : nullptr;
}

void EMDOC::showTotals()
{
    m_goodsTotal->setText(EmdocTotalText(m_draft.Totals.GoodsTotal));
    m_documentTotal->setText(EmdocTotalText(m_draft.Totals.DocumentTotal));
    if (m_withholding->isChecked())
        m_withholdingAmount->setText(Format(m_draft.Totals.WithholdingAmount, QStringLiteral("##,###,###,##0.00")));
}

void EMDOC::recompute(int n)
{
    m_draft.CashDiscountPercent = static_cast<std::int16_t>(Val(m_cashDiscount->currentText()));
    m_draft.Withholding = m_withholding->isChecked();
    m_draft.WithholdingRate = ReadBufferParam.WithholdingTaxRate;
    RecomputeLine(m_draft, n);
    showTotals();
}

void EMDOC::calcola1()
{
    m_draft.CashDiscountPercent = static_cast<std::int16_t>(Val(m_cashDiscount->currentText()));
    m_draft.Withholding = m_withholding->isChecked();
    m_draft.WithholdingRate = ReadBufferParam.WithholdingTaxRate;
    RecomputeVatSummary(m_draft);
    m_documentTotal->setText(EmdocTotalText(m_draft.Totals.DocumentTotal));
    if (m_withholding->isChecked())
        m_withholdingAmount->setText(Format(m_draft.Totals.WithholdingAmount, QStringLiteral("##,###,###,##0.00")));
}

void EMDOC::withholdingClicked()
{
    if (m_withholding->isChecked()) {
        m_label900->show();
        m_withholdingAmount->show();
        calcola1();
    } else {
        m_label900->hide();
        m_withholdingAmount->hide();
        m_withholdingAmount->clear();
        calcola1();
    }
    if (m_withholding->isChecked() && WithholdingRateMissing(ReadBufferParam.WithholdingTaxRate)) {
        // A notice, not a refused key: no beep before it.
        ShowMessage(kWithholdingRateMissing, MsgWarning, QString());
        m_withholding->setChecked(false);
        m_label900->hide();
        m_withholdingAmount->hide();
        m_withholdingAmount->clear();
        calcola1();
    }
}

// --------------------------------------------------------------- code field

void EMDOC::codeEntered(int row)
{
    ShowSearchHintExtended();
    m_lastLookedUpCode = m_code[size_t(row)]->text();
    m_stock->clear();
    m_availability->clear();
}

void EMDOC::codeKey(int row, int key)
{
    if (const std::optional<ArticlePicker> picker = ArticlePickerForKey(key, ArticleCodeKeys::F5F6F7))
        PickArticleFromField(m_code[size_t(row)], *picker);
}

void EMDOC::codeLeft(int row)
{
    ClearHelpLine();
    m_rowFilledFlag = 0;
    const int n = lineOfRow(row);
    const QString text = m_code[size_t(row)]->text();
    DocumentLine& line = m_draft.Lines[size_t(n)];
    // Left with the code the line has (by a key, a click, the wheel or
    // "Registra"), the line stays as it is: the article path runs only for a
    // code changed, so that passing over a line never puts the list price
    // back over a price typed.
    if (text == QString::fromStdString(line.Code)) return;
    if (text.isEmpty()) {
        EmptyDocumentLine(line);
        showRow(row);
        recompute(n);
        return;
    }
    if (text == QLatin1String("*") || text == QLatin1String("**")) {
        line.Description = Std(m_description[size_t(row)]->text());
        MakeTextLine(line, Std(text));
        showRow(row);
        recompute(n);
        return;
    }
    articlePath(row);
}

void EMDOC::articlePath(int row)
{
    const int n = lineOfRow(row);
    QLineEdit* codeField = m_code[size_t(row)];
    // The search mode: " Articolo" the code, " Barre" the barcode, " Fornitore" the supplier code.
    const ArticleKey key = m_searchBarcode->isChecked()    ? ArticleKey::Barcode
                           : m_searchSupplier->isChecked() ? ArticleKey::SupplierCode
                                                           : ArticleKey::Code;
    const std::optional<ArticleRecord> found = FindArticle(key, codeField->text());
    if (!found) {
        Beep();
        codeField->clear();
        codeField->setFocus();
        return;
    }
    const ArticleRecord& article = *found;
    ReadBufferMa = article;

    // The line takes the article; the price field's decimals apply to the
    // list price.
    m_draft.Date = Std(m_date->value());
    ArticlePathSettings settings;
    settings.automaticQuantity = ReadBufferParam.AutoQuantityOne == 1;
    settings.stockWarning = ReadBufferParam.WarnMissingArticle == 1;
    settings.availabilityWarning = ReadBufferParam.WarnUnavailableArticle == 1;
    settings.priceDecimals = m_price[size_t(row)]->decimals();
    // The offer as it stands now (registered elsewhere meanwhile, too).
    RefreshSalesOffer();
    const ArticleLineResult result =
        FillLineFromArticle(m_draft, n, article, ReadBufferFx, Std(m_lastLookedUpCode), settings);
    // The line's VAT code at its rate as the table gives it now, kept in
    // the summary by its code beside the codes the other lines name.
    TakeVatCodeFromTable(m_draft.VatTable, m_draft.Lines[n].VatCode, VatCodesOfLines(m_draft.Lines));
    m_rowFilledFlag = 1;
    m_rowFilledIndex = row;
    m_secondLineWanted = result.secondLineWanted ? 1 : 0;

    // Stock and availability, red when not above 0.
    auto showFigure = [](QLabel* label, double value) {
        label->setText(EmdocFigureText(value));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText,
                   value > 0 ? QApplication::palette().color(QPalette::ButtonText) : QColor(255, 0, 0));
        label->setPalette(p);
    };
    showFigure(m_stock, article.StockQuantity);
    showFigure(m_availability, article.AvailableQuantity);
    visual();

    if (result.secondLineRefused) {
        Beep();
        ShowMessage(QString::fromUtf8(kLinesFullMessage), MsgWarning, QString::fromUtf8(kLinesFullTitle));
    }
    if (result.warnStock) {
        Beep();
        ShowMessage(QString::fromUtf8(kArticleNotInStock), MsgInformation, QStringLiteral("Attenzione"));
    }
    if (result.warnAvailability) {
        Beep();
        ShowMessage(QString::fromUtf8(kArticleNotAvailable), MsgInformation, QStringLiteral("Attenzione"));
    }
    showTotals();
    if (!result.priced)
        return;

    if (settings.automaticQuantity) {
        const RowMove move = CursorAfterArticle(row, firstLine(), result.secondLineWanted);
        if (move.field == RowMove::Field::Code) {
            if (move.firstLine != firstLine()) {
                setFirstLine(move.firstLine);
                m_previousDescription.clear();
                m_lastLookedUpCode.clear();
                m_carriedQuantity = 0;
            }
            focusCode(move.row);
            return;
        }
    }
    if (m_description[size_t(row)]->text().isEmpty())
        m_description[size_t(row)]->setFocus();
    else
        m_quantity[size_t(row)]->setFocus();
}

// --------------------------------------------------------- description field

void EMDOC::descriptionEntered(int row)
{
    m_descriptionContinued = 0;
    m_previousDescription = m_description[size_t(row)]->text();
    if (ShellHost* host = CurrentShellHost()) host->SetHelpLine(QStringLiteral("F8 prosegue descrizione"));
}

void EMDOC::descriptionF8(int row)
{
    const int n = lineOfRow(row);
    m_descriptionContinued = 1;
    m_draft.Lines[size_t(n)].Description = Std(m_description[size_t(row)]->text());
    const CursorMove move = ContinueDescription(row, firstLine());
    if (!move.moved) return;
    if (move.scrolled) setFirstLine(move.firstLine);
    m_draft.Lines[size_t(n + 1)].Code = "**";
    m_code[size_t(move.row)]->setText(QStringLiteral("**"));
    m_description[size_t(move.row)]->setFocus();
}

void EMDOC::descriptionLeft(int row)
{
    ClearHelpLine();
    const int n = lineOfRow(row);
    const QString text = m_description[size_t(row)]->text();
    m_draft.Lines[size_t(n)].Description = Std(text);
    const QString code = m_code[size_t(row)]->text();
    if (m_descriptionContinued == 0 && text != m_previousDescription &&
        (code == QLatin1String("*") || code == QLatin1String("**"))) {
        const CursorMove move = AfterTextLineDescription(row, firstLine());
        if (!move.moved) return;
        if (move.scrolled) {
            setFirstLine(move.firstLine);
            m_previousDescription.clear();
        }
        focusCode(move.row);
    }
}

// ------------------------------------------------------- the number fields

void EMDOC::quantityEntered(int row)
{
    m_carriedQuantity = m_quantity[size_t(row)]->amount().ToDouble();
}

void EMDOC::quantityLeft(int row)
{
    const int n = lineOfRow(row);
    m_draft.Lines[size_t(n)].Quantity = m_quantity[size_t(row)]->amount().ToDouble();
    if (m_rowFilledFlag == 1 && m_rowFilledIndex == row && m_draft.Account.AutoDiscount == 1) {
        recompute(n);
        m_amount[size_t(row)]->setAmount(Currency::FromDouble(m_draft.Lines[size_t(n)].Amount));
        m_rowFilledFlag = 0;
        m_rowFilledIndex = 0;
        if (m_price[size_t(row)]->amount().IsZero()) {
            m_price[size_t(row)]->setFocus();
            return;
        }
        if (m_carriedQuantity == 0) {
            const CursorMove move = MoveAfterFilledRow(row, m_secondLineWanted == 1 ? 2 : 1, firstLine());
            if (move.moved) {
                applyMove(move);
                return;
            }
        }
        recompute(n);
        m_amount[size_t(row)]->setAmount(Currency::FromDouble(m_draft.Lines[size_t(n)].Amount));
        return;
    }
    recompute(n);
    m_amount[size_t(row)]->setAmount(Currency::FromDouble(m_draft.Lines[size_t(n)].Amount));
}

void EMDOC::priceLeft(int row)
{
    const int n = lineOfRow(row);
    m_draft.Lines[size_t(n)].Price = m_price[size_t(row)]->amount().ToDouble();
    recompute(n);
    m_amount[size_t(row)]->setAmount(Currency::FromDouble(m_draft.Lines[size_t(n)].Amount));
}

void EMDOC::discountLeft(int row, int which)
{
    const int n = lineOfRow(row);
    DocumentLine& line = m_draft.Lines[size_t(n)];
    const std::int16_t v = DiscountFieldValue(m_discount[size_t(row)][size_t(which - 1)]->text());
    (which == 1 ? line.Discount1 : which == 2 ? line.Discount2 : line.Discount3) = v;
    recompute(n);
    m_amount[size_t(row)]->setAmount(Currency::FromDouble(m_draft.Lines[size_t(n)].Amount));
    const DocumentLine& after = m_draft.Lines[size_t(n)];
    if (which == 3 && after.Amount == 0 && after.Discount1 == 0 && after.Discount2 == 0 && after.Discount3 == 0)
        m_amount[size_t(row)]->setFocus();
}

void EMDOC::amountEntered(int row)
{
    const QString warning = AmountEntryWarning(
        m_code[size_t(row)]->text(), m_quantity[size_t(row)]->amount().ToDouble(),
        m_price[size_t(row)]->amount().ToDouble(), DiscountFieldValue(m_discount[size_t(row)][0]->text()),
        DiscountFieldValue(m_discount[size_t(row)][1]->text()), DiscountFieldValue(m_discount[size_t(row)][2]->text()));
    if (!warning.isEmpty()) {
        Beep();
        ShowMessage(warning, MsgWarning, QStringLiteral("Errore"));
    }
}

void EMDOC::amountLeft(int row)
{
    const int n = lineOfRow(row);
    m_draft.Lines[size_t(n)].Amount = m_amount[size_t(row)]->amount().ToDouble();
    recompute(n);
}

// -------------------------------------------------------------------- tools

void EMDOC::ordinacodice()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SortLinesByCode(m_draft.Lines);
    setFirstLine(1);
    QApplication::restoreOverrideCursor();
}

void EMDOC::ordinades()
{
    SortLinesByDescription(m_draft.Lines);
    setFirstLine(1);
}

void EMDOC::replaceVatCode()
{
    const QString code = ChooseReplacementVatCode(this);
    if (code.isEmpty()) return;
    if (ShowMessage(QStringLiteral("Sostituire il codice Iva?"), MsgConfirmDefaultNo, QString()) != MsgYes) return;
    m_draft.CashDiscountPercent = static_cast<std::int16_t>(Val(m_cashDiscount->currentText()));
    m_draft.Withholding = m_withholding->isChecked();
    m_draft.WithholdingRate = ReadBufferParam.WithholdingTaxRate;
    // Every line takes the code: no other code stays named.
    TakeVatCodeFromTable(m_draft.VatTable, Std(code), {Std(code)});
    ReplaceLineVatCodes(m_draft, Std(code));
    calcola1();
}

void EMDOC::openNewArticle()
{
    // The article window opens beside the document; the document keeps its
    // own copy of the account, so nothing needs reading back.
    Dispatcher::Open(QStringLiteral("p2"));
}

/*
 * Runs a scan loop at the counter: Enter in the barcode field looks the article up, prices it from
 * the chosen list and appends one text row. The row texts are the window's record of the sale, and
 * both the total and the registration read them back through lines(). Adding or removing a row
 * recomputes the total, while emptying the list blanks it. Registration hands over all the rows in
 * one call and clears them only when the result says they were written.
 */
#include "documents/REGVEL.h"

#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/ValueLimits.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "documents/QuickUnload.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace regvel_window {
namespace {

QPushButton* RegvelButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // In a dialog an auto-default button reacts to Enter, and here Enter in the barcode field has
    // to add a row and nothing else.
    button->setAutoDefault(false);
    return button;
}

// The label is never shown by this window; it only carries a text value, and its starting text
// stays until the first accepted scan replaces it.
QLabel* RegvelHidden(QWidget* parent, const char* name)
{
    auto* label = new QLabel(QStringLiteral("invisibile"), parent);
    label->setObjectName(QLatin1String(name));
    label->hide();
    return label;
}

}  // namespace
}  // namespace regvel_window

REGVEL::REGVEL(QWidget* parent) : WorkWindow(parent)
{
    using namespace regvel_window;
    setObjectName(QStringLiteral("REGVEL"));
    setWindowTitle(QStringLiteral("Registrazione veloce scarico"));
    setPlacement(WindowTop::Fraction(8));

    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("combo1"));
    // The entries read " 1" to " 50" with a leading blank, so addBarcode trims the text before
    // turning it into a number.
    for (int n = 1; n <= 50; ++n) m_list->addItem(QLatin1Char(' ') + QString::number(n));
    m_list->setCurrentIndex(0);

    m_barcode = new QLineEdit(this);
    m_barcode->setObjectName(QStringLiteral("text1"));

    auto* caption = new QLabel(QuickUnloadCaption(), this);
    caption->setObjectName(QStringLiteral("Label3"));
    caption->setFont(ListFont());
    m_lines = new QListWidget(this);
    m_lines->setObjectName(QStringLiteral("List1"));
    m_lines->setFont(ListFont());
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("Label4"));
    m_total->setMinimumWidth(120);
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_total->setFrameShape(QFrame::Panel);
    m_total->setFrameShadow(QFrame::Sunken);
    m_code = RegvelHidden(this, "Label10");
    m_description = RegvelHidden(this, "Label20");
    m_price = RegvelHidden(this, "Label30");

    QPushButton* ok = RegvelButton(this, "OK", QStringLiteral("&Registra"));
    QPushButton* remove = RegvelButton(this, "Command3", QStringLiteral("&Elimina"));
    QPushButton* clear = RegvelButton(this, "Command2", QStringLiteral("A&zzera"));
    QPushButton* cancel = RegvelButton(this, "Command1", QStringLiteral("&Annulla"));
    setCancelButton(cancel);

    auto* listCaption = new QLabel(QStringLiteral("&Listino:"), this);
    listCaption->setBuddy(m_list);
    auto* barcodeCaption = new QLabel(QStringLiteral("&Codice a barre:"), this);
    barcodeCaption->setBuddy(m_barcode);

    auto* top = new QGridLayout;
    top->addWidget(listCaption, 0, 0);
    top->addWidget(m_list, 0, 1);
    top->addWidget(barcodeCaption, 1, 0);
    top->addWidget(m_barcode, 1, 1, 1, 2);
    top->setColumnStretch(2, 1);

    auto* totalRow = new QHBoxLayout;
    totalRow->addStretch(1);
    totalRow->addWidget(new QLabel(QStringLiteral("Totale:"), this));
    totalRow->addWidget(m_total);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(remove);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(caption);
    layout->addWidget(m_lines, 1);
    layout->addLayout(totalRow);
    layout->addLayout(buttons);
    resize(560, 460);

    setTabOrder(m_list, m_barcode);
    connect(m_barcode, &QLineEdit::returnPressed, this, &REGVEL::addBarcode);
    connect(ok, &QPushButton::clicked, this, &REGVEL::registra);
    connect(remove, &QPushButton::clicked, this, &REGVEL::eliminaRiga);
    connect(clear, &QPushButton::clicked, this, &REGVEL::azzera);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // Needs m_lines and m_total to exist already, since it reads the rows and writes the label.
    showTotal();
    m_barcode->setFocus();  // the window opens on the barcode field
}

void REGVEL::firstShown() { FocusOpeningField(this, m_barcode); }

// Returns the row texts from top to bottom, exactly as displayed, so a change to the row format
// also reaches the total and the registration.
QStringList REGVEL::lines() const
{
    QStringList out;
    for (int i = 0; i < m_lines->count(); ++i) out << m_lines->item(i)->text();
    return out;
}

// Sums all rows again instead of keeping a running figure, so removing a row needs no subtraction.
void REGVEL::showTotal() { m_total->setText(QuickUnloadTotalText(QuickUnloadTotal(lines()))); }

// Every accepted scan appends its own row, so the same barcode read twice gives two rows. An
// unknown barcode or a refused price adds nothing and leaves the typed text in the field; only
// success clears it for the next scan.
void REGVEL::addBarcode()
{
    const QString barcode = m_barcode->text();
    if (barcode.isEmpty()) return;
    const std::optional<ArticleRecord> article = QuickUnloadArticleByBarcode(barcode);
    if (!article) {
        Beep();
        m_barcode->setFocus();
        return;
    }
    const int list = m_list->currentText().trimmed().toInt();
    // The list number is used directly as the index: " 7" becomes 7 and reads ListPrices[7], with
    // no shift to zero-based. A number outside 1 to 50 gives a price of 0.0, which then goes
    // through the same refusal check.
    const double price = list >= 1 && list <= 50 ? article->ListPrices[std::size_t(list)] : 0.0;
    if (auto refusal = QuickUnloadPriceRefusal(price)) {
        Beep();
        ShowMessage(*refusal, 48, ValueRefusalTitle());
        m_barcode->setFocus();
        return;
    }
    // The row is built from the three hidden labels, so they must be filled first. They keep the
    // last accepted article even after its row is removed.
    m_code->setText(QString::fromStdString(article->Code));
    m_description->setText(QString::fromStdString(article->Description));
    m_price->setText(QuickUnloadPriceText(price));
    m_lines->addItem(QuickUnloadLine(m_code->text(), m_description->text(), m_price->text()));
    // Makes the new row the selected one, so pressing "&Elimina" straight after a scan takes that
    // scan back.
    m_lines->setCurrentRow(m_lines->count() - 1);
    showTotal();
    m_barcode->clear();
    m_barcode->setFocus();
}

// Leaves the total label blank, not recomputed, until the next scan or removal. The chosen price
// list is kept.
void REGVEL::clearAll()
{
    m_lines->clear();
    m_barcode->clear();
    m_total->clear();
    m_barcode->setFocus();
}

void REGVEL::registra()
{
    if (m_lines->count() == 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QuickUnloadResult result = RegisterQuickUnload(lines(), ConvertDateToKey(Today));
    // The normal pointer comes back before any message box opens.
    QApplication::restoreOverrideCursor();
    // A refusal carries its own text to show. The rows stay in place, so the operator can correct
    // them and register again.
    if (!result.refusal.isEmpty()) {
        Beep();
        ShowMessage(result.refusal, 48, ValueRefusalTitle());
        m_barcode->setFocus();
        return;
    }
    // A failed registration was shown by the archive reporter and wrote
    // nothing: the lines stay for another try.
    if (!result.written) {
        m_barcode->setFocus();
        return;
    }
    clearAll();
}

void REGVEL::eliminaRiga()
{
    const int row = m_lines->currentRow();
    // A current row alone is not enough: it must also be selected, so a row that merely has the
    // keyboard position is not deleted.
    if (row < 0 || !m_lines->currentItem() || !m_lines->currentItem()->isSelected()) {
        Beep();
        return;
    }
    // takeItem hands ownership of the item to the caller, so it has to be deleted here.
    delete m_lines->takeItem(row);
    m_lines->clearSelection();
    // Taking a row out makes Qt move the current position to a neighbour. With no current row
    // left, a second press beeps instead of deleting another line.
    m_lines->setCurrentItem(nullptr);
    showTotal();
    m_barcode->setFocus();
}

void REGVEL::azzera()
{
    // Only the answer 6 empties the list; any other result leaves rows and total untouched.
    if (ShowMessage(QStringLiteral("Azzerare tutto  ?"), 292, QStringLiteral("Zundo")) != 6) return;
    clearAll();
}

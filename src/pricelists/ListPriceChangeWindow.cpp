/*
 * Changes the price of one article in one price list. Leaving the code field looks the article up,
 * shows its description and present price, and keeps the record in m_shown. OK passes the typed
 * price to ChangeListPrice together with that record, so that a price changed elsewhere in the
 * meantime can be noticed. The outcome decides what happens to the entries: a written price clears
 * the article for the next one, while the other outcomes leave the typed price in place.
 */
#include "pricelists/ListPriceChangeWindow.h"

#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/ValueLimits.h"
#include "common/VbFunctions.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"
#include "pricelists/PriceListFields.h"
#include "pricelists/PriceListUpdate.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/Articles.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace list_price_change_window {
namespace {

// The price typed, with as many decimals as it has ("1.234,56789"); NaN
// for a text that is not an amount.
double TypedPrice(const QString& text)
{
    // The parsed Currency serves as a check of the form and is then dropped; the result is read
    // from the text itself, to keep all the decimals typed.
    Currency check;
    if (!ParseItalianAmount(text, check)) return std::numeric_limits<double>::quiet_NaN();
    QString plain = text.trimmed();
    // A blank text that passed the check counts as a price of 0, not as an error.
    if (plain.isEmpty()) return 0;
    // The thousands dots must go before the comma becomes the decimal point: "1.234,56789" turns
    // into "1234,56789" and then "1234.56789". In the other order the decimal point would be
    // removed as well, leaving 123456789.
    plain.remove(QLatin1Char('.'));
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace
}  // namespace list_price_change_window

VARLIST::VARLIST(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VARLIST"));
    setWindowTitle(QStringLiteral("Variazione prezzo di listino"));
    setPlacement(WindowTop::Fraction(8));

    m_list = NewListNumberField(this, "text3");
    m_list->setMaximumWidth(48);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("Text1"));
    m_code->setMaxLength(13);
    SetNumericField(m_code);  // the keypad's decimal key types a comma in every field
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("Label2"));
    m_description->setMinimumWidth(220);
    m_description->setFrameShape(QFrame::StyledPanel);
    m_price = new QLabel(this);
    m_price->setObjectName(QStringLiteral("Label4"));
    m_price->setMinimumWidth(110);
    m_price->setFrameShape(QFrame::StyledPanel);
    m_price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_newPrice = new AmountField(this);
    m_newPrice->setObjectName(QStringLiteral("text2"));
    // "Numero decimali prezzo unitario:" (0 counts as 2, and is set so).
    m_newPrice->setDecimals(UnitPriceDecimals());
    m_newPrice->setWholeDigits(7);
    m_newPrice->setAmount(Currency());

    auto* listLabel = new QLabel(QStringLiteral("Listino numero:"), this);
    listLabel->setBuddy(m_list);
    auto* grid = new QGridLayout;
    grid->addWidget(listLabel, 0, 0);
    grid->addWidget(m_list, 0, 1, Qt::AlignLeft);
    auto* codeLabel = new QLabel(QStringLiteral("Codice articolo"), this);
    codeLabel->setBuddy(m_code);
    grid->addWidget(codeLabel, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Descrizione"), this), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Prezzo"), this), 1, 2);
    grid->addWidget(m_code, 2, 0);
    grid->addWidget(m_description, 2, 1);
    grid->addWidget(m_price, 2, 2);
    auto* newLabel = new QLabel(QStringLiteral("Nuovo prezzo"), this);
    newLabel->setBuddy(m_newPrice);
    grid->addWidget(newLabel, 3, 0);
    grid->addWidget(m_newPrice, 4, 0);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = NewOkCancelRow(this, ok, cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(520, 210);

    connect(ok, &QPushButton::clicked, this, &VARLIST::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(cancel);
    // The article keys share lookUpArticle with the focus change, so both ways of choosing an
    // article fill the same labels and m_shown.
    InstallArticleCodeKeys(m_code, ArticleCodeKeys::F5F6F7, [this] { lookUpArticle(); });
    m_code->installEventFilter(this);
    m_list->installEventFilter(this);
}

void VARLIST::firstShown()
{
    FocusOpeningField(this, m_list);
}

bool VARLIST::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in the list number field closes the window; answering true keeps the key from being
    // handled any further.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    // The lookup is skipped while the window is closing, as an unknown code would otherwise beep
    // and pull the focus back. The event itself still goes on to the base class.
    if (watched == m_code && IsFocusLeftByMove(event) && !closing())
        lookUpArticle();
    return WorkWindow::eventFilter(watched, event);
}

// Answers false only for a code that is not found, and then returns the focus to it. An empty code
// is accepted and leaves the labels alone, so the operator can pass through the field.
bool VARLIST::lookUpArticle()
{
    ClearHelpLine();
    const QString code = m_code->text();
    if (code.isEmpty()) return true;
    const std::optional<ArticleRecord> article = FindArticle(ArticleKey::Code, code);
    if (!article) {
        Beep();
        m_code->setFocus();
        return false;
    }
    m_description->setText(QString::fromStdString(article->Description));
    // The whole record is kept, not just the price on show, because conferma hands it to
    // ChangeListPrice as the state the operator has seen.
    m_shown = article;
    // The list number is free text until OK, so it is checked against 0 to kLastPriceList before
    // it serves as an index into ListPrices.
    const int n = ListNumberValue(m_list);
    if (n >= 0 && n <= kLastPriceList)
        m_price->setText(UnitPriceText(article->ListPrices[std::size_t(n)], UnitPriceDecimals()));
    return true;
}

// The list number is left standing, so several articles of the same list can be changed one after
// another. Dropping m_shown keeps the old record from being compared with a later entry.
void VARLIST::clearArticle()
{
    m_shown.reset();
    m_code->clear();
    m_newPrice->clear();
    m_description->clear();
    m_price->clear();
    m_code->setFocus();
}

void VARLIST::conferma()
{
    if (m_code->text().isEmpty()) return;
    if (!AcceptListNumber(m_list)) return;
    // A text that is not an amount is not stopped here: it goes on as NaN, and the outcome below
    // decides what the operator sees.
    const double price = list_price_change_window::TypedPrice(m_newPrice->heldText());
    // The price goes over the one this window showed: one changed
    // meanwhile on another workstation is asked about, naming it.
    const ArticleRecord* shown =
        m_shown && QString::fromStdString(m_shown->Code).trimmed() == m_code->text().trimmed() ? &*m_shown : nullptr;
    // `shown` is null when the code in the field is not the one last looked up, blanks at the ends
    // aside. With "A12" looked up and "A13" now typed, the old record is not passed on. The
    // pointer leads into m_shown, which must stay unchanged during the call.
    const ListPriceChangeResult result = ChangeListPrice(m_code->text(), ListNumberValue(m_list), price, shown);
    switch (result.outcome) {
    case ListPriceChangeOutcome::Kept:
        // The other's price kept: shown, for the operator to start again.
        m_shown.reset();
        // Reading the article again puts the kept price on show and into m_shown, so the next OK
        // is compared with that price and not with the earlier one.
        lookUpArticle();
        m_newPrice->setFocus();
        break;
    case ListPriceChangeOutcome::Refused:
        Beep();
        // The reason comes from the result, and the focus returns to the price for correction.
        ShowMessage(result.refusal, MsgWarning, ValueRefusalTitle());
        m_newPrice->setFocus();
        break;
    case ListPriceChangeOutcome::NotFound:
        Beep();
        m_code->setFocus();
        break;
    case ListPriceChangeOutcome::Failed:
        // Not stored (a failure, reported; or a wait given up with
        // "Annulla"): what was typed stays, the operator where he was.
        m_newPrice->setFocus();
        break;
    case ListPriceChangeOutcome::Written:
        // This is the one outcome that empties the fields, since nothing typed is needed any more.
        clearArticle();
        break;
    }
}

/*
 * Provides small warehouse windows that delete an article, change its minimum stock, last purchase
 * price or initial stock, or list the articles. The windows for a single article share a base that
 * looks up the typed code, shows the description and hands the record to showArticle for the rest.
 * Their buttons read the code field anew and pass it to a function that does the archive work; its
 * answer decides whether the fields are cleared for the next article or kept for another try.
 * ELMAG stands apart: it fills a list from stored settings, copies the chosen row's code to the
 * clipboard and saves its settings on closing.
 */
#include "warehouse/ArticleWindows.h"

#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/ArticleWindowParts.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kArticleNotDeletable = QStringLiteral("L'articolo non può essere annullato");
const QString kArticleQuantityMask = QStringLiteral("###,###,##0.00");

// The limit of 13 characters holds for typed and pasted codes alike, as the line edit cuts off
// what goes beyond it.
QLineEdit* NewArticleCodeField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(13);
    return field;
}

QLabel* NewArticleValueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(120);
    return label;
}

// The stretch comes first and pushes the buttons to the right. The row has no parent until the
// caller's addLayout() takes it over.
QHBoxLayout* ArticleButtonRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

// --- one article by its code ------------------------------------------------

ArticleCodeWindow::ArticleCodeWindow(const char* codeName, ArticleCodeKeys keys, QWidget* parent)
    : WorkWindow(parent)
{
    // The base creates the code field and the description but places neither; the derived
    // constructor puts them into its own grid. `codeName` becomes the object name, which differs
    // between the windows ("Text1", "text1").
    m_code = NewArticleCodeField(this, codeName);
    m_description = NewArticleValueLabel(this, "Label2");
    m_description->setMinimumWidth(220);
    // The lambda runs lookup() on the finished window, so the showArticle it reaches is that of
    // the derived class. Calling lookup() from this constructor would not get there, since the
    // derived part does not exist yet.
    InstallArticleCodeKeys(m_code, keys, [this] { lookup(); });
    m_code->installEventFilter(this);
    m_code->setFocus();
}

bool ArticleCodeWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on afterwards, because the line edit needs its own FocusOut to end
    // editing and hide the cursor.
    if (watched == m_code && IsFocusLeftByMove(event)) lookup();
    return WorkWindow::eventFilter(watched, event);
}

// Shows the article of the typed code, for the code keys and for leaving the field. An empty code
// returns early, so the operator can leave the field without a beep. An unknown code brings the
// focus back to the field and does not call showArticle, so a derived window keeps the record it
// showed last; conferma() allows for that by comparing codes.
void ArticleCodeWindow::lookup()
{
    ClearHelpLine();
    const QString code = m_code->text();
    if (code.isEmpty()) return;
    const std::optional<ArticleRecord> article = FindArticle(ArticleKey::Code, code);
    if (!article) {
        Beep();
        m_code->setFocus();
        return;
    }
    m_description->setText(QString::fromStdString(article->Description));
    showArticle(*article);
}

// --- ANNMAG -----------------------------------------------------------------

ANNMAG::ANNMAG(QWidget* parent) : ArticleCodeWindow("Text1", ArticleCodeKeys::F5F6F7, parent)
{
    setObjectName(QStringLiteral("ANNMAG"));
    setWindowTitle(QStringLiteral("Annullamento articolo di magazzino"));
    auto* ok = NewArticleButton(QStringLiteral("&Elimina"), "command1", this);
    auto* cancel = NewArticleButton(QStringLiteral("&Annulla"), "Command2", this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Codice articolo"), this), 0, 0);
    grid->addWidget(m_code, 1, 0);
    grid->addWidget(m_description, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ArticleButtonRow(ok, cancel));
    resize(460, 120);
    connect(ok, &QPushButton::clicked, this, &ANNMAG::elimina);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

// Deletes the article whose code is in the field at this moment, whether or not lookup() has shown
// it. The decision lies with DeleteArticle; this window turns its answer into a message, kept
// fields or cleared fields.
void ANNMAG::elimina()
{
    const QString code = m_code->text();
    if (code.isEmpty()) return;
    switch (DeleteArticle(code)) {
    case ArticleDeletion::HasQuantities:
        ArticleRefusal(kArticleNotDeletable, QStringLiteral("Attenzione"));
        return;
    case ArticleDeletion::Failed:
        return;  // reported; the article and the fields stay
    case ArticleDeletion::Deleted:
    // An article that was not found is treated like a deleted one: it is absent either way, so the
    // window is made ready for the next code.
    case ArticleDeletion::NotFound:
        break;
    }
    m_code->clear();
    m_description->clear();
    m_code->setFocus();
}

// --- REGSM and VARPA --------------------------------------------------------

ArticleNumberWindow::ArticleNumberWindow(Kind kind, QWidget* parent)
    : ArticleCodeWindow("Text1", kind == Kind::PurchasePrice ? ArticleCodeKeys::F5F6 : ArticleCodeKeys::F5F6F7, parent),
      m_kind(kind)
{
    const bool price = kind == Kind::PurchasePrice;
    // A price follows the decimals set for unit prices, a minimum stock has two. m_decimals is
    // kept because showArticle formats the current price with it later.
    m_decimals = price ? UnitPriceDecimals() : 2;
    m_current = NewArticleValueLabel(this, "Label4");
    const Currency limit = ArticleNumberLimit();
    // The lower bound differs: a price starts at Currency(), while a minimum stock may go down to
    // -limit.
    m_value = NewArticleNumberBox(this, "Text2", m_decimals, price ? Currency() : -limit, limit);
    auto* ok = NewArticleButton(QStringLiteral("OK"), "command1", this);
    auto* cancel = NewArticleButton(QStringLiteral("&Annulla"), "Command2", this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Codice articolo"), this), 0, 0);
    grid->addWidget(m_code, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Descrizione"), this), 1, 0);
    grid->addWidget(m_description, 1, 1, 1, 2);
    grid->addWidget(new QLabel(price ? QStringLiteral("Prezzo ult. acquisto") : QStringLiteral("Scorta minima"), this),
                    2, 0);
    grid->addWidget(m_current, 2, 1);
    grid->addWidget(new QLabel(price ? QStringLiteral("Prezzo acquisto") : QStringLiteral("Quantità"), this), 3, 0);
    grid->addWidget(m_value, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ArticleButtonRow(ok, cancel));
    resize(480, 180);
    connect(ok, &QPushButton::clicked, this, &ArticleNumberWindow::conferma);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void ArticleNumberWindow::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_code->setFocus();
}

// Besides filling the label, this keeps a copy of the whole record. conferma() hands that copy to
// the write function as the state the operator was looking at.
void ArticleNumberWindow::showArticle(const ArticleRecord& article)
{
    m_shown = article;
    m_current->setText(m_kind == Kind::PurchasePrice ? UnitPriceText(article.LastPurchasePrice, m_decimals)
                                                     : Format(article.MinimumStock, kArticleQuantityMask));
}

// Writes the new figure and sorts out four outcomes in turn: another workstation's value kept, a
// refusal with its text, nothing written, and success. The first three return with the code and
// the typed value still in place, so that the operator can correct or repeat; success clears the
// window.
void ArticleNumberWindow::conferma()
{
    const QString code = m_code->text();
    if (code.isEmpty()) return;
    const Currency value = m_value->amount();
    // The value goes over the one this window showed: one changed meanwhile
    // on another workstation is asked about, naming it.
    const ArticleRecord* shown =
        m_shown && QString::fromStdString(m_shown->Code).trimmed() == code.trimmed() ? &*m_shown : nullptr;
    const ArticleWrite written = m_kind == Kind::PurchasePrice ? SetLastPurchasePrice(code, value, shown)
                                                               : SetMinimumStock(code, value, shown);
    // showArticle also replaces m_shown with the record that was kept, so another OK is compared
    // with the value now on screen. `shown` points into m_shown and is not used after this.
    if (written.kept) {
        // The other's value kept: shown, for the operator to start again.
        showArticle(*written.kept);
        m_value->setFocus();
        return;
    }
    if (!written.refusal.isEmpty()) {
        ArticleRefusal(written.refusal);
        m_value->setFocus();
        return;
    }
    if (!written.written) {
        // No such article (deleted meanwhile), or a reported failure:
        // nothing was written, and the fields stay for another try.
        Beep();
        m_code->setFocus();
        return;
    }
    m_code->clear();
    m_value->setText(QString());
    m_description->clear();
    m_current->clear();
    // The copy still holds the figure from before the write. If it stayed, typing the same code
    // and confirming without a new lookup would compare against that old figure: after a change
    // from 5 to 8, the operator's own 8 would look like a change made elsewhere.
    m_shown.reset();
    m_code->setFocus();
}

REGSM::REGSM(QWidget* parent) : ArticleNumberWindow(Kind::MinimumStock, parent)
{
    setObjectName(QStringLiteral("REGSM"));
    setWindowTitle(QStringLiteral("Variazione scorta minima"));
}

VARPA::VARPA(QWidget* parent) : ArticleNumberWindow(Kind::PurchasePrice, parent)
{
    setObjectName(QStringLiteral("VARPA"));
    setWindowTitle(QStringLiteral("Variazione prezzo acquisto"));
}

// --- REGES ------------------------------------------------------------------

REGES::REGES(QWidget* parent) : ArticleCodeWindow("text1", ArticleCodeKeys::F5F6, parent)
{
    setObjectName(QStringLiteral("REGES"));
    setWindowTitle(QStringLiteral("Variazione esistenza iniziale"));
    m_initialQuantity = NewArticleValueLabel(this, "Label4");
    m_initialValue = NewArticleValueLabel(this, "Label7");
    const Currency limit = ArticleNumberLimit();
    // Quantity and value both take two decimals and may be negative, within the same limit on
    // either side.
    m_quantity = NewArticleNumberBox(this, "text2", 2, -limit, limit);
    m_value = NewArticleNumberBox(this, "text10", 2, -limit, limit);
    auto* ok = NewArticleButton(QStringLiteral("OK"), "command1", this);
    auto* cancel = NewArticleButton(QStringLiteral("&Annulla"), "Command2", this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Codice articolo"), this), 0, 0);
    grid->addWidget(m_code, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Descrizione"), this), 1, 0);
    grid->addWidget(m_description, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Esistenza iniziale"), this), 2, 0);
    grid->addWidget(m_initialQuantity, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valore"), this), 3, 0);
    grid->addWidget(m_initialValue, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Quantità"), this), 4, 0);
    grid->addWidget(m_quantity, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valore (per inventario al costo medio ponderato)"), this), 5, 0);
    grid->addWidget(m_value, 5, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ArticleButtonRow(ok, cancel));
    resize(520, 240);
    connect(ok, &QPushButton::clicked, this, &REGES::changeInitialStock);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void REGES::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_code->setFocus();
}

// Fills the two labels with the stored figures and leaves the entry boxes alone. Unlike
// ArticleNumberWindow it keeps no copy of the record, so changeInitialStock() has no earlier state
// to pass on.
void REGES::showArticle(const ArticleRecord& article)
{
    m_initialQuantity->setText(Format(article.InitialQuantity, kArticleQuantityMask));
    m_initialValue->setText(Format(article.InitialValue, kArticleQuantityMask));
}

void REGES::changeInitialStock()
{
    const QString code = m_code->text();
    if (code.isEmpty()) return;
    // Both amounts go over together, whatever the boxes hold. As the boxes are not filled from the
    // stored figures, the operator has to enter the two even where one of them stays the same.
    const ArticleWrite written = SetInitialStock(code, m_quantity->amount(), m_value->amount());
    // The refusal is tested before `written`, so that its text is shown instead of a bare beep.
    // The focus goes to the quantity, the first of the two amounts.
    if (!written.refusal.isEmpty()) {
        ArticleRefusal(written.refusal);
        m_quantity->setFocus();
        return;
    }
    if (!written.written) {
        // The article is gone (or the write failed and was reported):
        // nothing was written.
        Beep();
        m_code->setFocus();
        return;
    }
    m_code->clear();
    m_quantity->setText(QString());
    m_value->setText(QString());
    m_description->clear();
    m_initialQuantity->clear();
    m_initialValue->clear();
    m_code->setFocus();
}

// --- ELMAG ------------------------------------------------------------------

ELMAG::ELMAG(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("ELMAG"));
    setWindowTitle(QStringLiteral("Articoli magazzino"));
    setClosesOnEscape(true);
    m_byCode = new QRadioButton(QStringLiteral("Ordine per codice"), this);
    m_byCode->setObjectName(QStringLiteral("Option1"));
    m_byDescription = new QRadioButton(QStringLiteral("Ordine per descrizione"), this);
    m_byDescription->setObjectName(QStringLiteral("Option2"));
    m_byDescription->setChecked(true);
    auto* listLabel = new QLabel(QStringLiteral("Listino:"), this);
    listLabel->setObjectName(QStringLiteral("Label1"));
    m_priceList = new QComboBox(this);
    m_priceList->setObjectName(QStringLiteral("Combo1"));
    for (int n = 1; n <= 50; ++n) m_priceList->addItem(QString::number(n));
    m_priceList->setCurrentIndex(0);
    auto* refresh = NewArticleButton(QStringLiteral("&Aggiorna"), "command1", this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("Codice"), QStringLiteral("Descrizione"), QStringLiteral("Esistenza"),
                             QStringLiteral("Disponibilità"), QStringLiteral("Listino"), QStringLiteral("Categoria"),
                             QStringLiteral("Campo libero 1"), QStringLiteral("Campo libero 2")});
    // Sorting is not enabled on the tree, so its headings have to be made clickable here or
    // sectionClicked would not fire.
    m_list->header()->setSectionsClickable(true);
    m_list->setColumnWidth(0, 110);
    m_list->setColumnWidth(1, 220);

    auto* top = new QHBoxLayout;
    top->addWidget(m_byCode);
    top->addWidget(m_byDescription);
    top->addSpacing(20);
    top->addWidget(listLabel);
    top->addWidget(m_priceList);
    top->addStretch();
    top->addWidget(refresh);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    resize(900, 480);

    connect(refresh, &QPushButton::clicked, this, &ELMAG::buildList);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { rowChosen(item); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The focus test keeps changes of the current row made elsewhere in the window from
        // touching the clipboard. A mouse click may arrive through both signals, which just copies
        // the same code twice.
        if (m_list->hasFocus()) rowChosen(item);  // moved by the keyboard
    });
    // A heading click sorts by the text of that column, numbers included.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // As text, "100,00" comes before "20,00", because "1" is less than "2". The order is
        // ascending each time; a second click on a heading does not reverse it.
        m_list->sortItems(column, Qt::AscendingOrder);
        m_list->header()->setSortIndicatorShown(true);
        m_list->header()->setSortIndicator(column, Qt::AscendingOrder);
    });

    // The stored settings must be in the controls before buildList(), which reads the order and
    // the price list from them. Description order is ticked by default, so only code order needs
    // setting; the two radio buttons share a parent and exclude each other.
    const ArticleListSettings settings = ReadArticleListSettings();
    if (settings.codeOrder) m_byCode->setChecked(true);
    m_priceList->setCurrentIndex(settings.priceList - 1);
    buildList();
    m_byCode->setFocus();
}

void ELMAG::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
}

// Refills the list from the controls as they stand. Neither the radio buttons nor the combo is
// connected to it, so a new choice shows after the refresh button is pressed.
void ELMAG::buildList()
{
    m_list->clear();
    // New rows come in the order of the radio buttons, so an arrow left over from a heading click
    // would point to a sort that no longer holds.
    m_list->header()->setSortIndicatorShown(false);
    const int priceList = m_priceList->currentIndex() + 1;
    QList<QTreeWidgetItem*> items;
    for (const ArticleListRow& row : ArticleListRows(m_byCode->isChecked(), priceList, UnitPriceDecimals())) {
        auto* item = new QTreeWidgetItem({row.code, row.description, row.stock, row.available, row.price,
                                          row.category, row.freeField1, row.freeField2});
        // Columns 2 to 4 hold stock, availability and price, the numbers of the row.
        for (int column = 2; column <= 4; ++column) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    m_list->addTopLevelItems(items);
}

void ELMAG::rowChosen(QTreeWidgetItem* item)
{
    // Null arrives when the list loses its current row, as it can in the clear() of buildList();
    // the clipboard then keeps what it had.
    if (!item) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(item->text(0));
}

void ELMAG::closeEvent(QCloseEvent* event)
{
    // The flag allows one save per window, even if a second close event follows. It is set before
    // the write, so a close arriving while the message is open does not write or warn again. A
    // failed write is reported, and the close event still goes on to the base class.
    if (!m_saved) {
        m_saved = true;
        const QString failed = WriteArticleListSettings({m_byCode->isChecked(), m_priceList->currentIndex() + 1});
        if (!failed.isEmpty()) ShowMessage(failed, MsgWarning, QString());
    }
    WorkWindow::closeEvent(event);
}

/*
 * Builds the window in which stock movements are typed and takes each one from its fields to a
 * stored record. Leaving a field queues its check: the account can fill the discounts, the article
 * fills the description and perhaps the price, and quantity, price and discounts give the value.
 * The account found is kept in m_foundAccount, because the price comes from that account's list;
 * the account therefore has to be found before the article. Registration reads account and article
 * again, and empties the article's fields only once the movement is written.
 */
#include "warehouse/StockEntryWindow.h"

#include "accounts/AccountArchive.h"
#include "accounts/AccountPanel.h"
#include "accounts/NameCompletion.h"
#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "shell/Dispatcher.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/Articles.h"
#include "warehouse/StockEntry.h"
#include "warehouse/StockMovementWrite.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

const QString kEntryErrorTitle = QStringLiteral("Errore");

void RefuseStockEntry(const QString& text)
{
    Beep();
    ShowMessage(text, MsgWarning, kEntryErrorTitle);
}

int EntryPriceDecimals()
{
    const int d = ReadBufferParam.UnitPriceDecimals;
    // Zero or less gives 2 decimals and more than 5 is cut to 5: 3 stays 3, 8 becomes 5.
    return d <= 0 ? 2 : qMin(d, 5);
}

// The number a box holds (while its text is no number, the one it holds
// again once left).
double EntryBoxNumber(const AmountField* field) { return field->amount().ToDouble(); }

}  // namespace

REGMOVM::REGMOVM(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("REGMOVM"));
    setWindowTitle(QStringLiteral("Registrazione movimenti di magazzino"));

    auto* typeBox = new QGroupBox(this);
    auto* typeLayout = new QVBoxLayout(typeBox);
    auto* typeGroup = new QButtonGroup(this);
    // The loop index is at once the button's id, its place in m_types and the index for
    // StockEntryTypeAt. chosenType relies on this when it turns the checked button back into a
    // type.
    for (int i = 0; i < kStockEntryTypeCount; ++i) {
        const StockEntryType& t = StockEntryTypeAt(i);
        m_types[i] = new QRadioButton(QString::fromUtf8(t.caption), typeBox);
        m_types[i]->setObjectName(QLatin1String(t.optionName));
        typeGroup->addButton(m_types[i], i);
        typeLayout->addWidget(m_types[i]);
        connect(m_types[i], &QRadioButton::clicked, this, [this, i] { chooseType(i); });
    }
    // setChecked does not emit clicked, so chooseType does not run here. The first type is a
    // supplier type, which is why the account label and the name completion below start out set
    // for suppliers.
    m_types[0]->setChecked(true);

    auto* lookupBox = new QGroupBox(this);
    auto* lookupLayout = new QVBoxLayout(lookupBox);
    auto* lookupGroup = new QButtonGroup(this);
    const char* lookupNames[] = {"Option6", "Option7", "Option8"};
    const char* lookupCaptions[] = {" Articolo", " Barre", " Fornitore"};
    for (int i = 0; i < 3; ++i) {
        m_lookups[i] = new QRadioButton(QLatin1String(lookupCaptions[i]), lookupBox);
        m_lookups[i]->setObjectName(QLatin1String(lookupNames[i]));
        lookupGroup->addButton(m_lookups[i], i);
        lookupLayout->addWidget(m_lookups[i]);
    }
    m_lookups[0]->setChecked(true);

    m_accountLabel = new QLabel(QStringLiteral("Fornitore"), this);
    m_accountLabel->setObjectName(QStringLiteral("Label1"));
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("text1"));
    m_account->setMaxLength(30);
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("text2"));
    m_document = new QLineEdit(this);
    m_document->setObjectName(QStringLiteral("text3"));
    // Up to six digits, or nothing at all: registration does not ask for a document number, so an
    // empty one is stored as empty text.
    m_document->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_document));
    SetNumericField(m_document);
    m_article = new QLineEdit(this);
    m_article->setObjectName(QStringLiteral("text4"));
    // The limit holds for whatever is typed here, be it an article code, a barcode or a supplier's
    // code, and also for the code that articleLeft puts in its place.
    m_article->setMaxLength(13);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("Label6"));
    m_description->setMinimumWidth(260);
    m_quantity = new AmountField(this);
    m_quantity->setWholeDigits(9);
    m_quantity->setObjectName(QStringLiteral("text5"));
    m_quantity->setDecimals(2);
    m_price = new AmountField(this);
    m_price->setWholeDigits(9);
    m_price->setObjectName(QStringLiteral("text6"));
    m_price->setDecimals(EntryPriceDecimals());
    for (int i = 0; i < 3; ++i) {
        m_discounts[i] = new QLineEdit(this);
        m_discounts[i]->setObjectName(QStringLiteral("sconto%1").arg(i + 1));
        // Six characters leave room for a sign, two whole digits, the separator and two decimals,
        // as in "-12,50".
        m_discounts[i]->setMaxLength(6);
        SetNumericField(m_discounts[i]);
    }
    m_value = new AmountField(this);
    m_value->setWholeDigits(9);
    m_value->setObjectName(QStringLiteral("text7"));
    m_value->setDecimals(2);
    m_quantity->setAmount(Currency());
    m_price->setText(AmountField::AmountText(Currency(), 2));
    m_value->setAmount(Currency());

    auto* registerButton = new QPushButton(QStringLiteral("&Registra"), this);
    registerButton->setObjectName(QStringLiteral("command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    auto* newArticle = new QPushButton(QStringLiteral("&Nuovo articolo"), this);
    newArticle->setObjectName(QStringLiteral("Command3"));

    auto* grid = new QGridLayout;
    grid->addWidget(m_accountLabel, 0, 0);
    grid->addWidget(m_account, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Data reg."), this), 1, 0);
    grid->addWidget(m_date, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("N. doc."), this), 1, 2);
    grid->addWidget(m_document, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Codice "), this), 2, 0);
    grid->addWidget(m_article, 2, 1);
    grid->addWidget(lookupBox, 2, 2, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Descrizione"), this), 4, 0);
    grid->addWidget(m_description, 4, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Quantità"), this), 5, 0);
    grid->addWidget(m_quantity, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Prezzo"), this), 5, 2);
    grid->addWidget(m_price, 5, 3);
    grid->addWidget(new QLabel(QStringLiteral("Sconto/maggioraz."), this), 6, 0);
    auto* discountRow = new QHBoxLayout;
    for (QLineEdit* d : m_discounts) discountRow->addWidget(d);
    grid->addLayout(discountRow, 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valore"), this), 6, 2);
    grid->addWidget(m_value, 6, 3);

    auto* top = new QHBoxLayout;
    top->addWidget(typeBox);
    top->addLayout(grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newArticle);
    buttons->addStretch();
    buttons->addWidget(registerButton);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(640, 360);

    // The account field: completion, F5, the lookup on leaving.
    SetSearchHint(m_account, SearchHint::F5);
    NameCompletion* completion =
        NameCompletion::Attach(m_account, NameCompletionConfig{{QStringLiteral("f")}, false, {}, {}});
    // The kinds offered by the completion are set again at each key, since the type may have been
    // changed since the last one. F5 opens the search among suppliers or customers by the same
    // test, and is the one key answered with true.
    OnFieldKey(m_account, [this, completion](QKeyEvent* e) {
        const bool supplier = StockEntryTypeAt(chosenType()).supplier;
        completion->setKinds({supplier ? QStringLiteral("f") : QStringLiteral("c")});
        if (e->key() != Qt::Key_F5) return false;
        SearchFromField(m_account, supplier ? AccountSearch::Suppliers : AccountSearch::Customers);
        return true;
    });
    // The check is queued, not run inside the focus change, so the window may be hidden by the
    // time it runs. That is why accountLeft, dateLeft, articleLeft and computeValue each begin by
    // testing isVisible.
    OnFieldLeft(m_account, [this] { QueueCheckOutsideWaits(this, [this] { accountLeft(); }); });

    // The date: the mask with the working year on entering, checked on leaving.
    m_date->installEventFilter(this);
    // dateLeft runs after the focus has moved on, so a refused date has to bring the focus back
    // through returnTo.
    OnFieldLeft(m_date, [this] { QueueCheckOutsideWaits(this, [this] { dateLeft(); }); });

    // The article: its description emptied on entering, F5, F6, F7, and the
    // lookup on leaving.
    m_article->installEventFilter(this);
    InstallArticleCodeKeys(m_article, ArticleCodeKeys::F5F6F7);
    OnFieldLeft(m_article, [this] { QueueCheckOutsideWaits(this, [this] { articleLeft(); }); });

    // These five boxes are the inputs of the value, so leaving one of them computes it anew. The
    // casts give the list a single element type, since the boxes are of two different classes.
    for (QWidget* box : {static_cast<QWidget*>(m_quantity), static_cast<QWidget*>(m_price),
                         static_cast<QWidget*>(m_discounts[0]), static_cast<QWidget*>(m_discounts[1]),
                         static_cast<QWidget*>(m_discounts[2])})
        OnFieldLeft(box, [this] { QueueCheckOutsideWaits(this, [this] { computeValue(); }); });

    connect(registerButton, &QPushButton::clicked, this, &REGMOVM::registerStockMovement);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(newArticle, &QPushButton::clicked, this, [] {
        // Does nothing when no window is registered under "p2".
        if (Dispatcher::IsRegistered(QStringLiteral("p2"))) Dispatcher::Open(QStringLiteral("p2"));
    });
    m_account->setFocus();
}

void REGMOVM::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_account->setFocus();
}

// Falls back to the first type when no button is checked, as StockEntryTypeAt does for an index
// outside its table.
int REGMOVM::chosenType() const
{
    for (int i = 0; i < kStockEntryTypeCount; ++i)
        if (m_types[i]->isChecked()) return i;
    return 0;
}

// Runs on a click on a type, even on the one already chosen. Supplier and customer types take
// different accounts, so the account typed, the one found and the document number are dropped
// together; article, quantity, price and discounts stay. Without the reset of m_foundAccount, the
// next article could take its price from the list of an account no longer in the field.
void REGMOVM::chooseType(int index)
{
    m_accountLabel->setText(StockEntryTypeAt(index).supplier ? QStringLiteral("Fornitore") : QStringLiteral("Cliente"));
    m_account->clear();
    m_document->clear();
    m_foundAccount.reset();
    m_foundCode.clear();
}

void REGMOVM::returnTo(QWidget* field)
{
    // setFocus delivers the focus event before it returns when the window is active, so
    // eventFilter sees m_returning as true. Without it a refused date would be replaced by the
    // empty mask, and the operator could not correct what was typed. The flag goes back to its
    // former value when the method ends.
    const QScopedValueRollback<bool> returning(m_returning, true);
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

// Looks up the typed name and keeps the account if its kind suits the chosen type. An empty field
// is let through here, since the operator may want to leave it; registration is what refuses it.
void REGMOVM::accountLeft()
{
    if (!isVisible()) return;
    const QString name = m_account->text();
    if (name.isEmpty()) return;
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    // Not looked up yet (a wait began meanwhile): looked up once it ends.
    if (read.status == VmxStat::InWait) {
        // The shared status is cleared so that the wait is not taken for the outcome of a later
        // read.
        ArchiveStatus = 0;
        RunCheckOutsideWaits(this, [this] { accountLeft(); });
        return;
    }
    const QString code = QString::fromStdString(read.key);
    // A blank record stands in when nothing was read, so the lines below can use the account
    // without testing the optional.
    const AccountRecord account = read.record.value_or(AccountRecord{});
    if (!read.found()) {
        ArchiveStatus = 0;
        Beep();
        returnTo(m_account);
        return;
    }
    const StockEntryType& type = StockEntryTypeAt(chosenType());
    if (!AccountKindAcceptedOnLeaving(type, account.AccountKind)) {
        Beep();
        returnTo(m_account);
        return;
    }
    m_foundAccount = account;
    m_foundCode = code;
    // Just customer types, and just accounts with AutoDiscount 1, fill the boxes; otherwise the
    // discounts already there stay. Stored discounts of -10, 0 and 5 appear as "-10", "0" and
    // "+5". Filling them does not compute the value: that happens when one of the five input boxes
    // is next left.
    if (!type.supplier && account.AutoDiscount == 1) {
        m_discounts[0]->setText(DiscountBoxText(account.Discount1));
        m_discounts[1]->setText(DiscountBoxText(account.Discount2));
        m_discounts[2]->setText(DiscountBoxText(account.Discount3));
    }
}

bool REGMOVM::eventFilter(QObject* watched, QEvent* event)
{
    // Applies to focus that arrives by a move of the operator, not to focus brought back by
    // returnTo. The date starts again from the mask each time it is entered. The description is
    // emptied only if the article field no longer holds the code it was filled from; otherwise
    // articleLeft would skip the lookup and leave it blank.
    if (IsFocusEnteredByMove(event) && !m_returning) {
        if (watched == m_date) m_date->setValue(DateMask);
        if (watched == m_article && m_article->text() != m_articleTaken) m_description->clear();
    }
    return WorkWindow::eventFilter(watched, event);
}

void REGMOVM::dateLeft()
{
    if (!isVisible()) return;
    const QString text = m_date->value();
    // A mask left as it was means today's date. The value is then read again, so the date put in
    // here goes through the same check as a typed one.
    if (DateField::IsUntouched(text)) m_date->setValue(Today);
    QString date = m_date->value();
    if (!CheckDateInYear(date)) returnTo(m_date);
}

void REGMOVM::articleLeft()
{
    if (!isVisible()) return;
    const QString text = m_article->text();
    if (text.isEmpty() || text == m_articleTaken) return;
    // The option chosen decides which key the typed text is searched by; the article code is the
    // default.
    ArticleKey key = ArticleKey::Code;
    if (m_lookups[1]->isChecked()) key = ArticleKey::Barcode;
    else if (m_lookups[2]->isChecked()) key = ArticleKey::SupplierCode;
    const std::optional<ArticleRecord> article = FindArticle(key, text);
    // Not looked up yet (a wait began meanwhile): the article is not taken
    // for unknown, it is looked up once the wait ends.
    if (!article && ArchiveStatus == VmxStat::InWait) {
        ArchiveStatus = 0;
        RunCheckOutsideWaits(this, [this] { articleLeft(); });
        return;
    }
    if (!article) {
        ArchiveStatus = 0;
        Beep();
        // The code taken earlier is forgotten along with its description. If it stayed, typing
        // that same code again would count as unchanged and the description would remain empty.
        m_articleTaken.clear();
        m_description->clear();
        returnTo(m_article);
        return;
    }
    // Whatever key found it, the field now shows the article's own code, which is what
    // registration searches by and stores. m_articleTaken is read back from the field, so the
    // comparison on the next leaving is made with exactly the text shown.
    m_article->setText(QString::fromStdString(article->Code));
    m_articleTaken = m_article->text();
    m_description->setText(QString::fromStdString(article->Description));
    const QString type = QLatin1String(StockEntryTypeAt(chosenType()).code);
    // Only loads and unloads tied to an account take a list price. For the other types, without an
    // account found, or with a list outside 0 to 50, the price in the box is kept.
    if ((type == QLatin1String("sc") || type == QLatin1String("ca")) && m_foundAccount) {
        if (const std::optional<double> price = ListPriceOf(*article, m_foundAccount->PriceList))
            m_price->setAmount(Currency::FromDouble(*price));
    }
}

// Overwrites the value box, so a value typed by hand lasts until one of the five inputs is left
// again. Empty discount boxes read 0 and change nothing: quantity 3, price 10 and a single "-10"
// give 30, then 27.
void REGMOVM::computeValue()
{
    if (!isVisible()) return;
    const double value =
        StockEntryValue(EntryBoxNumber(m_quantity), EntryBoxNumber(m_price), DiscountBoxNumber(m_discounts[0]->text()),
                        DiscountBoxNumber(m_discounts[1]->text()), DiscountBoxNumber(m_discounts[2]->text()));
    m_value->setAmount(Currency::FromDouble(value));
}

// Checks in the order of the fields and stops at the first refusal, taking the focus to the field
// concerned. Empty fields are refused before any archive is read. Nothing is stored until the
// account, the date and the article have all passed.
void REGMOVM::registerStockMovement()
{
    if (m_account->text().isEmpty()) {
        RefuseStockEntry(QStringLiteral("Non è stato inserito il cliente/fornitore"));
        returnTo(m_account);
        return;
    }
    const QString date = m_date->value();
    if (DateField::IsUntouched(date) || date.trimmed().isEmpty()) {
        RefuseStockEntry(QStringLiteral("Non è stata inserita la data"));
        returnTo(m_date);
        return;
    }
    if (m_article->text().isEmpty()) {
        RefuseStockEntry(QStringLiteral("Non è stato inserito l'articolo"));
        returnTo(m_article);
        return;
    }
    if (m_quantity->heldText().isEmpty()) {
        returnTo(m_quantity);
        return;
    }
    const StockEntryType& type = StockEntryTypeAt(chosenType());
    // The account and the article as they stand now: the field may have
    // been changed since they were looked up.
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, m_account->text());
    const QString code = QString::fromStdString(read.key);
    const AccountRecord account = read.record.value_or(AccountRecord{});
    // The chart could not be read: a failure, told as such; nothing stored.
    if (!read.found() && read.status != VmxStat::NotFound) {
        ArchiveStatus = read.status;
        ReportArchiveError(ArchiveOp::Read, AccountRecord::kArchiveNumber, 0);
        ArchiveStatus = 0;
        return;
    }
    // Found as the field was left, gone now: deleted on another workstation.
    if (!read.found() && m_foundAccount &&
        QString::fromStdString(m_foundAccount->AccountName).trimmed() == m_account->text().trimmed()) {
        RefuseStockEntry(AccountDeletedMessage(m_account->text(), type.supplier ? "f" : "c"));
        m_foundAccount.reset();
        m_foundCode.clear();
        returnTo(m_account);
        return;
    }
    // Stricter than accountLeft: an account of kind "ag" passes when the field is left but is
    // turned back here.
    if (!read.found() ||
        !AccountKindAcceptedForRegistration(type, account.AccountKind)) {
        ArchiveStatus = 0;
        Beep();
        returnTo(m_account);
        return;
    }
    QString checkedDate = date;
    if (!CheckDateInYear(checkedDate)) {
        returnTo(m_date);
        return;
    }
    // Searched by code whatever lookup option is chosen, since articleLeft has already replaced a
    // barcode or a supplier's code with the article's code.
    const std::optional<ArticleRecord> article = FindArticle(ArticleKey::Code, m_article->text());
    if (!article && ArchiveStatus != VmxStat::Ok && ArchiveStatus != VmxStat::NotFound) {
        // The articles could not be read (the open reported its own failure).
        if (ArchiveStatus != VmxStat::InWait && ArchiveStatus != VmxStat::WaitCancelled)
            ReportArchiveError(ArchiveOp::Read, ArticleRecord::kArchiveNumber, 0);
        ArchiveStatus = 0;
        return;
    }
    if (!article) {
        ArchiveStatus = 0;
        Beep();
        returnTo(m_article);
        return;
    }

    StockMovementRecord m;
    m.MovementType = type.code;
    m.MovementDate = ConvertDateToKey(date).toStdString();
    m.DocumentNumber = m_document->text().toStdString();
    m.ArticleCode = m_article->text().toStdString();
    m.Quantity = EntryBoxNumber(m_quantity);
    // The value is taken from its box as shown, not computed again, so an amount typed there by
    // hand is what gets stored. Price and discounts are not set in the record themselves; they
    // count only through this value.
    m.Value = EntryBoxNumber(m_value);
    m.AccountCode = code.toStdString();
    // Province and category are copied from the account and the article just read, not from the
    // ones found when the fields were left.
    m.Province = account.Province;
    m.ArticleCategory = article->Category;
    // A failure is reported; the window goes on.
    const StockMovementResult result =
        RegisterStockMovement(m, {}, NamedAccount{code, m_account->text(), account.AccountKind});
    if (!result.refusal.isEmpty()) {
        RefuseStockEntry(result.refusal);
        // The first flag set decides the field; a refusal that names none of the three goes to the
        // quantity.
        returnTo(result.dateRefused      ? static_cast<QWidget*>(m_date)
                 : result.articleRefused ? static_cast<QWidget*>(m_article)
                 : result.accountRefused ? static_cast<QWidget*>(m_account)
                                         : m_quantity);
        return;
    }
    // Not stored (a failure, reported; or a wait given up with "Annulla"):
    // the operator stays where he was, with what he typed.
    if (!result.written) return;

    // Type, account, date, document number and discounts stay for the next article of the same
    // document. m_articleTaken has to be emptied too, or the same code typed again would be
    // skipped as unchanged, with no description or price.
    m_article->clear();
    m_articleTaken.clear();
    m_quantity->setAmount(Currency());
    m_price->setAmount(Currency());
    m_value->setAmount(Currency());
    m_description->clear();
    m_article->setFocus();
}

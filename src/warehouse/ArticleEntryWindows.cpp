/*
 * Registers new stock articles and changes stored ones, in two windows built around the same
 * tabbed form. The form moves values between its widgets and the article data; the checks and the
 * write are started by each window's registra. Both test in the same order: empty code, barcode
 * taken, supplier code taken, VAT code missing, barcode the labels will not print, and last the
 * write, which can still refuse. REGMAG also checks the code itself right after the empty test.
 * VARMAG keeps the record the form was filled from in m_loaded, and hands it to the write together
 * with the edited data.
 */
#include "warehouse/ArticleWindows.h"
#include "common/DataFolderDoor.h"

#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/WindowSupport.h"
#include "shell/Dispatcher.h"
#include "warehouse/ArticleBarcode.h"
#include "warehouse/ArticlePickers.h"
#include "warehouse/ArticleWindowParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kBarcodeTaken = QString::fromUtf8(kArticleBarcodeTaken);
const QString kSupplierCodeTaken = QString::fromUtf8(kArticleSupplierCodeTaken);
// The two windows word the missing VAT code each in its own way.
const QString kNoVatCodeRegistration = QStringLiteral("Non è stato inserito il codice iva");
const QString kNoVatCodeChange = QStringLiteral("Non è stato inserita il codice iva");

// The length limit also cuts text set by the program, not only typed text: with a limit of 13, a
// text of 15 characters put in by setText keeps its first 13.
QLineEdit* NewArticleText(QWidget* parent, const char* name, int maxLength)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(maxLength);
    return field;
}

// The grid must already belong to a widget, since the caption takes its parent from it. A span of
// 2 lets the long descriptions cover columns 1 and 2, which leaves column 3 free for the check box
// beside the alternative description.
void AddArticleRow(QGridLayout* grid, int row, const QString& caption, QWidget* field, int span = 1)
{
    auto* label = new QLabel(caption, grid->parentWidget());
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1, 1, span);
}

// A barcode the labels will not print (a wrong check digit, a digit
// missing, any code other than an EAN-13) is stored only when the operator
// confirms it; "NO" (the default) stores nothing and puts the focus on the
// barcode. The barcode the article already has (`stored`) is not asked
// about again.
bool BarcodeAccepted(ArticleForm* form, const QString& stored)
{
    const QString barcode = form->barcode()->text();
    // A null and an empty QString compare equal in Qt, so at registration, where `stored` is null,
    // an empty barcode raises no question. In VARMAG the same test lets an unchanged barcode
    // through.
    const QString question = barcode == stored ? QString() : UnprintedBarcodeQuestion(barcode);
    if (question.isEmpty()) return true;
    // Any answer other than MsgYes counts as a refusal, so closing the question in another way
    // does not store the barcode.
    if (ShowMessage(question, MsgWarningDefaultNo, QStringLiteral("Attenzione")) == MsgYes) return true;
    // The barcode is on the first page, which has to be in front before the operator can see the
    // focus arrive there.
    form->tabs()->setCurrentIndex(0);
    form->barcode()->setFocus();
    return false;
}

// A code, barcode or supplier code that another workstation stored meanwhile
// refused the registration: the focus on its field.
void FocusRefusedArticleField(ArticleForm* form, ArticleField refused)
{
    // The cast gives the innermost choice the type QWidget*, to which the line edits of the outer
    // choices convert. Without it a combo box pointer and a line edit pointer would have no common
    // type. A field not named here gives null.
    QWidget* field = refused == ArticleField::Code           ? form->code()
                     : refused == ArticleField::Barcode      ? form->barcode()
                     : refused == ArticleField::SupplierCode ? form->supplierCode()
                     : refused == ArticleField::VatCode      ? static_cast<QWidget*>(form->vatCode())
                                                             : nullptr;
    // With no field to blame, the page and the focus stay where the operator left them.
    if (!field) return;
    form->tabs()->setCurrentIndex(0);
    field->setFocus();
}

}  // namespace

// No window is created here: the dispatcher is asked for it by its key.
void ShowArticleRegistration() { Dispatcher::Open(QStringLiteral("p2")); }

// --- the form ---------------------------------------------------------------

ArticleForm::ArticleForm(bool withStock, QWidget* parent) : QWidget(parent)
{
    // The page order matters: "Parametri" must stay at index 0, because the refusals and
    // clearAfterSave select index 0 to bring the code, barcode, supplier code and VAT code into
    // view. "Contabile" exists only with `withStock`, so the index of the picture page differs
    // between the two windows.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));

    // Created without a parent: addTab hands the page to the tab widget, which then owns it with
    // its fields. The other pages are made the same way.
    auto* parameters = new QWidget;
    auto* grid = new QGridLayout(parameters);
    m_code = NewArticleText(parameters, "Text1", 13);
    m_barcode = NewArticleText(parameters, "Text2", 13);
    m_supplierCode = NewArticleText(parameters, "Text3", 13);
    m_description = NewArticleText(parameters, "Text4", 30);
    m_alternative = NewArticleText(parameters, "Text5", 30);
    m_unit = NewArticleText(parameters, "Text6", 2);
    m_vatCode = new QComboBox(parameters);
    m_vatCode->setObjectName(QStringLiteral("Combo1"));
    m_vatCode->addItems(VatCodeChoices());
    // Filling an empty combo box selects its first entry. Going back to -1 makes the operator
    // choose a VAT code, since data() turns -1 into an empty text and registra refuses that.
    m_vatCode->setCurrentIndex(-1);
    m_category = NewArticleText(parameters, "Text7", 10);
    m_free1 = NewArticleText(parameters, "Text8", 10);
    m_free2 = NewArticleText(parameters, "Text9", 10);
    m_secondLine = new QCheckBox(parameters);
    m_secondLine->setObjectName(QStringLiteral("Check1"));
    m_secondLine->setToolTip(QStringLiteral(
        "Se selezionato, nell'emissione documento sarà inserita automaticamente una seconda riga di descrizione"));
    AddArticleRow(grid, 0, QStringLiteral("Codice articolo"), m_code);
    AddArticleRow(grid, 1, QStringLiteral("Codice a barre"), m_barcode);
    AddArticleRow(grid, 2, QStringLiteral("Codice fornitore"), m_supplierCode);
    AddArticleRow(grid, 3, QStringLiteral("Descrizione "), m_description, 2);
    AddArticleRow(grid, 4, QStringLiteral("Descrizione alternativa/aggiuntiva "), m_alternative, 2);
    grid->addWidget(m_secondLine, 4, 3);
    AddArticleRow(grid, 5, QStringLiteral("U.M."), m_unit);
    AddArticleRow(grid, 6, QStringLiteral("Codice Iva"), m_vatCode);
    AddArticleRow(grid, 7, QStringLiteral("Categoria"), m_category);
    AddArticleRow(grid, 8, QStringLiteral("Campo libero 1"), m_free1);
    AddArticleRow(grid, 9, QStringLiteral("Campo libero 2"), m_free2);
    grid->setRowStretch(10, 1);
    m_tabs->addTab(parameters, QStringLiteral("Parametri"));

    auto* prices = new QWidget;
    auto* priceGrid = new QGridLayout(prices);
    const int decimals = UnitPriceDecimals();
    // The price list number is used directly as the index into m_prices, so the loops run from 1
    // to 50 and slot 0 is left out. Creating the boxes in this order also makes the Tab key go
    // down each column before moving to the next.
    for (int n = 1; n <= 50; ++n) {
        const QByteArray name = "Text10_" + QByteArray::number(n);
        // The lower bound is the default Currency, the same value clearAfterSave puts back, while
        // the boxes of the stock page reach down to the negative limit.
        AmountField* box = NewArticleNumberBox(prices, name.constData(), decimals, Currency(), ArticleNumberLimit());
        m_prices[size_t(n)] = box;
        // Ten rows, with a label and a box side by side for each price. List 1 lands in row 0,
        // column 0; list 10 in row 9, column 0; list 11 starts again in row 0, column 2; list 50
        // is in row 9, column 8, with its box in column 9.
        const int row = (n - 1) % 10, column = ((n - 1) / 10) * 2;
        auto* label = new QLabel(QString::number(n), prices);
        label->setBuddy(box);
        priceGrid->addWidget(label, row, column);
        priceGrid->addWidget(box, row, column + 1);
    }
    m_tabs->addTab(prices, QStringLiteral("Listini"));

    // data() takes m_initialQuantity as the sign that this page exists and then reads the other
    // two boxes as well, so the three must be created together or not at all.
    if (withStock) {
        auto* stock = new QWidget;
        auto* stockGrid = new QGridLayout(stock);
        const Currency limit = ArticleNumberLimit();
        m_initialQuantity = NewArticleNumberBox(stock, "Text11", 2, -limit, limit);
        m_initialValue = NewArticleNumberBox(stock, "Text12", 2, -limit, limit);
        m_minimumStock = NewArticleNumberBox(stock, "Text13", 2, -limit, limit);
        stockGrid->addWidget(new QLabel(QStringLiteral("Esistenza iniziale:"), stock), 0, 0);
        AddArticleRow(stockGrid, 1, QStringLiteral("Quantità"), m_initialQuantity);
        AddArticleRow(stockGrid, 2, QStringLiteral("Valore (per inventario al costo medio ponderato)"), m_initialValue);
        stockGrid->addWidget(new QLabel(QStringLiteral("Scorta minima:"), stock), 3, 0);
        AddArticleRow(stockGrid, 4, QStringLiteral("Quantità"), m_minimumStock);
        stockGrid->setRowStretch(5, 1);
        m_tabs->addTab(stock, QStringLiteral("Contabile"));
    }

    auto* picture = new QWidget;
    auto* pictureLayout = new QVBoxLayout(picture);
    m_picture = new QComboBox(picture);
    m_picture->setObjectName(QStringLiteral("Combo2"));
    // The folder's files are listed once, when the form is built; a picture added later is offered
    // only by a form built after that.
    m_picture->addItems(ArticlePictureFiles());
    m_picture->setCurrentIndex(-1);
    m_pictureBox = new QLabel(picture);
    m_pictureBox->setObjectName(QStringLiteral("Image1"));
    m_pictureBox->setMinimumSize(200, 150);
    // Scaled contents stretch the picture to the label's size without keeping its proportions. The
    // minimum size keeps room for it while no picture is shown.
    m_pictureBox->setScaledContents(true);
    pictureLayout->addWidget(new QLabel(QStringLiteral("Immagine:"), picture));
    pictureLayout->addWidget(m_picture);
    pictureLayout->addWidget(m_pictureBox, 1);
    m_tabs->addTab(picture, QStringLiteral("Immagine"));
    ColourArticleTabs(m_tabs);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    m_barcode->installEventFilter(this);
    m_picture->installEventFilter(this);
    // Connected only at the end: addItems on the empty combo box selects its first entry, and with
    // the signal already connected that would run pictureChosen before m_pictureBox exists.
    connect(m_picture, &QComboBox::currentIndexChanged, this, &ArticleForm::pictureChosen);
}

bool ArticleForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The barcode takes digits only; Backspace and the moving keys pass.
        if (watched == m_barcode) {
            const QString text = key->text();
            // Only characters from the blank (32) upward are judged, so control codes such as
            // those of Tab and Enter go on to the field. Comparing with '0' to '9' instead of
            // asking for any Unicode digit also refuses the digits of other scripts.
            if (!text.isEmpty() && key->key() != Qt::Key_Backspace && text.at(0).unicode() >= 32 &&
                !(text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'))) {
                Beep();
                // True ends the event here, so the refused character does not reach the field.
                return true;
            }
        }
        // Delete on the picture list clears the choice.
        if (watched == m_picture && key->key() == Qt::Key_Delete) {
            // The index change runs pictureChosen, which empties the picture box too.
            m_picture->setCurrentIndex(-1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs for the operator's choice and also when show, clearAfterSave or the Delete key changes the
// index. An index of -1 clears the box.
void ArticleForm::pictureChosen()
{
    const QString file = m_picture->currentText();
    if (m_picture->currentIndex() < 0 || file.isEmpty()) {
        m_pictureBox->clear();
        return;
    }
    // A file that cannot be loaded (or is no plain file: a link, a FIFO)
    // leaves the box as it was.
    const QImage picture = ReadNamedPicture(QStringLiteral("ImmaginiArticoli"), file);
    if (!picture.isNull()) m_pictureBox->setPixmap(QPixmap::fromImage(picture));
}

// Takes the texts as typed, blanks included; where a window needs the code trimmed, it trims it
// itself.
ArticleData ArticleForm::data() const
{
    ArticleData d;
    d.code = m_code->text();
    d.barcode = m_barcode->text();
    d.supplierCode = m_supplierCode->text();
    d.description = m_description->text();
    d.alternativeDescription = m_alternative->text();
    d.unit = m_unit->text();
    // An index of -1 means no choice and becomes an empty text, which both registra methods test
    // for.
    d.vatCode = m_vatCode->currentIndex() < 0 ? QString() : m_vatCode->currentText();
    d.category = m_category->text();
    d.freeField1 = m_free1->text();
    d.freeField2 = m_free2->text();
    d.secondLine = m_secondLine->isChecked();
    for (int n = 1; n <= 50; ++n) d.listPrices[size_t(n)] = m_prices[size_t(n)]->amount();
    d.imageFile = m_picture->currentIndex() < 0 ? QString() : m_picture->currentText();
    // In the change window these boxes do not exist and the three amounts keep ArticleData's
    // defaults; they say nothing about the stored article.
    if (m_initialQuantity) {
        d.initialQuantity = m_initialQuantity->amount();
        d.initialValue = m_initialValue->amount();
        d.minimumStock = m_minimumStock->amount();
    }
    return d;
}

// Also the first step of show, so that texts and prices of the previous article do not remain. The
// VAT choice is left as it is, which is why a code missing from the list keeps the former choice
// in show.
void ArticleForm::clearAfterSave()
{
    for (QLineEdit* f : {m_code, m_barcode, m_supplierCode, m_description, m_alternative, m_unit, m_category,
                         m_free1, m_free2})
        f->clear();
    for (int n = 1; n <= 50; ++n) m_prices[size_t(n)]->setAmount(Currency());
    m_pictureBox->clear();
    m_secondLine->setChecked(false);
    m_picture->setCurrentIndex(-1);
    m_tabs->setCurrentIndex(0);
}

void ArticleForm::show(const ArticleRecord& a)
{
    // Clearing first also sets the picture index to -1, so that choosing the same picture again
    // counts as a change and its file is read again.
    clearAfterSave();
    m_code->setText(QString::fromStdString(a.Code));
    m_barcode->setText(QString::fromStdString(a.Barcode));
    m_supplierCode->setText(QString::fromStdString(a.SupplierCode));
    m_description->setText(QString::fromStdString(a.Description));
    m_alternative->setText(QString::fromStdString(a.AlternativeDescription));
    m_unit->setText(QString::fromStdString(a.Unit));
    // A VAT code that is not in the list leaves the box as it was.
    const int vat = m_vatCode->findText(QString::fromStdString(a.VatCode), Qt::MatchExactly);
    if (vat >= 0) m_vatCode->setCurrentIndex(vat);
    m_category->setText(QString::fromStdString(a.Category));
    m_free1->setText(QString::fromStdString(a.FreeField1));
    m_free2->setText(QString::fromStdString(a.FreeField2));
    // Only the value 1 ticks the box; any other stored value shows it unticked.
    m_secondLine->setChecked(a.SecondLineFlag == 1);
    // The record's prices are converted to the Currency of the boxes, with the same index from 1
    // to 50 on both sides.
    for (int n = 1; n <= 50; ++n) m_prices[size_t(n)]->setAmount(Currency::FromDouble(a.ListPrices[size_t(n)]));
    // A picture no longer in the folder is not in the list: no choice, and
    // the next save writes an empty picture name.
    const int picture =
        a.ImageFile.empty() ? -1 : m_picture->findText(QString::fromStdString(a.ImageFile), Qt::MatchExactly);
    m_picture->setCurrentIndex(picture);
}

// --- REGMAG -----------------------------------------------------------------

REGMAG::REGMAG(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("REGMAG"));
    setWindowTitle(QStringLiteral("Registrazione articolo di magazzino"));
    // With the stock page: initial stock and minimum stock are entered here, while VARMAG builds
    // the form without them.
    m_form = new ArticleForm(true, this);
    auto* ok = NewArticleButton(QStringLiteral("&Registra"), "command1", this);
    auto* cancel = NewArticleButton(QStringLiteral("&Annulla"), "Command2", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    layout->addLayout(buttons);
    resize(640, 440);
    connect(ok, &QPushButton::clicked, this, &REGMAG::registra);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // Emptied before closing, so that a code check set off by the focus leaving during the
        // close finds no refused code to complain about.
        m_form->code()->clear();
        close();
    });
    // Lets eventFilter below see the focus leave the code, so a bad code is refused before the
    // rest is typed.
    m_form->code()->installEventFilter(this);
    m_form->code()->setFocus();
}

void REGMAG::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_form->code()->setFocus();
}

bool REGMAG::eventFilter(QObject* watched, QEvent* event)
{
    // The result of checkCode is not needed here, because it shows the refusal and brings the
    // focus back itself. The event is passed on in either case.
    if (watched == m_form->code() && IsFocusLeftByMove(event)) checkCode();
    return WorkWindow::eventFilter(watched, event);
}

// Called when the focus leaves the code and again by registra, because a code that was free when
// the field was left may have been taken by the time the operator saves.
bool REGMAG::checkCode()
{
    // A value present means refused and carries the text to show; no value means the code can be
    // used.
    const std::optional<QString> refused = NewArticleCodeRefusal(m_form->code()->text());
    if (!refused) return true;
    ArticleRefusal(*refused);
    m_form->tabs()->setCurrentIndex(0);
    m_form->code()->setFocus();
    return false;
}

void REGMAG::registra()
{
    // One snapshot serves the checks and the write, so what is stored is what was checked.
    const ArticleData data = m_form->data();
    // A code made only of blanks counts as empty. Here a beep is the whole answer, with no
    // message.
    if (data.code.trimmed().isEmpty()) {
        Beep();
        m_form->code()->setFocus();
        return;
    }
    // A reserved or taken code first, as the field refuses it.
    if (!checkCode()) return;
    // The last argument names the article whose own value does not count as taken. A new article
    // has none yet, so it is empty. The first check that fails ends the method, so a form with a
    // taken barcode and no VAT code shows only the barcode message.
    if (ArticleValueTaken(ArticleIndex::Barcode, data.barcode, QString())) {
        ArticleRefusal(kBarcodeTaken);
        FocusRefusedArticleField(m_form, ArticleField::Barcode);
        return;
    }
    if (ArticleValueTaken(ArticleIndex::SupplierCode, data.supplierCode, QString())) {
        ArticleRefusal(kSupplierCodeTaken);
        FocusRefusedArticleField(m_form, ArticleField::SupplierCode);
        return;
    }
    if (data.vatCode.isEmpty()) {
        ArticleRefusal(kNoVatCodeRegistration);
        return;
    }
    // Asked after the refusals, so the operator does not confirm a barcode that the checks above
    // would then turn down.
    if (!BarcodeAccepted(m_form, QString())) return;
    // A code, barcode or supplier code registered meanwhile is refused and
    // keeps what the operator typed.
    const ArticleWrite written = RegisterArticle(data);
    if (!written.refusal.isEmpty()) {
        ArticleRefusal(written.refusal);
        // A code, barcode or supplier code registered meanwhile on another
        // workstation: its field.
        FocusRefusedArticleField(m_form, written.refusedField);
        return;
    }
    // Neither refused nor written: nothing more is shown here and the form keeps its contents, so
    // the operator can try again.
    if (!written.written) return;
    // The window stays open, ready for the next article.
    m_form->clearAfterSave();
    m_form->code()->setFocus();
}

// --- VARMAG -----------------------------------------------------------------

VARMAG::VARMAG(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("VARMAG"));
    setWindowTitle(QStringLiteral("Variazione articolo di magazzino"));
    setClosesOnEscape(true);
    // The code to look up has its own field, apart from the form's code, so typing another code
    // does not alter which article the form holds.
    m_lookup = NewArticleText(this, "Text0", 13);
    m_form = new ArticleForm(false, this);
    // The form's code tells registra which article to change, so it must stay the one loaded: it
    // is read-only, shown in grey, and skipped by Tab and mouse clicks.
    m_form->code()->setReadOnly(true);
    QPalette grey = m_form->code()->palette();
    grey.setColor(QPalette::Base, QColor(224, 224, 224));
    m_form->code()->setPalette(grey);
    m_form->code()->setFocusPolicy(Qt::NoFocus);
    // The pages stay disabled until loadArticle has filled them, and again after a save.
    m_form->tabs()->setEnabled(false);
    auto* ok = NewArticleButton(QStringLiteral("&Registra"), "command1", this);
    auto* cancel = NewArticleButton(QStringLiteral("&Annulla"), "Command2", this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Codice:"), this));
    top->addWidget(m_lookup);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_form);
    layout->addLayout(buttons);
    resize(640, 460);
    connect(ok, &QPushButton::clicked, this, &VARMAG::registra);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // The lookup runs both after a picker closes and when the focus leaves the field. A cancelled
    // picker leaves the field empty, and loadArticle then returns without touching the form.
    InstallArticleCodeKeys(m_lookup, ArticleCodeKeys::F5F6F7, [this] { loadArticle(); });
    m_lookup->installEventFilter(this);
    m_lookup->setFocus();
}

void VARMAG::firstShown()
{
    PlaceWindow(this, WindowTop::Fraction(8));
    m_lookup->setFocus();
}

bool VARMAG::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lookup && IsFocusLeftByMove(event)) loadArticle();
    return WorkWindow::eventFilter(watched, event);
}

void VARMAG::loadArticle()
{
    ClearHelpLine();
    const QString code = m_lookup->text();
    // Leaving the empty field is normal, and must not disturb an article being edited.
    if (code.isEmpty()) return;
    const std::optional<ArticleRecord> article = FindArticle(ArticleKey::Code, code);
    if (!article) {
        // An article already loaded stays loaded.
        Beep();
        m_lookup->clear();
        m_lookup->setFocus();
        return;
    }
    m_form->show(*article);
    // Kept as the state before the operator's changes, against which ChangeArticle can tell what
    // was changed. It must be set whenever the form is filled, so that both describe the same
    // record.
    m_loaded = *article;
    m_form->tabs()->setEnabled(true);
    // With the field empty, the next time the focus leaves it loads nothing, so the changes being
    // typed in the form are not overwritten by a second lookup.
    m_lookup->clear();
    m_lookup->setFocus();
}

void VARMAG::registra()
{
    // An empty code in the form means that no article is loaded, or that the last one has already
    // been saved; the focus then goes to the lookup field.
    const QString code = m_form->code()->text().trimmed();
    if (code.isEmpty()) {
        Beep();
        m_lookup->setFocus();
        return;
    }
    const ArticleData data = m_form->data();
    // The article's own code is passed, so that its unchanged barcode is not taken for a
    // duplicate. The supplier code below is checked in the same way.
    if (ArticleValueTaken(ArticleIndex::Barcode, data.barcode, code)) {
        ArticleRefusal(kBarcodeTaken);
        FocusRefusedArticleField(m_form, ArticleField::Barcode);
        return;
    }
    if (ArticleValueTaken(ArticleIndex::SupplierCode, data.supplierCode, code)) {
        ArticleRefusal(kSupplierCodeTaken);
        FocusRefusedArticleField(m_form, ArticleField::SupplierCode);
        return;
    }
    if (data.vatCode.isEmpty()) {
        ArticleRefusal(kNoVatCodeChange);
        return;
    }
    if (!BarcodeAccepted(m_form, QString::fromStdString(m_loaded.Barcode))) return;
    // Only what was changed here is written over the article stored now; one
    // deleted by another workstation since the lookup is not written again
    // (the operator is told) and the fields stay.
    const ArticleWrite written = ChangeArticle(m_form->code()->text(), m_loaded, data, AskOverwriteChangedElsewhere);
    // The outcomes are told apart in this order: refused, the other workstation's version kept,
    // not written, written. Only the last clears the form.
    if (!written.refusal.isEmpty()) {
        ArticleRefusal(written.refusal);
        FocusRefusedArticleField(m_form, written.refusedField);
        return;
    }
    if (written.kept) {
        // What the other workstation stored, shown for the operator to see.
        m_form->show(*written.kept);
        // The kept version becomes the new starting point. With the old one left here, the next
        // save would take the other workstation's values for changes made by this operator.
        m_loaded = *written.kept;
        return;
    }
    if (!written.written) return;
    m_form->clearAfterSave();
    // m_loaded keeps the old record, but the form's code is now empty and stops registra until
    // another article is loaded.
    m_form->tabs()->setEnabled(false);
    m_lookup->setFocus();
}

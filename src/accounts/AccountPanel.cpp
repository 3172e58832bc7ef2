/*
 * Lets the operator enter, change and store the card of a customer or supplier. AccountPanel holds
 * the tabs and moves values between its widgets and an AccountRecord, but leaves the saving to the
 * windows around it. AccountRegistrationWindow uses it for a new record; AccountEditWindow finds
 * an existing one, shows it and saves it along with the copy first read. Both save in the same
 * order: name, discounts, default payment condition, storeFields, then the archive. The key, focus
 * and beep helpers at the top also serve other account windows.
 */
#include "accounts/AccountPanel.h"
#include "common/WindowSupport.h"

#include "accounts/NameCompletion.h"
#include "accounts/SearchLists.h"
#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/DeletedMeanwhile.h"
#include "archive/ErrorReport.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "platform/Rtf.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

// ---------------------------------------------------------------- beep

namespace {
// A static inside the function is built on first use, so the hook is ready whenever it is first
// asked for.
std::function<void()>& BeepHook()
{
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void AccountsBeep()
{
    if (BeepHook())
        BeepHook()();
    else
        QApplication::beep();
}

// Replaces the sound for the whole program; an empty function brings back the application's own
// beep.
void SetAccountsBeep(std::function<void()> beep) { BeepHook() = std::move(beep); }

// ---------------------------------------------------------------- field events

namespace {

// One event filter for two purposes: a handler that is empty is simply not called. The filter
// belongs to the field it watches and goes with it.
class FieldHook : public QObject {
public:
    FieldHook(QObject* parent, std::function<bool(QKeyEvent*)> key, std::function<void()> left)
        : QObject(parent), m_key(std::move(key)), m_left(std::move(left))
    {
    }

    bool eventFilter(QObject* obj, QEvent* event) override
    {
        // The handler's answer becomes the filter's: true swallows the key before the field sees
        // it, false lets it through.
        if (event->type() == QEvent::KeyPress && m_key)
            return m_key(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusOut && m_left) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Switching to another window or opening a popup is not leaving the field. Without
            // this test a completion list or context menu could set off the check while the
            // operator is still typing.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                auto* widget = qobject_cast<QWidget*>(obj);
                // Left while a wait processes events: its check waits for
                // the wait's end (its reads would answer InWait).
                if (widget && widget->isVisible()) RunCheckOutsideWaits(this, m_left);
            }
        }
        // The focus event goes on to the field after the handler; swallowing it would leave the
        // field drawn as if it still had the focus.
        return QObject::eventFilter(obj, event);
    }

private:
    std::function<bool(QKeyEvent*)> m_key;
    std::function<void()> m_left;
};

}  // namespace

// Adds a filter and does not replace earlier ones, so a field can have several handlers. Qt calls
// the one installed last first.
void OnFieldKey(QWidget* field, std::function<bool(QKeyEvent*)> handler)
{
    field->installEventFilter(new FieldHook(field, std::move(handler), {}));
}

void OnFieldLeft(QWidget* field, std::function<void()> handler)
{
    field->installEventFilter(new FieldHook(field, {}, std::move(handler)));
}

// ---------------------------------------------------------------- the panel

namespace {

// "Condizioni di pagamento": the list mirrors `cpag` and is read again each
// time it drops down, so that conditions added meanwhile appear.
class PaymentConditionBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        // clear() drops the choice, so its text is kept and looked up in the new list. If the
        // condition has gone, findText gives -1 and nothing is selected.
        const QString shown = currentText();
        clear();
        addItems(ReadPaymentConditions());
        setCurrentIndex(findText(shown, Qt::MatchExactly));
        QComboBox::showPopup();
    }
};

QLineEdit* MakeField(QWidget* parent, const char* name, int maxLength)
{
    auto* field = new QLineEdit(parent);
    // This name is how AccountPanel::field finds the widget later, so it must match there letter
    // for letter.
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(maxLength);
    return field;
}

// The validator keeps out anything but digits, pasted text included. It makes no sound, so the key
// handler catches a wrong key first, beeps and swallows it.
void DigitsOnly(QLineEdit* field)
{
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    OnFieldKey(field, [](QKeyEvent* e) {
        const QString text = e->text();
        if (text.isEmpty() || text.at(0) < QLatin1Char(' ')) return false;  // backspace, controls
        if (text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')) return false;
        AccountsBeep();
        return true;
    });
}

void UpperOnLeave(QLineEdit* field)
{
    // Changes the text on screen once the field is left. storeFields converts these fields again,
    // for text registered before that happens.
    OnFieldLeft(field, [field] { field->setText(field->text().toUpper()); });
}

// ---- the font and colour dialog of the notes

struct NamedColour {
    const char* name;
    QRgb rgb;
};
constexpr NamedColour kColours[] = {
    {"Nero", 0x000000},    {"Marrone", 0x800000}, {"Verde", 0x008000},      {"Verde oliva", 0x808000},
    {"Blu marino", 0x000080}, {"Viola", 0x800080}, {"Verde acqua", 0x008080}, {"Grigio", 0x808080},
    {"Argento", 0xC0C0C0}, {"Rosso", 0xFF0000},   {"Verde lime", 0x00FF00}, {"Giallo", 0xFFFF00},
    {"Blu", 0x0000FF},     {"Fucsia", 0xFF00FF},  {"Azzurro", 0x00FFFF},    {"Bianco", 0xFFFFFF},
};

// What the selection has: each property only when the whole selection has a
// single value for it.
struct SelectionFormat {
    std::optional<QString> family;
    std::optional<double> size;
    std::optional<bool> bold, italic, strike, underline;
    std::optional<QColor> colour;
};

// The single value of a property over every format, or nothing when they differ.
template <class T, class Get>
std::optional<T> Common(const std::vector<QTextCharFormat>& formats, Get get)
{
    // Empty here means that no format has been looked at yet. The first difference ends the search
    // with nothing, and an empty list gives nothing too.
    std::optional<T> value;
    for (const QTextCharFormat& f : formats) {
        const T v = get(f);
        if (!value) value = v;
        else if (!(*value == v)) return std::nullopt;
    }
    return value;
}

// Without a selection the format at the cursor is taken; otherwise the formats of the text
// fragments the selection touches are gathered, and Common reduces each property to a single value
// or to none.
SelectionFormat FormatOfSelection(const QTextCursor& cursor)
{
    SelectionFormat result;
    std::vector<QTextCharFormat> formats;
    if (!cursor.hasSelection()) {
        formats.push_back(cursor.charFormat());
    } else {
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        QTextDocument* doc = cursor.document();
        // Starts at the paragraph holding the start of the selection and stops at the first one
        // that begins at or after its end.
        for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // Both ends are exclusive where they merely touch. For a selection from 5 to 9, a
                // fragment covering 0 to 5 and one starting at 9 are skipped, while one covering 3
                // to 7 counts.
                if (fragment.position() + fragment.length() <= start || fragment.position() >= end) continue;
                formats.push_back(fragment.charFormat());
            }
        }
        // A selection made of empty paragraphs has no fragments, so the format at the cursor
        // stands in.
        if (formats.empty()) formats.push_back(cursor.charFormat());
    }
    result.family = Common<QString>(formats, [](const QTextCharFormat& f) { return f.font().family(); });
    result.size = Common<double>(formats, [](const QTextCharFormat& f) { return f.font().pointSizeF(); });
    result.bold = Common<bool>(formats, [](const QTextCharFormat& f) { return f.font().bold(); });
    result.italic = Common<bool>(formats, [](const QTextCharFormat& f) { return f.font().italic(); });
    result.strike = Common<bool>(formats, [](const QTextCharFormat& f) { return f.font().strikeOut(); });
    result.underline = Common<bool>(formats, [](const QTextCharFormat& f) { return f.font().underline(); });
    result.colour = Common<QColor>(formats, [](const QTextCharFormat& f) { return f.foreground().color(); });
    return result;
}

// Edits character formatting with room for "mixed": preset shows a property without a single value
// as blank or half ticked, and chosen leaves such a property out of its result. Merging that
// result therefore changes just what the operator settled.
class FontColourDialog : public QDialog {
public:
    explicit FontColourDialog(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("CommonDialog1"));
        setWindowTitle(QStringLiteral("Carattere"));
        family = new QFontComboBox(this);
        size = new QComboBox(this);
        size->setEditable(true);
        for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) size->addItem(QString::number(s));
        bold = new QCheckBox(QStringLiteral("Grassetto"), this);
        italic = new QCheckBox(QStringLiteral("Corsivo"), this);
        strike = new QCheckBox(QStringLiteral("Barrato"), this);
        underline = new QCheckBox(QStringLiteral("Sottolineato"), this);
        // The third state stands for a selection in which the effect varies.
        for (QCheckBox* box : {bold, italic, strike, underline}) box->setTristate(true);
        colour = new QComboBox(this);
        for (const NamedColour& c : kColours) colour->addItem(QString::fromUtf8(c.name), QColor(c.rgb));
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Carattere:"), family);
        form->addRow(QStringLiteral("Dimensione:"), size);
        form->addRow(QStringLiteral("Colore:"), colour);
        auto* effects = new QHBoxLayout;
        for (QCheckBox* box : {bold, italic, strike, underline}) effects->addWidget(box);
        auto* buttons = new QDialogButtonBox(this);
        // The roles make accepted and rejected fire in spite of the custom captions.
        buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("&Annulla"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(effects);
        layout->addWidget(buttons);
    }

    void preset(const SelectionFormat& f)
    {
        if (f.family) family->setCurrentFont(QFont(*f.family));
        else family->setEditText(QString());
        // pointSizeF gives -1 for a font sized in pixels, so a size that is not positive is shown
        // as blank.
        size->setEditText(f.size && *f.size > 0 ? QString::number(*f.size) : QString());
        auto tri = [](QCheckBox* box, const std::optional<bool>& v) {
            box->setCheckState(!v ? Qt::PartiallyChecked : (*v ? Qt::Checked : Qt::Unchecked));
        };
        tri(bold, f.bold);
        tri(italic, f.italic);
        tri(strike, f.strike);
        tri(underline, f.underline);
        int index = -1;
        if (f.colour) {
            // Both colours go through QColor::rgb(), which returns them fully opaque, so the table
            // values match although they are written without alpha.
            for (int i = 0; i < colour->count(); ++i)
                if (colour->itemData(i).value<QColor>().rgb() == f.colour->rgb()) index = i;
        }
        // Stays at -1 when the selection has several colours or one outside the table, and chosen
        // then leaves the colour alone.
        colour->setCurrentIndex(index);
    }

    QTextCharFormat chosen() const
    {
        // Starts with no property set. What is not added below stays out of the merge and keeps
        // its value in the text.
        QTextCharFormat format;
        const QString name = family->currentText();
        if (!name.isEmpty()) format.setFontFamilies({name});
        bool ok = false;
        const double points = size->currentText().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok && points > 0) format.setFontPointSize(points);
        if (bold->checkState() != Qt::PartiallyChecked)
            format.setFontWeight(bold->isChecked() ? QFont::Bold : QFont::Normal);
        if (italic->checkState() != Qt::PartiallyChecked) format.setFontItalic(italic->isChecked());
        if (strike->checkState() != Qt::PartiallyChecked) format.setFontStrikeOut(strike->isChecked());
        if (underline->checkState() != Qt::PartiallyChecked) format.setFontUnderline(underline->isChecked());
        if (colour->currentIndex() >= 0) format.setForeground(colour->currentData().value<QColor>());
        return format;
    }

    QFontComboBox* family;
    QComboBox* size;
    QCheckBox *bold, *italic, *strike, *underline;
    QComboBox* colour;
};

}  // namespace

AccountPanel::AccountPanel(bool withDiscounts, QWidget* parent) : QWidget(parent), m_withDiscounts(withDiscounts)
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPro1"));
    // Created without a parent, because addTab hands the pages over to the tab widget.
    auto* personal = new QWidget;
    auto* notes = new QWidget;
    auto* destinations = new QWidget;
    m_tabs->addTab(personal, QStringLiteral("Anagrafica"));
    m_tabs->addTab(notes, QStringLiteral("Note"));
    m_tabs->addTab(destinations, QStringLiteral("Destinazione merce"));
    buildPersonalTab(personal);
    buildNotesTab(notes);
    buildDestinationTab(destinations);
    // With a window background the tab pages take the colour of its style.
    static constexpr QRgb kTabColours[3] = {qRgb(215, 240, 247), qRgb(195, 229, 247), qRgb(224, 224, 224)};
    // The style counts from 1 and the table from 0, so style 2 takes the second colour. Other
    // values keep the normal page colour.
    if (WindowBackgroundStyle >= 1 && WindowBackgroundStyle <= 3) {
        for (QWidget* page : {personal, notes, destinations}) {
            QPalette palette = page->palette();
            palette.setColor(QPalette::Window, QColor(kTabColours[WindowBackgroundStyle - 1]));
            page->setPalette(palette);
            // Without this a page would not paint its background in the palette colour.
            page->setAutoFillBackground(true);
        }
    }

    m_register = new QPushButton(QStringLiteral("&Registra"), this);
    m_register->setObjectName(QStringLiteral("command1"));
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("Command2"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_register);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
}

void AccountPanel::buildPersonalTab(QWidget* page)
{
    // The name field is kept as a member; the other text fields are reached by object name through
    // field().
    m_name = MakeField(page, "Text1", 30);
    QLineEdit* line2 = MakeField(page, "text2", 30);
    QLineEdit* address = MakeField(page, "text3", 30);
    QLineEdit* postCode = MakeField(page, "text4", 5);
    QLineEdit* city = MakeField(page, "text5", 25);
    QLineEdit* province = MakeField(page, "text6", 2);
    QLineEdit* vat = MakeField(page, "TEXT7", 11);
    QLineEdit* taxCode = MakeField(page, "text9", 16);
    QLineEdit* phone = MakeField(page, "text13", 24);
    QLineEdit* fax = MakeField(page, "text14", 24);
    QLineEdit* email = MakeField(page, "text30", 40);
    DigitsOnly(postCode);
    DigitsOnly(vat);
    UpperOnLeave(province);
    UpperOnLeave(taxCode);

    m_payment = new PaymentConditionBox(page);
    m_payment->setObjectName(QStringLiteral("Combo1"));
    m_priceList = new QComboBox(page);
    m_priceList->setObjectName(QStringLiteral("Combo2"));
    // The entries run from 0 to 50 in order, so position and price list number are the same.
    // loadRecord relies on this when it uses the number as an index.
    for (int i = 0; i <= 50; ++i) m_priceList->addItem(QString::number(i));
    m_priceList->setCurrentIndex(0);

    auto* grid = new QGridLayout(page);
    int row = 0;
    // Places a caption and its widget and moves to the next row. Rows with two pairs, such as CAP
    // and city, are laid out by hand and advance the row themselves.
    auto add = [&](const QString& caption, QWidget* w, int span = 3) {
        grid->addWidget(new QLabel(caption, page), row, 0);
        grid->addWidget(w, row, 1, 1, span);
        ++row;
    };
    add(QStringLiteral("Ragione sociale"), m_name);
    grid->addWidget(line2, row++, 1, 1, 3);
    add(QStringLiteral("Indirizzo"), address);
    grid->addWidget(new QLabel(QStringLiteral("CAP"), page), row, 0);
    grid->addWidget(postCode, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Città"), page), row, 2);
    grid->addWidget(city, row, 3);
    ++row;
    add(QStringLiteral("Prov."), province, 1);
    add(QStringLiteral("Partita iva"), vat, 1);
    add(QStringLiteral("Codice fiscale"), taxCode, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tel."), page), row, 0);
    grid->addWidget(phone, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Fax"), page), row, 2);
    grid->addWidget(fax, row, 3);
    ++row;
    add(QStringLiteral("Email"), email);
    add(QStringLiteral("Condizioni di pagamento"), m_payment);
    add(QStringLiteral("Listino prezzi"), m_priceList, 1);

    // These widgets exist only in a panel with discounts, so code that touches them must test the
    // flag or the pointer first, as clearFields, loadRecord and storeFields do.
    if (m_withDiscounts) {
        auto* label = new QLabel(QStringLiteral("Sconti/Maggiorazioni"), page);
        label->setObjectName(QStringLiteral("Label20"));
        auto* box = new QHBoxLayout;
        const char* names[3] = {"Sconto1", "sconto2", "sconto3"};
        for (int i = 0; i < 3; ++i) {
            // Read as typed (the number at its start), so nothing typed is
            // dropped on the way in.
            m_discount[i] = MakeField(page, names[i], kDiscountMaxLength);
            box->addWidget(m_discount[i]);
        }
        m_automatic = new QCheckBox(QStringLiteral("Automatico"), page);
        m_automatic->setObjectName(QStringLiteral("Check1"));
        box->addWidget(m_automatic);
        grid->addWidget(label, row, 0);
        grid->addLayout(box, row, 1, 1, 3);
        ++row;
    }
    // The row after the last one takes up spare height, which keeps the fields together at the
    // top.
    grid->setRowStretch(row, 1);
}

void AccountPanel::buildNotesTab(QWidget* page)
{
    m_notes = new QTextEdit(page);
    m_notes->setObjectName(QStringLiteral("RichTextBox1"));
    m_notes->setAcceptRichText(true);
    auto* font = new QPushButton(QStringLiteral("Font e colore"), page);
    font->setObjectName(QStringLiteral("XPButton203"));
    auto* left = new QPushButton(QStringLiteral("Allinea a sinistra"), page);
    left->setObjectName(QStringLiteral("XPButton201"));
    auto* centre = new QPushButton(QStringLiteral("Centra"), page);
    centre->setObjectName(QStringLiteral("XPButton202"));
    auto* right = new QPushButton(QStringLiteral("Allinea a destra"), page);
    right->setObjectName(QStringLiteral("XPButton204"));
    connect(font, &QPushButton::clicked, this, &AccountPanel::chooseNoteFont);
    connect(left, &QPushButton::clicked, this, [this] { alignNote(Qt::AlignLeft); });
    connect(centre, &QPushButton::clicked, this, [this] { alignNote(Qt::AlignHCenter); });
    connect(right, &QPushButton::clicked, this, [this] { alignNote(Qt::AlignRight); });
    // The buttons take no focus, so that a click leaves it in the notes and the operator can go on
    // typing there.
    for (QPushButton* b : {font, left, centre, right}) b->setFocusPolicy(Qt::NoFocus);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {font, left, centre, right}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(m_notes);
}

void AccountPanel::buildDestinationTab(QWidget* page)
{
    // The spin box chooses one of 30 destinations. The label shows the number whose texts are in
    // the fields, and storing goes by the label.
    m_spin = new QSpinBox(page);
    m_spin->setObjectName(QStringLiteral("Spin"));
    m_spin->setRange(1, 30);
    m_spin->setValue(1);
    m_label30 = new QLabel(QStringLiteral("1"), page);
    m_label30->setObjectName(QStringLiteral("Label30"));
    m_destFields[0] = MakeField(page, "text21", 30);
    m_destFields[1] = MakeField(page, "text22", 30);
    m_destFields[2] = MakeField(page, "text23", 30);
    // Connected after the first value is set and the three fields exist, because showDestination
    // writes into those fields.
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int n) { showDestination(n); });
    for (int i = 0; i < 3; ++i)
        connect(m_destFields[i], &QLineEdit::textChanged, this,
                [this, i](const QString& text) { storeDestinationField(i, text); });

    auto* grid = new QGridLayout(page);
    grid->addWidget(m_spin, 0, 0);
    grid->addWidget(m_label30, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Nominativo"), page), 1, 0);
    grid->addWidget(m_destFields[0], 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Indirizzo"), page), 2, 0);
    grid->addWidget(m_destFields[1], 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Città"), page), 3, 0);
    grid->addWidget(m_destFields[2], 3, 1);
    grid->setRowStretch(4, 1);
}

QLineEdit* AccountPanel::field(const char* objectName) const
{
    // Gives null when the panel has no such line edit. The names are case-sensitive and not
    // uniform: "Text1" and "TEXT7", but "text9".
    return findChild<QLineEdit*>(QLatin1String(objectName));
}

void AccountPanel::fillPaymentConditions(bool selectDefault)
{
    m_payment->clear();
    m_payment->addItems(ReadPaymentConditions());
    // A combo box selects its first entry when an empty list is filled; this takes that back, so
    // that no condition looks chosen by accident.
    m_payment->setCurrentIndex(-1);
    if (selectDefault) selectPaymentCondition(QString::fromUtf8(kDefaultPaymentCondition));
}

bool AccountPanel::selectPaymentCondition(const QString& text)
{
    const int index = m_payment->findText(text, Qt::MatchExactly);
    // When the text is not in the list the current choice stays, and the caller learns of it from
    // the result.
    if (index < 0) return false;
    m_payment->setCurrentIndex(index);
    return true;
}

void AccountPanel::showDeletedCondition(const QString& condition)
{
    ShowMessage(PaymentConditionDeletedMessage(condition, QString(), std::string()), 48, QStringLiteral("Errore"));
    // Looks for the tab that holds the combo instead of assuming its position. The tab must be in
    // front before the focus is set, as a hidden widget cannot take it.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->widget(i)->isAncestorOf(m_payment)) m_tabs->setCurrentIndex(i);
    m_payment->setFocus();
}

// Called before storeFields, so that an account saved without a choice gets the default condition.
// If the default is not in the list either, nothing is selected and storeFields writes an empty
// condition.
void AccountPanel::ensurePaymentCondition()
{
    if (m_payment->currentIndex() < 0 || m_payment->currentText().isEmpty())
        selectPaymentCondition(QString::fromUtf8(kDefaultPaymentCondition));
}

void AccountPanel::storeDestinationField(int which, const QString& text)
{
    // textChanged also fires when the program sets the text. The flag tells that apart from typing
    // while showDestination or clearFields is at work.
    if (m_showingDestination) return;
    const int n = destinationNumber();
    // Entries 1 to 30 are in use; a label that does not read as a number gives 0 and is turned
    // away here.
    if (n < 1 || n > 30) return;
    (which == 0 ? m_destName : which == 1 ? m_destAddress : m_destCity)[n] = text;
}

int AccountPanel::destinationNumber() const
{
    // Taken from the label and not from the spin box, which already has its new value before the
    // fields have been refilled.
    return m_label30->text().trimmed().toInt();
}

void AccountPanel::showDestination(int number)
{
    if (number < 1 || number > 30) return;
    // Brings the spin box into line first. The nested call then finds both numbers equal and does
    // the work, so the outer call must return or it would be done twice.
    if (m_spin->value() != number) {
        m_spin->setValue(number);  // comes back here through valueChanged
        return;
    }
    // The label changes before the texts, so the number and the arrays read below belong to the
    // same destination.
    m_label30->setText(Format(number, QStringLiteral("##")));
    m_showingDestination = true;
    m_destFields[0]->setText(m_destName[number]);
    m_destFields[1]->setText(m_destAddress[number]);
    m_destFields[2]->setText(m_destCity[number]);
    m_showingDestination = false;
}

// Empties the texts, notes, discounts and destinations and drops the price list choice. The
// payment condition is not touched: AccountEditWindow::emptyWindow resets it separately for
// customers.
void AccountPanel::clearFields()
{
    for (const char* name : {"Text1", "text2", "text3", "text4", "text5", "text6", "TEXT7", "text9", "text13",
                             "text14", "text30"})
        field(name)->clear();
    m_notes->clear();
    // In a panel without discounts these pointers lead to no widget, hence the test.
    for (QLineEdit* d : m_discount)
        if (d) d->clear();
    for (int i = 0; i <= 30; ++i) {
        m_destName[i].clear();
        m_destAddress[i].clear();
        m_destCity[i].clear();
    }
    // The destination on show was emptied with the arrays above; the flag stops clearing the
    // fields from being taken for typing.
    m_showingDestination = true;
    for (QLineEdit* f : m_destFields) f->clear();
    m_showingDestination = false;
    m_priceList->setCurrentIndex(-1);
    m_tabs->setCurrentIndex(0);
}

void AccountPanel::loadRecord(const AccountRecord& r)
{
    auto set = [this](const char* name, const std::string& value) { field(name)->setText(QString::fromStdString(value)); };
    set("Text1", r.AccountName);
    set("text2", r.NameLine2);
    set("text3", r.Address);
    set("text4", r.PostCode);
    set("text5", r.City);
    set("text6", r.Province);
    set("TEXT7", r.VatNumber);
    set("text9", r.TaxCode);
    set("text13", r.Phone);
    set("text14", r.Fax);
    set("text30", r.Email);
    selectPaymentCondition(QString::fromStdString(r.PaymentCondition));
    // The number serves directly as the position in the list. One outside 0 to 50 has no entry, so
    // nothing is selected.
    m_priceList->setCurrentIndex(r.PriceList >= 0 && r.PriceList <= 50 ? r.PriceList : -1);
    if (m_withDiscounts) {
        m_discount[0]->setText(DiscountToText(r.Discount1));
        m_discount[1]->setText(DiscountToText(r.Discount2));
        m_discount[2]->setText(DiscountToText(r.Discount3));
        m_automatic->setChecked(r.AutoDiscount == 1);
    }
    for (int i = 1; i <= 30; ++i) {
        m_destName[i] = QString::fromStdString(r.DestinationName[i]);
        m_destAddress[i] = QString::fromStdString(r.DestinationAddress[i]);
        m_destCity[i] = QString::fromStdString(r.DestinationCity[i]);
    }
    // setValue signals only a real change. With the spin box already at 1 it would stay silent,
    // and the fields would not show the first destination just loaded, hence the direct call.
    if (m_spin->value() != 1) m_spin->setValue(1);
    else showDestination(1);
    RtfToDocument(r.Notes, *m_notes->document());
    // Filling the document would mark it as changed. Resetting the mark here makes notesEdited
    // speak for the operator's own edits.
    m_notes->document()->setModified(false);
}

bool AccountPanel::notesEdited() const { return m_notes->document()->isModified(); }

// Overwrites just the fields this panel handles, so values the caller put into the record for
// other fields remain.
void AccountPanel::storeFields(AccountRecord& r) const
{
    auto get = [this](const char* name) { return field(name)->text().toStdString(); };
    // The name loses its surrounding blanks; the other texts are stored with the blanks as typed.
    r.AccountName = TrimBlanks(m_name->text()).toStdString();
    r.NameLine2 = get("text2");
    r.Address = get("text3");
    r.PostCode = get("text4");
    r.City = get("text5");
    r.Province = field("text6")->text().toUpper().toStdString();
    r.VatNumber = get("TEXT7");
    r.TaxCode = field("text9")->text().toUpper().toStdString();
    r.Phone = get("text13");
    r.Fax = get("text14");
    r.Email = get("text30");
    r.PaymentCondition = m_payment->currentIndex() >= 0 ? m_payment->currentText().toStdString() : std::string();
    // No choice, as after clearFields, is stored as price list 0.
    r.PriceList = static_cast<std::int16_t>(m_priceList->currentIndex() >= 0 ? m_priceList->currentText().toInt() : 0);
    if (m_withDiscounts) {
        // Text that cannot be read as a discount would silently become 0, so callers run
        // refuseInvalidDiscount before this.
        r.Discount1 = DiscountFromText(m_discount[0]->text()).value_or(0);
        r.Discount2 = DiscountFromText(m_discount[1]->text()).value_or(0);
        r.Discount3 = DiscountFromText(m_discount[2]->text()).value_or(0);
        r.AutoDiscount = m_automatic->isChecked() ? 1 : 0;
    }
    // The arrays are already up to date, because storeDestinationField copies every typed change
    // into them; the visible fields need not be read.
    for (int i = 1; i <= 30; ++i) {
        r.DestinationName[i] = m_destName[i].toStdString();
        r.DestinationAddress[i] = m_destAddress[i].toStdString();
        r.DestinationCity[i] = m_destCity[i].toStdString();
    }
    r.Notes = DocumentToRtfString(*m_notes->document());
}

// Gives the first discount field whose text cannot be read, or null when they are all readable or
// the panel has no discounts.
QLineEdit* AccountPanel::invalidDiscountField() const
{
    if (!m_withDiscounts) return nullptr;
    for (QLineEdit* field : m_discount)
        if (!DiscountFromText(field->text())) return field;
    return nullptr;
}

// True means refused: the caller must stop before storeFields, and the operator is already back at
// the wrong field.
bool AccountPanel::refuseInvalidDiscount() const
{
    QLineEdit* field = invalidDiscountField();
    if (!field) return false;
    AccountsBeep();
    ShowMessage(QString::fromUtf8(kMsgBadDiscount), 48, QStringLiteral("Errore"));
    // The discounts are on the first tab, which has to be in front before the field can take the
    // focus.
    m_tabs->setCurrentIndex(0);
    field->setFocus();
    return true;
}

void AccountPanel::alignNote(Qt::Alignment alignment)
{
    m_notes->setAlignment(alignment);
}

void AccountPanel::chooseNoteFont()
{
    FontColourDialog dialog(this);
    // The dialog opens with what the selection has now, so confirming it unchanged does not even
    // out a mixed selection.
    dialog.preset(FormatOfSelection(m_notes->textCursor()));
    if (ExecModal(dialog) != QDialog::Accepted) return;
    QTextCursor cursor = m_notes->textCursor();
    const QTextCharFormat format = dialog.chosen();
    // Merging keeps the properties the dialog left unset. Without a selection the format applies
    // to what is typed next.
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    else
        m_notes->mergeCurrentCharFormat(format);
}

// ---------------------------------------------------------------- registration windows

AccountRegistrationWindow::AccountRegistrationWindow(const char* kind, QWidget* parent)
    : WorkWindow(parent), m_kind(QLatin1String(kind))
{
    // The kind decides the names and titles, and whether there are discounts: the panel gets them
    // for customers only.
    const bool customer = m_kind == QLatin1String(kCustomerKind);
    setObjectName(customer ? QStringLiteral("RCLIENTE") : QStringLiteral("regforn"));
    setWindowTitle(customer ? QStringLiteral("Registrazione cliente") : QStringLiteral("Registrazione fornitore"));
    m_panel = new AccountPanel(customer, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    resize(600, 440);

    m_panel->fillPaymentConditions(true);
    m_panel->priceListCombo()->setCurrentIndex(0);
    connect(m_panel->registerButton(), &QPushButton::clicked, this, [this] { registerAccount(); });
    connect(m_panel->cancelButton(), &QPushButton::clicked, this, &QWidget::close);
    OnFieldLeft(m_panel->nameField(), [this] {
        // Closing takes the focus from the name field; without this test the window could show a
        // message about the name on its way out.
        if (!m_closing) nameLeft();
    });
    // Leads the Tab key from the last destination field to the register button.
    if (customer) QWidget::setTabOrder(m_panel->field("text23"), m_panel->registerButton());
    m_panel->nameField()->setFocus();
}

void AccountRegistrationWindow::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    WorkWindow::closeEvent(event);
}

// An early warning while typing. It does not replace the check at saving, where RegisterNewAccount
// can still answer that the name is taken.
void AccountRegistrationWindow::nameLeft()
{
    const QString text = m_panel->nameField()->text();
    if (text.isEmpty()) return;
    if (AccountNameTaken(text)) {
        ShowMessage(QString::fromUtf8(kMsgAlreadyRegistered), 48, QStringLiteral("Errore"));
        m_panel->nameField()->setFocus();
    }
}

bool AccountRegistrationWindow::registerAccount()
{
    // A name of nothing but blanks counts as missing, since storeFields trims it to an empty one.
    if (TrimBlanks(m_panel->nameField()->text()).isEmpty()) {
        ShowMessage(QString::fromUtf8(kMsgNoCompanyName), 48, QString());
        return false;
    }
    // This comes before storeFields, which would turn an unreadable discount into 0.
    if (m_panel->refuseInvalidDiscount()) return false;
    m_panel->ensurePaymentCondition();
    AccountRecord record;
    m_panel->storeFields(record);
    QString code;
    switch (RegisterNewAccount(record, m_kind, &code)) {
    case AccountSaveResult::Saved:
        break;
    case AccountSaveResult::NameTaken:
        ShowMessage(QString::fromUtf8(kMsgAlreadyRegistered), 48, QStringLiteral("Errore"));
        // The name is on the first tab, and the operator may have registered from another one.
        m_panel->tabs()->setCurrentIndex(0);
        m_panel->nameField()->setFocus();
        return false;
    case AccountSaveResult::ConditionDeleted:
        m_panel->showDeletedCondition(QString::fromStdString(record.PaymentCondition));
        return false;
    default:
        return false;  // reported; what was typed stays for another try
    }
    // Reached only after a successful save. The code is kept, and the window stays open and empty
    // for the next account.
    m_lastCode = code;
    m_panel->clearFields();
    m_panel->tabs()->setCurrentIndex(0);
    m_panel->nameField()->setFocus();
    return true;
}

// ---------------------------------------------------------------- edit windows

AccountEditWindow::AccountEditWindow(const char* kind, QWidget* parent) : WorkWindow(parent), m_kind(QLatin1String(kind))
{
    const bool customer = m_kind == QLatin1String(kCustomerKind);
    setObjectName(customer ? QStringLiteral("VARCLI") : QStringLiteral("varforn"));
    setWindowTitle(customer ? QStringLiteral("Variazione cliente") : QStringLiteral("Variazione scheda fornitore"));

    auto* label = new QLabel(customer ? QStringLiteral("Cliente:") : QStringLiteral("Fornitore:"), this);
    label->setObjectName(customer ? QStringLiteral("Label15") : QStringLiteral("Label27"));
    m_account = new QLineEdit(this);
    m_account->setObjectName(QStringLiteral("text17"));
    m_account->setMaxLength(30);
    m_panel = new AccountPanel(customer, this);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_account, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_panel);
    resize(600, 470);

    // Customers start with the default condition selected, suppliers with none.
    m_panel->fillPaymentConditions(customer);
    m_panel->priceListCombo()->setCurrentIndex(0);
    // Nothing can be entered until an account has been loaded; showStored enables the tabs and
    // emptyWindow disables them again.
    m_panel->tabs()->setEnabled(false);
    connect(m_panel->registerButton(), &QPushButton::clicked, this, [this] { save(); });
    connect(m_panel->cancelButton(), &QPushButton::clicked, this, &QWidget::close);

    SetSearchHint(m_account, SearchHint::F5);
    NameCompletion::Attach(m_account, NameCompletionConfig{{m_kind}, false, [this] { close(); }, {}});
    // F5 loads the account right after the search, without waiting for the field to be left. The
    // other keys go on to the field.
    OnFieldKey(m_account, [this, customer](QKeyEvent* e) {
        const bool f5 = e->key() == Qt::Key_F5;
        if (f5) {
            SearchFromField(m_account, customer ? AccountSearch::Customers : AccountSearch::Suppliers);
            loadNamed();
        }
        return f5;
    });
    OnFieldLeft(m_account, [this] {
        if (!m_closing) loadNamed();
    });
    // The last field before the register button differs: the destination city for customers, the
    // fax for suppliers.
    QWidget::setTabOrder(m_panel->field(customer ? "text23" : "text14"), m_panel->registerButton());

    // A name left by OpenOnAccount is put into the field and used up at once, so that a window
    // opened later the normal way starts empty. The record itself is loaded when the field is left
    // or F5 is pressed.
    if (!AccountToOpen.isEmpty()) m_account->setText(AccountToOpen);
    AccountToOpen.clear();
    m_account->setFocus();
}

void AccountEditWindow::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    WorkWindow::closeEvent(event);
}

bool AccountEditWindow::loadNamed()
{
    ClearHelpLine();
    const QString name = m_account->text();
    if (name.isEmpty()) return false;
    const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, name);
    // An empty record stands in for a missing one, so that the kind can be compared below without
    // a further test.
    const AccountRecord record = read.record.value_or(AccountRecord{});
    // A name that exists under another kind is refused like an unknown one, so a supplier cannot
    // be opened in the customer window.
    if (!read.found() || QString::fromStdString(record.AccountKind) != m_kind) {
        AccountsBeep();
        m_account->setFocus();
        return false;
    }
    // From here on save() works on this code, so the name on the card may be changed freely.
    m_code = QString::fromStdString(read.key);
    showStored(record);
    // With the search field empty, a later focus change finds no name and does not load the record
    // again over the operator's changes.
    m_account->clear();
    return true;
}

void AccountEditWindow::showStored(const AccountRecord& record)
{
    // Kept as it was read: save() starts from this copy and passes it on for comparison with the
    // archive.
    m_stored = record;
    m_panel->clearFields();
    m_panel->tabs()->setEnabled(true);
    m_panel->loadRecord(record);
    m_panel->tabs()->setCurrentIndex(0);
    m_panel->nameField()->setFocus();
}

bool AccountEditWindow::save()
{
    const bool customer = m_kind == QLatin1String(kCustomerKind);
    // An empty code means that no account is loaded, and this gets the same message as a missing
    // name.
    if (m_code.isEmpty() || TrimBlanks(m_panel->nameField()->text()).isEmpty()) {
        ShowMessage(QString::fromUtf8(kMsgNoCompanyName), 48, customer ? QString() : QStringLiteral("Errore"));
        return false;
    }
    if (m_panel->refuseInvalidDiscount()) return false;
    m_panel->ensurePaymentCondition();
    // Starts from the stored record, so that fields the panel does not show keep their values,
    // such as the discounts in a supplier's record.
    AccountRecord record = m_stored;
    m_panel->storeFields(record);
    // The ledger and kind are set from the window and not taken from the stored record, so a saved
    // card matches the window it was edited in.
    record.LedgerCode = customer ? kCustomerLedger : kSupplierLedger;
    record.AccountKind = m_kind.toStdString();
    record.Nature.clear();
    if (!m_panel->notesEdited()) record.Notes = m_stored.Notes;  // not written back in another form
    // Receives both the record as first read and the new one, so that a change made elsewhere in
    // between can be noticed and put to the operator.
    switch (SaveChangedAccount(m_code, m_stored, record, customer ? 1152 : 1158, customer ? 1153 : 1159,
                               AskOverwriteChangedElsewhere)) {
    case AccountSaveResult::Saved:
        break;
    // showStored also renews m_stored, so the next save compares with the record now on screen and
    // not with the outdated one.
    case AccountSaveResult::Kept:
        // What the other workstation stored, shown for the operator to see.
        showStored(record);
        return false;
    case AccountSaveResult::NameTaken:
        // The window keeps its contents, so the operator can correct the name and save again.
        ShowMessage(QString::fromUtf8(kMsgNameTaken), 48, QStringLiteral("Errore"));
        return false;
    case AccountSaveResult::ConditionDeleted:
        m_panel->showDeletedCondition(QString::fromStdString(record.PaymentCondition));
        return false;
    default:
        return false;  // reported; the changes stay for another try
    }
    emptyWindow();
    return true;
}

void AccountEditWindow::emptyWindow()
{
    m_panel->clearFields();
    if (m_kind == QLatin1String(kCustomerKind)) m_panel->paymentCombo()->setCurrentIndex(-1);
    m_panel->tabs()->setCurrentIndex(0);
    m_panel->tabs()->setEnabled(false);
    // Without a code save() refuses, so the emptied card cannot overwrite the account just saved.
    m_code.clear();
    m_stored = AccountRecord{};
    m_account->clear();
    m_account->setFocus();
}

// Opens a window on a given account. The order matters: AccountEditWindow takes AccountToOpen in
// its constructor, so the name must be set before Open.
void OpenOnAccount(const char* windowName, const char* key, const QString& name)
{
    // An instance already open would not run its constructor again and would miss the name, so it
    // is removed first, along with any unsaved entries. Deleting a null pointer does nothing.
    delete Dispatcher::Instance(QLatin1String(windowName));
    AccountToOpen = name;
    Dispatcher::Open(QLatin1String(key));
}

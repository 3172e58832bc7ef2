/*
 * Lets the operator load, edit, save and delete the character layouts of type 1. Leaving the name
 * field looks the name up and, if it is stored, showLayout spreads the record over the fields.
 * Header and tail each have one box that shows the line picked by a spin box, while the texts of
 * all lines live in m_editedHeader and m_editedTail, updated at each text change unless m_loading
 * is set. Registra collects everything through form() and uses m_loaded and m_checkedNew to choose
 * between rewriting, inserting and asking first. m_lastTextArea remembers which box a catalogue
 * code goes to.
 */
#include "layouts/REGMOD.h"

#include "common/Messages.h"
#include "common/WindowKit.h"
#include "common/WindowSupport.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace regmod_window {

// A one-line template box. The operator cannot make its text longer than
// the limit (the layout's line length), but a text set by the program (a
// stored line, a code chosen from the catalogue) is kept whole: it is never
// cut to the limit.
class TemplateLineField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // A line length of 0 still leaves room for one character.
    void setLimit(int limit) { limit_ = std::max(1, limit); }
    int limit() const { return limit_; }

protected:
    // A key (or a paste with the keyboard) that makes the text longer than
    // the limit, and longer than it was, is taken back.
    void keyPressEvent(QKeyEvent* event) override
    {
        // Text and cursor are taken before the base class handles the key, because afterwards the
        // old state could not be restored.
        const QString before = text();
        const int cursor = cursorPosition();
        QLineEdit::keyPressEvent(event);
        keepWithinLimit(before, cursor);
    }
    // Text composed by an input method does not come through keyPressEvent, so it needs the same
    // check.
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        const QString before = text();
        const int cursor = cursorPosition();
        QLineEdit::inputMethodEvent(event);
        keepWithinLimit(before, cursor);
    }

private:
    // Both conditions count. With a limit of 10 and a stored text of 14 characters, deleting one
    // is accepted, since 13 is shorter than before, while typing one more gives 15 and is undone.
    // Testing the limit alone would block every correction of a text that is too long.
    void keepWithinLimit(const QString& before, int cursor)
    {
        if (text().size() > limit_ && text().size() > before.size()) {
            // This emits textChanged again, which also puts the old text back into the edited
            // lines. It moves the cursor to the end, hence the next call.
            setText(before);
            setCursorPosition(cursor);
        }
    }

    int limit_ = 1;
};

namespace {

// One hook for all windows of this class; while it is empty, refuse uses the ordinary Beep.
std::function<void()>& RegmodBeepHook()
{
    static std::function<void()> hook;
    return hook;
}

// The tens ruler: the digit of the tens at every tenth column (after 9 the
// digits go on 0, 1...), blanks elsewhere; 150 columns.
QString TensRuler()
{
    QString s;
    for (int column = 1; column <= 150; ++column)
        s += column % 10 == 0 ? QChar(u'0' + (column / 10) % 10) : QChar(u' ');
    return s;
}

// The units ruler: "1234567890" 15 times.
QString UnitsRuler()
{
    return QStringLiteral("1234567890").repeated(15);
}

QLabel* RulerLabel(const QString& text, const char* name, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    // The same left offset as the text inside the boxes below.
    label->setContentsMargins(2, 0, 0, 0);
    return label;
}

QLineEdit* CountField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    // An empty field is valid and is later read as 0.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,3}$")), field));
    field->setMaxLength(3);
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(60);
    SetNumericField(field);
    return field;
}

QListWidget* CatalogueList(const char* name, const QStringList& lines, const QFont& font, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setFont(font);
    list->addItems(lines);
    return list;
}

}  // namespace
}  // namespace regmod_window


void REGMOD::SetBeep(std::function<void()> beep) { regmod_window::RegmodBeepHook() = std::move(beep); }

REGMOD::REGMOD(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("REGMOD"));
    setWindowTitle(QStringLiteral("Registrazione modulo (Tipo 1)"));
    setPlacement(WindowTop::Twips(1));
    // A line that has not been edited is a single blank, not an empty text.
    m_editedHeader.fill(QStringLiteral(" "));
    m_editedTail.fill(QStringLiteral(" "));

    const QFont fixed = ListFont(9);
    auto* layout = new QVBoxLayout(this);

    // The name and the four counts.
    auto* top = new QGridLayout;
    auto* nameCaption = new QLabel(QStringLiteral("Nome del modulo"), this);
    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("Combo1"));
    m_name->setEditable(true);
    // Enter in the name field must not add the typed name to the list: Registra adds it once the
    // layout is stored.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->lineEdit()->setMaxLength(kCharacterLayoutNameLength);
    m_name->setMinimumContentsLength(kCharacterLayoutNameLength);
    nameCaption->setBuddy(m_name);
    top->addWidget(nameCaption, 0, 0);
    top->addWidget(m_name, 1, 0, 1, 1);
    const char* countNames[4] = {"text2", "text3", "text4", "text5"};
    const char* countCaptions[4] = {"Colonne:", "Righe di testa:", "Righe centrali:", "Righe di coda:"};
    for (int i = 0; i < 4; ++i) {
        m_counts[size_t(i)] = regmod_window::CountField(countNames[i], this);
        auto* caption = new QLabel(QString::fromUtf8(countCaptions[i]), this);
        caption->setBuddy(m_counts[size_t(i)]);
        top->addWidget(caption, 0, i + 1);
        top->addWidget(m_counts[size_t(i)], 1, i + 1);
        // The filter calls checkCountField when the field is left.
        m_counts[size_t(i)]->installEventFilter(this);
    }
    top->setColumnStretch(0, 1);
    layout->addLayout(top);

    // The three template parts, each under its two rulers, in a scrolling
    // area as wide as 150 columns.
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("VSViewPort1"));
    auto* sheet = new QWidget(area);
    auto* sheetLayout = new QVBoxLayout(sheet);
    // The width of the whole ruler (150 characters measured together: the
    // advance of one rounded, times 150, falls short of it).
    const int sheetWidth = QFontMetrics(fixed).horizontalAdvance(regmod_window::UnitsRuler()) + 8;
    const char* partCaptions[3] = {"Testa", "Centro", "Coda"};
    const char* rulerNames[6] = {"LAB1", "LAB2", "LAB3", "LAB4", "LAB5", "LAB6"};
    const char* boxNames[3] = {"RTESTA", "RCENTRO", "RCODA"};
    regmod_window::TemplateLineField* boxes[3] = {};
    for (int part = 0; part < 3; ++part) {
        auto* caption = new QLabel(QString::fromLatin1(partCaptions[part]), sheet);
        sheetLayout->addWidget(caption);
        QLabel* tens = regmod_window::RulerLabel(regmod_window::TensRuler(), rulerNames[2 * part], fixed, sheet);
        QLabel* units = regmod_window::RulerLabel(regmod_window::UnitsRuler(), rulerNames[2 * part + 1], fixed, sheet);
        boxes[part] = new regmod_window::TemplateLineField(sheet);
        boxes[part]->setObjectName(QLatin1String(boxNames[part]));
        boxes[part]->setFont(fixed);
        boxes[part]->setFrame(false);
        boxes[part]->setTextMargins(0, 0, 0, 0);
        // Rulers and box share the font and the width, so that each character stands under its
        // column number.
        for (QWidget* w : {static_cast<QWidget*>(tens), static_cast<QWidget*>(units),
                           static_cast<QWidget*>(boxes[part])})
            w->setFixedWidth(sheetWidth);
        sheetLayout->addWidget(tens);
        sheetLayout->addWidget(units);
        sheetLayout->addWidget(boxes[part]);
        // The centre is a single template line and needs no line selector.
        if (part == 0 || part == 2) {
            auto* row = new QHBoxLayout;
            auto* numberCaption = new QLabel(QStringLiteral("Riga n."), sheet);
            auto* number = new QLabel(QStringLiteral("1"), sheet);
            number->setObjectName(QLatin1String(part == 0 ? "Label1" : "Label3"));
            auto* spin = new QSpinBox(sheet);
            spin->setObjectName(QLatin1String(part == 0 ? "Spin1" : "Spin3"));
            spin->setRange(1, 1);
            spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
            numberCaption->setBuddy(spin);
            row->addWidget(numberCaption);
            row->addWidget(number);
            row->addWidget(spin);
            row->addStretch();
            sheetLayout->addLayout(row);
            (part == 0 ? m_headerSpin : m_tailSpin) = spin;
            (part == 0 ? m_headerNumber : m_tailNumber) = number;
        }
        // The filter notes the box last left, the target of a catalogue choice.
        boxes[part]->installEventFilter(this);
    }
    m_header = boxes[0];
    m_body = boxes[1];
    m_tail = boxes[2];
    area->setWidget(sheet);
    // The sheet keeps its full width and the area scrolls, instead of squeezing it into the view.
    area->setWidgetResizable(false);
    layout->addWidget(area, 1);

    // The catalogue: by caption (List1) or by code (List2), one at a time.
    auto* headings = new QHBoxLayout;
    auto* codesHeading = new QLabel(QStringLiteral("Elenco codici"), this);
    auto* widthHeading = new QLabel(QStringLiteral("Cod. - Spazio"), this);
    m_order = new QToolButton(this);
    m_order->setObjectName(QStringLiteral("CSCmdBtn1"));
    m_order->setToolTip(QStringLiteral("Ordina per codice o descrizione"));
    m_order->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    headings->addWidget(codesHeading);
    headings->addStretch();
    headings->addWidget(widthHeading);
    headings->addWidget(m_order);
    layout->addLayout(headings);
    m_byCaption = regmod_window::CatalogueList("List1", CharacterCatalogueLines(true), fixed, this);
    m_byCode = regmod_window::CatalogueList("List2", CharacterCatalogueLines(false), fixed, this);
    auto* lists = new QStackedWidget(this);
    lists->addWidget(m_byCaption);
    lists->addWidget(m_byCode);
    lists->setMinimumHeight(120);
    layout->addWidget(lists, 1);  // List2 starts hidden

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("&Registra"), this);
    save->setObjectName(QStringLiteral("command1"));
    auto* remove = new QPushButton(QStringLiteral("&Elimina"), this);
    remove->setObjectName(QStringLiteral("Command4"));
    auto* cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    cancel->setObjectName(QStringLiteral("command2"));
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setCancelButton(cancel);

    m_name->installEventFilter(this);
    connect(save, &QPushButton::clicked, this, &REGMOD::Registra);
    connect(remove, &QPushButton::clicked, this, &REGMOD::Elimina);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_order, &QToolButton::clicked, this, &REGMOD::SwitchCatalogueOrder);
    // Both lists stay connected, since either may be the one on show.
    for (QListWidget* list : {m_byCaption, m_byCode})
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem* item) { ChooseCatalogueLine(item->text()); });
    connect(m_headerSpin, &QSpinBox::valueChanged, this, &REGMOD::showHeaderLine);
    connect(m_tailSpin, &QSpinBox::valueChanged, this, &REGMOD::showTailLine);
    // Each change goes at once into the line the spin box shows, so no step is needed to store a
    // line before another is picked. When the spin box turns, its value is already the new one by
    // the time showHeaderLine sets the text, so the line is written back onto itself and not onto
    // the one just left.
    connect(m_header, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading)
            m_editedHeader[size_t(m_headerSpin->value())] = text;
    });
    connect(m_tail, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading)
            m_editedTail[size_t(m_tailSpin->value())] = text;
    });

    // Links each widget to the one before it, so a new field has to be put at its place in this
    // list.
    QWidget* previous = m_name;
    for (QWidget* next : {static_cast<QWidget*>(m_counts[0]), static_cast<QWidget*>(m_counts[1]),
                          static_cast<QWidget*>(m_counts[2]), static_cast<QWidget*>(m_counts[3]),
                          static_cast<QWidget*>(m_header), static_cast<QWidget*>(m_headerSpin),
                          static_cast<QWidget*>(m_body), static_cast<QWidget*>(m_tail),
                          static_cast<QWidget*>(m_tailSpin), static_cast<QWidget*>(m_byCaption),
                          static_cast<QWidget*>(m_byCode), static_cast<QWidget*>(save),
                          static_cast<QWidget*>(remove), static_cast<QWidget*>(cancel)}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }

    fillNames();
    // Until a line length is entered the template boxes accept one typed character.
    setLineLimit(1);
    resize(TwipsToPixels(11835), 570);
}

void REGMOD::firstShown()
{
    m_name->setFocus();
}

// Refilling the list would lose what the operator typed: clear() empties the edit text, and adding
// to an empty combo box selects the first entry. The text is therefore saved first and put back
// after the selection is removed.
void REGMOD::fillNames()
{
    const QString typed = m_name->currentText();
    m_name->clear();
    m_name->addItems(CharacterLayoutNames());
    m_name->setCurrentIndex(-1);
    m_name->setEditText(typed);
}

// Changes what can be typed from now on; text already in the boxes is not shortened.
void REGMOD::setLineLimit(int limit)
{
    for (regmod_window::TemplateLineField* box : {m_header, m_body, m_tail})
        box->setLimit(limit);
}

void REGMOD::showHeaderLine(int number)
{
    m_headerNumber->setText(QString::number(number));
    // The line arrays are used from 1 to 50, so another number changes the label but not the box.
    if (number >= 1 && number <= 50)
        m_header->setText(m_editedHeader[size_t(number)]);
}

void REGMOD::showTailLine(int number)
{
    m_tailNumber->setText(QString::number(number));
    if (number >= 1 && number <= 50)
        m_tail->setText(m_editedTail[size_t(number)]);
}

// Sounds the beep and returns the operator to the field that has to be corrected.
void REGMOD::refuse(QWidget* field)
{
    if (regmod_window::RegmodBeepHook())
        regmod_window::RegmodBeepHook()();
    else
        Beep();
    field->setFocus();
}

bool REGMOD::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing is looked up or refused while the window closes; otherwise a wrong count could call
    // the operator back on the way out.
    if (IsFocusLeftByMove(event) && !closing()) {
        if (watched == m_name)
            LoadLayout();
        else if (watched == m_header)
            m_lastTextArea = 1;
        else if (watched == m_body)
            m_lastTextArea = 2;
        else if (watched == m_tail)
            m_lastTextArea = 3;
        else if (auto* field = qobject_cast<QWidget*>(watched))
            checkCountField(field);
    }
    // The event is passed on in each case: the checks act beside the normal focus handling and do
    // not replace it.
    return WorkWindow::eventFilter(watched, event);
}

// The check of a count field as it is left: a value above its limit is
// refused; otherwise the line length sets what the template boxes accept,
// and the header and tail counts how far the line selectors go.
bool REGMOD::checkCountField(QWidget* field)
{
    const CharacterLayoutRefusal fields[4] = {CharacterLayoutRefusal::LineLength, CharacterLayoutRefusal::HeaderLines,
                                              CharacterLayoutRefusal::BodyLines, CharacterLayoutRefusal::TailLines};
    for (size_t i = 0; i < 4; ++i) {
        if (field != m_counts[i])
            continue;
        // An empty field gives 0, which passes the upper limit.
        const int value = m_counts[i]->text().trimmed().toInt();
        if (value > CharacterCountLimit(fields[i])) {
            refuse(field);
            return false;
        }
        if (i == 0)
            setLineLimit(value == 0 ? 1 : value);
        else if (i == 1 && value > 0)
            m_headerSpin->setMaximum(value);
        else if (i == 3 && value > 0)
            m_tailSpin->setMaximum(value);
        return true;
    }
    return true;
}

// Runs each time the name field is left. A stored name is read again and replaces what the window
// shows; an unknown one leaves the fields alone, so a loaded layout can be saved as a copy under
// another name. m_loaded then still holds the former layout, which is why Registra compares its
// key with the name.
void REGMOD::LoadLayout()
{
    const QString name = m_name->currentText();
    if (name.isEmpty())
        return;
    // Finding no record is not yet proof of a free name. If CharacterLayoutStored says the name is
    // taken, m_checkedNew stays empty and Registra asks before replacing that layout.
    const std::optional<StoredCharacterLayout> stored = FindCharacterLayout(name);
    if (!stored) {
        // A new name: what the window shows is saved under it, as a new
        // layout while the name stays free.
        m_checkedNew = CharacterLayoutStored(name) ? QString() : NormalisedCharacterLayoutName(name);
        return;
    }
    m_checkedNew.clear();
    m_loaded = stored;
    showLayout(stored->record);
}

void REGMOD::showLayout(const CharacterLayoutRecord& record)
{
    const CharacterLayoutForm loaded = CharacterLayoutFormOf(record);
    m_counts[0]->setText(QString::number(loaded.lineLength));
    m_counts[1]->setText(QString::number(loaded.headerLineCount));
    m_counts[2]->setText(QString::number(loaded.bodyLinesPerPage));
    m_counts[3]->setText(QString::number(loaded.tailLineCount));
    // The line arrays are replaced before the spin boxes change, because a changed value makes
    // showHeaderLine or showTailLine read from them.
    m_editedHeader = loaded.headerLines;
    m_editedTail = loaded.tailLines;
    m_editedHeader[0] = m_editedTail[0] = QStringLiteral(" ");
    setLineLimit(loaded.lineLength);
    // Setting the texts and spin boxes below is no editing, so the textChanged handlers must not
    // write to the line arrays meanwhile.
    m_loading = true;
    m_body->setText(loaded.bodyLine);
    // A layout without header lines still needs a valid selector, so the maximum is at least 1.
    m_headerSpin->setMaximum(std::max(1, loaded.headerLineCount));
    m_tailSpin->setMaximum(std::max(1, loaded.tailLineCount));
    m_headerSpin->setValue(1);
    m_tailSpin->setValue(1);
    // Called directly because a spin box already at 1 emits no valueChanged, and the box would go
    // on showing a line of the former layout.
    showHeaderLine(1);
    showTailLine(1);
    m_loading = false;
}

// Counts left empty become 0. All edited lines are handed over, including those above the current
// counts.
CharacterLayoutForm REGMOD::form() const
{
    CharacterLayoutForm f;
    f.lineLength = m_counts[0]->text().trimmed().toInt();
    f.headerLineCount = m_counts[1]->text().trimmed().toInt();
    f.bodyLinesPerPage = m_counts[2]->text().trimmed().toInt();
    f.tailLineCount = m_counts[3]->text().trimmed().toInt();
    f.bodyLine = m_body->text();
    f.headerLines = m_editedHeader;
    f.tailLines = m_editedTail;
    return f;
}

namespace {

// The question before a save over a stored layout: true on "SI".
bool ConfirmOverwriteStoredLayout()
{
    return ShowMessage(QStringLiteral("Il modulo risulta già registrato. Vuoi sovrascrivere?"), MsgConfirmDefaultNo,
                       QStringLiteral("Zundo")) == MsgYes;
}

}  // namespace

// Checks the fields, saves along one of two paths, then acts on the outcome. A refusal, a "NO" or
// an outcome other than Saved returns early without clearing the window; after Saved it is emptied
// for the next layout.
void REGMOD::Registra()
{
    const QString name = m_name->currentText();
    const CharacterLayoutForm f = form();
    switch (CheckCharacterLayout(name, f)) {
    case CharacterLayoutRefusal::None: break;
    case CharacterLayoutRefusal::EmptyName: refuse(m_name); return;
    case CharacterLayoutRefusal::LineLength: refuse(m_counts[0]); return;
    case CharacterLayoutRefusal::HeaderLines: refuse(m_counts[1]); return;
    case CharacterLayoutRefusal::BodyLines: refuse(m_counts[2]); return;
    case CharacterLayoutRefusal::TailLines: refuse(m_counts[3]); return;
    }
    const QString normalised = NormalisedCharacterLayoutName(name);
    const CharacterLayoutRecord mine = CharacterLayoutFromForm(f);
    CharacterLayoutSaveResult saved;
    // The loaded record serves as the base for the comparison only if the name is still its own;
    // after a change of name the layout is inserted like a new one.
    if (m_loaded && NormalisedCharacterLayoutName(m_loaded->key) == normalised) {
        // The layout this window loaded is a stored layout too: the operator
        // confirms going over it, before any lock is taken. Then only what
        // was changed here is written over what is stored now.
        if (!ConfirmOverwriteStoredLayout())
            return;
        saved = SaveLoadedCharacterLayout(name, *m_loaded, mine, AskOverwriteChangedElsewhere);
    } else {
        saved = InsertCharacterLayout(name, mine);
        // The insert found the name taken. If LoadLayout had seen it free, the layout appeared
        // since then, and the warning below is shown without replacing anything. If not, the
        // operator may choose to overwrite it.
        if (saved.outcome == CharacterLayoutSaveOutcome::CreatedMeanwhile && m_checkedNew != normalised) {
            // A stored layout the window did not load (the name was not
            // looked up as new): replaced only when the operator says so.
            if (!ConfirmOverwriteStoredLayout())
                return;
            saved.outcome = SaveCharacterLayout(name, mine) == 0 ? CharacterLayoutSaveOutcome::Saved
                                                                 : CharacterLayoutSaveOutcome::Failed;
        }
    }
    switch (saved.outcome) {
    case CharacterLayoutSaveOutcome::Saved:
        break;
    case CharacterLayoutSaveOutcome::Kept:
        // The layout as the other workstation stored it, shown to be
        // changed again.
        m_loaded->record = saved.stored;
        // m_loaded now holds this same record, so the next save compares the operator's changes
        // with it and not with the version read earlier.
        showLayout(saved.stored);
        return;
    case CharacterLayoutSaveOutcome::Gone:
        ShowMessage(LoadedRecordGoneMessage(CharacterLayoutNamedToOperator(name)), MsgWarning,
                    QStringLiteral("Attenzione"));
        // With no loaded record left, a further save under this name takes the insert path.
        m_loaded.reset();
        m_name->setFocus();
        return;
    case CharacterLayoutSaveOutcome::CreatedMeanwhile:
        ShowMessage(LayoutCreatedMeanwhileMessage(CharacterLayoutNamedToOperator(name)), MsgWarning,
                    QStringLiteral("Attenzione"));
        // The name no longer counts as seen free, so a further save that finds it taken reaches
        // the overwrite question instead of this warning.
        m_checkedNew.clear();
        m_name->setFocus();
        return;
    case CharacterLayoutSaveOutcome::Failed:
        return;  // reported; the window keeps what was typed, to try again
    }
    clearWindow();
    // A layout that was overwritten is already in the list, and a second entry would be a
    // duplicate.
    if (m_name->findText(normalised, Qt::MatchExactly) < 0)
        m_name->addItem(normalised);
    // Adding to an empty combo box selects the new entry, so the selection is removed before the
    // text is emptied.
    m_name->setCurrentIndex(-1);
    m_name->setEditText(QString());
    m_name->setFocus();
}

// Works on the name in the field, whether or not its layout was loaded into the window.
void REGMOD::Elimina()
{
    const QString name = m_name->currentText();
    if (name.isEmpty())
        return;
    // Only "SI" deletes: "NO" and a question closed without an answer keep
    // the layout.
    if (ShowMessage(QStringLiteral("Conferma cancellazione del modulo selezionato"), MsgConfirmDefaultNo,
                    QStringLiteral("Zundo")) != MsgYes)
        return;
    DeleteCharacterLayout(name);
    clearWindow();
    m_name->setEditText(QString());
    // The names are fetched again instead of removing one entry, so the list does not depend on
    // how the deletion went.
    fillNames();
    m_name->setFocus();
}

// Returns the window to its state before a layout was loaded; the list of names and m_lastTextArea
// stay.
void REGMOD::clearWindow()
{
    m_loaded.reset();
    m_checkedNew.clear();
    m_editedHeader.fill(QStringLiteral(" "));
    m_editedTail.fill(QStringLiteral(" "));
    // Without this, clearing the header and tail boxes would write an empty text over the blank
    // just set for the line on show.
    m_loading = true;
    m_name->setEditText(QString());
    for (QLineEdit* count : m_counts)
        count->clear();
    m_header->clear();
    m_body->clear();
    m_tail->clear();
    setLineLimit(1);
    m_headerSpin->setMaximum(1);
    m_tailSpin->setMaximum(1);
    m_headerSpin->setValue(1);
    m_tailSpin->setValue(1);
    m_headerNumber->setText(QString::number(m_headerSpin->value()));
    m_tailNumber->setText(QString::number(m_tailSpin->value()));
    m_loading = false;
}

// Appends the code to the end of the box last left, wherever its cursor stood. Double-clicking a
// list takes the focus from the box, so the filter has noted it by then: from RCODA the value is 3
// and the code goes to the tail. The text is set by the program, so the line limit does not cut
// it, and for header and tail it reaches the edited lines through textChanged.
void REGMOD::ChooseCatalogueLine(const QString& line)
{
    const QString choice = CharacterCatalogueChoice(line);
    if (choice.isEmpty())
        return;
    switch (m_lastTextArea) {
    case 1: m_header->setText(m_header->text() + choice); break;
    case 2: m_body->setText(m_body->text() + choice); break;
    case 3: m_tail->setText(m_tail->text() + choice); break;
    default: break;  // no template box has had the focus yet
    }
}

void REGMOD::SwitchCatalogueOrder()
{
    // Adding the list to the stacked widget made that its parent, so the stack is found without a
    // member of its own.
    auto* lists = qobject_cast<QStackedWidget*>(m_byCaption->parentWidget());
    // 0 shows the list by caption, 1 the list by code.
    m_codeListOrder = m_codeListOrder == 0 ? 1 : 0;
    if (lists)
        lists->setCurrentWidget(m_codeListOrder == 1 ? m_byCode : m_byCaption);
}

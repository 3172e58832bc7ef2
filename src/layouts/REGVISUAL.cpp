/*
 * Lets the operator draw a graphic print layout from boxes and body columns on a page canvas, and
 * stores it by name. model_ holds the draft; selectedField_ or selectedColumn_ tells which record
 * the properties panel stands for, counted from 1, with 0 for none. A click on the canvas fills
 * the panel from the record, a change in the panel is copied back, and a dragged box writes its
 * own geometry. The body settings stay in their controls until headerFromControls() gathers them
 * for a save or a preview. Leaving the name box loads a layout and keeps a copy in loaded_ as the
 * base for the next save.
 */
#include "layouts/REGVISUAL.h"

#include "layouts/CharacterLayouts.h"
#include "layouts/LayoutCanvas.h"

#include "common/Messages.h"
#include "common/WindowKit.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "print/LayoutCatalogue.h"
#include "print/GraphicLayoutPrint.h"
#include "print/PageRenderer.h"
#include "print/PrintFonts.h"
#include "print/PrintSettings.h"
#include "print/PrintSurface.h"
#include "shell/Dispatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

namespace regvisual_window {
namespace {

// Colours are kept as one number with red in the lowest byte: red 255, green 128, blue 0 gives 255
// + 256 * 128 = 33023. Qt's own QRgb has the bytes the other way round, so the two must not be
// mixed.
int RgbOf(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

// The inverse of RgbOf: 33023 gives back 255, 128 and 0. The masks drop whatever lies above the 24
// colour bits.
QColor ColourOf(int rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// A label without the property reads as 0, which is black.
int SwatchRgb(const QLabel* swatch) { return swatch->property("rgb").toInt(); }

// The property is the value that gets stored, the style sheet only what the operator sees. Both
// are set here together, so a swatch should change its colour through this function alone.
void SetSwatch(QLabel* swatch, int rgb)
{
    swatch->setProperty("rgb", rgb);
    swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(ColourOf(rgb).name()));
}

// Turns a colour read from the archive into one ColourOf can take. Anything not finite, negative
// or above 16777215 (24 bits all set) becomes black, and the test comes before the rounding
// because llround has no defined result for a value outside its range.
int StoredRgb(double value)
{
    if (!std::isfinite(value) || value < 0 || value > 16777215.0)
        return 0;
    return int(std::llround(value));
}

// Sits 3 pixels lower than the y given, so that a caption and a 22 pixel box placed at the same y
// line up. Without a width the label takes the size of its text.
QLabel* Caption(const QString& text, QWidget* parent, int x, int y, int w = 0)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y + 3);
    if (w > 0)
        l->resize(w, 18);
    else
        l->adjustSize();
    return l;
}

// The validator holds back typing only: whole boxes take up to three digits, the others also a
// comma or point with at most one decimal, so "12,5" goes in and "12,55" does not. An empty box is
// accepted too, and setText() from code is not checked at all, so readers of these boxes clamp for
// themselves where a range matters.
QLineEdit* NumberBox(const char* name, QWidget* parent, int x, int y, bool whole)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, 46, 22);
    e->setAlignment(Qt::AlignRight);
    const QString pattern = whole ? QStringLiteral("\\d{0,3}") : QStringLiteral("\\d{0,3}([,.]\\d?)?");
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent, int x, int y, int w, int h = 24)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, w, h);
    // In a dialog an auto-default button is pressed by Enter typed in another control; switching
    // it off keeps Enter in a box from starting a command.
    b->setAutoDefault(false);
    return b;
}

QCheckBox* Check(const QString& text, const char* name, QWidget* parent, int x, int y, int w)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(x, y, w, 20);
    return c;
}

QComboBox* List(const char* name, QWidget* parent, int x, int y, int w)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(x, y, w, 22);
    return c;
}

QLabel* Swatch(const char* name, QWidget* parent, int x, int y, int rgb)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, 28, 20);
    SetSwatch(l, rgb);
    return l;
}

// Gives -1 when the list has no such item.
int IndexOfText(const QComboBox* list, const QString& text)
{
    return list->findText(text, Qt::MatchExactly);
}

// A text the list lacks leaves the current choice as it is; SelectFontName is the variant that
// adds the missing item.
void SelectText(QComboBox* list, const QString& text)
{
    const int i = IndexOfText(list, text);
    if (i >= 0)
        list->setCurrentIndex(i);
}

// Shows the font a field or column prints with in the font list (an empty
// name prints with the print font of the parameters). A name the list lacks
// (a font of another machine) takes its place in the list's order, so that
// a change of style or size keeps the field's font instead of storing
// whatever the list showed before.
void SelectFontName(QComboBox* list, const std::string& stored)
{
    const QString name = stored.empty() ? EffectivePrintFontName() : QString::fromStdString(stored);
    int i = IndexOfText(list, name);
    if (i < 0) {
        i = 0;
        // Finds the first item that does not sort before the name, ignoring case, which keeps the
        // list in order as long as it was sorted that way. A name after all the others ends up at
        // count(), the append position.
        while (i < list->count() && QString::compare(list->itemText(i), name, Qt::CaseInsensitive) < 0)
            ++i;
        list->insertItem(i, name);
    }
    list->setCurrentIndex(i);
}

// Works on the Italian words as they are stored in the records. They are the same texts the
// alignment list shows, so renaming an item there would change what is stored and how it is read
// here.
Qt::Alignment BoxAlignment(const std::string& text)
{
    if (text == "Destra")
        return Qt::AlignRight | Qt::AlignVCenter;
    if (text == "Centro")
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;  // "Sinistra", "Giustif."
}

constexpr int kWindowWidth = 990;
constexpr int kWindowHeight = 552;

}  // namespace
}  // namespace regvisual_window

using namespace regvisual_window;

// One element more than there are slots: columns count from 1 and index 0 stays unused.
REGVISUAL::REGVISUAL(QWidget* parent) : WorkWindow(parent), columnSlotUsed_(size_t(kGraphicColumnSlots + 1), false)
{
    setObjectName(QStringLiteral("REGVISUAL"));
    setWindowTitle(QStringLiteral("Registrazione modulo"));
    resize(kWindowWidth, kWindowHeight);
    setPlacement(WindowTop::Twips(1));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("TabPro1"));
    tabs_->setGeometry(4, 4, kWindowWidth - 8, 510);
    auto* selection = new QWidget;
    auto* previewPage = new QWidget;
    tabs_->addTab(selection, QStringLiteral("Selezione"));
    tabs_->addTab(previewPage, QStringLiteral("Anteprima"));
    buildSelectionTab(selection);
    buildPreviewTab(previewPage);

    Caption(QStringLiteral("Nome del modulo"), this, 10, 521);
    name_ = List("Combo5", this, 120, 520, 330);
    name_->setEditable(true);
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->lineEdit()->setMaxLength(GraphicLayoutRecord::kMaxKeyLength);
    name_->installEventFilter(this);
    name_->lineEdit()->installEventFilter(this);
    // Fires for changes made by code as well as by the operator, for example when the names are
    // filled in again. That costs nothing, since LoadLayout() returns at once on an empty name.
    connect(name_, &QComboBox::currentTextChanged, this, [this] { nameChanged_ = true; });
    auto* save = Button(QStringLiteral("&Registra"), "Command12", this, 600, 518, 120, 28);
    auto* remove = Button(QStringLiteral("&Elimina modulo"), "Command18", this, 728, 518, 120, 28);
    auto* cancel = Button(QStringLiteral("&Annulla"), "Command14", this, 856, 518, 120, 28);
    connect(save, &QPushButton::clicked, this, &REGVISUAL::SaveLayout);
    connect(remove, &QPushButton::clicked, this, &REGVISUAL::DeleteLayout);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    setCancelButton(cancel);
    // The picture is drawn anew each time the preview tab (index 1) comes to the front, because no
    // change of the model refreshes it.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            DrawLayoutPreview();
    });

    // The lists are filled after both tabs have been built, since fillLists() works on controls
    // created there.
    ClearLayoutModel();
    fillLists();
    fillLayoutNames();

    // The keypad's decimal key types a comma in every box of the window.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->installEventFilter(this);
    name_->setFocus();
}

void REGVISUAL::firstShown()
{
    name_->setFocus();
}

// ------------------------------------------------------------------ building

void REGVISUAL::buildSelectionTab(QWidget* page)
{
    // The left column.
    auto* insert = Button(QStringLiteral("Inserisci campo"), "Command5", page, 4, 4, 146);
    sameSize_ = Check(QStringLiteral("Stesse dimensioni"), "check51", page, 4, 32, 146);
    toRight_ = Check(QStringLiteral("A destra"), "check52", page, 4, 52, 146);
    below_ = Check(QStringLiteral("Sotto"), "check53", page, 4, 72, 146);
    textAndCode_ = Check(QStringLiteral("Testo + codice"), "Check54", page, 4, 92, 146);
    Caption(QStringLiteral("Righe:"), page, 4, 120);
    rows_ = NumberBox("text51", page, 90, 120, true);
    Caption(QStringLiteral("Colonne:"), page, 4, 146);
    columns_ = NumberBox("text52", page, 90, 146, true);
    Caption(QStringLiteral("X:"), page, 4, 172);
    bodyX_ = NumberBox("text53", page, 90, 172, false);
    Caption(QStringLiteral("Y:"), page, 4, 198);
    bodyY_ = NumberBox("text54", page, 90, 198, false);
    Caption(QStringLiteral("Bordi campo"), page, 4, 222);
    gridLines_ = List("Combo8", page, 4, 242, 146);
    Caption(QStringLiteral("Colore bordo:"), page, 4, 270);
    bodyColour_ = Swatch("Label18", page, 92, 272, 0);
    auto* bodyColourButton = Button(QStringLiteral("..."), "Command10", page, 124, 270, 26);
    auto* columnsButton = Button(QStringLiteral("Inserisci righe centrali"), "Command7", page, 4, 304, 146);
    auto* back = Button(QStringLiteral("In secondo piano"), "XPButton201", page, 4, 334, 146);
    auto* removeField = Button(QStringLiteral("Elimina campo"), "command6", page, 4, 364, 146);
    rows_->setText(QStringLiteral("1"));
    columns_->setText(QStringLiteral("1"));
    bodyX_->setText(QStringLiteral("0"));
    bodyY_->setText(QStringLiteral("0"));
    // These four need the filter for the check made when the focus leaves them. The constructor
    // installs it again on all line edits of the window; Qt moves a filter that is already there
    // instead of adding a second one, so events do not arrive twice.
    for (QLineEdit* e : {rows_, columns_, bodyX_, bodyY_})
        e->installEventFilter(this);

    connect(insert, &QPushButton::clicked, this, &REGVISUAL::InsertField);
    connect(removeField, &QPushButton::clicked, this, &REGVISUAL::RemoveField);
    connect(columnsButton, &QPushButton::clicked, this, &REGVISUAL::InsertBodyColumns);
    connect(back, &QPushButton::clicked, this, &REGVISUAL::SendFieldBack);
    connect(bodyColourButton, &QPushButton::clicked, this, [this] { chooseColour(bodyColour_); });
    // "A destra" and "Sotto" exclude each other: ticking one clears and disables the other,
    // unticking it enables the other again. The signal is clicked, which setChecked() does not
    // emit, so the two handlers do not set each other off.
    connect(toRight_, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            below_->setChecked(false);
        below_->setEnabled(!on);
    });
    connect(below_, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            toRight_->setChecked(false);
        toRight_->setEnabled(!on);
    });

    // The page.
    viewPort_ = new QScrollArea(page);
    viewPort_->setObjectName(QStringLiteral("ViewPort1"));
    viewPort_->setGeometry(156, 4, 813, 385);
    canvas_ = new LayoutCanvas;
    // The scroll area takes ownership of the canvas, which is why it is created without a parent.
    viewPort_->setWidget(canvas_);
    // The canvas gets a function, not a number, so whenever it asks it sees what "Colonne:" shows
    // at that moment.
    canvas_->setColumnLimit([this] { return int(GraphicNumberOf(columns_->text())); });
    connect(canvas_, &LayoutCanvas::fieldClicked, this, &REGVISUAL::fieldClicked);
    connect(canvas_, &LayoutCanvas::columnClicked, this, &REGVISUAL::columnClicked);
    // The canvas reports boxes moved or resized on the page, and the two writeBack methods carry
    // the new geometry into the model.
    connect(canvas_, &LayoutCanvas::fieldBoxChanged, this, &REGVISUAL::writeBackField);
    connect(canvas_, &LayoutCanvas::columnBoxChanged, this, &REGVISUAL::writeBackColumn);

    // The panel of the selected box.
    int y = 396;
    Caption(QStringLiteral("X:"), page, 156, y);
    x_ = NumberBox("Text1", page, 172, y, false);
    Caption(QStringLiteral("Y:"), page, 224, y);
    y_ = NumberBox("text2", page, 240, y, false);
    Caption(QStringLiteral("L:"), page, 292, y);
    w_ = NumberBox("text3", page, 308, y, false);
    Caption(QStringLiteral("H:"), page, 360, y);
    h_ = NumberBox("text33", page, 376, y, false);
    for (QLineEdit* e : {x_, y_, w_, h_})
        e->setText(QStringLiteral("0,0"));
    // Radio buttons exclude their siblings under the same parent. "Testa"/"Coda" and
    // "Codice"/"Testo" therefore have a container each; placed straight on the page, the four
    // would form one group and choosing a kind would clear the placement.
    auto* placement = new QWidget(page);
    placement->setGeometry(430, y, 130, 22);
    head_ = new QRadioButton(QStringLiteral("Testa"), placement);
    head_->setObjectName(QStringLiteral("Option3"));
    head_->setGeometry(0, 0, 64, 22);
    tail_ = new QRadioButton(QStringLiteral("Coda"), placement);
    tail_->setObjectName(QStringLiteral("Option4"));
    tail_->setGeometry(66, 0, 64, 22);
    head_->setChecked(true);
    image_ = Check(QStringLiteral("Immagine:"), "Check4", page, 570, y + 1, 90);
    images_ = List("combo250", page, 662, y, 180);
    images_->installEventFilter(this);

    y = 424;
    Caption(QStringLiteral("Font"), page, 156, y);
    font_ = List("Combo1", page, 190, y, 170);
    bold_ = Check(QStringLiteral("G"), "Check1", page, 366, y + 1, 34);
    underline_ = Check(QStringLiteral("S"), "Check2", page, 400, y + 1, 34);
    italic_ = Check(QStringLiteral("C"), "Check3", page, 434, y + 1, 34);
    size_ = List("Combo2", page, 470, y, 50);
    auto* kind = new QWidget(page);
    kind->setGeometry(530, y, 140, 22);
    codeKind_ = new QRadioButton(QStringLiteral("Codice"), kind);
    codeKind_->setObjectName(QStringLiteral("Option5"));
    codeKind_->setGeometry(0, 0, 70, 22);
    textKind_ = new QRadioButton(QStringLiteral("Testo"), kind);
    textKind_->setObjectName(QStringLiteral("Option6"));
    textKind_->setGeometry(72, 0, 66, 22);
    // Matches the state built below, where the code list is hidden and the text box visible. The
    // two occupy the same place on the panel, so whoever changes the kind has to show one and hide
    // the other.
    textKind_->setChecked(true);
    contentCaption_ = Caption(QStringLiteral("Testo"), page, 672, y, 46);
    contentCaption_->setObjectName(QStringLiteral("label100"));
    codes_ = List("Combo100", page, 720, y, 250);
    codes_->setFont(ListFont());
    codes_->hide();
    text_ = new QLineEdit(page);
    text_->setObjectName(QStringLiteral("text100"));
    text_->setGeometry(720, y, 250, 22);

    y = 454;
    Caption(QStringLiteral("Colore Font:"), page, 156, y);
    fontColour_ = Swatch("Label5", page, 236, y + 1, 0);
    auto* fontColourButton = Button(QStringLiteral("..."), "command8", page, 266, y, 26, 22);
    Caption(QStringLiteral("Allin. testo"), page, 300, y);
    alignment_ = List("Combo4", page, 366, y, 84);
    Caption(QStringLiteral("Bordi campo"), page, 458, y);
    borders_ = List("Combo3", page, 534, y, 110);
    Caption(QStringLiteral("Colore bordo:"), page, 652, y);
    borderColour_ = Swatch("Label9", page, 736, y + 1, 0);
    auto* borderColourButton = Button(QStringLiteral("..."), "Command1", page, 766, y, 26, 22);
    Caption(QStringLiteral("Colore sfondo:"), page, 800, y);
    backColour_ = Swatch("Label10", page, 890, y + 1, RgbOf(Qt::white));
    auto* backColourButton = Button(QStringLiteral("..."), "Command2", page, 920, y, 26, 22);

    // What each control of the panel does.
    for (QCheckBox* c : {bold_, underline_, italic_})
        connect(c, &QCheckBox::clicked, this, &REGVISUAL::apply);
    // activated comes only from a choice by the operator, not from setCurrentIndex(). The panel
    // can thus be filled from a record without these lists writing back into it.
    for (QComboBox* c : {font_, size_, alignment_, codes_})
        connect(c, &QComboBox::activated, this, &REGVISUAL::apply);
    // Unlike the other panel signals used here, textChanged is also emitted by setText() and
    // clear() in code. This is the reason for showingField_ and showingColumn_, and for setting
    // the selection to 0 before the text is cleared.
    connect(text_, &QLineEdit::textChanged, this, &REGVISUAL::apply);
    connect(fontColourButton, &QPushButton::clicked, this, [this] {
        chooseColour(fontColour_);
        apply();
    });
    connect(backColourButton, &QPushButton::clicked, this, [this] {
        chooseColour(backColour_);
        apply();
    });
    // Columns have no border of their own, so this colour goes to fields only. After a cancelled
    // dialog the swatch is unchanged and the same value is simply stored again.
    connect(borderColourButton, &QPushButton::clicked, this, [this] {
        chooseColour(borderColour_);
        applyToField();
    });
    for (QRadioButton* r : {head_, tail_})
        connect(r, &QRadioButton::clicked, this, &REGVISUAL::applyToField);
    connect(borders_, &QComboBox::activated, this, &REGVISUAL::applyToField);
    connect(images_, &QComboBox::activated, this, &REGVISUAL::applyToField);
    connect(image_, &QCheckBox::clicked, this, &REGVISUAL::imageTicked);
    // The radio button is already checked when this runs, so clearing the text stores the field as
    // a code through textChanged. The call of apply() is still needed: clearing a box that is
    // already empty emits nothing.
    connect(codeKind_, &QRadioButton::clicked, this, [this] {
        codes_->show();
        text_->hide();
        contentCaption_->setText(QStringLiteral("Codice"));
        text_->clear();
        apply();
    });
    connect(textKind_, &QRadioButton::clicked, this, [this] {
        codes_->hide();
        text_->show();
        contentCaption_->setText(QStringLiteral("Testo"));
        apply();
    });
    text_->setContextMenuPolicy(Qt::DefaultContextMenu);
}

void REGVISUAL::buildPreviewTab(QWidget* page)
{
    auto* area = new QScrollArea(page);
    area->setObjectName(QStringLiteral("PreviewArea"));
    area->setGeometry(4, 4, 966, 440);
    area->setAlignment(Qt::AlignHCenter);
    preview_ = new QLabel;
    preview_->setObjectName(QStringLiteral("VS"));
    area->setWidget(preview_);
    // The label keeps the size DrawLayoutPreview() gives it, and the area shows scroll bars when
    // the page is larger than the view.
    area->setWidgetResizable(false);
    const char* captions[] = {"Ri&empi campi", "&Mostra codici", "S&tampa"};
    for (int i = 0; i < 3; ++i) {
        auto* b = Button(QString::fromUtf8(captions[i]), "PreviewButton", page, 4 + i * 128, 450, 120, 26);
        b->setEnabled(false);
    }
}

void REGVISUAL::fillLists()
{
    font_->addItems(PrintFontNames());
    SelectText(font_, EffectivePrintFontName());
    for (int points = 8; points <= 72; ++points)
        size_->addItem(QString::number(points));
    // The list starts at 8 points, so a smaller print font size from the parameters is replaced by
    // 10.
    SelectText(size_, EffectivePrintFontSize() >= 8 ? QString::number(EffectivePrintFontSize()) : QStringLiteral("10"));
    borders_->addItems({QStringLiteral("Nessuno"), QStringLiteral("Tutti"), QStringLiteral("In alto"),
                        QStringLiteral("In basso"), QStringLiteral("In alto/basso")});
    borders_->setCurrentIndex(0);
    alignment_->addItems({QStringLiteral("Sinistra"), QStringLiteral("Destra"), QStringLiteral("Centro")});
    alignment_->setCurrentIndex(0);
    gridLines_->addItems(
        {QStringLiteral("Nessuno"), QStringLiteral("Tutti"), QStringLiteral("Righe"), QStringLiteral("Colonne")});
    // Index 3 is "Colonne", the last of the four items just added. Inserting an item before it
    // would change the default.
    gridLines_->setCurrentIndex(3);
    listImages();
    QStringList lines;
    // The code is later read off the end of the line with right(5), as in "[011]", so the line
    // format and that figure belong together. Sorting acts on the whole line, so the order on
    // screen follows the start of the line.
    for (const FieldCodeEntry& e : FieldCodeCatalogue(2))
        lines << GraphicCatalogueLine(e.code, QString::fromUtf8(e.caption), e.graphicWidth);
    lines.sort(Qt::CaseInsensitive);
    codes_->addItems(lines);
    codes_->setCurrentIndex(0);
}

// Reads the folder again at each call, so pictures copied there while the window is open turn up
// the next time the image box is ticked. The former choice is lost; callers that need one select
// it afterwards.
void REGVISUAL::listImages()
{
    images_->clear();
    // The folder name is joined without a separator, so DataFolder has to end with one.
    const QDir folder(DataFolder + QStringLiteral("ImmaginiModuli"));
    const QStringList names = folder.entryList(
        {QStringLiteral("*.bmp"), QStringLiteral("*.ico"), QStringLiteral("*.jpg"), QStringLiteral("*.gif")},
        QDir::Files, QDir::Name | QDir::IgnoreCase);
    images_->addItems(names);
    // Qt makes the first item current when an empty combo is filled; -1 puts the list back to no
    // image chosen.
    images_->setCurrentIndex(-1);
}

// Rebuilds the list from the archive and leaves the name empty, so that no layout looks selected
// merely because it is first in the list.
void REGVISUAL::fillLayoutNames()
{
    name_->clear();
    for (const QString& n : GraphicLayoutNames())
        name_->addItem(n);
    name_->setCurrentIndex(-1);
    name_->setEditText(QString());
}

// ------------------------------------------------------------------ model

bool REGVISUAL::fieldSlotUsed(int slot) const
{
    // Lets callers pass the selection as it is: 0, for nothing selected, falls out here before the
    // array is touched.
    if (slot < 1 || slot > kGraphicFieldBoxes)
        return false;
    const auto& e = model_.Elements[size_t(slot)];
    // An element of another type lives in the model without a box on the page. It counts as not
    // used here, yet its slot is still taken for freeFieldSlot().
    return e && e->FieldElementType == 1;
}

// Looks at whether a record exists, not at its type, so elements this window does not draw are not
// overwritten by a new field. Gives 0 when all slots are taken, which callers must test before
// using the result as an index.
int REGVISUAL::freeFieldSlot() const
{
    for (int i = 1; i <= kGraphicFieldBoxes; ++i)
        if (!model_.Elements[size_t(i)])
            return i;
    return 0;
}

// Creates the record when the slot is empty, so calling it for a removed field brings that field
// back into the model. The range is not checked: the slot must lie between 1 and
// kGraphicFieldBoxes.
GraphicLayoutFieldRecord& REGVISUAL::field(int slot)
{
    auto& e = model_.Elements[size_t(slot)];
    if (!e)
        e.emplace();
    return *e;
}

// Clears the data only. The boxes on the canvas stay until resetAllBoxes(), so emptyEditor() and
// showDraft() call both.
void REGVISUAL::ClearLayoutModel()
{
    model_ = GraphicLayoutDraft();
    std::fill(columnSlotUsed_.begin(), columnSlotUsed_.end(), false);
}

// Carries font, alignment and caption from the record to the box on the page. Position and size
// are not touched; they are set where the box is placed.
void REGVISUAL::restyleFieldBox(int slot)
{
    if (slot < 1 || slot > kGraphicFieldBoxes || !model_.Elements[size_t(slot)])
        return;
    const GraphicLayoutFieldRecord& e = *model_.Elements[size_t(slot)];
    LayoutCanvasBox* box = canvas_->fieldBox(slot);
    // The caption in the font the field prints with.
    QFont f(e.FieldFontName.empty() ? QString() : ResolveFontFamily(QString::fromStdString(e.FieldFontName)));
    const double points = GraphicNumberOf(QString::fromStdString(e.FieldFontSize));
    // setPointSizeF() needs a positive size. A record whose size reads as 0 or less keeps the
    // default size of QFont.
    if (points > 0)
        f.setPointSizeF(points);
    f.setBold(e.FieldBold == 1);
    f.setUnderline(e.FieldUnderline == 1);
    f.setItalic(e.FieldItalic == 1);
    box->setFont(f);
    box->setAlignment(BoxAlignment(e.FieldAlignment));
    // A text field shows its text, any other kind its code, which is what the print will replace
    // with a value.
    box->setText(QString::fromStdString(e.FieldKind == 2 ? e.FieldText : e.FieldCode));
}

// Converts twips to centimetres for the four boxes, which round to a tenth: 1000 twips are about
// 1.76 cm and show as 1.8. These boxes have no signal connected, so filling them stores nothing by
// itself.
void REGVISUAL::showBoxGeometry(double left, double top, double width, double height)
{
    x_->setText(GraphicCmText(TwipsToCm(left)));
    y_->setText(GraphicCmText(TwipsToCm(top)));
    w_->setText(GraphicCmText(TwipsToCm(width)));
    h_->setText(GraphicCmText(TwipsToCm(height)));
}

void REGVISUAL::selectCode(QComboBox* list, const std::string& code)
{
    // Stored codes may carry their caption after the brackets ("[011]...").
    const int wanted = FieldCodeOf(QString::fromStdString(code));
    // No code in the stored text: the list stays on the line it shows.
    if (wanted < 0)
        return;
    // Compares code numbers and not texts, so a stored "[011]" followed by a caption still finds
    // the line that ends in "[011]".
    for (int i = 0; i < list->count(); ++i)
        if (FieldCodeOf(list->itemText(i).right(5)) == wanted) {
            list->setCurrentIndex(i);
            return;
        }
}

// Fills the panel from the record of the selected field. The caller holds showingField_ at 1
// meanwhile, because setting the text sends textChanged through apply() into
// ApplyFieldProperties().
void REGVISUAL::ShowFieldProperties()
{
    if (!fieldSlotUsed(selectedField_))
        return;
    const GraphicLayoutFieldRecord& e = *model_.Elements[size_t(selectedField_)];
    // A placement other than 1 or 2 leaves the radio buttons as they are.
    if (e.FieldPlacement == 1)
        head_->setChecked(true);
    else if (e.FieldPlacement == 2)
        tail_->setChecked(true);
    // These values come from the record and replace the ones fieldClicked() has just taken from
    // the box, so a position with more decimals than the twips give is shown as stored.
    x_->setText(GraphicCmText(e.FieldX));
    y_->setText(GraphicCmText(e.FieldY));
    w_->setText(GraphicCmText(e.FieldWidth));
    h_->setText(GraphicCmText(e.FieldHeight));
    SelectFontName(font_, e.FieldFontName);
    SelectText(size_, QString::fromStdString(e.FieldFontSize));
    bold_->setChecked(e.FieldBold == 1);
    underline_->setChecked(e.FieldUnderline == 1);
    italic_->setChecked(e.FieldItalic == 1);
    SetSwatch(fontColour_, StoredRgb(e.FieldFontColor));
    SelectText(borders_, QString::fromStdString(e.FieldBorders));
    SelectText(alignment_, QString::fromStdString(e.FieldAlignment));
    SetSwatch(borderColour_, StoredRgb(e.FieldBorderColor));
    SetSwatch(backColour_, StoredRgb(e.FieldBackColor));
    if (e.FieldKind == 1) {
        codeKind_->setChecked(true);
        text_->hide();
        codes_->show();
        contentCaption_->setText(QStringLiteral("Codice"));
        selectCode(codes_, e.FieldCode);
    } else {
        textKind_->setChecked(true);
        text_->show();
        text_->setText(QString::fromStdString(e.FieldText));
        codes_->hide();
        contentCaption_->setText(QStringLiteral("Testo"));
    }
    image_->setChecked(e.FieldHasImage == 1);
    const int i = IndexOfText(images_, QString::fromStdString(e.FieldImageFile));
    if (i >= 0 || e.FieldImageFile.empty())
        images_->setCurrentIndex(i);
}

// Touches only the controls a column has a value for. X and Y keep what columnClicked() read from
// the box, since a column's position follows from the body position and the widths before it.
void REGVISUAL::ShowColumnProperties()
{
    if (selectedColumn_ < 1 || selectedColumn_ > kGraphicColumnSlots)
        return;
    const GraphicLayoutColumnRecord& c = model_.Columns[size_t(selectedColumn_)];
    w_->setText(GraphicCmText(c.ColumnWidth));
    // A column record has no height; the box shows a fixed half centimetre, which
    // ApplyColumnProperties() does not read.
    h_->setText(GraphicCmText(0.5));
    SelectFontName(font_, c.ColumnFontName);
    SelectText(size_, QString::fromStdString(c.ColumnFontSize));
    bold_->setChecked(c.ColumnBold == 1);
    underline_->setChecked(c.ColumnUnderline == 1);
    italic_->setChecked(c.ColumnItalic == 1);
    SetSwatch(fontColour_, StoredRgb(c.ColumnFontColor));
    SelectText(alignment_, QString::fromStdString(c.ColumnAlignment));
    SetSwatch(backColour_, StoredRgb(c.ColumnBackColor));
    if (c.ColumnKind == 1) {
        codeKind_->setChecked(true);
        text_->hide();
        codes_->show();
        contentCaption_->setText(QStringLiteral("Codice"));
        selectCode(codes_, c.ColumnCode);
    } else {
        textKind_->setChecked(true);
        text_->show();
        text_->setText(QString::fromStdString(c.ColumnText));
        codes_->hide();
        contentCaption_->setText(QStringLiteral("Testo"));
    }
}

// Copies the whole panel into the record, not just the control that changed, so the panel has to
// show the selected field completely before this may run.
void REGVISUAL::ApplyFieldProperties()
{
    // The flag matters while ShowFieldProperties() is halfway through. Its setText() arrives here
    // before the image box has been filled, and without this test the record would take over the
    // image of the field shown before.
    if (selectedField_ < 1 || selectedField_ > kGraphicFieldBoxes || showingField_ == 1)
        return;
    GraphicLayoutFieldRecord& e = field(selectedField_);
    e.FieldElementType = 1;
    e.FieldPlacement = tail_->isChecked() ? 2 : 1;
    e.FieldX = GraphicNumberOf(x_->text());
    e.FieldY = GraphicNumberOf(y_->text());
    e.FieldWidth = GraphicNumberOf(w_->text());
    e.FieldHeight = GraphicNumberOf(h_->text());
    e.FieldFontName = font_->currentText().toStdString();
    e.FieldFontSize = size_->currentText().toStdString();
    e.FieldBold = bold_->isChecked() ? 1 : 0;
    e.FieldUnderline = underline_->isChecked() ? 1 : 0;
    e.FieldItalic = italic_->isChecked() ? 1 : 0;
    e.FieldFontColor = SwatchRgb(fontColour_);
    e.FieldBorderColor = SwatchRgb(borderColour_);
    e.FieldBackColor = SwatchRgb(backColour_);
    e.FieldBorders = borders_->currentText().toStdString();
    e.FieldAlignment = alignment_->currentText().toStdString();
    if (codeKind_->isChecked()) {
        e.FieldKind = 1;
        // Only the bracketed code is kept, the last five characters of the line. A caption that
        // followed the code in an older record is dropped at this point.
        e.FieldCode = codes_->currentText().right(5).toStdString();
        // Only the content that fits the kind is kept; the other member is emptied, so a record
        // does not carry both a code and a text.
        e.FieldText.clear();
    } else {
        e.FieldKind = 2;
        e.FieldCode.clear();
        e.FieldText = text_->text().toStdString();
    }
    if (image_->isChecked()) {
        e.FieldHasImage = 1;
        e.FieldImageFile = images_->currentText().toStdString();
    } else {
        e.FieldHasImage = 0;
        e.FieldImageFile.clear();
    }
    e.LineX1 = e.LineX2 = e.LineY1 = e.LineY2 = e.LineWidth = e.LineColor = 0;
    restyleFieldBox(selectedField_);
}

// The counterpart of ApplyFieldProperties() for columns, with the same guard against writing back
// a panel that is still being filled. Of the geometry boxes only the width is read.
void REGVISUAL::ApplyColumnProperties()
{
    if (selectedColumn_ < 1 || selectedColumn_ > kGraphicColumnSlots || showingColumn_ == 1)
        return;
    GraphicLayoutColumnRecord& c = model_.Columns[size_t(selectedColumn_)];
    c.ColumnWidth = ClampGraphicColumnWidth(GraphicNumberOf(w_->text()));
    c.ColumnFontName = font_->currentText().toStdString();
    c.ColumnFontSize = size_->currentText().toStdString();
    c.ColumnBold = bold_->isChecked() ? 1 : 0;
    c.ColumnUnderline = underline_->isChecked() ? 1 : 0;
    c.ColumnItalic = italic_->isChecked() ? 1 : 0;
    c.ColumnFontColor = SwatchRgb(fontColour_);
    c.ColumnAlignment = alignment_->currentText().toStdString();
    c.ColumnBackColor = SwatchRgb(backColour_);
    if (codeKind_->isChecked()) {
        c.ColumnKind = 1;
        c.ColumnCode = codes_->currentText().right(5).toStdString();
        c.ColumnText.clear();
    } else {
        c.ColumnKind = 2;
        c.ColumnCode.clear();
        c.ColumnText = text_->text().toStdString();
    }
}

// After a selection at most one of the two numbers is above 0, because choosing a field sets the
// column to 0 and the other way round. With nothing selected the panel can be changed freely and
// no record is written.
void REGVISUAL::apply()
{
    if (selectedField_ > 0)
        ApplyFieldProperties();
    if (selectedColumn_ > 0)
        ApplyColumnProperties();
}

// For the controls that have no counterpart in a column: placement, borders, border colour and
// image. With a column selected selectedField_ is 0, and ApplyFieldProperties() returns without
// writing.
void REGVISUAL::applyToField()
{
    ApplyFieldProperties();
}

// Changes the swatch only; the caller decides whether to store it. The colour of the body border
// needs no further step, as headerFromControls() reads its swatch.
void REGVISUAL::chooseColour(QLabel* swatch)
{
    const QColor chosen = QColorDialog::getColor(ColourOf(SwatchRgb(swatch)), this);
    // A cancelled dialog returns an invalid colour, and the swatch keeps the one it had.
    if (chosen.isValid())
        SetSwatch(swatch, RgbOf(chosen));
}

// Ticking reads the folder again and leaves no file chosen, so the field is first stored with an
// image but no file name; the choice from the list then stores the name.
void REGVISUAL::imageTicked()
{
    if (image_->isChecked())
        listImages();
    else
        images_->setCurrentIndex(-1);
    applyToField();
}

// ------------------------------------------------------------------ canvas

void REGVISUAL::fieldClicked(int slot)
{
    // The column is deselected first, so that a change sent on by apply() from here on can reach
    // the field only.
    selectedColumn_ = 0;
    selectedField_ = slot;
    canvas_->clearSelection();
    LayoutCanvasBox* box = canvas_->fieldBox(slot);
    box->setHighlighted(true);
    box->raise();
    showBoxGeometry(box->leftTwips(), box->topTwips(), box->widthTwips(), box->heightTwips());
    // Held only while the panel is being filled; left at 1, it would block all later changes to
    // fields.
    showingField_ = 1;
    ShowFieldProperties();
    showingField_ = 0;
}

void REGVISUAL::columnClicked(int column)
{
    // Both selections are settled before the panel is filled. With selectedField_ still set, the
    // text of the column would be written into the field selected before.
    selectedColumn_ = column;
    canvas_->clearSelection();
    selectedField_ = 0;
    // The letter marks the selected column on the page; fields are marked with setHighlighted()
    // instead.
    canvas_->columnBox(column)->setText(QStringLiteral("X"));
    LayoutCanvasBox* box = canvas_->columnBox(column);
    showBoxGeometry(box->leftTwips(), box->topTwips(), box->widthTwips(), box->heightTwips());
    showingColumn_ = 1;
    ShowColumnProperties();
    showingColumn_ = 0;
}

// Reads the geometry back from the number boxes and not from the twips, so the record holds
// exactly what the operator sees: a box dragged to 1000 twips is stored as 1.8 cm. Signals for a
// box that is not the selected one are ignored.
void REGVISUAL::writeBackField(int slot)
{
    if (slot != selectedField_ || !fieldSlotUsed(slot))
        return;
    LayoutCanvasBox* box = canvas_->fieldBox(slot);
    showBoxGeometry(box->leftTwips(), box->topTwips(), box->widthTwips(), box->heightTwips());
    GraphicLayoutFieldRecord& e = field(slot);
    e.FieldX = GraphicNumberOf(x_->text());
    e.FieldY = GraphicNumberOf(y_->text());
    e.FieldWidth = GraphicNumberOf(w_->text());
    e.FieldHeight = GraphicNumberOf(h_->text());
}

void REGVISUAL::writeBackColumn(int column, int neighbour)
{
    LayoutCanvasBox* box = canvas_->columnBox(column);
    showBoxGeometry(box->leftTwips(), box->topTwips(), box->widthTwips(), box->heightTwips());
    model_.Columns[size_t(column)].ColumnWidth = ClampGraphicColumnWidth(GraphicNumberOf(w_->text()));
    // A neighbour above 0 is the column whose width changed along with this one. No box on the
    // panel shows it, so its width is taken directly from the canvas; without this step the stored
    // widths would no longer match the page.
    if (neighbour > 0)
        model_.Columns[size_t(neighbour)].ColumnWidth =
            ClampGraphicColumnWidth(TwipsToCm(canvas_->columnBox(neighbour)->widthTwips()));
}

// ------------------------------------------------------------------ commands

void REGVISUAL::InsertField()
{
    const int n = freeFieldSlot();
    if (n == 0)
        return;
    // Creating the record claims the slot, so the next search for a free one passes over it.
    field(n).FieldElementType = 1;
    LayoutCanvasBox* nb = canvas_->fieldBox(n);
    // The scroll position converted to twips puts the new box at the top of the visible part of
    // the page and not at the top of the sheet, where it could be out of view.
    const double visibleTop = viewPort_->verticalScrollBar()->value() * LayoutCanvas::kTwipsPerPixel;
    double left = nb->leftTwips(), top = visibleTop, width = nb->widthTwips(), height = nb->heightTwips();
    nb->setTwips(left, top, width, height);
    nb->show();

    LayoutCanvasBox* target = nb;
    // The selected field serves as the pattern for size and position. The new slot counts as used
    // by now, so it has to be excluded, or a box could be placed relative to itself. Without a
    // selected field the options on the left have no effect.
    if (fieldSlotUsed(selectedField_) && selectedField_ != n) {
        const LayoutCanvasBox* s = canvas_->fieldBox(selectedField_);
        // The size is settled before the position, since both tests below use the new width or
        // height to see whether the box still fits.
        if (sameSize_->isChecked()) {
            height = s->heightTwips();
            width = s->widthTwips();
        }
        // Beside the selected box only if the right edge stays below 11901 twips: with that box at
        // 2000 and 3000 wide, and a new width of 3000, the sum is 8000 and the new box goes to
        // 5000. If it does not fit, the box stays at the visible top.
        if (toRight_->isChecked() && s->widthTwips() + s->leftTwips() + width < 11901) {
            top = s->topTwips();
            left = s->leftTwips() + s->widthTwips();
        }
        if (below_->isChecked() && s->topTwips() + s->heightTwips() + height < kGraphicPageHeightTwips) {
            left = s->leftTwips();
            top = s->topTwips() + s->heightTwips();
        }
        nb->setTwips(left, top, width, height);
        // Makes two fields in one go: the text field in slot n is stored first, then a code field
        // is laid inside its lower part and becomes the selected one.
        if (textAndCode_->isChecked()) {
            // 567 twips are one centimetre, enough for the text line above and the code line
            // below.
            if (!sameSize_->isChecked())
                height = 567;
            nb->setTwips(left, top, width, height);
            selectedField_ = n;
            selectedColumn_ = 0;
            image_->setChecked(false);
            images_->setCurrentIndex(-1);
            text_->clear();
            showBoxGeometry(left, top, width, height);
            showingField_ = 0;
            // Called explicitly although clearing the text may have stored the field already: the
            // geometry boxes were filled only after that, and an empty text box emits no signal.
            ApplyFieldProperties();
            const int c = freeFieldSlot();
            // With no slot left the text field stays alone; it has been stored above.
            if (c == 0)
                return;
            field(c).FieldElementType = 1;
            LayoutCanvasBox* cb = canvas_->fieldBox(c);
            // With a height of 567 the code box is 283.5 high and starts 283.5 below the top, so
            // it ends on the lower edge of the text box. It is 1 mm (56.7 twips) in from either
            // side. For low boxes 170 twips is the minimum, and the code may then reach below the
            // text box.
            const double codeHeight = std::max(height / 2, 170.0);
            cb->setTwips(left + 56.7, top + 283.5, width - 113.4, codeHeight);
            cb->show();
            target = cb;
        }
    }
    const int slot = target->index();
    selectedField_ = slot;
    selectedColumn_ = 0;
    canvas_->clearSelection();
    target->setHighlighted(true);
    target->raise();
    showBoxGeometry(target->leftTwips(), target->topTwips(), target->widthTwips(), target->heightTwips());
    // The new field takes font, colours, borders and alignment from the panel as it stands, but
    // not the image or the text of the field shown before.
    image_->setChecked(false);
    images_->setCurrentIndex(-1);
    text_->clear();
    showingField_ = 0;
    ApplyFieldProperties();
}

void REGVISUAL::RemoveField()
{
    // Columns are tested first because selectedField_ is 0 while one is selected, and the operator
    // would otherwise be told that nothing is selected.
    if (selectedColumn_ > 0) {
        ShowMessage(QStringLiteral("Non è possibile eliminare le righe centrali. Inserirle di nuovo le righe centrali "
                                   "che si sostituiranno alle precedenti."),
                    MsgWarning, QString());
        return;
    }
    if (selectedField_ == 0) {
        ShowMessage(QStringLiteral("Non è stato selezionato nessun campo"), MsgWarning, QString());
        return;
    }
    canvas_->resetFieldBox(selectedField_);
    canvas_->fieldBox(selectedField_)->setHighlighted(false);
    model_.Elements[size_t(selectedField_)].reset();
    // Has to come before the text is cleared below. That sends textChanged into apply(), and with
    // the slot still selected field() would create the record again just after its removal.
    selectedField_ = 0;
    textKind_->setChecked(true);
    codes_->hide();
    text_->show();
    contentCaption_->setText(QStringLiteral("Testo"));
    codes_->setCurrentIndex(0);
    text_->clear();
    image_->setChecked(false);
}

void REGVISUAL::InsertBodyColumns()
{
    // Column 1 stands for them all, as columns are numbered without gaps. isVisibleTo() asks
    // whether the box is shown within the canvas, so the answer does not depend on the canvas
    // itself being on screen.
    if (canvas_->columnBox(1)->isVisibleTo(canvas_) &&
        ShowMessage(QStringLiteral("Le righe centrale sostituiranno le precedenti inserite. Confermare l'operazione?"),
                    MsgConfirmDefaultNo, QString()) != MsgYes)
        return;
    ShowMessage(QStringLiteral("Vengono inserite ") + columns_->text() +
                    QStringLiteral(" colonne nella posizione X  Y indicata. Per ogni colonna selezionare il campo ed "
                                   "inserire le proprietà. Una riga rossa tratteggiata indica lo spazio (teorico, per "
                                   "una dimensione 10) occupato dalle righe centrali. Verificare con l'anteprima come "
                                   "verrà stampato."),
                MsgInformation, QString());
    canvas_->clearSelection();
    // Nothing may be selected from here on: the panel is reset further down, and clearing its text
    // would otherwise be stored in the field or column selected before.
    selectedField_ = 0;
    selectedColumn_ = 0;
    // Hides all boxes and not just the new count, so that going from eight columns to three does
    // not leave five old ones on the page.
    for (int j = 1; j <= kGraphicColumnBoxes; ++j) {
        columnSlotUsed_[size_t(j)] = false;
        canvas_->columnBox(j)->hide();
    }
    const double bodyX = GraphicNumberOf(bodyX_->text());
    const double bodyY = GraphicNumberOf(bodyY_->text());
    // At least one column and at most as many as the page has boxes, whatever was typed, so the
    // loops below stay inside the arrays.
    const int count = std::clamp(int(GraphicNumberOf(columns_->text())), 1, kGraphicColumnBoxes);
    const int rows = std::max(1, int(GraphicNumberOf(rows_->text())));
    const double w = GraphicBodyColumnWidth(bodyX, bodyY, count);
    const double boxWidth = kTwipsPerCm * w;
    const double top = kTwipsPerCm * bodyY;
    for (int j = 1; j <= count; ++j) {
        columnSlotUsed_[size_t(j)] = true;
        LayoutCanvasBox* b = canvas_->columnBox(j);
        // Equal columns side by side: with X at 1 cm and a width of 3 cm the third begins at 1 + 2
        // * 3 = 7 cm.
        b->setTwips(kTwipsPerCm * bodyX + (j - 1) * boxWidth, top, boxWidth, LayoutCanvas::kColumnBoxHeight);
        b->show();
    }
    // The guide lies 250 twips (12.5 points) below the top for each row, so 20 rows reach down
    // 5000 twips, about 8.8 cm.
    canvas_->setGuideLine(true, kTwipsPerCm * bodyX, kTwipsPerCm * bodyX + count * boxWidth, top + rows * 250.0);

    // Compared in capitals, so the spelling in the system's font list does not matter. Without
    // this font the list keeps its current choice.
    for (int i = 0; i < font_->count(); ++i)
        if (font_->itemText(i).toUpper() == QLatin1String("COURIER NEW")) {
            font_->setCurrentIndex(i);
            break;
        }
    // The sizes start at 8, so index 2 is 10 points, the size the guide line is reckoned for.
    size_->setCurrentIndex(2);
    bold_->setChecked(false);
    underline_->setChecked(false);
    italic_->setChecked(false);
    SetSwatch(fontColour_, 0);
    alignment_->setCurrentIndex(0);
    SetSwatch(backColour_, RgbOf(Qt::white));
    textKind_->setChecked(true);
    codes_->hide();
    text_->show();
    contentCaption_->setText(QStringLiteral("Testo"));
    text_->clear();
    for (int j = 1; j <= count; ++j) {
        GraphicLayoutColumnRecord& c = model_.Columns[size_t(j)];
        // Starts from an empty record, so nothing of a column that held this slot before survives.
        // Then come the defaults just set on the panel; kind 2 with no text is an empty text
        // column.
        c = GraphicLayoutColumnRecord{};
        c.ColumnWidth = w;
        c.ColumnFontName = font_->currentText().toStdString();
        c.ColumnFontSize = size_->currentText().toStdString();
        c.ColumnAlignment = alignment_->currentText().toStdString();
        c.ColumnFontColor = 0;
        c.ColumnBackColor = RgbOf(Qt::white);
        c.ColumnKind = 2;
    }
}

void REGVISUAL::SendFieldBack()
{
    // Restacks the widget only, so that a box lying under it can be reached with the mouse. The
    // model is not changed.
    if (fieldSlotUsed(selectedField_))
        canvas_->fieldBox(selectedField_)->lower();
}

// ------------------------------------------------------------------ archives

GraphicLayoutRecord REGVISUAL::headerFromControls() const
{
    // model_.Header is filled when a layout is loaded and does not follow the controls afterwards.
    // Whoever needs the current body settings, as the save and the preview do, has to take the
    // header from here.
    GraphicLayoutRecord h;
    // The limits also keep the value inside the 16 bits of the member.
    h.BodyRowsPerPage = std::int16_t(std::clamp(int(GraphicNumberOf(rows_->text())), 0, 999));
    // A stored layout may have more columns than the page has boxes: they are
    // written back as they were read ("Colonne:" keeps 1..20 only when edited).
    h.BodyColumnCount = std::int16_t(std::clamp(int(GraphicNumberOf(columns_->text())), 0, kGraphicColumnSlots));
    h.BodyX = GraphicNumberOf(bodyX_->text());
    h.BodyY = GraphicNumberOf(bodyY_->text());
    h.BodyGridLines = gridLines_->currentText().toStdString();
    h.BodyBorderColor = SwatchRgb(bodyColour_);
    return h;
}

// Runs when the focus leaves the name box after the name was changed. A name found in the archive
// replaces the page; an unknown one leaves the drawing there, ready to be saved under it.
void REGVISUAL::LoadLayout()
{
    const QString name = GraphicLayoutKeyName(name_->currentText());
    if (name.isEmpty())
        return;
    tabs_->setCurrentIndex(0);
    viewPort_->verticalScrollBar()->setValue(0);
    viewPort_->horizontalScrollBar()->setValue(0);
    // Read into a local draft, so that a name that is not found leaves model_ and the page
    // untouched.
    GraphicLayoutDraft loaded;
    // checkedNew_ remembers that the name was free at this moment. If the save then finds a layout
    // under it, someone else has stored it in between, and SaveLayout() answers differently from
    // the case of a name never looked up.
    if (!ReadGraphicLayoutDraft(name, loaded)) {
        // A new name: what the page shows is saved under it as a new layout.
        checkedNew_ = name;
        return;
    }
    checkedNew_.clear();
    // The copy kept for the comparison at save time has to be made before the draft is moved into
    // showDraft().
    loaded_ = loaded;
    loadedName_ = name;
    showDraft(std::move(loaded));
}

// Puts a draft on the page in place of the present one. Boxes, guide line and model are emptied
// first, because the loops below only show what the new draft uses and do not hide the rest.
void REGVISUAL::showDraft(GraphicLayoutDraft loaded)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    canvas_->resetAllBoxes();
    canvas_->clearSelection();
    canvas_->setGuideLine(false);
    ClearLayoutModel();
    image_->setChecked(false);
    images_->setCurrentIndex(-1);

    model_ = std::move(loaded);
    const GraphicLayoutRecord& h = model_.Header;
    rows_->setText(QString::number(h.BodyRowsPerPage));
    // Set from code, the box can hold more columns than can be typed and kept there. The full
    // count remains in it and goes back into the header at the save.
    columns_->setText(QString::number(h.BodyColumnCount));
    bodyX_->setText(GraphicCmText(h.BodyX));
    bodyY_->setText(GraphicCmText(h.BodyY));
    SelectText(gridLines_, QString::fromStdString(h.BodyGridLines));
    SetSwatch(bodyColour_, StoredRgb(h.BodyBorderColor));

    for (int n = 1; n <= kGraphicFieldBoxes; ++n) {
        if (!fieldSlotUsed(n))
            continue;
        const GraphicLayoutFieldRecord& e = *model_.Elements[size_t(n)];
        LayoutCanvasBox* box = canvas_->fieldBox(n);
        box->setTwips(e.FieldX * kTwipsPerCm, e.FieldY * kTwipsPerCm, e.FieldWidth * kTwipsPerCm,
                      e.FieldHeight * kTwipsPerCm);
        restyleFieldBox(n);
        box->show();
    }
    // Columns store a width but no position, so the left edge is a running sum: from 1 cm with
    // widths of 2 and 3 cm the boxes start at 1, 3 and 6 cm.
    double left = h.BodyX * kTwipsPerCm;
    // The page has fewer boxes than a layout may have columns; those beyond stay in model_ without
    // being drawn.
    const int count = std::min<int>(h.BodyColumnCount, kGraphicColumnBoxes);
    for (int j = 1; j <= count; ++j) {
        columnSlotUsed_[size_t(j)] = true;
        const double width = model_.Columns[size_t(j)].ColumnWidth * kTwipsPerCm;
        LayoutCanvasBox* box = canvas_->columnBox(j);
        box->setTwips(left, h.BodyY * kTwipsPerCm, width, LayoutCanvas::kColumnBoxHeight);
        box->show();
        left += width;
    }
    // The numbers belonged to the former draft. Kept, they would point at slots of the new one,
    // and the next change on the panel would write the old properties there.
    selectedField_ = 0;
    selectedColumn_ = 0;
    QApplication::restoreOverrideCursor();
}

// Returns the window to a blank layout after a save or a deletion. With resetImage the image
// choice and the guide line are cleared as well; the deletion leaves these two alone.
void REGVISUAL::emptyEditor(bool resetImage)
{
    rows_->setText(QStringLiteral("1"));
    columns_->setText(QStringLiteral("1"));
    bodyX_->setText(QStringLiteral("0"));
    bodyY_->setText(QStringLiteral("0"));
    if (resetImage) {
        image_->setChecked(false);
        images_->setCurrentIndex(-1);
        canvas_->setGuideLine(false);
    }
    ClearLayoutModel();
    // Once the loaded copy is gone the next save takes the path for new layouts, and a blank page
    // cannot be taken for a changed version of the former layout.
    loaded_.reset();
    loadedName_.clear();
    checkedNew_.clear();
    name_->setCurrentIndex(-1);
    name_->setEditText(QString());
    // Set after the name has been emptied, since emptying it sets the flag through
    // currentTextChanged.
    nameChanged_ = false;
    canvas_->resetAllBoxes();
    canvas_->clearSelection();
    selectedColumn_ = 0;
    tabs_->setCurrentIndex(0);
    viewPort_->verticalScrollBar()->setValue(0);
    viewPort_->horizontalScrollBar()->setValue(0);
}

void REGVISUAL::SaveLayout()
{
    const QString typed = name_->currentText();
    const QString name = GraphicLayoutKeyName(typed);
    if (name.isEmpty()) {
        Beep();
        ShowMessage(QStringLiteral("Non è stato inserito il nome del modulo"), MsgWarning, QString());
        return;
    }
    // Works on a copy, so model_ stays as drawn when the save is refused or fails and the operator
    // can try again.
    GraphicLayoutDraft draft = model_;
    draft.Header = headerFromControls();
    // Boxes beyond the page's and columns beyond the count stay as the model
    // holds them: the save writes elements by slot and columns up to the count.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GraphicLayoutSaveResult result;
    // Two paths. A layout loaded under this same name is saved as a set of changes against
    // loaded_; any other name, also one typed over a loaded layout, is inserted as a new layout.
    if (loaded_ && loadedName_ == name) {
        // The layout this window loaded: what was changed here is written
        // over what is stored now. A position left as shown keeps its
        // value as loaded (its box rounds it to a tenth).
        const GraphicLayoutRecord& was = loaded_->Header;
        // Compares what the operator saw, not the numbers: 1.76 loaded shows as 1.8, and an
        // untouched box reads back as 1.8. As both give the same text, 1.76 is put back and the
        // position does not count as changed.
        if (GraphicCmText(was.BodyX) == GraphicCmText(draft.Header.BodyX))
            draft.Header.BodyX = was.BodyX;
        if (GraphicCmText(was.BodyY) == GraphicCmText(draft.Header.BodyY))
            draft.Header.BodyY = was.BodyY;
        // Restored before the call and not after it, so that the question does not appear under a
        // wait cursor.
        QApplication::restoreOverrideCursor();  // the question may come
        result = SaveLoadedGraphicLayout(name, *loaded_, draft, AskOverwriteChangedElsewhere);
    } else {
        result = InsertGraphicLayout(name, draft);
        QApplication::restoreOverrideCursor();
        // The name is taken, and it was not found free by LoadLayout() beforehand. When it had
        // been, the outcome stays CreatedMeanwhile and is reported below without an offer to
        // overwrite.
        if (result.outcome == GraphicLayoutSaveOutcome::CreatedMeanwhile && checkedNew_ != name) {
            // A stored layout the window did not load: replaced whole only
            // when the operator says so.
            if (ShowMessage(QStringLiteral("Il modulo risulta già registrato. Vuoi sovrascrivere?"),
                            MsgConfirmDefaultNo, QString()) != MsgYes)
                return;
            const GraphicLayoutWriteResult whole = SaveGraphicLayoutDraft(name, draft);
            // Three cases from two values: written is a success, a refusal text means the data was
            // turned down and is shown below, and neither means a failure that ends without a
            // further message.
            result.outcome = whole.written ? GraphicLayoutSaveOutcome::Saved
                             : whole.refusal.isEmpty() ? GraphicLayoutSaveOutcome::Failed
                                                       : GraphicLayoutSaveOutcome::Refused;
            result.refusal = whole.refusal;
        }
    }
    switch (result.outcome) {
    case GraphicLayoutSaveOutcome::Saved:
        break;
    case GraphicLayoutSaveOutcome::Refused:
        Beep();
        ShowMessage(result.refusal, MsgWarning, QStringLiteral("Attenzione"));
        return;
    // What is stored now also becomes the new base, so the next save compares with the version on
    // the page and not with the outdated one.
    case GraphicLayoutSaveOutcome::Kept:
        // The layout as the other workstation stored it, shown to be
        // changed again.
        loaded_ = result.stored;
        showDraft(result.stored);
        return;
    case GraphicLayoutSaveOutcome::Gone:
        ShowMessage(LoadedRecordGoneMessage(GraphicLayoutNamedToOperator(name)), MsgWarning,
                    QStringLiteral("Attenzione"));
        // The drawing stays on the page, and without a loaded copy the next "&Registra" stores it
        // as a new layout under the same name.
        loaded_.reset();
        return;
    case GraphicLayoutSaveOutcome::CreatedMeanwhile:
        ShowMessage(LayoutCreatedMeanwhileMessage(GraphicLayoutNamedToOperator(name)), MsgWarning,
                    QStringLiteral("Attenzione"));
        // Forgetting that the name was free changes the next attempt: "&Registra" then asks
        // whether to overwrite the other layout where it now only reports it.
        checkedNew_.clear();
        return;
    case GraphicLayoutSaveOutcome::Failed:
        return;  // reported; the drawing stays on the page
    }
    // Only the Saved outcome arrives here; the other cases have returned with the page as it is.
    emptyEditor(true);
    // A new name is added to the list without reading the archive again. Adding to an empty combo
    // makes the item current, so the selection is cleared once more afterwards.
    if (name_->findText(name, Qt::MatchExactly) < 0)
        name_->addItem(name);
    name_->setCurrentIndex(-1);
    name_->setEditText(QString());
}

void REGVISUAL::DeleteLayout()
{
    // Goes by the name in the box, whether or not that layout is the one on the page.
    const QString name = GraphicLayoutKeyName(name_->currentText());
    if (name.isEmpty())
        return;
    if (ShowMessage(QStringLiteral("Conferma cancellazione del modulo selezionato"), MsgConfirmDefaultNo,
                    QStringLiteral("Zundo")) != MsgYes)
        return;
    if (ShowMessage(QStringLiteral("Riconferma cancellazione"), MsgConfirmDefaultNo, QStringLiteral("Zundo")) !=
        MsgYes)
        return;
    const GraphicLayoutWriteResult result = DeleteGraphicLayout(name);
    // Without a deletion neither the page nor the list of names changes.
    if (!result.written)
        return;
    emptyEditor(false);
    fillLayoutNames();
}

// Composes the draft as it stands on the page, unsaved changes included, and shows the first page
// (index 0) as a picture. The header comes from the controls for the same reason as in
// SaveLayout().
void REGVISUAL::DrawLayoutPreview()
{
    GraphicLayoutDraft draft = model_;
    draft.Header = headerFromControls();
    PrintSurface surface;
    StartRunDocument(surface, false, true);
    ComposeGraphicLayoutPicture(surface, GraphicLayoutDraftTables(draft));
    // The document is closed before it is handed to the renderer.
    surface.DocumentAction(PrintSurface::EndDocument);
    const QImage page = RenderPageImage(surface.Document(), 0, 72);
    preview_->setPixmap(QPixmap::fromImage(page));
    // The scroll area does not resize the label, so it has to take the size of the picture here,
    // or the page would be cut off.
    preview_->resize(page.size());
}

// ------------------------------------------------------------------ keys

void REGVISUAL::checkBodySetting(QLineEdit* box)
{
    // Corrects one box when the focus leaves it: rows and columns of 0 become 1, columns above the
    // number of boxes on the page come down to that number, X above 18 and Y above 28 go back to
    // 0. The limits themselves are accepted, so 18 stays and 18.5 does not.
    const double v = GraphicNumberOf(box->text());
    QString corrected;
    if ((box == rows_ || box == columns_) && v == 0)
        corrected = QStringLiteral("1");
    else if (box == columns_ && v > kGraphicColumnBoxes)
        corrected = QString::number(kGraphicColumnBoxes);
    else if (box == bodyX_ && v > 18)
        corrected = QStringLiteral("0");
    else if (box == bodyY_ && v > 28)
        corrected = QStringLiteral("0");
    if (!corrected.isEmpty()) {
        Beep();
        box->setText(corrected);
    }
}

// Serves three purposes for the controls it is installed on: the decimal key of the keypad, keys
// with a special meaning in the name and image lists, and the work due when the focus leaves a
// box.
bool REGVISUAL::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::KeypadModifier) &&
            (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma || key->key() == Qt::Key_Delete) &&
            key->text() == QLatin1String(".")) {
            // The replacement has no keypad modifier, so when it passes through this same filter
            // it does not match the test above and is not converted again. Requiring the text "."
            // leaves the key alone when it acts as Delete with Num Lock off.
            QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","));
            QCoreApplication::sendEvent(watched, &comma);
            return true;
        }
        // The combo hands its keys to its line edit itself, past the line
        // edit's filters: the apostrophe is caught on both.
        if ((watched == name_ || watched == name_->lineEdit()) && key->text() == QLatin1String("'")) {
            Beep();
            return true;
        }
        if (watched == images_ && key->key() == Qt::Key_Delete) {
            // Setting the index from code does not emit activated, so the field has to be updated
            // explicitly.
            images_->setCurrentIndex(-1);
            applyToField();
            return true;
        }
    }
    // While the window is closing, leaving a box should neither load a layout nor correct a value.
    if (event->type() == QEvent::FocusOut && !closing()) {
        // Opening the drop-down list also takes the focus, with PopupFocusReason. The operator is
        // still choosing then, so the name is not acted on yet.
        auto* focus = static_cast<QFocusEvent*>(event);
        // Leaving the name box loads the layout named, once per name typed
        // or chosen: the focus passing through it again (a tab change, a
        // window coming back) does not throw away the drawing on the page.
        if (watched == name_ && focus->reason() != Qt::PopupFocusReason && nameChanged_) {
            // Cleared before the call, because LoadLayout() changes tabs and may move the focus; a
            // further FocusOut then finds nothing left to load.
            nameChanged_ = false;
            LoadLayout();
        }
        else if (watched == rows_ || watched == columns_ || watched == bodyX_ || watched == bodyY_)
            checkBodySetting(static_cast<QLineEdit*>(watched));
    }
    // Focus events go on to the base class even after the work above, so that the controls still
    // receive them.
    return WorkWindow::eventFilter(watched, event);
}

// Ties the key "sva2" to this window. The function has to run before the dispatcher is asked for
// that key, and the window is created only when the opener is called.
void RegisterVisualLayoutEditor()
{
    Dispatcher::Register(QStringLiteral("sva2"), Dispatcher::OpenRule::Modeless, [] { return new REGVISUAL; });
}

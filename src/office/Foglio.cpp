/*
 * Runs the spreadsheet window: a toolbar, a name box, a zoom box and a border palette around one
 * SheetControl, which holds the cells and does the work on them. Toolbar actions pass through
 * runToolbarCommand, while most commands of the right-button menu look up the open window at the
 * moment they run. Other code reaches the sheet through FoglioHost, which opens the window by its
 * dispatcher key; RegisterSpreadsheetWindows must have run before that. m_sheetModified is raised
 * when the operator edits a cell and makes clearing or closing the sheet ask first.
 */
#include "office/Foglio.h"
#include "office/FoglioDialogs.h"

#include "accounts/SearchLists.h"
#include "common/EditPopup.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/SheetExport.h"
#include "common/StayAlive.h"
#include "common/WindowSupport.h"
#include "platform/SheetControl.h"
#include "shell/Dispatcher.h"
#include "platform/OperatorWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace foglio_window {
namespace {

// Many positions here are written in twips, 1440 to the inch, which makes 15 to a pixel at 96 dots
// per inch. Px drops the remainder: Px(375) is 25 and Px(1000) is 66.
constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) { return twips / kTwipsPerPixel; }

// One chooser for the whole program, made at the first use. While it is empty, FillSelectionColour
// opens Qt's colour dialog.
Foglio::ColourChooser& ColourChooserSlot()
{
    static Foglio::ColourChooser chooser;
    return chooser;
}

// A toolbar picture: a short glyph on a small square.
QIcon GlyphIcon(const QString& glyph, bool bold = false)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = QApplication::font();
    // Three characters such as "XLS" would not fit the 20-pixel square at the larger size, so they
    // drop to 9; one or two characters keep 13.
    font.setPixelSize(glyph.size() > 2 ? 9 : 13);
    font.setBold(bold);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

// A border button's picture: a square with the edge it sets.
QIcon BorderIcon(int index)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
    painter.drawRect(3, 3, 11, 11);
    // The button number picks the edge and the pen width: button 6 has side 2 and width 2, a thick
    // top edge. Button 0 has no edge and shows only the dotted square. The order must match the
    // edges table in applyBorderButton, or a button would set another border than the one it
    // shows.
    const int side[12] = {-1, 0, 2, 1, 3, 0, 2, 1, 3, 2, 3, 3};  // left, right, top, bottom
    const int width[12] = {0, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1};
    if (index > 0) {
        QPen pen(Qt::black, width[index]);
        if (index == 11)
            pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        // The offset moves the line towards the inside of the square whatever the edge: with 2,
        // the top line goes from 3 to 5 and the bottom one from 14 to 12.
        auto line = [&](int offset) {
            switch (side[index]) {
            case 0: painter.drawLine(3 + offset, 3, 3 + offset, 14); break;
            case 1: painter.drawLine(14 - offset, 3, 14 - offset, 14); break;
            case 2: painter.drawLine(3, 3 + offset, 14, 3 + offset); break;
            default: painter.drawLine(3, 14 - offset, 14, 14 - offset); break;
            }
        };
        line(0);
        // The double borders, top (9) and bottom (10), get a second line two pixels further in.
        if (index == 9 || index == 10)
            line(2);
    }
    return QIcon(pixmap);
}

// The pictures of the file and clipboard buttons, drawn: the fonts of a
// workstation need not hold symbols for them.
QIcon DrawnIcon(const QString& key)
{
    if (key == QLatin1String("p1"))
        return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    if (key == QLatin1String("p2"))
        return QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    if (key == QLatin1String("p3"))
        return QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton);
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    if (key == QLatin1String("p4")) {          // a printer
        painter.setBrush(Qt::white);
        painter.drawRect(6, 2, 8, 6);
        painter.setBrush(Qt::lightGray);
        painter.drawRect(2, 8, 16, 7);
        painter.setBrush(Qt::white);
        painter.drawRect(5, 13, 10, 5);
    } else if (key == QLatin1String("p6")) {   // two sheets
        painter.setBrush(Qt::white);
        painter.drawRect(3, 2, 9, 12);
        painter.drawRect(8, 6, 9, 12);
    } else if (key == QLatin1String("p7")) {   // a clipboard
        painter.setBrush(QColor(190, 150, 90));
        painter.drawRect(3, 3, 12, 15);
        painter.setBrush(Qt::white);
        painter.drawRect(6, 1, 6, 4);
        painter.drawRect(9, 8, 9, 11);
    } else {
        // A key without a drawing gives an empty icon, so its button would show no picture.
        return QIcon();
    }
    return QIcon(pixmap);
}

// The key serves twice: it becomes the action's object name, and the number after its first letter
// selects the command in runToolbarCommand.
struct ToolbarEntry {
    const char* key;
    const char* tooltip;
    const char* glyph;
    bool separatorBefore;
};

// An entry with an empty glyph takes its picture from DrawnIcon and needs a case there. A new
// entry also needs a case under its number in runToolbarCommand, or its button does nothing.
// Glyphs are UTF-8 bytes and must be read as such.
const ToolbarEntry kToolbar[] = {
    {"p1", "Nuovo", "", false},
    {"p2", "Apri", "", false},
    {"p3", "Salva", "", false},
    {"p4", "Stampa", "", true},
    {"p5", "Taglia", "\xE2\x9C\x82", true},
    {"p6", "Copia", "", false},
    {"p7", "Incolla", "", false},
    {"p8", "Ordina", "A\xE2\x86\x93", true},
    {"p9", "Ordina", "Z\xE2\x86\x93", false},
    {"p10", "Font", "F", true},
    {"p11", "Colore sfondo", "\xE2\x96\xA0", false},
    {"p12", "Allinea a sinistra", "\xE2\x87\xA4", true},
    {"p13", "Centra", "\xE2\x86\x94", false},
    {"p14", "Allinea a destra", "\xE2\x87\xA5", false},
    {"p15", "Centra fra le celle", "\xE2\x87\xB9", false},
    {"p16", "Griglia", "#", true},
    {"p17", "Bordi", "\xE2\x96\xA6", false},
    {"p19", "Excel", "XLS", true},
};

// Looked up at each use instead of being kept, since the window can be closed and deleted between
// two calls. The result is null when no window is open.
Foglio* OpenInstance()
{
    return qobject_cast<Foglio*>(Dispatcher::Instance(QStringLiteral("Foglio")));
}

// Null when the window stands outside an MDI frame; callers then show, hide or test the window
// itself.
QMdiSubWindow* FrameOf(QWidget* window)
{
    return window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
}

// The window as the list copies and the exports reach it.
class FoglioHost : public SheetWindowHost {
public:
    // Opens the window when there is none, so asking for the sheet can make it appear. Null comes
    // back only when the opening gave no window.
    SheetControl* Sheet() override
    {
        Foglio* window = OpenInstance();
        if (!window) {
            Dispatcher::Open(QStringLiteral("v3b"));
            window = OpenInstance();
        }
        return window ? window->sheet() : nullptr;
    }
    // Unlike Sheet(), asking for the name opens nothing: without a window the answer is empty.
    QString SheetNameText() const override
    {
        const Foglio* window = OpenInstance();
        return window ? window->sheetNameText() : QString();
    }
    // Loads the window if needed and takes it out of sight, so that the sheet can be filled before
    // ShowRestored brings it back. With an MDI frame it is the frame that is hidden, since hiding
    // the inner window alone would leave an empty frame on the screen.
    void LoadHidden() override
    {
        Foglio* window = OpenInstance();
        if (!window) {
            Dispatcher::Open(QStringLiteral("v3b"));
            window = OpenInstance();
        }
        if (!window)
            return;
        if (QMdiSubWindow* frame = FrameOf(window)) {
            frame->showMinimized();
            frame->hide();
        } else {
            window->showMinimized();
            window->hide();
        }
    }
    void ShowRestored() override
    {
        Foglio* window = OpenInstance();
        if (!window)
            return;
        if (QMdiSubWindow* frame = FrameOf(window))
            frame->showNormal();
        else
            window->showNormal();
        Dispatcher::Open(QStringLiteral("v3b"));
    }
    void Unload() override
    {
        // Closing runs event handlers that may destroy the window or its frame. The QPointers turn
        // null in that case, and deleting a null pointer does nothing.
        QPointer<Foglio> window = OpenInstance();
        if (!window)
            return;
        // Taken before the window is deleted, because the frame is found through the window's
        // parent.
        QPointer<QMdiSubWindow> frame = FrameOf(window);
        if (!window->close())
            return;  // the operator kept the sheet
        // Gone at once, so that the next use loads a fresh window.
        delete window.data();
        // Closed last: with its window gone, the frame holds nothing that could ask the operator
        // again.
        if (frame)
            frame->close();
    }
    bool IsShown() const override
    {
        const Foglio* window = OpenInstance();
        if (!window || !window->isVisible())
            return false;
        // FrameOf takes a non-const pointer but only reads the parent, so the cast changes
        // nothing.
        const QMdiSubWindow* frame = FrameOf(const_cast<Foglio*>(window));
        return !frame || frame->isVisible();
    }
};

}  // namespace
}  // namespace foglio_window


Foglio::Foglio(QWidget* parent) : WorkWindow(parent)
{
    setWindowTitle(QStringLiteral("Foglio elettronico"));
    setPlacement(WindowTop::Twips(5).AtLeft(5));
    resize(foglio_window::Px(10200), 460);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setIconSize(QSize(20, 20));
    m_toolbar->setFocusPolicy(Qt::NoFocus);
    for (const foglio_window::ToolbarEntry& entry : foglio_window::kToolbar) {
        if (entry.separatorBefore)
            m_toolbar->addSeparator();
        // Copied into a QString of its own for each turn of the loop, because the connected lambda
        // keeps it for as long as the action lives.
        const QString key = QString::fromLatin1(entry.key);
        const QString glyph = QString::fromUtf8(entry.glyph);
        QAction* action = m_toolbar->addAction(glyph.isEmpty() ? foglio_window::DrawnIcon(key)
                                                               : foglio_window::GlyphIcon(glyph, key == QLatin1String("p10")),
                                               QString::fromUtf8(entry.tooltip));
        action->setObjectName(key);
        action->setToolTip(QString::fromUtf8(entry.tooltip));
        connect(action, &QAction::triggered, this, [this, key] { runToolbarCommand(key); });
    }

    m_borderBar = new QFrame(this);
    m_borderBar->setObjectName(QStringLiteral("Frame1"));
    m_borderBar->setFrameShape(QFrame::Box);
    m_borderBar->setAutoFillBackground(true);
    m_borderBar->setGeometry(foglio_window::Px(6840), foglio_window::Px(360), foglio_window::Px(1695), foglio_window::Px(1455));
    for (int i = 0; i < 12; ++i) {
        auto* button = new QToolButton(m_borderBar);
        button->setObjectName(QStringLiteral("bordo_%1").arg(i));
        button->setIcon(foglio_window::BorderIcon(i));
        // Without focus of its own, a border button does not draw the keyboard away from the sheet
        // when clicked.
        button->setFocusPolicy(Qt::NoFocus);
        // Four buttons to a row, three rows. Button 5 is column 1 of row 1: x = 4 + 25 + 2 = 31
        // and y = 8 + 25 + 4 = 37, with 25 pixels a side.
        button->setGeometry(4 + (i % 4) * foglio_window::Px(375) + (i % 4) * 2, 8 + (i / 4) * foglio_window::Px(375) + (i / 4) * 4, foglio_window::Px(375),
                            foglio_window::Px(375));
        connect(button, &QToolButton::clicked, this, [this, i] { applyBorderButton(i); });
    }

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1"));
    m_name->setToolTip(QStringLiteral("Nome del foglio"));
    m_name->setGeometry(foglio_window::Px(120), foglio_window::Px(480), foglio_window::Px(5415), 22);
    m_name->installEventFilter(this);

    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("Combo1"));
    m_zoom->setGeometry(foglio_window::Px(5880), foglio_window::Px(480), foglio_window::Px(855), 22);

    m_sheet = new SheetControl(this);
    m_sheet->setObjectName(QStringLiteral("F1Book1"));
    // The flag follows this signal alone, so a change that does not emit it raises no question at
    // closing.
    connect(m_sheet, &SheetControl::cellEditedByOperator, this, [this] { m_sheetModified = true; });
    // The menu is not tied to this window: its commands find the open sheet by themselves when one
    // is chosen.
    connect(m_sheet, &SheetControl::rightButtonPressed, this, [] { ShowSheetPopup(); });

    // The load.
    for (const char* percent : {"25", "50", "60", "70", "80", "90", "100", "150", "200", "300", "400"})
        m_zoom->addItem(QString::fromLatin1(percent));
    // Connected only after the list is filled: the first item added becomes the current one and
    // would otherwise set the zoom to 25.
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &Foglio::zoomChosen);
    // Index 6 is "100", the seventh entry; it must follow any change to the list.
    m_zoom->setCurrentIndex(6);
    zoomChosen(6);
    m_sheet->SetSheetName(QStringLiteral("Foglio1"));
    m_gridShown = true;
    m_borderBarShown = false;
    m_sheetModified = false;
    m_borderBar->hide();
    // Set here as well as on the sheet, since the two names meet only when the operator leaves the
    // name box or a file is opened.
    m_name->setText(QStringLiteral("Foglio1"));
    m_sheet->SetDefaultFont(QStringLiteral("arial"), 10);

    setTabOrder(m_name, m_zoom);
    setTabOrder(m_zoom, m_sheet);
    m_sheet->setFocus();
    // Installed on the application because keys go to whichever child has the focus, the sheet's
    // own children included. eventFilter therefore sees the events of the whole program and must
    // sort out those of this window.
    qApp->installEventFilter(this);
    placeSheet();
}

Foglio::~Foglio()
{
    // From here on the window is being taken apart, and events of the rest of the program must no
    // longer reach its filter.
    qApp->removeEventFilter(this);
}

QString Foglio::sheetNameText() const
{
    return m_name->text();
}

// An empty function brings Qt's colour dialog back.
void Foglio::SetColourChooser(ColourChooser chooser)
{
    foglio_window::ColourChooserSlot() = std::move(chooser);
}

void Foglio::firstShown()
{
    m_sheet->setFocus();
}

void Foglio::placeSheet()
{
    // The sheet starts at 64, below the toolbar (28 high) and the name and zoom boxes (32 to 54).
    // In a window 460 high it gets 460 - 66 = 394 and ends at 458.
    const int top = foglio_window::Px(960);
    const int height = this->height() - foglio_window::Px(1000);
    // A window too small for the sheet keeps the last layout instead of being given a negative
    // height.
    if (width() <= 0 || height <= 0)
        return;
    m_toolbar->setGeometry(0, 0, width(), 28);
    m_sheet->setGeometry(0, top, width(), height);
    // The palette reaches down over the top of the sheet, so it must stay above it or its lower
    // buttons would be covered.
    m_borderBar->raise();
}

void Foglio::resizeEvent(QResizeEvent* event)
{
    WorkWindow::resizeEvent(event);
    placeSheet();
}

void Foglio::zoomChosen(int index)
{
    // The percentage is read from the entry's text. With no entry chosen (index -1) the text is
    // empty, the number 0, and the zoom stays.
    const int percent = m_zoom->itemText(index).toInt();
    if (percent > 0)
        m_sheet->SetZoom(percent);
}

void Foglio::nameLeft()
{
    // The sheet takes the name only when the box loses the focus; until then sheetNameText()
    // already gives the text being typed.
    m_sheet->SetSheetName(m_name->text());
}

bool Foglio::eventFilter(QObject* watched, QEvent* event)
{
    // No return here: the box still needs its own focus event.
    if (watched == m_name && event->type() == QEvent::FocusOut)
        nameLeft();
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return WorkWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys meant for other windows pass untouched. isAncestorOf stops at window borders, so a
    // dialog opened over this one keeps its keys too.
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return WorkWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::ShortcutOverride) {
        // F5 belongs to the window, not to the shortcuts of the main window.
        if (key->key() == Qt::Key_F5) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead of
            // firing a shortcut; that press then comes back here and starts the search.
            event->accept();
            return true;
        }
        return WorkWindow::eventFilter(watched, event);
    }
    if (key->key() == Qt::Key_F5) {
        searchIntoActiveCell();
        return true;
    }
    // A keypad that already types a comma is left alone, and so is a key press that carries no
    // text.
    if ((key->modifiers() & Qt::KeypadModifier)
        && (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma || key->key() == Qt::Key_Delete)
        && key->text() != QLatin1String(",") && !key->text().isEmpty()) {
        // The keypad's decimal key writes the decimal comma.
        QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, key->modifiers() & ~Qt::KeypadModifier,
                        QStringLiteral(","));
        // The new event passes through this same filter. It carries no keypad flag and its text is
        // already a comma, so it is not caught again, which would never end.
        QApplication::sendEvent(watched, &comma);
        return true;
    }
    return WorkWindow::eventFilter(watched, event);
}

void Foglio::searchIntoActiveCell()
{
    const int row = m_sheet->ActiveRow();
    const int col = m_sheet->ActiveCol();
    // Without an active cell there is nowhere to write the choice, so the list is not opened.
    if (row < 1 || col < 1)
        return;
    // The active cell moves down first, while row and col still name the cell it left. Pressed on
    // B3, the key makes B4 active and puts the choice in B3, so pressing it again fills the column
    // downwards.
    m_sheet->SetActiveCell(row + 1, col);
    SearchText = m_sheet->CellText(row, col);
    const QString chosen = ShowSearchList(AccountSearch::All);
    m_sheet->SetCellText(row, col, chosen);
}

void Foglio::runToolbarCommand(const QString& key)
{
    // "p12" gives 12. A key without a number gives 0, which falls to the default and leaves the
    // focus alone.
    const int number = key.mid(1).toInt();
    switch (number) {
    case 1: NewSheet(); break;
    case 2: OpenSheetFile(); break;
    case 3: SaveSheetFile(); break;
    case 4: m_sheet->Print(true); break;
    case 5: m_sheet->CutSelection(); break;
    case 6: m_sheet->CopySelection(); break;
    case 7: m_sheet->PasteSelection(); break;
    case 8: SortSheetAscending(); break;
    case 9: SortSheetDescending(); break;
    case 10: m_sheet->ChooseSelectionFont(); break;
    case 11: FillSelectionColour(); break;
    case 12: m_sheet->SetSelectionAlignment(HAlignLeft, false, VAlignCenter, 0); break;
    case 13: m_sheet->SetSelectionAlignment(HAlignCenter, false, VAlignCenter, 0); break;
    case 14: m_sheet->SetSelectionAlignment(HAlignRight, false, VAlignCenter, 0); break;
    case 15: m_sheet->SetSelectionAlignment(HAlignCenterAcross, false, VAlignCenter, 0); break;
    case 16:
        // The window keeps the grid state itself because OpenSheetFile applies it again after
        // reading. Screen and print are always switched together.
        m_gridShown = !m_gridShown;
        m_sheet->SetGridShown(m_gridShown);
        m_sheet->SetGridPrinted(m_gridShown);
        break;
    case 17:
        m_borderBarShown = !m_borderBarShown;
        m_borderBar->setVisible(m_borderBarShown);
        // Raised at each showing, since the palette shares its place with the sheet.
        if (m_borderBarShown)
            m_borderBar->raise();
        break;
    case 19: ExportNamedSheetToExcel(); break;
    default: return;
    }
    // The keyboard returns to the cells after a command, so typing can go on. The export (19) is
    // left out, and the focus stays wherever it put it.
    if (isVisible() && number != 19)
        m_sheet->setFocus();
}

// Button 0 removes all four borders of the selection. Each of the others sets a single edge and
// passes BorderUnchanged for the remaining three, so borders can be built up one click after
// another.
void Foglio::applyBorderButton(int index)
{
    if (index == 0) {
        m_sheet->SetSelectionBorders(BorderNone, BorderNone, BorderNone, BorderNone);
    } else {
        struct Edge { int side; int style; };
        // Listed in button order, with the same sides as BorderIcon. Button 9 gives side 2, so
        // styles[2] becomes BorderDouble and the other three stay unchanged. Entry 0 only fills
        // the place, as that button is handled above.
        static const Edge edges[12] = {{0, 0},
                                       {0, BorderThin},   {2, BorderThin},   {1, BorderThin},   {3, BorderThin},
                                       {0, BorderMedium}, {2, BorderMedium}, {1, BorderMedium}, {3, BorderMedium},
                                       {2, BorderDouble}, {3, BorderDouble}, {3, BorderDotted}};
        // Checked before the table is read; a number outside it changes nothing.
        if (index < 0 || index > 11)
            return;
        int styles[4] = {BorderUnchanged, BorderUnchanged, BorderUnchanged, BorderUnchanged};
        styles[edges[index].side] = edges[index].style;
        m_sheet->SetSelectionBorders(styles[0], styles[1], styles[2], styles[3], QColor(4, 0, 0));
    }
    m_sheet->setFocus();
}

void Foglio::NewSheet()
{
    // An unmodified sheet is cleared without a question. For a modified one anything but a yes, a
    // closed message included, keeps it.
    if (m_sheetModified
        && ShowMessage(QStringLiteral("Cancellare il foglio ") + m_name->text(), MsgWarningDefaultNo, QString())
               != MsgYes)
        return;
    m_sheet->ClearSheet();
    m_name->clear();
    m_sheetModified = false;
}

void Foglio::OpenSheetFile()
{
    const std::optional<SheetFileChoice> choice = m_sheet->ChooseFile(false, QString(), QString());
    // A cancelled dialog and an empty path both end here, before the sheet is touched.
    if (!choice || choice->path.isEmpty())
        return;
    // False covers two outcomes, told apart by `error`: with a text the file could not be read,
    // without one the operator refused to open it in part.
    bool read = false;
    QString error;
    // A workbook of many rows takes seconds to unpack and read: beside the
    // window, kept alive with its buttons shown disabled; the sheet shown
    // changes only once the file is read whole. A file the sheet cannot hold
    // whole is then opened in part or not at all, as the operator answers.
    read = m_sheet->ReadFile(
        choice->path, nullptr, &error,
        [this](const std::function<void()>& reading) {
            // Both guards last only as long as this step, so the buttons are given back once the
            // reading is over.
            const AliveWhileWorking alive;
            const ButtonsDisabledWhileWorking buttons(this);
            RunBeside(reading);
        },
        [&](const SheetFileCut& cut) {
            return ShowMessage(SheetPartOpenQuestion(choice->path, cut), MsgQuestionYesNo, QStringLiteral("Apri"))
                   == MsgYes;
        });
    if (!read) {
        // A file that is not read is told (a part refused says nothing).
        if (!error.isEmpty()) {
            // Compared in the form the operator sees, so a reason that already names the file is
            // shown alone and the path does not appear twice.
            const QString shown = QDir::toNativeSeparators(choice->path);
            QApplication::beep();
            ShowMessage(error.contains(shown) ? error
                                              : QStringLiteral("Impossibile aprire il file ") + shown
                                                    + QStringLiteral("\n") + error,
                        MsgWarning, QStringLiteral("Errore"));
        }
        return;
    }
    // What the window shows stays the window's choice.
    zoomChosen(m_zoom->currentIndex());
    m_sheet->SetGridShown(m_gridShown);
    // The name comes from the sheet just read and replaces whatever was typed in the box.
    m_name->setText(m_sheet->SheetName());
}

void Foglio::SaveSheetFile()
{
    const std::optional<SheetFileChoice> choice = m_sheet->ChooseFile(true, QStringLiteral("Salva"), m_name->text());
    if (!choice || choice->path.isEmpty())
        return;
    // The question is about the file as it will be named: a name typed
    // without its extension still replaces the file that has it. A part of
    // a file saved over that file names what would be lost.
    if (m_sheet->SavesOverPart(choice->path)) {
        // Only one question is put: a file opened in part gets this one in place of the usual
        // question about replacing it. Reading the cut through PartOfFile() relies on
        // SavesOverPart being true only while such a part is held.
        if (ShowMessage(SheetPartSaveQuestion(choice->path, m_sheet->PartOfFile()->cut), MsgWarningDefaultNo,
                        QStringLiteral("Salva"))
            != MsgYes)
            return;
    } else if (QFileInfo::exists(choice->path)
               && ShowMessage(QFileInfo(choice->path).fileName() + QStringLiteral(" esiste già.\nVuoi sostituirlo?"),
                              MsgWarningDefaultNo, QStringLiteral("Salva"))
                      != MsgYes) {
        return;
    }
    QString error, savedOver;
    // Starts as false, so a write that does not report success is told as a failure.
    bool written = false;
    {
        // The writer goes over every cell, seconds for a sheet of many rows:
        // beside the window, kept alive with its buttons shown disabled. It
        // only reads the sheet, which nothing changes meanwhile (the window
        // takes no key). The answer comes once the file is whole on the disk
        // under its name, or the earlier file is left as it was.
        const AliveWhileWorking alive;
        const ButtonsDisabledWhileWorking buttons(this);
        // The step writes to local variables by reference and `written` is tested straight after,
        // so RunBeside must not return before the step has ended.
        RunBeside([&] { written = m_sheet->WriteFile(choice->path, choice->type, &error, &savedOver); });
    }
    if (!written) {
        // A sheet the operator believes saved would be lost on closing.
        QApplication::beep();
        // The reason follows on a line of its own, and only when the writer gave one.
        ShowMessage(QStringLiteral("Impossibile salvare il foglio nel file ") + QDir::toNativeSeparators(choice->path)
                        + (error.isEmpty() ? QString() : QStringLiteral("\n") + error),
                    MsgWarning, QStringLiteral("Errore"));
    } else if (!savedOver.isEmpty()) {
        // Saved, and saved over right after by another workstation: told so.
        ShowMessage(savedOver, MsgInformation, QStringLiteral("Salva"));
    }
}

// Both sorts take the current selection and differ only in the last argument: 1 for ascending, -1
// for descending.
void Foglio::SortSheetAscending()
{
    m_sheet->SortRange(m_sheet->Selection(), true, 1);
}

void Foglio::SortSheetDescending()
{
    m_sheet->SortRange(m_sheet->Selection(), true, -1);
}

void Foglio::FillSelectionColour()
{
    // Both ways can return an invalid colour, and the test below serves for both.
    const QColor colour = foglio_window::ColourChooserSlot() ? foglio_window::ColourChooserSlot()(this) : QColorDialog::getColor(Qt::white, this);
    // A cancelled dialog chooses nothing: the selection keeps its fill.
    if (!colour.isValid())
        return;
    m_sheet->SetSelectionFill(colour, Qt::black);
}

// An ignored event makes close() return false, and FoglioHost::Unload relies on that to leave the
// window and its sheet alive.
void Foglio::closeEvent(QCloseEvent* event)
{
    // A close already accepted (the frame closes its window again) asks
    // nothing more.
    if (m_sheetModified && !closing()) {
        const int answer = ShowMessage(QStringLiteral("Uscire senza registrare il foglio ") + m_name->text(),
                                       MsgWarningDefaultNo, QString());
        // Only "SI" discards the sheet; "NO" or a message closed without an
        // answer keeps it.
        if (answer != MsgYes) {
            event->ignore();
            return;
        }
        // Lowered before the event goes on, so a further close finds nothing left to ask about.
        m_sheetModified = false;   // the sheet is discarded
    }
    WorkWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------

namespace foglio_window {
namespace {

// Runs the step on the open window and does nothing when there is none; unlike FoglioHost::Sheet()
// it opens no window. The step ends before the call returns, so the references must not be kept
// beyond it.
void WithSheet(const std::function<void(Foglio&, SheetControl&)>& step)
{
    Foglio* window = OpenInstance();
    if (window && window->sheet())
        step(*window, *window->sheet());
}

}  // namespace
}  // namespace foglio_window

void RegisterSpreadsheetWindows()
{
    Dispatcher::Register(QStringLiteral("v3b"), Dispatcher::OpenRule::Modeless, [] { return new Foglio; });
    // The host is made at the first request and lives until the program ends. The pointer handed
    // out stays owned here and must not be deleted. It holds no window, so it goes on working when
    // the sheet is closed and opened again.
    SetSheetWindowProvider([]() -> SheetWindowHost* {
        static foglio_window::FoglioHost host;
        return &host;
    });

    // Eight menu commands that differ only in two values: "pop3c" inserts with ShiftRows, "pop3g"
    // deletes with the same shift.
    struct Structure { const char* key; bool insert; int shift; };
    static const Structure structure[] = {
        {"pop3a", true, ShiftHorizontal}, {"pop3b", true, ShiftVertical}, {"pop3c", true, ShiftRows},
        {"pop3d", true, ShiftColumns},    {"pop3e", false, ShiftHorizontal}, {"pop3f", false, ShiftVertical},
        {"pop3g", false, ShiftRows},      {"pop3h", false, ShiftColumns}};
    for (const Structure& s : structure) {
        // The command runs long after this loop has ended, so it captures copies of the two
        // values.
        const bool insert = s.insert;
        const int shift = s.shift;
        RegisterPopupCommand(QString::fromLatin1(s.key), [insert, shift] {
            foglio_window::WithSheet([insert, shift](Foglio&, SheetControl& sheet) {
                if (insert)
                    sheet.InsertAtSelection(shift);
                else
                    sheet.DeleteAtSelection(shift);
            });
        });
    }
    RegisterPopupCommand(QStringLiteral("pop3i"), [] {
        foglio_window::WithSheet([](Foglio& window, SheetControl& sheet) {
            fogliod1 dialog(sheet, SheetSizeDialogMode::RowHeight, &window);
            // Noted before exec(), which does not return until the dialog is closed. The dialog
            // lives on the stack of this step and is gone when the step ends.
            NoteWaitingStep(QStringLiteral("modal window ") + dialog.objectName());
            dialog.exec();
        });
    });
    // The same dialog class as for the row height; only the mode differs.
    RegisterPopupCommand(QStringLiteral("pop3l"), [] {
        foglio_window::WithSheet([](Foglio& window, SheetControl& sheet) {
            fogliod1 dialog(sheet, SheetSizeDialogMode::ColumnWidth, &window);
            NoteWaitingStep(QStringLiteral("modal window ") + dialog.objectName());
            dialog.exec();
        });
    });
    RegisterPopupCommand(QStringLiteral("pop3m"), [] {
        foglio_window::WithSheet([](Foglio&, SheetControl& sheet) {
            const int lastRow = sheet.LastRow();
            const int lastCol = sheet.LastCol();
            // A sheet without any used cell has no range to fit, so the command leaves it alone.
            if (lastRow >= 1 && lastCol >= 1)
                sheet.AutoFitColumns(1, 1, lastRow, lastCol, true);
        });
    });
    RegisterPopupCommand(QStringLiteral("pop3n"), [] {
        foglio_window::WithSheet([](Foglio& window, SheetControl& sheet) {
            fogliod2 dialog(sheet, &window);
            NoteWaitingStep(QStringLiteral("modal window ") + dialog.objectName());
            dialog.exec();
        });
    });
    RegisterPopupCommand(QStringLiteral("pop3o"), [] {
        foglio_window::WithSheet([](Foglio& window, SheetControl& sheet) {
            fogliod3 dialog(sheet, &window);
            NoteWaitingStep(QStringLiteral("modal window ") + dialog.objectName());
            dialog.exec();
        });
    });
    // Called directly and not through WithSheet, so no check for an open window is made at this
    // point.
    RegisterPopupCommand(QStringLiteral("pop3p"), [] { AutoSumSelection(); });
    RegisterPopupCommand(QStringLiteral("pop3r"), [] {
        foglio_window::WithSheet([](Foglio& window, SheetControl& sheet) {
            FOGLIO2 dialog(sheet, &window);
            NoteWaitingStep(QStringLiteral("modal window ") + dialog.objectName());
            dialog.exec();
        });
    });
}

/*
 * Shows and edits rich-text notes in two windows over one base: a notebook of facing pages and a
 * set of cards. A tab or page change leads to showSpread or showCard, which turns the position
 * into page keys for loadPane; that fills the pane and settles whether it can be written.
 * Afterwards textChanged runs writePane, which saves against the page as it was loaded. m_nn must
 * be open before the first load, and m_loading and m_closed keep text set by the code, or changed
 * after closing began, from being saved.
 */
#include "office/NotesWindows.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/EditPopup.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "archive/NotesSettingsRecord.h"
#include "office/NotesPages.h"
#include "platform/Rtf.h"
#include "shell/Parameters.h"
#include "shell/ShellParameters.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace notes_windows {
namespace {

constexpr int kArchiveNumber = 48;
constexpr const char* kColourProperty = "notesTabColour";

// The caption colour of a tab: 1 white, 2 black, other values leave it.
void ApplyCaptionColour(QTabBar* tabs, int index, int code)
{
    if (code == 1) tabs->setTabTextColor(index, Qt::white);
    else if (code == 2) tabs->setTabTextColor(index, Qt::black);
}

// A tab the settings say nothing of (no caption, colour 0, caption colour
// 0: a settings record never filled in) keeps the strip's own colours, so
// that its pane is not black.
bool TabIsSet(const std::array<std::string, 11>& captions, const std::array<std::int32_t, 11>& colours,
              const std::array<std::int16_t, 11>& captionColours, int tab)
{
    // The settings arrays are read from entry 1: tab 0 takes entry 1, tab 4 takes entry 5, and
    // entry 0 is not used here. The last tab that fits in the 11 entries is 9.
    const size_t e = size_t(tab + 1);
    return !captions[e].empty() || colours[e] != 0 || captionColours[e] != 0;
}

// The pages the notebook turns to, in order: the cover (0), page 1, then
// the spreads 2-3, 4-5, 6-7, 8-9 and page 10.
constexpr int kTurns[] = {0, 1, 2, 4, 6, 8, 10};

// Place in kTurns of the last turn that does not lie past `page`. The right-hand page of a spread
// so counts as its left one: 5 stops at 4 and gives 3. A page below 0 gives 0, the cover.
int TurnIndex(int page)
{
    int index = 0;
    for (int i = 0; i < int(std::size(kTurns)); ++i)
        if (kTurns[i] <= page) index = i;
    return index;
}

}  // namespace
}  // namespace notes_windows


int& LastNotesTab()
{
    static int tab = 0;
    return tab;
}

// ------------------------------------------------------------------ NotesTabBar

NotesTabBar::NotesTabBar(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(true);
    setExpanding(false);
}

void NotesTabBar::setTabColour(int index, const QColor& colour)
{
    // The tab's data slot belongs to its colour: paintEvent reads it back from there and showCard
    // takes the card's background from it. setTabData does not repaint, hence the update.
    setTabData(index, colour);
    update();
}

QSize NotesTabBar::tabSizeHint(int index) const
{
    QSize size = QTabBar::tabSizeHint(index);
    return size.expandedTo(QSize(70, size.height()));
}

void NotesTabBar::paintEvent(QPaintEvent*)
{
    // Each tab a card of its colour with a thin border; the active one a
    // little taller and open at the foot.
    QStylePainter painter(this);
    const QColor border = palette().color(QPalette::Mid);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        const bool current = i == currentIndex();
        const QRect r = option.rect.adjusted(1, current ? 0 : 3, -1, 0);
        const QVariant colour = tabData(i);
        const QColor fill = colour.canConvert<QColor>() && colour.value<QColor>().isValid()
                                ? colour.value<QColor>()
                                : palette().color(current ? QPalette::Base : QPalette::Button);
        painter.fillRect(r, fill);
        painter.setPen(current ? palette().color(QPalette::Highlight) : border);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.drawLine(r.topRight(), r.bottomRight());
        if (!current) {
            painter.setPen(border);
            painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        option.rect = r;
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    }
}

// ------------------------------------------------------------------ NotebookStrip

NotebookStrip::NotebookStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vaTabPro1"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new NotesTabBar(this);
    m_tabs->setObjectName(QStringLiteral("vaTabPro1Tabs"));
    // Added before currentChanged is connected below: the first tab added becomes the current one
    // and emits it.
    for (int t = 0; t < kNotebookTabs; ++t) m_tabs->addTab(QString());
    layout->addWidget(m_tabs);
    layout->addStretch();
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("vaTabPro1Back"));
    m_back->setArrowType(Qt::LeftArrow);
    m_back->setToolTip(QStringLiteral("Pagina precedente"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("vaTabPro1Page"));
    m_pageLabel->setMinimumWidth(90);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_forward = new QToolButton(this);
    m_forward->setObjectName(QStringLiteral("vaTabPro1Forward"));
    m_forward->setArrowType(Qt::RightArrow);
    m_forward->setToolTip(QStringLiteral("Pagina successiva"));
    layout->addWidget(m_back);
    layout->addWidget(m_pageLabel);
    layout->addWidget(m_forward);
    // A tab picked by the operator opens at page 1, not at its cover. setPosition blocks this
    // signal, as it brings a page of its own.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        m_page = 1;
        updatePageLabel();
        emit pageShown(tab, m_page);
    });
    connect(m_back, &QToolButton::clicked, this, &NotebookStrip::turnBack);
    connect(m_forward, &QToolButton::clicked, this, &NotebookStrip::turnForward);
    updatePageLabel();
}

int NotebookStrip::activeTab() const
{
    return qMax(0, m_tabs->currentIndex());
}

void NotebookStrip::setPosition(int tab, int page)
{
    {
        // Without the block the handler of currentChanged would set page 1 and emit pageShown once
        // more. The block ends before the emit below, which comes from the strip itself and not
        // from the tab bar.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(tab);
    }
    m_page = page;
    updatePageLabel();
    // Sent even when neither tab nor page changed; NOTES relies on this for its first load, at the
    // position the strip already has.
    emit pageShown(activeTab(), m_page);
}

void NotebookStrip::turnForward()
{
    // The next entry of kTurns, or past page 10 the cover of the next tab: from page 5 to 6, from
    // tab 0 page 10 to tab 1 page 0. At the end of the last tab nothing happens.
    const int index = notes_windows::TurnIndex(m_page);
    if (index + 1 < int(std::size(notes_windows::kTurns)))
        setPosition(activeTab(), notes_windows::kTurns[index + 1]);
    else if (activeTab() + 1 < kNotebookTabs)
        setPosition(activeTab() + 1, 0);
}

void NotebookStrip::turnBack()
{
    // The way back from a cover leads to the last page of the tab before; on the first tab's cover
    // nothing happens. Page 5 counts as the spread 4-5, so it goes back to 2.
    const int index = notes_windows::TurnIndex(m_page);
    if (index > 0)
        setPosition(activeTab(), notes_windows::kTurns[index - 1]);
    else if (activeTab() > 0)
        setPosition(activeTab() - 1, kNotebookLastPage);
}

bool NotebookStrip::turnByKey(const QKeyEvent* key)
{
    // Page keys of the numeric keypad carry KeypadModifier and should count too; with Ctrl, Shift
    // or Alt held the key is left to others.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() != Qt::Key_PageDown && key->key() != Qt::Key_PageUp) return false;
    if (modifiers != Qt::NoModifier) return false;
    if (key->key() == Qt::Key_PageDown) turnForward();
    else turnBack();
    return true;
}

void NotebookStrip::keyPressEvent(QKeyEvent* event)
{
    if (turnByKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NotebookStrip::updatePageLabel()
{
    QString text;
    if (m_page == 0) text = QStringLiteral("Copertina");
    else if (m_page == 1 || m_page == kNotebookLastPage) text = QStringLiteral("Pagina %1").arg(m_page);
    else {
        const int even = m_page % 2 == 0 ? m_page : m_page - 1;
        text = QStringLiteral("Pagine %1-%2").arg(even).arg(even + 1);
    }
    m_pageLabel->setText(text);
    // The same limits as in turnBack and turnForward, so an arrow is grey exactly when it would do
    // nothing.
    m_back->setEnabled(m_page > 0 || activeTab() > 0);
    m_forward->setEnabled(m_page < kNotebookLastPage || activeTab() + 1 < kNotebookTabs);
}

// ------------------------------------------------------------------ NotesWindowBase

NotesWindowBase::NotesWindowBase(QWidget* parent) : WorkWindow(parent)
{
    setClosesOnEscape(true);
}

NotesWindowBase::~NotesWindowBase()
{
    // For a window destroyed without a close event; after closeEvent the handle is 0 and this does
    // nothing.
    if (m_nn) VmxClose(m_nn);
}

QTextEdit* NotesWindowBase::newPane(const char* name, int popupNumber)
{
    auto* box = new QTextEdit(this);
    box->setObjectName(QLatin1String(name));
    box->setAcceptRichText(true);
    box->setProperty("notesPopupNumber", popupNumber);
    // Tab leaves the note for the next control, as it leaves every field
    // (Ctrl+Tab is the main window's move between its windows).
    box->setTabChangesFocus(true);
    SetFieldPopup(box, kNotesPopup);
    // Mouse presses in a QTextEdit arrive at its viewport, so a filter on the box itself would
    // miss them.
    box->viewport()->installEventFilter(this);
    return box;
}

void NotesWindowBase::openNotes()
{
    ArchiveStatus = OpenNotesArchive(m_nn);
    if (ArchiveStatus != VmxStat::Ok) {
        m_nn = 0;
        // The one message: the panes are read only from here on.
        ReportArchiveError(ArchiveOp::Open, notes_windows::kArchiveNumber, 1291);
    }
}

// `shows` is the key whose text appears, `writes` the key that edits go to. They may differ or be
// absent: without `shows` the box keeps its text, and without `writes` it is read only. The
// pending save has to come first, because it still needs the old key and the old text in the box.
void NotesWindowBase::loadPane(NotesPane& pane, const std::optional<std::string>& shows,
                               const std::optional<std::string>& writes)
{
    if (pane.unsaved) writePane(pane);  // one more try of a write that failed, under its own page
    if (shows) {
        std::optional<NotePageRecord> page;
        if (m_nn) page = ReadNotePageRecord(m_nn, *shows);
        // Filling or clearing the box emits textChanged, which would otherwise save the text just
        // read.
        m_loading = true;
        if (page)
            RtfToDocument(page->PageRichText, *pane.box->document());
        else
            pane.box->clear();
        m_loading = false;
        // The page as read: a save goes over it only with what this pane changed.
        pane.loaded = writes && *writes == *shows ? page : std::nullopt;
    } else if (!writes) {
        pane.loaded.reset();
    }
    pane.writes = writes;
    pane.unsaved = false;
    const bool readOnly = !writes || !m_nn;
    pane.box->setReadOnly(readOnly);
    // A pane that cannot be written looks it: grey, as a disabled field.
    QPalette p = pane.box->palette();
    p.setColor(QPalette::Base, readOnly ? QColor(0xEE, 0xEE, 0xEE) : pane.base);
    pane.box->setPalette(p);
}

void NotesWindowBase::writePane(NotesPane& pane)
{
    if (!pane.writes || !m_nn) return;
    // Raised before the attempt and lowered only by an outcome that settles the page, so a failed
    // save is tried again when the pane next loads.
    pane.unsaved = true;
    // The page as this pane loaded it goes through the shared save: a text
    // another workstation saved meanwhile is asked about, never overwritten
    // without a word. What is to be told comes once the save let go of the
    // page's lock and group.
    LoadedRecordNotice notice;
    const LoadedRewrite outcome = SaveNotePage(m_nn, *pane.writes, pane.loaded,
                                               DocumentToRtfString(*pane.box->document()),
                                               AskOverwriteChangedElsewhere, notice);
    switch (outcome) {
    case LoadedRewrite::Written:
        pane.unsaved = false;
        m_failureReported = false;
        break;
    case LoadedRewrite::Kept:
    case LoadedRewrite::AddedMeanwhile:
        // The page as the other workstation stored it, shown for the operator
        // to see (once the edit that led here is over).
        pane.unsaved = false;
        // Put off to the event loop because this runs inside the box's own textChanged. The pane
        // is a member of the window, and the timer is dropped with it, so the reference holds.
        // `loaded` is read when the timer fires: if another page was turned to by then, its own
        // text is shown again.
        QTimer::singleShot(0, this, [this, &pane] {
            if (m_closed || !pane.loaded) return;
            m_loading = true;
            RtfToDocument(pane.loaded->PageRichText, *pane.box->document());
            m_loading = false;
        });
        break;
    case LoadedRewrite::Failed:
        // One report until a write succeeds again.
        if (m_failureReported) notice.status = 0;
        m_failureReported = true;
        break;
    default:
        break;
    }
    if (!notice.empty()) notice.tell();
}

void NotesWindowBase::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        m_closed = true;
        aboutToClose();
        if (m_nn) {
            ArchiveStatus = VmxClose(m_nn);
            // Cleared so that the destructor does not close the same handle again.
            m_nn = 0;
            ReportArchiveError(ArchiveOp::Close, notes_windows::kArchiveNumber, 1293);
        }
    }
    WorkWindow::closeEvent(event);
}

void NotesWindowBase::makeDragHandle(QWidget* handle)
{
    m_dragHandle = handle;
    handle->installEventFilter(this);
}

// Does two jobs and swallows neither event: a right press notes which pane it fell on, and a left
// drag of the handle moves the window. The base class still gets each event.
bool NotesWindowBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            for (QObject* o = watched; o; o = o->parent()) {
                const QVariant number = o->property("notesPopupNumber");
                if (number.isValid()) {
                    ActiveNotesWindow = number.toInt();
                    break;
                }
            }
        }
        if (watched == m_dragHandle && mouse->button() == Qt::LeftButton && !m_dragging) {
            // Held in window coordinates. The window stands still until the release, so the
            // difference of both points is the way to move: pressed at (50, 10) and released at
            // (80, 30), it goes 30 right and 20 down.
            m_dragStart = mapFromGlobal(mouse->globalPosition().toPoint());
            m_dragging = true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_dragHandle) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_dragging) {
            m_dragging = false;
            const QPoint delta = mapFromGlobal(mouse->globalPosition().toPoint()) - m_dragStart;
            // In an MDI area the subwindow is what has a place there; moved alone, this widget
            // would slide about inside its frame. The new position stops at 0, so the caption
            // cannot leave at the top or left.
            QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
            if (!delta.isNull()) frame->move(qMax(0, frame->x() + delta.x()), qMax(0, frame->y() + delta.y()));
        }
    }
    return WorkWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------ NOTES

NOTES::NOTES(QWidget* parent) : NotesWindowBase(parent)
{
    setObjectName(QStringLiteral("NOTES"));
    setWindowTitle(QStringLiteral("Notes"));
    setPlacement(WindowTop::Fraction(8));
    auto* layout = new QVBoxLayout(this);
    m_strip = new NotebookStrip(this);
    layout->addWidget(m_strip);
    auto* panes = new QHBoxLayout;
    m_even.box = newPane("RichTextBox1", 1);
    m_odd.box = newPane("RichTextBox2", 2);
    panes->addWidget(m_even.box);
    panes->addWidget(m_odd.box);
    layout->addLayout(panes, 1);
    resize(900, 520);

    const NotesSettingsRecord settings = ReadNotesSettings();
    for (int t = 0; t < kNotebookTabs; ++t) {
        m_strip->tabs()->setTabText(t, QString::fromStdString(settings.NotebookTabCaption[size_t(t + 1)]));
        if (!notes_windows::TabIsSet(settings.NotebookTabCaption, settings.NotebookTabColour,
                                     settings.NotebookCaptionColour, t))
            continue;
        m_strip->tabs()->setTabColour(t, ColorFromParameter(settings.NotebookTabColour[size_t(t + 1)]));
        notes_windows::ApplyCaptionColour(m_strip->tabs(), t, settings.NotebookCaptionColour[size_t(t + 1)]);
    }
    makeDragHandle(m_strip->tabs());
    openNotes();

    connect(m_strip, &NotebookStrip::pageShown, this, &NOTES::showSpread);
    connect(m_even.box, &QTextEdit::textChanged, this, [this] { if (!m_loading && !m_closed) writePane(m_even); });
    connect(m_odd.box, &QTextEdit::textChanged, this, [this] { if (!m_loading && !m_closed) writePane(m_odd); });
    // Makes the first load of both panes, so it needs the archive open and pageShown connected.
    m_strip->setPosition(0, 1);
    m_odd.box->setFocus(Qt::OtherFocusReason);  // page 1 is the odd pane's
}

// The pane holding the page asked for is loaded first: the odd one for page 1, the even one for
// page 6 or the cover, which counts as even.
void NOTES::showSpread(int tab, int page)
{
    const NotebookSpread spread = NotebookSpreadAt(tab, page);
    if (page % 2 == 0) {
        loadPane(m_even, spread.evenShows, spread.evenWrites);
        loadPane(m_odd, spread.oddShows, spread.oddWrites);
    } else {
        loadPane(m_odd, spread.oddShows, spread.oddWrites);
        loadPane(m_even, spread.evenShows, spread.evenWrites);
    }
}

QTextEdit* NOTES::activePane() const
{
    if (ActiveNotesWindow == 1) return m_even.box;
    if (ActiveNotesWindow == 2) return m_odd.box;
    return nullptr;
}

// ------------------------------------------------------------------ NOTES2

NOTES2::NOTES2(QWidget* parent) : NotesWindowBase(parent)
{
    setObjectName(QStringLiteral("NOTES2"));
    setWindowTitle(QStringLiteral("Notes"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new NotesTabBar(this);
    m_tabs->setObjectName(QStringLiteral("vaTabPro1"));
    for (int t = 0; t < kCardTabs; ++t) m_tabs->addTab(QStringLiteral("Tab &%1").arg(t));
    layout->addWidget(m_tabs);
    m_card.box = newPane("RichTextBox1", 3);
    layout->addWidget(m_card.box, 1);
    layout->setSpacing(0);
    resize(760, 460);

    const NotesSettingsRecord settings = ReadNotesSettings();
    for (int t = 0; t < kCardTabs; ++t) {
        m_tabs->setTabText(t, QString::fromStdString(settings.CardTabCaption[size_t(t + 1)]));
        if (!notes_windows::TabIsSet(settings.CardTabCaption, settings.CardTabColour, settings.CardCaptionColour, t))
            continue;
        m_tabs->setTabColour(t, ColorFromParameter(settings.CardTabColour[size_t(t + 1)]));
        notes_windows::ApplyCaptionColour(m_tabs, t, settings.CardCaptionColour[size_t(t + 1)]);
    }
    if (CurrentShellParameters().ShowBackgroundImage == 0) {
        QPalette p = palette();
        p.setColor(QPalette::Window, ColorFromParameter(ReadBufferParam.BackgroundColor));
        setPalette(p);
        setAutoFillBackground(true);
    }
    makeDragHandle(m_tabs);
    openNotes();

    m_card.box->setFocus(Qt::OtherFocusReason);
    connect(m_card.box, &QTextEdit::textChanged, this, [this] { if (!m_loading && !m_closed) writePane(m_card); });
    connect(m_tabs, &QTabBar::currentChanged, this, &NOTES2::showCard);
    const int first = qBound(0, LastNotesTab(), kCardTabs - 1);
    // setCurrentIndex emits nothing when the tab is current already, as tab 0 is after the tabs
    // were added, so that card is shown by hand. For tab 3 the signal does it.
    if (m_tabs->currentIndex() == first)
        showCard(first);
    else
        m_tabs->setCurrentIndex(first);
}

void NOTES2::showCard(int tab)
{
    if (tab < 0) return;
    // The card area takes the colour of its tab.
    const QVariant colour = m_tabs->tabData(tab);
    // Set before loadPane, which paints the pane with it. The fallback is the application's
    // palette, as the box's own may still hold the grey or the colour of an earlier tab.
    m_card.base = colour.canConvert<QColor>() && colour.value<QColor>().isValid()
                      ? colour.value<QColor>()
                      : QApplication::palette(m_card.box).color(QPalette::Base);
    const std::string key = CardPageKey(tab);
    loadPane(m_card, key, key);
}

void NOTES2::firstShown()
{
    // The cards stand lower than the other windows: at the free height / 1.7.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Across, the frame is centred; downwards, a free height of 340 gives 200 instead of the
        // 170 of the middle. A frame larger than the area is put at 0.
        if (QMdiArea* area = frame->mdiArea()) {
            const QSize space = area->viewport()->size();
            frame->move(qMax(0, (space.width() - frame->width()) / 2),
                        qMax(0, int((space.height() - frame->height()) / 1.7)));
        }
    }
    m_card.box->setFocus(Qt::OtherFocusReason);
}

void NOTES2::aboutToClose()
{
    // Taken over by the next NOTES2 of this run, whose constructor bounds it to the tabs there
    // are.
    LastNotesTab() = qMax(0, m_tabs->currentIndex());
}

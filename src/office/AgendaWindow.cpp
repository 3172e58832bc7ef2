/*
 * Shows one day's agenda page at a time and writes it back as the operator edits it. The scroll
 * bar, the today button, the month shown and a search hit all act by changing the calendar's
 * selected date, whose signal makes showDay save what is pending and load the new page. An edit
 * marks the page unsaved and goes to registragg, which saves it against the copy held in m_loaded.
 * While m_loading is set, filling the box does not count as an edit. A zero m_gg means no open
 * archive, and reads, saves and searches are then skipped.
 */
#include "office/AgendaWindow.h"

#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "office/AgendaPages.h"
#include "office/AgendaRichText.h"
#include "platform/Rtf.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace agenda_window {
namespace {

constexpr int kArchiveNumber = 21;

enum class Glyph { Font, Left, Centre, Right, Print, Today, Back, Forward };

// Draws the button pictures in code on a transparent 20 by 20 pixmap, so no image files are
// needed.
QIcon GlyphIcon(Glyph glyph)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(40, 40, 40), 1.6);
    p.setPen(pen);
    // Four strokes at heights 4, 8, 12 and 16, each from its start to its end: equal starts give
    // the left-aligned picture, equal ends the right-aligned one.
    const auto lines = [&p](const int (&starts)[4], const int (&ends)[4]) {
        for (int i = 0; i < 4; ++i) p.drawLine(starts[i], 4 + i * 4, ends[i], 4 + i * 4);
    };
    switch (glyph) {
    case Glyph::Font: {
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 20, 16), Qt::AlignCenter, QStringLiteral("A"));
        p.fillRect(3, 16, 14, 3, QColor(200, 30, 30));
        break;
    }
    case Glyph::Left: lines({2, 2, 2, 2}, {18, 12, 16, 10}); break;
    case Glyph::Centre: lines({2, 5, 3, 6}, {18, 15, 17, 14}); break;
    case Glyph::Right: lines({2, 8, 4, 10}, {18, 18, 18, 18}); break;
    case Glyph::Print:
        p.drawRect(5, 2, 10, 6);
        p.drawRect(2, 8, 16, 7);
        // The white fill hides the body's lower edge, so the sheet appears to come out in front of
        // it.
        p.fillRect(6, 13, 8, 5, Qt::white);
        p.drawRect(6, 13, 8, 5);
        break;
    case Glyph::Today: {
        p.drawRect(2, 3, 16, 15);
        p.fillRect(2, 3, 16, 4, QColor(200, 30, 30));
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(9);
        p.setFont(f);
        // The number is the day on which the icon is built.
        p.drawText(QRect(2, 7, 16, 11), Qt::AlignCenter, QString::number(QDate::currentDate().day()));
        break;
    }
    case Glyph::Back:
    case Glyph::Forward: {
        p.drawEllipse(QPointF(glyph == Glyph::Back ? 12 : 8, 8), 5, 5);
        p.drawLine(glyph == Glyph::Back ? QPointF(8.5, 11.5) : QPointF(11.5, 11.5),
                   glyph == Glyph::Back ? QPointF(5, 15) : QPointF(15, 15));
        // Tip and direction of the arrowhead: Back has its tip at x 2 with strokes running to 6,
        // Forward at 18 with strokes running back to 14.
        const int x = glyph == Glyph::Back ? 2 : 18;
        const int d = glyph == Glyph::Back ? 4 : -4;
        p.drawLine(x, 17, x + d, 14);
        p.drawLine(x, 17, x + d, 20);
        break;
    }
    }
    return QIcon(pixmap);
}

QToolButton* PictureButton(QWidget* owner, const char* name, const char* tip, Glyph glyph)
{
    auto* b = new QToolButton(owner);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QString::fromUtf8(tip));
    b->setIcon(GlyphIcon(glyph));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(false);
    return b;
}

// The calendar speaks Italian: month names "Gennaio".."Dicembre", day
// headings "D L M M G V S", weeks from Sunday.
void MakeItalian(QCalendarWidget* calendar)
{
    calendar->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The month button is an inner child of Qt's calendar, found by its object name; if it is not
    // there, the names given by the locale remain.
    auto* monthButton = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    if (!monthButton) return;
    const auto rename = [calendar, monthButton] {
        monthButton->setText(MonthName(calendar->monthShown()));
        if (QMenu* menu = monthButton->menu()) {
            const QList<QAction*> actions = menu->actions();
            for (int i = 0; i < actions.size() && i < 12; ++i) actions[i]->setText(MonthName(i + 1));
        }
    };
    rename();
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, monthButton, [rename](int, int) {
        rename();
        // Repeated once control is back in the event loop, so that a label the calendar itself
        // writes later in the same change is replaced too.
        QTimer::singleShot(0, rename);
    });
}

}  // namespace
}  // namespace agenda_window


// Builds the widgets, connects them, opens the archive and only then shows today's page, since
// showDay can read only through an open handle.
AGENDA::AGENDA(QWidget* parent) : WorkWindow(parent)
{
    setObjectName(QStringLiteral("AGENDA"));
    setWindowTitle(QStringLiteral("Agenda"));
    setPlacement(WindowTop::Fraction(8));
    setClosesOnEscape(true);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("CSCalendar1"));
    m_calendar->setMinimumDate(AgendaDateOfDay(kFirstAgendaDay));
    m_calendar->setMaximumDate(AgendaDateOfDay(kLastAgendaDay));
    agenda_window::MakeItalian(m_calendar);
    m_calendar->setFixedSize(300, 220);
    left->addWidget(m_calendar);
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("HPScroll"));
    // The bar's value is the day number itself, over the same range as the calendar. A step is
    // thirty days, but dragging can stop on any day.
    m_scroll->setRange(kFirstAgendaDay, kLastAgendaDay);
    m_scroll->setSingleStep(30);
    m_scroll->setPageStep(30);
    left->addWidget(m_scroll);
    left->addStretch();
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    using agenda_window::Glyph;
    using agenda_window::PictureButton;
    QToolButton* font = PictureButton(this, "XPButton203", "Font e colore", Glyph::Font);
    QToolButton* alignLeft = PictureButton(this, "XPButton201", "Allinea a sinistra", Glyph::Left);
    QToolButton* centre = PictureButton(this, "XPButton202", "Centra", Glyph::Centre);
    QToolButton* alignRight = PictureButton(this, "XPButton204", "Allinea a destra", Glyph::Right);
    QToolButton* print = PictureButton(this, "XPButton206", "Stampa", Glyph::Print);
    QToolButton* today = PictureButton(this, "XPButton207", "Data odierna", Glyph::Today);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("Text1"));
    m_search->setToolTip(QStringLiteral("Testo da ricercare"));
    QToolButton* back = PictureButton(this, "XPButton2013", "Ricerca indietro", Glyph::Back);
    QToolButton* forward = PictureButton(this, "XPButton2012", "Ricerca avanti", Glyph::Forward);
    for (QWidget* w : {static_cast<QWidget*>(font), static_cast<QWidget*>(alignLeft), static_cast<QWidget*>(centre),
                       static_cast<QWidget*>(alignRight), static_cast<QWidget*>(print),
                       static_cast<QWidget*>(today)})
        buttons->addWidget(w);
    buttons->addSpacing(12);
    buttons->addWidget(m_search, 1);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    right->addLayout(buttons);
    m_page = new QTextEdit(this);
    m_page->setObjectName(QStringLiteral("RichTextBox1"));
    m_page->setAcceptRichText(true);
    // Tab is typed into the page instead of moving the focus.
    m_page->setTabChangesFocus(false);
    right->addWidget(m_page, 1);
    layout->addLayout(right, 1);
    SetNumericField(m_page);
    SetNumericField(m_search);
    resize(860, 420);

    connect(font, &QToolButton::clicked, this, &AGENDA::chooseFont);
    // AlignAbsolute keeps left meaning left even in right-to-left paragraphs.
    connect(alignLeft, &QToolButton::clicked, this, [this] { alignSelection(Qt::AlignLeft | Qt::AlignAbsolute); });
    connect(centre, &QToolButton::clicked, this, [this] { alignSelection(Qt::AlignHCenter); });
    connect(alignRight, &QToolButton::clicked, this, [this] { alignSelection(Qt::AlignRight | Qt::AlignAbsolute); });
    connect(print, &QToolButton::clicked, this, &AGENDA::printPage);
    connect(today, &QToolButton::clicked, this, &AGENDA::goToToday);
    connect(back, &QToolButton::clicked, this, [this] { search(false); });
    connect(forward, &QToolButton::clicked, this, [this] { search(true); });
    // The main way a page gets loaded: whatever changes the selected date ends here.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this,
            [this] { showDay(AgendaDayNumber(m_calendar->selectedDate())); });
    // The test against m_shownDay keeps a click that selectionChanged has already handled from
    // reading the page a second time.
    connect(m_calendar, &QCalendarWidget::clicked, this,
            [this](const QDate& date) { if (AgendaDayNumber(date) != m_shownDay) showDay(AgendaDayNumber(date)); });
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &AGENDA::followPage);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int day) { moveToDay(day); });
    connect(m_page, &QTextEdit::textChanged, this, &AGENDA::pageChanged);
    m_page->installEventFilter(this);

    m_page->setFocus(Qt::OtherFocusReason);  // the window opens on the page
    openArchive();
    const int todayNumber = AgendaDayNumber(QDate::currentDate());
    moveToDay(todayNumber);
    // A new calendar already has the current date selected, so moveToDay may find nothing to
    // change and no signal loads the page; it is then loaded here.
    if (m_shownDay != AgendaDayNumber(m_calendar->selectedDate()))
        showDay(AgendaDayNumber(m_calendar->selectedDate()));
    {
        // The bar follows the calendar with its signals blocked, or its valueChanged would call
        // moveToDay again.
        const QSignalBlocker block(m_scroll);
        m_scroll->setValue(AgendaDayNumber(m_calendar->selectedDate()));
    }
}

// Closes the archive only if closeEvent has not done so, which leaves m_gg at zero. Nothing is
// saved here.
AGENDA::~AGENDA()
{
    if (m_gg) VmxClose(m_gg);
}

void AGENDA::firstShown()
{
    m_page->setFocus(Qt::OtherFocusReason);
}

void AGENDA::openArchive()
{
    const AgendaOpening opening = OpenAgendaArchive(m_gg);
    if (opening.status == VmxStat::Ok) return;
    // Zero is what the later reads, saves and closes test before they use the handle.
    m_gg = 0;
    // One message; the pages can then be read by nobody and written by nobody.
    ArchiveStatus = opening.status;
    if (opening.failedStep == ArchiveOp::Create)
        ReportArchiveError(ArchiveOp::Create, agenda_window::kArchiveNumber, 1290);
    else
        ReportArchiveError(ArchiveOp::Open, agenda_window::kArchiveNumber, 1291);
    // Read-only also switches off alignment and font choice, which check it before acting; the
    // grey background shows the operator why typing has no effect.
    m_page->setReadOnly(true);
    QPalette p = m_page->palette();
    p.setColor(QPalette::Base, QColor(0xEE, 0xEE, 0xEE));
    m_page->setPalette(p);
}

// Selects `day`, brought within the days offered: 60000 becomes 55153, 31 December 2050. The page
// is loaded by the selection's signal, not here, and the scroll bar is left to the callers.
void AGENDA::moveToDay(int day)
{
    const QDate date = AgendaDateOfDay(qBound(kFirstAgendaDay, day, kLastAgendaDay));
    if (m_calendar->selectedDate() != date) m_calendar->setSelectedDate(date);
    // Comes after the selection: followPage then finds the selected date already in this month and
    // returns. The other way round it would move the selection itself.
    m_calendar->setCurrentPage(date.year(), date.month());
}

void AGENDA::followPage(int year, int month)
{
    const QDate selected = m_calendar->selectedDate();
    // Ends the round trip with moveToDay, which sets the page again after selecting the date.
    if (selected.year() == year && selected.month() == month) return;
    // The selected day moves with the month shown: the same day of that
    // month, or its last day when it has fewer, within the days offered.
    const QDate first(year, month, 1);
    if (!first.isValid()) return;
    // From 31 March to April: the smaller of 31 and 30, less 1, is 29 days after 1 April, so 30
    // April. Going on to May then gives 30 May, as the selected day is now 30.
    const QDate date = first.addDays(qMin(selected.day(), first.daysInMonth()) - 1);
    moveToDay(AgendaDayNumber(date));
}

// Replaces the page in the box with that of `day`. Pending text goes first, while m_shownDay and
// m_loaded still belong to it; afterwards it would be saved under the wrong day.
void AGENDA::showDay(int day)
{
    if (m_unsaved) registragg();  // a write that failed before: one more try under its own day
    m_shownDay = day;
    // Starts as NotFound with no page, so without an open archive the day simply shows empty.
    AgendaPageRead read;
    if (m_gg) read = ReadAgendaPage(m_gg, day, UserName);
    ArchiveStatus = read.status;
    // Filling or clearing the box emits textChanged. Without this flag pageChanged would save the
    // incoming text at once, against an m_loaded that still holds the previous day's page.
    m_loading = true;
    if (read.page)
        RtfToDocument(read.page->RichText, *m_page->document());
    else
        m_page->clear();
    m_loading = false;
    // The page as read: a save goes over it only with what this window changed.
    m_loaded = read.page;
    m_unsaved = false;
}

// Saves at every change of the text, with no save button to wait for. Changes made by loading, or
// arriving after the window has closed, are ignored.
void AGENDA::pageChanged()
{
    if (m_loading || m_closed) return;
    m_unsaved = true;
    registragg();
}

// Writes the shown page if an archive is open, a day is shown and something is unsaved; otherwise
// it does nothing, so callers need not check. SaveAgendaPage updates m_loaded, so the next
// keystroke is compared with the page just stored.
void AGENDA::registragg()
{
    if (!m_gg || m_shownDay == 0 || !m_unsaved) return;
    AgendaPageRecord page;
    page.PlainText = AgendaPlainTextForStorage(m_page->toPlainText());
    // An emptied page gets no rich text either, and the save then deletes the stored one.
    page.RichText = page.PlainText.empty() ? std::string() : DocumentToRtfString(*m_page->document());
    // The page as this window loaded it goes through the shared save: a page
    // another workstation saved meanwhile is asked about, never overwritten
    // or deleted without a word. What is to be told comes once the save let
    // go of the page's lock and group.
    LoadedRecordNotice notice;
    const LoadedRewrite outcome =
        SaveAgendaPage(m_gg, m_shownDay, UserName, m_loaded, page, AskOverwriteChangedElsewhere, notice);
    switch (outcome) {
    case LoadedRewrite::Written:
        m_unsaved = false;
        m_failureReported = false;
        break;
    case LoadedRewrite::Kept:
    case LoadedRewrite::AddedMeanwhile: {
        // The page as the other workstation stored it, shown for the
        // operator to see (once the edit that led here is over).
        m_unsaved = false;
        // The day is copied because the operator may have moved on before the timer fires; the
        // other station's text must not land in another day's page.
        const int day = m_shownDay;
        // Deferred because this may be running inside the box's own textChanged. With `this` as
        // context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, day] {
            if (m_closed || day != m_shownDay || !m_loaded) return;
            m_loading = true;
            RtfToDocument(m_loaded->RichText, *m_page->document());
            m_loading = false;
        });
        break;
    }
    case LoadedRewrite::Failed:
        // One report until a write succeeds again.
        if (m_failureReported) notice.status = 0;
        // m_unsaved stays set, so the next edit, loss of focus, change of day or closing tries
        // again.
        m_failureReported = true;
        break;
    // After Gone, m_loaded is empty and the page still unsaved, so the next attempt inserts it as
    // a first save.
    default:
        break;
    }
    if (!notice.empty()) notice.tell();
}

// Aligns the whole paragraphs the selection touches and saves at once. m_unsaved is set here
// rather than left to textChanged; if that signal has already saved the page, it is just written
// again.
void AGENDA::alignSelection(Qt::Alignment alignment)
{
    if (m_page->isReadOnly()) return;
    m_page->setAlignment(alignment);
    m_unsaved = true;
    registragg();
}

void AGENDA::chooseFont()
{
    if (m_page->isReadOnly()) return;
    // A cancelled dialog changes nothing, so nothing is written.
    if (ChooseRichTextSelectionFont(*m_page, this)) {
        m_unsaved = true;
        registragg();
    }
}

// Prints what the box holds, not the stored page, under a bold heading such as "Data: 15/03/2017".
// It works on a read-only page too.
void AGENDA::printPage()
{
    const QDate date = m_calendar->selectedDate();
    PrintRichTextPage(*m_page->document(), QStringLiteral("Data: ") + date.toString(QStringLiteral("dd/MM/yyyy")));
}

void AGENDA::goToToday()
{
    const int today = AgendaDayNumber(QDate::currentDate());
    moveToDay(today);
    const QSignalBlocker block(m_scroll);
    // The position is read back from the calendar, not taken from `today`, because moveToDay may
    // have brought the day within the range offered.
    m_scroll->setValue(AgendaDayNumber(m_calendar->selectedDate()));
}

// Looks for the next page holding the text, starting beside the selected day. A hit becomes the
// selected day, so pressing the button again goes on from there.
void AGENDA::search(bool forward)
{
    const QString text = m_search->text();
    if (text.isEmpty()) return;
    AgendaSearchHit hit;
    if (m_gg) hit = SearchAgendaPages(m_gg, AgendaDayNumber(m_calendar->selectedDate()), UserName, text, forward);
    if (!hit.day) {
        // NotFound means the walk reached its end, or no archive is open, and gets the "Fine
        // ricerca" message; another failure is reported as a read error instead.
        if (hit.status != VmxStat::Ok && hit.status != VmxStat::NotFound) {
            ArchiveStatus = hit.status;
            ReportArchiveError(ArchiveOp::Read, agenda_window::kArchiveNumber, 1292);
            return;
        }
        Beep();
        ShowMessage(QStringLiteral("Fine ricerca"), MsgInformation, QStringLiteral("Agenda"));
        return;
    }
    // Loads the page of the hit before returning, through the calendar's signal, so the box below
    // already holds its text.
    moveToDay(*hit.day);
    {
        const QSignalBlocker block(m_scroll);
        m_scroll->setValue(*hit.day);
    }
    // The text is looked up again in the box, ignoring case as the archive search does. Five
    // letters found at 12 are selected from 12 to 17; if the box does not hold them, the page is
    // shown without a selection.
    const int at = m_page->toPlainText().indexOf(text, 0, Qt::CaseInsensitive);
    if (at >= 0) {
        QTextCursor cursor(m_page->document());
        cursor.setPosition(at);
        cursor.setPosition(at + int(text.size()), QTextCursor::KeepAnchor);
        m_page->setTextCursor(cursor);
        m_page->ensureCursorVisible();
    }
}

bool AGENDA::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the page gives an earlier failed save another try. The event still goes on to the
    // base class, so the box handles its focus as usual.
    if (watched == m_page && event->type() == QEvent::FocusOut && m_unsaved) registragg();
    return WorkWindow::eventFilter(watched, event);
}

void AGENDA::closeEvent(QCloseEvent* event)
{
    // The body runs once even if the window is closed again. The save comes first because it needs
    // the open handle; m_closed then stops later edits and the deferred reload from acting on a
    // closed window.
    if (!m_closed) {
        m_failureReported = false;  // a page that cannot be written as the window closes is told once more
        registragg();
        m_closed = true;
        if (m_gg) {
            ArchiveStatus = VmxClose(m_gg);
            m_gg = 0;
            ReportArchiveError(ArchiveOp::Close, agenda_window::kArchiveNumber, 1293);
        }
    }
    WorkWindow::closeEvent(event);
}

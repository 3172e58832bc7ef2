#pragma once
// The notes: NOTES, the notebook (five tabs of ten pages, two facing pages
// at a time), and NOTES2, the cards (eight tabs, one card each). Every
// change of a pane is written to `nn` at once; a pane without a page, or
// every pane when `nn` cannot be opened, is read only.
#include "common/EntryWidgets.h"
#include "archive/NotePageRecord.h"
#include "isam/vmx.h"

#include <QColor>
#include <QTabBar>
#include <optional>
#include <string>

class QKeyEvent;
class QLabel;
class QTextEdit;
class QToolButton;
struct NotesSettingsRecord;

// A tab strip whose tabs carry a colour of their own.
class NotesTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit NotesTabBar(QWidget* parent = nullptr);
    void setTabColour(int index, const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
};

// The notebook's strip: the five tabs and the turning of the pages (0 to
// 10) of the active tab. It signals a change of the page shown after its
// tab and page have changed.
class NotebookStrip : public QWidget {
    Q_OBJECT
public:
    explicit NotebookStrip(QWidget* parent = nullptr);
    NotesTabBar* tabs() const { return m_tabs; }
    int activeTab() const;
    int activePage() const { return m_page; }
    void setPosition(int tab, int page);
    void turnForward();
    void turnBack();
    // PageDown and PageUp on the strip turn the pages forward and back as
    // the arrows do. True when `key` was one of them.
    bool turnByKey(const QKeyEvent* key);

signals:
    void pageShown(int tab, int page);

protected:
    // The page keys on the strip's own controls (its tabs, its arrows).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updatePageLabel();
    NotesTabBar* m_tabs;
    QToolButton* m_back;
    QToolButton* m_forward;
    QLabel* m_pageLabel;
    int m_page = 1;
};

// One pane of the notes: the rich-text box and the page it writes.
struct NotesPane {
    QTextEdit* box = nullptr;
    std::optional<std::string> writes;  // the key its edits go to; none: read only
    std::optional<NotePageRecord> loaded;  // the page `writes` as the pane read or last wrote it
    bool unsaved = false;
    QColor base = Qt::white;            // its background while it can be written
};

// What the two windows share: `nn`, the writing of a pane and the closing.
class NotesWindowBase : public WorkWindow {
    Q_OBJECT
public:
    bool pagesWritable() const { return m_nn != 0; }
    ~NotesWindowBase() override;

protected:
    explicit NotesWindowBase(QWidget* parent);
    QTextEdit* newPane(const char* name, int popupNumber);
    void openNotes();
    void loadPane(NotesPane& pane, const std::optional<std::string>& shows,
                  const std::optional<std::string>& writes);
    void writePane(NotesPane& pane);
    void closeEvent(QCloseEvent* event) override;
    // Moves the window by dragging `handle` with the left button.
    void makeDragHandle(QWidget* handle);
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void aboutToClose() {}

    VmxHandle m_nn = 0;
    bool m_loading = false;
    bool m_failureReported = false;
    bool m_closed = false;

private:
    QWidget* m_dragHandle = nullptr;
    QPoint m_dragStart;
    bool m_dragging = false;
};

class NOTES : public NotesWindowBase {
    Q_OBJECT
public:
    explicit NOTES(QWidget* parent = nullptr);
    NotebookStrip* strip() const { return m_strip; }
    QTextEdit* evenPane() const { return m_even.box; }
    QTextEdit* oddPane() const { return m_odd.box; }
    // The pane named by ActiveNotesWindow (1 even, 2 odd), or nullptr.
    QTextEdit* activePane() const;

private:
    void showSpread(int tab, int page);
    NotebookStrip* m_strip;
    NotesPane m_even;
    NotesPane m_odd;
};

class NOTES2 : public NotesWindowBase {
    Q_OBJECT
public:
    explicit NOTES2(QWidget* parent = nullptr);
    NotesTabBar* tabs() const { return m_tabs; }
    QTextEdit* pane() const { return m_card.box; }

protected:
    void firstShown() override;
    void aboutToClose() override;

private:
    void showCard(int tab);
    NotesTabBar* m_tabs;
    NotesPane m_card;
};

// The tab of NOTES2 active when it last closed during the run (0 at start).
int& LastNotesTab();

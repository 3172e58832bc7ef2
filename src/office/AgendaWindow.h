#pragma once
// AGENDA ("Agenda"): one page of formatted text per day, chosen on a month
// calendar or with a scroll bar, saved to `gg` at every change through the
// shared save of loaded records (a page emptied by the operator is deleted
// while it is still the one loaded), searched forward and backward, and
// printed.
#include "archive/AgendaPageRecord.h"
#include "common/EntryWidgets.h"
#include "isam/vmx.h"

#include <optional>

class QCalendarWidget;
class QLineEdit;
class QScrollBar;
class QTextEdit;
class QToolButton;

class AGENDA : public WorkWindow {
    Q_OBJECT
public:
    explicit AGENDA(QWidget* parent = nullptr);
    ~AGENDA() override;

    // Writes the page in the page box under the day shown.
    void registragg();

    int shownDay() const { return m_shownDay; }
    // True while the pages can be written (`gg` open).
    bool pagesWritable() const { return m_gg != 0; }

    // The buttons' actions.
    void alignSelection(Qt::Alignment alignment);
    void chooseFont();
    void printPage();
    void goToToday();
    void search(bool forward);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShown() override;

private:
    void openArchive();
    // The calendar shows another month (its month or year box, its arrows):
    // the selected day follows into it, and its page with it.
    void followPage(int year, int month);
    void showDay(int day);
    void pageChanged();
    void moveToDay(int day);

    QCalendarWidget* m_calendar = nullptr;
    QScrollBar* m_scroll = nullptr;
    QTextEdit* m_page = nullptr;
    QLineEdit* m_search = nullptr;
    VmxHandle m_gg = 0;
    int m_shownDay = 0;
    std::optional<AgendaPageRecord> m_loaded;  // the shown day's page as read (nothing: none stored)
    bool m_loading = false;
    bool m_unsaved = false;         // the page box holds text the archive lacks
    bool m_failureReported = false; // a failed write was shown; not again until one succeeds
    bool m_closed = false;
};

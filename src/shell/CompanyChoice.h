#pragma once
// SCELTA, "Scelte iniziali": the choice of the company (by its name) and of
// the working year. Always shown modally: by the start-up and by the menu
// entry "a1" (which first closes `pc`, `pr` and `ct`). Confirming opens `pr`,
// `ct` and `pc` of that company and year, sets CompanyCode, WorkingYear,
// DateMask and RevenueAccount, shows the year and the company in the main
// window, asks the company's password when it has one, writes the program
// version into the counter "versione" and may show the start-up notices.
// Closing the window from its title bar ends the program at once.
//
// Controls: Label1 "Azienda", Combo1 (company names), Label2 "Anno di
// lavoro", Combo2 (years), command1 "OK".
#include <QString>
#include <QStringList>
#include <functional>

#include "common/EntryWidgets.h"

class QComboBox;
class QLabel;
class QPushButton;

// The years 1990..2050 for which `DataFolder` & year & code & "ct" opens,
// in rising order.
QStringList CompanyYears(const QString& code);

// The year preselected in a year list: the current calendar year when the
// list holds it, otherwise the last (latest) year; "" for an empty list.
QString PreselectedYear(const QStringList& years, int calendarYear);

// The company named in "www" (its first item), "" when the file is missing.
QString LastCompanyName();

// Writes the counter "versione" of the open `pr` with kProgramVersion (the
// text field of WriteBufferPr, mode 0), then empties that text field again.
// Not reported. Returns the engine's status.
int WriteProgramVersion();

// Looks up the revenue account (RevenueAccountName of the parameters) by name
// in the open `pc`: sets RevenueAccount to its code, or to "" after the
// warning "Non risulta registrato il conto al quale imputare i ricavi..."
// (style 48, "Attenzione"). Returns true when found.
bool LookUpRevenueAccount();

// The company's access password, asked when the chosen company has one.
// Returns true when the right password was given; the password window ends
// the program otherwise (and in tests returns false). Default:
// RequestCompanyPassword (shell/Password.h).
void SetCompanyPasswordHook(std::function<bool()> hook);

// The start-up notices after a choice: `windowName` "SUGGER8" or "INFO5",
// `modal` whether to wait for it. The default opens the window registered
// with the dispatcher under that name, when there is one.
void SetStartupNoticeHook(std::function<void(const QString& windowName, bool modal)> hook);

// Which notices a choice shows, from the first items of "sugg8.dat" and
// "sugg5y.dat" (nullopt: the file is missing; an empty or unreadable file
// counts as missing).
struct StartupNotices {
    bool upgrade = false;       // SUGGER8
    bool upgradeModal = false;  // shown modally (no marker file at all)
    bool picture = false;       // INFO5, always modal
};
StartupNotices NoticesToShow();

class SCELTA : public WorkWindow {
    Q_OBJECT
public:
    explicit SCELTA(QWidget* parent = nullptr);
    ~SCELTA() override;

    // True once "OK" has opened a company and a year.
    bool choiceMade() const { return m_choiceMade; }

    // The handling of a company choice: fills the year list.
    void companyChosen();
    // "OK".
    void confirm();
    // Closes the window as the program does (no end of the program).
    void closeByProgram();

signals:
    // The window closed; `chosen` when a company and a year were opened.
    void closed(bool chosen);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_label1 = nullptr;
    QComboBox* m_combo1 = nullptr;
    QLabel* m_label2 = nullptr;
    QComboBox* m_combo2 = nullptr;
    QPushButton* m_command1 = nullptr;
    bool m_choiceMade = false;
    bool m_closingByProgram = false;
};

// Shows SCELTA modally over the main window and waits until it closes.
// True when a company and a year were opened.
bool ShowCompanyChoice();

// Closes an open SCELTA without a choice, as the operator's close does (the
// program ends). Nothing when none is open.
void CloseCompanyChoiceWithoutChoice();

// Registers the menu entry "a1": closes `pc`, `pr` and `ct` (positions 106,
// 107, 108), then shows SCELTA modally; guarded.
void RegisterStartupWindows();

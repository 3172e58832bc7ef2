#pragma once
// The steps of the company and year choice that need no window: the years
// of a company, the preselections, the program version, the revenue account
// and the start-up notices. The window SCELTA is in
// shell/CompanyChoiceWindow.h.
#include <QString>
#include <QStringList>
#include <functional>

// The years 1990..2050 for which `DataFolder` & year & code & "ct" opens,
// in rising order.
QStringList CompanyYears(const QString& code);

// The year preselected in a year list: the current calendar year when the
// list holds it, otherwise the last (latest) year; "" for an empty list.
QString PreselectedYear(const QStringList& years, int calendarYear);

// True when the archive opens (under a handle of its own, closed again at
// once).
bool ArchiveFileOpens(const QString& fileName);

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

// Asks the company's password through the hook (default:
// RequestCompanyPassword); true when the right one was given.
bool AskCompanyPassword();
// Shows a start-up notice through the hook below.
void ShowChoiceNotice(const QString& windowName, bool modal);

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

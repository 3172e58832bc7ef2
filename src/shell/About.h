#pragma once
// The texts and links of the about box and of the start-up notices, and the
// notices' markers. The windows ABOUT, SUGGER8 and INFO5 are in
// shell/AboutWindows.h.
#include <QString>

// The product's subtitle, as in the main window's caption ("Zundo 8 - "
// followed by it).
QString ProductSubtitle();
// The about box's caption: "Zundo 8 " followed by the subtitle.
QString AboutCaption();

// The maker's mailboxes and the picture notice's web page.
inline constexpr const char* kSupportMailbox = "assistenza@tolvane.it";
inline constexpr const char* kDevelopmentMailbox = "sviluppo@tolvane.it";
inline constexpr const char* kNoticeWebPage = "https://www.tolvane.it/zundo";
// The product code handed to the live update.
inline constexpr const char* kLiveUpdateProductCode = "ZUNDO8";

// The links: "mailto:" & mailbox & "?subject=Richiesta assistenza per Zundo 8 "
// & the subtitle in lower case & "&body=", and "mailto:" & mailbox &
// "?subject=Invio suggerimento per Zundo 8 " & the subtitle in lower case.
QString SupportRequestLink();
QString SuggestionLink();
// Open the links with the desktop's opener; a failure is skipped.
void MailSupportRequest();
void MailSuggestion();

// The help file the about box opens: "zundo95.chm" of the program folder on
// "Vista" and on this system (the newest system family), "Zundo95.HLP" on any
// other system name; the name is matched without regard to case.
QString AboutHelpFile(const QString& osName);

// Writes `value` followed by a carriage return and a line feed as the only
// line of DataFolder & `fileName`; false when it could not be written.
bool WriteNoticeMarker(const QString& fileName, const QString& value);

// Shows a start-up notice ("SUGGER8" or "INFO5"), modally or without
// waiting. Other names are ignored.
void ShowStartupNotice(const QString& windowName, bool modal);

// The update call of the about box: tells the operator that there is no newer
// release, or offers the newer one and on "SI" opens its folder. Answers 1
// when the folder was opened, else 0.
int LiveUpdateRun(const QString& productCode, const QString& title, const QString& programFolder);

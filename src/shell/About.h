#pragma once
// The about box, the two start-up notices and the mail links to the maker.
//
//  - ABOUT: the program's name, file name, version and legal notice, with
//    four actions: the help, a mail to the help desk, the live update and a
//    suggestion. Menu key "z1", modal.
//    Controls: Label1 "  Filename: Zundo8-Tolvane.exe", Label2
//    "  Versione: 8.0.19", Text1 (the legal notice, read-only), Image1 with
//    Label6 "Avvia la" and Label7 "GUIDA IN LINEA" (help), Image2 with Label3
//    "Richiedi Assistenza!" (MailSupportRequest), Image3 with Label5
//    "   Aggiorna      via Internet  il programma!" (live update), Image4
//    with Label4 "Invia Suggerimento!" (MailSuggestion), command1 "OK".
//  - SUGGER8 "Informazioni upgrade": the notice of the point-of-sale print
//    module. Text1, Check1 "Non mostrare più in futuro", command1 "OK"; "OK"
//    with Check1 ticked writes "n" into DataFolder & "sugg8.dat".
//  - INFO5: a picture notice without caption; Image1 (opens the notice's web
//    page), Check1 "Non mostrare più in futuro", command1 "OK"; "OK" with
//    Check1 ticked writes "nn" into DataFolder & "sugg5y.dat".
//
// The company choice shows the notices through ShowStartupNotice (installed
// by RegisterShellWindows as its notice hook) or the dispatcher keys
// "SUGGER8" and "INFO5".
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;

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

class ABOUT : public QDialog {
    Q_OBJECT
public:
    explicit ABOUT(QWidget* parent = nullptr);

    void OpenHelp();    // Image1
    void RunLiveUpdate();  // Image3

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_image[4] = {};
    bool m_shownOnce = false;
};

class SUGGER8 : public QDialog {
    Q_OBJECT
public:
    explicit SUGGER8(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirm();
    QCheckBox* m_check = nullptr;
    bool m_shownOnce = false;
};

class INFO5 : public QDialog {
    Q_OBJECT
public:
    explicit INFO5(QWidget* parent = nullptr);

    void OpenWebPage();  // click on Image1

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void confirm();
    QLabel* m_image = nullptr;
    QCheckBox* m_check = nullptr;
    bool m_shownOnce = false;
};

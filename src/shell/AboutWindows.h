#pragma once
// The about box, the two start-up notices and the mail links to the maker.
//
//  - ABOUT: the program's name, file name, version and legal notice, with
//    four actions: the help, a mail to the help desk, the live update and a
//    suggestion. Menu key "z1", modal.
//    Controls: Label1 "  Filename: Zundo8-Tolvane.exe", Label2
//    "  Versione: " and the program's version (kProgramVersion), Text1
//    (the legal notice, read-only), Image1 with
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

#include "shell/About.h"

class QCheckBox;
class QLabel;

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

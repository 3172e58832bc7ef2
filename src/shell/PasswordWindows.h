#pragma once
// PASS and PASS2, the password prompts, and PASSW "Cambio password" (see
// shell/Password.h).
//
// Controls: PASS, PASS2: text1 (the entry), command1 "OK". PASSW: Label1
// "Password attuale" with text1, Label2 "Nuova password" with text2, Label3
// "Conferma password" with text3, command1 "OK", Command2 "&Annulla",
// Command3 (a tiny button without caption or action that can take the focus
// while the new fields are disabled). Every entry takes at most 15
// characters and shows each as "*".
#include <QDialog>
#include <QString>

#include "shell/Password.h"

class QLabel;
class QLineEdit;
class QPushButton;

// PASS and PASS2.
class PasswordPrompt : public QDialog {
    Q_OBJECT
public:
    explicit PasswordPrompt(const QString& windowName, QWidget* parent = nullptr);

    // "OK".
    void Confirm();
    int WrongEntries() const { return m_wrong; }

public slots:
    // Closing without the right password ends the program.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_text1 = nullptr;
    int m_wrong = 0;
    bool m_accepted = false;
    bool m_ending = false;
    bool m_shownOnce = false;
};

class PASS : public PasswordPrompt {
    Q_OBJECT
public:
    explicit PASS(QWidget* parent = nullptr) : PasswordPrompt(QStringLiteral("PASS"), parent) {}
};

class PASS2 : public PasswordPrompt {
    Q_OBJECT
public:
    explicit PASS2(QWidget* parent = nullptr) : PasswordPrompt(QStringLiteral("PASS2"), parent) {}
};

class PASSW : public QDialog {
    Q_OBJECT
public:
    explicit PASSW(QWidget* parent = nullptr);

    // The checks made when the focus leaves the current-password field.
    void CheckCurrentPassword();
    // "OK".
    void Confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void enableNewFields();
    void refuseCurrent();

    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_shownOnce = false;
};

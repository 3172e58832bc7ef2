#pragma once
// The company access password and the program lock.
//
// A company may have an access password, stored scrambled in the password
// field of its registry record; the windows read it from ReadBufferDataz,
// which holds the chosen company's record from the company choice on.
//
//  - PASS  "Password": asked at the company choice when the company has a
//    password (RequestCompanyPassword, or the dispatcher key "PASS").
//  - PASS2 "Password": the program lock of the toolbar's "Blocca"
//    (dispatcher key "PASS2").
//  - PASSW "Cambio password": changes the password (menu key "v2").
//
// PASS and PASS2 close only on the right password (with no password stored:
// on an empty entry). The sixth wrong entry, and closing the window in any
// other way, end the program at once (EndProgramAtOnce of shell/Startup.h,
// whose hook tests replace; when the hook returns the window closes as
// rejected).
//
// Controls: PASS, PASS2: text1 (the entry), command1 "OK". PASSW: Label1
// "Password attuale" with text1, Label2 "Nuova password" with text2, Label3
// "Conferma password" with text3, command1 "OK", Command2 "&Annulla",
// Command3 (a tiny button without caption or action that can take the focus
// while the new fields are disabled). Every entry takes at most 15
// characters and shows each as "*".
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The length of the stored form and the most characters an entry takes.
inline constexpr int kPasswordLength = 15;

// The stored form: the first 15 characters of the text, padded with blanks,
// each shifted by a fixed amount within the characters 32..255 of the 8-bit
// set (so that every one of them reads back unchanged); any other character
// is kept as it is.
QString ScramblePassword(const QString& text);
// The reverse shift of every character of the stored form (the blanks the
// scrambling added come back as blanks).
QString UnscramblePassword(const QString& stored);

// True when `typed` is the stored password: both without leading and
// trailing blanks, compared exactly (upper and lower case differ).
bool PasswordMatches(const QString& typed, const QString& stored);

// The chosen company's stored password (ReadBufferDataz).
QString StoredCompanyPassword();
// The stored form of a new password: "" (no password) when it is empty or
// blanks only, else ScramblePassword.
QString StoredFormOf(const QString& newPassword);
// Rewrites the chosen company's record in `dataz` (key CompanyCode, mode 2)
// with `storedForm` as its password, reported as "registrazione dati",
// archive 3, position 445. Only a successful write changes the password held
// in ReadBufferDataz: after a failure the old password stays in force.
// Returns true when written.
bool StoreCompanyPassword(const QString& storedForm);

// The company choice's question: true at once when the company has no
// password; otherwise shows PASS modally and answers true when the right
// password was given (false only when the end of the program returned).
bool RequestCompanyPassword();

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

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
// The windows are in shell/PasswordWindows.h.
#include "archive/LoadedRecordRewrite.h"

#include <QString>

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
// Stores `storedForm` as the chosen company's password in `dataz` (key
// CompanyCode), when `current` (the password the operator typed as the one
// in force) is the password of the record read under the record's lock
// (blanks only for a company without one): only the password goes over the
// record stored now, so what another workstation saved meanwhile (name,
// address, VAT number) stays. A password changed on another workstation
// since is never overwritten: nothing is written, the operator is told
// (PasswordChangedElsewhereMessage) and ReadBufferDataz takes the stored
// record, whose password is then the one in force. A failure is reported as
// "registrazione dati", archive 3, position 445; a record deleted meanwhile
// is told. Only a successful write changes the password held in
// ReadBufferDataz (which then holds the record as stored). Returns true when
// written.
bool StoreCompanyPassword(const QString& current, const QString& storedForm);
QString PasswordChangedElsewhereMessage();

// The company choice's question: true at once when the company has no
// password; otherwise shows PASS modally and answers true when the right
// password was given (false only when the end of the program returned).
bool RequestCompanyPassword();

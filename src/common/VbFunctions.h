#pragma once
// The number and text functions of the original language (Int, Fix, Str, Val,
// Format), with Italian output separators ("." thousands, "," decimals)
// whatever the machine's locale.
//
// Rules chosen where the original leaves room:
// - Doubles are written from their value rounded to 15 significant digits
//   (Str, Format); numbers from 1E+15 up, and below 0.0001, are written in
//   exponent form ("1E+15", "1,5E-05") by Str and the general format.
// - Format rounds half away from zero on that decimal value: 2.675 with
//   "#0.00" gives "2,68"; Currency and whole numbers are formatted exactly.
// - Format masks: "0" digit always shown, "#" digit shown only when
//   significant, the first "." is the decimal point (shown whenever the mask
//   has one, even with no digit after it: 1 with "#.##" gives "1,"), "," in
//   the whole part groups the digits by three, "," after the decimal point is
//   ignored; "\x" and "..." are literal text, any other character is copied.
//   Digits beyond the mask's whole-part places are written all the same.
//   A value that rounds to zero is written without a minus sign.
//   An empty mask gives the general number form (no grouping, "," decimals).
// - Not-a-number and infinite doubles are written as 0.
#include <QString>
#include <concepts>
#include <string>

#include "common/Currency.h"

// Largest whole number not above v.
double Int(double v);
Currency Int(Currency v);
// Whole part, toward zero.
double Fix(double v);
Currency Fix(Currency v);

// Str: a leading blank for a value not below zero, "-" otherwise, "." as
// decimal separator, no trailing zeros, no leading zero: Str(5) = " 5",
// Str(-1.5) = "-1.5", Str(0.5) = " .5".
QString Str(double v);
QString Str(long long v);
QString Str(const Currency& v);
template <std::integral I>
    requires(!std::same_as<I, bool>)
QString Str(I v)
{
    return Str(static_cast<long long>(v));
}

// Val: reads the number at the start of the text, skipping blanks, tabs and
// line breaks anywhere; an optional sign, digits, "." and decimals, an
// optional exponent (E or D); stops at the first other character, so
// Val("12,5") = 12 and Val("abc") = 0. "&H1F" and "&O17" read hexadecimal and
// octal whole numbers (four digits or fewer as a 16-bit signed value, as in
// the original: "&HFFFF" is -1; a trailing "&" reads 32 bits).
double Val(const QString& text);

QString Format(double v, const QString& mask);
QString Format(const Currency& v, const QString& mask);
QString Format(long long v, const QString& mask);
template <std::integral I>
    requires(!std::same_as<I, bool>)
QString Format(I v, const QString& mask)
{
    return Format(static_cast<long long>(v), mask);
}
// A text holding a number in Italian form ("123", "1.234,5", "-7") is
// formatted as that number; an empty text gives ""; any other text comes back
// unchanged.
QString Format(const QString& text, const QString& mask);

// An amount as shown everywhere: Format(v, "###,###,##0.00").
QString FormatAmount(const Currency& v);
QString FormatAmount(double v);

// Reads an amount typed in Italian form: optional blanks around it, an
// optional sign, digits with "." between groups of three ("1.234,56") or
// without grouping ("1234,56"), "," before the decimals. An empty or blank
// text is 0 (amount fields treat an empty field as 0). Decimals beyond the
// fourth are rounded half to even. Returns false, leaving out unchanged, for
// anything else (letters, "12.5", two commas, a lone sign) and for amounts
// beyond the range of Currency.
bool ParseItalianAmount(const QString& text, Currency& out);

// A text as the std::string of a record's text field (UTF-8).
inline std::string Std(const QString& text)
{
    return text.toStdString();
}

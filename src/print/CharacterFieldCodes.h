#pragma once
// The field codes of character (type-1) layouts: what each code prints and
// in how many columns.
//
// In a template line "[" followed by three digits is a field. A field takes
// a number of template columns counted from the "[" (CharacterFieldColumns)
// and prints its value in its own width (CharacterFieldWidth); the template
// goes on after the columns the field takes. For almost every code the two
// are the same, the width the catalogue gives the code (LayoutCatalogue.h),
// or the width listed here for the codes the catalogue does not offer
// ([024], [025], [050], [077]-[092], [164], [165], and the due dates
// [195]-[202] of DocumentFieldValues.h), so the columns of the
// template are the columns of the printed line. A few codes print wider or
// narrower than the columns they take, or print their value as it is, and
// move the rest of the line: the layouts in use were drawn that way.
//
// Texts fill their width with blanks on the right and are cut to it. Numbers
// are formatted with their picture (Italian separators), set at the right
// of the field, and print as blanks when zero; a number too wide for its
// field fills the field with "*" rather than printing a cut amount.
// Line fields read document line `line` of the sources; with no line (in
// header and tail lines) they print blanks, as the article fields do on a
// text line ("*" or "**").
#include "print/DocumentPrint.h"

#include <QString>

// The template columns the field of a code takes, counted from the "["
// (1..222); 0 for a code the printer does not know.
int CharacterFieldColumns(int code);

// The characters the field of a code prints. Where it differs from the
// columns: [007] prints 10 over 8 columns, [189] 20 over 50, [194] 41 over
// 24. -1 for the codes that print their value as it is, without filling:
// [158] (8 blanks without a date), [159], [220] and [222] (nothing for 0).
// 0 for a code the printer does not know.
int CharacterFieldWidth(int code);

// The text of a field: CharacterFieldWidth(code) characters, or the value as
// it is for the codes without a width. False (and `text` untouched) for a
// code the printer does not know, which prints nothing: the "[" is dropped
// and the code's digits print as plain text.
bool EvaluateCharacterField(int code, const DocumentFieldSources& sources, QString& text);

// The three characters after a "[" as a code: 0..999, or -1 when they are
// not three digits.
int CharacterFieldCode(const QString& threeCharacters);

// The discount cells of codes 068 and 069: each discount in three columns,
// at the right, "+" before a discount above 0, blank for 0. A discount that
// needs more than three columns with its "+" prints without it (100 prints
// "100"), and one that does not fit even so prints "***".
QString DiscountCell(int discount);

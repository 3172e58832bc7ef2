#pragma once
// The field codes of character (type-1) layouts: what each code prints and
// in how many columns.
//
// In a template line "[" followed by three digits is a field. The field
// prints exactly as many characters as it takes template columns (counted
// from the "["), its width: the width the catalogue gives the code
// (LayoutCatalogue.h) and, for the codes the catalogue does not offer
// ([024], [025], [050], [077]-[092], [164], [165]), the width listed in
// CharacterFieldWidth. So the columns of the template are the columns of the
// printed line.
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

// The width of a code the character printer knows (1..222); 0 for a code it
// does not know.
int CharacterFieldWidth(int code);

// The text of a field: exactly CharacterFieldWidth(code) characters. False
// (and `text` untouched) for a code the printer does not know, which prints
// nothing: the "[" is dropped and the code's digits print as plain text.
bool EvaluateCharacterField(int code, const DocumentFieldSources& sources, QString& text);

// The three characters after a "[" as a code: 0..999, or -1 when they are
// not three digits.
int CharacterFieldCode(const QString& threeCharacters);

// The discount cells of codes 068 and 069: each discount in three columns,
// at the right, "+" before a discount above 0, blank for 0. A discount that
// needs more than three columns with its "+" prints without it (100 prints
// "100"), and one that does not fit even so prints "***".
QString DiscountCell(int discount);

#pragma once
// What the document printers read of the layout editors' work: the field-code
// catalogue (the values a layout can name, with their captions and widths)
// and the layout chosen for each document kind.
#include <QString>
#include <vector>

struct LayoutChoiceRecord;

// One entry of the field-code catalogue. A width of 0 means that the variant
// does not offer the code.
struct FieldCodeEntry {
    int code;             // 1..222
    const char* caption;  // UTF-8, as the pick lists show it
    int characterWidth;   // columns in a type-1 (character) layout
    int graphicWidth;     // width shown by the type-2 (graphic) editor
};

// The whole catalogue in ascending code order (140 entries).
const std::vector<FieldCodeEntry>& FieldCodeCatalogueTable();

// The entries of one variant, in code order: layoutType 1 gives the 138
// entries of the character layouts, 2 the 140 of the graphic layouts; any
// other type gives none.
std::vector<FieldCodeEntry> FieldCodeCatalogue(int layoutType);

// The catalogue entry of a code; nullptr when the catalogue does not have it.
const FieldCodeEntry* FindFieldCode(int code);

// "[006]" for 6.
QString FieldCodeText(int code);
// The code that a text naming a field starts with: "[045]" followed by
// anything gives 45; -1 when the text does not start with "[" and three
// digits.
int FieldCodeOf(const QString& text);

// --- layout choice per document kind ---------------------------------------

// The field (1..13) of LayoutChoiceRecord that holds the layout of a
// document kind ("of" 1, "co" 2, "bp" 3, "bv" 4, "bb" 5, "br" 6, "fp" 7,
// "fv" 8, "fa" 9, "nc" 10, "or" 11, "bc" 12, "rr" 13); 0 for any other kind.
int LayoutChoiceField(const QString& kind);

// The text stored for a kind ("tipo 1 - name", "tipo 2 - name" or "");
// empty for a kind without a field.
QString LayoutChoiceOf(const LayoutChoiceRecord& record, const QString& kind);

// A layout reference taken apart: the type by the first six characters
// ("tipo 1" 1, "tipo 2" 2, anything else 0) and the name as characters 10
// to 59 without surrounding blanks.
struct LayoutReference {
    int type = 0;
    QString name;
};
LayoutReference ParseLayoutReference(const QString& choice);

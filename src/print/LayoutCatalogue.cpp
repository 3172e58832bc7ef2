/*
 * Holds the fixed table of field codes a print layout can carry, and turns a document kind into
 * the layout chosen for it. The table is built once and shared: the filtered list for a layout
 * type and the search by code both read it, and a code travels in text as a bracketed token such
 * as "[045]", written by one function and read back by another. On the other side, a document kind
 * gives a position from 1 to 13, the position picks a text of the choice record, and a text of
 * that form is split into layout type and name. Nothing here keeps changing state, and input that
 * is not recognised gives an empty, null, zero or -1 result rather than an error.
 */
#include "print/LayoutCatalogue.h"

#include "archive/LayoutChoiceRecord.h"

#include <algorithm>

// The rows must stay in strictly ascending order of code, because FindFieldCode searches them by
// halves: a row out of place could make codes that are present go unfound. Gaps are fine (there is
// no 5, 8 or 9). A code offered in one layout type only has width 0 for the other, as 164 and 165
// have for character layouts.
const std::vector<FieldCodeEntry>& FieldCodeCatalogueTable()
{
    // code, caption, width in a character layout (0: not offered), width in a
    // graphic layout.
    static const std::vector<FieldCodeEntry> table = {
        {1, "Ragione sociale (propria azienda)", 40, 40},
        {2, "Indirizzo (propria azienda)", 40, 40},
        {3, "Città (propria azienda)", 40, 40},
        {4, "Partita iva (propria azienda)", 16, 16},
        {6, "Numero documento", 5, 5},
        {7, "Data documento", 10, 10},
        {10, "Pagina", 5, 3},
        {11, "Ragione sociale 1°rigo", 30, 30},
        {12, "Ragione sociale 2°rigo", 30, 30},
        {13, "Indirizzo", 30, 30},
        {14, "C.A.P.", 5, 5},
        {15, "Città", 25, 25},
        {16, "Provincia", 5, 2},
        {17, "Partita iva", 11, 11},
        {19, "Codice fiscale", 16, 16},
        {20, "Destinazione merce 1°rigo", 30, 30},
        {21, "Destinazione merce 2°rigo", 30, 30},
        {22, "Destinazione merce 3°rigo", 30, 30},
        {26, "Condizioni di pagamento", 30, 30},
        {34, "Telefono", 24, 30},
        {35, "Fax", 24, 30},
        {45, "Codice articolo (rigo movimento)", 13, 13},
        {46, "Codice articolo max 7 caratteri (rigo mov.)", 7, 7},
        {47, "Codice articolo max 10 caratteri (rigo mov.)", 10, 10},
        {48, "Descrizione articolo (rigo movimento)", 30, 30},
        {49, "Descrizione articolo aggiuntiva", 30, 30},
        {51, "Codice fornitore (rigo movimento)", 13, 13},
        {52, "Codice a barre (rigo movimento)", 13, 13},
        {53, "Categoria (rigo movimento)", 10, 10},
        {54, "Campo libero 1° art. magazzino (rigo mov.)", 10, 10},
        {55, "Campo libero 2° art. magazzino (rigo mov.)", 10, 10},
        {56, "Unità di misura (rigo movimento)", 5, 2},
        {57, "Quantità formato nnnnnn (rigo movimento)", 6, 6},
        {58, "Quantità formato nnn.nnn (rigo movimento)", 7, 7},
        {59, "Quantità formato nnnnnn,00 (rigo movimento)", 9, 9},
        {60, "Quantità formato nnnn,00 (rigo movimento)", 7, 7},
        {61, "Prezzo formato nnnnnnnnn (rigo movimento)", 9, 9},
        {62, "Prezzo formato nnn.nnn.nnn (rigo movimento)", 11, 11},
        {63, "Prezzo formato nnnnnnn (rigo movimento)", 7, 7},
        {64, "Prezzo formato n.nnn.nnn (rigo movimento)", 9, 9},
        {65, "Prezzo formato nnnnnnnnn,00 (rigo movimento)", 12, 12},
        {66, "Prezzo formato nnnnn,00 (rigo movimento)", 8, 8},
        {67, "Prezzo formato nnn.nnn,00 (rigo movimento)", 10, 10},
        {68, "Sconto 1° + sconto 2° (rigo movimento)", 6, 6},
        {69, "Sconto 1° + sconto 2° + sconto 3° (rigo mov.)", 9, 9},
        {70, "Importo formato nnnnnnnnnnn (rigo movimento)", 11, 11},
        {71, "Importo formato nnnnnnnnn (rigo movimento)", 9, 9},
        {72, "Importo formato nnn.nnn.nnn (rigo movimento)", 11, 11},
        {73, "Importo formato nnnnnnnnn,00 (rigo mov.)", 12, 12},
        {74, "Importo formato nnnnnnn,00 (rigo movimento)", 10, 10},
        {75, "Importo formato n.nnn.nnn,00 (rigo mov.)", 12, 12},
        {76, "Codice iva (rigo movimento)", 5, 2},
        {93, "Totale importo merce formato nn.nnn.nnn.nnn", 14, 14},
        {94, "Totale importo merce formato nnn.nnn.nnn,00", 14, 14},
        {95, "Totale imponibile formato nn.nnn.nnn.nnn", 14, 14},
        {96, "Totale imponibile formato nnn.nnn.nnn,00", 14, 14},
        {97, "Totale iva formato nn.nnn.nnn.nnn", 14, 14},
        {98, "Totale iva formato nnn.nnn.nnn,00", 14, 14},
        {99, "Totale fattura formato nn.nnn.nnn.nnn", 14, 14},
        {100, "Totale fattura formato nnn.nnn.nnn,00", 14, 14},
        {101, "Sconto cassa (percentuale)", 5, 5},
        {102, "Sconto cassa (importo) formato nnn.nnn.nnn", 11, 11},
        {103, "Sconto cassa (importo) formato nnn.nnn.nnn,00", 14, 14},
        {104, "Totale merce - sconto cassa nn.nnn.nnn.nnn", 14, 14},
        {105, "Totale merce - sconto cassa nnn.nnn.nnn,00", 14, 14},
        {106, "Codice iva 1°", 5, 2},
        {107, "Codice iva 2°", 5, 2},
        {108, "Codice iva 3°", 5, 2},
        {109, "Codice iva 4°", 5, 2},
        {110, "Codice iva 5°", 5, 2},
        {111, "Aliquota iva 1°", 5, 5},
        {112, "Aliquota iva 2°", 5, 5},
        {113, "Aliquota iva 3°", 5, 5},
        {114, "Aliquota iva 4°", 5, 5},
        {115, "Aliquota iva 5°", 5, 5},
        {116, "Descrizione iva 1°", 15, 15},
        {117, "Descrizione iva 2°", 15, 15},
        {118, "Descrizione iva 3°", 15, 15},
        {119, "Descrizione iva 4°", 15, 15},
        {120, "Descrizione iva 5°", 15, 15},
        {121, "Imponibile iva 1° formato nn.nnn.nnn.nnn", 14, 14},
        {122, "Imponibile iva 1° formato nnn.nnn.nnn", 11, 11},
        {123, "Imponibile iva 1° formato nnn.nnn.nnn,00", 14, 14},
        {124, "Imponibile iva 2° formato nn.nnn.nnn.nnn", 14, 14},
        {125, "Imponibile iva 2° formato nnn.nnn.nnn", 11, 11},
        {126, "Imponibile iva 2° formato nnn.nnn.nnn,00", 14, 14},
        {127, "Imponibile iva 3° formato nn.nnn.nnn.nnn", 14, 14},
        {128, "Imponibile iva 3° formato nnn.nnn.nnn", 11, 11},
        {129, "Imponibile iva 3° formato nnn.nnn.nnn,00", 14, 14},
        {130, "Imponibile iva 4° formato nn.nnn.nnn.nnn", 14, 14},
        {131, "Imponibile iva 4° formato nnn.nnn.nnn", 11, 11},
        {132, "Imponibile iva 4° formato nnn.nnn.nnn,00", 14, 14},
        {133, "Imponibile iva 5° formato nn.nnn.nnn.nnn", 14, 14},
        {134, "Imponibile iva 5° formato nnn.nnn.nnn", 11, 11},
        {135, "Imponibile iva 5° formato nnn.nnn.nnn,00", 14, 14},
        {136, "Importo iva 1° formato nn.nnn.nnn.nnn", 14, 14},
        {137, "Importo iva 1° formato nnn.nnn.nnn", 11, 11},
        {138, "Importo iva 1° formato nnn.nnn.nnn,00", 14, 14},
        {139, "Importo iva 2° formato nn.nnn.nnn.nnn", 14, 14},
        {140, "Importo iva 2° formato nnn.nnn.nnn", 11, 11},
        {141, "Importo iva 2° formato nnn.nnn.nnn,00", 14, 14},
        {142, "Importo iva 3° formato nn.nnn.nnn.nnn", 14, 14},
        {143, "Importo iva 3° formato nnn.nnn.nnn", 11, 11},
        {144, "Importo iva 3° formato nnn.nnn.nnn,00", 14, 14},
        {145, "Importo iva 4° formato nn.nnn.nnn.nnn", 14, 14},
        {146, "Importo iva 4° formato nnn.nnn.nnn", 11, 11},
        {147, "Importo iva 4° formato nnn.nnn.nnn,00", 14, 14},
        {148, "Importo iva 5° formato nn.nnn.nnn.nnn", 14, 14},
        {149, "Importo iva 5° formato nnn.nnn.nnn", 11, 11},
        {150, "Importo iva 5° formato nnn.nnn.nnn,00", 14, 14},
        {151, "Porto (franco/assegnato)", 16, 16},
        {152, "Trasporto a mezzo (mittente/vettore/destin.)", 12, 12},
        {153, "Aspetto esteriore dei colli", 20, 20},
        {154, "Numero colli", 5, 5},
        {155, "Peso netto", 7, 7},
        {156, "Peso lordo", 7, 7},
        {157, "Causale trasporto", 20, 20},
        {158, "Data inizio trasporto", 10, 10},
        {159, "Orario inizio trasporto", 5, 5},
        {160, "Nome vettore", 30, 30},
        {161, "Indirizzo vettore", 30, 30},
        {162, "Riferimento numero bolla di vendita", 5, 5},
        {163, "Riferimento data bolla di vendita", 10, 10},
        {164, "Quantità espressa in lettere senza decimali", 0, 6},
        {165, "Quantità espressa in lettere con decimali", 0, 9},
        {171, "Riga di note", 50, 50},
        {172, "Totale quantità", 6, 6},
        {185, "Descrizione articolo max 20 caratteri", 20, 20},
        {186, "Descrizione articolo aggiunt.1° max 10 carat.", 10, 10},
        {187, "Descrizione articolo aggiunt.1° max 15 carat.", 15, 15},
        {189, "Tipo pagamento (scarico interno/ric.fiscale", 20, 20},
        {190, "Prezzo formato nnnnnn,000 (rigo movimento)", 10, 10},
        {191, "Prezzo formato nnnnnn,0000 (rigo movimento)", 11, 11},
        {192, "Prezzo formato nnnnnn,00000 (rigo movimento)", 12, 12},
        {193, "Totale quantità formato nnnnnn,00", 9, 9},
        {194, "Email", 40, 40},
        {219, "Importo rit. acconto nnn.nnn.nnn,00", 14, 14},
        {220, "Aliquota ritenuta acconto", 5, 3},
        {221, "Numero documento/anno", 10, 10},
        {222, "Totale fattura più Importo rit. acconto", 14, 14},
    };
    // A reference to the static table, built on the first call, so pointers to its rows stay good
    // while the program runs.
    return table;
}

// Filters the shared table by the width of the layout type asked for, 1 being character and 2
// graphic. The result is a copy in table order, which the caller may sort or cut without touching
// the table.
std::vector<FieldCodeEntry> FieldCodeCatalogue(int layoutType)
{
    std::vector<FieldCodeEntry> entries;
    // Without this test any other type would fall into the graphic branch of the choice below.
    if (layoutType != 1 && layoutType != 2)
        return entries;
    // A width of 0 leaves the row out: 164 (widths 0 and 6) is skipped for type 1 and kept for
    // type 2.
    for (const FieldCodeEntry& e : FieldCodeCatalogueTable())
        if ((layoutType == 1 ? e.characterWidth : e.graphicWidth) > 0)
            entries.push_back(e);
    return entries;
}

// Gives the table's own row, not a copy, or null for a code that is not in it. The layout type
// plays no part: 164 is found even though character layouts are not offered it.
const FieldCodeEntry* FindFieldCode(int code)
{
    const auto& table = FieldCodeCatalogueTable();
    // Finds the first row whose code is not below the one sought, relying on the table's ascending
    // order.
    auto it = std::lower_bound(table.begin(), table.end(), code,
                               [](const FieldCodeEntry& e, int c) { return e.code < c; });
    // The row found may be a later one: 5 lands on the row of 6, so the code is compared before
    // the row is given. Past the last code (222) there is no row to look at, hence the test for
    // the end first.
    return it != table.end() && it->code == code ? &*it : nullptr;
}

// Pads with zeros to three digits, the form FieldCodeOf reads: 1 gives "[001]" and 45 gives
// "[045]". Three is a minimum, so a code above 999 would come out longer and not be read back
// whole.
QString FieldCodeText(int code)
{
    return QStringLiteral("[%1]").arg(code, 3, 10, QLatin1Char('0'));
}

// Reads the code at the start of a text, or gives -1 when there is none. Zero cannot mark failure,
// since "[000]" reads as 0. The number is not looked up in the catalogue: "[005]" gives 5, for
// which FindFieldCode then gives null.
int FieldCodeOf(const QString& text)
{
    // Four characters, the bracket and three digits, are the least the loop below indexes.
    if (text.size() < 4 || text[0] != QLatin1Char('['))
        return -1;
    int code = 0;
    for (int i = 1; i <= 3; ++i) {
        const QChar c = text[i];
        // Compared with the plain digits 0 to 9, so digits of other scripts are refused and the
        // subtraction below stays within 0 to 9.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        // "[045]" goes through 0, 4 and 45.
        code = code * 10 + (c.unicode() - '0');
    }
    return code;
}

// Position of a document kind among the layout choices, counted from 1, with 0 for a kind that has
// none. The match is exact, upper and lower case included: "of" gives 1, "fv" gives 8, "FV" gives
// 0.
int LayoutChoiceField(const QString& kind)
{
    // The order is tied to the list of fields in LayoutChoiceOf: a kind added or moved here needs
    // the same change there, and the loop's bound of 13 must follow the count.
    static const char* const kinds[] = {"of", "co", "bp", "bv", "bb", "br", "fp",
                                        "fv", "fa", "nc", "or", "bc", "rr"};
    for (int i = 0; i < 13; ++i)
        if (kind == QLatin1String(kinds[i]))
            return i + 1;
    return 0;
}

// The layout text the record holds for a kind. An unknown kind gives a null string, which
// isEmpty() does not tell apart from a choice left blank.
QString LayoutChoiceOf(const LayoutChoiceRecord& record, const QString& kind)
{
    // Pointers into the record, so no text is copied to pick one. They stand in the order of the
    // kinds in LayoutChoiceField: "fv", position 8, meets SalesInvoiceLayout, the eighth.
    const std::string* fields[] = {
        &record.OfferLayout,          &record.OrderConfirmationLayout, &record.BpLayout,
        &record.DeliveryNoteLayout,   &record.BbLayout,                &record.ReturnNoteLayout,
        &record.InternalUnloadLayout, &record.SalesInvoiceLayout,      &record.AccompanyingInvoiceLayout,
        &record.CreditNoteLayout,     &record.SupplierOrderLayout,     &record.GoodsReceiptLayout,
        &record.CounterReceiptLayout};
    const int field = LayoutChoiceField(kind);
    // Positions count from 1 and the array from 0; the test also keeps position 0 from indexing
    // before its start.
    return field > 0 ? QString::fromStdString(*fields[field - 1]) : QString();
}

// Splits a choice by fixed positions: six characters for the type, three skipped, then the name.
// "tipo 2 - Fattura" gives type 2 and name "Fattura".
LayoutReference ParseLayoutReference(const QString& choice)
{
    LayoutReference ref;
    // With any other prefix, an empty choice included, type keeps the value LayoutReference starts
    // with, while the name is still taken.
    const QString prefix = choice.left(6);
    if (prefix == QLatin1String("tipo 1"))
        ref.type = 1;
    else if (prefix == QLatin1String("tipo 2"))
        ref.type = 2;
    // At most 50 characters are taken before the blanks around them are trimmed. A choice of nine
    // characters or fewer gives an empty name.
    ref.name = choice.mid(9, 50).trimmed();
    return ref;
}

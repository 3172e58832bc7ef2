/*
 * Turns the fixed-position lines of a communication file into printed pages, writing values over a
 * drawn picture of the form. ComposeCommunicationPrint reads the whole file, checks its first two
 * lines and then hands each data record to the printer chosen by its code. A quadro record is cut
 * into slots, and a table keyed by row and field gives the place and the form of a value. The
 * quadro pictures take their row heights from those same tables, while the front page keeps its
 * captions and values in two separate lists. Tables and pictures are built at first use and kept.
 * The page functions write to the surface's current page, so the font and the page must be ready
 * before they are called.
 */
#include "vatlists/CommunicationPrint.h"

#include "common/DataFolderDoor.h"
#include "common/VbFunctions.h"
#include "platform/Rtf.h"
#include "vatlists/CommunicationFileLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <map>
#include <tuple>

namespace communication_print {
namespace {

// The size of a page picture and of its image on the sheet: 77% of the
// picture at 96 pixels per inch, its corner one twip from the sheet's.
constexpr int kPictureWidth = 992;
constexpr int kPictureHeight = 1403;
// One pixel comes to about 0.2037 mm, so the 992 by 1403 picture covers about 202 by 286 mm of the
// sheet. DrawPicture divides by this same scale, which keeps captions and values in one system of
// millimetres.
constexpr double kPictureScale = 0.77 * 25.4 / 96.0;  // mm per pixel
constexpr double kTwipMm = 25.4 / 1440.0;

// How a raw slot value becomes printed text; FormValue holds the rules. Joined prints like Text,
// but it also lets PrintQuadro append the continuation held in the next slot.
enum class Form { BoxedCode, Date, NarrowDate, Flag, Text, Joined, Amount, NarrowAmount, Count };

// Place of one value, in whole millimetres on the sheet, with the form it is printed in.
struct Entry {
    int x = 0;
    int y = 0;
    Form form = Form::Text;
};

// Position tables: (row, field) -> entry.
using Table = std::map<std::pair<int, int>, Entry>;

// The item keeps the font index current at this call, so a font must be chosen on the surface
// before writing, not after.
void Write(PrintSurface& surface, double x, double y, const QString& text)
{
    PageTextItem item;
    item.x = x;
    item.y = y;
    item.text = text;
    item.font = surface.CurrentFontIndex();
    surface.AddItem(std::move(item));
}

// Puts characters one by one with blanks[i] spaces after character i. Text beyond the given count
// is dropped; when it is shorter, the spaces are still added, so the result keeps its gaps. "AB"
// over 3 characters with blanks {2, 1} gives A, two spaces, B, one space.
QString Spread(const QString& text, int characters, const std::vector<int>& blanks)
{
    QString out;
    for (int i = 0; i < characters; ++i) {
        if (i < text.size()) out += text.at(i);
        if (i < int(blanks.size())) out += QString(blanks[size_t(i)], QLatin1Char(' '));
    }
    return out;
}

// The number formed by the leading digits of a field (blanks passed over).
double LeadingNumber(const QString& text)
{
    // Val gives 0 for a field with no leading number, so blank and zero-filled fields look the
    // same to the callers, which take both as not filled in.
    return Val(text);
}

// Pads on the left so that figures in a fixed-pitch font end at the same place. Text already as
// long as the width comes back whole, never cut.
QString RightIn(const QString& text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

// The widths count characters, separators included. 1234567 becomes nine characters once grouped,
// so Amount puts nine blanks before it and NarrowAmount four; Count leaves it ungrouped at seven
// characters and also puts nine blanks before it, to reach 16. A Flag prints X for exactly "1" and
// empty text for anything else.
QString FormValue(Form form, const QString& value)
{
    switch (form) {
    case Form::BoxedCode:
        return SpreadCodeOverBoxes(value);
    case Form::Date:
        return SpreadDateOverBoxes(value);
    case Form::NarrowDate:
        return SpreadDateOverNarrowBoxes(value);
    case Form::Flag:
        return value == QLatin1String("1") ? QStringLiteral("X") : QString();
    case Form::Text:
    case Form::Joined:
        return value;
    case Form::Amount:
        return RightIn(Format(Val(value), QStringLiteral("###,###,###")), 18);
    case Form::NarrowAmount:
        return RightIn(Format(Val(value), QStringLiteral("###,###,###")), 13);
    case Form::Count:
        return RightIn(Format(Val(value), QStringLiteral("#########")), 16);
    }
    return value;
}

// Adds the entries of one row to a table: fields with their X, form and
// line, and the Y of each line.
struct FieldColumn {
    int field;
    int x;
    Form form;
    int line;  // 0 for line A, 1 for B, ...
};

// Stores a whole Entry under (row, field), replacing what was there, so single corrections must
// follow this call. Each field's line must be an index inside lineYs, as nothing checks it here.
void AddRow(Table& table, int row, const std::vector<FieldColumn>& fields, const std::vector<int>& lineYs)
{
    for (const FieldColumn& f : fields) table[{row, f.field}] = Entry{f.x, lineYs[size_t(f.line)], f.form};
}

// The columns are shared by the six rows and only the heights differ. The table is built at the
// first call and returned by reference, valid until the program ends.
const Table& TableFE()
{
    static const Table table = [] {
        Table t;
        const std::vector<FieldColumn> fields = {
            {1, 47, Form::BoxedCode, 0}, {2, 113, Form::BoxedCode, 0}, {3, 48, Form::Flag, 1},
            {4, 64, Form::Flag, 1},      {5, 80, Form::Text, 1},       {6, 95, Form::Flag, 1},
            {7, 110, Form::Date, 1},     {8, 153, Form::Date, 1},      {9, 46, Form::Text, 2},
            {10, 105, Form::Amount, 2},  {11, 150, Form::Amount, 2},
        };
        const int ys[6][3] = {{21, 33, 40}, {50, 62, 70}, {78, 90, 98}, {106, 119, 125}, {135, 147, 155}, {163, 175, 182}};
        for (int r = 0; r < 6; ++r) AddRow(t, r + 1, fields, {ys[r][0], ys[r][1], ys[r][2]});
        // The two amounts of row 2 stand at 69 instead of the 70 that its third line gives. This
        // has to come after the loop, which would otherwise write 70 back.
        t[{2, 10}].y = 69;
        t[{2, 11}].y = 69;
        return t;
    }();
    return table;
}

// Six rows of two lines each. A slot for row 7 would find no entry here, and PrintQuadro would
// pass it over.
const Table& TableFR()
{
    static const Table table = [] {
        Table t;
        const std::vector<FieldColumn> fields = {
            {1, 47, Form::BoxedCode, 0}, {2, 103, Form::Flag, 0}, {3, 112, Form::Date, 0},
            {4, 152, Form::Date, 0},     {5, 52, Form::Flag, 1},  {6, 75, Form::Flag, 1},
            {7, 95, Form::Flag, 1},      {8, 110, Form::Amount, 1}, {9, 152, Form::Amount, 1},
        };
        const int ys[6][2] = {{25, 36}, {50, 61}, {74, 86}, {98, 110}, {122, 134}, {147, 159}};
        for (int r = 0; r < 6; ++r) AddRow(t, r + 1, fields, {ys[r][0], ys[r][1]});
        return t;
    }();
    return table;
}

const Table& TableNE()
{
    static const Table table = [] {
        Table t;
        const std::vector<FieldColumn> fields = {
            {1, 47, Form::BoxedCode, 0}, {2, 113, Form::BoxedCode, 0}, {3, 48, Form::Date, 1},
            {4, 91, Form::Date, 1},      {5, 140, Form::Text, 1},      {6, 48, Form::Amount, 2},
            {7, 91, Form::Amount, 2},
        };
        // The tenth row repeats the heights of the first, 25, 33 and 40, because PrintQuadro
        // starts a second sheet when it reaches row 10. Without that page change the two rows
        // would print over each other.
        const int ys[10][3] = {{25, 33, 40},    {53, 61, 70},    {82, 90, 98},    {110, 119, 126}, {139, 147, 155},
                               {167, 176, 183}, {196, 204, 211}, {225, 233, 240}, {253, 261, 269}, {25, 33, 40}};
        for (int r = 0; r < 10; ++r) AddRow(t, r + 1, fields, {ys[r][0], ys[r][1], ys[r][2]});
        return t;
    }();
    return table;
}

// Unlike the issued notes, all ten rows fit on one sheet, as each takes two lines and the last
// starts at 208 mm.
const Table& TableNR()
{
    static const Table table = [] {
        Table t;
        const std::vector<FieldColumn> fields = {
            {1, 47, Form::BoxedCode, 0}, {2, 105, Form::Date, 0}, {3, 152, Form::Date, 0},
            {4, 47, Form::Amount, 1},    {5, 91, Form::Amount, 1},
        };
        const int ys[10][2] = {{25, 32},   {45, 52},   {66, 73},   {86, 93},   {107, 113},
                               {127, 135}, {148, 155}, {167, 175}, {188, 195}, {208, 215}};
        for (int r = 0; r < 10; ++r) AddRow(t, r + 1, fields, {ys[r][0], ys[r][1]});
        return t;
    }();
    return table;
}

// One line for each row, so the date and the amount use the narrow forms: the date takes 14
// characters instead of 16 and the amount 13 instead of 18.
const Table& TableDF()
{
    static const Table table = [] {
        Table t;
        const std::vector<FieldColumn> fields = {
            {1, 47, Form::BoxedCode, 0}, {2, 127, Form::NarrowDate, 0},
            {3, 155, Form::NarrowAmount, 0}, {4, 185, Form::Text, 0},
        };
        const int ys[10] = {25, 36, 49, 61, 73, 85, 98, 110, 122, 134};
        for (int r = 0; r < 10; ++r) AddRow(t, r + 1, fields, {ys[r]});
        return t;
    }();
    return table;
}

// Long texts here are Joined fields, since one slot may not hold them and the rest follows in the
// next slot.
const Table& TableFN()
{
    static const Table table = [] {
        Table t;
        const std::vector<FieldColumn> fields = {
            {1, 47, Form::Joined, 0},   {2, 100, Form::Joined, 0}, {3, 152, Form::Date, 0},
            {4, 47, Form::Joined, 1},   {5, 150, Form::Text, 1},   {6, 172, Form::Text, 1},
            {7, 46, Form::Joined, 2},   {8, 115, Form::Joined, 2}, {9, 50, Form::Text, 3},
            {10, 70, Form::Joined, 3},  {11, 47, Form::Date, 4},   {12, 91, Form::Date, 4},
            {13, 131, Form::Text, 4},   {14, 184, Form::Text, 4},  {15, 45, Form::Amount, 5},
            {16, 78, Form::Amount, 5},
        };
        const int ys[3][6] = {{25, 32, 45, 52, 65, 77}, {90, 98, 110, 119, 130, 142}, {154, 162, 174, 182, 195, 208}};
        for (int r = 0; r < 3; ++r) AddRow(t, r + 1, fields, std::vector<int>(ys[r], ys[r] + 6));
        return t;
    }();
    return table;
}

// Like the FN table but with seven lines, because field 11 has a line of its own between the
// address fields and the dates.
const Table& TableSE()
{
    static const Table table = [] {
        Table t;
        const std::vector<FieldColumn> fields = {
            {1, 47, Form::Joined, 0},   {2, 100, Form::Joined, 0}, {3, 152, Form::Date, 0},
            {4, 47, Form::Joined, 1},   {5, 145, Form::Text, 1},   {6, 160, Form::Text, 1},
            {7, 46, Form::Joined, 2},   {8, 115, Form::Joined, 2}, {9, 50, Form::Text, 3},
            {10, 70, Form::Joined, 3},  {11, 47, Form::Text, 4},   {12, 47, Form::Date, 5},
            {13, 93, Form::Date, 5},    {14, 140, Form::Text, 5},  {15, 45, Form::Amount, 6},
            {16, 92, Form::Amount, 6},
        };
        const int ys[3][7] = {{25, 32, 45, 52, 63, 74, 81}, {93, 101, 112, 121, 132, 143, 150},
                              {162, 171, 182, 191, 201, 212, 220}};
        for (int r = 0; r < 3; ++r) AddRow(t, r + 1, fields, std::vector<int>(ys[r], ys[r] + 7));
        // Row 2 would put field 13 at 143, beside field 12; it is set one millimetre lower, after
        // the loop so that the change stays.
        t[{2, 13}].y = 144;
        return t;
    }();
    return table;
}

const Table& TableTA()
{
    static const Table table = [] {
        Table t;
        // Each group is row, field, x, y. Rows 3, 4 and 5 have more than one column, so this table
        // is listed entry by entry instead of going through AddRow.
        const int keys[][4] = {{1, 1, 50, 28},   {2, 1, 50, 45},   {3, 1, 50, 61},   {3, 2, 101, 61},
                               {3, 3, 152, 61},  {4, 1, 50, 78},   {4, 2, 101, 78},  {5, 1, 50, 93},
                               {5, 2, 101, 93},  {6, 1, 50, 110},  {7, 1, 50, 125},  {8, 1, 50, 142},
                               {9, 1, 50, 159},  {10, 1, 50, 175}, {11, 1, 50, 191}};
        for (const auto& k : keys) t[{k[0], k[1]}] = Entry{k[2], k[3], Form::Count};
        return t;
    }();
    return table;
}

// One cell of a record after parsing. Row and field mean something only when numbered is true,
// because a failed conversion leaves 0 in them.
struct Slot {
    int row = 0;
    int field = 0;
    bool numbered = false;  // row and field read as three digits each
    QString value;
};

// Cuts a record into equal slots: two characters of code, three of row, three of field, then the
// value. "FE001010" followed by a padded 1500 gives row 1, field 10, value "1500". Empty slots are
// kept too, so neighbours in the result are neighbours in the record, which the joining in
// PrintQuadro relies on.
std::vector<Slot> RecordSlots(const QString& record)
{
    std::vector<Slot> slotList;
    for (int i = 0; i < communication_layout::kSlotsPerRecord; ++i) {
        const QString slot = RecordFieldText(record, communication_layout::kFirstSlotPosition +
                                                         i * communication_layout::kSlotLength,
                                             communication_layout::kSlotLength);
        Slot s;
        bool rowOk = false, fieldOk = false;
        const QString rowText = slot.mid(2, 3);
        const QString fieldText = slot.mid(5, 3);
        s.row = rowText.toInt(&rowOk);
        s.field = fieldText.toInt(&fieldOk);
        // The length test is needed as well as the conversion: a slot cut short by the end of the
        // line could still give a valid number from one or two digits.
        s.numbered = rowOk && fieldOk && rowText.size() == 3 && fieldText.size() == 3;
        // Trimming removes the padding, so the comparison with "1" for flags and the look for a
        // leading "+" see the bare value.
        s.value = slot.mid(8).trimmed();
        slotList.push_back(s);
    }
    return slotList;
}

// The heading of every quadro page: the tax code as stored and the module
// number over its boxes.
void PageHeading(PrintSurface& surface, const QString& record)
{
    Write(surface, 40, 10, RecordFieldText(record, 2, 16));
    // The module number directly follows the tax code: sixteen characters from position 2 reach
    // 17, and eight more start at 18.
    Write(surface, 153, 10, SpreadModuleNumber(RecordFieldText(record, 18, 8)));
}

// Prints one record on the current page, picture first and values after. The slots are taken in
// record order. With endPage the surface is left on a fresh page for the next record;
// secondPagePicture is the picture of an overflow sheet, and 0 means there is none.
void PrintQuadro(PrintSurface& surface, const QString& record, int picture, const Table& table, bool endPage,
                 int secondPagePicture = 0)
{
    DrawCommunicationPicture(surface, picture);
    PageHeading(surface, record);
    const std::vector<Slot> slotList = RecordSlots(record);
    bool secondPage = false;
    for (size_t i = 0; i < slotList.size(); ++i) {
        const Slot& s = slotList[i];
        // Slots without a readable row and field, such as blank ones at the end of a record, print
        // nothing.
        if (!s.numbered) continue;
        // The first slot of row 10 opens the overflow sheet, and secondPage stops its other fields
        // from opening more. Later slots stay on that sheet, so rows 1 to 9 have to come before
        // row 10 in the record. A record with nine rows or fewer stays on one page.
        if (secondPagePicture && !secondPage && s.row == 10) {
            secondPage = true;
            surface.NewPage();
            DrawCommunicationPicture(surface, secondPagePicture);
            PageHeading(surface, record);
        }
        const auto it = table.find({s.row, s.field});
        // A row or field the table doesn't place is skipped without a message.
        if (it == table.end()) continue;
        QString value = s.value;
        // A long text goes on in the next slot under the same field number, marked by a leading
        // "+". "ABCDEFGHIJKLMNOP" followed by "+QRS" prints as "ABCDEFGHIJKLMNOPQRS". At most one
        // continuation is added.
        if (it->second.form == Form::Joined && i + 1 < slotList.size()) {
            const Slot& next = slotList[i + 1];
            if (next.numbered && next.field == s.field && next.value.startsWith(QLatin1Char('+'))) {
                value += next.value.mid(1, communication_layout::kContinuationPart);
                // The continuation is used up here; otherwise the loop would print it again, with
                // its "+", at the place of the first part.
                ++i;
            }
        }
        Write(surface, it->second.x, it->second.y, FormValue(it->second.form, value));
    }
    if (endPage) surface.NewPage();
}

// A page picture: the form's page drawn as a frame with its title and, on
// the quadro pages, the labels of its rows.
struct PictureSpec {
    // An empty title marks an index that has no picture; DrawPicture tests it.
    QString title;
    QString subtitle;
    // Prefix of the row labels, as in "FE" for FE001.
    QString quadro;
    std::vector<int> rowYs;  // mm of each row's first line
    // Captions of the boxes, just above the values (mm).
    std::vector<std::tuple<double, double, QString>> labels = {};
};

PictureSpec PictureFor(int index)
{
    // Takes the smallest y among the fields of each row, which is the row's top line. For FE row 2
    // the heights are 50, 62 and 69, giving 50. The start value of 1000 lies below every height in
    // the tables, so the first entry found replaces it.
    auto rows = [](const Table& t, int lines) {
        std::vector<int> ys;
        for (int r = 1; r <= lines; ++r) {
            int y = 1000;
            for (const auto& [key, entry] : t)
                if (key.first == r) y = std::min(y, entry.y);
            ys.push_back(y);
        }
        return ys;
    };
    switch (index) {
    case 1:
        return {QStringLiteral("COMUNICAZIONE POLIVALENTE"),
                QStringLiteral("Informativa sul trattamento dei dati personali"), {}, {}};
    case 2:
        // The heights match those used by PrintFrontispiecePage, and x is equal or slightly to the
        // left of the value. Moving a value there means moving its caption here as well.
        return {QStringLiteral("COMUNICAZIONE POLIVALENTE"),
                QStringLiteral("Frontespizio"),
                {},
                {},
                {{113, 20, QStringLiteral("Codice fiscale")},
                 {120, 45, QStringLiteral("Anno di riferimento")},
                 {175, 45, QStringLiteral("Mese/trimestre")},
                 {48, 52, QStringLiteral("Ordinaria")},
                 {68, 52, QStringLiteral("Sostitutiva")},
                 {88, 52, QStringLiteral("Annullamento")},
                 {117, 52, QStringLiteral("Protocollo comunicazione")},
                 {168, 52, QStringLiteral("Protocollo documento")},
                 {73, 60, QStringLiteral("Dati aggregati")},
                 {166, 60, QStringLiteral("Dati analitici")},
                 {73, 77, QStringLiteral("FA")},
                 {118, 77, QStringLiteral("SA")},
                 {164, 77, QStringLiteral("BL")},
                 {73, 95, QStringLiteral("FE")},
                 {118, 95, QStringLiteral("FR")},
                 {164, 95, QStringLiteral("NE")},
                 {73, 102, QStringLiteral("NR")},
                 {118, 102, QStringLiteral("DF")},
                 {164, 102, QStringLiteral("FN")},
                 {73, 114, QStringLiteral("TU")},
                 {164, 114, QStringLiteral("SE")},
                 {40, 130, QStringLiteral("Partita IVA")},
                 {96, 130, QStringLiteral("Codice fiscale")},
                 {176, 130, QStringLiteral("Codice attivit\u00E0")},
                 {40, 138, QStringLiteral("Indirizzo di posta elettronica")},
                 {96, 138, QStringLiteral("Telefono")},
                 {40, 150, QStringLiteral("Cognome")},
                 {100, 150, QStringLiteral("Nome")},
                 {176, 150, QStringLiteral("Sesso M / F")},
                 {40, 159, QStringLiteral("Data di nascita")},
                 {81, 159, QStringLiteral("Comune o stato estero di nascita")},
                 {180, 159, QStringLiteral("Prov.")},
                 {40, 170, QStringLiteral("Denominazione")},
                 {40, 192, QStringLiteral("Dichiarante: codice fiscale")},
                 {179, 192, QStringLiteral("Carica")},
                 {80, 204, QStringLiteral("Data inizio procedura")},
                 {152, 204, QStringLiteral("Data fine procedura")},
                 {40, 215, QStringLiteral("Cognome")},
                 {100, 215, QStringLiteral("Nome")},
                 {177, 216, QStringLiteral("Sesso M / F")},
                 {40, 224, QStringLiteral("Data di nascita")},
                 {81, 224, QStringLiteral("Comune o stato estero di nascita")},
                 {179, 224, QStringLiteral("Prov.")},
                 {40, 235, QStringLiteral("Denominazione")},
                 {40, 252, QStringLiteral("Intermediario: codice fiscale")},
                 {135, 252, QStringLiteral("Impegno")},
                 {165, 252, QStringLiteral("N. iscrizione CAF")},
                 {65, 260, QStringLiteral("Data dell'impegno")}}};
    case 6:
        return {QStringLiteral("QUADRO FE"), QStringLiteral("Fatture emesse e documenti riepilogativi"),
                QStringLiteral("FE"), rows(TableFE(), 6)};
    case 7:
        return {QStringLiteral("QUADRO FR"), QStringLiteral("Fatture ricevute e documenti riepilogativi"),
                QStringLiteral("FR"), rows(TableFR(), 6)};
    // Nine rows only: the tenth belongs to the overflow sheet, picture 9.
    case 8:
        return {QStringLiteral("QUADRO NE"), QStringLiteral("Note di variazione emesse"), QStringLiteral("NE"),
                rows(TableNE(), 9)};
    case 9:
        // The single row at 25 is row 10, at the same height TableNE gives it.
        return {QStringLiteral("QUADRO NE"), QStringLiteral("Note di variazione emesse"), QStringLiteral("NE"),
                {25}};
    case 10:
        return {QStringLiteral("QUADRO NR"), QStringLiteral("Note di variazione ricevute"), QStringLiteral("NR"),
                rows(TableNR(), 10)};
    case 11:
        return {QStringLiteral("QUADRO DF"), QStringLiteral("Operazioni senza fattura"), QStringLiteral("DF"),
                rows(TableDF(), 10)};
    case 12:
        return {QStringLiteral("QUADRO FN"), QStringLiteral("Operazioni con soggetti non residenti"),
                QStringLiteral("FN"), rows(TableFN(), 3)};
    case 13:
        return {QStringLiteral("QUADRO SE"),
                QStringLiteral("Acquisti di servizi da non residenti e acquisti da operatori di San Marino"),
                QStringLiteral("SE"), rows(TableSE(), 3)};
    // No row heights are given, so this page gets its frame and titles but no row lines or labels.
    case 15:
        return {QStringLiteral("QUADRO TA"), QStringLiteral("Riepilogo"), {}, {}};
    default:
        return {};
    }
}

// Paints a form page in pixels from positions in sheet millimetres. An index without a title gives
// a null image. Text drawing with QPainter needs a running QGuiApplication.
QImage DrawPicture(int index)
{
    const PictureSpec spec = PictureFor(index);
    if (spec.title.isEmpty()) return {};
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Converts sheet millimetres to picture pixels: 8 mm is about 39.3 pixels. The one-twip shift
    // of the picture's corner is left out, being less than a tenth of a pixel.
    const auto px = [](double mm) { return mm / kPictureScale; };
    const QColor ink(90, 110, 140);
    p.setPen(QPen(ink, 2));
    p.drawRect(QRectF(px(8), px(1), px(190), px(280)));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(px(10), px(3), px(120), px(6)), Qt::AlignLeft | Qt::AlignVCenter, spec.title);
    font.setBold(false);
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(QRectF(px(10), px(14), px(180), px(4)), Qt::AlignLeft | Qt::AlignVCenter, spec.subtitle);
    font.setPixelSize(10);
    p.setFont(font);
    // A caption box starts 3.5 mm above the value's y and is 3.2 mm high, so it ends 0.3 mm above
    // it. For y 52 it runs from 48.5 to 51.7.
    for (const auto& [x, y, label] : spec.labels)
        p.drawText(QRectF(px(x), px(y - 3.5), px(80), px(3.2)), Qt::AlignLeft | Qt::AlignVCenter, label);
    p.setPen(QPen(ink, 1));
    for (size_t r = 0; r < spec.rowYs.size(); ++r) {
        // The separating line lies 2 mm above the row's first line and the label box begins 1 mm
        // below it. For FE row 1, at 21, these are 19 and 20.
        const double y = spec.rowYs[r] - 2;
        p.drawLine(QPointF(px(8), px(y)), QPointF(px(198), px(y)));
        // Picture 9 holds just one row, which must read NE010 and not NE001; the other pictures
        // number from 1.
        const int number = index == 9 ? 10 : int(r) + 1;
        p.drawText(QRectF(px(10), px(y + 1), px(30), px(5)), Qt::AlignLeft | Qt::AlignVCenter,
                   spec.quadro + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')));
    }
    return image;
}

}  // namespace
}  // namespace communication_print

namespace cp = communication_print;

namespace {
// No communication file comes near it (a few hundred bytes a line).
constexpr qint64 kCommunicationFileLimit = qint64(256) << 20;
}  // namespace

// Has three results: exists false for an empty path or a missing file, exists true with an error
// when the file can't be read or passes the size limit, and exists true with the lines. Callers
// must look at the error before using the lines.
CommunicationFileLines ReadCommunicationFileLines(const QString& path)
{
    CommunicationFileLines out;
    if (path.isEmpty()) return out;
    // Read once, through the door, on the descriptor it opened: what stands
    // under the name is looked at and read in one opening, a FIFO or a link
    // put there meanwhile answered at once, never waited on nor followed.
    QByteArray bytes;
    DoorRefusal why;
    if (!ReadAnyFile(path, &bytes, kCommunicationFileLimit, &why)) {
        // A missing file isn't an error here. Other refusals set exists, so that the caller shows
        // their text instead of treating the file as absent.
        if (why.fault == DoorFault::Missing) return out;
        out.exists = true;
        out.error = DoorRefusalText(why, path);
        return out;
    }
    out.exists = true;
    // Windows-1252 uses one byte for each character, so fixed positions in a record stay right
    // after accented letters too.
    const QString text = DecodeWindows1252(bytes);
    // The pair comes first in the pattern so that it counts as one line end. Tried the other way
    // round, "A\r\nB" would give an empty line between A and B and shift the records.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // A line end after the last record leaves an empty string at the end of the split. One is
    // removed, and an empty file therefore yields no lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    out.lines.assign(lines.begin(), lines.end());
    return out;
}

// Both marks must match exactly. A first line that ends before position 532 can't pass.
bool CommunicationHeaderValid(const QString& firstLine)
{
    return RecordFieldText(firstLine, 16, 5) == QLatin1String("NSP00") &&
           RecordFieldText(firstLine, 530, 3) == QLatin1String("F10");
}

// Fifteen gaps for sixteen characters, 24 blanks in all, so the result is 40 characters long. An
// eleven-digit number fills the first eleven boxes and leaves the last five blank.
QString SpreadCodeOverBoxes(const QString& text)
{
    return cp::Spread(text, 16, {2, 2, 1, 1, 2, 1, 2, 2, 2, 1, 1, 2, 2, 1, 2});
}

// Expects eight digits, day, month and year: "31122023" becomes 31, four blanks, 12, four blanks,
// 2023. An empty text gives eight blanks.
QString SpreadDateOverBoxes(const QString& text)
{
    return text.mid(0, 2) + QString(4, QLatin1Char(' ')) + text.mid(2, 2) + QString(4, QLatin1Char(' ')) + text.right(4);
}

// The same split with three blanks in each gap, 14 characters in all, for the tighter DF column.
QString SpreadDateOverNarrowBoxes(const QString& text)
{
    return text.mid(0, 2) + QString(3, QLatin1Char(' ')) + text.mid(2, 2) + QString(3, QLatin1Char(' ')) + text.right(4);
}

QString SpreadModuleNumber(const QString& text)
{
    return cp::Spread(text, 8, {2, 2, 1, 1, 2, 1, 2});
}

// Draws a picture at its first request and returns the kept one afterwards, so a file with many
// records of one quadro paints its page once. Null images are kept as well. The map has no lock,
// so calls must come from a single thread.
QImage CommunicationPagePicture(int index)
{
    static std::map<int, QImage> cache;
    const auto it = cache.find(index);
    if (it != cache.end()) return it->second;
    const QImage image = cp::DrawPicture(index);
    cache[index] = image;
    return image;
}

// The page functions call this before writing any value on the page. The size is given in
// millimetres, so the picture's pixel count doesn't decide how large it prints.
void DrawCommunicationPicture(PrintSurface& surface, int index)
{
    PagePictureItem item;
    item.x = cp::kTwipMm;
    item.y = cp::kTwipMm;
    item.width = cp::kPictureWidth * cp::kPictureScale;
    item.height = cp::kPictureHeight * cp::kPictureScale;
    item.image = CommunicationPagePicture(index);
    surface.AddItem(std::move(item));
}

// Prints record B from fixed positions rather than slots, so it doesn't use the tables. The small
// functions below decide when a field stays blank.
void PrintFrontispiecePage(PrintSurface& surface, const QString& record)
{
    const auto field = [&](int position, int width) { return RecordFieldText(record, position, width); };
    const auto trimmed = [&](int position, int width) { return field(position, width).trimmed(); };
    const auto mark = [&](int position) { return field(position, 1) == QLatin1String("1") ? QStringLiteral("X") : QString(); };
    // A field that is all zeros or blanks prints as empty; otherwise it is printed as stored,
    // leading zeros included.
    const auto protocol = [&](int position, int width) {
        return cp::LeadingNumber(field(position, width)) == 0 ? QString() : field(position, width);
    };
    // The test keeps a zero-filled date from being printed as 00 00 0000.
    const auto date = [&](double x, double y, int position) {
        if (cp::LeadingNumber(field(position, 8)) > 0) cp::Write(surface, x, y, SpreadDateOverBoxes(field(position, 8)));
    };
    // M and F have separate boxes, so the letter chooses the x of one mark; any other letter
    // leaves both boxes empty.
    const auto sex = [&](double xm, double xf, double y, int position) {
        const QString s = field(position, 1);
        if (s == QLatin1String("M")) cp::Write(surface, xm, y, QStringLiteral("X"));
        if (s == QLatin1String("F")) cp::Write(surface, xf, y, QStringLiteral("X"));
    };

    DrawCommunicationPicture(surface, 2);
    // The code at the head of the page has its own sequence of gaps, different from
    // SpreadCodeOverBoxes though the total is also 40 characters.
    cp::Write(surface, 113, 20, cp::Spread(field(2, 16), 16, {2, 2, 1, 2, 2, 1, 2, 2, 1, 2, 1, 1, 2, 2, 1}));
    cp::Write(surface, 50, 52, mark(90));
    cp::Write(surface, 70, 52, mark(91));
    cp::Write(surface, 90, 52, mark(92));
    cp::Write(surface, 117, 52, protocol(93, 17));
    cp::Write(surface, 168, 52, protocol(110, 6));
    cp::Write(surface, 75, 60, mark(116));
    cp::Write(surface, 168, 60, mark(117));
    cp::Write(surface, 75, 77, mark(118));
    cp::Write(surface, 120, 77, mark(119));
    cp::Write(surface, 166, 77, mark(120));
    cp::Write(surface, 75, 95, mark(121));
    cp::Write(surface, 120, 95, mark(122));
    cp::Write(surface, 166, 95, mark(123));
    cp::Write(surface, 75, 102, mark(124));
    cp::Write(surface, 120, 102, mark(125));
    cp::Write(surface, 166, 102, mark(126));
    // The order on the sheet differs from the record here: position 128 goes to the left box and
    // 127 to the right one, matching the TU and SE captions.
    cp::Write(surface, 75, 114, mark(128));
    cp::Write(surface, 166, 114, mark(127));
    cp::Write(surface, 40, 130, SpreadCodeOverBoxes(field(130, 11)));
    cp::Write(surface, 96, 130, SpreadCodeOverBoxes(field(2, 16)));
    cp::Write(surface, 176, 130, field(141, 6));
    cp::Write(surface, 96, 138, trimmed(147, 12));
    cp::Write(surface, 40, 138, trimmed(171, 50));
    cp::Write(surface, 40, 150, trimmed(221, 24));
    cp::Write(surface, 100, 150, trimmed(245, 20));
    sex(176, 185, 150, 265);
    date(40, 159, 266);
    cp::Write(surface, 81, 159, trimmed(274, 40));
    cp::Write(surface, 180, 159, trimmed(314, 2));
    cp::Write(surface, 40, 170, trimmed(316, 60));
    cp::Write(surface, 120, 45, trimmed(376, 4));
    cp::Write(surface, 175, 45, trimmed(380, 2));
    cp::Write(surface, 40, 192, SpreadCodeOverBoxes(field(382, 16)));
    // Numeric fields are tested before writing, so a zero-filled one leaves its box empty instead
    // of showing zeros.
    if (cp::LeadingNumber(field(398, 2)) > 0) cp::Write(surface, 179, 192, field(398, 2));
    date(80, 204, 400);
    date(152, 204, 408);
    cp::Write(surface, 40, 215, trimmed(416, 24));
    cp::Write(surface, 100, 215, trimmed(440, 20));
    sex(177, 186, 216, 460);
    date(40, 224, 461);
    cp::Write(surface, 81, 224, trimmed(469, 40));
    cp::Write(surface, 179, 224, trimmed(509, 2));
    cp::Write(surface, 40, 235, trimmed(511, 60));
    cp::Write(surface, 40, 252, SpreadCodeOverBoxes(field(571, 16)));
    if (cp::LeadingNumber(field(587, 5)) > 0) cp::Write(surface, 165, 252, trimmed(587, 5));
    if (cp::LeadingNumber(field(592, 1)) > 0) cp::Write(surface, 135, 252, trimmed(592, 1));
    date(65, 260, 594);
    // PrintQuadro draws on the current page without opening one first, so the next record needs
    // this fresh page.
    surface.NewPage();
}

// The picture number and the table belong together: picture 6 draws its row lines from TableFE.
// The same pairing holds for the printers that follow.
void PrintQuadroFE(PrintSurface& surface, const QString& record)
{
    cp::PrintQuadro(surface, record, 6, cp::TableFE(), true);
}

void PrintQuadroFR(PrintSurface& surface, const QString& record)
{
    cp::PrintQuadro(surface, record, 7, cp::TableFR(), true);
}

// The last argument is the picture for row 10, which gets a sheet of its own.
void PrintQuadroNE(PrintSurface& surface, const QString& record)
{
    cp::PrintQuadro(surface, record, 8, cp::TableNE(), true, 9);
}

void PrintQuadroNR(PrintSurface& surface, const QString& record)
{
    cp::PrintQuadro(surface, record, 10, cp::TableNR(), true);
}

void PrintQuadroDF(PrintSurface& surface, const QString& record)
{
    cp::PrintQuadro(surface, record, 11, cp::TableDF(), true);
}

void PrintQuadroFN(PrintSurface& surface, const QString& record)
{
    cp::PrintQuadro(surface, record, 12, cp::TableFN(), true);
}

void PrintQuadroSE(PrintSurface& surface, const QString& record)
{
    cp::PrintQuadro(surface, record, 13, cp::TableSE(), true);
}

// Passes false, so no new page is begun after the summary.
void PrintQuadroTA(PrintSurface& surface, const QString& record)
{
    cp::PrintQuadro(surface, record, 15, cp::TableTA(), false);
}

// An empty path or a missing file returns the outcome as first created, without a message. Other
// early returns set a kind and a text. The file is read and its header checked before the surface
// is touched, so a wrong file starts no document.
CommunicationPrintOutcome ComposeCommunicationPrint(PrintSurface& surface, const QString& path, bool preview)
{
    CommunicationPrintOutcome outcome;
    if (path.isEmpty()) return outcome;
    const CommunicationFileLines file = ReadCommunicationFileLines(path);
    if (!file.exists) return outcome;
    if (!file.error.isEmpty()) {
        outcome.kind = CommunicationPrintOutcome::Failure;
        outcome.message = file.error;
        return outcome;
    }
    // The emptiness test must come first, because front() on an empty list is undefined.
    if (file.lines.empty() || !CommunicationHeaderValid(file.lines.front())) {
        outcome.kind = CommunicationPrintOutcome::Invalid;
        outcome.message = QStringLiteral("Il file non è valido");
        return outcome;
    }
    surface.SetPreview(preview);
    surface.SetOrientation(0);
    // With zero margins, the millimetres in the tables count from the edge of the sheet.
    surface.SetLeftMargin(QStringLiteral("0mm"));
    surface.SetTopMargin(QStringLiteral("0mm"));
    surface.StartDoc();
    surface.SetDocumentTitle(QStringLiteral("Comunicazione operazioni IVA ") + QFileInfo(path).fileName());
    // The blanks added by Spread and RightIn line up with the boxes only in a fixed-pitch font. At
    // 9 points a Courier New character is about 1.9 mm wide, so another font or size would move
    // the digits out of their boxes.
    surface.SetFontName(QStringLiteral("COURIER NEW"));
    surface.SetFontSize(9);
    surface.SetBold(false);
    DrawCommunicationPicture(surface, 1);
    surface.NewPage();
    // The second line is read next, so a file holding just its header must stop here.
    if (file.lines.size() < 2) {
        outcome.kind = CommunicationPrintOutcome::Failure;
        outcome.message = QStringLiteral("Lettura oltre la fine del file");
        return outcome;
    }
    if (!file.lines[1].startsWith(QLatin1Char('B'))) {
        outcome.kind = CommunicationPrintOutcome::Invalid;
        outcome.message = QStringLiteral("Il file non è valido, manca record B");
        return outcome;
    }
    PrintFrontispiecePage(surface, file.lines[1]);
    // Starts at the third line, after the header and record B. Lines that begin with neither D nor
    // E add nothing to the print.
    for (size_t i = 2; i < file.lines.size(); ++i) {
        const QString& line = file.lines[i];
        if (line.startsWith(QLatin1Char('D'))) {
            // The first slot's code chooses the printer for the whole line, and PrintQuadro
            // doesn't look at the code of the other slots. A record must therefore hold a single
            // quadro; one whose code isn't listed below prints no page.
            const QString code = RecordFieldText(line, communication_layout::kFirstSlotPosition, 2);
            if (code == QLatin1String("FE")) PrintQuadroFE(surface, line);
            else if (code == QLatin1String("FR")) PrintQuadroFR(surface, line);
            else if (code == QLatin1String("NE")) PrintQuadroNE(surface, line);
            else if (code == QLatin1String("NR")) PrintQuadroNR(surface, line);
            else if (code == QLatin1String("DF")) PrintQuadroDF(surface, line);
            else if (code == QLatin1String("FN")) PrintQuadroFN(surface, line);
            else if (code == QLatin1String("SE")) PrintQuadroSE(surface, line);
        } else if (line.startsWith(QLatin1Char('E'))) {
            PrintQuadroTA(surface, line);
        }
    }
    surface.EndDoc();
    outcome.kind = CommunicationPrintOutcome::Composed;
    return outcome;
}

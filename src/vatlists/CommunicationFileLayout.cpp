/*
 * Turns values and list cells into the fixed-width Windows-1252 bytes of the communication file.
 * One kind of table describes a record as adjoining fields, which BuildFixedRecord fills from
 * named values; the other maps the columns of a list to numbered fields, which CommunicationSlots
 * turns into coded slots, one cell at a time. Text is reduced by CommunicationFileText before it
 * is encoded, so one character becomes one byte and widths hold for both. CloseCommunicationRecord
 * comes last, once a record's bytes are joined. The tables are built on first use and shared from
 * then on.
 */
#include "vatlists/CommunicationFileLayout.h"

#include "platform/Rtf.h"

#include <QRegularExpression>

namespace communication_file_layout {
namespace {

using F = RecordFill;

// Windows-1252 of a text already reduced by CommunicationFileText.
QByteArray LayoutBytes(const QString& text)
{
    return EncodeWindows1252(CommunicationFileText(text));
}

// Gives exactly `width` bytes: a longer value loses its tail, a shorter one gets trailing blanks.
// With width 5, "AB" gains three blanks and "ABCDEFG" becomes "ABCDE".
QByteArray LeftAligned(const QByteArray& bytes, int width)
{
    QByteArray out = bytes.left(width);
    out.append(QByteArray(width - out.size(), ' '));
    return out;
}

// Gives exactly `width` bytes, but a longer value keeps its last bytes, not its first. With width
// 6 and pad '0', "42" becomes "000042" and "1234567" becomes "234567". A caller that wants the
// leading characters kept must cut the value beforehand.
QByteArray RightAligned(const QByteArray& bytes, int width, char pad)
{
    QByteArray out = bytes.size() > width ? bytes.right(width) : bytes;
    out.prepend(QByteArray(width - out.size(), pad));
    return out;
}

// The code is padded or cut to its fixed length, but the value is appended as it comes. It must
// already be kSlotValueLength bytes wide, or every slot after it in the record would shift.
QByteArray SlotValue(const QString& code, const QByteArray& value16)
{
    QByteArray out = EncodeWindows1252(code).left(communication_layout::kSlotCodeLength);
    out.append(QByteArray(communication_layout::kSlotCodeLength - out.size(), ' '));
    out.append(value16);
    return out;
}

}  // namespace
}  // namespace communication_file_layout

namespace cfl = communication_file_layout;

// The widths add up to 1,897 bytes, which leaves room for the three closing bytes of a 1,900-byte
// record. Changing one width means adjusting another field and the positions that follow.
const std::vector<RecordField>& CommunicationRecordALayout()
{
    static const std::vector<RecordField> layout = {
        {"tipo", 1, 1, RecordFill::Constant, "A"},
        {"", 2, 14, RecordFill::Blanks},
        {"fornitura", 16, 5, RecordFill::Constant, "NSP00"},
        {"tipoFornitore", 21, 2, RecordFill::LeftText},
        {"codiceFornitore", 23, 16, RecordFill::LeftText},
        {"", 39, 483, RecordFill::Blanks},
        {"", 522, 4, RecordFill::Constant, "0000"},
        {"", 526, 4, RecordFill::Constant, "0000"},
        {"", 530, 3, RecordFill::Constant, "F10"},
        {"", 533, 1365, RecordFill::Blanks},
    };
    return layout;
}

// Each position is the previous one plus its width: "denominazione" at 316 with width 60 puts
// "anno" at 376. The last string of an entry is written when its key is absent, so a missing
// "dataNascita" gives "00000000". A key present with an empty text gives blanks instead, so leave
// the key out to get the zeros.
const std::vector<RecordField>& CommunicationRecordBLayout()
{
    static const std::vector<RecordField> layout = {
        {"tipo", 1, 1, RecordFill::Constant, "B"},
        {"codiceFiscale", 2, 16, RecordFill::LeftText},
        {"modulo", 18, 8, RecordFill::Constant, "00000001"},
        {"", 26, 64, RecordFill::Blanks},
        {"ordinaria", 90, 1, RecordFill::LeftText, "", "0"},
        {"sostitutiva", 91, 1, RecordFill::LeftText, "", "0"},
        {"annullamento", 92, 1, RecordFill::Constant, "0"},
        {"protocolloComunicazione", 93, 17, RecordFill::RightNumber},
        {"protocolloDocumento", 110, 6, RecordFill::RightNumber},
        {"datiAggregati", 116, 1, RecordFill::Constant, "0"},
        {"datiAnalitici", 117, 1, RecordFill::Constant, "1"},
        {"quadriAggregati", 118, 3, RecordFill::Constant, "000"},
        {"quadri", 121, 7, RecordFill::LeftText, "", "0000000"},
        {"quadroTU", 128, 1, RecordFill::Constant, "0"},
        {"", 129, 1, RecordFill::Constant, "1"},
        {"partitaIva", 130, 11, RecordFill::LeftText},
        {"attivita", 141, 6, RecordFill::LeftText},
        {"telefono", 147, 12, RecordFill::LeftText},
        {"fax", 159, 12, RecordFill::Blanks},
        {"email", 171, 50, RecordFill::LeftText},
        {"cognome", 221, 24, RecordFill::LeftText},
        {"nome", 245, 20, RecordFill::LeftText},
        {"sesso", 265, 1, RecordFill::LeftText},
        {"dataNascita", 266, 8, RecordFill::LeftText, "", "00000000"},
        {"comuneNascita", 274, 40, RecordFill::LeftText},
        {"provinciaNascita", 314, 2, RecordFill::LeftText},
        {"denominazione", 316, 60, RecordFill::LeftText},
        {"anno", 376, 4, RecordFill::LeftText},
        {"mese", 380, 2, RecordFill::Blanks},
        {"dichiaranteCodiceFiscale", 382, 16, RecordFill::LeftText},
        {"dichiaranteCarica", 398, 2, RecordFill::LeftText, "", "00"},
        {"dichiaranteInizio", 400, 8, RecordFill::LeftText, "", "00000000"},
        {"dichiaranteFine", 408, 8, RecordFill::LeftText, "", "00000000"},
        {"dichiaranteCognome", 416, 24, RecordFill::LeftText},
        {"dichiaranteNome", 440, 20, RecordFill::LeftText},
        {"dichiaranteSesso", 460, 1, RecordFill::LeftText},
        {"dichiaranteNascita", 461, 8, RecordFill::LeftText, "", "00000000"},
        {"dichiaranteComune", 469, 40, RecordFill::LeftText},
        {"dichiaranteProvincia", 509, 2, RecordFill::LeftText},
        {"dichiaranteDenominazione", 511, 60, RecordFill::LeftText},
        {"intermediario", 571, 16, RecordFill::LeftText},
        {"numeroCaf", 587, 5, RecordFill::LeftText, "", "00000"},
        {"impegno", 592, 1, RecordFill::LeftText, "", "0"},
        {"", 593, 1, RecordFill::Blanks},
        {"dataImpegno", 594, 8, RecordFill::LeftText, "", "00000000"},
        {"", 602, 1296, RecordFill::Blanks},
    };
    return layout;
}

// Only "recordD" varies here; it is padded with zeros in front, so 12 D records read "000000012".
const std::vector<RecordField>& CommunicationRecordZLayout()
{
    static const std::vector<RecordField> layout = {
        {"tipo", 1, 1, RecordFill::Constant, "Z"},
        {"", 2, 14, RecordFill::Blanks},
        {"", 16, 9, RecordFill::Constant, "000000001"},
        {"", 25, 9, RecordFill::Constant, "000000000"},
        {"recordD", 34, 9, RecordFill::RightNumber},
        {"", 43, 9, RecordFill::Constant, "000000001"},
        {"", 52, 1846, RecordFill::Blanks},
    };
    return layout;
}

// Covers bytes 1 to 89 only, so the record needs more data or the padding of
// CloseCommunicationRecord to reach full length. The type is a supplied value, not a constant, so
// the caller must pass "tipo" or the first byte is blank.
const std::vector<RecordField>& CommunicationDetailHeaderLayout()
{
    static const std::vector<RecordField> layout = {
        {"tipo", 1, 1, RecordFill::LeftText},
        {"codiceFiscale", 2, 16, RecordFill::LeftText},
        {"modulo", 18, 8, RecordFill::RightNumber},
        {"", 26, 64, RecordFill::Blanks},
    };
    return layout;
}

// Answers one character for each code point, each of which Windows-1252 can hold in one byte.
// Control characters, line breaks and tabs included, become blanks, as a CR or LF inside a field
// would break the record. Anything that cannot be encoded becomes '?'.
QString CommunicationFileText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Walking code points rather than QChars makes a surrogate pair count once: an emoji gives one
    // '?', not two.
    for (const char32_t cp : text.toUcs4()) {
        if (cp < 0x20 || cp == 0x7F) {
            out.append(QLatin1Char(' '));
            continue;
        }
        const QString one = cp > 0xFFFF ? QString() : QString(QChar(char16_t(cp)));
        // The '\0' replacement marks a character with no Windows-1252 byte, which a '?'
        // replacement could not tell from a real question mark.
        const QByteArray b = one.isEmpty() ? QByteArray() : EncodeWindows1252(one, '\0');
        // The five bytes listed are the ones Windows-1252 leaves unassigned, so they are refused
        // even if the encoder yields them.
        if (b.size() == 1 && b[0] != '\0' && b[0] != char(0x81) && b[0] != char(0x8D) &&
            b[0] != char(0x8F) && b[0] != char(0x90) && b[0] != char(0x9D))
            out.append(one);
        else
            out.append(QLatin1Char('?'));
    }
    return out;
}

// Fields are appended in table order by width alone; the position in the table is not read here,
// so a gap or overlap in a layout would move every later field. A key in `values` that matches no
// field name is ignored without a message.
QByteArray BuildFixedRecord(const std::vector<RecordField>& layout,
                            const std::map<QString, QString>& values)
{
    QByteArray out;
    out.reserve(communication_layout::kDataLength);
    for (const RecordField& f : layout) {
        const auto it = values.find(QString::fromLatin1(f.name));
        // Unnamed fields never take a value, even if the map holds an empty key.
        const bool given = it != values.end() && f.name[0] != '\0';
        switch (f.fill) {
        case RecordFill::Constant:
            out.append(cfl::LeftAligned(QByteArray(f.constant), f.width));
            break;
        case RecordFill::Blanks:
            out.append(QByteArray(f.width, ' '));
            break;
        case RecordFill::LeftText:
            out.append(cfl::LeftAligned(given ? cfl::LayoutBytes(it->second) : QByteArray(f.missing), f.width));
            break;
        case RecordFill::RightNumber:
            // A number given as empty text becomes all zeros, unlike a text field, which becomes
            // blanks. One that is too long loses its leading digits, so its length must be checked
            // before.
            out.append(cfl::RightAligned(given ? cfl::LayoutBytes(it->second) : QByteArray(f.missing), f.width, '0'));
            break;
        }
    }
    return out;
}

// Positions count from 1, as in the layout tables: position 16 with width 5 on a record A gives
// "NSP00". A position outside the line gives an empty text, and a line that ends inside the field
// gives only the part present.
QString RecordFieldText(const QString& line, int position, int width)
{
    if (position < 1 || position > line.size()) return QString();
    return line.mid(position - 1, width);
}

// Pads with blanks before adding the terminator, so the "A" falls on the same column in every
// record. Data longer than kDataLength is cut, so the caller must start a new record before that
// point.
QByteArray CloseCommunicationRecord(QByteArray data)
{
    data = cfl::LeftAligned(data, communication_layout::kDataLength);
    data.append("A\r\n");
    return data;
}

// Each entry gives the field number in the file, the column of the list it is read from, how the
// value is written and when. Columns follow the cells of CommunicationListCells, where 0 is the
// row's caption. One column may feed two fields: in "FE", column 5 gives the amount in field 10
// and the limit flag in field 12. In "FR", column 1 gives either the text of field 1 or the flag
// of field 2, never both.
const std::vector<QuadroLayout>& CommunicationQuadri()
{
    using K = SlotKind;
    using W = SlotWhen;
    // Fields 001 to 010 of the two quadri of non-resident parties.
    const std::vector<QuadroField> nonResident = {
        {1, 4, K::LongText, W::NotEmpty},    {2, 5, K::LongText, W::NotEmpty},
        {3, 6, K::Date, W::NotEmpty},        {4, 7, K::LongText, W::NotEmpty},
        {5, 8, K::UpperText, W::NotEmpty},   {6, 9, K::UpperNumber, W::NotEmpty},
        {7, 0, K::LongText, W::NotEmpty},    {8, 2, K::LongText, W::NotEmpty},
        {9, 3, K::UpperNumber, W::NotEmpty}, {10, 1, K::LongText, W::NotEmpty},
    };
    // Copies the ten shared fields and adds those particular to one quadro. The numbering and
    // columns of the two tails differ: the date in column 10 is field 12 in "FN", while the date
    // in column 11 is field 13 in "SE".
    auto withTail = [&](std::vector<QuadroField> tail) {
        std::vector<QuadroField> out = nonResident;
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    static const std::vector<QuadroLayout> quadri = {
        {QStringLiteral("FE"), 6,
         {{1, 1, K::Text, W::NotEmpty},
          {2, 2, K::UpperText, W::NotEmpty},
          {4, 7, K::Flag, W::HoldsX},
          {5, 9, K::CodeLetter, W::NotEmpty},
          {6, 8, K::Flag, W::HoldsX},
          {8, 3, K::Date, W::NotEmpty},
          {9, 4, K::Text, W::NotEmpty},
          {10, 5, K::Number, W::NotEmpty},
          {11, 6, K::Number, W::NotEmpty},
          {12, 5, K::AmountLimitFlag, W::AboveLimit}}},
        {QStringLiteral("FR"), 6,
         {{1, 1, K::Text, W::NotSummary},
          {2, 1, K::Flag, W::Summary},
          {4, 2, K::Date, W::NotEmpty},
          {5, 5, K::Flag, W::HoldsX},
          {6, 6, K::Flag, W::HoldsX},
          {7, 7, K::Flag, W::HoldsX},
          {8, 3, K::Number, W::NotEmpty},
          {9, 4, K::Number, W::NotEmpty},
          {10, 3, K::AmountLimitFlag, W::AboveLimit}}},
        {QStringLiteral("NE"), 10,
         {{1, 1, K::Text, W::NotEmpty},
          {2, 2, K::UpperText, W::NotEmpty},
          {4, 3, K::Date, W::NotEmpty},
          {5, 4, K::Text, W::NotEmpty},
          {6, 5, K::Number, W::NotEmpty},
          {7, 6, K::Number, W::NotEmpty},
          {8, 5, K::AmountLimitFlag, W::AboveLimit}}},
        {QStringLiteral("NR"), 10,
         {{1, 1, K::Text, W::NotEmpty},
          {3, 2, K::Date, W::NotEmpty},
          {4, 3, K::Number, W::NotEmpty},
          {5, 4, K::Number, W::NotEmpty},
          {6, 3, K::AmountLimitFlag, W::AboveLimit}}},
        {QStringLiteral("DF"), 10,
         {{1, 1, K::UpperText, W::NotEmpty},
          {2, 2, K::Date, W::NotEmpty},
          {3, 3, K::Number, W::NotEmpty},
          {4, 4, K::CodeLetter, W::NotEmpty},
          {5, 3, K::AmountLimitFlag, W::AboveLimit}}},
        {QStringLiteral("FN"), 3,
         withTail({{12, 10, K::Date, W::NotEmpty},
                   {13, 11, K::UpperText, W::NotEmpty},
                   {14, 14, K::CodeLetter, W::NotEmpty},
                   {15, 12, K::Number, W::NotEmpty},
                   {16, 13, K::Number, W::NotEmpty},
                   {17, 12, K::AmountLimitFlag, W::AboveLimit}})},
        {QStringLiteral("SE"), 3,
         withTail({{11, 10, K::UpperText, W::NotEmpty},
                   {13, 11, K::Date, W::NotEmpty},
                   {14, 12, K::UpperText, W::NotEmpty},
                   {15, 13, K::Number, W::NotEmpty},
                   {16, 14, K::Number, W::NotEmpty},
                   {17, 13, K::AmountLimitFlag, W::AboveLimit}})},
    };
    return quadri;
}

// Row 1, field 12 of "FE" gives "FE001012". The zeros set a minimum width only, so row and field
// must stay within 999 to keep the code's length.
QString CommunicationSlotCode(const QString& quadro, int row, int field)
{
    return quadro + QStringLiteral("%1").arg(row, 3, 10, QLatin1Char('0')) +
           QStringLiteral("%1").arg(field, 3, 10, QLatin1Char('0'));
}

// Reads the number at the start of the text and ignores what follows; only a point counts as the
// decimal mark. "12.50 EUR" gives 12.5, "12,50" gives 12, and a text that does not start with a
// number gives 0.
double CommunicationAmountValue(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?\\s*(?:\\d+(?:\\.\\d*)?|\\.\\d+))"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch()) return 0;
    QString digits = m.captured(1);
    digits.remove(QLatin1Char(' '));
    return digits.toDouble();
}

// Drops the minus sign from a zero: "-0,00" becomes "0,00", while "-0,50" stays as it is. The
// length test keeps a lone "-" from turning into an empty text.
QString CommunicationAmountText(const QString& text)
{
    const QString t = text.trimmed();
    static const QRegularExpression negativeZero(QStringLiteral("^-\\s*0*(?:[.,]0*)?$"));
    if (t.size() > 1 && negativeZero.match(t).hasMatch()) return t.mid(1).trimmed();
    return t;
}

// Answers no slot when the field's condition is not met, one as a rule, and two for a long text
// that needs a continuation. The first switch settles the condition and, for the flag cases, the
// value as well; only NotEmpty and NotSummary go on to the second, which formats the text.
std::vector<QByteArray> CommunicationSlots(const QString& slotCode, const QuadroField& field,
                                           const QString& cell)
{
    const int w = communication_layout::kSlotValueLength;
    const QString t = CommunicationFileText(cell).trimmed();
    // A flag is a "1" in the last byte of the value, with blanks before it.
    const QByteArray flag = QByteArray(w - 1, ' ') + '1';
    switch (field.when) {
    case SlotWhen::NotEmpty:
        if (t.isEmpty()) return {};
        break;
    case SlotWhen::HoldsX:
        // The match is exact after trimming: a lowercase "x" gives no slot.
        return t == QLatin1String("X") ? std::vector<QByteArray>{cfl::SlotValue(slotCode, flag)}
                                       : std::vector<QByteArray>{};
    case SlotWhen::NotSummary:
        if (t.isEmpty() || t == QLatin1String("RIEPILOGATIVO")) return {};
        break;
    case SlotWhen::Summary:
        return t == QLatin1String("RIEPILOGATIVO") ? std::vector<QByteArray>{cfl::SlotValue(slotCode, flag)}
                                                   : std::vector<QByteArray>{};
    case SlotWhen::AboveLimit:
        // The amount must exceed the limit; one equal to it gives no flag.
        return CommunicationAmountValue(cell) > communication_layout::kAmountLimit
                   ? std::vector<QByteArray>{cfl::SlotValue(slotCode, flag)}
                   : std::vector<QByteArray>{};
    }
    switch (field.kind) {
    case SlotKind::Text:
        return {cfl::SlotValue(slotCode, cfl::LeftAligned(EncodeWindows1252(t), w))};
    case SlotKind::UpperText:
        // Uppercasing can bring back characters the file cannot hold: the micro sign becomes a
        // Greek capital letter outside Windows-1252. The text is therefore reduced a second time
        // by LayoutBytes.
        return {cfl::SlotValue(slotCode, cfl::LeftAligned(cfl::LayoutBytes(t.toUpper()), w))};
    case SlotKind::LongText: {
        QString upper = CommunicationFileText(t.toUpper());
        // Names in the lists hold an ampersand doubled.
        if (field.column == 0) upper.replace(QStringLiteral("&&"), QStringLiteral("&"));
        const QByteArray bytes = EncodeWindows1252(upper);
        std::vector<QByteArray> out = {cfl::SlotValue(slotCode, cfl::LeftAligned(bytes.left(communication_layout::kLongTextPart), w))};
        // The rest goes into a second slot with the same code, marked by a leading "+". What
        // exceeds both parts is dropped.
        if (bytes.size() > communication_layout::kLongTextPart)
            out.push_back(cfl::SlotValue(slotCode,
                                    cfl::LeftAligned('+' + bytes.mid(communication_layout::kLongTextPart,
                                                                communication_layout::kContinuationPart),
                                                w)));
        return out;
    }
    case SlotKind::Number:
        // Cut on the right before aligning, since RightAligned alone would drop the leading digits
        // of a long amount.
        return {cfl::SlotValue(slotCode, cfl::RightAligned(EncodeWindows1252(CommunicationAmountText(t)).left(w), w, ' '))};
    case SlotKind::UpperNumber:
        return {cfl::SlotValue(slotCode, cfl::RightAligned(cfl::LayoutBytes(t.toUpper()).left(w), w, ' '))};
    case SlotKind::Date: {
        // Picks day, month and year by fixed position, whatever the separators: "31/12/2014"
        // becomes "31122014". A date without two-digit day and month would be split in the wrong
        // places.
        const QString date = t.mid(0, 2) + t.mid(3, 2) + t.mid(6, 4);
        return {cfl::SlotValue(slotCode, cfl::RightAligned(EncodeWindows1252(date), w, ' '))};
    }
    case SlotKind::Flag:
    case SlotKind::AmountLimitFlag:
        return {cfl::SlotValue(slotCode, flag)};
    case SlotKind::CodeLetter:
        // Only the first character of the cell is the code; any description after it is left out.
        return {cfl::SlotValue(slotCode, cfl::LeftAligned(EncodeWindows1252(t.left(1)), w))};
    case SlotKind::Count:
        return {cfl::SlotValue(slotCode, cfl::RightAligned(EncodeWindows1252(t).left(w), w, ' '))};
    }
    return {};
}

#pragma once
// The fixed-width layout of the yearly invoice communication file ("NSP00"):
// records A, B, D, E and Z of 1,897 characters of data, the end mark "A",
// carriage return and line feed (1,900 bytes each), written one byte per
// character in Windows-1252.
//
// Records A, B and Z are tables of fixed fields that cover positions 1 to
// 1897 without gaps; records D and E are a header (positions 1-89) followed
// by field slots of 24 characters (an 8-character slot code and a
// 16-character value), at most 75 of them.
//
// No Qt Widgets here: the writer, the reader and the prints share it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace communication_layout {

constexpr int kDataLength = 1897;     // characters of data of every record
constexpr int kRecordLength = 1900;   // data, "A", CR, LF
constexpr int kHeaderLength = 89;     // header of records D and E
constexpr int kSlotLength = 24;       // slot code (8) and value (16)
constexpr int kSlotCodeLength = 8;
constexpr int kSlotValueLength = 16;
constexpr int kFirstSlotPosition = 90;
constexpr int kSlotsPerRecord = 75;   // the 75th slot ends at 1889
constexpr int kLongTextPart = 16;     // first part of a long text
constexpr int kContinuationPart = 15; // characters after the "+" of its continuation
constexpr double kAmountLimit = 999999;

}  // namespace communication_layout

// How a fixed field is filled.
enum class RecordFill {
    Constant,    // the field's constant text
    Blanks,      // nothing: blanks
    LeftText,    // a text left-aligned, cut or padded with blanks on the right
    RightNumber, // digits right-aligned, padded with zeros on the left
};

// One field of a fixed record: 1-based position, width, fill; `name` keys
// the value handed to BuildFixedRecord (fields of kind LeftText and
// RightNumber), `constant` is the text of a Constant field, and `missing`
// what a LeftText or RightNumber field holds when no value is handed (for
// instance "00000000" for a date not given).
struct RecordField {
    const char* name;
    int position;
    int width;
    RecordFill fill;
    const char* constant = "";
    const char* missing = "";
};

// The tables of the fixed records, in position order, covering 1 to 1897.
const std::vector<RecordField>& CommunicationRecordALayout();
const std::vector<RecordField>& CommunicationRecordBLayout();
const std::vector<RecordField>& CommunicationRecordZLayout();
// Positions 1-89 of records D and E: the letter, the tax code, the module
// number and blanks.
const std::vector<RecordField>& CommunicationDetailHeaderLayout();

// A record of 1,897 characters built from a table: every value is turned
// into Windows-1252 characters first (a character the code page lacks
// becomes "?", a control character a blank), then cut or padded as its field
// says. A value for a RightNumber field is taken as it is, right-aligned
// with zeros, and cut to its last `width` characters.
QByteArray BuildFixedRecord(const std::vector<RecordField>& layout,
                            const std::map<QString, QString>& values);

// The text of a field of a record as read back (1-based position; the part
// that the line lacks is missing from the result).
QString RecordFieldText(const QString& line, int position, int width);

// The text as the file can hold it: one character per code point, each a
// character of Windows-1252 ("?" for any other), control characters (line
// ends among them) as blanks.
QString CommunicationFileText(const QString& text);

// The 1,900 bytes of a record: the data cut or padded with blanks to 1,897
// characters, then "A", CR and LF.
QByteArray CloseCommunicationRecord(QByteArray data);

// ----------------------------------------------------------- field slots

// The value kinds of a slot.
enum class SlotKind {
    Text,            // trimmed, left-aligned
    UpperText,       // as Text, in capitals
    LongText,        // trimmed, capitals; a second slot "+..." past 16 characters
    Number,          // trimmed, right-aligned, unchanged
    UpperNumber,     // as Number, in capitals
    Date,            // "dd/mm/yyyy" as ddmmyyyy, right-aligned
    Flag,            // 15 blanks and "1"
    CodeLetter,      // the first character, then 15 blanks
    AmountLimitFlag, // 15 blanks and "1" when the amount exceeds 999999
    Count,           // a count, right-aligned (totals record only)
};

// When a slot is written.
enum class SlotWhen {
    NotEmpty,       // the column, trimmed, is not empty
    HoldsX,         // the column, trimmed, is exactly "X"
    NotSummary,     // not empty and not "RIEPILOGATIVO"
    Summary,        // exactly "RIEPILOGATIVO"
    AboveLimit,     // the amount read from the column exceeds 999999
};

struct QuadroField {
    int field;     // field number, 1 to 17
    int column;    // column of the list row (0 the caption)
    SlotKind kind;
    SlotWhen when;
};

struct QuadroLayout {
    QString code;        // "FE", "FR", "NE", "NR", "DF", "FN", "SE"
    int rowsPerRecord;
    std::vector<QuadroField> fields;  // in writing order
};

// The seven quadri in file order: FE, FR, NE, NR, DF, FN, SE.
const std::vector<QuadroLayout>& CommunicationQuadri();

// The slot code: quadro, row (3 digits), field (3 digits): "FE001002".
QString CommunicationSlotCode(const QString& quadro, int row, int field);

// The slots (24 characters each, in Windows-1252) that one cell writes
// under its field: none, one, or two for a long text past 16 characters.
// `cell` is the column's text as the list holds it.
std::vector<QByteArray> CommunicationSlots(const QString& slotCode, const QuadroField& field,
                                           const QString& cell);

// The number at the start of an amount text, "." as decimal point (blanks
// skipped, reading stops at the first character that cannot continue it).
double CommunicationAmountValue(const QString& text);

// An amount as the file writes it: trimmed, and a zero with a minus sign
// ("-0", "-0.00") without the sign.
QString CommunicationAmountText(const QString& text);

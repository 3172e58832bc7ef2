// RTF reader and writer over QTextDocument.
#include "platform/Rtf.h"

#include <QColor>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Code pages

// Windows-1252 from 0x80 to 0x9F; the five unassigned bytes map to the C1
// control of the same value, as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr int kCodePageUtf8 = 65001;

// Each byte gives exactly one character and no input is refused, which is why this decoder is the
// last resort of DecodeCodePage and PlainTextOf. Only 0x80 to 0x9F go through the table: 0x93
// reads entry 0x13; other bytes equal their Unicode value.
QString DecodeCp1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return out;
}

// The Windows-1252 byte of a character, or -1 when the code page lacks it.
int Cp1252Byte(char16_t ch)
{
    // Below 0x80 and from 0xA0 to 0xFF the byte and the character have the same value, so no
    // search is needed.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == ch && !(ch >= 0x80 && ch < 0xA0))
            return 0x80 + i;
    return -1;
}

// The stateless flag makes a sequence cut off at the end count as an error instead of being held
// for a next call. Callers use `valid` to tell UTF-8 from text in an older code page.
QString DecodeUtf8(const QByteArray& bytes, bool* valid = nullptr)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (valid)
        *valid = !decoder.hasError();
    return text;
}

// Decodes bytes of one code page, trying the names under which the converter may know it. When
// none is available the bytes are read as Windows-1252, so the caller gets text in any case.
QString DecodeCodePage(const QByteArray& bytes, int codePage)
{
    if (codePage == kCodePageUtf8)
        return DecodeUtf8(bytes);
    if (codePage != 1252 && codePage > 0) {
        QByteArray names[3];
        if (codePage == 10000)
            names[0] = "macintosh";
        else {
            // Code page 1251 is tried as "windows-1251", then "cp1251", then "IBM1251"; which
            // names work depends on the converters Qt has at run time.
            names[0] = "windows-" + QByteArray::number(codePage);
            names[1] = "cp" + QByteArray::number(codePage);
            names[2] = "IBM" + QByteArray::number(codePage);
        }
        for (const QByteArray& name : names) {
            if (name.isEmpty())
                continue;
            QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
            if (decoder.isValid())
                return decoder.decode(bytes);
        }
    }
    return DecodeCp1252(bytes);
}

// The code page of a font's character set; 0 for the document's code page.
int CharsetCodePage(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

// Text as the document may hold it: lone surrogates (a broken \u pair)
// become U+FFFD, a paragraph separator inside a run becomes a line break,
// control characters other than the tab and object marks are dropped.
void Sanitize(QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper pair is copied as two units in one step; the extra increment keeps its low half
        // from being judged alone by the next branch.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else if (c == QChar::ParagraphSeparator) {
            // QTextCursor::insertText starts a new block at a paragraph separator, which would
            // upset the one-to-one match between parsed paragraphs and blocks.
            out += QChar(QChar::LineSeparator);
        } else if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F ||
                   c == QChar::ObjectReplacementCharacter || c.unicode() == 0xFEFF) {
            continue;
        } else {
            out += c;
        }
    }
    text = out;
}

// ---------------------------------------------------------------------------
// What the reader finds: paragraphs of runs, with the tables that resolve the
// runs' font and colour numbers.

struct CharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int halfPoints = 24;  // \fs: the format's default is 12 points
    int font = -1;        // \f; -1: the default font (\deff)
    int color = 0;        // \cf; 0: automatic
    int highlight = 0;    // \highlight, \cb; 0: none
    bool operator==(const CharState&) const = default;
};

// A stretch of text in one format. RtfReader::Text adds to the last run while the format is
// unchanged, so neighbouring runs of a paragraph differ in format.
struct Run {
    QString text;
    CharState format;
};

// A paragraph may have no runs, and then it is an empty line whose height comes from `mark`. Line
// breaks inside the paragraph are U+2028 characters in the runs' text.
struct Paragraph {
    std::vector<Run> runs;
    Qt::Alignment alignment = Qt::AlignLeft;
    CharState mark;  // format of the paragraph mark (the size of an empty line)
};

struct FontEntry {
    QString name;
    int codePage = 0;  // 0: the document's
};

// The runs keep the raw numbers from the file; ToCharFormat resolves them against these tables
// once reading is over. A number without an entry is therefore no error, it just leaves that
// property unset.
struct ParsedRtf {
    std::vector<Paragraph> paragraphs;
    std::map<int, FontEntry> fonts;
    std::vector<std::optional<QColor>> colors;  // nullopt: the automatic entry
    int defaultFont = 0;
};

// ---------------------------------------------------------------------------
// The reader

enum class Dest : unsigned char { Text, FontTable, ColorTable, Skip };

// What an opening brace saves and the matching closing brace restores. The destination is part of
// it, so a skipped or table group ends by itself at its brace.
struct GroupState {
    CharState chr;
    Qt::Alignment alignment = Qt::AlignLeft;
    Dest dest = Dest::Text;
    int uc = 1;  // characters of fallback after \u
};

// What the reader does for a word, not the word itself: several RTF words share one value, as
// "par", "sect", "page" and "row" do with Par.
enum class Kw : unsigned char {
    FontTable, ColorTable, SkipDest, Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Font, FCharset,
    Cpg, Red, Green, Blue, Plain, Bold, Italic, Underline, UnderlineNone, Strike, Hidden,
    FontSize, ForeColor, BackColor, Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, Par,
    Line, Tab, Bin, Char
};

struct KwInfo {
    Kw kw;
    char16_t ch = 0;  // the character of Kw::Char
};

// The keys are views of string literals, which live as long as the program, so the map owns no
// text. Words that are not listed are ignored by ControlWord, and the text after them is still
// read.
const std::unordered_map<std::string_view, KwInfo>& RtfKeywords()
{
    static const std::unordered_map<std::string_view, KwInfo> table = [] {
        std::unordered_map<std::string_view, KwInfo> t = {
            {"fonttbl", {Kw::FontTable}}, {"colortbl", {Kw::ColorTable}},
            {"ansi", {Kw::Ansi}}, {"mac", {Kw::Mac}}, {"pc", {Kw::Pc}}, {"pca", {Kw::Pca}},
            {"ansicpg", {Kw::AnsiCpg}}, {"deff", {Kw::Deff}}, {"uc", {Kw::Uc}}, {"u", {Kw::U}},
            {"f", {Kw::Font}}, {"fcharset", {Kw::FCharset}}, {"cpg", {Kw::Cpg}},
            {"red", {Kw::Red}}, {"green", {Kw::Green}}, {"blue", {Kw::Blue}},
            {"plain", {Kw::Plain}}, {"b", {Kw::Bold}}, {"i", {Kw::Italic}},
            {"ulnone", {Kw::UnderlineNone}}, {"strike", {Kw::Strike}}, {"striked", {Kw::Strike}},
            {"v", {Kw::Hidden}}, {"fs", {Kw::FontSize}}, {"cf", {Kw::ForeColor}},
            {"highlight", {Kw::BackColor}}, {"cb", {Kw::BackColor}}, {"chcbpat", {Kw::BackColor}},
            {"pard", {Kw::Pard}}, {"ql", {Kw::AlignLeft}}, {"qc", {Kw::AlignCenter}},
            {"qr", {Kw::AlignRight}}, {"qj", {Kw::AlignJustify}}, {"qd", {Kw::AlignJustify}},
            {"par", {Kw::Par}}, {"sect", {Kw::Par}}, {"page", {Kw::Par}}, {"row", {Kw::Par}},
            {"nestrow", {Kw::Par}}, {"line", {Kw::Line}}, {"tab", {Kw::Tab}},
            {"cell", {Kw::Tab}}, {"nestcell", {Kw::Tab}}, {"bin", {Kw::Bin}},
            {"emdash", {Kw::Char, 0x2014}}, {"endash", {Kw::Char, 0x2013}},
            {"lquote", {Kw::Char, 0x2018}}, {"rquote", {Kw::Char, 0x2019}},
            {"ldblquote", {Kw::Char, 0x201C}}, {"rdblquote", {Kw::Char, 0x201D}},
            {"bullet", {Kw::Char, 0x2022}}, {"emspace", {Kw::Char, 0x2003}},
            {"enspace", {Kw::Char, 0x2002}}, {"qmspace", {Kw::Char, 0x2005}},
            {"zwj", {Kw::Char, 0x200D}}, {"zwnj", {Kw::Char, 0x200C}},
            {"ltrmark", {Kw::Char, 0x200E}}, {"rtlmark", {Kw::Char, 0x200F}},
        };
        // All underline styles become one plain underline, because CharState has a single flag for
        // it.
        for (std::string_view u : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulth",
                                   "ulw", "ulwave", "ulhwave", "ululdbwave", "ulldash", "ulthd",
                                   "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash"})
            t.emplace(u, KwInfo{Kw::Underline});
        // Destinations whose content is not text of the document.
        for (std::string_view d :
             {"stylesheet", "info", "pict", "object", "objdata", "header", "headerl", "headerr",
              "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "xe",
              "tc", "txe", "rxe", "themedata", "colorschememapping", "latentstyles", "datastore",
              "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "filetbl",
              "revtbl", "pgdsctbl", "shp", "shpinst", "nonshppict", "shppict", "bkmkstart",
              "bkmkend", "private", "annotation", "atnid", "atnauthor", "atrfstart", "atrfend",
              "comment", "doccomm", "author", "operator", "title", "subject", "keywords",
              "buptim", "creatim", "printim", "revtim", "userprops", "docvar", "template",
              "mmathPr", "pn", "pnseclvl", "pntxta", "pntxtb", "upr", "ud"})
            t.emplace(d, KwInfo{Kw::SkipDest});
        return t;
    }();
    return table;
}

// A single pass over the bytes: Read splits them into braces, control words and text, and the
// current GroupState decides where text goes. Text bytes are buffered and decoded in FlushBytes,
// which must run before anything that changes the state, or the buffered text would get the new
// format or destination.
class RtfReader {
public:
    // The view is not copied, so the caller's bytes must outlive Read. One paragraph exists from
    // the start, so Text and EndParagraph can use back() and a document without text still yields
    // one paragraph.
    RtfReader(QByteArrayView data, bool rawUtf8) : data_(data), rawUtf8_(rawUtf8)
    {
        out_.paragraphs.emplace_back();
    }

    // Can be called once per reader: the result is moved out at the end and the position is not
    // reset.
    ParsedRtf Read()
    {
        const qsizetype n = data_.size();
        // The input starts with the opening brace of the document (IsRtf).
        while (pos_ < n && data_[pos_] != '{')
            ++pos_;
        while (pos_ < n && !finished_) {
            const char c = data_[pos_++];
            switch (c) {
            case '{':
                FlushBytes();
                skip_ = 0;
                OpenGroup();
                break;
            case '}':
                FlushBytes();
                skip_ = 0;
                CloseGroup();
                break;
            case '\\':
                ReadControl();
                break;
            // Raw line ends only wrap the source and are not text. They do not flush the buffer
            // either, so a multi-byte character split by a line end is still decoded whole.
            case '\r':
            case '\n':
            case '\0':
                break;
            default:
                TextByte(static_cast<unsigned char>(c));
                break;
            }
        }
        // Input cut off before its last brace still yields the text, and below the font entry,
        // read so far.
        FlushBytes();
        if (state_.dest == Dest::FontTable)
            CommitFont();
        // A \par right before the end (pendingBreak_) closes the last
        // paragraph and opens no new one, as in the rich-text box.
        for (Paragraph& p : out_.paragraphs)
            for (Run& r : p.runs)
                Sanitize(r.text);
        for (auto& [index, font] : out_.fonts) {
            Sanitize(font.name);
            font.name = font.name.trimmed();
        }
        return std::move(out_);
    }

private:
    // Bounds the memory that nested braces can take. Groups beyond it are only counted, so that
    // their closing braces still pair up.
    static constexpr size_t kMaxDepth = 512;

    void OpenGroup()
    {
        if (stack_.size() >= kMaxDepth) {
            ++overflow_;
            return;
        }
        // The outermost group is not pushed. An empty stack in CloseGroup therefore means the
        // document's own closing brace.
        if (!started_) {
            started_ = true;
            return;  // the document's own group
        }
        stack_.push_back(state_);
    }

    // Finishes a table entry that the group leaves open, then goes back to the state saved by
    // OpenGroup. The tables live outside GroupState and so survive the restore.
    void CloseGroup()
    {
        // Groups that were only counted are closed first, as they are the innermost; nothing was
        // saved for them, so nothing is popped.
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (state_.dest == Dest::FontTable)
            CommitFont();
        else if (state_.dest == Dest::ColorTable && colorSet_)
            CommitColor();  // a last entry without its ';'
        if (stack_.empty()) {
            finished_ = true;  // end of the document; what follows is not read
            return;
        }
        // Leaving the colour table or a font entry keeps the tables as built.
        state_ = stack_.back();
        stack_.pop_back();
    }

    // The font's own character set wins over the document's code page. With a font declared
    // \fcharset204 this gives 1251, so the same \'hh byte reads as Cyrillic there and as a Western
    // letter in a font without a character set of its own. The font table has to come before the
    // text for this to work.
    int TextCodePage() const
    {
        const int font = state_.chr.font >= 0 ? state_.chr.font : out_.defaultFont;
        const auto it = out_.fonts.find(font);
        if (it != out_.fonts.end() && it->second.codePage > 0)
            return it->second.codePage;
        return codePage_;
    }

    // Handles one raw byte according to the destination. Raw bytes from 0x80 up are taken as UTF-8
    // when the whole input is valid UTF-8, since some writers put such text in unescaped; \'hh
    // bytes do not pass here and keep their code page.
    void TextByte(unsigned char b)
    {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (state_.dest) {
        case Dest::Skip:
            return;
        case Dest::ColorTable:
            // In the colour table only the semicolon matters; spaces and other characters between
            // entries are ignored.
            if (b == ';')
                CommitColor();
            return;
        case Dest::FontTable:
            if (b == ';') {
                // The name must be decoded into fontName_ before CommitFont stores and clears it.
                FlushBytes();
                CommitFont();
            } else {
                Byte(b, b >= 0x80 && rawUtf8_ ? kCodePageUtf8 : FontCodePage());
            }
            return;
        case Dest::Text:
            Byte(b, b >= 0x80 && rawUtf8_ ? kCodePageUtf8 : TextCodePage());
            return;
        }
    }

    int FontCodePage() const { return fontCodePage_ > 0 ? fontCodePage_ : codePage_; }

    // Collects bytes as long as their code page stays the same. In double-byte code pages a
    // character may come as two \'hh escapes, and decoding each one alone would break it.
    void Byte(unsigned char b, int codePage)
    {
        if (!bytes_.isEmpty() && bytesCodePage_ != codePage)
            FlushBytes();
        bytesCodePage_ = codePage;
        bytes_.append(static_cast<char>(b));
    }

    void FlushBytes()
    {
        if (bytes_.isEmpty())
            return;
        const QString text = DecodeCodePage(bytes_, bytesCodePage_);
        bytes_.clear();
        Text(text);
    }

    // The one place where decoded text is stored. Depending on the destination it extends a
    // paragraph or the font name being read, or is dropped.
    void Text(const QString& text)
    {
        switch (state_.dest) {
        case Dest::Text:
            break;
        case Dest::FontTable:
            fontName_ += text;
            return;
        default:
            return;
        }
        if (state_.chr.hidden || text.isEmpty())
            return;
        // Opened only now that there is visible text to hold. The test for hidden text comes
        // first, so hidden text after the last \par does not add an empty paragraph.
        if (pendingBreak_) {
            out_.paragraphs.emplace_back();
            pendingBreak_ = false;
        }
        Paragraph& p = out_.paragraphs.back();
        // Set again with each piece of text, so that a last paragraph without a closing \par still
        // gets its alignment and mark.
        p.alignment = state_.alignment;
        p.mark = state_.chr;
        if (p.runs.empty() || !(p.runs.back().format == state_.chr))
            p.runs.push_back(Run{QString(), state_.chr});
        p.runs.back().text += text;
    }

    // Closes the current paragraph but leaves opening the next to whatever follows. For "a\par\par
    // b" the first \par closes "a", the second opens and closes an empty paragraph, and "b" opens
    // the third; "a\par" at the end gives one paragraph. The state at the \par decides the
    // alignment.
    void EndParagraph()
    {
        if (state_.dest != Dest::Text)
            return;
        if (pendingBreak_)
            out_.paragraphs.emplace_back();
        Paragraph& p = out_.paragraphs.back();
        p.alignment = state_.alignment;
        p.mark = state_.chr;
        pendingBreak_ = true;
    }

    // Stores the entry only if it has both a number and a name, and resets the fields in any case.
    // A second call for the same entry, by the semicolon and then by the closing brace, therefore
    // does nothing.
    void CommitFont()
    {
        if (fontIndex_ >= 0 && !fontName_.trimmed().isEmpty())
            out_.fonts[fontIndex_] = FontEntry{fontName_.trimmed(), fontCodePage_};
        fontIndex_ = -1;
        fontName_.clear();
        fontCodePage_ = 0;
    }

    // An entry without components becomes nullopt but still takes its place: "{\colortbl
    // ;\red255\green0\blue0;}" gives nullopt at 0 and red at 1, which is what \cf1 refers to.
    void CommitColor()
    {
        if (colorSet_)
            out_.colors.emplace_back(QColor(red_, green_, blue_));
        else
            out_.colors.emplace_back(std::nullopt);
        red_ = green_ = blue_ = 0;
        colorSet_ = false;
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static int HexValue(char c)
    {
        if (IsDigit(c))
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads what follows a backslash: a symbol of one character, or a word of letters with an
    // optional signed number.
    void ReadControl()
    {
        const qsizetype n = data_.size();
        if (pos_ >= n)
            return;  // a lone backslash at the very end
        const char c = data_[pos_];
        if (!IsLetter(c)) {
            ++pos_;
            ControlSymbol(c);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < n && IsLetter(data_[pos_]))
            ++pos_;
        const std::string_view word(data_.data() + start, size_t(pos_ - start));
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        // A minus belongs to the word only when a digit follows; otherwise it is text, as in
        // "\b-x".
        if (pos_ + 1 < n && data_[pos_] == '-' && IsDigit(data_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        while (pos_ < n && IsDigit(data_[pos_])) {
            hasParam = true;
            // Digits past the limit are still consumed but no longer added, so an overlong number
            // neither overflows nor leaks into the text. The value is then capped at INT_MAX.
            if (param < INT_MAX)
                param = param * 10 + (data_[pos_] - '0');
            ++pos_;
        }
        if (param > INT_MAX)
            param = INT_MAX;
        if (negative)
            param = -param;
        // One space after a control word is its delimiter and not text; a second one is text.
        if (pos_ < n && data_[pos_] == ' ')
            ++pos_;
        // The word may change format, font or destination, so the text before it is decoded under
        // the old state.
        FlushBytes();
        ControlWord(word, hasParam, static_cast<int>(param));
    }

    void ControlSymbol(char c)
    {
        if (c == '\'') {
            // \'hh: one byte in the code page; a broken escape is dropped.
            const qsizetype n = data_.size();
            const int hi = pos_ < n ? HexValue(data_[pos_]) : -1;
            const int lo = pos_ + 1 < n ? HexValue(data_[pos_ + 1]) : -1;
            // When the first digit is bad nothing more is consumed, and what stands there is read
            // as usual. When only the second is bad the first is dropped: "\'4g" leaves "g".
            if (hi < 0) {
                return;
            }
            if (lo < 0) {
                ++pos_;
                return;
            }
            pos_ += 2;
            if (skip_ > 0) {
                --skip_;
                return;
            }
            const auto b = static_cast<unsigned char>(hi * 16 + lo);
            // There is no flush on this path, so consecutive escapes gather in one buffer and
            // multi-byte characters stay whole.
            if (state_.dest == Dest::Text)
                Byte(b, TextCodePage());
            else if (state_.dest == Dest::FontTable)
                Byte(b, FontCodePage());
            return;
        }
        FlushBytes();
        // With "\r\n" the '\r' ends the paragraph and Read ignores the '\n' that follows, so there
        // is one break and not two.
        if (c == '\r' || c == '\n') {  // a backslash before the line's end: \par
            if (skip_ > 0)
                --skip_;
            else if (state_.dest != Dest::Skip)
                EndParagraph();
            return;
        }
        if (c == '*') {
            // The closing brace of the group brings back the previous destination. Text and known
            // words up to there have no effect, even if the destination after the star has an
            // entry in the table.
            state_.dest = Dest::Skip;  // an optional destination we do not know
            return;
        }
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            TextByte(static_cast<unsigned char>(c));
            FlushBytes();
            break;
        case '~':
            Text(QString(QChar(0x00A0)));
            break;
        case '_':
            Text(QString(QChar(0x2011)));
            break;
        case '-':
            Text(QString(QChar(0x00AD)));
            break;
        default:
            break;  // \| \: and the like carry nothing to show
        }
    }

    void ControlWord(std::string_view word, bool hasParam, int param)
    {
        const auto& keywords = RtfKeywords();
        const auto it = keywords.find(word);
        if (it == keywords.end()) {
            if (skip_ > 0)
                --skip_;
            return;
        }
        const Kw kw = it->second.kw;
        // Handled before the tests for skipped groups and fallback: binary data mostly sits in
        // skipped pictures, and its bytes may include braces or backslashes that would throw off
        // the group count.
        if (kw == Kw::Bin) {
            // Binary data: the next param bytes are skipped whatever they are.
            const qsizetype left = data_.size() - pos_;
            // Cut to what is left, so a length larger than the input ends the reading instead of
            // moving past the data.
            pos_ += hasParam && param > 0 ? std::min<qsizetype>(param, left) : 0;
            return;
        }
        if (state_.dest == Dest::Skip)
            return;
        if (skip_ > 0) {
            --skip_;
            return;
        }
        // A switch word without a number or with a number other than 0 turns the property on: "\b"
        // and "\b1" are on, "\b0" is off.
        const bool on = !hasParam || param != 0;
        CharState& chr = state_.chr;
        switch (kw) {
        case Kw::FontTable:
            state_.dest = Dest::FontTable;
            fontIndex_ = -1;
            fontName_.clear();
            fontCodePage_ = 0;
            break;
        case Kw::ColorTable:
            state_.dest = Dest::ColorTable;
            out_.colors.clear();
            red_ = green_ = blue_ = 0;
            colorSet_ = false;
            break;
        case Kw::SkipDest:
            state_.dest = Dest::Skip;
            break;
        case Kw::Ansi: codePage_ = 1252; break;
        case Kw::Mac: codePage_ = 10000; break;
        case Kw::Pc: codePage_ = 437; break;
        case Kw::Pca: codePage_ = 850; break;
        case Kw::AnsiCpg:
            if (hasParam && param > 0)
                codePage_ = param;
            break;
        case Kw::Deff:
            if (hasParam)
                out_.defaultFont = param;
            break;
        case Kw::Uc:
            // The upper bound keeps a wild value from swallowing long stretches of text as
            // fallback. Being part of GroupState, the count is restored when the group closes.
            state_.uc = std::clamp(hasParam ? param : 1, 0, 16);
            break;
        case Kw::U: {
            if (!hasParam)
                break;
            // The format writes these numbers as signed 16-bit values, so -3 stands for 65533,
            // that is U+FFFD. Numbers above 65535 are accepted as whole code points.
            long long code = param;
            if (code < 0)
                code += 65536;
            if (code >= 0 && code <= 0xFFFF)
                Text(QString(QChar(char16_t(code))));
            else if (code > 0xFFFF && code <= 0x10FFFF) {
                const char32_t full = char32_t(code);
                Text(QString::fromUcs4(&full, 1));
            }
            skip_ = state_.uc;
            break;
        }
        case Kw::Font:
            if (state_.dest == Dest::FontTable) {
                // The next \f in the table also closes an entry whose semicolon is absent.
                if (fontIndex_ >= 0)
                    CommitFont();
                fontIndex_ = hasParam ? param : -1;
            } else if (hasParam) {
                chr.font = param;
            }
            break;
        case Kw::FCharset:
            // Only a character set with a code page of its own is stored, so \fcharset0 leaves the
            // font on the document's code page and does not undo an earlier \cpg.
            if (state_.dest == Dest::FontTable && CharsetCodePage(param) > 0)
                fontCodePage_ = CharsetCodePage(param);
            break;
        case Kw::Cpg:
            if (state_.dest == Dest::FontTable && param > 0)
                fontCodePage_ = param;
            break;
        case Kw::Red:
        case Kw::Green:
        case Kw::Blue:
            if (state_.dest == Dest::ColorTable) {
                const int v = std::clamp(param, 0, 255);
                (kw == Kw::Red ? red_ : kw == Kw::Green ? green_ : blue_) = v;
                // Remembers that a component was named, which tells black written as zeros from
                // the empty automatic entry.
                colorSet_ = true;
            }
            break;
        case Kw::Plain:
            // Resets the font to -1, the default font, and the size to 12 points along with the
            // switches. The alignment belongs to the paragraph and stays.
            chr = CharState();
            break;
        case Kw::Bold: chr.bold = on; break;
        case Kw::Italic: chr.italic = on; break;
        case Kw::Underline: chr.underline = on; break;
        case Kw::UnderlineNone: chr.underline = false; break;
        case Kw::Strike: chr.strike = on; break;
        case Kw::Hidden: chr.hidden = on; break;
        case Kw::FontSize:
            // 3276 half-points are 1638 points, the same ceiling that the writer uses. A size of 0
            // or no number gives 12 points.
            chr.halfPoints = hasParam && param > 0 ? std::min(param, 3276) : 24;
            break;
        case Kw::ForeColor: chr.color = hasParam ? param : 0; break;
        case Kw::BackColor: chr.highlight = hasParam ? param : 0; break;
        case Kw::Pard: state_.alignment = Qt::AlignLeft; break;
        case Kw::AlignLeft: state_.alignment = Qt::AlignLeft; break;
        case Kw::AlignCenter: state_.alignment = Qt::AlignHCenter; break;
        case Kw::AlignRight: state_.alignment = Qt::AlignRight; break;
        case Kw::AlignJustify: state_.alignment = Qt::AlignJustify; break;
        case Kw::Par: EndParagraph(); break;
        case Kw::Line: Text(QString(QChar::LineSeparator)); break;
        case Kw::Tab: Text(QStringLiteral("\t")); break;
        case Kw::Char: Text(QString(QChar(it->second.ch))); break;
        case Kw::Bin: break;
        }
    }

    QByteArrayView data_;
    const bool rawUtf8_;
    qsizetype pos_ = 0;
    bool started_ = false;
    bool finished_ = false;
    GroupState state_;
    std::vector<GroupState> stack_;
    size_t overflow_ = 0;
    int skip_ = 0;  // fallback characters still to skip after \u
    int codePage_ = 1252;
    QByteArray bytes_;
    // The code page of all bytes now in the buffer; Byte flushes before it changes.
    int bytesCodePage_ = 1252;
    // Set between a \par and the next visible text or \par. While it is set, the last paragraph in
    // the list is already closed.
    bool pendingBreak_ = false;
    // Font table entry being read.
    int fontIndex_ = -1;
    QString fontName_;
    int fontCodePage_ = 0;
    // Colour table entry being read.
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    ParsedRtf out_;
};

// Plain text: paragraphs split at any line end; UTF-8, else Windows-1252.
QString PlainTextOf(QByteArrayView data)
{
    QByteArray bytes = data.toByteArray();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    bool valid = false;
    QString text = DecodeUtf8(bytes, &valid);
    if (!valid)
        text = DecodeCp1252(bytes);
    // The pair is replaced before the single '\r'; in the other order each "\r\n" would become two
    // line ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.remove(QChar(0));
    return text;
}

// The whole input is checked first, because one byte that is not UTF-8 means the raw high bytes
// belong to a code page. RTF in pure ASCII passes as well, which changes nothing, as it has no
// such bytes.
ParsedRtf ParseRtf(QByteArrayView rtf)
{
    bool utf8 = false;
    DecodeUtf8(rtf.toByteArray(), &utf8);
    return RtfReader(rtf, utf8).Read();
}

// Sets only the properties that differ from plain text, plus the size, which is written in any
// case. A font or colour number without an entry leaves the document's default in force.
QTextCharFormat ToCharFormat(const CharState& s, const ParsedRtf& parsed)
{
    QTextCharFormat f;
    const auto font = parsed.fonts.find(s.font >= 0 ? s.font : parsed.defaultFont);
    if (font != parsed.fonts.end() && !font->second.name.isEmpty())
        f.setFontFamilies(QStringList{font->second.name});
    // The division is in floating point to keep half sizes: 25 half-points are 12.5 points.
    f.setFontPointSize(s.halfPoints / 2.0);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline)
        f.setFontUnderline(true);
    if (s.strike)
        f.setFontStrikeOut(true);
    // Index 0 and numbers outside the table count as automatic, as does an entry stored as
    // nullopt.
    const auto color = [&](int index) -> std::optional<QColor> {
        if (index > 0 && size_t(index) < parsed.colors.size())
            return parsed.colors[size_t(index)];
        return std::nullopt;
    };
    if (const auto fg = color(s.color))
        f.setForeground(*fg);
    if (const auto bg = color(s.highlight))
        f.setBackground(*bg);
    return f;
}

// ---------------------------------------------------------------------------
// The writer

class RtfWriter {
public:
    // The document's default font takes index 0, which matches the \deff0 of the header and the 0
    // that FontIndex returns for text without a family. A font sized in pixels reports no point
    // size and counts as 12 points.
    explicit RtfWriter(const QTextDocument& doc) : doc_(doc), defaultFont_(doc.defaultFont())
    {
        QString family = defaultFont_.family();
        if (family.isEmpty())
            family = QStringLiteral("Arial");
        fonts_.push_back(family);
        defaultHalfPoints_ = defaultFont_.pointSizeF() > 0 ? qRound(defaultFont_.pointSizeF() * 2) : 24;
    }

    QByteArray Write()
    {
        bool first = true;
        int lastAlign = -1;
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            const int align = AlignmentCode(block.blockFormat().alignment());
            // \pard is repeated only when the alignment changes, since paragraph properties carry
            // over from one \par to the next.
            if (first || align != lastAlign) {
                Word("\\pard");
                if (align != 0)
                    Word(align == 1 ? "\\qc" : align == 2 ? "\\qr" : "\\qj");
                lastAlign = align;
            }
            bool empty = true;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || fragment.text().isEmpty())
                    continue;
                Format(fragment.charFormat());
                Characters(fragment.text());
                empty = false;
            }
            // Without this an empty line would take the size of the text before it. The reader
            // picks the format up again as the paragraph's mark.
            if (empty)
                Format(block.charFormat());  // the size of an empty line
            // Every block is closed by \par, the last one too. The reader opens no paragraph after
            // a final \par, so the number of blocks survives a round trip.
            Word("\\par");
            body_ += "\r\n";
            // The line end just written already ends the \par, so the next character needs no
            // space before it.
            delimiter_ = false;
            first = false;
        }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1040{\\fonttbl";
        for (size_t i = 0; i < fonts_.size(); ++i) {
            out += "{\\f" + QByteArray::number(qsizetype(i)) + "\\fnil\\fcharset0 ";
            delimiter_ = false;
            QByteArray name;
            // Characters writes to body_, so the finished body is parked in `name` while the
            // family is escaped. The second swap puts the body back and leaves the escaped family
            // in `name`.
            std::swap(name, body_);
            QString family = fonts_[i];
            // A semicolon would end the font entry in the middle of the name.
            family.remove(QLatin1Char(';'));
            Characters(family);
            std::swap(name, body_);
            out += name + ";}";
        }
        out += "}\r\n";
        if (!colors_.empty()) {
            // The leading semicolon is the empty automatic entry 0; the colours that follow start
            // at 1, as ColorIndex counts them.
            out += "{\\colortbl ;";
            for (const QColor& c : colors_)
                out += "\\red" + QByteArray::number(c.red()) + "\\green" +
                       QByteArray::number(c.green()) + "\\blue" + QByteArray::number(c.blue()) + ";";
            out += "}\r\n";
        }
        out += "\\viewkind4\\uc1";
        out += body_;  // starts with \\pard
        out += "}\r\n";
        return out;
    }

private:
    // The character format last written. It is carried over from block to block, because neither
    // \par nor \pard resets character properties. The -1 values match no real font or size, so the
    // first Format call writes both.
    struct RunFormat {
        // At the start: the format's defaults; font and size always written.
        int font = -1, halfPoints = -1, color = 0, highlight = 0;
        int bold = 0, italic = 0, underline = 0, strike = 0;
    };

    // 0 is left, 1 centre, 2 right, 3 justified; Write picks the control word from this number.
    static int AlignmentCode(Qt::Alignment a)
    {
        const Qt::Alignment h = a & Qt::AlignHorizontal_Mask;
        if (h & Qt::AlignJustify)
            return 3;
        if (h & Qt::AlignHCenter)
            return 1;
        if (h & (Qt::AlignRight | Qt::AlignTrailing))
            return 2;
        return 0;
    }

    void Word(const char* word)
    {
        body_ += word;
        delimiter_ = true;
    }

    void Word(const char* word, int value)
    {
        body_ += word;
        body_ += QByteArray::number(value);
        delimiter_ = true;
    }

    // Finds or adds the family of a format. Only the first family of a list is written, as an RTF
    // font entry holds one name here; the single-family property is asked when the list is absent
    // or empty.
    int FontIndex(const QTextCharFormat& f)
    {
        QString family;
        const QVariant families = f.property(QTextFormat::FontFamilies);
        if (families.isValid()) {
            const QStringList list = families.toStringList();
            if (!list.isEmpty())
                family = list.first();
        }
        if (family.isEmpty() && f.hasProperty(QTextFormat::FontFamily))
            family = f.property(QTextFormat::FontFamily).toString();
        if (family.isEmpty())
            return 0;
        for (size_t i = 0; i < fonts_.size(); ++i)
            if (fonts_[i] == family)
                return int(i);
        fonts_.push_back(family);
        return int(fonts_.size() - 1);
    }

    // Numbers start at 1 because 0 means no colour. The first new colour goes to position 0 of the
    // vector, whose size is then 1, its number in the table. Transparency is not compared, as RTF
    // has no place for it.
    int ColorIndex(const QTextCharFormat& f, QTextFormat::Property property)
    {
        if (!f.hasProperty(property))
            return 0;
        const QBrush brush = f.brushProperty(property);
        if (brush.style() == Qt::NoBrush)
            return 0;
        const QColor c = brush.color();
        for (size_t i = 0; i < colors_.size(); ++i)
            if (colors_[i].rgb() == c.rgb())
                return int(i + 1);
        colors_.push_back(c);
        return int(colors_.size());
    }

    // Works out the full format of a fragment, with the document's default font filling in what
    // the fragment does not set, and writes only the differences from `cur_`. From bold to plain,
    // for instance, just \b0 is written.
    void Format(const QTextCharFormat& f)
    {
        const int font = FontIndex(f);
        int half = defaultHalfPoints_;
        if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
            half = qRound(f.fontPointSize() * 2);
        half = std::clamp(half, 1, 3276);
        const int bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::DemiBold
                                                                : defaultFont_.bold();
        const int italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : defaultFont_.italic();
        int underline = defaultFont_.underline();
        // The style takes precedence over the simple flag. The spelling checker's wave is a mark
        // on the screen and is not written as an underline.
        if (f.hasProperty(QTextFormat::TextUnderlineStyle))
            underline = f.underlineStyle() != QTextCharFormat::NoUnderline &&
                        f.underlineStyle() != QTextCharFormat::SpellCheckUnderline;
        else if (f.hasProperty(QTextFormat::FontUnderline))
            underline = f.boolProperty(QTextFormat::FontUnderline);
        const int strike =
            f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : defaultFont_.strikeOut();
        const int color = ColorIndex(f, QTextFormat::ForegroundBrush);
        const int highlight = ColorIndex(f, QTextFormat::BackgroundBrush);

        if (color != cur_.color)
            Word("\\cf", color);
        if (highlight != cur_.highlight)
            Word("\\highlight", highlight);
        if (bold != cur_.bold)
            Word(bold ? "\\b" : "\\b0");
        if (italic != cur_.italic)
            Word(italic ? "\\i" : "\\i0");
        if (underline != cur_.underline)
            Word(underline ? "\\ul" : "\\ulnone");
        if (strike != cur_.strike)
            Word(strike ? "\\strike" : "\\strike0");
        if (font != cur_.font)
            Word("\\f", font);
        if (half != cur_.halfPoints)
            Word("\\fs", half);
        cur_ = RunFormat{font, half, color, highlight, bold, italic, underline, strike};
    }

    void Literal(char c)
    {
        // Without the space a letter or digit would be read as part of the word before it: \b and
        // "a" give "\b a", while "\ba" would be another word. A space in the text needs it too,
        // since the reader consumes the first one.
        if (delimiter_)
            body_ += ' ';
        body_ += c;
        delimiter_ = false;
    }

    // The backslash that starts a symbol ends any control word before it, and a symbol takes no
    // delimiter after it, so no space is written on either side.
    void Escape(const char* symbol)
    {
        body_ += symbol;
        delimiter_ = false;
    }

    void Characters(const QString& text)
    {
        static const char hex[] = "0123456789abcdef";
        for (const QChar qc : text) {
            const char16_t ch = qc.unicode();
            if (ch == '\\')
                Escape("\\\\");
            else if (ch == '{')
                Escape("\\{");
            else if (ch == '}')
                Escape("\\}");
            else if (ch == '\t')
                Word("\\tab");
            else if (ch == QChar::LineSeparator)
                Word("\\line");
            else if (ch >= 0x20 && ch < 0x7F)
                Literal(char(ch));
            else if (ch < 0x20 || ch == 0x7F || ch == QChar::ObjectReplacementCharacter ||
                     ch == QChar::ParagraphSeparator || ch == 0xFEFF)
                continue;  // controls and embedded objects have no text form
            else if (const int b = Cp1252Byte(ch); b >= 0) {
                body_ += "\\'";
                body_ += hex[b >> 4];
                body_ += hex[b & 15];
                delimiter_ = false;
            } else {
                body_ += "\\u" + QByteArray::number(ch > 32767 ? int(ch) - 65536 : int(ch)) + '?';
                delimiter_ = false;
            }
        }
    }

    const QTextDocument& doc_;
    const QFont defaultFont_;
    int defaultHalfPoints_ = 24;
    std::vector<QString> fonts_;
    std::vector<QColor> colors_;
    RunFormat cur_;
    QByteArray body_;
    bool delimiter_ = false;  // the last control word still needs its delimiter
};

}  // namespace

// Looks only at the start of the data, after an optional byte order mark and white space. Data
// that passes has an opening brace, which RtfReader::Read looks for; anything else is treated as
// plain text by the callers.
bool IsRtf(QByteArrayView data)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i).startsWith("{\\rtf");
}

// Replaces the whole content of `doc`. Data that is not RTF is loaded as plain text rather than
// refused.
void RtfToDocument(QByteArrayView rtf, QTextDocument& doc)
{
    doc.clear();
    if (!IsRtf(rtf)) {
        doc.setPlainText(PlainTextOf(rtf));
        doc.clearUndoRedoStacks();
        return;
    }
    const ParsedRtf parsed = ParseRtf(rtf);
    const bool undo = doc.isUndoRedoEnabled();
    // Recording is off while the paragraphs are inserted, so the user cannot undo the loading step
    // by step; the document's own setting is put back at the end.
    doc.setUndoRedoEnabled(false);
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    bool first = true;
    for (const Paragraph& p : parsed.paragraphs) {
        QTextBlockFormat block;
        if (p.alignment != Qt::AlignLeft)
            block.setAlignment(p.alignment);
        const QTextCharFormat mark = ToCharFormat(p.mark, parsed);
        // A cleared document still has one empty block, which takes the first paragraph. Inserting
        // a block for it too would leave an empty line at the top.
        if (first) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(mark);
            first = false;
        } else {
            cursor.insertBlock(block, mark);
        }
        for (const Run& r : p.runs)
            cursor.insertText(r.text, ToCharFormat(r.format, parsed));
    }
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

// Line ends stand between paragraphs and not after the last, so "a\par b\par" gives "a\nb". Hidden
// text was already dropped by the reader.
QString RtfToPlainText(QByteArrayView rtf)
{
    QString text;
    if (!IsRtf(rtf)) {
        text = PlainTextOf(rtf);
    } else {
        const ParsedRtf parsed = ParseRtf(rtf);
        bool first = true;
        for (const Paragraph& p : parsed.paragraphs) {
            if (!first)
                text += QLatin1Char('\n');
            first = false;
            for (const Run& r : p.runs)
                text += r.text;
        }
    }
    // These replacements also apply to input that was plain text from the start, so both paths
    // return '\n' line ends and ordinary spaces.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

QByteArray DocumentToRtf(const QTextDocument& doc)
{
    return RtfWriter(doc).Write();
}

std::string DocumentToRtfString(const QTextDocument& doc)
{
    return DocumentToRtf(doc).toStdString();
}

// Goes through a temporary document so that there is one writer for both kinds of input. The font
// becomes the document's default and ends up as font 0 and the initial size; each line becomes a
// paragraph, and an empty text gives one empty paragraph.
QByteArray PlainTextToRtf(const QString& text, const QFont& font)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setPlainText(plain);
    return DocumentToRtf(doc);
}

std::string PlainTextToRtfString(const QString& text, const QFont& font)
{
    return PlainTextToRtf(text, font).toStdString();
}

QString DecodeWindows1252(const QByteArray& bytes)
{
    return DecodeCp1252(bytes);
}

// Writes one byte per UTF-16 unit, so the result has as many bytes as the text has units. A
// character outside the basic plane is a surrogate pair and gives the replacement twice.
QByteArray EncodeWindows1252(const QString& text, char replacement)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const int b = Cp1252Byte(ch.unicode());
        out.append(b >= 0 ? char(b) : replacement);
    }
    return out;
}

// The RTF reader and writer of the rich-text notes.
#include <gtest/gtest.h>

#include "platform/Rtf.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <random>

namespace {

// Checks RTF reading and writing by turning documents into one-line descriptions that can be
// compared as strings. Reading tests feed markup, damaged markup and plain text to RtfToDocument
// and require RtfToPlainText to agree with the document's own text. Writing tests build or read a
// document, write it with DocumentToRtf, read it back and compare the descriptions. What the
// description leaves out, such as margins, is therefore not covered by those comparisons.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
std::string S(const QString& text) { return text.toStdString(); }

// One line per document: paragraphs separated by " / ", each with its
// alignment (<c> <r> <j>, nothing for left) and its runs as
// "text"{font size flags colour}; "*" stands for the document's default font.
std::string Describe(const QTextDocument& doc)
{
    QStringList paragraphs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line;
        // The mask drops any vertical alignment bits, so only the horizontal part picks the tag;
        // left and unset alignment both give no tag.
        switch (block.blockFormat().alignment() & Qt::AlignHorizontal_Mask) {
        case Qt::AlignHCenter: line += "<c>"; break;
        case Qt::AlignRight: line += "<r>"; break;
        case Qt::AlignJustify: line += "<j>"; break;
        default: break;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            QString family;
            // The families are read from the property itself, so a run that names no font gives an
            // empty list and ends up as "*" below.
            const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
            if (!families.isEmpty())
                family = families.first();
            // A run that names the default font and one that names none describe alike, which
            // keeps expectations independent of the machine's default family.
            if (family.isEmpty() || family == doc.defaultFont().family())
                family = "*";
            QStringList attributes{family};
            // A run without its own size reports the document's default size, so a missing size
            // and an explicit equal one compare equal.
            attributes << QString::number(f.hasProperty(QTextFormat::FontPointSize)
                                              ? f.fontPointSize()
                                              : doc.defaultFont().pointSizeF());
            // Weights from DemiBold up all count as bold, so two different heavy weights are not
            // told apart.
            if (f.fontWeight() >= QFont::DemiBold)
                attributes << "b";
            if (f.fontItalic())
                attributes << "i";
            if (f.fontUnderline())
                attributes << "u";
            if (f.fontStrikeOut())
                attributes << "s";
            // The property is tested, not the colour: a run explicitly set to black shows #000000,
            // while one left at the automatic colour shows nothing.
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                attributes << f.foreground().color().name();
            if (f.hasProperty(QTextFormat::BackgroundBrush))
                attributes << "bg" + f.background().color().name();
            line += '"' + fragment.text() + "\"{" + attributes.join(' ') + '}';
        }
        paragraphs << line;
    }
    return paragraphs.join(" / ").toStdString();
}

// One reading case: `name` labels a failure, `rtf` is the input, and `described` is the exact
// Describe output expected.
struct Sample {
    const char* name;
    const char* rtf;
    const char* described;
};

TEST(RtfRead, WhatRichTextBoxesWrite)
{
    const Sample samples[] = {
        {"one line, colour and bold",
         R"RTF({\rtf1\ansi\ansicpg1252\deff0\deflang1040{\fonttbl{\f0\fswiss\fcharset0 Arial;}}{\colortbl ;\red255\green0\blue0;}\viewkind4\uc1\pard\cf1\b\f0\fs20 Rossi \'e8\cf0\b0  srl\par})RTF",
         R"("Rossi è"{Arial 10 b #ff0000}" srl"{Arial 10})"},
        {"paragraphs, alignment, two fonts, generator",
         R"RTF({\rtf1\ansi\ansicpg1252\deff0\deflang1040{\fonttbl{\f0\fnil\fcharset0 MS Sans Serif;}{\f1\fswiss\fprq2\fcharset0 Arial;}}
{\*\generator Msftedit 5.41.21.2510;}\viewkind4\uc1\pard\qc\f0\fs17 Titolo\par
\pard\qr\i\f1\fs24 destra\i0\par
\pard\qj\ul giustificato\ulnone\par
\pard\strike barrato\strike0\par
\par
})RTF",
         R"(<c>"Titolo"{MS Sans Serif 8.5} / <r>"destra"{Arial 12 i} / <j>"giustificato"{Arial 12 u} / "barrato"{Arial 12 s} / )"},
        {"older box: colour 0 given, \\plain, bullet text",
         R"RTF({\rtf1\ansi\ansicpg1252\deff0\deftab720{\fonttbl{\f0\fswiss MS Sans Serif;}{\f1\froman\fcharset2 Symbol;}{\f2\fswiss\fprq2 Arial;}}
{\colortbl\red0\green0\blue0;\red0\green128\blue0;}
\deflang1040\pard\plain\f2\fs20\cf1 Consegna \plain\f2\fs20\b luned\'ec\plain\f2\fs20 
\par {\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}\plain\f0\fs17 punto
\par })RTF",
         "\"Consegna \"{Arial 10 #008000}\"lunedì\"{Arial 10 b} / \"·\t\"{Symbol 10}\"punto\"{MS Sans Serif 8.5}"},
        {"characters beyond the code page, \\uc scoped to its group",
         R"RTF({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil Arial;}}\uc1\pard\f0\fs20 \u937?\u8594? \'80 \u-10179?\u-8704? {\uc2\u8364\'80\'80a}\u8364\'80b\uc0\u224 x\par})RTF",
         R"("Ω→ € 😀 €a€bàx"{Arial 10})"},
        {"code page of the document and of a font",
         R"RTF({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fnil\fcharset238 Tahoma;}{\f1\fnil\fcharset161 Arial Greek;}}\f0\fs20 \'b9\'e6 \f1\'e1\'e2\par})RTF",
         R"("ąć "{Tahoma 10}"αβ"{Arial Greek 10})"},
        {"highlight, group scoping, \\plain",
         R"RTF({\rtf1{\colortbl;\red0\green0\blue255;\red255\green255\blue0;}\b a{\i\cf1\highlight2 b}c\plain d{\qc e\par}f})RTF",
         R"(<c>"a"{* 12 b}"b"{* 12 b i #0000ff bg#ffff00}"c"{* 12 b}"de"{* 12} / "f"{* 12})"},
        {"destinations that are not text",
         "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\author Mario}{\\title T}}{\\*\\generator Riched20}"
         "{\\pict\\wmetafile8 0123abcd}{\\object{\\*\\objdata 0102}{\\result x}}A"
         "{\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{B}}}{\\*\\foo bar}C"
         "{\\pict\\bin4 }}{{}D{\\v nascosto}}",
         R"("ABCD"{* 12})"},
        {"control symbols and special characters",
         R"RTF({\rtf1 a\~b\tab c\line d\{\}\\ \emdash\ldblquote x\rdblquote\-})RTF",
         "\"a\u00A0b\tc\u2028d{}\\ —“x”\u00AD\"{* 12}"},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        QTextDocument doc;
        RtfToDocument(QByteArray(s.rtf), doc);
        EXPECT_EQ(Describe(doc), s.described);
        // The plain-text reader has to give the same text as the full document, so a change to how
        // one skips destinations or decodes characters must hold for the other.
        EXPECT_EQ(S(RtfToPlainText(s.rtf)), S(doc.toPlainText()));
    }
}

TEST(RtfRead, MalformedInputNeverBreaksTheReader)
{
    // The input is a QByteArray because one case holds a zero byte, which a plain C string would
    // end at; that case passes its length, 11, explicitly.
    struct Case {
        QByteArray rtf;
        const char* text;
    };
    const Case cases[] = {
        {"{\\rtf1 abc", "abc"},                          // unclosed
        {"{\\rtf1 {\\b ab", "ab"},
        {"{\\rtf1 ab}}}cd", "ab"},                       // text after the end
        {"{\\rtf1 a\\'4", "a"},                          // truncated escape
        {"{\\rtf1 a\\'zzb}", "azzb"},
        {"{\\rtf1 a\\", "a"},
        {"{\\rtf1 \\u", ""},
        {"{\\rtf1 \\u-}", "-"},
        {"{\\rtf1 \\u99999999999999999999 xy}", "y"},
        {"{\\rtf1 \\u-10179?z}", "\xEF\xBF\xBDz"},       // half a surrogate pair
        {"{\\rtf1 \\fs-5\\cf99\\highlight-3\\f77\\fs999999999 a}", "a"},
        {"{\\rtf1 \\bin999999 abc}", ""},
        {"{\\rtf1 \\bin-3 abc}", "abc"},
        {"{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz x}", "x"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial}{\\f1", ""},
        {"{\\rtf1{\\colortbl\\red300\\green-4\\blue", ""},
        {"{\\rtf1 a\\u1?\\'01\\'0d\\u8233?b}", "a\nb"},   // controls dropped
        {QByteArray("{\\rtf1 a\0b}", 11), "ab"},
        {"{\\rtf1 \\*}", ""},
        {"{\\rtf1 caff\xC3\xA8\\'e8}", "caffèè"},           // raw UTF-8 beside an escape
        {"{\\rtf1 caff\xE8}", "caffè"},                      // raw Windows-1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf.toStdString());
        QTextDocument doc;
        RtfToDocument(c.rtf, doc);
        EXPECT_EQ(S(doc.toPlainText()), c.text);
        EXPECT_EQ(S(RtfToPlainText(c.rtf)), c.text);
    }

    // Deep nesting.
    const int depth = 100000;
    const QByteArray deep = "{\\rtf1 " + QByteArray(depth, '{') + "x" + QByteArray(depth, '}') + "y}";
    EXPECT_EQ(S(RtfToPlainText(deep)), "xy");
    QTextDocument doc;
    RtfToDocument(deep, doc);
    EXPECT_EQ(S(doc.toPlainText()), "xy");
}

TEST(RtfRead, PlainTextOfOlderRecords)
{
    // `paragraphs` is checked apart from the text because it states directly how many blocks the
    // line ends produced.
    struct Case {
        QByteArray stored;
        const char* text;
        int paragraphs;
    };
    // Input without the RTF signature is taken literally, even when it contains \par or braces.
    // \r\n, a lone \r and \n each make one break, so three line ends give four paragraphs, the
    // last one empty, unlike a final \par in RTF. Bytes that are not valid UTF-8, such as E8
    // followed by a space, are read as Windows-1252.
    const Case cases[] = {
        {"Nota semplice", "Nota semplice", 1},
        {"riga 1\r\nriga 2\rriga 3\n", "riga 1\nriga 2\nriga 3\n", 4},
        {"caff\xC3\xA8 \xE2\x82\xAC", "caffè €", 1},       // UTF-8
        {"caff\xE8 \x80", "caffè €", 1},                   // Windows-1252
        {"\\par {not rtf}", "\\par {not rtf}", 1},
        {"", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_FALSE(IsRtf(c.stored));
        QTextDocument doc;
        RtfToDocument(c.stored, doc);
        EXPECT_EQ(S(doc.toPlainText()), c.text);
        EXPECT_EQ(doc.blockCount(), c.paragraphs);
        EXPECT_EQ(S(RtfToPlainText(c.stored)), c.text);
    }
    // Leading white space or a UTF-8 byte order mark does not hide the RTF signature.
    EXPECT_TRUE(IsRtf("  \r\n{\\rtf1 x}"));
    EXPECT_TRUE(IsRtf("\xEF\xBB\xBF{\\rtf1 x}"));
    // The values stored by the archives are std::string.
    const std::string stored = R"({\rtf1\ansi caff\'e8\par})";
    EXPECT_EQ(S(RtfToPlainText(stored)), "caffè");
}

// A document with every property the notes keep.
void FillSample(QTextDocument& doc)
{
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // A new document already has one block, so the first paragraph is formatted in place;
    // insertBlock here would leave an empty one ahead of it.
    c.setBlockFormat(centred);
    QTextCharFormat f;
    f.setFontFamilies({"Arial"});
    f.setFontPointSize(14);
    f.setFontWeight(QFont::Bold);
    f.setForeground(QColor(200, 10, 20));
    c.insertText("Grassetto", f);
    QTextCharFormat g;
    g.setFontFamilies({"Courier New"});
    // A half-point size, to show that 9.5 survives as \fs19 and is not rounded.
    g.setFontPointSize(9.5);
    g.setFontItalic(true);
    c.insertText(" corsivo", g);

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    // Neither this format nor the next sets a family or size, so these runs exercise the fallback
    // to the document's default font.
    QTextCharFormat u;
    u.setFontUnderline(true);
    c.insertText("sottolineato ", u);
    QTextCharFormat s;
    s.setFontStrikeOut(true);
    s.setBackground(QColor(255, 255, 0));
    // The same colour as the first run: the writer must reuse its table entry, and the test
    // expects only red and yellow in the table.
    s.setForeground(QColor(200, 10, 20));
    c.insertText("barrato", s);

    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    c.insertBlock(justified);
    // Mixes characters that Windows-1252 has, others it lacks, one that needs a surrogate pair,
    // and RTF's own special characters. The empty format keeps the strike-out and colours of the
    // previous run from carrying over.
    c.insertText(U("àèéìòù € Ω → 😀 \\{} ;"), QTextCharFormat());

    // The first of these two blocks stays empty, to check that a blank paragraph is neither lost
    // nor merged.
    c.insertBlock(QTextBlockFormat());
    c.insertBlock(QTextBlockFormat());
    // U+2028 breaks the line inside the paragraph, so it is written as \line and adds no block.
    c.insertText(U("fine\tcon tab\u2028a capo"), QTextCharFormat());
}

TEST(RtfWrite, RoundTripKeepsTheFormatting)
{
    QTextDocument doc;
    FillSample(doc);
    const QByteArray rtf = DocumentToRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0")) << rtf.constData();
    for (const char* piece : {"\\'e0\\'e8\\'e9\\'ec\\'f2\\'f9 \\'80 \\u937?", "\\u8594?",
                              "\\u-10179?\\u-8704?", "\\\\\\{\\} ;", "Arial;", "Courier New;",
                              "{\\colortbl ;\\red200\\green10\\blue20;\\red255\\green255\\blue0;}",
                              "\\tab con tab\\line a capo", "\\qc", "\\qr", "\\qj", "\\fs19"})
        EXPECT_TRUE(rtf.contains(piece)) << piece << "\n" << rtf.constData();
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned, they fail the second.
    for (char ch : rtf)
        EXPECT_TRUE(ch > 0 && ch < 0x7F) << int(ch);   // 7-bit ASCII only

    QTextDocument back;
    RtfToDocument(rtf, back);
    EXPECT_EQ(Describe(back), Describe(doc));
    EXPECT_EQ(back.blockCount(), 5);
    // Comparing the two descriptions alone would pass if both lost the same property, so the full
    // text is spelled out too. The 12 is replaced by the actual default size, which depends on the
    // machine.
    EXPECT_EQ(Describe(back),
              S(U("<c>\"Grassetto\"{Arial 14 b #c80a14}\" corsivo\"{Courier New 9.5 i} / "
                "<r>\"sottolineato \"{* 12 u}\"barrato\"{* 12 s #c80a14 bg#ffff00} / "
                "<j>\"àèéìòù € Ω → 😀 \\{} ;\"{* 12} /  / \"fine\tcon tab\u2028a capo\"{* 12}")
                  .replace("{* 12", "{* " + QString::number(doc.defaultFont().pointSizeF()))));
    // Written again, the same markup.
    EXPECT_EQ(DocumentToRtf(back), rtf);
    EXPECT_EQ(DocumentToRtfString(doc), rtf.toStdString());
}

TEST(RtfWrite, EmptyDocumentAndPlainText)
{
    // An empty document still has one block; writing and reading it must not add a second.
    QTextDocument empty;
    const QByteArray rtf = DocumentToRtf(empty);
    EXPECT_TRUE(IsRtf(rtf));
    EXPECT_EQ(S(RtfToPlainText(rtf)), "");
    QTextDocument back;
    RtfToDocument(rtf, back);
    EXPECT_EQ(back.blockCount(), 1);

    // Mixes \r\n, \n and a blank line, with no line end at the close: the text read back has \n
    // throughout, keeps the blank line and gains nothing at the end.
    const QString text = U("Riga {1} \\ è\r\nRiga 2 €\n\nΩ");
    // The font's 10 points become \fs20, and braces and backslashes are escaped so they cannot
    // open groups or start control words.
    const QByteArray plain = PlainTextToRtf(text, QFont("Courier New", 10));
    EXPECT_TRUE(plain.contains("{\\f0\\fnil\\fcharset0 Courier New;}")) << plain.constData();
    EXPECT_TRUE(plain.contains("\\f0\\fs20 Riga \\{1\\} \\\\ \\'e8\\par")) << plain.constData();
    EXPECT_EQ(S(RtfToPlainText(plain)), "Riga {1} \\ è\nRiga 2 €\n\nΩ");
    EXPECT_EQ(PlainTextToRtfString(text, QFont("Courier New", 10)), plain.toStdString());
}

// Whatever the reader makes of an input, writing it and reading it again
// gives the same document.
TEST(RtfWrite, WhatIsReadIsWrittenBack)
{
    // Fragments that mean something only in combination: "\\fs", "1", "7" in a row make \fs17,
    // while "\\'" followed by "z" makes a broken escape. Unpaired braces, half surrogates and lone
    // backslashes are included on purpose.
    const char* tokens[] = {
        "{", "}", "\\par ", "\\b ", "\\b0 ", "\\i", "\\ul ", "\\ulnone ", "\\strike ", "\\fs", "1",
        "7", "-", "\\'", "e8", "9", "z", "\\u", "937", "-10179", "?", " ", "a", "\xE8",
        "\xC3\xA8", "\\f", "\\cf", "\\highlight", "\\qc ", "\\qr ", "\\qj ", "\\pard ", "\\plain ",
        "{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Tahoma;}{\\f2 A\\{b;}}",
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue9;}", "{\\*\\x ", "\\uc", "0",
        "2", "\\tab ", "\\line ", "\\bin", "\\v ", "\\~", ";", "\\*", "\\\\", "\\{", "\\}", "\\"};
    // The fixed seed repeats the same inputs from run to run with the same standard library.
    // Adding or reordering tokens changes every later input.
    std::mt19937 random(8);
    std::uniform_int_distribution<size_t> pick(0, std::size(tokens) - 1);
    std::uniform_int_distribution<int> length(1, 80);
    for (int round = 0; round < 1500; ++round) {
        // No closing brace is added, so the outer group often stays open; between 1 and 80 tokens
        // follow the header.
        QByteArray rtf = "{\\rtf1 ";
        for (int i = length(random); i > 0; --i)
            rtf += tokens[pick(random)];
        QTextDocument first;
        RtfToDocument(rtf, first);
        const QByteArray written = DocumentToRtf(first);
        QTextDocument second;
        RtfToDocument(written, second);
        // Descriptions are compared, not markup, because the random input can reach the same
        // formatting in many ways. ASSERT stops at the first failing round and prints both the
        // input and what was written from it.
        ASSERT_EQ(Describe(second), Describe(first)) << rtf.constData() << "\n" << written.constData();
        ASSERT_EQ(S(RtfToPlainText(rtf)), S(first.toPlainText())) << rtf.constData();
    }
}

}  // namespace

#pragma once
// Rich text in RTF: the form in which the notes, the agenda pages and the
// notes of the accounts are stored (the markup a Windows rich-text box
// writes). A small reader fills a QTextDocument from RTF and a small writer
// turns a QTextDocument back into RTF.
//
// What is kept, both ways: paragraphs and their alignment (left, centre,
// right, justified), line breaks inside a paragraph, tabs, and for every run
// of characters the font name, size, bold, italic, underline, strikethrough,
// text colour and highlight colour. Everything else the markup may carry
// (style sheets, pictures, objects, document information, fields'
// instructions, bullets' definitions, indents, tables' layout) is passed over;
// table cells read as tab-separated text.
//
// The reader never fails: unbalanced braces, truncated escapes, unknown
// control words and binary data are taken in their stride, and a value that
// is not RTF at all (plain text kept by older records) is read as plain text
// (UTF-8, or Windows-1252 when the bytes are not valid UTF-8).
//
// The stored values are std::string (the UTF-8 bytes of the RTF, which is
// 7-bit ASCII); every reading function takes a QByteArrayView, so a
// QByteArray, a std::string or a string literal are all accepted as they are.
#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QString>
#include <string>

class QTextDocument;

// True when the value is RTF markup (it starts, after blanks, with "{\rtf"),
// false when it is plain text.
bool IsRtf(QByteArrayView data);

// Replaces the content of the document with the rich text (or plain text, see
// above); the undo history of the document is cleared. Font names are kept
// as the markup gives them ("MS Sans Serif", "Arial"): the font machinery
// substitutes a font that is present. Text the RTF gives no size has 12
// points, as the format prescribes. The document's own default font is left
// as it is; plain text takes it.
void RtfToDocument(QByteArrayView rtf, QTextDocument& doc);

// The text alone, as QTextDocument::toPlainText gives it after RtfToDocument:
// paragraphs and line breaks as "\n", no-break spaces as spaces. Needs no
// document (and no GUI).
QString RtfToPlainText(QByteArrayView rtf);

// The document as RTF 1 read by Windows rich-text boxes and word processors:
// header "{\rtf1\ansi\ansicpg1252\deff0", a font table (font 0 is the
// document's default font, then the fonts of the runs in order of first use),
// a colour table when some run has a colour, every paragraph ended by \par
// (the reader takes a \par right before the end as the end of the last
// paragraph, as the rich-text box does). Characters of Windows-1252 are
// written as \'hh, others as \uN? (UTF-16 units); \ { } are escaped. Format
// properties a run does not set are taken from the document's default font.
QByteArray DocumentToRtf(const QTextDocument& doc);
std::string DocumentToRtfString(const QTextDocument& doc);

// Plain text ("\n", "\r\n" or "\r" between paragraphs) as RTF in the given
// font (by default the application's font, as a new rich-text box has).
QByteArray PlainTextToRtf(const QString& text, const QFont& font = QFont());
std::string PlainTextToRtfString(const QString& text, const QFont& font = QFont());

// The Windows ANSI code page (Windows-1252) of plain text files other
// programs read and write: bytes to text, and text to bytes with
// `replacement` for each character the code page lacks.
QString DecodeWindows1252(const QByteArray& bytes);
QByteArray EncodeWindows1252(const QString& text, char replacement = '?');

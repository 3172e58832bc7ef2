/*
 * Samples one pixel row as 95 dark or light modules, checks the three guard patterns and looks up
 * each group of seven modules in the code tables. Twelve digits have bars; the first is worked out
 * from the mix of tables in the left half. The last digit is returned as drawn, not checked
 * against the others.
 */
#pragma once
// Reads the digits of an EAN-13 picture back from its bars.
#include <QColor>
#include <QImage>
#include <QString>

// The thirteen digits the bars of an EAN-13 picture carry, read along the
// row at `rowFraction` of its height; "" when the row does not read.
inline QString ReadEan13(const QImage& image, double rowFraction = 0.2)
{
    static const char* kL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                 "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* kG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                 "0111001", "0000101", "0010001", "0001001", "0010111"};
    // Indexed by the first digit, which has no bars of its own: left codes in the order LGLLGG
    // match entry 4 and put a 4 in front.
    static const char* kParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                      "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    const int y = int(image.height() * rowFraction);
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
            if (first < 0) first = x;
            last = x;
        }
    if (first < 0) return QString();
    const double module = double(last - first + 1) / 95.0;
    QString bits;
    for (int m = 0; m < 95; ++m) {
        // The half module puts the sample mid-bar: a span of 190 pixels has 2 per module, so m =
        // 94 reads first + 189, the last dark pixel.
        const int x = first + int((m + 0.5) * module);
        bits += qGray(image.pixel(x, y)) < 128 ? '1' : '0';
    }
    if (bits.left(3) != "101" || bits.mid(45, 5) != "01010" || bits.right(3) != "101") return QString();
    QString digits, parity;
    for (int i = 0; i < 6; ++i) {
        const QString code = bits.mid(3 + 7 * i, 7);
        int found = -1;
        for (int d = 0; d < 10; ++d) {
            if (code == kL[d]) { found = d; parity += 'L'; }
            if (code == kG[d]) { found = d; parity += 'G'; }
        }
        if (found < 0) return QString();
        digits += QChar('0' + found);
    }
    for (int i = 0; i < 6; ++i) {
        QString code = bits.mid(50 + 7 * i, 7);
        for (QChar& c : code) c = c == '1' ? '0' : '1';  // R is L inverted
        int found = -1;
        for (int d = 0; d < 10; ++d)
            if (code == kL[d]) found = d;
        if (found < 0) return QString();
        digits += QChar('0' + found);
    }
    // Not every mix is in the table: six G codes name no first digit, so the row does not read.
    for (int d = 0; d < 10; ++d)
        if (parity == kParity[d]) return QChar('0' + d) + digits;
    return QString();
}


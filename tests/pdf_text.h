#pragma once
// The text of the PDF files the print tests write, and the golden files it
// is compared with.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <vector>

// The text of a PDF file as pdftotext reads it (pages separated by "\f").
inline QString PdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One word of a PDF page as `pdftotext -bbox` places it, in millimetres
// from the top left corner of its page.
struct PdfWord {
    int page = 0;  // from 1
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Every word of a PDF file with its box (empty when pdftotext failed).
inline std::vector<PdfWord> PdfWords(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                       "yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    constexpr double kMmPerPoint = 25.4 / 72;
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.push_back({page, m.captured(5), m.captured(1).toDouble() * kMmPerPoint,
                         m.captured(2).toDouble() * kMmPerPoint, m.captured(3).toDouble() * kMmPerPoint,
                         m.captured(4).toDouble() * kMmPerPoint});
    }
    return words;
}

// One line of a PDF page: its words left to right, joined by one blank.
struct PdfLine {
    int page = 0;
    double top = 0, right = 0;  // mm; `right` is where its last word ends
    QString text;
};

// The words gathered into lines: words of one page whose tops lie within
// half a millimetre of each other make one line.
inline std::vector<PdfLine> PdfLines(std::vector<PdfWord> words)
{
    std::sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        return a.page != b.page ? a.page < b.page : a.top < b.top;
    });
    std::vector<PdfLine> lines;
    for (size_t first = 0; first < words.size();) {
        size_t end = first + 1;
        while (end < words.size() && words[end].page == words[first].page && words[end].top - words[first].top <= 0.5)
            ++end;
        std::sort(words.begin() + first, words.begin() + end,
                  [](const PdfWord& a, const PdfWord& b) { return a.left < b.left; });
        PdfLine line{words[first].page, words[first].top, 0, QString()};
        for (size_t i = first; i < end; ++i) {
            line.text += (i > first ? QStringLiteral(" ") : QString()) + words[i].text;
            line.right = std::max(line.right, words[i].right);
        }
        lines.push_back(line);
        first = end;
    }
    return lines;
}

// The golden files of the tests of `folder`: tests/<folder>/golden/ of the
// source tree (ZUNDO_SOURCE_DIR, or the tree this file stands in).
inline QString GoldenFolderOf(const char* folder)
{
    const QByteArray source = qgetenv("ZUNDO_SOURCE_DIR");
    const QString tests = source.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath()
                                           : QString::fromLocal8Bit(source) + QStringLiteral("/tests");
    return tests + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/golden/");
}

// `text` against the golden file `name` of `folder` (written instead when
// ZUNDO_WRITE_GOLDEN is set).
inline void ExpectGoldenText(const QString& text, const char* folder, const QString& name)
{
    QFile golden(GoldenFolderOf(folder) + name);
    if (qEnvironmentVariableIsSet("ZUNDO_WRITE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(golden.readAll()).toStdString());
}

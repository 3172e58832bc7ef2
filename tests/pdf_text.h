#pragma once
// The text of the PDF files the print tests write, and the golden files it
// is compared with.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

// The text of a PDF file as pdftotext reads it (pages separated by "\f").
inline QString PdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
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

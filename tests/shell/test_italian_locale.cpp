// The program is Italian whatever the environment's language says: under
// LANG and LC_ALL "C.UTF-8", Qt's file dialog names a folder "Cartella" and
// writes its dates the Italian way, and the environment is given back to
// the C library and to the programs the program starts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "test_support.h"

TEST(ItalianLocale, TheFileDialogIsItalianUnderACEnvironment)
{
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/locale_probe");
    ASSERT_TRUE(QFile::exists(probe)) << probe.toStdString();
    const QString folder = QString::fromStdString(testsupport::FreshFolder("italian-locale"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Sottocartella")));
    {
        QFile file(folder + QStringLiteral("nota.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // 3 December: "Dec" in English, "dic" in Italian; the day before the
    // month in Italian.
    const QDateTime when(QDate(2025, 12, 3), QTime(10, 20));
    {
        QFile file(folder + QStringLiteral("nota.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(probe, {folder});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    auto value = [&](const QString& name) {
        QStringList found;
        for (const QString& line : lines) {
            if (line.startsWith(name + QLatin1Char('=')))
                found << line.mid(name.size() + 1);
        }
        return found;
    };
    const std::string all = lines.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(value(QStringLiteral("system")).join(QLatin1Char(',')).toStdString(), "it_IT") << all;
    EXPECT_EQ(value(QStringLiteral("default")).join(QLatin1Char(',')).toStdString(), "it_IT") << all;
    // The environment as it was, for the C library and the programs started.
    EXPECT_EQ(value(QStringLiteral("LC_ALL")).join(QLatin1Char(',')).toStdString(), "C.UTF-8") << all;
    EXPECT_EQ(value(QStringLiteral("LANG")).join(QLatin1Char(',')).toStdString(), "C.UTF-8") << all;
    EXPECT_EQ(value(QStringLiteral("clocale")).join(QLatin1Char(',')).toStdString(), "C.UTF-8") << all;

    EXPECT_EQ(value(QStringLiteral("lookIn")).join(QLatin1Char(',')).toStdString(), "Cerca in:") << all;
    EXPECT_EQ(value(QStringLiteral("header")),
              (QStringList{QStringLiteral("Nome"), QStringLiteral("Dimensione"), QStringLiteral("Tipo"),
                           QStringLiteral("Data di modifica")}))
        << all;
    const QStringList rows = value(QStringLiteral("row"));
    ASSERT_EQ(rows.size(), 2) << all;
    for (const QString& row : rows) {
        const QStringList cells = row.split(QLatin1Char('|'));
        ASSERT_EQ(cells.size(), 4) << row.toStdString();
        if (cells[0] == QLatin1String("Sottocartella")) {
            EXPECT_EQ(cells[2].toStdString(), "Cartella") << row.toStdString();
        } else {
            EXPECT_EQ(cells[0].toStdString(), "nota.txt");
            EXPECT_EQ(cells[1].toStdString(), "1 byte") << row.toStdString();
            EXPECT_EQ(cells[3].toStdString(), "03/12/25 10:20") << row.toStdString();
        }
    }
}

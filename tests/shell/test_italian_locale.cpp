// The program is Italian whatever the environment's language says: under
// LANG and LC_ALL "C.UTF-8", Qt's file dialog names a folder "Cartella" and
// writes its dates the Italian way, and the environment is given back to
// the C library and to the programs the program starts. Whatever the
// environment, the C library's numbers keep the decimal point.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "test_support.h"

namespace {

// What the probe, started as the program starts, prints under LANG and
// LC_ALL set to `environment`: the values of each name, and the whole output.
struct ProbeOutput {
    QStringList lines;
    std::string all;
    QStringList Values(const QString& name) const
    {
        QStringList found;
        for (const QString& line : lines) {
            if (line.startsWith(name + QLatin1Char('=')))
                found << line.mid(name.size() + 1);
        }
        return found;
    }
    std::string operator()(const QString& name) const
    {
        return Values(name).join(QLatin1Char(',')).toStdString();
    }
};

ProbeOutput RunProbe(const QString& environment, const QString& folder)
{
    ProbeOutput out;
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/locale_probe");
    EXPECT_TRUE(QFile::exists(probe)) << probe.toStdString();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), environment);
    env.insert(QStringLiteral("LC_ALL"), environment);
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(probe, {folder});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    out.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    out.all = out.lines.join(QLatin1Char('\n')).toStdString();
    return out;
}

}  // namespace

TEST(ItalianLocale, TheFileDialogIsItalianUnderACEnvironment)
{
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

    const ProbeOutput value = RunProbe(QStringLiteral("C.UTF-8"), folder);
    const std::string& all = value.all;

    EXPECT_EQ(value(QStringLiteral("system")), "it_IT") << all;
    EXPECT_EQ(value(QStringLiteral("default")), "it_IT") << all;
    // The environment as it was, for the C library and the programs started.
    EXPECT_EQ(value(QStringLiteral("LC_ALL")), "C.UTF-8") << all;
    EXPECT_EQ(value(QStringLiteral("LANG")), "C.UTF-8") << all;
    EXPECT_EQ(value(QStringLiteral("cctype")), "C.UTF-8") << all;
    EXPECT_EQ(value(QStringLiteral("cnumeric")), "C") << all;

    EXPECT_EQ(value(QStringLiteral("lookIn")), "Cerca in:") << all;
    EXPECT_EQ(value.Values(QStringLiteral("header")),
              (QStringList{QStringLiteral("Nome"), QStringLiteral("Dimensione"), QStringLiteral("Tipo"),
                           QStringLiteral("Data di modifica")}))
        << all;
    const QStringList rows = value.Values(QStringLiteral("row"));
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

// On an Italian desktop the C library takes the desktop's locale, except
// for its numbers: what the program writes through it (the workbooks)
// keeps the decimal point, and what it reads back is read the same way.
TEST(ItalianLocale, OnAnItalianDesktopTheCLibraryKeepsTheDecimalPoint)
{
    const QString folder = QString::fromStdString(testsupport::FreshFolder("italian-desktop"));
    const ProbeOutput value = RunProbe(QStringLiteral("it_IT.UTF-8"), folder);
    const std::string& all = value.all;
    EXPECT_EQ(value(QStringLiteral("system")), "it_IT") << all;
    EXPECT_EQ(value(QStringLiteral("LC_ALL")), "it_IT.UTF-8") << all;
    // The locale exists (tests/scripts/italian_locale.sh made it), and the
    // C library took it for its characters.
    EXPECT_EQ(value(QStringLiteral("cctype")), "it_IT.UTF-8") << all;
    EXPECT_EQ(value(QStringLiteral("cnumeric")), "C") << all;
    EXPECT_EQ(value(QStringLiteral("printf")), "1234.56") << all;
    EXPECT_EQ(value(QStringLiteral("strtod")), "0.7") << all;
}

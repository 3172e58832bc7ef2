// What the desktop opens files and links with: asked of xdg-mime, played
// here by a script on a PATH of the test's own.
#include <gtest/gtest.h>

#include "platform/DesktopOpener.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr const char* kWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// A PATH holding only the scripts the test writes; the earlier PATH comes
// back at the end.
class DesktopPath {
public:
    DesktopPath() : saved_(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(bin_.path())); }
    ~DesktopPath() { qputenv("PATH", saved_); }
    void Script(const QString& name, const QByteArray& body)
    {
        QFile f(bin_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString File(const QString& name) const { return bin_.filePath(name); }

private:
    QTemporaryDir bin_;
    QByteArray saved_;
};

TEST(DesktopOpener, AKindOfFileOpensOnlyWhenTheDesktopNamesAProgramForIt)
{
    EXPECT_EQ(DesktopMimeTypeOf("/tmp/Foglio1.xlsx"), kWorkbookType);
    EXPECT_EQ(DesktopMimeTypeOf("/tmp/Foglio1.csv"), "text/csv");

    DesktopPath path;
    const QString workbook = path.File("Foglio1.xlsx");
    {
        QFile f(workbook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // No xdg-mime at all: nothing is named, nothing opens.
    EXPECT_FALSE(DesktopHasProgramFor(kWorkbookType));
    EXPECT_FALSE(DesktopHasProgramFor("x-scheme-handler/mailto"));
    EXPECT_FALSE(OpenFileWithDesktop(workbook));

    // A desktop with a program for workbooks only (xdg-mime answers an empty
    // line for the others, as it does).
    const QString opened = path.File("aperto");
    path.Script("xdg-mime", QByteArray("[ \"$3\" = \"") + kWorkbookType + "\" ] && echo calc.desktop || echo");
    path.Script("xdg-open", "touch '" + QFile::encodeName(opened) + "'");
    EXPECT_TRUE(DesktopHasProgramFor(kWorkbookType));
    EXPECT_FALSE(DesktopHasProgramFor("x-scheme-handler/mailto"));
    EXPECT_FALSE(DesktopHasProgramFor(""));
    EXPECT_FALSE(OpenFileWithDesktop(path.File("nota.csv")));
    EXPECT_FALSE(QFileInfo::exists(opened));

    // xdg-mime failing answers no program.
    path.Script("xdg-mime", "echo calc.desktop; exit 3");
    EXPECT_FALSE(DesktopHasProgramFor(kWorkbookType));
}

}  // namespace

#pragma once
// Pieces the fuzz targets share: the Qt application some readers need, a
// scratch folder for the readers that take a file name, and the input cut
// into the several files a reader takes at once.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzzing {

// The input as bytes.
inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A GUI application on the offscreen platform, made once (fonts and text
// documents need one).
inline void NeedGuiApplication()
{
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// An empty folder of this process's own, emptied again at every call and
// removed when the process ends.
inline QString FreshScratch()
{
    static QTemporaryDir dir((QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                             QStringLiteral("/zundo-fuzz-XXXXXX"));
    QDir folder(dir.path());
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
    return dir.path() + u'/';
}

// Writes `bytes` to `path`; false when the file could not be written.
inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The input cut at every line "====" into at most `count` pieces (the last
// one keeps the rest); missing pieces are absent from the list.
inline QList<QByteArray> Pieces(const QByteArray& input, int count)
{
    static const QByteArray cut("\n====\n");
    QList<QByteArray> pieces;
    qsizetype from = 0;
    while (pieces.size() < count - 1) {
        const qsizetype at = input.indexOf(cut, from);
        if (at < 0) break;
        pieces << input.mid(from, at - from);
        from = at + cut.size();
    }
    pieces << input.mid(from);
    return pieces;
}

}  // namespace fuzzing

#include "platform/SheetData.h"

namespace fuzzing {

// Shows every cell of the sheet as the grid does: formulas evaluated, each
// value in its format.
inline void ShowEveryCell(const SheetData& sheet)
{
    for (const auto& [at, cell] : sheet.Cells()) {
        (void)sheet.Text(at.first, at.second);
        (void)sheet.Entry(at.first, at.second);
    }
}

}  // namespace fuzzing

#pragma once
// Saves on a disk that fills up. A save runs in a child process whose files
// cannot grow past a size (RLIMIT_FSIZE, with SIGXFSZ ignored so that a
// write past the size fails with EFBIG instead of ending the process): the
// same failure a full disk gives, without root and without a small file
// system. The child's answer comes back to the test as text.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

struct FullDiskRun {
    bool ended = false;  // the child ended by itself (no signal, no crash)
    QString answer;      // what the save gave back
};

// Runs `save` in a child whose files stop growing at `limit` bytes.
FullDiskRun RunWithDiskFullAt(qint64 limit, const std::function<QString()>& save);

// Every file under `folder` (sub-folders too, hidden files included) with
// its bytes, by path relative to the folder.
QMap<QString, QByteArray> FolderFiles(const QString& folder);

// The files of `after` that `before` did not hold (a temporary left behind).
QStringList NewFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after);

// One save of the program on a disk that fills up, for a table of cases.
struct FullDiskCase {
    const char* name;                 // told when the case fails
    QString folder;                   // where the save writes (sub-folders included)
    qint64 limit;                     // the size files cannot grow past
    std::function<QString()> save;    // runs the save: its reason, or the message shown
    QString expected = QStringLiteral("Spazio su disco insufficiente");  // in the answer
};

// Runs the case in a child and checks: the child ended normally, its answer
// holds `expected`, and the folder holds afterwards exactly the files it held
// before, byte for byte (no temporary file left, no earlier file touched).
void ExpectSaveFailsWhole(const FullDiskCase& c);

}  // namespace testsupport

/*
 * Forks a child that runs the save under a file size limit and sends its answer back through a
 * pipe, while the parent collects the text and the exit status. The folder is read into a map
 * before and after that run, and the two maps are compared by name in both directions, then by
 * bytes.
 */
#include "full_disk.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

FullDiskRun RunWithDiskFullAt(qint64 limit, const std::function<QString()>& save)
{
    FullDiskRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return run;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limits{};
        ::getrlimit(RLIMIT_FSIZE, &limits);
        // Only the soft limit changes, which needs no privilege as long as `limit` is within the
        // hard one.
        limits.rlim_cur = rlim_t(limit);
        if (::setrlimit(RLIMIT_FSIZE, &limits) != 0) ::_exit(3);
        const QByteArray answer = save().toUtf8();
        qint64 at = 0;
        // A pipe may take fewer bytes than asked, so the rest is sent from `at`; the size limit
        // does not apply to pipes.
        while (at < answer.size()) {
            const ssize_t n = ::write(pipeFds[1], answer.constData() + at, size_t(answer.size() - at));
            if (n <= 0) ::_exit(4);
            at += n;
        }
        ::close(pipeFds[1]);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // Read before waiting: a child whose answer overfills the pipe blocks until someone reads. The
    // parent's own write end is closed first, or the end would never come.
    const std::string answer = ReadUntilClosed(pipeFds[0]);
    ::close(pipeFds[0]);
    const int status = WaitForChild(pid);
    // Exit codes 3 (limit not set) and 4 (answer not sent) leave `ended` false too.
    run.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.answer = QString::fromStdString(answer);
    return run;
}

QMap<QString, QByteArray> FolderFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // With the slash counted in, "/t/a" and "/t/a/b/c" give the key "b/c".
    const QString root = folder.endsWith(u'/') ? folder : folder + u'/';
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened still gets its key, with empty bytes.
        files.insert(path.mid(root.size()), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

QStringList NewFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    QStringList added;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key())) added << it.key();
    return added;
}

void ExpectSaveFailsWhole(const FullDiskCase& c)
{
    SCOPED_TRACE(c.name);
    const QMap<QString, QByteArray> before = FolderFiles(c.folder);
    const FullDiskRun run = RunWithDiskFullAt(c.limit, c.save);
    const QMap<QString, QByteArray> after = FolderFiles(c.folder);
    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(run.answer.contains(c.expected)) << run.answer.toStdString();
    EXPECT_EQ(NewFiles(before, after), QStringList());
    EXPECT_EQ(NewFiles(after, before), QStringList());  // nothing removed either
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_TRUE(after.value(it.key()) == it.value()) << "changed: " << it.key().toStdString();
}

}  // namespace testsupport

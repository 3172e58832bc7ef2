#pragma once
// A print server of the test's own: the desktop's CUPS daemon (cupsd) run as
// a child of the test with its own configuration, spool and logs under the
// test's folder, listening only on a socket there. The test points the
// program at it with CUPS_SERVER (`pointHere`). Its queues hand each job to
// a small backend that writes the job whole into the folder "out" (the
// document as "job-<id>.pdf", its title and copies beside it), as a printer
// would receive it.
//
// It runs as root (the daemon then runs its backends as root, as CUPS's own
// test harness does for a private server) and as a normal user alike; every
// wait is bounded.
#include "platform/PrintSystem.h"
#include "print/JobFollowBeside.h"
#include "test_support.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

class TestPrintServer {
public:
    struct Job {
        int id = 0;
        QString title;
        int copies = 0;
        QByteArray pdf;
        QString options;  // the job's options as the printer gets them ("media=… sides=…")
        QString queue;
    };

    // A server that keeps no history of ended jobs forgets a job as soon
    // as it is printed. One `onLoopback` listens on a port of 127.0.0.1 as
    // well (`address`), as an office's server on the network: another
    // server's queue can hand its jobs to it (`handOnTo`).
    explicit TestPrintServer(const std::string& name, bool keepsHistory = true, bool onLoopback = false)
        : keepsHistory_(keepsHistory)
    {
        if (onLoopback)
            port_ = FreeLoopbackPort();
        dir_ = QString::fromStdString(testsupport::FreshFolder(name));
        if (dir_.endsWith(QLatin1Char('/')))
            dir_.chop(1);
        // A socket's path has room for 107 bytes, fewer than the test's folder
        // may take under a deep build folder: the socket has a short folder.
        char socketDir[] = "/tmp/zundo-cups-XXXXXX";
        socketDir_ = mkdtemp(socketDir) ? QString::fromLocal8Bit(socketDir) : dir_;
        start();
    }

    ~TestPrintServer()
    {
        // A job of this server followed beside the windows ends with it: a
        // later server's job of the same id is another.
        EndFollowsBeside();
        shutDown();
        if (pointed_)
            unsetenv("CUPS_SERVER");
        if (socketDir_ != dir_)
            QDir(socketDir_).removeRecursively();
    }

    TestPrintServer(const TestPrintServer&) = delete;
    TestPrintServer& operator=(const TestPrintServer&) = delete;

    bool ok() const { return pid_ > 0 && failure_.isEmpty(); }
    QString failure() const { return failure_; }
    QString socket() const { return socketDir_ + QStringLiteral("/cups.sock"); }
    // A socket of the test's own (a go-between's) beside the server's, in
    // the same short folder.
    QString socketBeside(const QString& name) const { return socketDir_ + QLatin1Char('/') + name; }
    QString folder() const { return dir_; }
    pid_t pid() const { return pid_; }

    // Every system user of the machine may reach the server's socket (a
    // second user's workstation on a shared server).
    bool openToEveryUser() const
    {
        return chmod(socketDir_.toLocal8Bit().constData(), 0755) == 0 &&
               chmod(socket().toLocal8Bit().constData(), 0777) == 0;
    }

    // The program (this process) asks this server from now on.
    void pointHere()
    {
        setenv("CUPS_SERVER", socket().toLocal8Bit().constData(), 1);
        pointed_ = true;
    }

    // The address another server reaches it at ("127.0.0.1:<port>"); empty
    // for a server on its socket only.
    QString address() const { return port_ > 0 ? QStringLiteral("127.0.0.1:%1").arg(port_) : QString(); }

    // A queue that hands its jobs on to `otherQueue` of the server `other`
    // (one on the loopback), through the print system's own ipp backend,
    // as a desktop's queue of the office's printer does.
    bool handOnTo(const QString& queue, const TestPrintServer& other, const QString& otherQueue, bool makeDefault = false)
    {
        if (other.address().isEmpty()) {
            fail(QStringLiteral("the other server listens on no port"));
            return false;
        }
        if (!QFile::exists(dir_ + QStringLiteral("/bin/backend/ipp"))) {
            fail(QStringLiteral("the print system's ipp backend is not installed (package cups-daemon)"));
            return false;
        }
        if (!admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                               QStringLiteral("ipp://%1/printers/%2").arg(other.address(), otherQueue)}))
            return false;
        return !makeDefault || admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), queue});
    }

    // A queue that hands its jobs to the test's backend.
    bool addQueue(const QString& queue, bool makeDefault = false)
    {
        QStringList args{QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                         QStringLiteral("zundofile:") + dir_ + QStringLiteral("/out")};
        if (!admin(QStringLiteral("lpadmin"), args))
            return false;
        return !makeDefault || admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), queue});
    }
    bool rejectJobs(const QString& queue) { return admin(QStringLiteral("cupsreject"), {queue}); }
    bool acceptJobs(const QString& queue) { return admin(QStringLiteral("cupsaccept"), {queue}); }
    // The queue's device fails every job, and the queue aborts the job.
    bool failDevice(const QString& queue)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-v"), QStringLiteral("zundofail:/"),
                                                 QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")});
    }
    // The queue's device fails every job, and the queue holds the job to
    // try it again later (Debian's default policy).
    bool failDeviceRetrying(const QString& queue)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-v"), QStringLiteral("zundofail:/"),
                                                 QStringLiteral("-o"), QStringLiteral("printer-error-policy=retry-job")});
    }
    // The queue is disabled with a reason: it takes jobs and holds them.
    bool disableQueue(const QString& queue, const QString& reason)
    {
        return admin(QStringLiteral("cupsdisable"), {QStringLiteral("-r"), reason, queue});
    }
    bool enableQueue(const QString& queue) { return admin(QStringLiteral("cupsenable"), {queue}); }
    // The queue's device takes `seconds` to print a job (a slow printer).
    bool slowDevice(const QString& queue, int seconds)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-v"),
                                                 QStringLiteral("zundoslow:%1").arg(seconds)});
    }
    // The queue's paper is Letter.
    bool letterPaper(const QString& queue)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"),
                                                 QStringLiteral("media-default=na_letter_8.5x11in")});
    }
    // Whether a queue can ask for a password here: a cupsd that does not know
    // the PeerCred directive (cups-daemon 2.4.2-3+deb12u9 and earlier, a
    // Debian 12 without its security updates) lets every local client in by
    // its process's credentials, and asks nobody a password.
    bool asksPasswords() const { return peerCredKnown_; }
    static QString NoPasswordsReason()
    {
        return QStringLiteral("this machine's cupsd does not know the PeerCred directive (a cups-daemon "
                              "older than Debian 12's security updates): it lets every local client in "
                              "without a password, so no queue can ask one; update cups-daemon");
    }
    // Jobs to the queue need a user and password (the server's "password"
    // policy).
    bool askPassword(const QString& queue)
    {
        if (!peerCredKnown_) {
            fail(NoPasswordsReason());
            return false;
        }
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"),
                                                 QStringLiteral("printer-op-policy=password")});
    }
    // The queue's device tells the printer's reason `keyword` while it
    // prints, then prints the job whole. With `waitForMark` it prints only
    // once the file "release" is in the folder (`release`): the reason stands
    // meanwhile, as on a printer that waits for someone, and goes as the
    // printer goes on (the paper put in, the door closed).
    bool reportingDevice(const QString& queue, const QString& keyword, bool waitForMark = false)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-v"),
                                                 QStringLiteral("zundoreport:%1:%2:%3")
                                                     .arg(keyword, waitForMark ? QStringLiteral("wait")
                                                                               : QStringLiteral("go"),
                                                          dir_ + QStringLiteral("/out"))});
    }
    // The queue's device prints `pages` pages, one each `seconds` ("0.05"),
    // telling each page as the printer's message, then writes the job.
    bool pagesDevice(const QString& queue, int pages, const QString& seconds)
    {
        return admin(QStringLiteral("lpadmin"),
                     {QStringLiteral("-p"), queue, QStringLiteral("-v"),
                      QStringLiteral("zundopages:%1:%2:%3").arg(pages).arg(seconds, dir_ + QStringLiteral("/out"))});
    }
    // The queue's device warns of paper out ("media-empty-warning") as it
    // starts, waits for the file "release" (`release`), then gives the job
    // up with nothing printed, and the queue aborts the job.
    bool failingAtTheEnd(const QString& queue)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-v"),
                                                 QStringLiteral("zundolatefail:") + dir_ + QStringLiteral("/out"),
                                                 QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")});
    }
    void release() const { Write(dir_ + QStringLiteral("/out/release"), QStringLiteral("1"), 0666); }
    // The queue's device jams on its first job, prints it and leaves the
    // jam on the queue ("media-jam-error"), as a printer mended afterwards
    // shows it until the next job's backend clears it a moment after it
    // starts; it prints every job whole.
    bool jamLeftByTheFirstJob(const QString& queue)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-v"),
                                                 QStringLiteral("zundojam:") + dir_ + QStringLiteral("/out")});
    }
    // The queue's device gives every job up as cancelled at the printer
    // (someone pressed its cancel key).
    bool cancelAtDevice(const QString& queue)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-v"), QStringLiteral("zundocancel:/")});
    }
    // The queue holds every job until `until` ("night", "indefinite", a time
    // "HH:MM" of the server's clock in UTC) by its policy.
    bool holdJobsUntil(const QString& queue, const QString& until)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"),
                                                 QStringLiteral("job-hold-until-default=") + until});
    }
    // The queue holds every job by its policy until it is released at the
    // printer (`lp -H resume`).
    bool holdEveryJob(const QString& queue)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"),
                                                 QStringLiteral("job-hold-until-default=indefinite")});
    }
    // The job cancelled at the server (`cancel`), as someone at the office would.
    bool cancelJob(int id) { return admin(QStringLiteral("cancel"), {QString::number(id)}); }
    bool releaseJob(int id) { return admin(QStringLiteral("lp"), {QStringLiteral("-i"), QString::number(id), QStringLiteral("-H"), QStringLiteral("resume")}); }
    // A job sent as another program would (lp), named `title`.
    bool printWithLp(const QString& queue, const QString& title, const QString& file)
    {
        return admin(QStringLiteral("lp"), {QStringLiteral("-d"), queue, QStringLiteral("-t"), title, file});
    }
    // The state of a job as lpstat tells it (for the tests' own checks).
    int jobState(int id) const { return ReadPrintJob(id).state; }

    bool removeQueue(const QString& queue) { return admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}); }

    // The server stops answering (it keeps its socket), and comes back.
    void stop()
    {
        if (pid_ > 0)
            kill(pid_, SIGSTOP);
    }
    void resume()
    {
        if (pid_ > 0)
            kill(pid_, SIGCONT);
    }
    // The server goes down (its jobs and their ids kept in its spool), and
    // comes up again: a restart.
    void goDown() { shutDown(); }
    bool comeUp()
    {
        if (pid_ <= 0)
            start();
        return ok();
    }
    // The queue refuses every cancel (the server's "nocancel" policy), as a
    // server refuses to cancel another user's job.
    bool refuseCancel(const QString& queue)
    {
        return admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"),
                                                 QStringLiteral("printer-op-policy=nocancel")});
    }

    // The jobs the backend has written whole, by id.
    std::vector<Job> jobs() const
    {
        std::vector<Job> out;
        const QDir outDir(dir_ + QStringLiteral("/out"));
        for (const QString& file : outDir.entryList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Name)) {
            Job job;
            job.id = file.mid(4, file.size() - 8).toInt();
            job.pdf = Read(outDir.filePath(file));
            const QString stem = outDir.filePath(QStringLiteral("job-%1").arg(job.id));
            job.title = QString::fromUtf8(Read(stem + QStringLiteral(".title")));
            job.copies = Read(stem + QStringLiteral(".copies")).toInt();
            job.options = QString::fromUtf8(Read(stem + QStringLiteral(".options")));
            job.queue = QString::fromUtf8(Read(stem + QStringLiteral(".queue")));
            out.push_back(job);
        }
        std::sort(out.begin(), out.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
        return out;
    }

    // Waits (at most `limitMs`: room for a busy machine's slow start of the
    // jobs) until the backend has written `count` jobs.
    bool waitForJobs(size_t count, int limitMs = 30000) const
    {
        QElapsedTimer waited;
        waited.start();
        while (jobs().size() < count) {
            if (waited.elapsed() > limitMs)
                return false;
            QThread::msleep(50);  // between two looks at the backend's files
        }
        return true;
    }

    QString log() const { return QString::fromUtf8(Read(dir_ + QStringLiteral("/log/error_log"))); }

private:
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static bool Write(const QString& path, const QString& text, int mode)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(text.toUtf8());
        f.close();
        return chmod(path.toLocal8Bit().constData(), mode_t(mode)) == 0;
    }

    // Whether the machine's cupsd accepts "PeerCred Off" in cups-files.conf:
    // its configuration test (cupsd -t) run once on a file that holds only
    // that line, in a folder of the test's own.
    static bool CupsdKnowsPeerCred(const QString& folder)
    {
        static const bool known = [&folder] {
            const QString conf = folder + QStringLiteral("/probe-cupsd.conf");
            const QString files = folder + QStringLiteral("/probe-cups-files.conf");
            if (!Write(conf, QStringLiteral("Listen %1/probe.sock\n").arg(folder), 0644) ||
                !Write(files, QStringLiteral("ServerRoot %1\nPeerCred Off\n").arg(folder), 0644))
                return true;
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("/usr/sbin/cupsd"),
                    {QStringLiteral("-t"), QStringLiteral("-c"), conf, QStringLiteral("-s"), files});
            if (!p.waitForFinished(30000)) {
                p.kill();
                p.waitForFinished(10000);
                return true;
            }
            const QByteArray said = p.readAll();
            QFile::remove(conf);
            QFile::remove(files);
            return !said.contains("Unknown directive PeerCred");
        }();
        return known;
    }

    // A port of 127.0.0.1 nobody listens on now.
    static int FreeLoopbackPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return 0;
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
            port = ntohs(at.sin_port);
        ::close(fd);
        return port;
    }

    void fail(const QString& why)
    {
        if (failure_.isEmpty())
            failure_ = why;
    }

    void start()
    {
        const QString d = dir_;
        for (const char* sub : {"spool", "cache", "log", "state", "ssl", "tmp", "bin", "bin/backend", "out"})
            QDir().mkpath(d + QLatin1Char('/') + QLatin1String(sub));
        // The output folder is the backend's, whatever user it runs as.
        chmod((d + QStringLiteral("/out")).toLocal8Bit().constData(), 0777);
        for (const char* sub : {"daemon", "notifier"})
            QFile::link(QStringLiteral("/usr/lib/cups/") + QLatin1String(sub), d + QStringLiteral("/bin/") + QLatin1String(sub));
        // The print system's ipp backend, for a queue that hands its jobs on
        // to another server: a copy of the daemon's own (a link out of its
        // folder is not run), of mode 0700 as the test's backends, so that a
        // daemon started as root runs it as root, reaching the test's folder.
        const QString ipp = d + QStringLiteral("/bin/backend/ipp");
        if (!QFile::exists(ipp) && QFile::copy(QStringLiteral("/usr/lib/cups/backend/ipp"), ipp))
            chmod(ipp.toLocal8Bit().constData(), 0700);

        // The backend: each job whole into the folder of its device URI, then
        // its title and copies (renamed into place last, so a job listed is whole).
        const QString backend = QStringLiteral(
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'file zundofile \"Unknown\" \"Test file\"'; exit 0; }\n"
            "dir=\"${DEVICE_URI#zundofile:}\"\n"
            "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$dir/.job-$1.tmp\" || exit 1\n"
            "printf '%s' \"$3\" > \"$dir/job-$1.title\"\n"
            "printf '%s' \"$4\" > \"$dir/job-$1.copies\"\n"
            "printf '%s' \"$5\" > \"$dir/job-$1.options\"\n"
            "printf '%s' \"$PRINTER\" > \"$dir/job-$1.queue\"\n"
            "mv \"$dir/.job-$1.tmp\" \"$dir/job-$1.pdf\"\n");
        // A device that fails: the paper jammed.
        const QString failing = QStringLiteral(
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'direct zundofail \"Unknown\" \"Test failure\"'; exit 0; }\n"
            "echo 'ERROR: carta inceppata' >&2\n"
            "exit 1\n");
        // A device that gives the job up as cancelled at the printer.
        const QString cancelling = QStringLiteral(
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'direct zundocancel \"Unknown\" \"Test cancel\"'; exit 0; }\n"
            "[ -n \"$6\" ] || cat > /dev/null\n"
            "echo 'INFO: annullato dal pannello della stampante' >&2\n"
            "exit 5\n");
        // A slow device: the seconds of its URI, then the job is done.
        const QString slow = QStringLiteral(
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'direct zundoslow \"Unknown\" \"Test slow\"'; exit 0; }\n"
            "[ -n \"$6\" ] || cat > /dev/null\n"
            "sleep \"${DEVICE_URI#zundoslow:}\"\n"
            "exit 0\n");
        // A device that tells a reason while it prints: "zundoreport:<keyword>:<wait|go>:<folder>".
        const QString reporting = QStringLiteral(
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'direct zundoreport \"Unknown\" \"Test report\"'; exit 0; }\n"
            "rest=\"${DEVICE_URI#zundoreport:}\"\n"
            "keyword=\"${rest%%:*}\"; rest=\"${rest#*:}\"\n"
            "mode=\"${rest%%:*}\"; dir=\"${rest#*:}\"\n"
            "echo \"STATE: +$keyword\" >&2\n"
            "touch \"$dir/reported-$1\"\n"
            "if [ \"$mode\" = wait ]; then while [ ! -e \"$dir/release\" ]; do sleep 0.1; done;\n"
            "  echo \"STATE: -$keyword\" >&2; fi\n"
            "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$dir/.job-$1.tmp\" || exit 1\n"
            "printf '%s' \"$3\" > \"$dir/job-$1.title\"\n"
            "printf '%s' \"$PRINTER\" > \"$dir/job-$1.queue\"\n"
            "mv \"$dir/.job-$1.tmp\" \"$dir/job-$1.pdf\"\n");
        // A device that warns of paper out, waits for the release and
        // fails the job: "zundolatefail:<folder>".
        const QString failingLate = QStringLiteral(
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'direct zundolatefail \"Unknown\" \"Test late failure\"'; exit 0; }\n"
            "dir=\"${DEVICE_URI#zundolatefail:}\"\n"
            "[ -n \"$6\" ] || cat > /dev/null\n"
            "echo 'STATE: +media-empty-warning' >&2\n"
            "touch \"$dir/reported-$1\"\n"
            "while [ ! -e \"$dir/release\" ]; do sleep 0.1; done\n"
            "echo 'ERROR: carta esaurita' >&2\n"
            "exit 1\n");
        // A device that jams on its first job and leaves the jam behind; the
        // next job clears it a moment after it starts.
        const QString jamming = QStringLiteral(
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'direct zundojam \"Unknown\" \"Test jam\"'; exit 0; }\n"
            "dir=\"${DEVICE_URI#zundojam:}\"\n"
            "if [ -e \"$dir/jammed-once\" ]; then sleep 1; echo 'STATE: -media-jam-error' >&2;\n"
            "else touch \"$dir/jammed-once\"; echo 'STATE: +media-jam-error' >&2; fi\n"
            "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$dir/.job-$1.tmp\" || exit 1\n"
            "printf '%s' \"$3\" > \"$dir/job-$1.title\"\n"
            "printf '%s' \"$PRINTER\" > \"$dir/job-$1.queue\"\n"
            "mv \"$dir/.job-$1.tmp\" \"$dir/job-$1.pdf\"\n");
        // A device that prints page after page: "zundopages:<pages>:<seconds>:<folder>".
        const QString paging = QStringLiteral(
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'direct zundopages \"Unknown\" \"Test pages\"'; exit 0; }\n"
            "rest=\"${DEVICE_URI#zundopages:}\"\n"
            "pages=\"${rest%%:*}\"; rest=\"${rest#*:}\"\n"
            "pause=\"${rest%%:*}\"; dir=\"${rest#*:}\"\n"
            "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$dir/.job-$1.tmp\" || exit 1\n"
            "n=1; while [ $n -le $pages ]; do echo \"INFO: pagina $n di $pages\" >&2; sleep $pause; n=$((n+1)); done\n"
            "printf '%s' \"$3\" > \"$dir/job-$1.title\"\n"
            "printf '%s' \"$PRINTER\" > \"$dir/job-$1.queue\"\n"
            "mv \"$dir/.job-$1.tmp\" \"$dir/job-$1.pdf\"\n");
        if (!Write(d + QStringLiteral("/bin/backend/zundopages"), paging, 0700) ||
            !Write(d + QStringLiteral("/bin/backend/zundoreport"), reporting, 0700) ||
            !Write(d + QStringLiteral("/bin/backend/zundojam"), jamming, 0700) ||
            !Write(d + QStringLiteral("/bin/backend/zundolatefail"), failingLate, 0700) ||
            !Write(d + QStringLiteral("/bin/backend/zundofile"), backend, 0700) ||
            !Write(d + QStringLiteral("/bin/backend/zundofail"), failing, 0700) ||
            !Write(d + QStringLiteral("/bin/backend/zundocancel"), cancelling, 0700) ||
            !Write(d + QStringLiteral("/bin/backend/zundoslow"), slow, 0700))
            return fail(QStringLiteral("backend not written"));

        QString files = QStringLiteral(
                            "ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                            "StateDir %1/state\nServerBin %1/bin\nDataDir /usr/share/cups\n"
                            "DocumentRoot %1/tmp\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                            "PageLog %1/log/page_log\nPrintcap %1/printcap\n")
                            .arg(d);
        // A password is asked of every user alike, where this cupsd knows how
        // to be told so (asksPasswords()).
        peerCredKnown_ = CupsdKnowsPeerCred(d);
        if (peerCredKnown_)
            files += QStringLiteral("PeerCred Off\n");
        if (geteuid() == 0) {
            // The daemon will not run its jobs as root: the printing user.
            const passwd* lp = getpwnam("lp");
            const group* lpGroup = getgrnam("lp");
            files += QStringLiteral("User %1\nGroup %2\n")
                         .arg(QString::fromLocal8Bit(lp ? lp->pw_name : "nobody"),
                              QString::fromLocal8Bit(lpGroup ? lpGroup->gr_name : "nogroup"));
        } else {
            const passwd* me = getpwuid(geteuid());
            const group* myGroup = getgrgid(getegid());
            if (me && myGroup)
                files += QStringLiteral("User %1\nGroup %2\n")
                             .arg(QString::fromLocal8Bit(me->pw_name), QString::fromLocal8Bit(myGroup->gr_name));
        }
        const QString conf = QStringLiteral(
                                 "Listen %1\n%3Browsing Off\nLogLevel info\nWebInterface No\n"
                                 "DefaultAuthType None\n%2"
                                 "<Location />\nOrder Allow,Deny\nAllow all\n</Location>\n"
                                 "<Policy default>\n<Limit All>\nOrder Deny,Allow\n</Limit>\n</Policy>\n"
                                 // Jobs need a password; the rest is free.
                                 "<Policy password>\n"
                                 "<Limit Create-Job Print-Job Print-URI Send-Document Validate-Job>\n"
                                 "AuthType Basic\nRequire valid-user\nOrder Deny,Allow\n</Limit>\n"
                                 "<Limit All>\nOrder Deny,Allow\n</Limit>\n</Policy>\n"
                                 // A cancel needs a user nobody is (the server
                                 // lets every local client through its address
                                 // rules); the rest is free.
                                 "<Policy nocancel>\n"
                                 "<Limit Cancel-Job Cancel-Jobs Cancel-My-Jobs Purge-Jobs>\n"
                                 "AuthType Basic\nRequire user zundo-nobody\nOrder Deny,Allow\n</Limit>\n"
                                 "<Limit All>\nOrder Deny,Allow\n</Limit>\n</Policy>\n")
                                 .arg(socket(), keepsHistory_ ? QString() : QStringLiteral("PreserveJobHistory Off\n"),
                                      port_ > 0 ? QStringLiteral("Listen 127.0.0.1:%1\n").arg(port_) : QString());
        if (!Write(d + QStringLiteral("/cups-files.conf"), files, 0644) ||
            !Write(d + QStringLiteral("/cupsd.conf"), conf, 0644))
            return fail(QStringLiteral("configuration not written"));

        const std::string daemon = "/usr/sbin/cupsd";
        if (access(daemon.c_str(), X_OK) != 0)
            return fail(QStringLiteral("cupsd is not installed (package cups-daemon)"));
        const std::string confPath = (d + QStringLiteral("/cupsd.conf")).toStdString();
        const std::string filesPath = (d + QStringLiteral("/cups-files.conf")).toStdString();
        const std::string outPath = (d + QStringLiteral("/log/cupsd.out")).toStdString();
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            setpgid(0, 0);
            execl(daemon.c_str(), "cupsd", "-f", "-c", confPath.c_str(), "-s", filesPath.c_str(), nullptr);
            _exit(127);
        }
        if (pid_ < 0)
            return fail(QStringLiteral("fork failed"));

        // Ready when it answers on its socket (bounded).
        const QByteArray earlier = qgetenv("CUPS_SERVER");
        const bool hadEarlier = qEnvironmentVariableIsSet("CUPS_SERVER");
        setenv("CUPS_SERVER", socket().toLocal8Bit().constData(), 1);
        QElapsedTimer waited;
        waited.start();
        bool answered = false;
        while (waited.elapsed() < 15000) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                break;
            }
            if (QFile::exists(socket()) && ReadPrintQueues().reach == PrintSystemReach::Answered) {
                answered = true;
                break;
            }
            QThread::msleep(50);  // between two looks at the server's socket
        }
        if (hadEarlier)
            setenv("CUPS_SERVER", earlier.constData(), 1);
        else
            unsetenv("CUPS_SERVER");
        if (!answered)
            fail(QStringLiteral("cupsd did not start: ") + QString::fromUtf8(Read(d + QStringLiteral("/log/cupsd.out"))) +
                 log());
    }

    void shutDown()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGCONT);
        kill(pid_, SIGTERM);
        if (testsupport::WaitForChild(pid_, std::chrono::seconds(10)) == -1) {
            kill(pid_, SIGKILL);
            testsupport::WaitForChild(pid_, std::chrono::seconds(10));
        }
        pid_ = 0;
    }

    // An administration command of cups-client run against this server.
    bool admin(const QString& program, const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socket());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(5000);
            fail(program + QStringLiteral(" did not end"));
            return false;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            fail(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(p.readAll()));
            return false;
        }
        return true;
    }

    QString dir_;
    QString socketDir_;  // where the server's socket is
    bool keepsHistory_ = true;
    pid_t pid_ = 0;
    QString failure_;
    bool peerCredKnown_ = false;
    bool pointed_ = false;
    int port_ = 0;  // its port on 127.0.0.1; 0: its socket only
};

// The ways a queue gives up what it is sent, told with the reason given, and
// a working queue (no reason): a print that records something is tried on
// each. (A queue that holds the job, stopped, paused or waiting for a hand
// at the printer, is waited for: `HandNeededQueues`.)
struct HeldQueueCase {
    const char* name;
    std::function<bool(TestPrintServer&, const QString& queue)> spoil;
    const char* reason;
};

inline std::vector<HeldQueueCase> HeldAndWorkingQueues()
{
    return {
        {"device failing, job aborted",
         [](TestPrintServer& s, const QString& q) { return s.failDevice(q); }, "interrotto dalla stampante"},
        {"cancelled at the printer",
         [](TestPrintServer& s, const QString& q) { return s.cancelAtDevice(q); }, "annullato"},
        {"working", [](TestPrintServer&, const QString&) { return true; }, nullptr},
        // A printer reporting a supply low or warning of paper out works.
        {"toner low reported",
         [](TestPrintServer& s, const QString& q) { return s.reportingDevice(q, QStringLiteral("toner-low-report")); },
         nullptr},
        {"paper out warned",
         [](TestPrintServer& s, const QString& q) { return s.reportingDevice(q, QStringLiteral("media-empty-warning")); },
         nullptr},
    };
}

// In a child program that follows a print for a test that kills it there:
// tells the parent `mark` once the follow's window ("PrintJobWait") is shown.
inline void TellParentWhileFollowing(char mark)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [mark] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("PrintJobWait") && top->isVisible())
                testsupport::TellParent(mark);
    });
    poll->start();
}

// The ways a printer needs a hand while it holds the job: told in the
// follow's words, waited for (nothing cancelled), then mended (`mend`, given
// the job's id) and printed.
struct HandNeededCase {
    const char* name;
    std::function<bool(TestPrintServer&, const QString& queue)> spoil;
    QString words;  // in the follow window's line
    std::function<bool(TestPrintServer&, const QString& queue, int job)> mend;
};

// The print server holds a job by a period only at some hours: "second-shift"
// until 16:00 when asked before it, "third-shift" until midnight when asked
// from 8:00, "day-time" until 6:00 when asked from 18:00 (before 18:00 it
// prints at once, as it does between midnight and 6:00 for "night"). The one
// that holds now, hours away from its end.
inline QString HoldingPeriodNow()
{
    const int hour = QTime::currentTime().hour();
    if (hour < 8)
        return QStringLiteral("second-shift");
    return hour < 22 ? QStringLiteral("third-shift") : QStringLiteral("day-time");
}
inline QString HoldingPeriodWords()
{
    const QString period = HoldingPeriodNow();
    if (period == QLatin1String("second-shift"))
        return QStringLiteral("in attesa fino alle 16 (secondo turno)");
    return period == QLatin1String("third-shift") ? QStringLiteral("in attesa fino a mezzanotte (terzo turno)")
                                                  : QStringLiteral("in attesa fino al mattino");
}

inline std::vector<HandNeededCase> HandNeededQueues()
{
    const auto released = [](TestPrintServer& s, const QString&, int) {
        s.release();
        return true;
    };
    const auto reporting = [](const char* keyword) {
        return [keyword](TestPrintServer& s, const QString& q) {
            return s.reportingDevice(q, QString::fromUtf8(keyword), true);
        };
    };
    return {
        {"paper out", reporting("media-empty-error"), QStringLiteral("la stampante chiede carta"), released},
        {"paper out, no severity", reporting("media-empty"), QStringLiteral("la stampante chiede carta"), released},
        {"door open", reporting("door-open"), QStringLiteral("sportello aperto"), released},
        {"a sheet awaited in the manual feed", reporting("media-needed"), QStringLiteral("la stampante attende un foglio"),
         released},
        {"a jam", reporting("media-jam-error"), QStringLiteral("carta inceppata"), released},
        {"queue paused by the administrator",
         [](TestPrintServer& s, const QString& q) { return s.disableQueue(q, QStringLiteral("Manutenzione")); },
         QStringLiteral("la stampante è ferma: sospesa; Manutenzione"),
         [](TestPrintServer& s, const QString& q, int) { return s.enableQueue(q); }},
        {"held until a time by the queue",
         [](TestPrintServer& s, const QString& q) { return s.holdJobsUntil(q, HoldingPeriodNow()); },
         HoldingPeriodWords(),
         [](TestPrintServer& s, const QString&, int job) { return s.releaseJob(job); }},
    };
}

#pragma once
// Another workstation in a company, for the tests of the operations that
// need the company to themselves: a forked child that does what the company
// choice does (it enters the installation and the company and opens `pr`,
// `ct` and `pc`, and may run a step of its own there), then stays until the
// test tells it to close the company or kills it.
#include "archive/Archives.h"
#include "archive/CompanyUse.h"
#include "common/RunState.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace testsupport {

class OtherWorkstation {
public:
    // The child tells 's' once in the company, 'x' when its entry was
    // refused (an operation on the company runs). `step`, when given, runs
    // at every Poke() (at most nine) and answers true when it did its work;
    // a step that failed ends the child.
    OtherWorkstation(const QString& code, const QString& year, std::function<bool()> step = {})
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe for the other workstation";
            return;
        }
        m_child = std::make_unique<Workstation>(Workstation::Fork([=, in = fds[0], out = fds[1]] {
            ::close(out);
            if (!EnterInstallation().isEmpty() || !EnterCompany(code, year).isEmpty()) {
                TellParent('x');
                return 4;
            }
            const QString savedYear = WorkingYear, savedCode = CompanyCode;
            CompanyCode = code;
            SetWorkingYear(year);
            OpenArchive(HandlePr, "pr", 1);
            OpenArchive(HandleCt, "ct", 1);
            OpenArchive(HandlePc, "pc", 1);
            TellParent('s');
            for (;;) {
                pollfd p{in, POLLIN, 0};
                const int r = ::poll(&p, 1, 100);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) continue;
                char c = 0;
                if (::read(in, &c, 1) != 1 || c == 'q') break;
                if (c == 'p') {
                    if (step && !step()) return 6;
                    // Each mark is told once: the pokes are counted.
                    static int told = 0;
                    const char marks[] = "123456789";
                    TellParent(marks[told++ % 9]);
                }
            }
            CloseArchive(HandlePc, 0, 1);
            CloseArchive(HandleCt, 0, 1);
            CloseArchive(HandlePr, 0, 1);
            LeaveCompany();
            LeaveInstallation();
            return 0;
        }));
        ::close(fds[0]);
        m_word = fds[1];
        m_entered = m_child->WaitForMark('s', std::chrono::seconds(30));
    }
    ~OtherWorkstation()
    {
        if (m_word >= 0) ::close(m_word);
    }
    OtherWorkstation(const OtherWorkstation&) = delete;
    OtherWorkstation& operator=(const OtherWorkstation&) = delete;

    // True when the child is in the company.
    bool entered() const { return m_entered; }
    pid_t pid() const { return m_child ? m_child->pid() : -1; }

    // Runs the child's step; true when it did its work.
    bool Poke()
    {
        if (!Say('p')) return false;
        const char marks[] = "123456789";
        return m_child->WaitForMark(marks[m_pokes++ % 9], std::chrono::seconds(60));
    }
    // The other operator closes the company and the program.
    int Leave()
    {
        Say('q');
        return ExitCode(m_child->Wait(std::chrono::seconds(60)));
    }
    // The workstation dies without a word.
    void Kill()
    {
        if (m_child) m_child->KillAfter(std::chrono::milliseconds(0));
    }

    // The files of `folder` the child holds open though they were deleted
    // or renamed over (read from /proc).
    std::vector<std::string> DeletedFilesHeld(const QString& folder = DataFolder) const
    {
        std::vector<std::string> held;
        const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid());
        for (const QFileInfo& fd : QDir(fdDir).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            char target[4096];
            const ssize_t n = ::readlink(fd.absoluteFilePath().toLocal8Bit().constData(), target, sizeof target - 1);
            if (n <= 0) continue;
            const std::string t(target, static_cast<std::size_t>(n));
            const std::string dir = QDir(folder).absolutePath().toStdString();
            if (t.rfind(dir, 0) == 0 && t.find(" (deleted)") != std::string::npos) held.push_back(t);
        }
        return held;
    }

private:
    bool Say(char c)
    {
        return m_word >= 0 && ::write(m_word, &c, 1) == 1;
    }

    std::unique_ptr<Workstation> m_child;
    int m_word = -1;
    bool m_entered = false;
    int m_pokes = 0;
};

// Whether another workstation (a forked child) could enter `code`, `year`
// now, as its company choice does.
inline bool AnotherMayEnter(const QString& code, const QString& year)
{
    Workstation other = Workstation::Fork([code, year] { return EnterCompany(code, year).isEmpty() ? 0 : 1; });
    return other.started() && ExitCode(other.Wait(std::chrono::seconds(30))) == 0;
}

}  // namespace testsupport

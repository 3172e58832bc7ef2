// A working session of the whole program, in one process, on the sample
// data: the start as main() makes it, the company the choice offers taken,
// then one of
//   session_bench receipts [n]  n (1,000) sales rung up at the counter
//       ("q9") and registered with "Solo registrazione", typed into the
//       window as the operator types them; the memory after each quarter:
//         kB receipts_<i> <RssAnon> (and VmRSS, the heap in use and the
//         heap held from the system, to stderr)
//         kB receipts_growth <RssAnon after n - after n/4>
//   session_bench windows [rounds]  every window of the menus opened by its
//       menu key and closed, `rounds` (5) times after one round unmeasured;
//       the processor time of the process (every thread) for each round:
//         seconds windows_round <median of the rounds>
//       and each window's processor time, summed over the rounds, to stderr.
// Run a Release build. QT_QPA_PLATFORM is offscreen unless set (under X:
// `xvfb-run -a build/bench/session_bench windows`).
//
// The data folder is made by zundo8-setup under /tmp, the company choice's
// two notices answered, the program folder's "rr" naming it. A window that
// shows a modal window of its own (a message, a question, a window opened
// in its own wait) has that window closed as soon as it shows: the bench
// waits on the window's showing, never on the clock.
#include "common/RunState.h"
#include "common/ScreenFit.h"
#include "common/WindowSupport.h"
#include "shell/Beside.h"
#include "shell/CompanyChoiceWindow.h"
#include "shell/DeferredIconStyle.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/MenuBar.h"
#include "shell/Startup.h"
#include "shell/Translations.h"
#include "shell/main/Registrations.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

long StatusField(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Closes every modal window as soon as it shows, the company choice apart
// (it is answered with the company it offers).
class ModalCloser : public QObject {
public:
    int closed = 0;
    std::map<QString, int> titles;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow() || !w->isModal())
            return false;
        if (w->objectName() == QLatin1String("SCELTA") || w->findChild<QWidget*>(QStringLiteral("SCELTA")))
            return false;  // answered by TakeOfferedCompany
        ++closed;
        ++titles[w->windowTitle()];
        QTimer::singleShot(0, w, [w] { w->close(); });
        return false;
    }
};

void Keys(const QString& text)
{
    QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
    QCoreApplication::processEvents();
}

void Key(Qt::Key key)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
    QCoreApplication::processEvents();
}

void PrintMemory(const char* what, int done)
{
    const struct mallinfo2 m = mallinfo2();
    const long anon = StatusField("RssAnon:");
    std::fprintf(stderr, "%s %d: RssAnon %ld kB, VmRSS %ld kB, heap in use %zu kB, heap held %zu kB\n", what, done,
                 anon, StatusField("VmRSS:"), (m.uordblks + m.hblkhd) / 1024, (m.arena + m.hblkhd) / 1024);
    std::printf("kB %s_%d %ld\n", what, done, anon);
    std::fflush(stdout);
}

int Receipts(int n)
{
    if (!Dispatcher::Open(QStringLiteral("q9")))
        return 1;
    QWidget* w = Dispatcher::Instance(QStringLiteral("DOCDOC"));
    if (!w)
        return 1;
    w->activateWindow();
    Settle();
    auto* number = w->findChild<QLineEdit*>(QStringLiteral("text1"));
    auto* code = w->findChild<QLineEdit*>(QStringLiteral("Codice"));
    auto* registerOnly = w->findChild<QPushButton*>(QStringLiteral("Command2"));
    if (!number || !code || !registerOnly)
        return 1;
    const int first = number->text().toInt();
    long anonQuarter = 0;
    PrintMemory("receipts", 0);
    const char* articles[] = {"A001", "A002", "A003", "A004", "A005", "A006"};
    for (int i = 1; i <= n; ++i) {
        // One to three lines, as a day's sales go.
        for (int line = 0; line <= i % 3; ++line) {
            code->setFocus();
            Keys(QString::fromLatin1(articles[(i + line) % 6]));
            Key(Qt::Key_Return);
            Keys(QString::number(1 + (i + line) % 4));
            Key(Qt::Key_Return);
        }
        registerOnly->click();
        QCoreApplication::processEvents();
        if (i % (n / 4 ? n / 4 : 1) == 0) {
            Settle();
            PrintMemory("receipts", i);
            if (i == n / 4)
                anonQuarter = StatusField("RssAnon:");
        }
    }
    const int registered = number->text().toInt() - first;
    std::fprintf(stderr, "registered %d of %d (the window's number from %d to %s)\n", registered, n, first,
                 qPrintable(number->text()));
    std::printf("kB receipts_growth %ld\n", StatusField("RssAnon:") - anonQuarter);
    w->close();
    Settle();
    return registered == n ? 0 : 1;
}

int Windows(int rounds, ModalCloser& closer)
{
    QStringList keys = MenuCommandKeys(false);
    keys.removeAll(QStringLiteral("a1"));  // the company choice closes the company
    keys.removeDuplicates();
    std::map<QString, double> byWindow;
    std::vector<double> roundCpu;
    int opened = 0;
    for (int r = -1; r < rounds; ++r) {
        const double start = CpuSeconds();
        opened = 0;
        for (const QString& key : keys) {
            if (!Dispatcher::IsRegistered(key))
                continue;
            const double t = CpuSeconds();
            Dispatcher::Open(key);
            QWidget* window = Dispatcher::Instance(Dispatcher::WindowNameOf(key));
            if (window && !window->isWindow()) {
                Settle();
                window->close();
            }
            Settle();
            ++opened;
            if (r >= 0)
                byWindow[key] += CpuSeconds() - t;
        }
        const double cpu = CpuSeconds() - start;
        std::fprintf(stderr, "%s: %d keys, cpu %.3f s, modal windows closed so far %d\n",
                     r < 0 ? "warm-up" : "round", opened, cpu, closer.closed);
        if (r >= 0)
            roundCpu.push_back(cpu);
    }
    std::vector<std::pair<double, QString>> costly;
    for (const auto& [key, cpu] : byWindow)
        costly.emplace_back(cpu, key);
    std::sort(costly.rbegin(), costly.rend());
    for (const auto& [cpu, key] : costly)
        std::fprintf(stderr, "window %s %.4f s\n", qPrintable(key), cpu / rounds);
    for (const auto& [title, count] : closer.titles)
        std::fprintf(stderr, "modal closed: \"%s\" x %d\n", qPrintable(title), count);
    std::sort(roundCpu.begin(), roundCpu.end());
    std::printf("seconds windows_round %.3f\n", roundCpu.empty() ? 0.0 : roundCpu[roundCpu.size() / 2]);
    return 0;
}

bool MakeData(const fs::path& work)
{
    fs::remove_all(work);
    fs::create_directories(work / "program");
    fs::create_directories(work / "data");
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string data = (work / "data").string() + "/", program = (work / "program").string();
        if (FILE* log = std::freopen((work / "setup.log").c_str(), "w", stdout))
            (void)log;
        execl(ZUNDO_SETUP, ZUNDO_SETUP, data.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    for (const auto& [name, answer] : {std::pair{"sugg8.dat", "n"}, std::pair{"sugg5y.dat", "nn"}}) {
        if (FILE* f = std::fopen((work / "data" / name).c_str(), "w")) {
            std::fprintf(f, "%s\r\n", answer);
            std::fclose(f);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "receipts";
    if (mode != "receipts" && mode != "windows") {
        std::fprintf(stderr, "usage: session_bench receipts [n] | windows [rounds]\n");
        return 2;
    }
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : (mode == "receipts" ? 1000 : 5);
    const fs::path work = fs::temp_directory_path() / ("session_bench_" + std::to_string(getpid()));
    if (!MakeData(work)) {
        std::fprintf(stderr, "zundo8-setup failed\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The start as main() makes it.
    FontsBeside fonts;
    ItalianSystemLocale italian;
    QApplication app(argc, argv);
    StartPoolThreads startPool;
    QApplication::setStyle(new DeferredIconStyle);
    italian.settle();
    PaintSplashBeside();
    MDIForm1::PaintToolbarBeside();
    MDIForm1::PaintWorkAreaBeside();
    CheckPrinterBeside();
    InstallItalianTranslations();
    InstallWindowCaptions();
    InstallScrollRules();
    LockWaitHookScope lockWaits;
    RegisterAllWindows();
    SetProgramFolder(QString::fromStdString((work / "program").string() + "/"));
    DataFolder = RealDataFolder(DataFolderFromRr(ProgramFolder()), nullptr);
    ModalCloser closer;
    app.installEventFilter(&closer);
    MDIForm1& main = MDIForm1::Instance();
    CurrentStartupHooks().companyChoice = [] {
        QTimer::singleShot(0, [] { TakeOfferedCompany(); });
        return ShowCompanyChoice();
    };
    int code = 1;
    if (LoadMainWindow(main, nullptr)) {
        startPool.End();
        QTimer::singleShot(0, &app, [&] {
            Settle();
            code = mode == "receipts" ? Receipts(count) : Windows(count, closer);
            QCoreApplication::exit(0);
        });
        app.exec();
    } else {
        std::fprintf(stderr, "the company was not entered\n");
    }
    app.removeEventFilter(&closer);
    delete MDIForm1::Existing();
    fonts.Join();
    fs::remove_all(work);
    return code;
}

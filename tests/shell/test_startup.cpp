// The start-up and the exit: "rr", the missing registry, the first start,
// the printer and font check, the agenda, the company choice shown modally,
// the backup reminder, CloseDown and the exit sequence.
#include "startup_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "archive/CompanyUse.h"
#include "archive/RestoreJournal.h"
#include "common/EntryWidgets.h"
#include "shell/Dispatcher.h"
#include "test_support.h"
#include "fifo_watch.h"
#include "whole_file_steps.h"

#include <QElapsedTimer>

#include <algorithm>
#include <optional>

#include <unistd.h>

namespace {

class StartupProbeWindow : public WorkWindow {
public:
    StartupProbeWindow() { resize(200, 100); }
};

SCELTA* OpenChoiceWindow();

// Acts on the company choice as soon as it is shown (polling, so that it
// does not matter when the start-up first runs the event loop).
void WhenChoiceShown(std::function<void(SCELTA*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (SCELTA* choice = OpenChoiceWindow()) {
            timer->stop();
            timer->deleteLater();
            action(choice);
        }
    });
    timer->start();
}

SCELTA* OpenChoiceWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* choice = qobject_cast<SCELTA*>(w); choice && choice->isVisible())
            return choice;
    }
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* choice = qobject_cast<SCELTA*>(w); choice && choice->isVisible())
            return choice;
    }
    return nullptr;
}

}  // namespace

// --- "rr" ------------------------------------------------------------------------

TEST(RrFile, FirstItemAndDataFolder)
{
    const QString program = QString::fromStdString(testsupport::FreshFolder("rr-cases"));
    struct Case {
        const char* content;  // nullptr: no file
        QString expected;
    };
    const Case cases[] = {
        {nullptr, program},
        {"mono\r\n", program},
        {"\r\n", program},
        {"\"mono\"\r\n", program},
        {"/srv/zundo/\r\n", QStringLiteral("/srv/zundo/")},
        {"/srv/zundo\r\n", QStringLiteral("/srv/zundo/")},                // the closing "/" added
        {"\\\\server\\zundo\\", QStringLiteral("\\\\server\\zundo/")},  // a closing backslash
        {"/srv/a,b/\r\n", QStringLiteral("/srv/a/")},                   // unquoted: up to the comma
        {"\"/srv/a,b/\",x\r\n", QStringLiteral("/srv/a,b/")},           // quoted: the comma survives
        {"  \"/srv/z/\"  \r\nsecond line\r\n", QStringLiteral("/srv/z/")},
    };
    for (const Case& c : cases) {
        QFile::remove(program + "rr");
        if (c.content) {
            QFile file(program + "rr");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        EXPECT_EQ(DataFolderFromRr(program), c.expected) << (c.content ? c.content : "(no file)");
    }
}

// "rr" that is no plain file (a FIFO, a link to a file naming a folder) is
// taken as missing: the program folder, at once.
TEST(RrFile, ANonPlainFileIsTakenAsMissing)
{
    const QString program = QString::fromStdString(testsupport::FreshFolder("rr-odd"));
    {
        QFile elsewhere(program + "altrove");
        ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
        elsewhere.write("/srv/altrove/\r\n");
    }
    ASSERT_TRUE(QFile::link(program + "altrove", program + "rr"));
    EXPECT_EQ(DataFolderFromRr(program), program);
    ASSERT_TRUE(testsupport::MakeFifo(program + "rr"));
    testsupport::FifoWatch watch({program + "rr"});
    EXPECT_EQ(DataFolderFromRr(program), program);
    EXPECT_TRUE(watch.Opened().isEmpty());
}

TEST(RrFile, WrittenFolderWithACommaReadsBackWhole)
{
    const QString program = QString::fromStdString(testsupport::FreshFolder("rr-write"));
    const QString data = QStringLiteral("/srv/Rossi, Bianchi & C/dati/");
    ASSERT_TRUE(WriteRrFile(program, data));
    QFile file(program + "rr");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\"/srv/Rossi, Bianchi & C/dati/\"\r\n"));
    EXPECT_EQ(DataFolderFromRr(program), data);
    ASSERT_TRUE(WriteRrFile(program, QStringLiteral("mono")));
    EXPECT_EQ(DataFolderFromRr(program), program);
}

// --- the load ------------------------------------------------------------------------

// A registry that cannot be opened (missing, or damaged): the status's
// own box, the archive report, the server-path message, and the end;
// nothing else is opened.
TEST_F(StartupTest, MissingRegistryShowsTheServerPathMessageAndEnds)
{
    const struct {
        const char* name;
        QByteArray registry;  // empty: no registry
        const char* statusBox;
        const char* status;
    } cases[] = {
        {"a missing registry", {}, "ERRORE DOS", "Errore:  13"},
        {"a damaged registry", "non è un archivio", "ERRORE DISCO", "Errore:  14"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dataFolder));
        ASSERT_TRUE(WriteRrFile(programFolder, dataFolder));
        if (!c.registry.isEmpty()) WriteText(dataFolder + "dataz.ISD", c.registry);
        messages.Clear();
        programEndsAtOnce = 0;

        EXPECT_FALSE(LoadMainWindow(*main));

        EXPECT_EQ(programEndsAtOnce, 1);
        ASSERT_EQ(messages.Count(), 3) << messages.Texts().join('\n').toStdString();
        EXPECT_EQ(messages.All()[0].text, c.statusBox);
        EXPECT_TRUE(messages.All()[1].text.contains(c.status)) << messages.All()[1].text.toStdString();
        EXPECT_TRUE(messages.All()[1].text.contains("Posizione:  113")) << messages.All()[1].text.toStdString();
        const auto last = messages.Last();
        EXPECT_TRUE(last.text.startsWith("Non è possibile proseguire con il programma. Nel caso di utilizzo"));
        EXPECT_TRUE(last.text.endsWith("sia connesso alla rete."));
        EXPECT_EQ(last.style, 16);
        EXPECT_EQ(last.title, "");
        EXPECT_EQ(HandleCiva, 0);  // nothing else was opened
        EXPECT_FALSE(QDir(dataFolder + "Temp").exists());
    }
}

// A workstation that may read the data folder but not write in it (or in
// the registry's files) is told so once, in words naming which folder or
// archive this user may not write and that the archives need write rights
// there, and the program ends: no archive report, no status box, no
// server-path message for the same cause (the failure still goes to the
// log where this user may write it). A registry missing from a folder this
// user may not write fails for that reason too: the archive's own messages
// follow. The start runs as another user, whom the files made by root leave
// read-only.
TEST_F(StartupTest, AWorkstationThatMayNotWriteTheDataIsToldWhere)
{
    if (!testsupport::CanDropWriteRights()) GTEST_SKIP() << "only root can start a workstation as another user";
    Install();
    const QString registryLocks = dataFolder + "dataz.ISF";
    if (!QFile::exists(registryLocks)) WriteText(registryLocks, QByteArray());
    // No company is chosen yet at the start: the log has no year nor code.
    WorkingYear.clear();
    CompanyCode.clear();
    const QString log = dataFolder + "--.isx";
    const struct {
        const char* name;
        mode_t folder;
        bool registry;  // whether the registry is there
        QString named;  // what the first message names
        QStringList after;  // what the later messages begin with
    } cases[] = {
        {"the data folder", 0755, true, QDir::toNativeSeparators(dataFolder), {}},
        {"the registry's files", 0777, true,
         "nell'archivio azienda (file " + QDir::toNativeSeparators(dataFolder + "dataz.ISD"), {}},
        {"the data folder, without a registry", 0755, false, QDir::toNativeSeparators(dataFolder),
         {"ERRORE DOS", "Errore:  13", "L'errore non è stato annotato nel registro delle operazioni",
          "Non è possibile proseguire con il programma"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(dataFolder).constData(), c.folder), 0);
        if (!c.registry) ASSERT_TRUE(QFile::rename(dataFolder + "dataz.ISD", dataFolder + "dataz.ISD.via"));
        QFile::remove(log);
        testsupport::Workstation start = testsupport::WithoutWriteRights([&] {
            messages.Clear();
            archiveBeeps = 0;
            const bool loaded = LoadMainWindow(*main);
            const QStringList texts = messages.Texts();
            std::string failed;
            if (loaded || programEndsAtOnce != 1) failed += "the start went on; ";
            if (texts.size() != 1 + c.after.size()) failed += "not " + std::to_string(1 + c.after.size()) + " messages; ";
            else {
                if (!texts[0].startsWith("L'utente nobody non ha il permesso di scrivere ") || !texts[0].contains(c.named) ||
                    (c.folder == 0777) != texts[0].contains(QDir::toNativeSeparators(registryLocks)) ||
                    !texts[0].contains("permesso di scrittura nella cartella dei dati " +
                                       QDir::toNativeSeparators(dataFolder)) ||
                    messages.All()[0].style != MsgStop)
                    failed += "the first message does not name what this user may not write; ";
                for (qsizetype i = 0; i < c.after.size(); ++i)
                    if (!texts[i + 1].startsWith(c.after[i]) && !texts[i + 1].contains(c.after[i]))
                        failed += "no " + c.after[i].toStdString() + "; ";
            }
            if (c.after.isEmpty() && archiveBeeps != 0) failed += "a beep of the archive report; ";
            if (HandleDataz != 0 || HandleCiva != 0) failed += "an archive was opened; ";
            if (!failed.empty()) std::fprintf(stderr, "%s\n%s\n", failed.c_str(), texts.join('\n').toStdString().c_str());
            return failed.empty() ? 0 : 1;
        });
        EXPECT_EQ(testsupport::ExitCode(start.Wait()), 0);
        // Where this user may write the log, the failure is in it.
        if (c.folder == 0777) EXPECT_TRUE(ReadText(log).contains("Archivio: azienda Posizione:  113")) << ReadText(log).toStdString();
        if (!c.registry) ASSERT_TRUE(QFile::rename(dataFolder + "dataz.ISD.via", dataFolder + "dataz.ISD"));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dataFolder).constData(), 0755), 0);

    // Root, or a user with the rights, is told nothing of the kind.
    EXPECT_EQ(MissingWriteRights(dataFolder, "dataz", "azienda"), QString());
}

// While another workstation runs an operation on the whole installation
// (the registry put back by a restore) no program starts on the folder: one
// message, nothing opened; once it is over the program starts.
TEST_F(StartupTest, NoStartWhileAnotherWorkstationHasTheInstallationAlone)
{
    Install();
    auto operation = testsupport::Workstation::Fork([this] {
        DataFolder = dataFolder;
        CompanyUseAlone alone = CompanyUseAlone::WholeInstallation();
        if (!alone.granted()) return 3;
        testsupport::TellParent('s');
        for (;;) ::pause();
    });
    ASSERT_TRUE(operation.WaitForMark('s'));

    EXPECT_FALSE(LoadMainWindow(*main));
    EXPECT_EQ(programEndsAtOnce, 1);
    ASSERT_EQ(messages.Count(), 1) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(messages.Last().text, "Su un'altra postazione è in corso un'operazione sugli archivi che ne richiede "
                                    "l'uso esclusivo: riprovare al suo termine.");
    EXPECT_EQ(HandleDataz, 0);

    operation.KillAfter(std::chrono::milliseconds(0));
    programEndsAtOnce = 0;
    messages.Clear();
    ASSERT_TRUE(LoadMainWindow(*main));
    EXPECT_EQ(programEndsAtOnce, 0);
    // Started, it keeps the others' operations on the installation out.
    auto refused = testsupport::Workstation::Fork([this] {
        DataFolder = dataFolder;
        return CompanyUseAlone::WholeInstallation().granted() ? 0 : 1;
    });
    EXPECT_EQ(testsupport::ExitCode(refused.Wait()), 1);
    LeaveInstallation();
}

// A share whose lock service is down refuses every lock (ENOLCK, as the
// file layer's switch stands for it): the start tells at once, in one
// message, that the data folder's locks do not work, naming it, and ends:
// no wait, nothing said of another workstation's use, nothing opened.
TEST_F(StartupTest, AFolderWhoseLocksAreRefusedIsToldAtOnceAndTheStartEnds)
{
    Install();
    QElapsedTimer clock;
    clock.start();
    std::optional<testsupport::EveryLockRefused> refused(std::in_place);
    const bool loaded = LoadMainWindow(*main);
    refused.reset();
    EXPECT_LT(clock.elapsed(), 10000) << "the start waited";
    EXPECT_FALSE(loaded);
    EXPECT_EQ(programEndsAtOnce, 1);
    ASSERT_EQ(messages.Count(), 1) << messages.Texts().join('\n').toStdString();
    QString shown = dataFolder;
    if (shown.endsWith(QLatin1Char('/'))) shown.chop(1);
    const QString text = messages.Last().text;
    EXPECT_TRUE(text.startsWith("La cartella " + QDir::toNativeSeparators(shown) +
                                " non offre i blocchi dei file (lock) tra postazioni"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("il programma non può continuare")) << text.toStdString();
    EXPECT_FALSE(text.contains("in uso")) << text.toStdString();
    EXPECT_EQ(HandleDataz, 0);
    LeaveInstallation();
}

// A FIFO under the name of the registry's rollback journal, made by anyone
// who may write the share: the start is not held (the FIFO is never
// opened), it names the file to remove and ends.
TEST_F(StartupTest, AFifoUnderTheRegistrysJournalIsNamedAndHoldsNoStart)
{
    Install();
    const QString journal = dataFolder + "dataz.ISD-journal";
    ASSERT_TRUE(testsupport::MakeFifo(journal));
    testsupport::FifoWatch watch({journal});
    QElapsedTimer clock;
    clock.start();
    const bool loaded = LoadMainWindow(*main);
    EXPECT_LT(clock.elapsed(), 10000) << "the start waited";
    EXPECT_FALSE(loaded);
    EXPECT_EQ(programEndsAtOnce, 1);
    EXPECT_TRUE(watch.Opened().isEmpty()) << watch.Opened().join(' ').toStdString();
    EXPECT_TRUE(std::any_of(messages.All().begin(), messages.All().end(), [&](const ScriptedMessages::Shown& m) {
        return m.text.contains("il suo file " + journal + " non è un file: va rimosso");
    })) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(HandleDataz, 0);
    QFile::remove(journal);
    LeaveInstallation();
}

// A data folder reached through a link above it (a share mounted elsewhere
// and linked, as offices set it up): the program starts on it, and works
// beneath its real path, where the engine and the door find no link.
TEST_F(StartupTest, ADataFolderReachedThroughALinkAboveItStarts)
{
    const QString real = folder + QStringLiteral("vero/");
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("dati, prova")));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(folder + "collegato").constData()), 0);
    const QString linked = folder + QStringLiteral("collegato/dati, prova/");
    QString unreachable;
    EXPECT_EQ(RealDataFolder(linked, &unreachable), real + QStringLiteral("dati, prova/"));
    EXPECT_TRUE(unreachable.isEmpty());
    const InstallationReport report = CreateInstallation(RealDataFolder(linked, nullptr), year);
    ASSERT_TRUE(report.ok()) << report.failed.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(WriteRrFile(programFolder, linked));

    ASSERT_TRUE(LoadMainWindow(*main)) << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(programEndsAtOnce, 0);
    EXPECT_EQ(DataFolder, real + QStringLiteral("dati, prova/"));
    EXPECT_NE(HandleDataz, 0);
    LeaveInstallation();
}

// A data folder that cannot be reached is told naming it and why, and the
// program ends without opening anything.
TEST_F(StartupTest, AnUnreachableDataFolderIsToldNamingItAndWhy)
{
    ASSERT_EQ(::symlink("ciclo", QFile::encodeName(folder + "ciclo").constData()), 0);
    const struct {
        QString folder;
        QString why;
    } cases[] = {
        {folder + QStringLiteral("manca"), QStringLiteral("non esiste, né essa né una cartella del suo percorso")},
        {folder + QStringLiteral("ciclo"),
         QStringLiteral("il suo percorso passa per troppi collegamenti simbolici (forse un ciclo)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        ASSERT_TRUE(WriteRrFile(programFolder, c.folder));
        messages.Clear();
        programEndsAtOnce = 0;
        EXPECT_FALSE(LoadMainWindow(*main));
        EXPECT_EQ(programEndsAtOnce, 1);
        ASSERT_EQ(messages.Count(), 1) << messages.Texts().join('\n').toStdString();
        EXPECT_EQ(messages.Last().text, QStringLiteral("La cartella dei dati «%1» non è raggiungibile: %2. Il "
                                                       "programma non può continuare.")
                                            .arg(c.folder, c.why));
        EXPECT_EQ(HandleDataz, 0);
    }
}

// A restore a crash interrupted is finished at the next start, before any
// archive opens, and the operator is told so, naming the company.
TEST_F(StartupTest, AnInterruptedRestoreIsFinishedAtStartAndTold)
{
    Install();
    DataFolder = dataFolder;
    const QString name = year + "ABzz.ISD";
    ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
    WriteText(RestoreStagingFolder() + name, "restored");
    WriteText(RestoreJournalPath(), "ZUNDO RIPRISTINO 1\nfase=inserisci\nnuovo=" + name.toUtf8() + "\nfine\n");

    ASSERT_TRUE(LoadMainWindow(*main));
    EXPECT_TRUE(messages.Contains("Un ripristino degli archivi dell'azienda «Azienda di prova» (AB) era stato "
                                  "interrotto prima del termine: ora il ripristino è stato completato."))
        << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(ReadText(dataFolder + name), "restored");
    EXPECT_FALSE(QFileInfo::exists(RestoreJournalPath()));
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
    LeaveInstallation();
}

// A data folder written by the version before (archives, no format file)
// moves to this version's format at the first start, told first with a
// backup offered: "SI" opens the backup window after the company choice.
// A folder written in a newer format is refused before anything opens,
// naming the version it needs.
TEST_F(StartupTest, AFolderOfTheVersionBeforeMovesWithABackupOfferedAndANewerOneIsRefused)
{
    Install();
    const QString format = dataFolder + ".zundo-formato";
    ASSERT_TRUE(QFile::remove(format));
    int backups = 0;
    Dispatcher::Register("v16", Dispatcher::OpenRule::Guarded, [&] {
        ++backups;
        auto* w = new StartupProbeWindow;
        QTimer::singleShot(0, w, &QWidget::close);
        return w;
    });
    messages.Answer({6});
    ASSERT_TRUE(LoadMainWindow(*main)) << messages.Texts().join('\n').toStdString();
    ASSERT_GE(messages.Count(), 1);
    const auto asked = messages.All().front();
    EXPECT_TRUE(asked.text.startsWith("La cartella dei dati " + QDir::toNativeSeparators(dataFolder) +
                                      " è stata scritta da una versione precedente del programma."))
        << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains("Effettuare ora il backup degli archivi?")) << asked.text.toStdString();
    EXPECT_EQ(asked.title, "Attenzione");
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(ReadText(format), "ZUNDO FORMATO CARTELLA DATI\nformato 3\nversione " + QByteArray(kProgramVersion) + "\n");
    LeaveInstallation();

    // Moved, the next start asks nothing.
    messages.Clear();
    ASSERT_TRUE(LoadMainWindow(*main));
    EXPECT_FALSE(messages.Texts().join('\n').contains("Effettuare ora il backup degli archivi?"))
        << messages.Texts().join('\n').toStdString();
    EXPECT_EQ(backups, 1);
    LeaveInstallation();

    WriteText(format, "ZUNDO FORMATO CARTELLA DATI\nformato 4\nversione 8.0.20\n");
    messages.Clear();
    programEndsAtOnce = 0;
    EXPECT_FALSE(LoadMainWindow(*main));
    EXPECT_EQ(programEndsAtOnce, 1);
    ASSERT_EQ(messages.Count(), 1) << messages.Texts().join('\n').toStdString();
    EXPECT_TRUE(messages.Last().text.endsWith("Aggiornare il programma su questa postazione alla versione 8.0.20 o "
                                              "successiva."))
        << messages.Last().text.toStdString();
    EXPECT_EQ(messages.Last().style, 16);
}

// The markers of the data folder read at the start and at the company
// choice ("www", "sugg8.dat", "sugg5y.dat") and the restore's journal, each
// as a FIFO and as a link to a file outside the data folder: the program
// starts and the company is chosen without waiting on any of them. A marker
// that is no plain file is missing (both notices shown, as on a first
// start, though the linked files would keep them away); the journal is
// refused naming it, and nothing it names is moved.
TEST_F(StartupTest, MarkersAndTheJournalThatAreNoPlainFilesNeitherHoldTheStartNorAreFollowed)
{
    Install();
    CurrentStartupHooks().companyChoice = nullptr;  // the real window
    const QString outside = folder + "fuori/";
    ASSERT_TRUE(QDir().mkpath(outside));
    WriteText(folder + "canarino.txt", "canarino");
    const std::pair<QString, QByteArray> files[] = {
        {"www", "\"Altra azienda\"\r\n"},
        {"sugg8.dat", "n\r\n"},
        {"sugg5y.dat", "nn\r\n"},
        {"ripristino-in-corso.jnl", "ZUNDO RIPRISTINO 1\nfase=sposta\nvia=canarino.txt\nfine\n"},
    };
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link");
        QStringList fifos;
        for (const auto& [name, content] : files) {
            QFile::remove(dataFolder + name);
            if (fifo) {
                ASSERT_TRUE(testsupport::MakeFifo(dataFolder + name));
                fifos << dataFolder + name;
            } else {
                WriteText(outside + name, content);
                ASSERT_TRUE(QFile::link(outside + name, dataFolder + name));
            }
        }
        testsupport::FifoWatch watch(fifos);
        notices.clear();
        messages.Clear();
        QString preselected;
        WhenChoiceShown([&preselected](SCELTA* choice) {
            auto* combo = choice->findChild<QComboBox*>("Combo1");
            preselected = combo->currentText();
            combo->setCurrentIndex(combo->findText("Azienda di prova"));
            QTest::mouseClick(choice->findChild<QPushButton*>("command1"), Qt::LeftButton);
        });
        ASSERT_TRUE(LoadMainWindow(*main));
        EXPECT_TRUE(watch.Opened().isEmpty()) << watch.Opened().join(' ').toStdString();
        EXPECT_EQ(CompanyCode, "AB");
        EXPECT_NE(preselected, "Altra azienda");
        EXPECT_EQ(notices, QStringList({"SUGGER8 modale", "INFO5 modale"}));
        EXPECT_TRUE(messages.Contains("Un ripristino degli archivi è stato interrotto prima del termine, ma il file "
                                      "\"" + dataFolder + "ripristino-in-corso.jnl\" che lo descrive non può essere "
                                      "letto o è danneggiato: nessun file è stato spostato e il ripristino non può "
                                      "essere completato. Controllare quel file e gli archivi ed effettuare di nuovo "
                                      "il ripristino."))
            << messages.Texts().join('\n').toStdString();
        EXPECT_EQ(ReadText(folder + "canarino.txt"), "canarino");
        CloseAll();
    }
}

// A restore killed while it unpacked or checked the backup left its work
// folder and no journal: the next start removes what it unpacked and says
// so in one line, the data as they were.
TEST_F(StartupTest, ARestoreKilledBeforeItsJournalIsClearedAtStartAndTold)
{
    Install();
    DataFolder = dataFolder;
    const QString name = year + "ABzz.ISD";
    ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
    WriteText(RestoreStagingFolder() + name, "estratto");

    ASSERT_TRUE(LoadMainWindow(*main));
    EXPECT_TRUE(messages.Contains("Trovato un ripristino degli archivi dell'azienda «Azienda di prova» (AB) "
                                  "interrotto mentre estraeva o controllava il file di backup: i file estratti sono "
                                  "stati rimossi, gli archivi sono quelli di prima del ripristino."))
        << messages.Texts().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
    EXPECT_FALSE(QFileInfo::exists(dataFolder + name));
    // Told once: the next start finds nothing.
    CloseAll();
    messages.Clear();
    ASSERT_TRUE(LoadMainWindow(*main));
    EXPECT_FALSE(messages.Texts().join(' ').contains("ripristino")) << messages.Texts().join('\n').toStdString();
    LeaveInstallation();
}

// A restore killed after it moved an old file aside, its journal gone: the
// start puts the old file back where nothing stands, moves the rest aside
// and tells the operator where, before the company is chosen.
TEST_F(StartupTest, AWorkFolderWithoutItsJournalIsSetAsideAtStartAndTold)
{
    Install();
    DataFolder = dataFolder;
    const QString old = year + "ABzz.ISD";
    ASSERT_TRUE(QDir().mkpath(RestoreAsideFolder()));
    ASSERT_TRUE(QDir().mkpath(RestoreStagingFolder()));
    WriteText(RestoreAsideFolder() + old, "vecchio");
    WriteText(RestoreStagingFolder() + old, "estratto");

    ASSERT_TRUE(LoadMainWindow(*main));
    const QStringList kept = SetAsideRestoreFolders();
    ASSERT_EQ(kept.size(), 1);
    const QString told = messages.Texts().join('\n');
    EXPECT_TRUE(told.contains("Un ripristino degli archivi dell'azienda «Azienda di prova» (AB) è stato interrotto "
                              "prima del termine e il file che lo descriveva non c'è più: nessun file è stato "
                              "eliminato. Gli archivi di prima del ripristino che non erano più nella cartella dei "
                              "dati sono stati rimessi al loro posto (" + old + ")."))
        << told.toStdString();
    EXPECT_TRUE(told.contains(dataFolder + kept.first())) << told.toStdString();
    EXPECT_EQ(ReadText(dataFolder + old), "vecchio");
    EXPECT_EQ(ReadText(dataFolder + kept.first() + "/nuovi/" + old), "estratto");
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder()));
    CloseAll();
    LeaveInstallation();
}

TEST_F(StartupTest, FirstStartWritesTheDefaultsOnceAndPreparesTheRun)
{
    Install();
    ParameterRecord installed = ReadRecord<ParameterRecord>(dataFolder + "param", "1");
    ASSERT_EQ(installed.ParametersInitialised, 0);
    installed.ShowToolbar = 0;
    installed.ShowBackgroundImage = 0;
    installed.WindowBackgroundStyle = 3;
    installed.PrintFont = "Arial";  // not offered by the printer: "Courier New" is
    installed.PrintLeftMargin = 12;
    WriteRecord(dataFolder + "param", "1", installed);

    ASSERT_TRUE(LoadMainWindow(*main));

    EXPECT_EQ(programEndsAtOnce, 0);
    EXPECT_EQ(DataFolder, dataFolder);
    EXPECT_EQ(Today, QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(UserName, "amministratore");
    ParameterRecord stored = ReadRecord<ParameterRecord>(dataFolder + "param", "1");
    EXPECT_EQ(stored.ParametersInitialised, 1);
    EXPECT_EQ(stored.ShowToolbar, 1);
    EXPECT_EQ(stored.ShowBackgroundImage, 1);
    EXPECT_EQ(stored.WindowBackgroundStyle, 1);
    EXPECT_EQ(stored.PrintFont, "Arial");  // the stored font is kept
    EXPECT_EQ(stored.PrintLeftMargin, 12);  // every other field as read
    EXPECT_EQ(CurrentShellParameters().ShowToolbar, 1);
    EXPECT_EQ(WindowBackgroundStyle, 1);
    EXPECT_EQ(PrintFontName, "Courier New");
    EXPECT_EQ(LeftMarginText, "12mm");
    EXPECT_FALSE(messages.Contains("Prima di effettuare una stampa selezionare il carattere di stampa"));
    for (const char* sub : {"Temp", "Immagini", "ImmaginiModuli", "ImmaginiArticoli", "Spesometro"})
        EXPECT_TRUE(QDir(dataFolder + sub).exists()) << sub;
    EXPECT_NE(HandleDataz, 0);
    EXPECT_NE(HandleCiva, 0);
    EXPECT_TRUE(main->isVisible());

    // The operator hides the toolbar; the next start leaves the record alone.
    CloseAll();
    stored.ShowToolbar = 0;
    WriteRecord(dataFolder + "param", "1", stored);
    ASSERT_TRUE(LoadMainWindow(*main));
    EXPECT_EQ(ReadRecord<ParameterRecord>(dataFolder + "param", "1"), stored);
    EXPECT_EQ(CurrentShellParameters().ShowToolbar, 0);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(StartupTest, PrinterAndFontCheck)
{
    Install();
    // Neither the parameter font nor "Courier New": a warning, and the run goes on.
    CurrentStartupHooks().printerHasFont = [](const QString&) { return false; };
    ASSERT_TRUE(LoadMainWindow(*main));
    EXPECT_TRUE(messages.Contains("Prima di effettuare una stampa selezionare il carattere di stampa"));
    EXPECT_EQ(messages.Last().title, "ATTENZIONE");
    EXPECT_EQ(messages.Last().style, 64);

    // No printer at all: "Stampante non collegata" and the end.
    CloseAll();
    messages.Clear();
    CurrentStartupHooks().printerAvailable = [] { return false; };
    bool choiceShown = false;
    CurrentStartupHooks().companyChoice = [&] { return choiceShown = true; };
    EXPECT_FALSE(LoadMainWindow(*main));
    EXPECT_EQ(programEndsAtOnce, 1);
    EXPECT_EQ(messages.Last().text, "Stampante non collegata");
    EXPECT_EQ(messages.Last().style, 16);
    EXPECT_FALSE(choiceShown);
}

TEST(PrintFont, Choice)
{
    auto offers = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* n : names)
            list << QString::fromLatin1(n);
        return [list](const QString& name) { return list.contains(name); };
    };
    struct Case {
        const char* parameterFont;
        std::function<bool(const QString&)> printer;
        const char* expected;
        bool warn;
    };
    const Case cases[] = {
        {"Arial", offers({"Arial", "Courier New"}), "Arial", false},
        {"Arial", offers({"Courier New"}), "Courier New", false},
        {"", offers({"Courier New"}), "Courier New", false},  // empty: not installed
        {"Arial", offers({}), "Arial", true},
    };
    for (const Case& c : cases) {
        const PrintFontChoice choice = ChoosePrintFont(QString::fromLatin1(c.parameterFont), c.printer);
        EXPECT_EQ(choice.fontName, QString::fromLatin1(c.expected)) << c.parameterFont;
        EXPECT_EQ(choice.warn, c.warn) << c.parameterFont;
    }
    // On this system: the PDF writer is a printer, and the font configuration
    // gives "Courier New" a substitute of its own.
    EXPECT_TRUE(PrinterAvailable());
    EXPECT_TRUE(PrinterHasFont(QStringLiteral("Courier New")));
    EXPECT_TRUE(PrinterHasFont(QStringLiteral("Liberation Mono")));
    EXPECT_FALSE(PrinterHasFont(QStringLiteral("Zundo Font Che Non Esiste")));
    EXPECT_FALSE(PrinterHasFont(QString()));
    // The start's own check: "Courier New" answered by the check begun
    // beside with the printer's (and asked here again once taken), any
    // other name asked at once.
    CheckPrinterBeside();
    EXPECT_TRUE(PrinterCheckedBeside());
    for (int asked = 0; asked < 2; ++asked)
        EXPECT_TRUE(PrinterHasFontCheckedBeside(QStringLiteral("Courier New"))) << asked;
    EXPECT_TRUE(PrinterHasFontCheckedBeside(QStringLiteral("Liberation Mono")));
    EXPECT_FALSE(PrinterHasFontCheckedBeside(QStringLiteral("Zundo Font Che Non Esiste")));
}

// The same check on a system whose only fonts are the Liberation ones: an
// unknown name then falls back on a Liberation font too, and must still be
// told apart from the aliases the font configuration sets for "Courier New"
// and "Arial". Runs this test again in a child process whose font
// configuration sees the Liberation folder alone.
TEST(PrintFont, AliasesWhenOnlyLiberationIsInstalled)
{
    if (qEnvironmentVariableIsSet("ZUNDO_ONLY_LIBERATION")) {
        EXPECT_FALSE(QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")));
        EXPECT_TRUE(PrinterHasFont(QStringLiteral("Courier New")));
        EXPECT_TRUE(PrinterHasFont(QStringLiteral("Arial")));
        EXPECT_TRUE(PrinterHasFont(QStringLiteral("Liberation Mono")));
        EXPECT_FALSE(PrinterHasFont(QStringLiteral("Nessun Font XYZ")));
        EXPECT_FALSE(PrinterHasFont(QStringLiteral("MS Sans Serif")));
        return;
    }
    QProcess where;
    where.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"), QStringLiteral("Liberation Mono")});
    ASSERT_TRUE(where.waitForFinished(30000));
    const QFileInfo monoFile(QString::fromUtf8(where.readAllStandardOutput()));
    ASSERT_TRUE(monoFile.fileName().startsWith(QLatin1String("LiberationMono"))) << monoFile.filePath().toStdString();

    const QString folder = QString::fromStdString(testsupport::FreshFolder("only_liberation"));
    QFile conf(folder + QStringLiteral("fonts.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              "<fontconfig>\n<dir>%1</dir>\n<cachedir>%2cache</cachedir>\n"
                              "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n")
                   .arg(monoFile.absolutePath(), folder).toUtf8());
    conf.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZUNDO_ONLY_LIBERATION"), QStringLiteral("1"));
    env.insert(QStringLiteral("FONTCONFIG_FILE"), conf.fileName());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PrintFont.AliasesWhenOnlyLiberationIsInstalled")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST_F(StartupTest, AgendaOpensAfterTheChoiceOnlyWhenAskedAndBuilt)
{
    Install();
    ParameterRecord record = ReadRecord<ParameterRecord>(dataFolder + "param", "1");
    record.ShowAgendaAtStart = 1;
    WriteRecord(dataFolder + "param", "1", record);
    ASSERT_TRUE(LoadMainWindow(*main));  // not registered: nothing, no failure

    CloseAll();
    int created = 0;
    Dispatcher::Register("v1", Dispatcher::OpenRule::Modeless, [&] {
        ++created;
        return new StartupProbeWindow;
    });
    ASSERT_TRUE(LoadMainWindow(*main));
    EXPECT_EQ(created, 1);
    EXPECT_NE(Dispatcher::Instance("AGENDA"), nullptr);
}

TEST_F(StartupTest, CompanyChoiceIsShownModallyAndClosingItEndsTheProgram)
{
    Install();
    CurrentStartupHooks().companyChoice = nullptr;  // the real window

    // Chosen: the run is ready with the sample company.
    WhenChoiceShown([](SCELTA* choice) {
        EXPECT_EQ(choice->windowModality(), Qt::ApplicationModal);
        auto* combo = choice->findChild<QComboBox*>("Combo1");
        combo->setCurrentIndex(combo->findText("Azienda di prova"));
        QTest::mouseClick(choice->findChild<QPushButton*>("command1"), Qt::LeftButton);
    });
    ASSERT_TRUE(LoadMainWindow(*main));
    EXPECT_EQ(CompanyCode, "AB");
    EXPECT_EQ(WorkingYear, year);
    EXPECT_EQ(programEndsAtOnce, 0);
    EXPECT_EQ(OpenChoiceWindow(), nullptr);
    // The keys go to the main window again.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), main);

    // Closed from its title bar: the program ends.
    CloseAll();
    WhenChoiceShown([](SCELTA* choice) { choice->close(); });
    EXPECT_FALSE(LoadMainWindow(*main));
    EXPECT_EQ(programEndsAtOnce, 1);
}

// --- exit --------------------------------------------------------------------------

TEST(BackupReminderRule, FromTheLastBackupDate)
{
    const QString today = QStringLiteral("15/03/2017");
    struct Case {
        std::optional<QString> content;
        int days;
        BackupReminder expected;
    };
    const Case cases[] = {
        {QStringLiteral("15/03/2017\r\n"), 0, BackupReminder::Dated},   // 0 days reach 0
        {QStringLiteral("15/03/2017\r\n"), 1, BackupReminder::None},
        {QStringLiteral("12/03/2017\r\n"), 7, BackupReminder::None},    // 3 days old
        {QStringLiteral("08/03/2017\r\n"), 7, BackupReminder::Dated},   // 7 days old
        {QStringLiteral("20/03/2017\r\n"), 0, BackupReminder::None},    // a date in the future
        {std::nullopt, 7, BackupReminder::Never},                       // no file
        {QStringLiteral("mai\r\n"), 7, BackupReminder::Never},          // not a date
        {QStringLiteral("31/02/2017"), 7, BackupReminder::Never},
        {QStringLiteral("\"01/01/2017\",x"), 7, BackupReminder::Dated},
    };
    for (const Case& c : cases) {
        QString last;
        EXPECT_EQ(EvaluateBackupReminder(c.content, today, c.days, &last), c.expected)
            << c.content.value_or("(none)").toStdString() << " " << c.days;
    }
}

TEST_F(StartupTest, ExitWithTheBackupReminder)
{
    Install();
    ASSERT_TRUE(LoadMainWindow(*main));
    ReadBufferDataz.Name = "Azienda di prova";
    CompanyCode = QStringLiteral("AB");
    WorkingYear = year;
    ReadBufferParam.BackupReminderDays = 7;
    const QString bk = dataFolder + year + "ABBK.DAT";
    const QString log = dataFolder + year + "AB--.isx";
    const QString old = QDate::currentDate().addDays(-10).toString("dd/MM/yyyy");
    WriteText(bk, (old + "\r\n").toUtf8());

    // Accepted: the backup window opens (also with another window open) and
    // the program goes on.
    Dispatcher::Register("c2", Dispatcher::OpenRule::Modeless, [] { return new StartupProbeWindow; });
    ASSERT_TRUE(Dispatcher::Open("c2"));
    int backups = 0;
    Dispatcher::Register("v16", Dispatcher::OpenRule::Guarded, [&] {
        ++backups;
        auto* w = new StartupProbeWindow;
        QTimer::singleShot(0, w, &QWidget::close);
        return w;
    });
    messages.Answer({6, 6});
    main->DispatchToolbarCommand(0);
    EXPECT_EQ(messages.All().front().text, "Le finestre non risultano tutte chiuse. Terminare Zundo");
    EXPECT_EQ(messages.Last().text,
              "L'ultimo backup degli archivi è stato effettuato il " + old + ". Effettuarlo ora?");
    EXPECT_EQ(messages.Last().style, 36);
    EXPECT_EQ(messages.Last().title, "Attenzione");
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(BackupChosenAtExit, 1);
    EXPECT_EQ(programEnds, 0);
    EXPECT_FALSE(QFile::exists(dataFolder + "www"));

    // Declined: logged, the archives closed, "www" written, the end.
    messages.Answer({6, 7});
    main->DispatchToolbarCommand(0);
    EXPECT_EQ(BackupChosenAtExit, 0);
    EXPECT_TRUE(ReadText(log).contains("Uscita dal programma senza fare backup"));
    EXPECT_EQ(ReadText(dataFolder + "www"), QByteArray("Azienda di prova\r\n"));
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(VmxClose(HandleDataz), VmxStat::BadHandle);  // closed already
    EXPECT_EQ(VmxClose(HandleCiva), VmxStat::BadHandle);
    HandleDataz = HandleCiva = 0;

    // Never made: the other question, and "No" writes no log line.
    QFile::remove(bk);
    QFile::remove(log);
    messages.Clear();
    messages.Answer(7);
    EXPECT_TRUE(RunExitSteps());
    EXPECT_EQ(messages.All().front().text,
              "Il backup degli archivi non è stato mai effettuato. Effettuarlo ora?");
    EXPECT_FALSE(ReadText(log).contains("Uscita dal programma senza fare backup"));

    // A recent backup: no question at all.
    WriteText(bk, QDate::currentDate().toString("dd/MM/yyyy").toUtf8());
    messages.Clear();
    RemindBackupAtExit();
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(BackupChosenAtExit, 0);
}

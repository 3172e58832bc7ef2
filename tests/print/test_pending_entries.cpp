// The entries of final prints not yet recorded as the data folder holds
// them: written by anyone who can write the shared folder, read field by
// field before any is used; the settled marks noted whole before an entry
// goes; the sender known by its installation; a sender that never comes
// back; a print server slow to answer within one bound.
#include "print/PageRenderer.h"
#include "print/PendingFinalPrints.h"
#include "print_fixture.h"
#include "print_server.h"

#include "common/Messages.h"
#include "common/RunState.h"
#include "platform/PrintSystem.h"
#include "test_support.h"
#include "unix_socket.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

class PendingEntriesTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        folder = QString::fromStdString(testsupport::FreshFolder(
            std::string("pending_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        DataFolder = folder;
        CompanyCode = QStringLiteral("AB");
        SetWorkingYear(QStringLiteral("2024"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("programma")));
        SetInstallationFolder(folder + QStringLiteral("programma/"));
        SetOwnNotesFolder(folder + QStringLiteral("proprio/"));
        SetMachineIdentity(kMachineA);
        // No print server: nothing here reaches one.
        setenv("CUPS_SERVER", (folder + QStringLiteral("no-server.sock")).toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        SetInstallationFolder(QString());
        SetOwnNotesFolder(QString());
        SetMachineIdentity(QString());
        SetMachinePrintServerAddress(QString());
        office.reset();
        PrintTest::TearDown();
    }

    // A print server of the test's own with the queue "Ufficio" and no job,
    // as the computer `host` names it when it sends there (its own server,
    // by its socket): a server that answers and knows none of the entries'
    // jobs.
    QString OfficeNamedBy(const QString& host)
    {
        if (!office) {
            office = std::make_unique<TestPrintServer>("pending-office");
            EXPECT_TRUE(office->ok()) << office->failure().toStdString();
            EXPECT_TRUE(office->addQueue(QStringLiteral("Ufficio"))) << office->failure().toStdString();
        }
        return host + QLatin1Char(':') + office->socket();
    }
    std::unique_ptr<TestPrintServer> office;

    // Two computers' machine identities.
    static constexpr const char* kMachineA = "0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a";
    static constexpr const char* kMachineB = "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b";

    // An entry of this host and user, sent by `who` to its own print server
    // (`OfficeNamedBy`), which no longer knows the job.
    QJsonObject SentBy(const SenderIdentity& who, const char* mark)
    {
        QJsonObject o = Written();
        o.insert("server", OfficeNamedBy(who.host));
        o.insert("workstation", who.host);
        o.insert("user", who.user);
        o.insert("installation", who.installation);
        o.insert("computer", who.computer);
        o.insert("mark", mark);
        return o;
    }

    // An entry as the program writes it, of another workstation's final
    // print of March sent to another print server.
    static QJsonObject Written()
    {
        return QJsonObject{{"kind", "regiv1"},
                           {"queue", "Ufficio"},
                           {"job", 12},
                           {"title", "Registro IVA vendite marzo 2024"},
                           {"server", "altro-server:631"},
                           {"sent", double(QDateTime::currentSecsSinceEpoch() - 3600)},
                           {"mark", "Z8-0123456789ABCDEF"},
                           {"uuid", "urn:uuid:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"},
                           {"user", "mario"},
                           {"workstation", "cassa-2"},
                           {"installation", "0123456789abcdef0123456789abcdef"},
                           {"computer", "fedcba9876543210fedcba9876543210"},
                           {"seen", double(QDateTime::currentSecsSinceEpoch() - 3600)},
                           {"sending", false},
                           {"what", "la stampa definitiva di marzo"},
                           {"data", "3;4;-"}};
    }

    // Plants `o` as the entry file of `token`: its path.
    QString Plant(const QString& token, const QJsonObject& o) const { return PlantBytes(token, QJsonDocument(o).toJson()); }
    QString PlantBytes(const QString& token, const QByteArray& bytes) const
    {
        const QString path = folder + QStringLiteral("2024ABSD-") + token + QStringLiteral(".DAT");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<gone>");
    }
    QString MarksPath() const { return folder + QStringLiteral("2024ABSDF.DAT"); }

    // Settles the sales register's entries: what was recorded, by mark.
    QStringList Settle(bool readable = true, const QString& superseded = QString())
    {
        QStringList recorded;
        PendingFinalPrintOwner owner;
        owner.readable = [readable](const QString& data) { return readable && data.count(u';') == 2; };
        owner.superseded = [superseded](const PendingFinalPrint&) { return superseded; };
        owner.record = [&recorded](const PendingFinalPrint& p) {
            recorded << p.job.mark;
            return FinalRecord::Recorded;
        };
        SettlePendingFinalPrints(QStringLiteral("regiv1"), owner);
        return recorded;
    }

    QString AllTold() const { return messages.Texts().join(QStringLiteral(" | ")); }

    // A final print of March sent to the queue "Ufficio" of the server at
    // `socket`: its job, with its id, uuid and mark.
    static HandedJob SendMarked(const QString& socket)
    {
        setenv("CUPS_SERVER", socket.toLocal8Bit().constData(), 1);
        HandedJob job{QStringLiteral("Ufficio"), 0, QStringLiteral("Registro IVA vendite marzo 2024"), {}, QString(),
                      QDateTime::currentSecsSinceEpoch()};
        job.mark = NewFinalPrintMark();
        PageDocument doc;
        doc.title = job.title;
        doc.pages.resize(1);
        PrintJobOrder order;
        order.queue = job.queue;
        order.title = JobNameOf(job);
        EXPECT_TRUE(ComposeDocumentPdf(doc, &order.pdf));
        const PrintJobAnswer answer = SubmitPrintJob(order);
        EXPECT_EQ(answer.outcome, PrintJobOutcome::Accepted) << answer.reason.toStdString();
        job.id = answer.jobId;
        job.uuid = answer.jobUuid;
        return job;
    }

    // The entry of `job` as its sender wrote it.
    static QJsonObject EntryOf(const HandedJob& job, const QString& workstation, const QString& computer,
                               const QString& installation, const QString& server)
    {
        QJsonObject o = Written();
        o.insert("job", job.id);
        o.insert("uuid", job.uuid);
        o.insert("mark", job.mark);
        o.insert("workstation", workstation);
        o.insert("user", ThisUserName());
        o.insert("computer", computer);
        o.insert("installation", installation);
        o.insert("server", server);
        o.insert("seen", double(QDateTime::currentSecsSinceEpoch()));
        return o;
    }

    QString folder;
};

// Every field is of the shape and range the program writes, or the entry is
// not read at all: no time or id cast out of range, no mark that holds a
// line end, no name that turns a message backwards. An entry of an earlier
// version lacks its later fields.
TEST_F(PendingEntriesTest, EveryFieldOfAnEntryIsCheckedBeforeUse)
{
    const QJsonValue kRemove(QJsonValue::Undefined);
    const struct {
        const char* name;
        const char* key;
        QJsonValue value;
        bool read;
    } cases[] = {
        {"as written", "kind", "regiv1", true},
        {"an earlier version's, without a mark", "mark", kRemove, true},
        {"without the installation", "installation", kRemove, true},
        {"without the computer", "computer", kRemove, true},
        {"a computer of another shape", "computer", "cassa-2", false},
        {"a time past any date", "sent", 1e300, false},
        {"a time before 1970", "sent", -1, false},
        {"a time with a fraction", "sent", 1710000000.5, false},
        {"a time as text", "sent", "1710000000", false},
        {"a job id past a 32-bit number", "job", 1e300, false},
        {"a negative job id", "job", -3, false},
        {"a job id with a fraction", "job", 2.5, false},
        {"no job id and not being sent", "job", 0, false},
        {"a mark holding a line end", "mark", "Z8-0123456789ABCDEF\nZ8-FEDCBA9876543210", false},
        {"a mark of small letters", "mark", "Z8-0123456789abcdef", false},
        {"an empty mark", "mark", "", false},
        {"a title turned right to left", "title", QStringLiteral("Registro \u202Eozram"), false},
        {"a title with a right-to-left mark", "title", QStringLiteral("Registro\u200F IVA"), false},
        {"a title on two lines", "title", "Registro\nIVA", false},
        {"a workstation with an isolate", "workstation", QStringLiteral("cassa\u2066-2"), false},
        {"a user with a control character", "user", QStringLiteral("ma\u0007rio"), false},
        {"what it records, overridden", "what", QStringLiteral("la stampa \u202Ddi marzo"), false},
        {"a queue with a slash", "queue", "Ufficio/../x", false},
        {"a queue of no name", "queue", "", false},
        {"a uuid of another shape", "uuid", "urn:uuid:zz", false},
        {"an installation of another shape", "installation", "cassa-2", false},
        {"a kind of other characters", "kind", "REG IV", false},
        {"sending as text", "sending", "yes", false},
        {"its words as a number", "data", 3, false},
        {"a title too long", "title", QString(300, u'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject o = Written();
        if (c.value.isUndefined())
            o.remove(QLatin1String(c.key));
        else
            o.insert(QLatin1String(c.key), c.value);
        const std::optional<PendingFinalPrint> p = ParsePendingFinalPrint(QJsonDocument(o).toJson(), QStringLiteral("t1"));
        EXPECT_EQ(p.has_value(), c.read);
    }
    for (const QByteArray& bytes : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray(), QByteArray("{}")})
        EXPECT_FALSE(ParsePendingFinalPrint(bytes, QStringLiteral("t1"))) << bytes.toStdString();
    EXPECT_FALSE(ParsePendingFinalPrint(QJsonDocument(Written()).toJson(), QStringLiteral("a\u200Fb")));
    // Read as written.
    const std::optional<PendingFinalPrint> p = ParsePendingFinalPrint(QJsonDocument(Written()).toJson(), QStringLiteral("t1"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->job.id, 12);
    EXPECT_EQ(p->job.mark, QStringLiteral("Z8-0123456789ABCDEF"));
    EXPECT_EQ(p->installation, QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(p->user, QStringLiteral("mario"));
}

// The settled marks are read as whole marks, a line each: a torn line, a
// line of anything else or a mark inside another line is no mark.
TEST_F(PendingEntriesTest, TheSettledMarksAreWholeMarksALine)
{
    EXPECT_EQ(ParseSettledMarks("Z8-0123456789ABCDEF\nZ8-FEDCBA9876543210\n"),
              QStringList({"Z8-0123456789ABCDEF", "Z8-FEDCBA9876543210"}));
    EXPECT_EQ(ParseSettledMarks("Z8-0123456789ABCDEF\nZ8-FEDCBA98\nxZ8-0000000000000000\nZ8-1111111111111111 \n\r\n"),
              QStringList({"Z8-0123456789ABCDEF"}));
    EXPECT_TRUE(ParseSettledMarks(QByteArray("\0\xff", 2)).isEmpty());
}

// Entries planted in the data folder: those out of shape are told once,
// naming their file as a file name is shown, and left as they are; another
// workstation's print is left to it, told once a session with who sent it
// and when by its clock; the program goes on and records nothing.
TEST_F(PendingEntriesTest, PlantedEntriesAreToldAndLeftAlone)
{
    QJsonObject hugeTime = Written();
    hugeTime.insert("sent", 1e300);
    QJsonObject lineEnd = Written();
    lineEnd.insert("mark", "Z8-0123456789ABCDEF\nZ8-FEDCBA9876543210");
    QJsonObject backwards = Written();
    backwards.insert("title", QStringLiteral("Registro \u202Eozram"));
    QJsonObject foreignWords = Written();
    foreignWords.insert("mark", "Z8-00000000000000AA");
    foreignWords.insert("data", "3;4;-;altro");
    const std::vector<QString> planted = {Plant("tempo", hugeTime), Plant("riga", lineEnd), Plant("rovescio", backwards),
                                          PlantBytes(QStringLiteral("nome\u200F"), QJsonDocument(Written()).toJson()),
                                          Plant("parole", foreignWords)};
    const QString others = Plant("altra", Written());
    std::vector<QByteArray> before;
    for (const QString& path : planted)
        before.push_back(Bytes(path));
    const QByteArray othersBefore = Bytes(others);

    EXPECT_TRUE(Settle().isEmpty());
    SettleCompanyPendingFinalPrints();
    const QString told = AllTold();
    // The other workstation's print, once: who and when, by its clock.
    EXPECT_EQ(told.count(QStringLiteral("dalla postazione «cassa-2» (utente «mario»)")), 1) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("(ora della postazione che l'ha inviata)"))) << told.toStdString();
    // Each one out of shape, naming its file; no direction mark in any word.
    EXPECT_EQ(told.count(QStringLiteral("non è leggibile")), int(planted.size())) << told.toStdString();
    for (const char* token : {"tempo", "riga", "rovescio", "parole"})
        EXPECT_TRUE(told.contains(QStringLiteral("2024ABSD-%1.DAT").arg(QLatin1String(token)))) << token;
    EXPECT_TRUE(told.contains(QStringLiteral("2024ABSD-nome\\xE2\\x80\\x8F.DAT"))) << told.toStdString();
    for (const QChar c : told)
        EXPECT_FALSE(c == QChar(0x202E) || c == QChar(0x200F)) << told.toStdString();

    // Once a session: entering again says nothing more.
    messages.Clear();
    EXPECT_TRUE(Settle().isEmpty());
    SettleCompanyPendingFinalPrints();
    EXPECT_EQ(messages.Count(), 0) << AllTold().toStdString();

    for (size_t i = 0; i < planted.size(); ++i)
        EXPECT_EQ(Bytes(planted[i]), before[i]) << planted[i].toStdString();
    EXPECT_EQ(Bytes(others), othersBefore);
    EXPECT_FALSE(QFile::exists(MarksPath()));
}

// The sender is known by its computer (its machine identity), its host and
// user, and its installation. Two computers running one program folder are
// two senders: the second says once that the identity file there is
// another computer's and makes its own beside it; each asks about its own
// entry and leaves the other's, told once. A copied program folder is the
// same: the copy's file is another computer's.
TEST_F(PendingEntriesTest, TheSenderIsKnownByItsComputerAndItsInstallation)
{
    const QString program = folder + QStringLiteral("programma/");
    const SenderIdentity a = ThisSender();
    ASSERT_EQ(a.installation.size(), 32);
    ASSERT_EQ(a.computer.size(), 32);
    EXPECT_EQ(ThisInstallationIdentity(), a.installation);
    const QByteArray first = Bytes(program + QStringLiteral("zundo-installazione.id"));
    EXPECT_TRUE(first.startsWith(a.installation.toLatin1() + '\n')) << first.toStdString();
    EXPECT_TRUE(TakeSenderIdentityNews().isEmpty());

    SetMachineIdentity(kMachineB);
    const SenderIdentity b = ThisSender();
    EXPECT_NE(b.installation, a.installation);
    EXPECT_NE(b.computer, a.computer);
    EXPECT_EQ(b.host, a.host);
    QStringList news = TakeSenderIdentityNews();
    ASSERT_EQ(news.size(), 1) << news.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(news.front().contains(QStringLiteral("è stato creato da un'altra postazione"))) << news.front().toStdString();
    // Never saved over; each found again as it was, nothing more said.
    EXPECT_EQ(Bytes(program + QStringLiteral("zundo-installazione.id")), first);
    for (const char* machine : {kMachineB, kMachineA, kMachineB}) {
        SetMachineIdentity(QLatin1String(machine));
        EXPECT_EQ(ThisSender().installation, machine == kMachineA ? a.installation : b.installation);
        EXPECT_TRUE(TakeSenderIdentityNews().isEmpty());
    }

    // A's entry: B leaves it to A, told; A is asked, and NO settles it.
    const QString path = Plant("di-a", SentBy(a, "Z8-00000000000000BB"));
    EXPECT_TRUE(Settle().isEmpty());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_EQ(messages.Last().style, MsgInformation);
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("sarà registrato dalla postazione che l'ha inviata")))
        << messages.Last().text.toStdString();
    EXPECT_TRUE(QFile::exists(path));
    SetMachineIdentity(kMachineA);
    messages.Clear();
    messages.Answer(MsgNo);
    EXPECT_TRUE(Settle().isEmpty());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_EQ(messages.Last().style, MsgConfirmDefaultNo);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Bytes(MarksPath()), QByteArray("Z8-00000000000000BB\n"));

    // The program folder copied to B: the copy's file is A's.
    const QString copy = folder + QStringLiteral("copia/");
    ASSERT_TRUE(QDir().mkpath(copy));
    ASSERT_TRUE(QFile::copy(program + QStringLiteral("zundo-installazione.id"), copy + QStringLiteral("zundo-installazione.id")));
    SetMachineIdentity(kMachineB);
    SetInstallationFolder(copy);
    const SenderIdentity copied = ThisSender();
    EXPECT_NE(copied.installation, a.installation);
    EXPECT_EQ(TakeSenderIdentityNews().size(), 1);
    EXPECT_EQ(Bytes(copy + QStringLiteral("zundo-installazione.id")), first);
}

// The identity file is made once, whole, by one process: programs started
// together all take the one made first. A file of the previous version (its
// identity alone) is taken by no computer and never saved over; its
// entries are known by it with their host and user. One that cannot be
// kept is told, and the sender known by its computer, host and user; one
// that changed under its sender (the program installed again) is told, and
// the earlier entries stay its own.
TEST_F(PendingEntriesTest, TheIdentityFileIsMadeOnceAndNeverTakenOnAGuess)
{
    const QString together = folder + QStringLiteral("insieme/");
    ASSERT_TRUE(QDir().mkpath(together));
    std::vector<testsupport::Workstation> started;
    for (int n = 0; n < 4; ++n)
        started.push_back(testsupport::Workstation::Fork([&] {
            SetInstallationFolder(together);
            SetOwnNotesFolder(together + QStringLiteral("proprio-%1/").arg(n));
            QFile out(together + QStringLiteral("visto-%1").arg(n));
            if (!out.open(QIODevice::WriteOnly))
                return 1;
            out.write(ThisInstallationIdentity().toLatin1());
            return 0;
        }));
    for (auto& w : started)
        EXPECT_EQ(testsupport::ExitCode(w.Wait(std::chrono::seconds(60))), 0);
    const QByteArray made = Bytes(together + QStringLiteral("zundo-installazione.id")).left(32);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(Bytes(together + QStringLiteral("visto-%1").arg(n)), made) << n;

    // The previous version's file.
    const QString earlier = folder + QStringLiteral("precedente/");
    ASSERT_TRUE(QDir().mkpath(earlier));
    const QByteArray old("0123456789abcdef0123456789abcdef\n");
    {
        QFile f(earlier + QStringLiteral("zundo-installazione.id"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    SetInstallationFolder(earlier);
    const SenderIdentity me = ThisSender();
    EXPECT_NE(me.installation, QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(me.earlier.contains(QStringLiteral("0123456789abcdef0123456789abcdef")));
    EXPECT_EQ(Bytes(earlier + QStringLiteral("zundo-installazione.id")), old);
    EXPECT_TRUE(TakeSenderIdentityNews().isEmpty());
    // Its entry of this host and user is this sender's, asked; another
    // host's is left to it.
    QJsonObject previous = Written();  // installation 0123…
    previous.remove("computer");
    const QString elsewhere = Plant("altro-host", previous);
    previous.insert("workstation", me.host);
    previous.insert("user", me.user);
    previous.insert("mark", "Z8-00000000000000CC");
    previous.insert("server", OfficeNamedBy(me.host));
    Plant("mia", previous);
    messages.Answer(MsgNo);
    EXPECT_TRUE(Settle().isEmpty());
    EXPECT_EQ(messages.Count(), 2) << AllTold().toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("2024ABSD-mia.DAT")));
    EXPECT_TRUE(QFile::exists(elsewhere));
    ASSERT_TRUE(QFile::remove(elsewhere));

    // Installed again: the file gone and made anew. Told once; the entry of
    // the identity before stays this sender's.
    const SenderIdentity before = ThisSender();
    for (const QString& name : QDir(earlier).entryList({QStringLiteral("zundo-installazione*.id")}))
        ASSERT_TRUE(QFile::remove(earlier + name));
    SetInstallationFolder(earlier);
    const SenderIdentity after = ThisSender();
    EXPECT_NE(after.installation, before.installation);
    EXPECT_TRUE(after.earlier.contains(before.installation));
    const QStringList news = TakeSenderIdentityNews();
    ASSERT_EQ(news.size(), 1) << news.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(news.front().contains(QStringLiteral("è cambiata"))) << news.front().toStdString();
    Plant("prima", SentBy(before, "Z8-00000000000000CD"));
    messages.Clear();
    messages.Answer(MsgNo);
    EXPECT_TRUE(Settle().isEmpty());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_EQ(messages.Last().style, MsgConfirmDefaultNo);

    // Nowhere to keep it (a file where each folder should be): told, and
    // the sender known by its computer, host and user.
    const QString nowhere = folder + QStringLiteral("non-cartella");
    {
        QFile f(nowhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SetInstallationFolder(nowhere + QStringLiteral("/programma/"));
    SetOwnNotesFolder(nowhere + QStringLiteral("/proprio/"));
    const SenderIdentity none = ThisSender();
    EXPECT_TRUE(none.installation.isEmpty());
    EXPECT_EQ(none.computer, before.computer);
    const QStringList unkept = TakeSenderIdentityNews();
    ASSERT_EQ(unkept.size(), 1);
    EXPECT_TRUE(unkept.front().startsWith(QStringLiteral("Non è stato possibile registrare l'identità"))) << unkept.front().toStdString();
}

// Two computers whose systems keep no machine identity, of one host name
// and user, running one program folder: each gets one of the program's own,
// made once in its user's own folder, and they are two senders; the one's
// entry is left to it by the other and asked about by it alone.
TEST_F(PendingEntriesTest, ComputersWithoutAMachineIdentityAreNeverOneSender)
{
    SetMachineIdentity(QStringLiteral("-"));
    const SenderIdentity first = ThisSender();
    ASSERT_EQ(first.computer.size(), 32);
    const QByteArray made = Bytes(folder + QStringLiteral("proprio/zundo-macchina.id"));
    EXPECT_EQ(made.trimmed().size(), 32) << made.toStdString();
    SetMachineIdentity(QStringLiteral("-"));
    EXPECT_EQ(ThisSender().computer, first.computer);  // found again, never made twice
    TakeSenderIdentityNews();

    SetOwnNotesFolder(folder + QStringLiteral("proprio-altro/"));
    const SenderIdentity second = ThisSender();
    EXPECT_EQ(second.computer.size(), 32);
    EXPECT_NE(second.computer, first.computer);
    EXPECT_NE(second.installation, first.installation);
    EXPECT_EQ(second.host, first.host);
    TakeSenderIdentityNews();

    // The first's entry: the second leaves it to it, told; the first is
    // asked (its server no longer knows the job).
    const QString path = Plant(QStringLiteral("prima"), SentBy(first, "Z8-00000000000000DA"));
    messages.Answer(MsgNo);
    EXPECT_TRUE(Settle().isEmpty());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_EQ(messages.Last().style, MsgInformation) << AllTold().toStdString();
    EXPECT_TRUE(QFile::exists(path));
    SetOwnNotesFolder(folder + QStringLiteral("proprio/"));
    SetMachineIdentity(QStringLiteral("-"));
    ASSERT_EQ(ThisSender().computer, first.computer);
    messages.Clear();
    messages.Answer(MsgNo);
    EXPECT_TRUE(Settle().isEmpty());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_EQ(messages.Last().style, MsgConfirmDefaultNo);
    EXPECT_FALSE(QFile::exists(path));
}

// A computer renamed since it made its identity file meets it as made by
// itself under its former name, and says so, never as another
// workstation's.
TEST_F(PendingEntriesTest, ARenamedComputerKnowsItsOwnIdentityFile)
{
    const SenderIdentity me = ThisSender();
    const QString renamed = folder + QStringLiteral("rinominato/");
    ASSERT_TRUE(QDir().mkpath(renamed));
    {
        QFile f(renamed + QStringLiteral("zundo-installazione.id"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("00112233445566778899aabbccddeeff\npostazione=" + me.computer.toLatin1() + "\nhost=vecchio-nome\n");
    }
    TakeSenderIdentityNews();
    SetInstallationFolder(renamed);
    EXPECT_NE(ThisSender().installation, QStringLiteral("00112233445566778899aabbccddeeff"));
    const QStringList news = TakeSenderIdentityNews();
    ASSERT_EQ(news.size(), 1) << news.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(news.front().contains(QStringLiteral("da questo computer quando si chiamava «vecchio-nome»")))
        << news.front().toStdString();
    EXPECT_FALSE(news.front().contains(QStringLiteral("un'altra postazione"))) << news.front().toStdString();
}

// The server an entry names is only a way to reach it: a server of the
// machine that named it (its socket, "localhost") carries that machine's
// name; any other is the network's; a name of another shape reaches none.
TEST_F(PendingEntriesTest, AnEntrysServerIsAnAddressAndTheMachineThatNamedIt)
{
    struct Case {
        const char* identity;
        const char* address;
        const char* machine;
    };
    const Case cases[] = {
        {"cassa-2:/run/cups/cups.sock", "/run/cups/cups.sock", "cassa-2"},
        {"cassa-2:localhost:631", "localhost:631", "cassa-2"},
        {"cassa-2:127.0.0.1:631", "127.0.0.1:631", "cassa-2"},
        {"ufficio.lan:631", "ufficio.lan:631", ""},
        {"192.168.1.5:631", "192.168.1.5:631", ""},
        {"[fe80::1]:631", "[fe80::1]:631", ""},
        {"", "", ""},
        {"cassa-2:/tmp/a b.sock", "", ""},
        {"cassa-2:/run/../etc/passwd", "", ""},
        {"ufficio;rm:631", "", ""},
        {"ufficio.lan", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        const PrintServerNamed named = PrintServerNamedBy(QString::fromUtf8(c.identity));
        EXPECT_EQ(named.address, QString::fromUtf8(c.address));
        EXPECT_EQ(named.machine, QString::fromUtf8(c.machine));
    }
}

// A final print's job is known by its uuid and its mark on every print
// server this workstation reaches, never by the name its server was given:
// the computer renamed since its print, the office's server reached from
// another computer under another name, another server chosen since by the
// sender. Each reads the job held in the queue and tells where it stands,
// with the choice to cancel it: nobody is asked whether it came out of the
// printer, nothing is dropped. Released, it is recorded.
TEST_F(PendingEntriesTest, AJobIsReadWhereverItWaitsWhateverItsServerIsCalled)
{
    TestPrintServer server("pending-found-office");
    ASSERT_TRUE(server.ok()) << server.failure().toStdString();
    ASSERT_TRUE(server.addQueue(QStringLiteral("Ufficio"))) << server.failure().toStdString();
    ASSERT_TRUE(server.holdEveryJob(QStringLiteral("Ufficio"))) << server.failure().toStdString();
    // The same server under a second name: another way to its socket.
    const QString secondName = server.socketBeside(QStringLiteral("ufficio-2.sock"));
    ASSERT_EQ(::symlink(server.socket().toLocal8Bit().constData(), secondName.toLocal8Bit().constData()), 0);
    TestPrintServer since("pending-found-since");
    ASSERT_TRUE(since.ok()) << since.failure().toStdString();
    ASSERT_TRUE(since.addQueue(QStringLiteral("Ufficio"))) << since.failure().toStdString();
    SetMachinePrintServerAddress(since.socket());

    const SenderIdentity me = ThisSender();
    SetMachineIdentity(kMachineB);
    const QString otherComputer = ThisSender().computer;
    SetMachineIdentity(kMachineA);
    ASSERT_NE(otherComputer, me.computer);
    ThisSender();
    TakeSenderIdentityNews();

    struct Case {
        const char* name;
        QString workstation, computer, installation, server;
        QString current;  // the server this workstation is pointed at now
    };
    const std::vector<Case> cases = {
        {"the computer renamed since", QStringLiteral("vecchio-nome"), me.computer,
         QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("vecchio-nome:") + server.socket(),
         since.socket()},
        {"the office's server reached under another name, from another computer", QStringLiteral("cassa-2"),
         otherComputer, QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("cassa-2:") + secondName,
         server.socket()},
        {"another server chosen since by its sender", me.host, me.computer, me.installation,
         me.host + QLatin1Char(':') + server.socket(), since.socket()},
    };
    // A job's state read on its own server, wherever the program is pointed.
    const auto stateOn = [](const TestPrintServer& on, int id) { return ReadPrintJobAt(on.socket(), QString(), id).state; };
    size_t printed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HandedJob job = SendMarked(server.socket());
        ASSERT_GT(job.id, 0);
        ASSERT_EQ(stateOn(server, job.id), 4);
        const QString path = Plant(QStringLiteral("trovata"), EntryOf(job, c.workstation, c.computer, c.installation, c.server));
        setenv("CUPS_SERVER", c.current.toLocal8Bit().constData(), 1);
        messages.Clear();
        messages.Answer(MsgNo);
        EXPECT_TRUE(Settle().isEmpty());
        ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
        EXPECT_EQ(messages.Last().style, MsgConfirmDefaultNo);
        EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("è ancora in coda su «Ufficio»"))) << AllTold().toStdString();
        EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("Annullare il lavoro?"))) << AllTold().toStdString();
        EXPECT_FALSE(AllTold().contains(QStringLiteral("è uscito dalla stampante"))) << AllTold().toStdString();
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(stateOn(server, job.id), 4);

        // Released at the printer: recorded by whoever meets it next.
        ASSERT_TRUE(server.releaseJob(job.id)) << server.failure().toStdString();
        ASSERT_TRUE(server.waitForJobs(++printed)) << server.log().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return stateOn(server, job.id) == 9; }, 30000));
        setenv("CUPS_SERVER", c.current.toLocal8Bit().constData(), 1);
        messages.Clear();
        EXPECT_EQ(Settle(), QStringList{job.mark}) << AllTold().toStdString();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(ParseSettledMarks(Bytes(MarksPath())).contains(job.mark));
    }
}

// A final print sent through the desktop's own queue that hands it on to
// the office's server, held there: the desktop's server calls it completed,
// and the month is not recorded until the office's server prints it; with
// that server gone, nothing is recorded, asked or dropped.
TEST_F(PendingEntriesTest, AJobHandedOnIsSettledByTheServerThatHoldsIt)
{
    TestPrintServer office("pending-handed-office", true, true);
    ASSERT_TRUE(office.ok()) << office.failure().toStdString();
    ASSERT_TRUE(office.addQueue(QStringLiteral("Ufficio")) && office.holdEveryJob(QStringLiteral("Ufficio")))
        << office.failure().toStdString();
    TestPrintServer desk("pending-handed-desk");
    ASSERT_TRUE(desk.ok()) << desk.failure().toStdString();
    ASSERT_TRUE(desk.handOnTo(QStringLiteral("Ufficio"), office, QStringLiteral("Ufficio")))
        << desk.failure().toStdString();
    SetMachinePrintServerAddress(desk.socket());
    const SenderIdentity me = ThisSender();
    TakeSenderIdentityNews();
    // The job as the desktop's server tells it, not followed.
    const auto deskState = [&desk](int id) { return ReadPrintJobAt(desk.socket(), QString(), id).state; };

    for (const bool officeGone : {false, true}) {
        SCOPED_TRACE(officeGone ? "the office's server gone" : "released at the office");
        const HandedJob job = SendMarked(desk.socket());
        ASSERT_GT(job.id, 0);
        // Completed on the desktop once the office's server holds it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return deskState(job.id) == 9; }, 30000)) << desk.log().toStdString();
        const QString path =
            Plant(QStringLiteral("inoltrata-%1").arg(job.id),
                  EntryOf(job, me.host, me.computer, me.installation, me.host + QLatin1Char(':') + desk.socket()));
        setenv("CUPS_SERVER", desk.socket().toLocal8Bit().constData(), 1);
        messages.Clear();
        messages.Answer(MsgNo);
        if (officeGone) {
            office.goDown();
            EXPECT_TRUE(Settle().isEmpty());
            EXPECT_FALSE(AllTold().contains(QStringLiteral("è uscito dalla stampante"))) << AllTold().toStdString();
            EXPECT_TRUE(QFile::exists(path));
            EXPECT_FALSE(ParseSettledMarks(Bytes(MarksPath())).contains(job.mark));
            continue;
        }
        EXPECT_TRUE(Settle().isEmpty());
        ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
        EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("è ancora in coda su «Ufficio»"))) << AllTold().toStdString();
        EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("su «Ufficio» del server di stampa ") + office.address()))
            << AllTold().toStdString();
        EXPECT_TRUE(QFile::exists(path));

        // Printed at the office: recorded.
        ASSERT_TRUE(office.releaseJob(1)) << office.failure().toStdString();
        ASSERT_TRUE(office.waitForJobs(1)) << office.log().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReadPrintJobAt(office.address(), QString(), 1).state == 9; }, 30000));
        setenv("CUPS_SERVER", desk.socket().toLocal8Bit().constData(), 1);
        messages.Clear();
        EXPECT_EQ(Settle(), QStringList{job.mark}) << AllTold().toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
}

// A job held in its sender's own queue, which no other computer can look
// at: another computer leaves the entry to its sender, told, and once it
// has met it for the days set, offers it naming the sender and where the
// job was sent; NO drops nothing, and the job waits on, held.
TEST_F(PendingEntriesTest, AJobHeldInItsSendersOwnQueueIsNeverDroppedElsewhere)
{
    TestPrintServer own("pending-senders-own");
    ASSERT_TRUE(own.ok()) << own.failure().toStdString();
    ASSERT_TRUE(own.addQueue(QStringLiteral("Ufficio"))) << own.failure().toStdString();
    ASSERT_TRUE(own.holdEveryJob(QStringLiteral("Ufficio"))) << own.failure().toStdString();
    TestPrintServer here("pending-this-computer");
    ASSERT_TRUE(here.ok()) << here.failure().toStdString();
    ASSERT_TRUE(here.addQueue(QStringLiteral("Ufficio"))) << here.failure().toStdString();
    SetMachinePrintServerAddress(here.socket());

    SetMachineIdentity(kMachineB);
    const SenderIdentity sender = ThisSender();
    SetMachineIdentity(kMachineA);
    ThisSender();
    TakeSenderIdentityNews();
    const HandedJob job = SendMarked(own.socket());
    ASSERT_GT(job.id, 0);
    const QString path = Plant(QStringLiteral("altrui"), EntryOf(job, QStringLiteral("cassa-2"), sender.computer,
                                                                 sender.installation,
                                                                 QStringLiteral("cassa-2:") + own.socket()));
    here.pointHere();
    messages.Answer(MsgNo);
    EXPECT_TRUE(Settle().isEmpty());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_EQ(messages.Last().style, MsgInformation);
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("sarà registrato dalla postazione che l'ha inviata")))
        << AllTold().toStdString();

    // Met here for the days set: offered, and NO leaves it.
    {
        QFile met(folder + QStringLiteral("proprio/zundo-incontri-") + ComputerTag() + QStringLiteral(".txt"));
        ASSERT_TRUE(met.open(QIODevice::WriteOnly));
        met.write(QStringLiteral("%1 %2 %3\n")
                      .arg(job.mark)
                      .arg(QDateTime::currentSecsSinceEpoch() - qint64(kSenderAwayDays + 1) * 24 * 3600)
                      .arg(qint64(QJsonDocument::fromJson(Bytes(path)).object().value("seen").toDouble()))
                      .toLatin1());
    }
    messages.Clear();
    EXPECT_TRUE(Settle().isEmpty());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_EQ(messages.Last().style, MsgConfirmDefaultNo);
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("dalla postazione «cassa-2»"))) << AllTold().toStdString();
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("attraverso il server di stampa «cassa-2:%1»").arg(own.socket())))
        << AllTold().toStdString();
    // Asked once a session.
    messages.Clear();
    EXPECT_TRUE(Settle().isEmpty());
    EXPECT_EQ(messages.Count(), 0) << AllTold().toStdString();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(ParseSettledMarks(Bytes(MarksPath())).contains(job.mark));
    EXPECT_EQ(ReadPrintJobAt(own.socket(), QString(), job.id).state, 4);
}

// A sender that never comes back: told once a session, then offered to this
// operator once this workstation has met the entry for the set days, on its
// own clock, naming who sent it, where and when; SI records it, NO leaves
// it (its job may wait where this workstation cannot look). The sender's clock is never compared: an entry it last met
// long ago by its clock is counted from when this workstation first met
// it, and the count starts again when the sender meets it since.
TEST_F(PendingEntriesTest, ASenderThatNeverComesBackIsOfferedAfterItsTime)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonObject away = Written();
    away.insert("seen", double(now - (kSenderAwayDays + 10) * 24 * 3600));
    const QString path = Plant("via", away);
    EXPECT_TRUE(Settle().isEmpty());
    EXPECT_EQ(Settle(), QStringList());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_EQ(messages.Last().style, MsgInformation);
    EXPECT_TRUE(QFile::exists(path));

    // This workstation's notes of when it first met each entry.
    const QString notes = folder + QStringLiteral("proprio/zundo-incontri-") + ComputerTag() + QStringLiteral(".txt");
    const QByteArray met = Bytes(notes);
    EXPECT_TRUE(met.startsWith("Z8-0123456789ABCDEF ")) << met.toStdString();
    auto metAgo = [&](const QString& mark, int days, qint64 seen) {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("%1 %2 %3\n").arg(mark).arg(now - qint64(days) * 24 * 3600).arg(seen).toLatin1());
    };

    // Met here the days less one: told nothing more; its sender met it
    // since (its stamp changed): counted again from now.
    metAgo(QStringLiteral("Z8-0123456789ABCDEF"), kSenderAwayDays - 1, now - (kSenderAwayDays + 10) * 24 * 3600);
    messages.Clear();
    EXPECT_TRUE(Settle().isEmpty());
    EXPECT_EQ(messages.Count(), 0) << AllTold().toStdString();
    metAgo(QStringLiteral("Z8-0123456789ABCDEF"), kSenderAwayDays + 1, now - 5);
    EXPECT_TRUE(Settle().isEmpty());
    EXPECT_EQ(messages.Count(), 0) << AllTold().toStdString();
    EXPECT_TRUE(QFile::exists(path));

    // NO drops nothing: its job may wait where this workstation cannot
    // look (the sender's own queue), and print once released.
    for (const int answer : {MsgNo, MsgYes}) {
        SCOPED_TRACE(answer == MsgYes ? "SI" : "NO");
        const QString mark = answer == MsgYes ? QStringLiteral("Z8-00000000000000C1") : QStringLiteral("Z8-00000000000000C2");
        away.insert("mark", mark);
        Plant("via", away);
        metAgo(mark, kSenderAwayDays + 1, now - (kSenderAwayDays + 10) * 24 * 3600);
        messages.Clear();
        messages.Answer(answer);
        const QStringList recorded = Settle();
        ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
        const QString question = messages.Last().text;
        EXPECT_EQ(messages.Last().style, MsgConfirmDefaultNo);
        EXPECT_TRUE(question.contains(QStringLiteral("dalla postazione «cassa-2» (utente «mario»)"))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("ora della postazione che l'ha inviata"))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("oltre %1 giorni").arg(kSenderAwayDays))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("attraverso il server di stampa «altro-server:631»")))
            << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("NO: la nota resta alla postazione che l'ha inviata, nel file")))
            << question.toStdString();
        EXPECT_EQ(recorded, answer == MsgYes ? QStringList{mark} : QStringList());
        EXPECT_EQ(QFile::exists(path), answer == MsgNo);
        EXPECT_EQ(ParseSettledMarks(Bytes(MarksPath())).contains(mark), answer == MsgYes);
        if (answer == MsgNo) {
            // Asked once a session.
            messages.Clear();
            EXPECT_TRUE(Settle().isEmpty());
            EXPECT_EQ(messages.Count(), 0) << AllTold().toStdString();
        }
    }
}

// The other workstation of the two clocks' test: its clock a month and more
// ahead (libfaketime), it settles the entries of ZUNDO_OFFER_FOLDER with
// its own notes in ZUNDO_OFFER_NOTES, answers NO to any question, and
// expects to be offered the entry ("offered") or only told ("told").
TEST_F(PendingEntriesTest, OfferingWorkstation)
{
    const char* parent = std::getenv("ZUNDO_OFFER_FOLDER");
    if (!parent) GTEST_SKIP() << "started by the two clocks' test only";
    DataFolder = QString::fromLocal8Bit(parent);
    SetOwnNotesFolder(QString::fromLocal8Bit(std::getenv("ZUNDO_OFFER_NOTES")));
    SetMachineIdentity(kMachineB);
    const bool offered = std::string(std::getenv("ZUNDO_OFFER_EXPECT")) == "offered";
    messages.Answer(MsgNo);
    EXPECT_TRUE(Settle().isEmpty());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_EQ(messages.Last().style, offered ? MsgConfirmDefaultNo : MsgInformation) << AllTold().toStdString();
}

// Two workstations whose clocks are a month and more apart: the one ahead
// meets an entry the other sent a moment ago by its own clock. It is not
// offered then (the sender's clock is never compared), only told; met again
// a month later on the same clock, it is offered (NO leaves it).
TEST_F(PendingEntriesTest, TheAwayDaysCompareNoClocks)
{
    const std::string faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
    if (!QFileInfo::exists(QString::fromStdString(faketime)))
        GTEST_FAIL() << "faketime is not installed (scripts/deps.sh)";
#ifdef ZUNDO_SANITIZE_THREAD
    GTEST_SKIP() << "libfaketime and ThreadSanitizer's interceptors do not start together";
#endif
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonObject fresh = Written();
    fresh.insert("sent", double(now));
    fresh.insert("seen", double(now));
    const QString path = Plant("fresca", fresh);
    const QString notes = folder + QStringLiteral("altra-postazione/");
    auto meet = [&](const char* ahead, const char* expect) {
        auto other = testsupport::Workstation::Spawn(
            "PendingEntriesTest.OfferingWorkstation",
            {"ZUNDO_OFFER_FOLDER=" + folder.toStdString(), "ZUNDO_OFFER_NOTES=" + notes.toStdString(),
             std::string("ZUNDO_OFFER_EXPECT=") + expect, "LD_PRELOAD=" + faketime, std::string("FAKETIME=") + ahead,
             "FAKETIME_DONT_FAKE_MONOTONIC=1"});
        return testsupport::ExitCode(other.Wait(std::chrono::seconds(60)));
    };
    EXPECT_EQ(meet("+40d", "told"), 0);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(meet("+71d", "offered"), 0);
    // NO drops nothing: its job may still wait at its sender.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(ParseSettledMarks(Bytes(MarksPath())).contains(QStringLiteral("Z8-0123456789ABCDEF")));
}

// An entry whose month was printed and recorded again since is dropped with
// a word, its mark noted, once its job is known to wait nowhere; nothing is
// recorded. One whose job may wait where this workstation cannot look
// stays, told.
TEST_F(PendingEntriesTest, AMonthRecordedAgainDropsTheEntryWithAWord)
{
    const QString why = QStringLiteral("il registro risulta stampato in definitiva fino a Aprile");
    // Its sender's server no longer knows its job: dropped, with a word.
    const QString path = Plant("vecchia", SentBy(ThisSender(), "Z8-0123456789ABCDEF"));
    EXPECT_TRUE(Settle(true, why).isEmpty());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("non è più da registrare: ") + why))
        << messages.Last().text.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Bytes(MarksPath()), QByteArray("Z8-0123456789ABCDEF\n"));

    // Another computer's, whose job waits where this one cannot look: it
    // stays, told once a session.
    QJsonObject elsewhere = Written();
    elsewhere.insert("mark", "Z8-00000000000000EE");
    const QString kept = Plant("altrove", elsewhere);
    for (int session = 0; session < 2; ++session) {
        messages.Clear();
        EXPECT_TRUE(Settle(true, why).isEmpty());
        ASSERT_EQ(messages.Count(), session == 0 ? 1 : 0) << AllTold().toStdString();
        if (session == 0)
            EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("La sua nota resta"))) << AllTold().toStdString();
    }
    EXPECT_TRUE(QFile::exists(kept));
}

// The settled marks that cannot be read are never read as none: nothing is
// settled meanwhile (a copy of a settled print could not be told), told
// once; once readable, the entry is settled. A mark that cannot be noted
// keeps its entry.
TEST_F(PendingEntriesTest, SettledMarksThatCannotBeReadOrWrittenKeepTheEntries)
{
    ASSERT_TRUE(QDir().mkpath(MarksPath()));  // a folder under its name
    QJsonObject mine = Written();
    mine.insert("workstation", ThisWorkstationName());
    mine.insert("user", ThisUserName());
    mine.insert("installation", ThisInstallationIdentity());
    mine.insert("computer", ThisSender().computer);
    mine.insert("server", OfficeNamedBy(ThisWorkstationName()));
    const QString path = Plant("mia", mine);
    messages.Answer(MsgYes);
    EXPECT_TRUE(Settle().isEmpty());
    EXPECT_TRUE(Settle().isEmpty());
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("2024ABSDF.DAT"))) << messages.Last().text.toStdString();
    EXPECT_TRUE(QFile::exists(path));

    // A print just sent whose record was made: its mark not noted, its entry
    // stays, told.
    {
        messages.Clear();
        FinalPrintKeeping keeping(QStringLiteral("regiv1"), QStringLiteral("la stampa definitiva di aprile"),
                                  QStringLiteral("4;9;-"));
        HandedJob job{QStringLiteral("Ufficio"), 0, QStringLiteral("Registro IVA vendite aprile 2024"), {},
                      OfficeNamedBy(ThisWorkstationName()), QDateTime::currentSecsSinceEpoch()};
        ASSERT_EQ(FinalPrintKeeping::BeforeSend(job), QString());
        ASSERT_TRUE(IsFinalPrintMark(job.mark));
        keeping.settle(FinalPrintFate::Settled);
        ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
        EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("non è stata tolta"))) << messages.Last().text.toStdString();
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("2024ABSD-*.DAT")}).size(), 2);
    }

    ASSERT_TRUE(QDir(MarksPath()).removeRecursively());
    messages.Clear();
    messages.Answer({MsgYes, MsgYes});
    const QStringList recorded = Settle();
    EXPECT_EQ(recorded.size(), 2);
    EXPECT_TRUE(recorded.contains(QStringLiteral("Z8-0123456789ABCDEF")));
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("2024ABSD-*.DAT")}).isEmpty());
    EXPECT_TRUE(ParseSettledMarks(Bytes(MarksPath())).contains(QStringLiteral("Z8-0123456789ABCDEF")));
}

// A stand-in print server: lists `jobs` jobs of the queue without their
// names, and answers each job's own reading after `answerMs` (or when the
// program hangs up), every answer with the status `status`. It counts the
// readings it was asked.
class SlowJobsServer {
public:
    SlowJobsServer(const QString& path, int jobs, int answerMs, int status = 0)
        : jobs_(jobs), answerMs_(answerMs), status_(status),
          socket_(path.toStdString(), 8, [this](int client) { serve(client); })
    {
    }
    bool ok() const { return socket_.listening(); }
    int jobReads() const { return jobReads_.load(); }
    int listings() const { return listings_.load(); }

private:
    // Reads one HTTP request with its body: false when the program hung up.
    bool readRequest(int fd, QByteArray* body)
    {
        QByteArray in;
        char buffer[8192];
        qsizetype headerEnd = -1;
        qint64 length = 0;
        bool continued = false;
        while (!socket_.stopping()) {
            if (headerEnd < 0 && (headerEnd = in.indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = in.left(headerEnd).toLower();
                const qsizetype at = head.indexOf("content-length:");
                if (at >= 0)
                    length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                if (!continued && head.contains("expect: 100-continue")) {
                    continued = true;
                    const QByteArray go("HTTP/1.1 100 Continue\r\n\r\n");
                    if (::write(fd, go.constData(), size_t(go.size())) != go.size())
                        return false;
                }
            }
            if (headerEnd >= 0 && in.size() >= headerEnd + 4 + length) {
                *body = in.mid(headerEnd + 4, length);
                return true;
            }
            if (!testsupport::ReadableWithin(fd, 50))
                continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            in.append(buffer, int(n));
        }
        return false;
    }

    static void Attribute(QByteArray& out, char tag, const QByteArray& name, const QByteArray& value)
    {
        out += tag;
        out += char(name.size() >> 8);
        out += char(name.size() & 0xff);
        out += name;
        out += char(value.size() >> 8);
        out += char(value.size() & 0xff);
        out += value;
    }
    static QByteArray Number(int n)
    {
        QByteArray v(4, 0);
        v[0] = char((n >> 24) & 0xff);
        v[1] = char((n >> 16) & 0xff);
        v[2] = char((n >> 8) & 0xff);
        v[3] = char(n & 0xff);
        return v;
    }

    void serve(int fd)
    {
        QByteArray request;
        while (readRequest(fd, &request)) {
            if (request.size() < 8)
                return;
            const int operation = (quint8(request[2]) << 8) | quint8(request[3]);
            QByteArray ipp("\x02\x00", 2);
            ipp += char((status_ >> 8) & 0xff);
            ipp += char(status_ & 0xff);
            ipp += request.mid(4, 4);
            ipp += '\x01';
            Attribute(ipp, '\x47', "attributes-charset", "utf-8");
            Attribute(ipp, '\x48', "attributes-natural-language", "en");
            if (operation == 0x000A) {  // Get-Jobs: every job without its name
                ++listings_;
                for (int id = 1; id <= jobs_; ++id) {
                    ipp += '\x02';
                    Attribute(ipp, '\x21', "job-id", Number(id));
                    Attribute(ipp, '\x23', "job-state", Number(9));
                }
            } else if (operation == 0x0009) {  // Get-Job-Attributes, slowly
                ++jobReads_;
                if (testsupport::ReadableWithin(fd, answerMs_))
                    return;  // hung up meanwhile
                ipp += '\x02';
                Attribute(ipp, '\x23', "job-state", Number(9));
                Attribute(ipp, '\x42', "job-name", "Altro lavoro");
            }
            ipp += '\x03';
            const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                                      QByteArray::number(ipp.size()) + "\r\n\r\n" + ipp;
            if (::write(fd, answer.constData(), size_t(answer.size())) != answer.size())
                return;
        }
    }

    int jobs_;
    int answerMs_;
    int status_;
    std::atomic<int> jobReads_{0};
    std::atomic<int> listings_{0};
    testsupport::UnixSocketServer socket_;  // last: its connections end first
};

// A print server that answers each job's reading in 4.5 s, with 200 jobs
// listed without their names: the look for a final print's job by its mark
// is one call within one bound, its readings within what is left of it;
// past it the entry stays for the next time, told, and the company is free.
TEST_F(PendingEntriesTest, ASlowServerHoldsTheEntryForOneBoundOnly)
{
    const QString socket = QString::fromStdString(testsupport::FreshFolder("pending_slow_socket")) + QStringLiteral("s");
    SlowJobsServer server(socket, 200, 4500);
    ASSERT_TRUE(server.ok());
    setenv("CUPS_SERVER", socket.toLocal8Bit().constData(), 1);
    HandedJob job{QStringLiteral("Ufficio"), 0, QStringLiteral("Registro IVA vendite marzo 2024"), {},
                  PrintServerIdentity(), QDateTime::currentSecsSinceEpoch()};
    job.mark = NewFinalPrintMark();
    PendingFinalPrint pending{QStringLiteral("regiv1"), job, QStringLiteral("la stampa definitiva di marzo"),
                              QStringLiteral("3;4;-"), ThisWorkstationName()};
    pending.sending = true;
    ASSERT_EQ(KeepPendingFinalPrint(pending), QString());
    EXPECT_TRUE(Settle().isEmpty());
    EXPECT_EQ(server.listings(), 1);
    // The first reading answered within the bound, the second cut by it:
    // never one bound for each of the 200.
    EXPECT_GE(server.jobReads(), 1);
    EXPECT_LE(server.jobReads(), 2);
    ASSERT_EQ(messages.Count(), 1) << AllTold().toStdString();
    EXPECT_TRUE(messages.Last().text.contains(QStringLiteral("non ha risposto in tempo sul lavoro «Registro IVA vendite "
                                                             "marzo 2024»")))
        << messages.Last().text.toStdString();
    EXPECT_TRUE(messages.Last().text.contains(FinalPrintSettledWhen())) << messages.Last().text.toStdString();
    EXPECT_EQ(PendingFinalPrints(QStringLiteral("regiv1")).size(), 1u);
    ASSERT_EQ(DropPendingFinalPrint(pending), QString());
}

// A server that answers with a status outside every value libcups knows
// (0xFFFF): the answer is read as a number, named by it, and nothing is
// found; the program goes on.
TEST_F(PendingEntriesTest, AStatusOutsideTheKnownOnesIsReadAsANumber)
{
    const QString socket = QString::fromStdString(testsupport::FreshFolder("pending_status_socket")) + QStringLiteral("s");
    SlowJobsServer server(socket, 3, 0, 0xFFFF);
    ASSERT_TRUE(server.ok());
    setenv("CUPS_SERVER", socket.toLocal8Bit().constData(), 1);
    const PrintJobsFound found = FindPrintJobs(QStringLiteral("Ufficio"), QStringLiteral("Registro [Z8-0123456789ABCDEF]"));
    EXPECT_EQ(server.listings(), 1);
    EXPECT_EQ(found.reach, PrintSystemReach::Answered);
    EXPECT_TRUE(found.ids.empty());
    EXPECT_FALSE(found.reason.isEmpty());
}

}  // namespace

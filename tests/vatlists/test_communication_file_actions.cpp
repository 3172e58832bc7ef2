// The buttons of the tab "10) Generazione file/Stampa" (on a stand-in of
// the tab with the same controls): the file generated from the window's
// data by "Generazione file" (its refusals and a failed write reported),
// printed by "Stampa" with and without the preview.
#include <gtest/gtest.h>

#include "common/Messages.h"
#include "common/RunState.h"
#include "communication_file_fixture.h"
#include "print/ANTEP.h"
#include "platform/WholeFile.h"
#include "print/PrintHooks.h"
#include "test_support.h"
#include "vatlists/CommunicationFile.h"
#include "vatlists/CommunicationFileActions.h"

#include <QCheckBox>
#include <QVBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

namespace communication_file_actions_test {

using namespace communication_file_fixture;

// The actions find the controls by object name, so the names set here have to match those they
// look for. A test changes the data, the label or the print hooks, clicks a button and reads the
// messages collected.
class CommunicationFileActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedFolder = DataFolder;
        // A global that the write under test uses. It points into the temporary folder for the
        // length of a test and is put back in TearDown.
        DataFolder = dir.path() + QLatin1Char('/');
        data = FixtureYear();
        tab = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(tab.get());
        for (const char* name : {"Command50", "XXButton"}) {
            auto* button = new QPushButton(QString::fromLatin1(name), tab.get());
            button->setObjectName(QLatin1String(name));
            // They start disabled, so that finding them enabled later proves that attaching the
            // actions did it.
            button->setEnabled(false);
            layout->addWidget(button);
        }
        auto* label = new QLabel(tab.get());
        label->setObjectName(QStringLiteral("Label999"));
        layout->addWidget(label);
        auto* preview = new QCheckBox(QStringLiteral("Anteprima di stampa "), tab.get());
        preview->setObjectName(QStringLiteral("Check999"));
        preview->setChecked(true);
        layout->addWidget(preview);
        // The data is handed over as a function, asked when a button is clicked: a test can change
        // the member after this call and the next click sees the change.
        AttachCommunicationFileActions(tab.get(), [this] { return data; });
        tab->show();
    }
    void TearDown() override
    {
        // The widgets go first, before the hooks and the folder their actions rely on are put
        // back.
        tab.reset();
        // The hooks are global and hold references to local variables of the test that set them,
        // so they may not outlive it.
        PrintOutputHooks() = PrintHooks{};
        if (ANTEP::Existing()) ANTEP::Existing()->Unload();
        DataFolder = savedFolder;
    }
    template <class T>
    T* Find(const char* name)
    {
        T* w = tab->findChild<T*>(QLatin1String(name));
        // EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QTemporaryDir dir;
    QString savedFolder;
    CommunicationData data;
    std::unique_ptr<QWidget> tab;
    ScriptedMessages messages;
};

TEST_F(CommunicationFileActionsTest, GenerateWritesTheFileAndShowsItsPath)
{
    EXPECT_TRUE(Find<QPushButton>("Command50")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("XXButton")->isEnabled());

    QTest::mouseClick(Find<QPushButton>("Command50"), Qt::LeftButton);
    const QString path = DataFolder + QStringLiteral("Spesometro/01234567890-2024.spe");
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text,
              QStringLiteral("Operazione effettuata. Il file è stato salvato nel percorso indicato."));
    EXPECT_EQ(messages.Last().style, 64);
    EXPECT_EQ(Find<QLabel>("Label999")->text(), path);
    QByteArray expected;
    for (const QByteArray& r : BuildCommunicationRecords(data)) expected += r;
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(expected, Golden(QStringLiteral("01234567890-2024.spe"), expected));

    // A refused check: its message, no file, the label unchanged.
    QFile::remove(path);
    data.form.activityCode.clear();
    QTest::mouseClick(Find<QPushButton>("Command50"), Qt::LeftButton);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Non è stata inserito il codice attività"));
    EXPECT_EQ(messages.Last().style, 48);
    EXPECT_EQ(messages.Last().title, QString());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Find<QLabel>("Label999")->text(), path);
}

TEST_F(CommunicationFileActionsTest, AFailedWriteIsReportedNeverAsDone)
{
    QFile blocker(DataFolder + QStringLiteral("Spesometro"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::mouseClick(Find<QPushButton>("Command50"), Qt::LeftButton);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().title, QStringLiteral("Errore"));
    EXPECT_EQ(messages.Last().style, 48);
    EXPECT_FALSE(messages.Contains(QStringLiteral("Operazione effettuata. Il file è stato salvato nel percorso indicato.")));
    // The label is what "Stampa" takes its path from; left empty, it offers no file that was not
    // written.
    EXPECT_TRUE(Find<QLabel>("Label999")->text().isEmpty());
}

TEST_F(CommunicationFileActionsTest, PrintWithAndWithoutThePreview)
{
    // Nothing chosen: nothing happens.
    QTest::mouseClick(Find<QPushButton>("XXButton"), Qt::LeftButton);
    EXPECT_EQ(messages.Count(), 0);

    QTest::mouseClick(Find<QPushButton>("Command50"), Qt::LeftButton);
    int previews = 0, printed = 0, pages = 0;
    // Takes the place of the modal preview, which would otherwise wait for someone to close it.
    PrintOutputHooks().runModal = [&](ANTEP& window) {
        ++previews;
        pages = window.surface().PageCount();
    };
    PrintOutputHooks().print = [&](const PageDocument& doc, QPrinter*) {
        ++printed;
        pages = int(doc.pages.size());
        return true;
    };
    QTest::mouseClick(Find<QPushButton>("XXButton"), Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(pages, 11);

    Find<QCheckBox>("Check999")->setChecked(false);
    // Reset, so that the 11 expected below can only come from the print hook and not from the
    // earlier preview.
    pages = 0;
    QTest::mouseClick(Find<QPushButton>("XXButton"), Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(pages, 11);
    // Still the one message of the generation: printing that succeeds tells the operator nothing.
    EXPECT_EQ(messages.Count(), 1);

    // A file that is not a communication is refused.
    const QString other = DataFolder + QStringLiteral("Spesometro/altro.txt");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("testo qualunque\r\n");
    f.close();
    // "Stampa" reads the path from the label, so changing its text is enough to choose another
    // file.
    Find<QLabel>("Label999")->setText(other);
    QTest::mouseClick(Find<QPushButton>("XXButton"), Qt::LeftButton);
    EXPECT_EQ(messages.Last().text, QStringLiteral("Il file non è valido"));
    EXPECT_EQ(printed, 1);
}

// A file generated and, right after it took its name, saved over by another
// workstation (a second process, its turn still held as this one looks):
// the operator is told it was saved, and then who saved over it.
TEST_F(CommunicationFileActionsTest, AFileSavedOverRightAfterIsToldAndByWhom)
{
    const QString path = DataFolder + QStringLiteral("Spesometro/01234567890-2024.spe");
    const std::string marks = testsupport::FreshFolder("communication-saved-over-marks");
    const std::string go = marks + "vai";
    const std::string overwritten = marks + "sovrascritto";
    const std::string told = marks + "detto";
    // The two processes share no memory and signal each other by creating files. This one saves
    // and creates "vai"; the other then saves over it, creates "sovrascritto" and keeps its turn
    // until "detto" appears.
    testsupport::Workstation other = testsupport::Workstation::Fork([&] {
        SetWholeFileWorkstationName(QStringLiteral("ufficio"));
        bool waited = false;
        SetWholeFileStepHook([&](const char* step, const QString&) {
            // Holds the other process just before it gives up its turn, the first time only.
            if (QByteArray(step) != "unlock" || waited) return;
            QFile(QString::fromStdString(overwritten)).open(QIODevice::WriteOnly);
            waited = testsupport::WaitForFile(told);
        });
        if (!testsupport::WaitForFile(go)) return 2;
        const QString reason = SaveWholeFile(path, "dall'ufficio\r\n");
        // Exit codes: 0 when it saved and saw "detto", 1 when either failed, 2 when the start
        // signal did not come.
        return reason.isEmpty() && waited ? 0 : 1;
    });

    bool looked = false;
    SetWholeFileStepHook([&](const char* step, const QString&) {
        // Stops this process inside its own save, after its file has taken the name, until the
        // other has saved over it. Without the wait the check for a later save could run too early
        // and find nothing.
        if (QByteArray(step) != "told" || looked) return;
        QFile(QString::fromStdString(go)).open(QIODevice::WriteOnly);
        looked = testsupport::WaitForFile(overwritten);
    });
    QTest::mouseClick(Find<QPushButton>("Command50"), Qt::LeftButton);
    // The hook refers to local variables and is global, so it is removed before they go.
    SetWholeFileStepHook({});
    // Created only after the click has returned, so the other process held its turn during the
    // whole of this one's check.
    QFile(QString::fromStdString(told)).open(QIODevice::WriteOnly);
    EXPECT_TRUE(looked);
    EXPECT_EQ(testsupport::ExitCode(other.Wait()), 0);

    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.All().front().text,
              QStringLiteral("Operazione effettuata. Il file è stato salvato nel percorso indicato."));
    EXPECT_EQ(messages.Last().text,
              "Il file " + QDir::toNativeSeparators(path) +
                  " è stato salvato, ma subito dopo la postazione «ufficio» vi ha salvato sopra i suoi dati: il file "
                  "contiene ora quelli");
    EXPECT_EQ(messages.Last().style, 64);
    EXPECT_EQ(Find<QLabel>("Label999")->text(), path);
    // The later save stands: telling the operator about it does not write the generated file
    // again.
    EXPECT_EQ(ReadBytes(path), "dall'ufficio\r\n");
}

}  // namespace communication_file_actions_test

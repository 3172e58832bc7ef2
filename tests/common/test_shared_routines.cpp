// Lire conversion, document image capture, and the directory picker.
#include <gtest/gtest.h>

#include "common/DirectoryPicker.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/SharedRoutines.h"
#include "test_support.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace {

// Checks three groups of shared routines through the globals they read and write: the lira rate,
// the image capture setting and the chosen folder. The conversion and capture tests run tables of
// inputs against expected results, with a lambda standing in for the image window. The picker
// tests run the real dialog on a temporary folder tree, or a scripted replacement for it. Because
// the globals outlive a test, the rate, setting, opener and current directory are put back
// afterwards.
TEST(ConvertLireToEuro, RoundsOnTheThirdDecimal)
{
    LireEuroRate = 1936.27;
    // 9 / 1936.27 is 0.00465, expected as 0.00: rounding to 0.005 first and then to cents would
    // wrongly give 0.01. 10 gives 0.00516 and so 0.01.
    const std::pair<double, double> cases[] = {
        {1936.27, 1.00}, {-1936.27, -1.00}, {2904.41, 1.50}, {10, 0.01}, {0, 0.00},
        {5, 0.00}, {9, 0.00}, {1000000, 516.46}, {100000000, 51645.69},
    };
    for (const auto& [lire, euro] : cases) {
        // The conversion overwrites its argument, so it works on a copy and the table value stays
        // available for the failure text.
        double amount = lire;
        EXPECT_DOUBLE_EQ(ConvertLireToEuro(amount), euro) << lire;
        EXPECT_DOUBLE_EQ(amount, euro) << lire;   // the argument holds the result
    }
    // A zero rate is replaced by 1 in the global itself, so 12.344 is only rounded, to 12.34.
    LireEuroRate = 0;
    double amount = 12.344;
    EXPECT_DOUBLE_EQ(ConvertLireToEuro(amount), 12.34);
    EXPECT_EQ(LireEuroRate, 1);
    LireEuroRate = 1936.27;
}

TEST(AcquireDocumentImage, CaptureSettingsBySide)
{
    int opened = 0;
    DocumentImageRequest handed;  // what the image window was given
    SetImageCaptureWindowOpener([&](const DocumentImageRequest& request) {
        ++opened;
        handed = request;
    });
    struct Case {
        int setting, side, answer;
        int requested;
        bool asked;
    };
    // Setting 3 captures for sides 1 and 2, setting 1 for side 1 alone. With 11 and 13 the
    // operator is asked first, and closing the question counts as No. Setting 12 with side 1
    // captures nothing and asks nothing, even though its row holds MsgYes.
    const Case cases[] = {
        {1, 1, 0, 1, false}, {3, 1, 0, 1, false}, {2, 1, 0, 0, false}, {1, 2, 0, 0, false},
        {3, 2, 0, 1, false}, {0, 1, 0, 0, false}, {13, 2, MsgYes, 1, true}, {13, 2, MsgNo, 0, true},
        {13, 2, MsgClosed, 0, true}, {11, 1, MsgYes, 1, true}, {12, 1, MsgYes, 0, false},
        {5, 1, 0, 0, false}, {1, 3, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << "/" << c.side);
        ScriptedMessages messages;
        if (c.asked)
            messages.Answer(c.answer);
        DocumentImageCapture = c.setting;
        opened = 0;
        handed = {};
        AcquireDocumentImage(c.side, 42);
        EXPECT_EQ(ImageCaptureRequested, c.requested);
        EXPECT_EQ(opened, c.requested);
        if (opened) {
            EXPECT_EQ(handed.imageRegister, c.side);
            EXPECT_EQ(handed.documentNumber, 42);
        }
        EXPECT_EQ(messages.Count(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(messages.Last().text, "Registrare l'immagine del documento?");
            EXPECT_EQ(messages.Last().style, 36);
            EXPECT_EQ(messages.Last().title, "");
        }
    }
    // The opener holds references to this test's locals, so it must be removed before they go out
    // of scope.
    SetImageCaptureWindowOpener({});
    DocumentImageCapture = 0;
}

class DirectoryPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests build paths as root + "Immagini", which relies on this path ending in a slash.
        root = QString::fromStdString(testsupport::FreshFolder("picker"));
        QDir(root).mkpath("Immagini/Sub");
        previous = QDir::currentPath();
        // The picker starts in the process's current directory.
        QDir::setCurrent(root);
    }
    void TearDown() override { QDir::setCurrent(previous); }
    // Drops the trailing slash and makes the path absolute, so two spellings of one folder compare
    // equal.
    QString Clean(const QString& p) { return QDir::cleanPath(QDir(p).absolutePath()); }
    QString root, previous;
};

TEST_F(DirectoryPicker, OkWithoutOpeningReturnsTheStartFolder)
{
    ChosenFolder = "vecchia";
    SCANN2 window;
    EXPECT_EQ(window.windowTitle(), "Selezione directory");
    // Queued before exec(), which blocks; the click arrives once the dialog's own event loop
    // turns.
    QTimer::singleShot(0, &window, [&] { QTest::mouseClick(window.findChild<QPushButton*>("command1"), Qt::LeftButton); });
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_EQ(ChosenFolder, Clean(root));
}

TEST_F(DirectoryPicker, OpenedFolderIsChosenHighlightedIsNot)
{
    SCANN2 window;
    auto* list = window.findChild<QListWidget*>("Dir1");
    QListWidgetItem* images = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().trimmed() == "Immagini")
            images = list->item(i);
    ASSERT_NE(images, nullptr);
    // Highlighting does not count; a double-click opens it.
    list->setCurrentItem(images);
    EXPECT_EQ(window.OpenFolder(), Clean(root));
    emit list->itemDoubleClicked(images);
    EXPECT_EQ(window.OpenFolder(), Clean(root + "Immagini"));
    EXPECT_TRUE(window.EnterFolder(root + "Immagini/Sub"));
    // A failed entry must leave the opened folder as it was, which the next check confirms.
    EXPECT_FALSE(window.EnterFolder(root + "Manca"));
    EXPECT_EQ(window.OpenFolder(), Clean(root + "Immagini/Sub"));
    QTimer::singleShot(0, &window, [&] { QTest::mouseClick(window.findChild<QPushButton*>("command1"), Qt::LeftButton); });
    window.exec();
    EXPECT_EQ(ChosenFolder, Clean(root + "Immagini/Sub"));
}

TEST_F(DirectoryPicker, CancelAndCloseLeaveChosenFolderEmpty)
{
    for (int way = 0; way < 3; ++way) {
        // A leftover value shows that cancelling clears the global rather than leaving it
        // untouched.
        ChosenFolder = "vecchia";
        SCANN2 window;
        window.EnterFolder(root + "Immagini");
        QTimer::singleShot(0, &window, [&] {
            if (way == 0)
                QTest::mouseClick(window.findChild<QPushButton*>("Command2"), Qt::LeftButton);
            else if (way == 1)
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                window.close();
        });
        EXPECT_EQ(window.exec(), QDialog::Rejected);
        EXPECT_TRUE(ChosenFolder.isEmpty()) << way;
    }
}

TEST_F(DirectoryPicker, UnreadableDriveIsUndoneSilently)
{
    SCANN2 window;
    window.EnterFolder(root + "Immagini");
    EXPECT_FALSE(window.ChooseDrive(root + "NonMontato"));
    EXPECT_EQ(window.OpenFolder(), Clean(root + "Immagini"));
}

TEST_F(DirectoryPicker, ChooseFolderGoesThroughTheScriptedPicker)
{
    {
        ScriptedFolderPicker picker([] { return QString("/dati/immagini"); });
        EXPECT_EQ(ChooseFolder(), "/dati/immagini");
        EXPECT_EQ(ChosenFolder, "/dati/immagini");
        EXPECT_EQ(picker.Calls(), 1);
    }
    // An empty answer stands for a cancelled picker, and it must also wipe the earlier choice.
    ScriptedFolderPicker cancel([] { return QString(); });
    ChosenFolder = "vecchia";
    EXPECT_EQ(ChooseFolder(), "");
    EXPECT_TRUE(ChosenFolder.isEmpty());
}

} // namespace

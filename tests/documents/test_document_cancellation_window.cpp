// ANNDOC driven through its controls: the look-up by kind and number, the
// refusals, the confirmation, and a cancellation that gives the stock back.
#include "registration_fixture.h"

#include "documents/DocumentCancellationWindow.h"
#include "common/WindowSupport.h"
#include "shell/Dispatcher.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Works the cancellation window with mouse clicks and typed keys on an archive that already holds
// three registered documents. A look-up chooses the kind, types the number in text3 and leaves the
// field, after which Label3 shows the party found. The command1 button then asks for confirmation,
// or refuses, through the messages object of the fixture, whose answers have to be queued before
// the click. The outcome is read both from the controls and from the stored documents, movements
// and articles.
void RegisterDocumentCancellationWindows();

namespace {

class CancellationWindowTest : public RegistrationTest {
protected:
    // Invoice 12 unloads 3 of A1 and delivery note 7 unloads 2. Deferred invoice 13 is written
    // onto the record of note 7 and moves no goods, so the tests start from two document records,
    // two movements and an unloaded quantity of 5.
    void SetUp() override
    {
        RegistrationTest::SetUp();
        DocumentDraft invoice = Draft(DocumentKind::AccompanyingInvoice, 12, "ROSSI MARIO SRL");
        Line(invoice, 1, "A1", 3, 12.5, "22");
        Summarise(invoice);
        ASSERT_TRUE(Register(invoice).written);
        DocumentDraft note = Draft(DocumentKind::DeliveryNote, 7, "ROSSI MARIO SRL");
        Line(note, 1, "A1", 2, 12.5, "22");
        Summarise(note);
        const DocumentRegistrationResult n = Register(note);
        ASSERT_TRUE(n.written);
        FollowUpInput in;
        in.sourceDocumentKey = n.documentKey;
        in.kind = FollowUpKind::DeferredInvoice;
        in.number = 13;
        in.dateText = QStringLiteral("11/03/2024");
        ASSERT_TRUE(RegisterFollowUp(in, {}).written);
        window = std::make_unique<ANNDOC>();
        window->show();
        QCoreApplication::processEvents();
        // Messages raised while registering or opening the window are dropped, so that the counts
        // in the tests start from 0.
        messages->Clear();
    }

    void TearDown() override
    {
        // The window goes first, while the archive and messages of the base fixture still exist.
        window.reset();
        RegistrationTest::TearDown();
    }

    template <class T = QWidget>
    T* Control(const char* name)
    {
        // Finds a control by its object name, so renaming one in the window breaks these tests at
        // run time and not at compile time.
        T* c = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // A click on the option's round button (the caption may be shorter
    // than the button).
    void Choose(const char* option)
    {
        auto* button = Control<QRadioButton>(option);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    // Chooses the kind, types the number and leaves the field.
    void LookUp(const char* option, const char* number)
    {
        // The kind comes before the number because choosing another kind empties the number field.
        Choose(option);
        auto* field = Control<QLineEdit>("text3");
        field->setFocus();
        QTest::keyClicks(field, QLatin1String(number));
        // Leaving the field is what starts the look-up; typing alone does not fill Label3.
        Leave(field);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<ANNDOC> window;
};

TEST_F(CancellationWindowTest, OpensFromItsMenuKeyOnlyAloneWithTheFocusOnTheNumber)
{
    // The registrations belong to the Dispatcher class and not to a window, so they are cleared
    // before and after to keep tests independent of each other.
    Dispatcher::ClearRegistrations();
    RegisterDocumentCancellationWindows();
    EXPECT_TRUE(Dispatcher::IsRegistered(QStringLiteral("q7")));
    EXPECT_EQ(window->windowTitle(), "Annullamento documento");
    EXPECT_TRUE(Control<QRadioButton>("Option1_1")->isChecked());
    EXPECT_EQ(OpeningField(window.get()), Control<QLineEdit>("text3"));
    EXPECT_EQ(Control<QLabel>("Label4")->text(), " Corrisp./Ric.fisc.");
    Dispatcher::ClearRegistrations();
}

TEST_F(CancellationWindowTest, ChoosingAKindEmptiesTheNumberAndNamesTheParty)
{
    auto* number = Control<QLineEdit>("text3");
    number->setFocus();
    number->setText(QStringLiteral("12"));
    Choose("Option1_5");
    EXPECT_TRUE(Control<QRadioButton>("Option1_5")->isChecked());
    // The caption follows the kind: this option deals with a supplier, the first one with a
    // customer.
    EXPECT_EQ(Control<QLabel>("Label2")->text(), "Fornitore");
    EXPECT_EQ(number->text(), "");
    Choose("Option1_1");
    EXPECT_EQ(Control<QLabel>("Label2")->text(), "Cliente");
}

TEST_F(CancellationWindowTest, AnInvoiceIsCancelledAfterTheConfirmation)
{
    LookUp("Option1_8", "12");
    EXPECT_EQ(Control<QLabel>("Label3")->text(), "ROSSI MARIO SRL");
    // 3 from invoice 12 and 2 from note 7.
    EXPECT_EQ(Article("A1").UnloadQuantity, 5);

    // "NO" changes nothing.
    messages->Answer(MsgNo);
    QTest::mouseClick(Control<QPushButton>("command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Annullare il documento?");
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_EQ(Documents().size(), 2u);

    messages->Answer(MsgYes);
    QTest::mouseClick(Control<QPushButton>("command1"), Qt::LeftButton);
    EXPECT_EQ(Documents().size(), 1u);
    // Only the 3 of the invoice came back; the 2 of note 7 stay unloaded.
    EXPECT_DOUBLE_EQ(Article("A1").UnloadQuantity, 2);
    EXPECT_EQ(Control<QLineEdit>("text3")->text(), "");
    EXPECT_EQ(Control<QLabel>("Label3")->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), Control<QPushButton>("command2"));
    // The counter still stands at 13, the last invoice number used. A cancellation does not lower
    // it.
    EXPECT_EQ(Counter("fv1"), 13);
}

TEST_F(CancellationWindowTest, ADeliveryNoteFollowedByItsInvoiceIsRefused)
{
    LookUp("Option1_4", "7");
    QTest::mouseClick(Control<QPushButton>("command1"), Qt::LeftButton);
    // The refusal is the only message, so the confirmation question was not asked.
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Non è possibile annullare il documento selezionato");
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_EQ(Movements().size(), 2u);

    // Its invoice can go, then the note.
    messages->Answer({MsgYes, MsgYes});
    Control<QLineEdit>("text3")->clear();
    LookUp("Option1_8", "13");
    // Cancelling invoice 13 clears its number from the shared record and leaves note 7 in place.
    // That is why the note, refused before, can now be cancelled, and why only the record and the
    // movement of invoice 12 remain.
    QTest::mouseClick(Control<QPushButton>("command1"), Qt::LeftButton);
    LookUp("Option1_4", "7");
    QTest::mouseClick(Control<QPushButton>("command1"), Qt::LeftButton);
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Movements().size(), 1u);
}

TEST_F(CancellationWindowTest, ANumberNotFoundCancelsNothing)
{
    LookUp("Option1_9", "12");  // no credit note 12
    EXPECT_EQ(Control<QLabel>("Label3")->text(), "");
    QTest::mouseClick(Control<QPushButton>("command1"), Qt::LeftButton);
    // With no document found the button does nothing at all, not even ask.
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(Documents().size(), 2u);
}

TEST_F(CancellationWindowTest, AMissingMovementIsShownOncePerLine)
{
    const auto docs = Documents();
    std::string key;
    for (const auto& [k, x] : docs)
        if (x.NumberSlot6 == "00012") key = x.LineMovementKeys[1];
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(Name("mm"), 0, 3, h, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxDelete(h, key), VmxStat::Ok);
    VmxClose(h);
    LookUp("Option1_8", "12");
    messages->Answer(MsgYes);
    QTest::mouseClick(Control<QPushButton>("command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Last().text, "Non è stato trovato il movimento di magazzino corrispondente");
    // The confirmation and one notice for the single line whose movement is gone. The notice does
    // not stop the cancellation, as the document count below shows.
    EXPECT_EQ(messages->Count(), 2);
    EXPECT_EQ(Documents().size(), 1u);
}

}  // namespace

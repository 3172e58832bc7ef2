// The layout choice per document kind: the entries offered, the record
// stored and read back for every kind (as the document print reads it), and
// the window SCELTAMO driven from its menu key with the keyboard.
#include "layouts_fixture.h"

#include "layouts/CharacterLayouts.h"
#include "layouts/GraphicLayoutEditing.h"
#include "layouts/LayoutChoice.h"
#include "layouts/SCELTAMO.h"
#include "print/LayoutCatalogue.h"
#include "shell/InstalledLayouts.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Every field of the record, in order.
std::vector<std::string> ChoiceFieldsOf(LayoutChoiceRecord record)
{
    std::vector<std::string> out;
    record.visitFields([&](std::string& field) { out.push_back(field); });
    return out;
}

QStringList ChoiceItems(QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

}  // namespace

// Each list stores its kind's field; read back, the print finds the type and
// the name; the fields no list belongs to stay empty.
TEST_F(LayoutsTest, EveryListStoresItsKindAndThePrintReadsItBack)
{
    struct Case {
        int index;
        const char* kind;
        int field;
        const char* caption;
        const char* text;
        int type;
        const char* name;
    };
    const Case cases[] = {
        {1, "co", 2, "Conferma ordine:", "tipo 1 - Conferma ordine", 1, "Conferma ordine"},
        {2, "bv", 4, "DDT (Bolla vend.):", "tipo 2 - DDT (bolla di vendita)", 2, "DDT (bolla di vendita)"},
        {3, "br", 6, "Bolla reso:", "tipo 1 - Bolla di reso", 1, "Bolla di reso"},
        {4, "fv", 8, "Fattura vendita:", "tipo 2 - Fattura", 2, "Fattura"},
        {5, "fa", 9, "Fattura accomp.:", "tipo 1 - Fattura accompagnatoria", 1, "Fattura accompagnatoria"},
        {6, "nc", 10, "Nota di credito:", "tipo 2 - Nota di credito", 2, "Nota di credito"},
        {7, "or", 11, "Ordine fornitore:", "tipo 1 - Ordine fornitore", 1, "Ordine fornitore"},
        {8, "bc", 12, "Bolla carico:", "tipo 2 - Bolla di carico", 2, "Bolla di carico"},
        {9, "rr", 13, "Corrispett./ric.fisc.:", "tipo 1 -  Scarico interno ", 1, "Scarico interno"},
        {10, "fp", 7, "Scarico interno:", "", 0, ""},
        {11, "of", 1, "Offerta (Preventivo):", "tipo 2 - Offerta", 2, "Offerta"},
    };
    ASSERT_EQ(LayoutChoiceLists().size(), std::size(cases));
    std::array<QString, 12> texts;
    for (const Case& c : cases) {
        const LayoutChoiceList& list = LayoutChoiceLists()[size_t(c.index - 1)];
        EXPECT_EQ(list.index, c.index);
        EXPECT_STREQ(list.kind, c.kind);
        EXPECT_STREQ(list.caption, c.caption);
        texts[size_t(c.index)] = QString::fromUtf8(c.text);
    }
    ASSERT_EQ(SaveLayoutChoice(LayoutChoiceFromSelections(texts)), 0);
    EXPECT_EQ(archiveBeeps, 0);

    const LayoutChoiceRecord back = ReadLayoutChoice();
    EXPECT_EQ(back, StoredChoice());
    const std::vector<std::string> fields = ChoiceFieldsOf(back);
    ASSERT_EQ(fields.size(), 26u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(fields[size_t(c.field - 1)], c.text);
        EXPECT_EQ(LayoutChoiceSelection(back, c.index), QString::fromUtf8(c.text));
        const LayoutReference ref = ParseLayoutReference(LayoutChoiceOf(back, QLatin1String(c.kind)));
        EXPECT_EQ(ref.type, c.type);
        EXPECT_EQ(ref.name, QString::fromUtf8(c.name));
    }
    for (int field : {3, 5, 14, 20, 26}) EXPECT_EQ(fields[size_t(field - 1)], "") << field;
}

// Type-1 layouts in name order, then type-2 ones; a name of both types is
// two entries; a company without a stored choice reads an empty record.
TEST_F(LayoutsTest, TheEntriesOfferBothTypesInNameOrderAndANewCompanyHasNoChoice)
{
    QStringList expected;
    for (const auto& [name, record] : CharacterLayouts()) expected << "tipo 1 - " + QString::fromStdString(name);
    for (const auto& [name, record] : Rows<GraphicLayoutRecord>("modulo2"))
        expected << "tipo 2 - " + QString::fromStdString(name);
    ASSERT_EQ(expected.size(), 2 * int(InstalledLayoutKinds().size()));
    EXPECT_EQ(LayoutChoiceEntries(), expected);
    EXPECT_TRUE(LayoutChoiceEntries().contains("tipo 1 - Fattura"));
    EXPECT_TRUE(LayoutChoiceEntries().contains("tipo 2 - Fattura"));

    // The sample company chose the shipped graphic layouts.
    EXPECT_EQ(ReadLayoutChoice(), InstalledLayoutChoice(2));

    // Without a record (a new company) nothing is chosen.
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(Name("ssmod"), 0, 3, h, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxDelete(h, "1"), VmxStat::Ok);
    VmxClose(h);
    EXPECT_EQ(ReadLayoutChoice(), LayoutChoiceRecord{});
    EXPECT_EQ(archiveBeeps, 0);
}

// From the menu key: eleven lists with their captions, every stored layout
// of both types in each, the company's choice preselected; the keyboard
// changes two of them and Enter stores the record and closes the window.
TEST_F(LayoutsTest, WindowFromItsMenuKeyShowsTheChoiceAndStoresWhatTheKeyboardPicks)
{
    auto* w = OpenFromMenu<SCELTAMO>("sva3", "SCELTAMO");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Scelta moduli di stampa");
    const QStringList entries = LayoutChoiceEntries();
    const QList<QComboBox*> lists = w->findChildren<QComboBox*>(QStringLiteral("combo1"));
    ASSERT_EQ(lists.size(), 11);
    for (const LayoutChoiceList& choice : LayoutChoiceLists()) {
        SCOPED_TRACE(choice.kind);
        QComboBox* list = w->list(choice.index);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->property("index").toInt(), choice.index);
        EXPECT_EQ(ChoiceItems(list), entries);
        const QString stored = LayoutChoiceOf(InstalledLayoutChoice(2), QLatin1String(choice.kind));
        EXPECT_EQ(list->currentIndex() < 0 ? QString() : list->currentText(), stored);
        auto* label = qobject_cast<QLabel*>(list->parentWidget()->findChildren<QLabel*>(QStringLiteral("Label1"))
                                                .value(choice.index - 1));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(choice.caption));
    }
    // The accompanying invoice (list 5) goes to the character layout of the
    // same name; the offer (list 11) one entry further down.
    QComboBox* invoice = w->list(5);
    invoice->setFocus();
    QTest::keyClick(invoice, Qt::Key_Home);
    const int target = int(entries.indexOf("tipo 1 - Fattura accompagnatoria"));
    ASSERT_GE(target, 0);
    for (int i = 0; i < target; ++i) QTest::keyClick(invoice, Qt::Key_Down);
    EXPECT_EQ(invoice->currentText(), "tipo 1 - Fattura accompagnatoria");
    QComboBox* offer = w->list(11);
    offer->setFocus();
    const int before = offer->currentIndex();
    QTest::keyClick(offer, Qt::Key_Down);
    ASSERT_EQ(offer->currentIndex(), before + 1);
    const QString offerText = offer->currentText();
    QTest::keyClick(offer, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    LayoutChoiceRecord expected = InstalledLayoutChoice(2);
    expected.AccompanyingInvoiceLayout = "tipo 1 - Fattura accompagnatoria";
    expected.OfferLayout = offerText.toStdString();
    EXPECT_EQ(StoredChoice(), expected);
    EXPECT_EQ(Dispatcher::Instance(QStringLiteral("SCELTAMO")), nullptr);
    EXPECT_EQ(archiveBeeps, 0);
}

// A chosen layout that is no longer stored shows no selection, and "OK"
// writes its field empty; "&Annulla" writes nothing.
TEST_F(LayoutsTest, ADeletedLayoutIsNoLongerChosenAndCancelWritesNothing)
{
    LayoutChoiceRecord choice = InstalledLayoutChoice(2);
    choice.SalesInvoiceLayout = "tipo 1 - Non più registrato";
    choice.CreditNoteLayout = "tipo 1 - Nota di credito";
    Put("ssmod", "1", choice);

    auto* w = OpenFromMenu<SCELTAMO>("sva3", "SCELTAMO");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->list(4)->currentIndex(), -1);
    EXPECT_EQ(w->list(6)->currentText(), "tipo 1 - Nota di credito");
    QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);  // "&Annulla"
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredChoice(), choice);

    w = OpenFromMenu<SCELTAMO>("sva3", "SCELTAMO");
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(Child<QPushButton>(w, "command1"), Qt::LeftButton);
    QCoreApplication::processEvents();
    choice.SalesInvoiceLayout.clear();
    EXPECT_EQ(StoredChoice(), choice);
}

// The window's save writes over the choice stored now only the lists it
// changed: a choice saved meanwhile on another workstation stays; a choice
// deleted meanwhile is not stored again (told); a company without a stored
// choice gets the window's whole.
TEST_F(LayoutsTest, TheSaveKeepsAChoiceAnotherWorkstationSavedMeanwhile)
{
    const LayoutChoiceRecord loaded = ReadLayoutChoice();
    std::array<QString, 12> texts;
    for (int index = 1; index <= 11; ++index) texts[size_t(index)] = LayoutChoiceSelection(loaded, index);
    std::array<QString, 12> theirs = texts;
    theirs[11] = "tipo 1 - Offerta";
    ASSERT_EQ(SaveLayoutChoice(LayoutChoiceFromSelections(theirs)), 0);

    texts[1] = "tipo 1 - Fattura";
    ASSERT_EQ(SaveLayoutChoice(LayoutChoiceFromSelections(texts), loaded, AskOverwriteChangedElsewhere), 0);
    const LayoutChoiceRecord back = ReadLayoutChoice();
    EXPECT_EQ(LayoutChoiceSelection(back, 1), "tipo 1 - Fattura");
    EXPECT_EQ(LayoutChoiceSelection(back, 11), "tipo 1 - Offerta");
    EXPECT_EQ(LayoutChoiceSelection(back, 2), LayoutChoiceSelection(loaded, 2));

    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(Name("ssmod"), 0, 3, h, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxDelete(h, "1"), VmxStat::Ok);
    VmxClose(h);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(SaveLayoutChoice(LayoutChoiceFromSelections(texts), loaded, AskOverwriteChangedElsewhere),
              VmxStat::NotFound);
    EXPECT_FALSE(ReadStoredLayoutChoice().has_value());
    EXPECT_EQ(messages->Texts(),
              QStringList{LoadedRecordGoneMessage(QStringLiteral("la scelta dei moduli di stampa"))});
    ASSERT_EQ(SaveLayoutChoice(LayoutChoiceFromSelections(texts), std::nullopt, AskOverwriteChangedElsewhere), 0);
    EXPECT_EQ(ReadLayoutChoice(), LayoutChoiceFromSelections(texts));
    EXPECT_EQ(archiveBeeps, 0);
    EXPECT_EQ(messages->Count(), 1);
}

// A company without a choice, the window open on two workstations: the
// other (a process of its own) stores its choice first; the save here is a
// first one and never goes over it: nothing written, the operator told, the
// other's choice handed back for the window to show.
TEST_F(LayoutsTest, AFirstChoiceNeverOverwritesOneStoredMeanwhileOnAnotherWorkstation)
{
    VmxHandle h = 0;
    ASSERT_EQ(VmxOpen(Name("ssmod"), 0, 3, h, ArchivePassword), VmxStat::Ok);
    ASSERT_EQ(VmxDelete(h, "1"), VmxStat::Ok);
    VmxClose(h);
    const std::optional<LayoutChoiceRecord> loaded = ReadStoredLayoutChoice();
    ASSERT_FALSE(loaded.has_value());

    std::array<QString, 12> theirs;
    theirs[11] = "tipo 1 - Offerta";
    auto other = testsupport::Workstation::Fork([theirs] {
        return SaveLayoutChoice(LayoutChoiceFromSelections(theirs), std::nullopt, AskOverwriteChangedElsewhere) == 0
                   ? 0
                   : 3;
    });
    ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
    EXPECT_EQ(ReadLayoutChoice(), LayoutChoiceFromSelections(theirs));

    std::array<QString, 12> mine;
    mine[1] = "tipo 1 - Fattura";
    std::optional<LayoutChoiceRecord> kept;
    EXPECT_EQ(SaveLayoutChoice(LayoutChoiceFromSelections(mine), loaded, AskOverwriteChangedElsewhere, &kept), 0);
    EXPECT_EQ(ReadLayoutChoice(), LayoutChoiceFromSelections(theirs));
    EXPECT_EQ(kept, LayoutChoiceFromSelections(theirs));
    EXPECT_EQ(messages->Texts(),
              QStringList{LoadedRecordAddedMessage(QStringLiteral("la scelta dei moduli di stampa"))});
    EXPECT_EQ(archiveBeeps, 0);
}

// A layout this window offered, deleted meanwhile on another workstation (a
// process of its own) before the choice is saved: the save refuses it,
// naming the layout and the list, and writes nothing. A layout the choice
// does not name may go meanwhile: the choice is stored.
TEST_F(LayoutsTest, AChoiceOfALayoutDeletedMeanwhileIsRefusedNamingIt)
{
    struct Case {
        int list;
        const char* choice;
        int deletedType;
        const char* deleted;
        const char* refusal;  // nullptr: stored
    } cases[] = {
        {1, "tipo 1 - Offerta", 1, "Offerta",
         "Il modulo «Offerta» (tipo 1) scelto per «Conferma ordine» è stato cancellato su un'altra postazione"},
        {7, "tipo 2 - Fattura", 2, "Fattura",
         "Il modulo «Fattura» (tipo 2) scelto per «Ordine fornitore» è stato cancellato su un'altra postazione"},
        {6, "tipo 1 - Fattura", 1, "Fattura accompagnatoria", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        messages->Clear();
        const LayoutChoiceRecord loaded = ReadLayoutChoice();
        std::array<QString, 12> texts;
        for (int index = 1; index <= 11; ++index) texts[size_t(index)] = LayoutChoiceSelection(loaded, index);
        ASSERT_NE(texts[size_t(c.list)], QString::fromUtf8(c.choice));
        texts[size_t(c.list)] = QString::fromUtf8(c.choice);

        const int type = c.deletedType;
        const QString name = QString::fromUtf8(c.deleted);
        auto other = testsupport::Workstation::Fork([type, name] {
            if (type == 1) return DeleteCharacterLayout(name) ? 0 : 3;
            return DeleteGraphicLayout(name).written ? 0 : 4;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);

        QString refusal;
        EXPECT_EQ(SaveLayoutChoice(LayoutChoiceFromSelections(texts), loaded, AskOverwriteChangedElsewhere, nullptr,
                                   &refusal),
                  0);
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        if (c.refusal) {
            EXPECT_TRUE(refusal.startsWith(QString::fromUtf8(c.refusal))) << refusal.toStdString();
            EXPECT_EQ(ReadLayoutChoice(), loaded);
        } else {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            EXPECT_EQ(LayoutChoiceSelection(ReadLayoutChoice(), c.list), QString::fromUtf8(c.choice));
        }
    }
    EXPECT_EQ(archiveBeeps, 0);
}

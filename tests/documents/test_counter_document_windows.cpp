// The counter document windows driven from the keyboard from their menu
// keys: a sale rung up in DOCDOC ("q9") by code and by barcode with a
// fractional quantity, and its revision in REVDOCDOC ("q10"); one "Annulla"
// of a wait for another workstation.
#include "document_entry_fixture.h"
#include "lock_wait_driving.h"

#include "archive/DocumentRecord.h"
#include "archive/Archives.h"
#include "archive/LayoutChoiceRecord.h"
#include "archive/SalesOfferRecord.h"
#include "archive/SalesVatRecord.h"
#include "archive/StockMovementRecord.h"
#include "common/WindowSupport.h"
#include "documents/CounterDocumentSound.h"
#include "documents/CounterSummary.h"
#include "documents/DOCDOC.h"
#include "documents/DocumentRevisionLock.h"
#include "documents/REVDOCDOC.h"
#include "print/DocumentPrint.h"
#include "shell/Startup.h"
#include "vat/VatCodeTable.h"
#include "warehouse/Articles.h"

#include <QFile>
#include <QListWidget>
#include <cstdlib>
#include <unistd.h>

void RegisterCounterDocumentWindows();

namespace {

class CounterWindowTest : public DocumentEntryTest {
protected:
    template <class W>
    W* OpenCounter(const char* key, const char* name)
    {
        Dispatcher::ClearRegistrations();
        RegisterCounterDocumentWindows();
        RegisterArticleWindows();
        if (!main) {
            main = new MDIForm1(false);
            main->show();
        }
        EXPECT_TRUE(Dispatcher::Open(QLatin1String(key)));
        auto* w = qobject_cast<W*>(Dispatcher::Instance(QLatin1String(name)));
        if (w) {
            w->activateWindow();
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }
        return w;
    }
    static void Keys(const QString& text)
    {
        QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
        QCoreApplication::processEvents();
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
        QCoreApplication::processEvents();
    }
    static QString Focus()
    {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("<none>");
    }
    static std::map<std::string, DocumentRecord> Documents() { return Rows<DocumentRecord>("xx"); }
    static std::map<std::string, StockMovementRecord> Movements() { return Rows<StockMovementRecord>("mm"); }

    // Rings up ART1 x 1,5 by its code and ART1 x 2 by its barcode, quantities typed.
    void RingUpSale(DOCDOC* w)
    {
        Field<QCheckBox>(w, "Check1")->setChecked(false);
        Enter(Field(w, "Codice"));
        Keys(QStringLiteral("ART1"));
        Key(Qt::Key_Return);
        EXPECT_EQ(Focus(), "Quantita");
        EXPECT_EQ(Field<QLabel>(w, "Label5")->text(), "VITI INOX");
        EXPECT_EQ(Field<QLineEdit>(w, "text10")->text(), "10,00");
        Keys(QStringLiteral("1,5"));
        Key(Qt::Key_Return);
        EXPECT_EQ(Focus(), "Codice");
        Keys(QStringLiteral("8001234567890"));
        Key(Qt::Key_Return);
        EXPECT_EQ(Field<QLineEdit>(w, "Codice")->text(), "ART1");  // the barcode gives way to the code
        Keys(QStringLiteral("2"));
        Key(Qt::Key_Return);
    }
};

TEST_F(CounterWindowTest, ASaleTypedAtTheCounterIsRegisteredWithItsFractionalQuantity)
{
    DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Documento scarico interno/corrispettivo ric.fiscale");
    EXPECT_EQ(Focus(), "Codice");
    EXPECT_EQ(Field<DateField>(w, "text2")->value(), "20/06/2024");
    EXPECT_EQ(Field<QLineEdit>(w, "text1")->text(), "1");
    messages->Clear();

    RingUpSale(w);
    auto* list = Field<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().mid(44, 9).trimmed(), "1,5");
    EXPECT_EQ(list->item(0)->text().right(10).trimmed(), "15,00");
    EXPECT_EQ(Field<QLineEdit>(w, "text50")->text(), "35,00");
    // The change of 50,00 received.
    Type(Field(w, "text3"), QStringLiteral("50"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Field<QLineEdit>(w, "text4")->text(), "15,00");
    EXPECT_EQ(Focus(), "Command1");

    Key(Qt::Key_R, Qt::AltModifier);  // "Solo &registrazione"
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    const DocumentRecord& x = docs.begin()->second;
    EXPECT_EQ(x.NumberSlot12, "00001");
    EXPECT_EQ(x.DateSlot12, "20240620");
    EXPECT_EQ(x.LineQuantities[1], 1.5);
    EXPECT_EQ(x.LineQuantities[2], 2);
    EXPECT_EQ(x.CounterDocumentTotal, 35);
    EXPECT_EQ(x.VatSummaryTaxable[1] + x.VatSummaryVat[1], 35);
    EXPECT_EQ(Movements().at(x.LineMovementKeys[1]).Quantity, 1.5);
    EXPECT_EQ(Rows<ArticleRecord>("ma").at("ART1").StockQuantity, 1.5);
    EXPECT_EQ(Counter("co1"), 1);
    // The window is ready for the next customer.
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(Field<QLineEdit>(w, "text1")->text(), "2");
    EXPECT_EQ(Focus(), "Codice");
    EXPECT_FALSE(Field<QCheckBox>(w, "Check1")->isChecked());
}

// The cash received is reached from the code field by its access key, Alt+I,
// a key no other control of the window uses; the change follows as by Tab.
#ifdef ZUNDO_OTHER_BUILD_SOUND_MODULE
// A sound module of another build beside the program is never called: the
// counter confirms each line with the beep, as without the module, says why
// where it is asked, and the sale is registered.
TEST_F(CounterWindowTest, ASoundModuleOfAnotherBuildIsNotCalledAndTheSaleGoesOn)
{
    SetCounterSoundModuleFile(QStringLiteral(ZUNDO_OTHER_BUILD_SOUND_MODULE));
    QFile wav(DataFolder + QStringLiteral("suono.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    // A wave file the module could play: only the module's build stops it.
    const QByteArray sound("RIFF\x26\x00\x00\x00WAVE"
                           "fmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00"
                           "data\x02\x00\x00\x00\x80\x80",
                           46);
    wav.write(sound);
    wav.close();
    DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
    SetCounterSoundModuleFile(QString());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(CounterSoundModuleFault(), QStringLiteral("Il modulo " ZUNDO_OTHER_BUILD_SOUND_MODULE
                                                        " non è di questa versione del programma: le righe sono "
                                                        "confermate dal segnale acustico."));
    ReadBufferParam.BeepOnRowEntry = 1;
    messages->Clear();
    const int beeps = SoundedBeepCount();
    RingUpSale(w);
    EXPECT_EQ(SoundedBeepCount() - beeps, 2);
    EXPECT_EQ(Field<QListWidget>(w, "List1")->count(), 2);
    Key(Qt::Key_R, Qt::AltModifier);  // "Solo &registrazione"
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(Documents().size(), 1u);
}
#endif

TEST_F(CounterWindowTest, TheCashReceivedIsReachedByItsAccessKey)
{
    DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
    ASSERT_NE(w, nullptr);
    messages->Clear();
    RingUpSale(w);
    ASSERT_EQ(Focus(), "Codice");
    EXPECT_EQ(Field<QLabel>(w, "Label15")->text(), "&Importo ricevuto");
    const QKeySequence altI(QKeyCombination(Qt::AltModifier, Qt::Key_I));
    int controlsWithTheKey = 0;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(c)) text = l->text();
        if (QKeySequence::mnemonic(text) == altI) ++controlsWithTheKey;
    }
    EXPECT_EQ(controlsWithTheKey, 1);

    Key(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(Focus(), "text3");
    EXPECT_EQ(Field<QLineEdit>(w, "Codice")->text(), "");  // nothing typed into the code
    Keys(QStringLiteral("50"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Field<QLineEdit>(w, "text3")->text(), "50,00");
    EXPECT_EQ(Field<QLineEdit>(w, "text4")->text(), "15,00");
    EXPECT_EQ(Focus(), "Command1");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
}

TEST_F(CounterWindowTest, PrintAndRegisterPrintsTheCopiesChosenOrHandsTheDocumentToThePointOfSale)
{
    LayoutChoiceRecord choice;
    choice.AccompanyingInvoiceLayout = "tipo 1 - FATTURA";
    choice.CounterReceiptLayout = "tipo 1 - FATTURA";
    Put("ssmod", "1", choice);
    DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
    ASSERT_NE(w, nullptr);
    messages->Clear();

    // The preview shows the document typed and stores nothing.
    Keys(QStringLiteral("ART1"));
    Key(Qt::Key_Return);
    Key(Qt::Key_N, Qt::AltModifier);  // "A&nteprima"
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(prints, 0);
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(Field<QListWidget>(w, "List1")->count(), 1);

    Field<QComboBox>(w, "Combo3")->setCurrentIndex(2);  // "3"
    Key(Qt::Key_S, Qt::AltModifier);  // "&Stampa e registra"
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(prints, 3);
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(PrintedDocument().PrintedDocumentKey.toStdString(), Documents().begin()->first);
    EXPECT_TRUE(TransportBy.isEmpty());

    // Fiscal receipts on the point-of-sale printer: handed off once, the
    // copies not printed (without a print command the hand-off says so).
    ReadBufferParam.PosFiscalReceipt = 1;
    Keys(QStringLiteral("ART2"));
    Key(Qt::Key_Return);
    Key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(prints, 3);
    EXPECT_EQ(Documents().size(), 2u);
    EXPECT_EQ(messages->Count(), 1);
}

TEST_F(CounterWindowTest, AnUnknownCodeBeepsAndTheHundredAndFirstLineIsRefused)
{
    DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
    ASSERT_NE(w, nullptr);
    messages->Clear();
    Keys(QStringLiteral("NOPE"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Field<QLineEdit>(w, "Codice")->text(), "");
    EXPECT_EQ(Focus(), "Codice");
    EXPECT_EQ(Field<QListWidget>(w, "List1")->count(), 0);
    // With "Quantità automatica" each code adds its line at once.
    for (int i = 0; i < 100; ++i) {
        Keys(QStringLiteral("ART2"));
        Key(Qt::Key_Return);
    }
    EXPECT_EQ(Field<QListWidget>(w, "List1")->count(), 100);
    EXPECT_EQ(messages->Count(), 0);
    Keys(QStringLiteral("ART2"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Field<QListWidget>(w, "List1")->count(), 100);
    EXPECT_EQ(messages->Texts(), QStringList{QStringLiteral("Non si possono inserire più di 100 articoli")});
    EXPECT_EQ(Field<QLineEdit>(w, "text50")->text(), "2.000,00");
}

TEST_F(CounterWindowTest, ARevisionFromItsMenuKeyReplacesTheDocument)
{
    {
        DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
        ASSERT_NE(w, nullptr);
        RingUpSale(w);
        Field<QLineEdit>(w, "Riganote")->setText(QStringLiteral("Ritira domani"));
        Key(Qt::Key_R, Qt::AltModifier);
        w->close();
        QCoreApplication::processEvents();
    }
    const auto before = Documents();
    ASSERT_EQ(before.size(), 1u);
    const std::string oldKey = before.begin()->first;
    messages->Clear();

    REVDOCDOC* r = OpenCounter<REVDOCDOC>("q10", "REVDOCDOC");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->windowTitle(), "Revisione documento scarico interno/corrispettivo ric.fiscale");
    EXPECT_EQ(Focus(), "text1");
    EXPECT_EQ(Field<QLineEdit>(r, "text1")->text(), "");
    // A number no document has: a beep, and the field waits.
    Keys(QStringLiteral("7"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "text1");
    EXPECT_TRUE(r->loadedDocumentKey().isEmpty());
    Field<QLineEdit>(r, "text1")->selectAll();
    Keys(QStringLiteral("1"));
    Key(Qt::Key_Tab);
    ASSERT_EQ(r->loadedDocumentKey().toStdString(), oldKey);
    EXPECT_FALSE(Field(r, "text1")->isEnabled());
    EXPECT_EQ(Field<DateField>(r, "text2")->value(), "20/06/2024");
    auto* list = Field<QListWidget>(r, "List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().size(), 75);
    EXPECT_EQ(Field<QLineEdit>(r, "text50")->text(), "35,00");
    EXPECT_EQ(Field<QLineEdit>(r, "Riganote")->text(), "Ritira domani");
    // Held: nobody else revises it meanwhile.
    DocumentRevisionLock other;
    EXPECT_FALSE(other.Take(QString::fromStdString(oldKey)));
    // Closing or clearing changes nothing stored.
    EXPECT_EQ(Documents(), before);

    // The second line deleted, ART2 added.
    list->setCurrentRow(1);
    Key(Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(list->count(), 1);
    Enter(Field(r, "Codice"));
    Keys(QStringLiteral("ART2"));
    Key(Qt::Key_Return);
    ASSERT_EQ(list->count(), 2);
    Key(Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    const auto after = Documents();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after.begin()->first, oldKey);
    const DocumentRecord& x = after.begin()->second;
    EXPECT_EQ(x.NumberSlot12, "00001");
    EXPECT_EQ(x.LineCodes[1], "ART1");
    EXPECT_EQ(x.LineQuantities[1], 1.5);
    EXPECT_EQ(x.LineCodes[2], "ART2");
    EXPECT_EQ(x.NoteLine, "Ritira domani");
    EXPECT_EQ(Movements().size(), 2u);
    const auto articles = Rows<ArticleRecord>("ma");
    EXPECT_EQ(articles.at("ART1").UnloadQuantity, 1.5);
    EXPECT_EQ(articles.at("ART2").UnloadQuantity, 1);
    // Back to empty: the number field waits for the next document, and the
    // hold is gone with the loaded key.
    EXPECT_TRUE(r->loadedDocumentKey().isEmpty());
    EXPECT_TRUE(Field(r, "text1")->isEnabled());
    EXPECT_EQ(Field<QLineEdit>(r, "text1")->text(), "");
    EXPECT_EQ(Focus(), "text1");
    EXPECT_TRUE(other.Take(QString::fromStdString(after.begin()->first)));
    other.Release();

    // A registration with nothing loaded is refused, and nothing changes.
    Enter(Field(r, "Codice"));
    Keys(QStringLiteral("ART2"));
    Key(Qt::Key_Return);
    Key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(messages->Texts(), QStringList{REVDOCDOC::NothingLoadedMessage()});
    EXPECT_EQ(Documents(), after);
}

}  // namespace

namespace {

TEST_F(CounterWindowTest, ADocumentRevisedElsewhereIsNotLoaded)
{
    {
        DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
        ASSERT_NE(w, nullptr);
        Keys(QStringLiteral("ART1"));
        Key(Qt::Key_Return);
        Key(Qt::Key_R, Qt::AltModifier);
        w->close();
        QCoreApplication::processEvents();
    }
    auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    // A payment kind the parameters do not list (any more): the revision keeps it.
    docs.begin()->second.PaymentMethodText = "Buono pasto";
    Put("xx", docs.begin()->first, docs.begin()->second);
    DocumentRevisionLock elsewhere;
    ASSERT_TRUE(elsewhere.Take(QString::fromStdString(docs.begin()->first)));
    messages->Clear();

    REVDOCDOC* r = OpenCounter<REVDOCDOC>("q10", "REVDOCDOC");
    ASSERT_NE(r, nullptr);
    Keys(QStringLiteral("1"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(messages->Texts(), QStringList{REVDOCDOC::HeldElsewhereMessage()});
    EXPECT_TRUE(r->loadedDocumentKey().isEmpty());
    EXPECT_EQ(Field<QListWidget>(r, "List1")->count(), 0);
    EXPECT_TRUE(Field(r, "text1")->isEnabled());
    EXPECT_EQ(Focus(), "text1");
    // Let go, the document loads.
    elsewhere.Release();
    Key(Qt::Key_Tab);
    EXPECT_FALSE(r->loadedDocumentKey().isEmpty());
    EXPECT_EQ(Field<QListWidget>(r, "List1")->count(), 1);
    EXPECT_EQ(Field<QComboBox>(r, "Combo2")->currentText(), "Buono pasto");
    Key(Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents().begin()->second.PaymentMethodText, "Buono pasto");
}

}  // namespace

namespace {

// An offer registered while the window is open ("Offerta di vendita" writes
// the article's discount and the offer, then refreshes the shared buffer):
// the next line of the article is priced with it. A discount outside 0..99
// rings up nothing.
TEST_F(CounterWindowTest, AnOfferRegisteredWhileTheWindowIsOpenPricesTheNextLine)
{
    ArticleRecord a = Rows<ArticleRecord>("ma").at("ART2");
    a.Code = "A002";
    a.Description = "GUARNIZIONE";
    a.ListPrices[1] = 5.40;
    Put("ma", "A002", a);
    Put("fx", "1", SalesOfferRecord{});
    DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
    ASSERT_NE(w, nullptr);
    auto* list = Field<QListWidget>(w, "List1");
    const auto ringUp = [&] {
        Field<QCheckBox>(w, "Check1")->setChecked(false);
        Enter(Field(w, "Codice"));
        Keys(QStringLiteral("A002"));
        Key(Qt::Key_Return);
        EXPECT_EQ(Field<QLineEdit>(w, "text10")->text(), "5,40");
        Keys(QStringLiteral("1"));
        Key(Qt::Key_Return);
        return list->item(list->count() - 1)->text().right(10).trimmed();
    };
    EXPECT_EQ(ringUp(), "5,40");

    a.OfferDiscount = 15;
    Put("ma", "A002", a);
    SalesOfferRecord offer;
    offer.OfferStartDate = "20240601";
    offer.OfferEndDate = "20240630";
    offer.OfferRule = 1;
    offer.OfferDefaultDiscount = 15;
    offer.OfferRegistered = 1;
    Put("fx", "1", offer);
    ReadOffer();
    EXPECT_EQ(ringUp(), "4,59");
    EXPECT_EQ(Field<QLineEdit>(w, "text50")->text(), "9,99");

    // A discount outside 0..99 rings up no line and says why.
    messages->Clear();
    Field<AmountField>(w, "Sconto1")->setAmount(Currency::FromInt(150));
    Field<QCheckBox>(w, "Check1")->setChecked(true);
    Enter(Field(w, "Codice"));
    Keys(QStringLiteral("ART1"));
    Key(Qt::Key_Return);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(messages->Texts(),
              QStringList{"Importo non valido: lo sconto della riga è fuori dall'intervallo da 0,00 a 99,00."});
    EXPECT_EQ(Field<QLineEdit>(w, "text50")->text(), "9,99");
}

}  // namespace

namespace {

// "Solo &registrazione" of a document one of whose articles was deleted (as
// on another workstation) after its line was rung up, in the counter window
// and in its revision: the message naming it, the line chosen in the list
// with the cursor there, nothing written, the lines as they were.
TEST_F(CounterWindowTest, AnArticleDeletedAfterItsLineWasRungUpIsRefusedAtItsLine)
{
    const ArticleRecord art2 = Rows<ArticleRecord>("ma").at("ART2");
    {
        DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
        ASSERT_NE(w, nullptr);
        Keys(QStringLiteral("ART1"));
        Key(Qt::Key_Return);
        Key(Qt::Key_R, Qt::AltModifier);
        w->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_EQ(Documents().size(), 1u);

    for (const bool revision : {false, true}) {
        Put("ma", "ART2", art2);
        CounterDocumentWindow* w = nullptr;
        if (revision) {
            auto* r = OpenCounter<REVDOCDOC>("q10", "REVDOCDOC");
            ASSERT_NE(r, nullptr);
            Keys(QStringLiteral("1"));
            Key(Qt::Key_Tab);
            ASSERT_FALSE(r->loadedDocumentKey().isEmpty());
            Enter(Field(r, "Codice"));
            w = r;
        } else {
            w = OpenCounter<DOCDOC>("q9", "DOCDOC");
            ASSERT_NE(w, nullptr);
            Keys(QStringLiteral("ART1"));
            Key(Qt::Key_Return);
        }
        Field<QCheckBox>(w, "Check1")->setChecked(true);
        for (const char* code : {"ART2", "ART1"}) {
            Keys(QLatin1String(code));
            Key(Qt::Key_Return);
        }
        auto* list = Field<QListWidget>(w, "List1");
        ASSERT_EQ(list->count(), 3) << revision;
        ASSERT_EQ(list->currentRow(), 2) << revision;
        messages->Clear();
        ASSERT_EQ(DeleteArticle(QStringLiteral("ART2")), ArticleDeletion::Deleted);
        const auto before = Documents();
        const auto movementsBefore = Movements();

        Key(Qt::Key_R, Qt::AltModifier);
        // The refusal alone: no engine error of the article not found.
        EXPECT_EQ(messages->Texts(), QStringList{"L'articolo ART2 è stato cancellato su un'altra postazione"})
            << revision;
        const int told = messages->Count();
        EXPECT_EQ(list->currentRow(), 1) << revision;
        EXPECT_EQ(list->selectedItems(), QList<QListWidgetItem*>{list->item(1)}) << revision;
        EXPECT_EQ(Focus(), "List1") << revision;
        EXPECT_EQ(Documents(), before) << revision;
        EXPECT_EQ(Movements().size(), movementsBefore.size()) << revision;
        ASSERT_EQ(w->lines().size(), 3u);
        EXPECT_EQ(w->lines()[1].code, "ART2");
        // The operator deletes the line there, and the document registers.
        Key(Qt::Key_C, Qt::AltModifier);
        ASSERT_EQ(list->count(), 2) << revision;
        Key(Qt::Key_R, Qt::AltModifier);
        EXPECT_EQ(messages->Count(), told) << messages->Texts().join(" | ").toStdString();
        EXPECT_EQ(Documents().size(), 2u);
        w->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

namespace {

// "Stampa e registra" registers first: the receipt stays registered whatever
// the print system makes of its print (refused and told, not answered, or
// taken), and its job is named after it.
TEST_F(CounterWindowTest, PrintAndRegisterKeepsTheRegistrationWhateverThePrintSystemAnswers)
{
    LayoutChoiceRecord choice;
    choice.CounterReceiptLayout = "tipo 1 - FATTURA";
    Put("ssmod", "1", choice);
    DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
    ASSERT_NE(w, nullptr);
    const PrintHandOff answers[] = {PrintHandOff::Refused, PrintHandOff::NoAnswer, PrintHandOff::Delivered};
    size_t registered = 0;
    for (const PrintHandOff answer : answers) {
        SCOPED_TRACE(int(answer));
        messages->Clear();
        QStringList titles;
        PrintOutputHooks().print = [&](const PageDocument& doc, QPrinter*) {
            titles << doc.title;
            if (answer == PrintHandOff::Delivered) return true;
            NoteHandOff(answer);
            return false;
        };
        Keys(QStringLiteral("ART1"));
        Key(Qt::Key_Return);
        Key(Qt::Key_S, Qt::AltModifier);  // "&Stampa e registra"
        ++registered;
        EXPECT_EQ(Documents().size(), registered);
        EXPECT_EQ(Counter("co1"), int(registered));
        EXPECT_EQ(titles, QStringList{QStringLiteral("Ricevuta fiscale n. %1 del 20/06/2024").arg(registered)});
        // The window goes on to the next receipt.
        EXPECT_EQ(Field<QListWidget>(w, "List1")->count(), 0);
    }
}

}  // namespace

namespace {

// The other workstation of the counter window's tests, started as this
// program again with "<data folder>|<order>": "add" saves the VAT table
// with W5 at 5 % in the free row 7 and sets the card of ART2 to W5; "rate"
// saves the table with code 01 at 23 % (only article cards name it); "swap"
// saves it with the rows of codes 01 (22 %) and 02 (10 %) exchanged. Ends
// with 10 + the save's outcome. "offer" registers the sales offer of June
// at 10 % on ART1 (ends with 0).
int RunCounterWindowOtherStation(const std::string& orders)
{
    ScriptedMessages quiet;
    const QStringList words = testsupport::OpenWorkstationCompany(orders);
    if (words.isEmpty()) return 2;
    if (words[0] == "offer") {
        // The offer of June at 10 % on ART1, rule 1 (lines without discount).
        OpenFx();
        if (ArchiveStatus != VmxStat::Ok) return 7;
        SalesOfferRecord offer;
        offer.OfferStartDate = "20240601";
        offer.OfferEndDate = "20240630";
        offer.OfferRule = 1;
        offer.OfferDefaultDiscount = 10;
        offer.OfferRegistered = 1;
        if (VmxPut(HandleFx, "1", offer, VmxMode::Store) != VmxStat::Ok) return 8;
        CloseFx();
        VmxHandle ma = 0;
        if (VmxOpen(testsupport::ArchiveName("ma"), 0, 3, ma, ArchivePassword) != VmxStat::Ok) return 4;
        ArticleRecord a;
        std::string key = "ART1", key2, pk;
        if (VmxGet(ma, 0, VmxOp::Find, key, key2, pk, a) != VmxStat::Ok) return 5;
        a.OfferDiscount = 10;
        if (VmxPut(ma, pk, a, VmxMode::Replace) != VmxStat::Ok) return 6;
        VmxClose(ma);
        return 0;
    }
    if (VmxOpen(testsupport::ArchiveName("civa"), 0, 3, HandleCiva, ArchivePassword) != VmxStat::Ok) return 3;
    const VatLoadedTable loaded = ReadVatCodeTable(1);
    VatTable rows;
    for (int s = 0; s < kVatSlotCount; ++s) rows[s] = VatTableRowOf(loaded[s]);
    if (words[0] == "add") {
        rows[7] = VatTableRow{QStringLiteral("W5"), 5, false, QStringLiteral("Iva 5%")};
    } else if (words[0] == "swap") {
        std::swap(rows[1], rows[2]);
    } else {
        for (VatTableRow& row : rows)
            if (row.code == QLatin1String("01")) row.rate = 23;
    }
    const int outcome = int(WriteVatCodeTable(loaded, rows, [](const ChangedElsewhere&) { return false; }).outcome);
    if (words[0] == "add") {
        VmxHandle ma = 0;
        if (VmxOpen(testsupport::ArchiveName("ma"), 0, 3, ma, ArchivePassword) != VmxStat::Ok) return 4;
        ArticleRecord a;
        std::string key = "ART2", key2, pk;
        if (VmxGet(ma, 0, VmxOp::Find, key, key2, pk, a) != VmxStat::Ok) return 5;
        a.VatCode = "W5";
        if (VmxPut(ma, pk, a, VmxMode::Replace) != VmxStat::Ok) return 6;
        VmxClose(ma);
    }
    return 10 + outcome;
}

}  // namespace

TEST(CounterWindowOtherStation, Run)
{
    const char* orders = std::getenv("ZUNDO_COUNTER_WINDOW_ORDERS");
    if (!orders) GTEST_SKIP() << "started by the counter window's tests only";
    _exit(RunCounterWindowOtherStation(orders));
}

namespace {

// The place of `code` in a stored VAT summary, or -1.
int CounterSummaryPlace(const DocumentRecord& x, const char* code)
{
    for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s)
        if (x.VatSummaryCodes[std::size_t(s)] == code) return s;
    return -1;
}

}  // namespace

// A counter window left open all day while another workstation adds W5 at
// 5 % and sets ART2's card to it: the sale of ART2 is stored with its VAT at
// 5 % (19,05 + 0,95 of 20,00 by hand) and counted in the takings' summary.
// Then the rate of 01, a code only article cards name, is changed to 23 %
// there after ART1 was rung up here: "Solo registrazione" stores the sale
// at 23 % (8,13 + 1,87 of 10,00), without a refusal to retype it.
TEST_F(CounterWindowTest, ACounterWindowOpenAllDayUsesTheVatTableAsItStands)
{
    DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
    ASSERT_NE(w, nullptr);
    auto other = [this](const char* order) {
        auto station = testsupport::Workstation::Spawn("CounterWindowOtherStation.Run",
                                                       {"ZUNDO_COUNTER_WINDOW_ORDERS=" + folder + "|" + order});
        EXPECT_TRUE(station.started());
        return testsupport::ExitCode(station.Wait());
    };
    ASSERT_EQ(other("add"), 10 + int(VatTableWrite::Outcome::Written));
    messages->Clear();

    Enter(Field(w, "Codice"));
    Keys(QStringLiteral("ART2"));
    Key(Qt::Key_Return);
    ASSERT_EQ(Field<QListWidget>(w, "List1")->count(), 1);
    Key(Qt::Key_R, Qt::AltModifier);  // "Solo &registrazione"
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    {
        const DocumentRecord& x = docs.begin()->second;
        EXPECT_EQ(x.LineVatCodes[1], "W5");
        const int w5 = CounterSummaryPlace(x, "W5");
        ASSERT_GE(w5, 0);
        EXPECT_DOUBLE_EQ(x.VatSummaryRates[std::size_t(w5)], 5);
        EXPECT_DOUBLE_EQ(x.VatSummaryTaxable[std::size_t(w5)], 19.05);
        EXPECT_DOUBLE_EQ(x.VatSummaryVat[std::size_t(w5)], 0.95);
    }
    const TakingsSummary takings = ComputeTakingsSummary(TakingsRatesFromVatTable(), {"20240601", "20240630"});
    ASSERT_EQ(takings.rows.size(), 1u);
    EXPECT_EQ(takings.rows[0].rate, "5");
    EXPECT_EQ(takings.rows[0].taxable, "19,05");
    EXPECT_EQ(takings.rows[0].vat, "0,95");
    EXPECT_EQ(takings.grandTotalText, "20,00");

    Enter(Field(w, "Codice"));
    Keys(QStringLiteral("ART1"));
    Key(Qt::Key_Return);
    ASSERT_EQ(Field<QListWidget>(w, "List1")->count(), 1);
    ASSERT_EQ(other("rate"), 10 + int(VatTableWrite::Outcome::Written));
    messages->Clear();
    Key(Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    docs = Documents();
    ASSERT_EQ(docs.size(), 2u);
    for (const auto& [key, x] : docs) {
        if (x.LineCodes[1] != "ART1") continue;
        const int p = CounterSummaryPlace(x, "01");
        ASSERT_GE(p, 0);
        EXPECT_DOUBLE_EQ(x.VatSummaryRates[std::size_t(p)], 23);
        EXPECT_DOUBLE_EQ(x.VatSummaryTaxable[std::size_t(p)], 8.13);
        EXPECT_DOUBLE_EQ(x.VatSummaryVat[std::size_t(p)], 1.87);
    }
}

namespace {

class VatTableElsewhereTest : public DocumentEntryTest {};

}  // namespace

// The rows of codes 01 (22 %) and 02 (10 %) exchanged on another
// workstation while an invoice is typed here: line 1 took 01 before, line
// 2 takes 02 after; the summary keeps both by code, the totals as by hand
// (20,00 x 1,22 + 60,00 x 1,10 = 24,40 + 66,00 = 90,40), and "Registra"
// stores them.
TEST_F(VatTableElsewhereTest, CodesSwappedBetweenRowsWhileAnInvoiceIsTypedLeaveNoLineOut)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    TypeLine(w, 1, "ART1", "2");
    auto station = testsupport::Workstation::Spawn("CounterWindowOtherStation.Run",
                                                   {"ZUNDO_COUNTER_WINDOW_ORDERS=" + folder + "|swap"});
    ASSERT_TRUE(station.started());
    ASSERT_EQ(testsupport::ExitCode(station.Wait()), 10 + int(VatTableWrite::Outcome::Written));
    messages->Clear();
    TypeLine(w, 2, "ART2", "3");
    EXPECT_EQ(Field<QLabel>(w, "Label10")->text(), "80,00");
    EXPECT_EQ(Field<QLabel>(w, "Label12")->text(), "90,40");
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();

    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto documents = Rows<DocumentRecord>("xx");
    ASSERT_EQ(documents.size(), 1u);
    const DocumentRecord& doc = documents.begin()->second;
    const int p01 = CounterSummaryPlace(doc, "01"), p02 = CounterSummaryPlace(doc, "02");
    ASSERT_GE(p01, 0);
    ASSERT_GE(p02, 0);
    EXPECT_DOUBLE_EQ(doc.VatSummaryTaxable[std::size_t(p01)], 20);
    EXPECT_DOUBLE_EQ(doc.VatSummaryVat[std::size_t(p01)], 4.4);
    EXPECT_DOUBLE_EQ(doc.VatSummaryTaxable[std::size_t(p02)], 60);
    EXPECT_DOUBLE_EQ(doc.VatSummaryVat[std::size_t(p02)], 6);
    std::map<std::string, double> vat;
    for (const auto& [key, row] : Rows<SalesVatRecord>("iv")) vat[row.VatCode] += row.VatAmount;
    EXPECT_DOUBLE_EQ(vat["01"], 4.4);
    EXPECT_DOUBLE_EQ(vat["02"], 6);
}

// The rate of 01, which only article cards name, changed on another
// workstation after the invoice's line was typed at 22 %: "Registra" is
// refused naming the line and both rates; the window has taken the code
// again and shows the totals at 23 %, and "Registra" again stores them.
TEST_F(VatTableElsewhereTest, AnInvoiceRefusedForARateChangedElsewhereIsRegisteredOnceRecomputed)
{
    EMDOC* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    StartDocument(w, 9);
    TypeLine(w, 1, "ART1", "2");
    EXPECT_EQ(Field<QLabel>(w, "Label12")->text(), "24,40");
    auto station = testsupport::Workstation::Spawn("CounterWindowOtherStation.Run",
                                                   {"ZUNDO_COUNTER_WINDOW_ORDERS=" + folder + "|rate"});
    ASSERT_TRUE(station.started());
    ASSERT_EQ(testsupport::ExitCode(station.Wait()), 10 + int(VatTableWrite::Outcome::Written));
    messages->Clear();

    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    EXPECT_EQ(messages->Texts(), QStringList{"L'aliquota del codice IVA «01» è stata cambiata su un'altra postazione "
                                             "(da 22 a 23): riga 1. Il documento è stato ricalcolato con "
                                             "l'aliquota attuale: controllarlo e registrarlo di nuovo."});
    EXPECT_TRUE(Rows<DocumentRecord>("xx").empty());
    EXPECT_EQ(Field<QLabel>(w, "Label12")->text(), "24,60");
    messages->Clear();

    QTest::mouseClick(Field<QPushButton>(w, "Command1"), Qt::LeftButton);
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto documents = Rows<DocumentRecord>("xx");
    ASSERT_EQ(documents.size(), 1u);
    const DocumentRecord& doc = documents.begin()->second;
    const int p01 = CounterSummaryPlace(doc, "01");
    ASSERT_GE(p01, 0);
    EXPECT_DOUBLE_EQ(doc.VatSummaryRates[std::size_t(p01)], 23);
    EXPECT_DOUBLE_EQ(doc.VatSummaryVat[std::size_t(p01)], 4.6);
}

// A sales offer registered on another workstation while the counter window
// is open: the next line of the offer's article takes its discount.
TEST_F(CounterWindowTest, AnOfferRegisteredElsewhereReachesAnOpenCounterWindow)
{
    DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
    ASSERT_NE(w, nullptr);
    auto station = testsupport::Workstation::Spawn("CounterWindowOtherStation.Run",
                                                   {"ZUNDO_COUNTER_WINDOW_ORDERS=" + folder + "|offer"});
    ASSERT_TRUE(station.started());
    ASSERT_EQ(testsupport::ExitCode(station.Wait()), 0);
    messages->Clear();

    Enter(Field(w, "Codice"));
    Keys(QStringLiteral("ART1"));
    Key(Qt::Key_Return);
    ASSERT_EQ(Field<QListWidget>(w, "List1")->count(), 1);
    EXPECT_EQ(Field<QLineEdit>(w, "text50")->text(), "9,00");
    Key(Qt::Key_R, Qt::AltModifier);  // "Solo &registrazione"
    ASSERT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs.begin()->second.LineDiscounts1[1], -10);
    EXPECT_DOUBLE_EQ(docs.begin()->second.LineAmounts[1], 9);
}

// "Solo registrazione" while another workstation is in the middle of its
// commit of an archive the sale reads or writes (the articles, the VAT
// codes, the documents): the wait window, and one "Annulla" ends it: no
// second wait, nothing said, nothing stored, the sale still in the window;
// the other gone, the same sale is registered once.
TEST_F(CounterWindowTest, OneAnnullaOfTheEnginesWaitEndsTheRegistrationAsTyped)
{
    const LockWaitHookScope lockWaits;
    DOCDOC* w = OpenCounter<DOCDOC>("q9", "DOCDOC");
    ASSERT_NE(w, nullptr);
    messages->Clear();
    RingUpSale(w);
    auto* list = Field<QListWidget>(w, "List1");
    ASSERT_EQ(list->count(), 2);

    for (const char* held : {"ma", "civa", "xx"}) {
        SCOPED_TRACE(held);
        auto other = testsupport::HoldArchiveElsewhere(held);
        EXPECT_EQ(testsupport::ClickAndAnnullaOnce(Field<QPushButton>(w, "Command2")), 1);
        EXPECT_EQ(ShownLockWaitWindow(), nullptr);
        EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(Field<QLineEdit>(w, "text50")->text(), "35,00");
        testsupport::LetTheLockGo();
        EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
        EXPECT_TRUE(Documents().empty());
        EXPECT_TRUE(Movements().empty());
        EXPECT_EQ(Counter("co1"), 0);
    }

    QTest::mouseClick(Field<QPushButton>(w, "Command2"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Counter("co1"), 1);
}

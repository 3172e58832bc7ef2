// The electronic invoice window from its menu key: an invoice registered
// through the document registration is loaded, completed, written and
// checked against the schema; saved, reopened and written again it gives
// the same file; the window refuses what the exchange system would reject.
#include "common/EntryWidgets.h"
#include "common/TabRows.h"
#include "documents/DocumentComputations.h"
#include "documents/registration_fixture.h"
#include "einvoice/EInvoiceLoad.h"
#include "einvoice/EInvoiceSaved.h"
#include "einvoice/FATTELETTR.h"
#include "einvoice/FatturaPaCodes.h"
#include "einvoice_fixture.h"
#include "full_disk.h"
#include "page_keys.h"
#include "whole_file_steps.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <cmath>
#include <map>
#include <optional>

void RegisterEInvoiceWindows();

namespace {

class EInvoiceWindowTest : public RegistrationTest {
protected:
    void SetUp() override
    {
        RegistrationTest::SetUp();
        if (HasFatalFailure()) return;
        ReadBufferParam.UnitPriceDecimals = 2;
        if (HandleCiva == 0) OpenArchive(HandleCiva, "civa", 1);
        ReadBufferDataz = CompanyRecord();
        ReadBufferDataz.Name = "Ferramenta Rossi S.r.l.";
        ReadBufferDataz.Address = "Via Roma 12";
        ReadBufferDataz.City = "Forlì";
        ReadBufferDataz.VatNumber = "00743110157";
        // The customer with the data the file needs.
        AccountRecord rossi;
        std::string key = "00060", key2, pk;
        ASSERT_EQ(VmxGet(HandlePc, 0, VmxOp::Find, key, key2, pk, rossi), VmxStat::Ok);
        rossi.VatNumber = "02087050155";
        rossi.Address = "Corso Italia 5";
        rossi.PostCode = "20122";
        rossi.City = "Milano";
        rossi.Province = "MI";
        ASSERT_EQ(VmxPut(HandlePc, "00060", rossi, VmxMode::Replace), VmxStat::Ok);
        RegisterEInvoiceWindows();
        main = new MDIForm1(false);
        main->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        if (main) {
            main->SetProgramEnd([] {});
            delete main;
            main = nullptr;
        }
        RegistrationTest::TearDown();
    }

    // Invoice 12 of 10/03/2024 to ROSSI MARIO SRL: 3 x A1 at 12,50 and
    // 2 x A1 at 10,00 with a 10 % discount, VAT 22.
    void RegisterInvoice()
    {
        DocumentDraft d = Draft(DocumentKind::AccompanyingInvoice, 12, "ROSSI MARIO SRL");
        Line(d, 1, "A1", 3, 12.5, "22");
        Line(d, 2, "A1", 2, 10, "22");
        d.Lines[2].Discount1 = -10;
        d.Lines[2].Amount = 18;
        Summarise(d);
        const DocumentRegistrationResult r = Register(d);
        ASSERT_TRUE(r.written) << r.status;
    }

    FATTELETTR* OpenWindow()
    {
        EXPECT_TRUE(Dispatcher::Open(QStringLiteral("q17y")));
        auto* w = qobject_cast<FATTELETTR*>(Dispatcher::Instance(QStringLiteral("FATTELETTR")));
        if (w) {
            w->activateWindow();
            QCoreApplication::processEvents();
        }
        return w;
    }

    template <class T>
    static T* Child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    static void Type(QWidget* w, const char* name, const QString& text)
    {
        auto* e = Child<QLineEdit>(w, name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    static void Click(QWidget* w, const char* name)
    {
        QTest::mouseClick(Child<QAbstractButton>(w, name), Qt::LeftButton);
    }

    static void Choose(QWidget* w, const char* name, const QString& code)
    {
        auto* c = Child<QComboBox>(w, name);
        for (int i = 0; i < c->count(); ++i)
            if (EntryCode(c->itemText(i)) == code) c->setCurrentIndex(i);
    }

    MDIForm1* main = nullptr;
};

}  // namespace

TEST_F(EInvoiceWindowTest, ARegisteredInvoiceIsLoadedWrittenAndValid)
{
    RegisterInvoice();
    if (HasFatalFailure()) return;
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Child<QTabWidget>(w, "TabPro1")->currentIndex(), 9);  // "Guida"
    EXPECT_EQ(Child<QLineEdit>(w, "text2")->text(), "00743110157");
    EXPECT_EQ(Child<QLineEdit>(w, "Text900")->text(), "00743110157");
    EXPECT_EQ(EntryCode(Child<QComboBox>(w, "Combo1")->currentText()), "RF01");
    // The natures of the format in force, without the bare N2, N3, N6.
    QStringList natures;
    for (int i = 0; i < Child<QComboBox>(w, "Combo8")->count(); ++i)
        natures << EntryCode(Child<QComboBox>(w, "Combo8")->itemText(i));
    EXPECT_TRUE(natures.contains("N2.2"));
    EXPECT_FALSE(natures.contains("N2"));

    // The seller's remaining fields.
    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(0);
    Type(w, "text4", "47121");
    Type(w, "text6", "FC");

    // The number, left with Tab, brings the date and the customer.
    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Type(w, "Text1n", "12");
    QTest::keyClick(Child<QLineEdit>(w, "Text1n"), Qt::Key_Tab);
    EXPECT_EQ(Child<QLineEdit>(w, "Text210")->text(), "10/03/2024");
    EXPECT_EQ(Child<QLineEdit>(w, "Text201")->text(), "ROSSI MARIO SRL ");
    EXPECT_EQ(Child<QLineEdit>(w, "Text200a")->text(), "02087050155");
    EXPECT_EQ(Child<QLineEdit>(w, "Text203")->text(), "20122");

    // A recipient code the exchange system refuses is stopped with its message.
    Type(w, "Text250", "AB-12");
    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(2);
    Click(w, "XPButton205");  // "Carica dati"
    auto* lines = Child<QTreeWidget>(w, "XPLV4");
    ASSERT_EQ(lines->topLevelItemCount(), 2);
    EXPECT_EQ(lines->topLevelItem(0)->text(5), "37,50");
    EXPECT_EQ(lines->topLevelItem(1)->text(4), "10,00");
    EXPECT_EQ(lines->topLevelItem(1)->text(14), "1");
    EXPECT_EQ(lines->topLevelItem(1)->text(6), "22,00");

    // A hand-typed line does not change the seller's legal person choice.
    Type(w, "Text700", "Trasporto");
    Type(w, "Text702", "1");
    Type(w, "Text703", "5");
    QTest::keyClick(Child<QLineEdit>(w, "Text703"), Qt::Key_Tab);
    EXPECT_EQ(Child<QLineEdit>(w, "Text705")->text(), "5,00");
    Type(w, "Text706", "22");
    Click(w, "XPButton208");
    ASSERT_EQ(lines->topLevelItemCount(), 3);
    EXPECT_TRUE(Child<QAbstractButton>(w, "Option1")->isChecked());

    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(5);
    Click(w, "XPButton2013");  // "Carica riepilogo"
    auto* summary = Child<QTreeWidget>(w, "XPLV6");
    ASSERT_EQ(summary->topLevelItemCount(), 1);
    EXPECT_EQ(summary->topLevelItem(0)->text(3), "60,50");
    EXPECT_EQ(summary->topLevelItem(0)->text(4), "13,31");
    EXPECT_EQ(Child<QLineEdit>(w, "Text966")->text(), "73,81");

    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(6);
    Choose(w, "Combo12", "MP05");
    Type(w, "Text854", "73,81");
    Click(w, "XPButton2016");
    ASSERT_EQ(Child<QTreeWidget>(w, "XPLV7")->topLevelItemCount(), 1);

    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(8);
    Type(w, "Text990", "1");
    messages->Clear();
    EXPECT_FALSE(w->GenerateFile());
    ASSERT_GE(messages->Count(), 1);
    EXPECT_EQ(Child<QTabWidget>(w, "TabPro1")->currentIndex(), 1);  // back to the recipient code

    // The hand-typed line is not in the registered invoice: its file would
    // say other figures than the registration, and is not written.
    Type(w, "Text250", "KRRH6B9");
    messages->Clear();
    EXPECT_FALSE(w->GenerateFile());
    EXPECT_TRUE(messages->Texts().join('\n').contains("aliquota 22,00: imponibile 60,50 invece di 55,50"))
        << messages->Texts().join('\n').toStdString();
    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(2);
    lines->setCurrentItem(lines->topLevelItem(2));
    messages->Answer(6);
    Click(w, "XPButton206");  // "Elimina riga"
    ASSERT_EQ(lines->topLevelItemCount(), 2);
    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(5);
    messages->Answer(6);
    Click(w, "XPButton2013");  // "Carica riepilogo"
    EXPECT_EQ(Child<QLineEdit>(w, "Text966")->text(), "67,71");
    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(6);
    auto* payments = Child<QTreeWidget>(w, "XPLV7");
    payments->setCurrentItem(payments->topLevelItem(0));
    messages->Answer(6);
    Click(w, "XPButton2015");  // "Elimina riga"
    Type(w, "Text854", "67,71");
    Click(w, "XPButton2016");
    ASSERT_EQ(payments->topLevelItemCount(), 1);
    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(8);
    messages->Clear();
    ASSERT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
    const QString path = w->writtenFile();
    EXPECT_TRUE(path.endsWith("IT00743110157_00001.xml")) << path.toStdString();
    EXPECT_TRUE(Child<QLabel>(w, "LabelXXX")->text().contains("IT00743110157_00001.xml"));
    EXPECT_EQ(einvoice_test::SchemaErrors(path), QString());
    EXPECT_EQ(einvoice_test::TotalErrors(path), QString());
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray written = first.readAll();
    first.close();

    // Saved, emptied, reopened and written again: the same file.
    messages->Clear();
    ASSERT_TRUE(w->SaveData());
    EXPECT_EQ(messages->Last().text, "Operazione effettuata");
    EXPECT_TRUE(EInvoiceSetExists(FATTELETTR::SavedSetFolder(), "000012"));
    messages->Answer(6);
    w->NewDocument();
    EXPECT_EQ(lines->topLevelItemCount(), 0);
    EXPECT_TRUE(Child<QLineEdit>(w, "Text201")->text().isEmpty());
    Type(w, "Text990", "1");
    messages->Answer(6);
    w->LoadSavedSet("000012");
    EXPECT_EQ(lines->topLevelItemCount(), 2);
    EXPECT_EQ(Child<QTabWidget>(w, "TabPro1")->currentIndex(), 0);
    ASSERT_TRUE(w->GenerateFile());
    QFile second(w->writtenFile());
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), written);
}

TEST_F(EInvoiceWindowTest, SavesOnAFullDiskSayWhyAndKeepTheEarlierFiles)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    EInvoiceData d = einvoice_test::OneRateInvoice();
    d.Seller.LegalPerson = true;
    w->setInvoiceData(d);
    Type(w, "Text990", "1");
    messages->Clear();
    ASSERT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
    ASSERT_TRUE(w->SaveData());

    d.Lines[0].Description = QString(900, QChar('d'));
    w->setInvoiceData(d);
    Type(w, "Text990", "1");
    const QString folder = FATTELETTR::EInvoiceFolder();
    const auto lastMessage = [this] { return messages->Last().text; };
    const testsupport::FullDiskCase cases[] = {
        {"Genera file", folder, 300,
         [&] {
             messages->Clear();
             w->GenerateFile();
             return lastMessage();
         },
         "Il file non è stato scritto: Spazio su disco insufficiente"},
        {"Salva dati", folder, 40,
         [&] {
             messages->Clear();
             messages->Answer(6);  // replace the saved data
             w->SaveData();
             return lastMessage();
         },
         "I dati non sono stati salvati: Spazio su disco insufficiente"},
    };
    for (const testsupport::FullDiskCase& c : cases) testsupport::ExpectSaveFailsWhole(c);
}

TEST_F(EInvoiceWindowTest, ChecksOfTheLineEntryAndAFailedSave)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    EInvoiceData d = einvoice_test::OneRateInvoice();
    d.Seller.LegalPerson = true;
    w->setInvoiceData(d);
    // A 0 % line without nature, and a nature on a non-zero rate, are refused
    // by the writer's checks before writing.
    EInvoiceData zero = w->invoiceData();
    zero.Lines[0].VatRate = "0,00";
    w->setInvoiceData(zero);
    messages->Clear();
    EXPECT_FALSE(w->GenerateFile());
    EXPECT_EQ(messages->Count(), 1);
    EXPECT_TRUE(w->writtenFile().isEmpty());

    // The saved sets' folder cannot be written: the save says so.
    const QString dati = FATTELETTR::SavedSetFolder();
    QDir(dati).removeRecursively();
    QFile blocker(dati);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    messages->Clear();
    EXPECT_FALSE(w->SaveData());
    EXPECT_FALSE(messages->Contains("Operazione effettuata"));
    EXPECT_TRUE(messages->Last().text.startsWith("I dati non sono stati salvati"));
    QFile::remove(dati);
}

// A line of the invoice, or a row of the summary, chosen with the arrow
// keys is shown in the fields as a click shows it, so that "Varia riga"
// changes the line the operator sees chosen, not the one shown before.
TEST_F(EInvoiceWindowTest, ALineChosenWithTheKeysIsShownInTheFields)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    EInvoiceData d = einvoice_test::OneRateInvoice();
    d.Lines << einvoice_test::Line("Trasporto", "1,00", "5,00", "5,00", "10,00");
    w->setInvoiceData(d);
    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(2);
    auto* lines = Child<QTreeWidget>(w, "XPLV4");
    ASSERT_EQ(lines->topLevelItemCount(), 2);
    lines->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lines, Qt::Key_Down);
    QTest::keyClick(lines, Qt::Key_Down);
    EXPECT_EQ(Child<QLineEdit>(w, "Text700")->text(), "Trasporto");
    EXPECT_EQ(Child<QLineEdit>(w, "Text705")->text(), "5,00");
    QTest::keyClick(lines, Qt::Key_Up);
    EXPECT_EQ(Child<QLineEdit>(w, "Text700")->text(), "Viti autofilettanti 4x40 (conf. 100)");
    QTest::keyClick(lines, Qt::Key_End);
    EXPECT_EQ(Child<QLineEdit>(w, "Text700")->text(), "Trasporto");
    Type(w, "Text700", "Trasporto urgente");
    messages->Answer(6);
    Click(w, "XPButton209");  // "Varia riga"
    EXPECT_EQ(lines->topLevelItem(1)->text(0).trimmed(), "Trasporto urgente");
    EXPECT_EQ(lines->topLevelItem(0)->text(0).trimmed(), "Viti autofilettanti 4x40 (conf. 100)");
    // A line the row check refuses is told through the program's messages
    // (scripted here like every other) and changes nothing.
    QTest::keyClick(lines, Qt::Key_End);
    Type(w, "Text700", "");
    messages->Clear();
    messages->Answer(6);
    Click(w, "XPButton209");  // "Varia riga"
    ASSERT_EQ(messages->Count(), 2) << messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(messages->Last().style, MsgWarning);
    EXPECT_FALSE(messages->Last().text.isEmpty());
    EXPECT_EQ(lines->topLevelItem(1)->text(0).trimmed(), "Trasporto urgente");

    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(5);
    messages->Answer(6);
    Click(w, "XPButton2013");  // "Carica riepilogo": one row per rate
    auto* summary = Child<QTreeWidget>(w, "XPLV6");
    ASSERT_EQ(summary->topLevelItemCount(), 2);
    summary->setFocus(Qt::TabFocusReason);
    QTest::keyClick(summary, Qt::Key_End);
    EXPECT_EQ(Child<QLineEdit>(w, "Text800")->text(), summary->topLevelItem(1)->text(0).trimmed());
    QTest::keyClick(summary, Qt::Key_Home);
    EXPECT_EQ(Child<QLineEdit>(w, "Text800")->text(), summary->topLevelItem(0)->text(0).trimmed());
    EXPECT_NE(summary->topLevelItem(0)->text(0), summary->topLevelItem(1)->text(0));
}

// Code 22 re-rated in the table after the invoice was registered: the
// e-invoice made from it carries the rate it was registered at.
TEST_F(EInvoiceWindowTest, TheLinesTakeTheRateTheInvoiceWasRegisteredAt)
{
    RegisterInvoice();
    if (HasFatalFailure()) return;
    bool rerated = false;
    for (auto [key, vat] : Rows<VatCodeRecord>("civa")) {
        if (vat.Code != "22") continue;
        vat.Rate = 24;
        Put("civa", key, vat);
        rerated = true;
    }
    ASSERT_TRUE(rerated);
    const std::optional<RegisteredInvoice> found = FindRegisteredInvoice(false, 12, 2);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->lines.size(), 2);
    for (const EInvoiceLine& l : found->lines) EXPECT_EQ(l.VatRate, "22,00");
}

TEST_F(EInvoiceWindowTest, AFailedLookUpLeavesItsFieldsEmpty)
{
    RegisterInvoice();
    if (HasFatalFailure()) return;
    // The invoice now names a customer, an article and a VAT code that are
    // not stored.
    auto docs = Rows<DocumentRecord>("xx");
    ASSERT_EQ(docs.size(), 1u);
    auto [key, doc] = *docs.begin();
    doc.AccountCode = "09999";
    doc.LineCodes[1] = "ZZ";
    doc.LineVatCodes[1] = "77";
    Put("xx", key, doc);

    const std::optional<RegisteredInvoice> found = FindRegisteredInvoice(false, 12, 2);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->customerFound);
    EXPECT_TRUE(found->customer.Name.isEmpty());
    ASSERT_EQ(found->lines.size(), 2);
    EXPECT_TRUE(found->lines[0].Unit.isEmpty());
    EXPECT_TRUE(found->lines[0].VatRate.isEmpty());
    EXPECT_EQ(found->lines[1].VatRate, "22,00");  // the next line reads its own code
    EXPECT_FALSE(FindRegisteredInvoice(true, 12, 2));  // no credit note 12
    EXPECT_FALSE(FindRegisteredInvoice(false, 0, 2));

    // In the window the customer fields are emptied, never left or filled
    // with another customer's data.
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    Child<QTabWidget>(w, "TabPro1")->setCurrentIndex(1);
    Child<QLineEdit>(w, "Text201")->setText("CLIENTE PRECEDENTE");
    messages->Clear();
    Type(w, "Text1n", "12");
    QTest::keyClick(Child<QLineEdit>(w, "Text1n"), Qt::Key_Tab);
    EXPECT_TRUE(messages->Contains("Non è stato trovato nel piano dei conti il nominativo corrispondente"));
    EXPECT_TRUE(Child<QLineEdit>(w, "Text201")->text().isEmpty());
    EXPECT_EQ(Child<QLineEdit>(w, "Text210")->text(), "10/03/2024");
}

TEST_F(EInvoiceWindowTest, TheChooserHandsTheSetBack)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    EInvoiceData d = einvoice_test::OneRateInvoice();
    d.Document.Number = 3;
    ASSERT_TRUE(SaveEInvoiceSet(d, FATTELETTR::SavedSetFolder()));
    d.Document.Number = 12;
    d.Lines << d.Lines[0];
    ASSERT_TRUE(SaveEInvoiceSet(d, FATTELETTR::SavedSetFolder()));

    // "Apri": the chooser lists 000003 and 000012 with the first chosen; the
    // second is taken with "OK", and confirmed.
    QStringList listed;
    QTimer::singleShot(300, [&listed] {
        auto* chooser = qobject_cast<ELAPRI*>(Dispatcher::Instance(QStringLiteral("ELAPRI")));
        if (!chooser) return;
        listed = chooser->keys();
        auto* list = chooser->findChild<QListWidget*>("List1");
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(1);
        QTest::mouseClick(chooser->findChild<QPushButton*>("command51"), Qt::LeftButton);
    });
    messages->Answer(6);
    QTest::mouseClick(Child<QPushButton>(w, "command51"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(listed, (QStringList{"000003", "000012"}));
    EXPECT_EQ(Child<QLineEdit>(w, "Text1n")->text(), "12");
    EXPECT_EQ(Child<QTreeWidget>(w, "XPLV4")->topLevelItemCount(), 2);
    EXPECT_TRUE(messages->Contains(
        "I dati salvati saranno caricati al posto di quelli eventualmente già visualizzati. Confermare l'operazione ?"));

    // "Annulla" changes nothing and asks nothing.
    messages->Clear();
    QTimer::singleShot(300, [] {
        if (auto* chooser = Dispatcher::Instance(QStringLiteral("ELAPRI")))
            QTest::mouseClick(chooser->findChild<QPushButton*>("command52"), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(w, "command51"), Qt::LeftButton);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(Child<QTreeWidget>(w, "XPLV4")->topLevelItemCount(), 2);
}

// A save killed once its switch had begun, whose completion is then blocked
// (a file's name taken by a folder): "Apri" says why the data were not
// loaded and leaves the window as it was, instead of loading some files of
// each save.
namespace {

// The invoice of one line numbered 12, saved in the window's folder.
EInvoiceData SavedInvoiceTwelve()
{
    EInvoiceData d = einvoice_test::OneRateInvoice();
    d.Document.Number = 12;
    EXPECT_TRUE(SaveEInvoiceSet(d, FATTELETTR::SavedSetFolder()));
    return d;
}

}  // namespace

TEST_F(EInvoiceWindowTest, AReopenThatCannotCompleteAKilledSaveSaysSo)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    const QString folder = FATTELETTR::SavedSetFolder();
    const EInvoiceData d = SavedInvoiceTwelve();
    // The step at which the first file of the set takes its name.
    int firstRename = 0, steps = 0;
    SetWholeFileStepHook([&](const char* step, const QString&) {
        ++steps;
        if (QByteArray(step) == "rename" && firstRename == 0) firstRename = steps + 1;  // after the journal's
    });
    ASSERT_TRUE(SaveEInvoiceSet(d, folder));
    SetWholeFileStepHook({});
    EInvoiceData later = d;
    later.Lines << d.Lines[0];
    ASSERT_TRUE(testsupport::KilledAtStep(firstRename, [&] { SaveEInvoiceSet(later, folder); }));
    ASSERT_TRUE(QFile::remove(folder + "/SP1000012.dat"));
    ASSERT_TRUE(QDir(folder).mkdir("SP1000012.dat"));

    Type(w, "Text1n", "7");
    messages->Clear();
    messages->Answer(6);
    w->LoadSavedSet("000012");
    EXPECT_TRUE(messages->Last().text.startsWith("I dati salvati non sono stati caricati: ")) << messages->Last().text.toStdString();
    EXPECT_TRUE(messages->Last().text.contains("SP1000012.dat"));
    EXPECT_EQ(Child<QLineEdit>(w, "Text1n")->text(), "7");

    // The name free again: the reopen completes the new set and loads it.
    ASSERT_TRUE(QDir(folder).rmdir("SP1000012.dat"));
    messages->Clear();
    messages->Answer(6);
    w->LoadSavedSet("000012");
    EXPECT_EQ(Child<QLineEdit>(w, "Text1n")->text(), "12");
    EXPECT_EQ(Child<QTreeWidget>(w, "XPLV4")->topLevelItemCount(), 2);
}

// A journal planted beside a saved set, naming a file outside it: the
// reopen loads the earlier set as it stands, says which file is damaged,
// and the file outside stays where it was.
TEST_F(EInvoiceWindowTest, AReopenBesideADamagedJournalLoadsTheEarlierSetAndSaysSo)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    const QString folder = FATTELETTR::SavedSetFolder();
    SavedInvoiceTwelve();
    ASSERT_TRUE(testsupport::PlantFile(folder + "/../fuori.dat", "fuori"));
    ASSERT_TRUE(testsupport::PlantFile(folder + "/.SPG1000012.spg.journal",
                                       testsupport::JournalWith({{"../fuori.dat", "SP1000012.dat"}})));

    messages->Clear();
    messages->Answer(6);
    w->LoadSavedSet("000012");
    bool told = false;
    for (const auto& m : messages->All())
        told = told || (m.text.contains(".SPG1000012.spg.journal") && m.text.contains("danneggiato"));
    EXPECT_TRUE(told) << messages->Last().text.toStdString();
    EXPECT_EQ(Child<QLineEdit>(w, "Text1n")->text(), "12");
    EXPECT_EQ(Child<QTreeWidget>(w, "XPLV4")->topLevelItemCount(), 1);
    QFile outside(folder + "/../fuori.dat");
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), "fuori");
}

// "Soggetto emittente:" starts empty and the file then has no issuer; a
// value that only the schema refuses stops the generation with the field's
// name, and the file written before stays as it was.
TEST_F(EInvoiceWindowTest, IssuerOnlyWhenChosenAndTheSchemaCheckStopsTheFile)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    auto* issuer = Child<QComboBox>(w, "Combo13");
    EXPECT_EQ(issuer->currentText(), QString());
    EXPECT_EQ(issuer->count(), 3);
    w->setInvoiceData(einvoice_test::OneRateInvoice());
    Type(w, "Text990", "1");
    messages->Clear();
    ASSERT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
    QFile file(w->writtenFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    EXPECT_FALSE(written.contains("SoggettoEmittente"));
    Choose(w, "Combo13", "TZ");
    ASSERT_TRUE(w->GenerateFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<SoggettoEmittente>TZ</SoggettoEmittente>"));
    file.close();
    issuer->setCurrentIndex(0);
    ASSERT_TRUE(w->GenerateFile());

    // A share capital of twelve digits: the window takes it, the schema does not.
    EInvoiceData d = w->invoiceData();
    d.Seller.ReaNumber = "123456";
    d.Seller.ReaOffice = "FC";
    d.Seller.LiquidationEntry = "LN società non in liquidazione";
    d.Seller.ShareCapital = "999999999999,00";
    w->setInvoiceData(d);
    messages->Clear();
    EXPECT_FALSE(w->GenerateFile());
    EXPECT_FALSE(messages->Contains("Operazione effettuata"));
    EXPECT_TRUE(messages->Last().text.startsWith("Il file non è stato scritto: Il file non rispetta lo schema "
                                                 "FatturaPA 1.2.3. Iscrizione REA, capitale sociale: il valore "
                                                 "\"999999999999.00\" non ha la forma richiesta"))
        << messages->Last().text.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), written);
}

// The window opens on its guide, and on a 1280 x 800 screen every tab caption
// stands whole in sight, without eliding and without scrolling: the ten tabs
// stand on rows of their own.
TEST_F(EInvoiceWindowTest, OpensOnTheGuideWithEveryCaptionReadable)
{
    main->resize(1280, 800);
    QCoreApplication::processEvents();
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    auto* tabs = Child<QTabWidget>(w, "TabPro1");
    auto* rows = w->findChild<TabRows*>("TabPro1Rows");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 9);
    EXPECT_EQ(tabs->tabText(9), "Guida");
    // The window and its frame fit the main window's area.
    QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
    const QWidget* space = frame->parentWidget() ? frame->parentWidget() : frame;
    EXPECT_LE(frame->width(), space->width());
    EXPECT_GE(frame->x(), 0);
    EXPECT_LE(frame->x() + frame->width(), space->width());
    EXPECT_FALSE(tabs->tabBar()->isVisible());  // no single row to scroll
    EXPECT_GE(rows->rowCount(), 2);
    std::vector<QRect> seen;
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect r = rows->tabRect(i);
        EXPECT_TRUE(rows->rect().contains(r)) << i;
        EXPECT_TRUE(w->rect().contains(QRect(rows->mapTo(w, r.topLeft()), r.size()))) << i;
        EXPECT_GE(r.width(), rows->fontMetrics().horizontalAdvance(tabs->tabText(i))) << i;
        for (const QRect& other : seen) EXPECT_FALSE(r.intersects(other)) << i;
        seen.push_back(r);
    }
    // The pages where the operator types stand whole, with no scrolling: the
    // buttons under the fields of a line ("Inserisci", "Varia riga") in sight.
    // Only the order, contract and agreement lists run longer.
    for (int i = 0; i < tabs->count(); ++i) {
        if (i == 3) continue;
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        auto* area = qobject_cast<QScrollArea*>(tabs->widget(i));
        ASSERT_NE(area, nullptr) << i;
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << tabs->tabText(i).toStdString();
    }
    // A click on a tab shows its page.
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->tabRect(0).center());
    EXPECT_EQ(tabs->currentIndex(), 0);
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->tabRect(5).center());
    EXPECT_EQ(tabs->currentIndex(), 5);
}

// The ten pages by keys alone: Ctrl+PageDown and Ctrl+PageUp from a field,
// Tab from "Annulla" (the control before the tabs, Tab going round) to the
// rows of tabs and the arrows there. A date that does not exist keeps its
// page and the focus; a good one lets the key through.
TEST_F(EInvoiceWindowTest, PagesByKeys)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    auto* tabs = Child<QTabWidget>(w, "TabPro1");
    ASSERT_EQ(tabs->focusProxy(), w->findChild<TabRows*>("TabPro1Rows"));
    testsupport::ExpectPageKeysTurnThePages(tabs, Child<QLineEdit>(w, "text3"));
    testsupport::ExpectTabReachesTheTabs(tabs, Child<QWidget>(w, "command2"), 0);

    auto* date = Child<DateField>(w, "Text210");
    ASSERT_EQ(testsupport::PageOf(tabs, date), 1);
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
        SCOPED_TRACE(key);
        tabs->setCurrentIndex(1);
        date->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        date->setValue("31/02/2024");
        messages->Clear();
        testsupport::KeyToFocus(key, Qt::ControlModifier);
        EXPECT_EQ(messages->Count(), 1);
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_EQ(QApplication::focusWidget(), date);
        EXPECT_EQ(date->value(), "31/02/2024");
    }
    date->setValue("15/03/2024");
    messages->Clear();
    testsupport::KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(tabs->currentIndex(), 2);
}

// Fees of 1000,00 with INPS at 4 % and a 20 % withholding, typed in the
// window: "Carica riepilogo" puts the contribution into the 22 % row
// (1040,00 / 228,80), "Totale fattura:" counts it once (1068,80) and the
// payment proposed from it asks no more; with split payment it asks the total
// less the VAT. Leaving "Imponibile" puts rate x taxable into "Imposta".
TEST_F(EInvoiceWindowTest, FundWithholdingSplitPaymentAndTheSummaryVat)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    auto* tabs = Child<QTabWidget>(w, "TabPro1");

    tabs->setCurrentIndex(2);
    Type(w, "Text700", "Consulenza tecnica");
    Type(w, "Text702", "2,5");
    Type(w, "Text703", "3,99");
    QTest::keyClick(Child<QLineEdit>(w, "Text703"), Qt::Key_Tab);
    EXPECT_EQ(Child<QLineEdit>(w, "Text705")->text(), "9,98");  // 9,975 half up
    Type(w, "Text702", "1");
    Type(w, "Text703", "1000");
    QTest::keyClick(Child<QLineEdit>(w, "Text703"), Qt::Key_Tab);
    EXPECT_EQ(Child<QLineEdit>(w, "Text705")->text(), "1000,00");
    Type(w, "Text706", "22");
    Child<QCheckBox>(w, "Check7")->click();
    Click(w, "XPButton208");
    ASSERT_EQ(Child<QTreeWidget>(w, "XPLV4")->topLevelItemCount(), 1);

    tabs->setCurrentIndex(4);
    Child<QCheckBox>(w, "Check3")->click();
    Choose(w, "Combo5", "RT01");
    Type(w, "Text300", "200");
    Type(w, "text301", "20");
    Type(w, "Text302", "A");
    Child<QCheckBox>(w, "Check5")->click();
    Choose(w, "Combo6", "TC22");
    Type(w, "Text320", "4");
    Type(w, "Text322", "1000");
    Type(w, "Text323", "22");
    Type(w, "Text321", "40");
    QTest::keyClick(Child<QLineEdit>(w, "Text321"), Qt::Key_Tab);
    EXPECT_EQ(Child<QLineEdit>(w, "Text963")->text(), "40,00");
    EXPECT_EQ(Child<QLineEdit>(w, "Text964")->text(), "8,80");

    tabs->setCurrentIndex(5);
    Click(w, "XPButton2013");  // "Carica riepilogo"
    auto* summary = Child<QTreeWidget>(w, "XPLV6");
    ASSERT_EQ(summary->topLevelItemCount(), 1);
    EXPECT_EQ(summary->topLevelItem(0)->text(3), "1040,00");
    EXPECT_EQ(summary->topLevelItem(0)->text(4), "228,80");
    EXPECT_EQ(Child<QLineEdit>(w, "Text960")->text(), "1040,00");
    EXPECT_EQ(Child<QLineEdit>(w, "Text961")->text(), "228,80");
    EXPECT_EQ(Child<QLineEdit>(w, "Text965")->text(), "200,00");
    EXPECT_EQ(Child<QLineEdit>(w, "Text966")->text(), "1068,80");

    tabs->setCurrentIndex(6);
    EXPECT_EQ(Child<QLineEdit>(w, "Text854")->text(), "1068,80");

    // Split payment: the customer pays the total less the VAT.
    tabs->setCurrentIndex(1);
    auto* chargeability = Child<QComboBox>(w, "Combo14");
    EXPECT_EQ(chargeability->currentText(), "I immediata");
    QStringList codes;
    for (int i = 0; i < chargeability->count(); ++i) codes << EntryCode(chargeability->itemText(i));
    EXPECT_EQ(codes, (QStringList{"I", "D", "S"}));
    Choose(w, "Combo14", "S");
    Child<QLineEdit>(w, "Text854")->clear();
    tabs->setCurrentIndex(6);
    EXPECT_EQ(Child<QLineEdit>(w, "Text854")->text(), "840,00");
    Click(w, "XPButton2016");
    ASSERT_EQ(Child<QTreeWidget>(w, "XPLV7")->topLevelItemCount(), 1);
    EXPECT_EQ(Child<QTreeWidget>(w, "XPLV7")->topLevelItem(0)->text(5), "840,00");
    tabs->setCurrentIndex(5);
    tabs->setCurrentIndex(6);
    EXPECT_TRUE(Child<QLineEdit>(w, "Text854")->text().isEmpty());  // nothing left to ask

    const EInvoiceData d = w->invoiceData();
    EXPECT_TRUE(d.Document.SplitPayment);
    EXPECT_FALSE(d.Document.DeferredVat);
    EXPECT_EQ(d.Totals.Invoice, "1068,80");
    QStringList withholdingTypes;
    for (int i = 0; i < Child<QComboBox>(w, "Combo5")->count(); ++i)
        withholdingTypes << EntryCode(Child<QComboBox>(w, "Combo5")->itemText(i));
    EXPECT_EQ(withholdingTypes, (QStringList{"", "RT01", "RT02", "RT03", "RT04", "RT05", "RT06"}));

    // "Imposta" follows "Imponibile" when it is left, whatever it held.
    tabs->setCurrentIndex(5);
    Type(w, "Text800", "22");
    Type(w, "Text803", "9,99");
    Type(w, "Text802", "10,01");
    QTest::keyClick(Child<QLineEdit>(w, "Text802"), Qt::Key_Tab);
    EXPECT_EQ(Child<QLineEdit>(w, "Text803")->text(), "2,20");
}

namespace {

// One service of 100,00 at 22 %: total 122,00, of which the administration
// pays the VAT of 22,00 itself under split payment. No payment row yet.
EInvoiceData HundredAtTwentyTwo()
{
    EInvoiceData d = einvoice_test::OneRateInvoice();
    d.Lines = {einvoice_test::Line("Manutenzione impianto", "1,00", "100,00", "100,00", "22,00")};
    d.Summaries = {EInvoiceSummary{"22,00", "", "", "100,00", "22,00", ""}};
    d.Totals.Taxable = "100,00";
    d.Totals.Vat = "22,00";
    d.Totals.Invoice = "122,00";
    d.Payments.clear();
    return d;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int Questions(const ScriptedMessages& messages)
{
    int n = 0;
    for (const ScriptedMessages::Shown& m : messages.All()) n += m.style == 292;
    return n;
}

}  // namespace

// "S" chosen after the tab "Pagamento" proposed the whole total: the proposal
// becomes the total less the VAT, and the file asks the administration 100,00.
TEST_F(EInvoiceWindowTest, SplitPaymentChosenAfterThePaymentTabWasShown)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    auto* tabs = Child<QTabWidget>(w, "TabPro1");
    w->setInvoiceData(HundredAtTwentyTwo());
    tabs->setCurrentIndex(6);
    EXPECT_EQ(Child<QLineEdit>(w, "Text854")->text(), "122,00");
    tabs->setCurrentIndex(1);
    Choose(w, "Combo14", "S");
    tabs->setCurrentIndex(6);
    EXPECT_EQ(Child<QLineEdit>(w, "Text854")->text(), "100,00");
    Choose(w, "Combo12", "MP05");
    Click(w, "XPButton2016");
    auto* rows = Child<QTreeWidget>(w, "XPLV7");
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    EXPECT_EQ(rows->topLevelItem(0)->text(5), "100,00");

    Type(w, "Text990", "1");
    messages->Clear();
    ASSERT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
    EXPECT_EQ(Questions(*messages), 0);
    const QByteArray written = FileBytes(w->writtenFile());
    EXPECT_TRUE(written.contains("<ImportoPagamento>100.00</ImportoPagamento>"));
    EXPECT_TRUE(written.contains("<EsigibilitaIVA>S</EsigibilitaIVA>"));
    EXPECT_EQ(einvoice_test::SchemaErrors(w->writtenFile()), QString());
    EXPECT_EQ(einvoice_test::TotalErrors(w->writtenFile()), QString());
}

// A payment row added as the window proposed it, the only row, follows the
// amount due: split payment, the withholding, the withholding taken off again.
TEST_F(EInvoiceWindowTest, TheProposedPaymentRowFollowsTheAmountDue)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    auto* tabs = Child<QTabWidget>(w, "TabPro1");
    w->setInvoiceData(HundredAtTwentyTwo());
    tabs->setCurrentIndex(6);
    Choose(w, "Combo12", "MP05");
    Click(w, "XPButton2016");
    auto* rows = Child<QTreeWidget>(w, "XPLV7");
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    const auto amount = [rows] { return rows->topLevelItem(0)->text(5); };
    EXPECT_EQ(amount(), "122,00");

    tabs->setCurrentIndex(1);
    Choose(w, "Combo14", "S");
    EXPECT_EQ(amount(), "100,00");
    Choose(w, "Combo14", "I");
    EXPECT_EQ(amount(), "122,00");

    // A withholding of 20,00: the total and the payment less 20,00.
    tabs->setCurrentIndex(4);
    Child<QCheckBox>(w, "Check3")->click();
    Choose(w, "Combo5", "RT02");
    Type(w, "Text300", "20");
    Type(w, "text301", "20");
    Type(w, "Text302", "A");
    EXPECT_EQ(Child<QLineEdit>(w, "Text966")->text(), "102,00");
    EXPECT_EQ(amount(), "102,00");
    tabs->setCurrentIndex(1);
    Choose(w, "Combo14", "S");
    EXPECT_EQ(amount(), "80,00");

    Type(w, "Text990", "1");
    messages->Clear();
    ASSERT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
    EXPECT_EQ(Questions(*messages), 0);
    const QByteArray written = FileBytes(w->writtenFile());
    EXPECT_TRUE(written.contains("<ImportoRitenuta>20.00</ImportoRitenuta>"));
    EXPECT_TRUE(written.contains("<ImportoTotaleDocumento>102.00</ImportoTotaleDocumento>"));
    EXPECT_TRUE(written.contains("<ImportoPagamento>80.00</ImportoPagamento>"));
    EXPECT_EQ(einvoice_test::SchemaErrors(w->writtenFile()), QString());
    EXPECT_EQ(einvoice_test::TotalErrors(w->writtenFile()), QString());

    // The withholding taken off again.
    tabs->setCurrentIndex(4);
    Child<QCheckBox>(w, "Check3")->click();
    EXPECT_EQ(Child<QLineEdit>(w, "Text966")->text(), "122,00");
    EXPECT_EQ(amount(), "100,00");
}

// Instalments typed by the operator stay as typed: when they add up nothing
// is asked; when the amount due moves away from them the generation asks,
// "NO" writes nothing and "SI" writes them. A typed amount in the entry stays.
TEST_F(EInvoiceWindowTest, InstalmentsStayAndAskWhenTheyDoNotAddUp)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    auto* tabs = Child<QTabWidget>(w, "TabPro1");
    w->setInvoiceData(HundredAtTwentyTwo());
    tabs->setCurrentIndex(6);
    Type(w, "Text854", "61,00");
    Click(w, "XPButton2016");
    tabs->setCurrentIndex(5);
    tabs->setCurrentIndex(6);
    EXPECT_EQ(Child<QLineEdit>(w, "Text854")->text(), "61,00");  // what is left
    Click(w, "XPButton2016");
    auto* rows = Child<QTreeWidget>(w, "XPLV7");
    ASSERT_EQ(rows->topLevelItemCount(), 2);

    Type(w, "Text990", "1");
    messages->Clear();
    ASSERT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
    EXPECT_EQ(Questions(*messages), 0);
    const QString path = w->writtenFile();
    const QByteArray first = FileBytes(path);
    EXPECT_EQ(first.count("<ImportoPagamento>61.00</ImportoPagamento>"), 2);

    tabs->setCurrentIndex(1);
    Choose(w, "Combo14", "S");
    EXPECT_EQ(rows->topLevelItem(0)->text(5), "61,00");
    EXPECT_EQ(rows->topLevelItem(1)->text(5), "61,00");

    messages->Clear();
    messages->Answer(7);
    EXPECT_FALSE(w->GenerateFile());
    EXPECT_EQ(Questions(*messages), 1);
    EXPECT_EQ(messages->Last().style, 292);
    EXPECT_EQ(messages->Last().title, "Attenzione");
    EXPECT_EQ(messages->Last().text,
              "Gli importi delle righe di pagamento sommano 122,00, ma l'importo da pagare è 100,00 (totale fattura "
              "meno l'IVA in scissione dei pagamenti). Generare ugualmente il file?");
    EXPECT_FALSE(messages->Contains("Operazione effettuata"));
    EXPECT_EQ(FileBytes(path), first);
    EXPECT_FALSE(Child<QLabel>(w, "LabelXXX")->text().contains("è stato salvato"));

    messages->Clear();
    messages->Answer(6);
    ASSERT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
    const QByteArray second = FileBytes(path);
    EXPECT_EQ(second.count("<ImportoPagamento>61.00</ImportoPagamento>"), 2);
    EXPECT_TRUE(second.contains("<EsigibilitaIVA>S</EsigibilitaIVA>"));

    // An amount typed in the entry is the operator's: it does not follow.
    tabs->setCurrentIndex(6);
    Type(w, "Text854", "50,00");
    tabs->setCurrentIndex(1);
    Choose(w, "Combo14", "I");
    EXPECT_EQ(Child<QLineEdit>(w, "Text854")->text(), "50,00");
}

// A refused generation leaves no "è stato salvato" line of the file before
// under its message: a character beyond the Basic Multilingual Plane named
// whole, the recipient code of customers abroad for an Italian one.
TEST_F(EInvoiceWindowTest, ARefusedGenerationDropsTheSavedLine)
{
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    auto* label = Child<QLabel>(w, "LabelXXX");
    w->setInvoiceData(einvoice_test::OneRateInvoice());
    Type(w, "Text990", "1");
    messages->Clear();
    ASSERT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
    EXPECT_TRUE(label->text().contains("è stato salvato"));

    const QString emoji = QString::fromUtf8("\xF0\x9F\x8D\x95");  // U+1F355
    EInvoiceData d = w->invoiceData();
    d.Customer.Name = QStringLiteral("Pizzeria %1 Roma").arg(emoji);
    w->setInvoiceData(d);
    Type(w, "Text990", "1");
    messages->Clear();
    EXPECT_FALSE(w->GenerateFile());
    EXPECT_EQ(messages->Last().text,
              QStringLiteral("Denominazione del committente: il carattere \"%1\" non è ammesso nel file").arg(emoji));
    EXPECT_FALSE(label->text().contains("è stato salvato")) << label->text().toStdString();
    EXPECT_TRUE(label->text().startsWith("il file sarà salvato nella cartella: ")) << label->text().toStdString();

    Type(w, "Text201", "Pizzeria Roma");
    Type(w, "Text250", "XXXXXXX");
    messages->Clear();
    EXPECT_FALSE(w->GenerateFile());
    EXPECT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->Last().text.startsWith("Codice destinatario: 1.1.4 <CodiceDestinatario> uguale a XXXXXXX"))
        << messages->Last().text.toStdString();
    EXPECT_TRUE(messages->Last().text.endsWith("(codice 00313)"));
    EXPECT_EQ(Child<QTabWidget>(w, "TabPro1")->currentIndex(), 1);
    EXPECT_FALSE(label->text().contains("è stato salvato"));

    Type(w, "Text250", "KRRH6B9");
    messages->Clear();
    ASSERT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
    EXPECT_TRUE(label->text().contains("è stato salvato"));
}

// A file of the saved invoice 12 that is there but is no plain file (a
// FIFO, a link to invoice 13's file, a folder): "Apri" loads the other files
// and names it in a message saying that its data were not loaded, and never
// shows invoice 13's data; "Salva" first asks, naming it, with "NO" as the
// default, and "NO" leaves every file as it was; "SI" saves the invoice
// whole (over a folder the save fails and leaves all as it was).
TEST_F(EInvoiceWindowTest, ASavedFileThatIsNotReadIsNamedAndASaveOverItAsksFirst)
{
    using testsupport::OddFile;
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    const QString folder = FATTELETTR::SavedSetFolder();
    EInvoiceData thirteen = einvoice_test::OneRateInvoice();
    thirteen.Document.Number = 13;
    thirteen.Customer.Name = "Verdi Impianti S.n.c.";
    thirteen.Lines << thirteen.Lines[0];
    ASSERT_TRUE(SaveEInvoiceSet(thirteen, folder));
    const QMap<QString, QByteArray> thirteenFiles = [&] {
        QMap<QString, QByteArray> files;
        for (const QString& name : EInvoiceSaveFiles("000013")) files.insert(name, testsupport::FolderFiles(folder)[name]);
        return files;
    }();
    const QString second = folder + "/SPG2000012.dat";
    const struct {
        const char* name;
        OddFile kind;
    } cases[] = {{"a FIFO", OddFile::Fifo}, {"a link to invoice 13's file", OddFile::Link}, {"a folder", OddFile::Folder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(second);
        SavedInvoiceTwelve();
        ASSERT_TRUE(testsupport::PlantOddFile(second, c.kind, folder + "/SPG2000013.dat"));
        const QMap<QString, QByteArray> planted = testsupport::FolderEntries(folder);

        Type(w, "Text1n", "7");
        messages->Clear();
        messages->Answer(6);
        w->LoadSavedSet("000012");
        const QStringList told = messages->Texts();
        EXPECT_EQ(told.filter("non sono stati caricati").size(), 1) << told.join('\n').toStdString();
        EXPECT_EQ(told.filter("non sono stati caricati").join("").count("SPG2000012.dat"), 1);
        EXPECT_EQ(Child<QTreeWidget>(w, "XPLV4")->topLevelItemCount(), 1);  // the lines' file was read
        EXPECT_NE(Child<QLineEdit>(w, "Text1n")->text(), "13");
        EXPECT_TRUE(Child<QLineEdit>(w, "Text201")->text().isEmpty()) << Child<QLineEdit>(w, "Text201")->text().toStdString();
        EXPECT_EQ(testsupport::FolderEntries(folder), planted) << "after the reopen";

        // "Salva" asks first; the default answer is "NO".
        Type(w, "Text1n", "12");
        messages->Clear();
        EXPECT_FALSE(w->SaveData());
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->All()[0].style, MsgWarningDefaultNo);
        EXPECT_TRUE(messages->All()[0].text.contains("SPG2000012.dat"));
        EXPECT_TRUE(messages->All()[0].text.endsWith("Sovrascrivere ?"));
        EXPECT_EQ(testsupport::FolderEntries(folder), planted) << "after NO";

        messages->Clear();
        messages->Answer(MsgYes);
        const bool saved = w->SaveData();
        if (c.kind == OddFile::Folder) {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(messages->Last().text.startsWith("I dati non sono stati salvati"));
            EXPECT_EQ(testsupport::FolderEntries(folder), planted) << "after a failed save";
            continue;
        }
        EXPECT_TRUE(saved) << messages->Texts().join('\n').toStdString();
        const EInvoiceSavedSet back = LoadEInvoiceSet(folder, "000012");
        EXPECT_EQ(back.unreadFiles, QStringList());
        EXPECT_EQ(back.missingFiles, QStringList());
        EXPECT_EQ(back.data.Document.Number, 12);
        EXPECT_EQ(back.data.Lines.size(), 1);
        for (auto it = thirteenFiles.begin(); it != thirteenFiles.end(); ++it)
            EXPECT_EQ(testsupport::FolderFiles(folder)[it.key()], it.value()) << it.key().toStdString();
    }
    QDir(second).removeRecursively();
}

namespace {

// What a written file says of its amounts, in cents: per rate (the file's
// "22.00") the taxable amount and the VAT of its summary blocks, the
// document total, the withholding and the payments.
struct FileFigures {
    std::map<QString, std::pair<qint64, qint64>> byRate;
    qint64 total = 0;
    qint64 withholding = 0;
    qint64 payments = 0;
    int discountLines = 0;  // lines of kind "SC" with a negative amount
};

qint64 FileCents(const QString& text) { return std::llround(text.toDouble() * 100); }

FileFigures ReadFileFigures(const QString& path)
{
    FileFigures f;
    QXmlStreamReader r(FileBytes(path));
    QString rate, kind;
    qint64 taxable = 0, vat = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView n = r.name();
            if (n == u"DatiRiepilogo") rate.clear(), taxable = vat = 0;
            else if (n == u"DettaglioLinee") kind.clear();
            else if (n == u"AliquotaIVA") rate = r.readElementText();
            else if (n == u"ImponibileImporto") taxable = FileCents(r.readElementText());
            else if (n == u"Imposta") vat = FileCents(r.readElementText());
            else if (n == u"ImportoTotaleDocumento") f.total = FileCents(r.readElementText());
            else if (n == u"ImportoRitenuta") f.withholding = FileCents(r.readElementText());
            else if (n == u"ImportoPagamento") f.payments += FileCents(r.readElementText());
            else if (n == u"TipoCessionePrestazione") kind = r.readElementText();
            else if (n == u"PrezzoTotale" && kind == "SC" && r.readElementText().startsWith('-')) ++f.discountLines;
        } else if (r.isEndElement() && r.name() == u"DatiRiepilogo") {
            f.byRate[rate].first += taxable;
            f.byRate[rate].second += vat;
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    // A rate whose lines add up to nothing (a cent the cash discount took
    // whole) keeps its summary block at 0, as the format asks: nothing at that
    // rate, as registered.
    std::erase_if(f.byRate, [](const auto& rate) { return rate.second == std::pair<qint64, qint64>{0, 0}; });
    return f;
}

// The same figures as the registration stored them.
FileFigures FiguresOfRegistration(const DocumentRecord& r)
{
    FileFigures f;
    qint64 sum = 0;
    for (int s = 0; s < DocumentRecord::kVatSlotCount; ++s) {
        const qint64 taxable = Currency::FromDouble(r.VatSummaryTaxable[size_t(s)]).raw() / 100;
        const qint64 vat = Currency::FromDouble(r.VatSummaryVat[size_t(s)]).raw() / 100;
        if (taxable == 0 && vat == 0) continue;
        auto& row = f.byRate[QString::number(r.VatSummaryRates[size_t(s)], 'f', 2)];
        row.first += taxable;
        row.second += vat;
        sum += taxable + vat;
    }
    f.withholding = r.WithholdingFlag == 1 ? Currency::FromDouble(r.WithholdingTaxAmount).raw() / 100 : 0;
    f.total = sum - f.withholding;
    f.payments = f.total;
    return f;
}

struct RegisteredLine {
    const char* code;
    double quantity;
    double price;
    const char* vat;
    std::int16_t discount1 = 0;
    std::int16_t discount2 = 0;
};

struct RegisteredCase {
    const char* name;
    DocumentKind kind;
    int number;
    std::int16_t cashDiscount;
    bool withholding;
    std::vector<RegisteredLine> lines;
};

}  // namespace

// Every kind of invoice the document issue registers (accompanying invoice,
// credit note) with every cash discount, line discount, rate and withholding
// its window offers: after "Carica dati" and "Carica riepilogo" the file's
// taxable amount and VAT per rate, its withholding, its total and its
// payment are what the registration stored; the file passes the schema and
// the exchange system's total checks. (The document issue offers no pension
// fund and no stamp duty: an invoice registered there has none to carry.)
TEST_F(EInvoiceWindowTest, TheFileOfARegisteredInvoiceCarriesTheRegisteredFigures)
{
    const std::vector<RegisteredCase> cases = {
        {"the 3 % cash discount of 54,90 at 22 %: 53,25 + 11,72 = 64,97", DocumentKind::AccompanyingInvoice, 31, 3,
         false, {{"A1", 1, 54.9, "22"}}},
        {"20 % on two rates, a line discount, an exempt line", DocumentKind::AccompanyingInvoice, 32, 20, false,
         {{"A1", 3, 12.5, "22"}, {"A1", 2, 10, "22", -10}, {"A1", 7, 3.33, "10"}, {"A1", 1, 15.01, "0"}}},
        {"5 % with withholding", DocumentKind::AccompanyingInvoice, 33, 5, true,
         {{"A1", 1, 1000, "22"}, {"A1", 4, 2.49, "22", 5}}},
        {"withholding without a cash discount, two rates", DocumentKind::AccompanyingInvoice, 34, 0, true,
         {{"A1", 1, 100.01, "22"}, {"A1", 3, 9.99, "04"}}},
        {"no cash discount, a surcharge", DocumentKind::AccompanyingInvoice, 35, 0, false,
         {{"A1", 2.5, 3.99, "10", 5}}},
        {"credit note with a 2 % cash discount on two rates", DocumentKind::CreditNote, 36, 2, false,
         {{"A1", 1, 99.99, "22"}, {"A1", 6, 1.15, "04"}}},
        {"credit note with the highest cash discount on one cent", DocumentKind::CreditNote, 37, 20, false,
         {{"A1", 1, 0.07, "22"}, {"A1", 1, 0.01, "10"}}},
    };
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    auto* tabs = Child<QTabWidget>(w, "TabPro1");
    tabs->setCurrentIndex(0);
    Type(w, "text4", "47121");
    Type(w, "text6", "FC");
    for (const RegisteredCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentDraft d = Draft(c.kind, c.number, "ROSSI MARIO SRL");
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const RegisteredLine& l = c.lines[i];
            Line(d, int(i) + 1, l.code, l.quantity, l.price, l.vat);
            d.Lines[i + 1].Discount1 = l.discount1;
            d.Lines[i + 1].Discount2 = l.discount2;
            ComputeLineAmount(d.Lines[i + 1]);
        }
        d.CashDiscountPercent = c.cashDiscount;
        d.Withholding = c.withholding;
        d.WithholdingRate = 20;
        d.Totals.GoodsTotal = GoodsTotalOf(d.Lines);
        ComputeTotals(d.Lines, d.VatTable, c.cashDiscount, c.withholding, 20, d.Totals);
        const DocumentRegistrationResult registered = Register(d);
        ASSERT_TRUE(registered.written) << registered.status;
        std::optional<DocumentRecord> record;
        for (const auto& [key, r] : Documents())
            if ((c.kind == DocumentKind::CreditNote ? r.NumberSlot9 : r.NumberSlot6) ==
                QStringLiteral("%1").arg(c.number, 5, 10, QLatin1Char('0')).toStdString())
                record = r;
        ASSERT_TRUE(record.has_value());

        messages->Answer(6);
        w->NewDocument();
        tabs->setCurrentIndex(1);
        auto* type = Child<QComboBox>(w, "Combo4");
        for (int i = 0; i < type->count(); ++i)
            if (DocumentTypeCode(type->itemText(i)) == (c.kind == DocumentKind::CreditNote ? "TD04" : "TD01"))
                type->setCurrentIndex(i);
        Type(w, "Text1n", QString::number(c.number));
        QTest::keyClick(Child<QLineEdit>(w, "Text1n"), Qt::Key_Tab);
        Type(w, "Text250", "KRRH6B9");
        tabs->setCurrentIndex(2);
        messages->Clear();
        Click(w, "XPButton205");  // "Carica dati"
        EXPECT_TRUE(messages->Texts().join('\n').contains("sconto cassa viene riportato")) << messages->Texts().join('\n').toStdString();
        auto* lines = Child<QTreeWidget>(w, "XPLV4");
        for (int i = 0; i < lines->topLevelItemCount(); ++i)
            if (lines->topLevelItem(i)->text(6) == "0,00")
                lines->topLevelItem(i)->setText(7, EntryForCode(NatureEntries(), "N2.2"));
        if (c.withholding) {
            tabs->setCurrentIndex(4);
            EXPECT_TRUE(Child<QCheckBox>(w, "Check3")->isChecked());
            Choose(w, "Combo5", "RT02");
            Type(w, "Text302", "A");
        }
        tabs->setCurrentIndex(5);
        Click(w, "XPButton2013");  // "Carica riepilogo"
        tabs->setCurrentIndex(6);
        Choose(w, "Combo12", "MP05");
        Click(w, "XPButton2016");  // the payment the window proposes
        tabs->setCurrentIndex(8);
        Type(w, "Text990", "1");
        messages->Clear();
        ASSERT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
        const QString path = w->writtenFile();
        EXPECT_EQ(einvoice_test::SchemaErrors(path), QString());
        EXPECT_EQ(einvoice_test::TotalErrors(path), QString());
        const FileFigures file = ReadFileFigures(path), expected = FiguresOfRegistration(*record);
        EXPECT_EQ(file.byRate, expected.byRate);
        EXPECT_EQ(file.withholding, expected.withholding);
        EXPECT_EQ(file.total, expected.total);
        EXPECT_EQ(file.payments, expected.payments);
        EXPECT_EQ(file.discountLines > 0, c.cashDiscount != 0);
    }
}

// The registered invoice changed in the window after its load: the file is
// not written, and the message names each figure that differs from the
// registration.
TEST_F(EInvoiceWindowTest, AFileThatWouldNotSayWhatWasRegisteredIsNotWritten)
{
    DocumentDraft d = Draft(DocumentKind::AccompanyingInvoice, 41, "ROSSI MARIO SRL");
    Line(d, 1, "A1", 1, 54.9, "22");
    d.CashDiscountPercent = 3;
    d.Totals.GoodsTotal = GoodsTotalOf(d.Lines);
    ComputeTotals(d.Lines, d.VatTable, 3, false, 0, d.Totals);
    ASSERT_TRUE(Register(d).written);
    FATTELETTR* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    auto* tabs = Child<QTabWidget>(w, "TabPro1");
    tabs->setCurrentIndex(0);
    Type(w, "text4", "47121");
    Type(w, "text6", "FC");
    tabs->setCurrentIndex(1);
    Type(w, "Text1n", "41");
    QTest::keyClick(Child<QLineEdit>(w, "Text1n"), Qt::Key_Tab);
    Type(w, "Text250", "KRRH6B9");
    tabs->setCurrentIndex(2);
    Click(w, "XPButton205");  // "Carica dati"
    auto* lines = Child<QTreeWidget>(w, "XPLV4");
    ASSERT_EQ(lines->topLevelItemCount(), 2);
    EXPECT_EQ(lines->topLevelItem(1)->text(0), "Sconto cassa 3%");
    EXPECT_EQ(lines->topLevelItem(1)->text(5), "-1,65");
    EXPECT_EQ(lines->topLevelItem(1)->text(6), "22,00");
    EXPECT_EQ(EntryCode(lines->topLevelItem(1)->text(11)), "SC");

    // The discount line taken out: the summary of the lines is 54,90 / 12,08.
    lines->setCurrentItem(lines->topLevelItem(1));
    messages->Answer(6);
    Click(w, "XPButton206");  // "Elimina riga"
    ASSERT_EQ(lines->topLevelItemCount(), 1);
    tabs->setCurrentIndex(5);
    Click(w, "XPButton2013");  // "Carica riepilogo"
    EXPECT_EQ(Child<QLineEdit>(w, "Text966")->text(), "66,98");
    tabs->setCurrentIndex(6);
    Choose(w, "Combo12", "MP05");
    Click(w, "XPButton2016");
    tabs->setCurrentIndex(8);
    Type(w, "Text990", "1");
    messages->Clear();
    EXPECT_FALSE(w->GenerateFile());
    const QString text = messages->Texts().join('\n');
    EXPECT_TRUE(text.contains("aliquota 22,00: imponibile 54,90 invece di 53,25")) << text.toStdString();
    EXPECT_TRUE(text.contains("aliquota 22,00: IVA 12,08 invece di 11,72")) << text.toStdString();
    EXPECT_TRUE(text.contains("totale fattura 66,98 invece di 64,97")) << text.toStdString();
    EXPECT_TRUE(text.contains("pagamenti 66,98 invece di 64,97")) << text.toStdString();
    EXPECT_EQ(tabs->currentIndex(), 5);  // the summary, where the figures are
    EXPECT_TRUE(w->writtenFile().isEmpty());

    // Loaded again, it is written with the registered figures.
    tabs->setCurrentIndex(2);
    messages->Answer(6);
    Click(w, "XPButton205");
    tabs->setCurrentIndex(5);
    messages->Answer(6);
    Click(w, "XPButton2013");
    EXPECT_EQ(Child<QLineEdit>(w, "Text960")->text(), "53,25");
    EXPECT_EQ(Child<QLineEdit>(w, "Text961")->text(), "11,72");
    EXPECT_EQ(Child<QLineEdit>(w, "Text966")->text(), "64,97");
    EXPECT_EQ(Child<QTreeWidget>(w, "XPLV7")->topLevelItem(0)->text(5), "64,97");  // the proposed row follows
    messages->Clear();
    EXPECT_TRUE(w->GenerateFile()) << messages->Texts().join('\n').toStdString();
}

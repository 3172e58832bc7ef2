// The communication window from its menu key: the fixture year loaded into
// the four lists, the excluded-code conflict, a manual invoice and a manual
// credit note typed with the keyboard, an entry panel row, and the save and
// restore through "Salva" and "Apri".
#include "communication_fixture.h"

#include "archive/ArchiveReads.h"
#include "archive/VatCodeRecord.h"
#include "common/Dates.h"
#include "common/EntryWidgets.h"
#include "common/RunState.h"
#include "common/TabRows.h"
#include "common/WindowSupport.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "vatlists/CommunicationManualWindows.h"
#include "vatlists/CommunicationSaveFiles.h"
#include "vatlists/CommunicationWindow.h"
#include "page_keys.h"
#include "standing_messages.h"
#include "whole_file_steps.h"

#include <QApplication>
#include <QCheckBox>
#include <optional>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QMdiArea>
#include <QTest>
#include <QTreeWidget>

void RegisterCommunicationWindows();

class CommunicationWindowTest : public CommunicationYearTest {
protected:
    void SetUp() override
    {
        CommunicationYearTest::SetUp();
        Open(HandlePc, "pc");
        Open(HandleCiva, "civa");
        const char* codes[] = {"0", "04", "08", "10", "22", "N1", "RC"};
        int slot = 0;
        for (const char* code : codes) {
            VatCodeRecord r;
            r.Code = code;
            ASSERT_EQ(VmxPut(HandleCiva, VatSlotKey(slot++).toStdString(), r, VmxMode::Store), VmxStat::Ok);
        }
        Dispatcher::ClearRegistrations();
        RegisterCommunicationWindows();
        main.reset(new MDIForm1(false));
        main->show();
        ASSERT_TRUE(Dispatcher::Open("e12"));
        w = qobject_cast<ELENCO*>(Dispatcher::Instance("ELENCO"));
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        if (main) main->SetProgramEnd([] {});
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Dispatcher::ClearRegistrations();
        main.reset();
        CommunicationYearTest::TearDown();
    }

    template <class T>
    T* child(QWidget* in, const char* name) const
    {
        T* c = in->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    template <class T>
    T* child(const char* name) const { return child<T>(w, name); }

    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    void showTab(int index)
    {
        child<QTabWidget>("TabPro1")->setCurrentIndex(index);
        QCoreApplication::processEvents();
    }

    QStringList row(const char* list, int at) const
    {
        QTreeWidget* view = child<QTreeWidget>(list);
        QStringList cells;
        if (!view || at >= view->topLevelItemCount()) return cells;
        for (int c = 0; c < view->columnCount(); ++c) cells << view->topLevelItem(at)->text(c);
        return cells;
    }

    int rows(const char* list) const { return child<QTreeWidget>(list)->topLevelItemCount(); }

    // The manual window the button opened, active.
    CommunicationManualWindow* manual(const char* name)
    {
        QCoreApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(name) && top->isVisible()) {
                top->activateWindow();
                QCoreApplication::processEvents();
                return qobject_cast<CommunicationManualWindow*>(top);
            }
        ADD_FAILURE() << name;
        return nullptr;
    }

    void type(QWidget* to, const QString& text) { QTest::keyClicks(to, text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : w, k, m);
    }

    std::unique_ptr<MDIForm1> main;
    ELENCO* w = nullptr;
};

TEST_F(CommunicationWindowTest, OpensOnTheGuideWithTheCompanyAndTheCodes)
{
    EXPECT_EQ(w->windowTitle(), "Comunicazione Operazioni IVA Spesometro (del 2013)");
    EXPECT_EQ(child<QTabWidget>("TabPro1")->currentIndex(), 10);
    EXPECT_TRUE(child<QTabWidget>("TabPro1")->isEnabled());
    EXPECT_EQ(child<QLineEdit>("Text1")->text(), "09999999999");
    EXPECT_EQ(child<QLineEdit>("text3")->text(), "Ditta Prova");
    EXPECT_FALSE(child<QLineEdit>("text500")->isEnabled());
    EXPECT_EQ(child<QComboBox>("Combo1A_1")->count(), 7);
    EXPECT_EQ(child<QComboBox>("ComboY2")->currentIndex(), -1);
    EXPECT_TRUE(child<QLabel>("Label5")->text().endsWith("09999999999-2013.spe"));
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join("|").toStdString();
}

// The label of "10) Generazione file/Stampa" names a path only inside the
// folder of the files: a tax code that cannot name the file (the one the
// generation refuses) gets the words that it is not valid.
TEST_F(CommunicationWindowTest, FileLabelNamesAPathOnlyInsideItsFolder)
{
    const QString invalid = QStringLiteral("Il codice fiscale non è valido (può contenere soltanto lettere e cifre): "
                                           "il file non può essere generato.");
    const struct {
        const char* taxCode;
        QString label;
    } cases[] = {
        {"../../evil", invalid},
        {"AB/CD", invalid},
        {"..", invalid},
        {"RSS.MRA", invalid},
        {"RSS MRA", invalid},
        {"RSSMRA60A01G337X",
         QStringLiteral("Il file sarà salvato nella cartella: ") + DataFolder + "Spesometro/RSSMRA60A01G337X-2013.spe"},
        {" ab12 ", QStringLiteral("Il file sarà salvato nella cartella: ") + DataFolder + "Spesometro/ab12-2013.spe"},
    };
    showTab(0);
    QLineEdit* taxCode = child<QLineEdit>("Text1");
    auto* label = child<QLabel>("Label5");
    for (const auto& c : cases) {
        taxCode->setFocus(Qt::TabFocusReason);
        taxCode->selectAll();
        type(taxCode, QString::fromLatin1(c.taxCode));
        key(Qt::Key_Tab);  // leaving the field refreshes the label
        EXPECT_EQ(label->text().toStdString(), c.label.toStdString()) << c.taxCode;
        EXPECT_FALSE(label->isHidden()) << c.taxCode;
    }
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join("|").toStdString();
}

// The eleven captions stand whole on rows of tabs, without scrolling, at the
// window's own width and at a narrower one; a click on a tab shows its page.
TEST_F(CommunicationWindowTest, EveryTabCaptionIsReadableWithoutScrolling)
{
    auto* tabs = child<QTabWidget>("TabPro1");
    auto* rows = child<TabRows>("TabPro1Rows");
    ASSERT_TRUE(tabs && rows);
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    for (int width : {w->width(), 760}) {
        w->resize(width, w->height());
        QCoreApplication::processEvents();
        EXPECT_GE(rows->rowCount(), 2) << width;
        std::vector<QRect> seen;
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = rows->tabRect(i);
            EXPECT_TRUE(rows->rect().contains(r)) << width << " " << i;
            EXPECT_GE(r.width(), rows->fontMetrics().horizontalAdvance(tabs->tabText(i))) << i;
            EXPECT_GE(r.width(), rows->tabSizeHint(i).width()) << i;
            for (const QRect& other : seen) EXPECT_FALSE(r.intersects(other)) << width << " " << i;
            seen.push_back(r);
        }
    }
    EXPECT_EQ(tabs->tabText(0), "1) Dati contribuente");
    EXPECT_EQ(tabs->tabText(6), "7) Operazioni senza fattura a residenti");
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->tabRect(0).center());
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The chosen tab's row stands next to the page.
    EXPECT_EQ(rows->tabRect(0).bottom(), rows->rect().bottom());
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->tabRect(7).center());
    EXPECT_EQ(tabs->currentIndex(), 7);
    EXPECT_EQ(rows->tabRect(7).bottom(), rows->rect().bottom());
}

// With a background picture on the window the tabs keep their own colour
// (the picture's brush has no colour: they would be drawn black).
TEST_F(CommunicationWindowTest, TabsKeepTheirColourOverABackgroundPicture)
{
    QPixmap picture(32, 32);
    picture.fill(QColor(30, 90, 160));
    const int style = WindowBackgroundStyle;
    WindowBackgroundStyle = 1;
    SetWindowBackgroundPicture(picture);
    ApplyWindowBackground(w);
    WindowBackgroundStyle = style;
    SetWindowBackgroundPicture(QPixmap());
    auto* rows = child<TabRows>("TabPro1Rows");
    ASSERT_NE(rows, nullptr);
    const QImage shown = rows->grab().toImage();
    for (int i : {0, 6}) {
        const QRect r = rows->tabRect(i);
        const QColor inside = shown.pixelColor(r.left() + 4, r.center().y());
        EXPECT_GT(qGray(inside.rgb()), 40) << i;
    }
}

// "Data dell'impegno" shows nothing until it gets the focus; then its mask.
TEST_F(CommunicationWindowTest, CommitmentDateIsBlankUntilEntered)
{
    auto* date = child<DateField>("text9");
    EXPECT_EQ(date->displayText(), "");
    EXPECT_EQ(date->value(), "");
    EXPECT_EQ(child<DateField>("text502")->displayText(), "__/__/____");
    showTab(0);
    date->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(date->displayText(), "__/__/____");
    type(date, "15042013");
    EXPECT_EQ(date->value(), "15/04/2013");
}

// A click into an empty date field, past its blanks, and the digits typed
// fill the date from the day on: the field blank until entered, and a
// masked one from the start. A click past the end of a date typed selects
// it, to be typed over.
TEST_F(CommunicationWindowTest, DigitsTypedAfterAClickPastTheBlanksFillTheDate)
{
    showTab(0);
    auto* commitment = child<DateField>("text9");
    QTest::mouseClick(commitment, Qt::LeftButton, {}, QPoint(commitment->width() - 8, commitment->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(commitment->hasFocus());
    type(commitment, "15042013");
    EXPECT_EQ(commitment->value(), "15/04/2013");
    // Clicked again past its end, the date is typed over; clicked on the
    // month, the month.
    QTest::mouseClick(commitment, Qt::LeftButton, {}, QPoint(commitment->width() - 8, commitment->height() / 2));
    type(commitment, "20052013");
    EXPECT_EQ(commitment->value(), "20/05/2013");
    // (the text stands a few pixels in from the frame)
    const int month = 4 + commitment->fontMetrics().horizontalAdvance(QStringLiteral("20/")) + 1;
    QTest::mouseClick(commitment, Qt::LeftButton, {}, QPoint(month, commitment->height() / 2));
    type(commitment, "06");
    EXPECT_EQ(commitment->value(), "20/06/2013");

    auto* birth = child<DateField>("text502");
    birth->setEnabled(true);
    QTest::mouseClick(birth, Qt::LeftButton, {}, QPoint(birth->width() - 8, birth->height() / 2));
    type(birth, "01021970");
    EXPECT_EQ(birth->value(), "01/02/1970");
}

// On a 1024 x 720 screen (the main window's frame takes some 24 pixels of
// it) the window stands whole in the main window: its buttons are not
// hidden under the status line.
TEST_F(CommunicationWindowTest, FitsTheMainWindowOnASmallScreen)
{
    main->resize(1024, 696);
    QCoreApplication::processEvents();
    QWidget* frame = w->parentWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_LE(frame->height(), main->mdiArea()->viewport()->height());
    EXPECT_LE(frame->width(), main->mdiArea()->viewport()->width());
}

// The manual-row windows are wide enough for their whole caption.
TEST_F(CommunicationWindowTest, ManualRowWindowsShowTheirWholeCaption)
{
    const struct { int tab; const char* button; const char* window; const char* caption; } cases[] = {
        {2, "command3", "ELENCO2", "Inserimento manuale nell'elenco fatture emesse"},
        {3, "command11", "ELENCO3", "Inserimento manuale nell'elenco fatture ricevute"},
        {4, "XPButton206", "ELENCO2CC", "Inserimento manuale nell'elenco note variazione emesse"},
        {5, "XPButton203", "ELENCO3CA", "Inserimento manuale nell'elenco note variazione ricevute"},
    };
    for (const auto& c : cases) {
        showTab(c.tab);
        click(c.button);
        CommunicationManualWindow* m = manual(c.window);
        ASSERT_NE(m, nullptr) << c.window;
        EXPECT_EQ(m->windowTitle(), QString::fromUtf8(c.caption));
        QFont bold = m->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        EXPECT_GE(m->width(), metrics.horizontalAdvance(m->windowTitle()) + 3 * metrics.height()) << c.window;
        m->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(CommunicationWindowTest, LoadsTheFixtureYearIntoTheFourLists)
{
    child<QComboBox>("Combo1A_1")->setCurrentText("08");
    child<QComboBox>("ComboX2")->setCurrentText("N1");
    child<QComboBox>("ComboY1")->setCurrentText("RC");
    showTab(2);
    click("command2");
    ASSERT_EQ(rows("XPLV1"), 6);
    EXPECT_EQ(row("XPLV1", 0).mid(0, 9),
              QStringList({"Rossi & Figli", "01234567890", "", "10/03/2013", "1", "1250", "275", "", ""}));
    EXPECT_EQ(row("XPLV1", 2)[5], "171");
    EXPECT_EQ(w->communicationData().fe[0].name, "Rossi && Figli");  // kept doubled, shown as typed
    EXPECT_EQ(child<QTreeWidget>("XPLV1")->topLevelItem(0)->textAlignment(5) & Qt::AlignRight, Qt::AlignRight);
    EXPECT_TRUE(messages->Contains(QString::fromUtf8(
        "Risulta una fatture marcata con iva non esposta, ma l'importo dell'iva non è zero.")));

    showTab(4);
    click("XPButton204");
    ASSERT_EQ(rows("XPLV2"), 1);
    EXPECT_EQ(row("XPLV2", 0)[5], "-1000");

    showTab(3);
    click("command10");
    ASSERT_EQ(rows("FXPLV1"), 2);
    EXPECT_EQ(row("FXPLV1", 1)[6], "X");
    EXPECT_TRUE(messages->Contains(QString::fromUtf8(
        "Risulta una fatture marcata sia come reverse charge, sia come autofattura. Non è ammesso.")));
    showTab(5);
    click("XPButton202");
    EXPECT_EQ(rows("XPLV6"), 2);

    // Loading again asks first; "NO" keeps the rows.
    messages->Clear();
    messages->Answer(MsgNo);
    showTab(2);
    click("command2");
    EXPECT_EQ(messages->Last().text,
              QString::fromUtf8("I dati caricati sostituiranno quelli già presenti. Confermare l'operazione ?"));
    EXPECT_EQ(rows("XPLV1"), 6);

    // An excluded code chosen as a marking code: nothing loaded, the rows stay.
    child<QComboBox>("Combo1A_2")->setCurrentText("RC");
    messages->Answer(MsgYes);
    click("command2");
    EXPECT_TRUE(messages->Last().text.startsWith("Nella scheda parametri iva sono stati inseriti"));
    EXPECT_EQ(rows("XPLV1"), 6);

    const CommunicationData data = w->communicationData();
    EXPECT_EQ(data.fe.size(), 6u);
    EXPECT_EQ(data.codes.excluded[1], "RC");
}

TEST_F(CommunicationWindowTest, ManualRowsTypedWithTheKeyboard)
{
    showTab(2);
    click("command3");
    CommunicationManualWindow* m = manual("ELENCO2");
    ASSERT_NE(m, nullptr);
    QLineEdit* name = child<QLineEdit>(m, "Text1");
    ASSERT_EQ(QApplication::focusWidget(), name);
    type(name, "Ditta Prova");
    key(Qt::Key_Tab);  // the name check ticks "Autofattura"
    EXPECT_TRUE(child<QCheckBox>(m, "Check3")->isChecked());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "text3");
    type(QApplication::focusWidget(), "1003");
    key(Qt::Key_Tab);
    type(QApplication::focusWidget(), "45");
    key(Qt::Key_Tab);
    type(QApplication::focusWidget(), "1.000");
    key(Qt::Key_Tab);
    type(QApplication::focusWidget(), "220");
    key(Qt::Key_I, Qt::AltModifier);
    ASSERT_EQ(rows("XPLV1"), 1);
    EXPECT_EQ(row("XPLV1", 0).mid(0, 11), QStringList({"Ditta Prova", "09999999999", "", "10/03/2013", "45", "1000",
                                                      "220", "", "X", "", "1"}));
    EXPECT_EQ(w->communicationData().fe[0].accountCode, "00104");
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(name->text(), "");

    // Both amounts 0: refused, nothing added.
    type(name, "Mario Bianchi");
    key(Qt::Key_Tab);
    type(QApplication::focusWidget(), "1103");
    key(Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(messages->Last().text, QString::fromUtf8("Non è stato inserito l'imponibile e l'iva"));
    EXPECT_EQ(rows("XPLV1"), 1);
    QTest::mouseClick(child<QPushButton>(m, "command2"), Qt::LeftButton);
    QCoreApplication::processEvents();

    // A credit note with "Nota di credito" ticked and no VAT: "-500" and "0".
    showTab(4);
    w->activateWindow();
    click("XPButton206");
    m = manual("ELENCO2CC");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(child<QCheckBox>(m, "Check1")->isChecked());
    name = child<QLineEdit>(m, "Text1");
    type(name, "Mario Bianchi");
    key(Qt::Key_Tab);
    type(QApplication::focusWidget(), "05052012");
    key(Qt::Key_Tab);
    type(QApplication::focusWidget(), "7");
    key(Qt::Key_Tab);
    type(QApplication::focusWidget(), "500");
    key(Qt::Key_I, Qt::AltModifier);
    ASSERT_EQ(rows("XPLV2"), 1);
    EXPECT_EQ(row("XPLV2", 0).mid(0, 8), QStringList({"Mario Bianchi", " ", "BNCMRA80A01H501U", "05/05/2012", "7",
                                                     "-500", "0", "1"}));
}

TEST_F(CommunicationWindowTest, PanelRowAndSaveRestore)
{
    showTab(6);
    QLineEdit* name = child<QLineEdit>("Text700");
    name->setFocus();
    type(name, "Mario Bianchi");
    key(Qt::Key_Tab);  // the account's tax code
    EXPECT_EQ(child<QLineEdit>("Text702")->text(), "BNCMRA80A01H501U");
    key(Qt::Key_Tab);
    type(QApplication::focusWidget(), "0102");
    key(Qt::Key_Tab);
    type(QApplication::focusWidget(), "5000");
    click("XPButton2013");
    ASSERT_EQ(rows("XPLV7"), 1) << messages->Texts().join("|").toStdString();
    EXPECT_EQ(row("XPLV7", 0).mid(0, 5),
              QStringList({"Mario Bianchi", "BNCMRA80A01H501U", "01/02/2013", "5000", ""}));

    showTab(2);
    click("command2");
    ASSERT_EQ(rows("XPLV1"), 6);
    click("command52");
    EXPECT_EQ(messages->Last().text, "Operazione effettuata");

    // The rows deleted, then restored.
    child<QTreeWidget>("XPLV1")->topLevelItem(1)->setSelected(true);
    child<QTreeWidget>("XPLV1")->topLevelItem(4)->setSelected(true);
    messages->Answer(MsgYes);
    click("command4");
    EXPECT_EQ(rows("XPLV1"), 5);
    EXPECT_EQ(row("XPLV1", 1)[4], "12");  // only the first selected row went
    child<QLineEdit>("text3")->setText("Altro nome");
    messages->Answer(MsgYes);
    click("command51");
    EXPECT_EQ(rows("XPLV1"), 6);
    EXPECT_EQ(rows("XPLV7"), 1);
    EXPECT_EQ(child<QLineEdit>("text3")->text(), "Ditta Prova");
    EXPECT_EQ(w->communicationData().fe[0].accountCode, "00101");

    // A file that cannot be written is told, not reported as saved.
    ASSERT_TRUE(QFile::remove(DataFolder + "SP22013AB.dat"));
    ASSERT_TRUE(QDir(DataFolder).mkdir("SP22013AB.dat"));
    messages->Answer(MsgYes);
    click("command52");
    EXPECT_TRUE(messages->Last().text.startsWith("Impossibile scrivere i dati nei file:"));
    EXPECT_TRUE(messages->Last().text.contains("SP22013AB.dat"));
    ASSERT_TRUE(QDir(DataFolder).rmdir("SP22013AB.dat"));

    // A save killed once its switch had begun, whose completion is then
    // blocked (a file's name taken by a folder): "Apri" says why the data
    // were not loaded and changes nothing; with the name free it restores
    // the new save.
    {
        const CommunicationData saved = w->communicationData();
        int firstRename = 0, steps = 0;
        SetWholeFileStepHook([&](const char* step, const QString&) {
            ++steps;
            if (QByteArray(step) == "rename" && firstRename == 0) firstRename = steps + 1;  // after the journal's
        });
        ASSERT_TRUE(SaveCommunication(saved, {}, DataFolder, WorkingYear, CompanyCode).isEmpty());
        SetWholeFileStepHook({});
        ASSERT_TRUE(testsupport::KilledAtStep(
            firstRename, [&] { SaveCommunication(saved, {}, DataFolder, WorkingYear, CompanyCode); }));
        ASSERT_TRUE(QFile::remove(DataFolder + "SP32013AB.dat"));
        ASSERT_TRUE(QDir(DataFolder).mkdir("SP32013AB.dat"));
        child<QLineEdit>("text3")->setText("Nome a video");
        messages->Answer(MsgYes);
        click("command51");
        EXPECT_TRUE(messages->Last().text.startsWith("I dati salvati non sono stati caricati:"))
            << messages->Last().text.toStdString();
        EXPECT_TRUE(messages->Last().text.contains("SP32013AB.dat"));
        EXPECT_EQ(child<QLineEdit>("text3")->text(), "Nome a video");
        ASSERT_TRUE(QDir(DataFolder).rmdir("SP32013AB.dat"));
        messages->Answer(MsgYes);
        click("command51");
        EXPECT_EQ(child<QLineEdit>("text3")->text(), saved.form.companyName);
        EXPECT_EQ(rows("XPLV1"), static_cast<int>(saved.fe.size()));
    }

    // Letters typed into the VAT number are dropped.
    showTab(0);
    QLineEdit* vat = child<QLineEdit>("text2");
    vat->clear();
    vat->setFocus();
    type(vat, "12a3");
    EXPECT_EQ(vat->text(), "123");

    // Saving again over the data this window restored asks nothing: what it
    // changed goes over the save as stored now.
    const int shown = messages->Count();
    click("command52");
    EXPECT_EQ(messages->Count(), shown + 1);
    EXPECT_EQ(messages->Last().text, "Operazione effettuata");
    EXPECT_EQ(RestoreCommunication(w->communicationData(), w->offeredVatCodes(), DataFolder, WorkingYear, CompanyCode)
                  .form.vatNumber,
              "123");
}

// A file of the save that is there but is no plain file (a FIFO, a link to
// another company's file): "Apri" restores the other files and names it in a
// message saying that its data were not loaded, never loading the other
// company's rows; "Salva" first asks, naming it, with "NO" as the default,
// and "NO" leaves every file as it was; "SI" saves whole.
TEST_F(CommunicationWindowTest, ASavedFileThatIsNotReadIsNamedAndASaveOverItAsksFirst)
{
    using testsupport::OddFile;
    showTab(2);
    click("command2");
    ASSERT_EQ(rows("XPLV1"), 6);
    const CommunicationData saved = w->communicationData();
    CommunicationData other;
    other.form.companyName = "Altra ditta";
    other.fe.resize(1);
    other.fe[0].name = "Cliente di un'altra ditta";
    ASSERT_EQ(SaveCommunication(other, {}, DataFolder, WorkingYear, "ZZ"), QString());
    const QString first = DataFolder + "SP12013AB.dat";
    const auto saveFiles = [&] {
        QMap<QString, QByteArray> files = testsupport::FolderEntries(DataFolder);
        for (auto it = files.begin(); it != files.end();)
            it = it.key().contains("2013AB.dat") || it.key().contains("2013ZZ.dat") ? std::next(it) : files.erase(it);
        return files;
    };
    const struct {
        const char* name;
        OddFile kind;
    } cases[] = {{"a FIFO", OddFile::Fifo}, {"a link to another company's file", OddFile::Link}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(first);
        ASSERT_EQ(SaveCommunication(saved, {}, DataFolder, WorkingYear, CompanyCode), QString());
        ASSERT_TRUE(testsupport::PlantOddFile(first, c.kind, DataFolder + "SP12013ZZ.dat"));
        const QMap<QString, QByteArray> planted = saveFiles();

        child<QLineEdit>("text3")->setText("Nome a video");
        messages->Clear();
        messages->Answer(MsgYes);
        click("command51");
        const QStringList told = messages->Texts();
        EXPECT_EQ(told.filter("non sono stati caricati").size(), 1) << told.join('\n').toStdString();
        EXPECT_EQ(told.filter("non sono stati caricati").join("").count("SP12013AB.dat"), 1);
        EXPECT_EQ(child<QLineEdit>("text3")->text(), saved.form.companyName);  // the form file was read
        EXPECT_EQ(rows("XPLV1"), 0);
        EXPECT_EQ(saveFiles(), planted) << "after the restore";

        messages->Clear();
        click("command52");
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->All()[0].style, MsgWarningDefaultNo);
        EXPECT_TRUE(messages->All()[0].text.contains("SP12013AB.dat"));
        EXPECT_TRUE(messages->All()[0].text.endsWith("Sovrascrivere ?"));
        EXPECT_EQ(saveFiles(), planted) << "after NO";

        messages->Clear();
        messages->Answer(MsgYes);
        click("command52");
        EXPECT_EQ(messages->Last().text, "Operazione effettuata");
        QString error;
        QStringList notRead{"x"};
        const CommunicationData back =
            RestoreCommunication(saved, {}, DataFolder, WorkingYear, CompanyCode, &error, nullptr, &notRead);
        EXPECT_EQ(error, QString());
        EXPECT_EQ(notRead, QStringList());
        EXPECT_TRUE(back.fe.empty());
        QString otherError;
        EXPECT_EQ(RestoreCommunication({}, {}, DataFolder, WorkingYear, "ZZ", &otherError).fe.size(), 1u);
    }
}

// A date of tab "1) Dati contribuente" that does not exist, left by a click
// on another tab: one message, the focus back on the date as typed, and the
// tab unchanged (the click used to complete after the message, the refused
// date out of sight). The message answered at once, and standing in front of
// the window as on a desktop.
TEST_F(CommunicationWindowTest, ARefusedDateKeepsItsTabAfterAClickOnAnother)
{
    showTab(0);
    child<QCheckBox>("Check1")->setChecked(true);
    auto* tabs = child<QTabWidget>("TabPro1");
    auto* rows = child<TabRows>("TabPro1Rows");
    ASSERT_NE(rows, nullptr);
    for (const bool standing : {false, true}) {
        for (const char* name : {"Text602", "text9"}) {
            SCOPED_TRACE(std::string(name) + (standing ? ", the message standing" : ", answered at once"));
            showTab(0);
            auto* date = child<DateField>(name);
            ASSERT_TRUE(date->isEnabled());
            date->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            date->setValue(QString());
            date->home(false);
            type(date, "31022013");
            messages->Clear();
            std::optional<testsupport::StandingMessages> desktop;
            const QPoint other = rows->tabRect(2).center();
            if (standing) {
                desktop.emplace();
                testsupport::DesktopClick(*desktop, rows, other);
            } else {
                QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, other);
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(desktop ? desktop->Texts() : messages->Texts(), QStringList{InvalidDateMessage()});
            desktop.reset();
            EXPECT_EQ(tabs->currentIndex(), 0);
            EXPECT_EQ(QApplication::focusWidget(), date);
            EXPECT_EQ(date->value(), "31/02/2013");
            date->setValue(QString());
            messages->Clear();
        }
    }
    // A valid date lets the click through.
    auto* date = child<DateField>("text9");
    date->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    date->home(false);
    type(date, "15042013");
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, rows->tabRect(2).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages->Texts().isEmpty());
    EXPECT_EQ(tabs->currentIndex(), 2);
}

// The eleven pages by keys alone: Ctrl+PageDown and Ctrl+PageUp from a
// field, Tab from "Chiudi" (the control before the tabs, Tab going round) to
// the rows of tabs and the arrows there. A date that does not exist keeps its
// page and the focus, its message answered at once or standing in front of
// the window; a good date lets the key through.
TEST_F(CommunicationWindowTest, PagesByKeys)
{
    auto* tabs = child<QTabWidget>("TabPro1");
    ASSERT_EQ(tabs->focusProxy(), child<TabRows>("TabPro1Rows"));
    testsupport::ExpectPageKeysTurnThePages(tabs, child<QLineEdit>("Text1"));
    testsupport::ExpectTabReachesTheTabs(tabs, child<QWidget>("command1"), 0);

    child<QCheckBox>("Check1")->setChecked(true);
    auto* date = child<DateField>("Text602");
    ASSERT_EQ(testsupport::PageOf(tabs, date), 0);
    for (const bool standing : {false, true}) {
        for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
            SCOPED_TRACE(std::to_string(key) + (standing ? ", the message standing" : ", answered at once"));
            showTab(0);
            ASSERT_TRUE(date->isEnabled());
            date->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            date->setValue("31/02/2013");
            messages->Clear();
            std::optional<testsupport::StandingMessages> desktop;
            if (standing) desktop.emplace();
            testsupport::KeyToFocus(key, Qt::ControlModifier);
            EXPECT_EQ(desktop ? desktop->Texts() : messages->Texts(), QStringList{InvalidDateMessage()});
            desktop.reset();
            EXPECT_EQ(tabs->currentIndex(), 0);
            EXPECT_EQ(QApplication::focusWidget(), date);
            EXPECT_EQ(date->value(), "31/02/2013");
        }
    }
    date->setValue("15/04/1970");
    messages->Clear();
    testsupport::KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_TRUE(messages->Texts().isEmpty());
    EXPECT_EQ(tabs->currentIndex(), 1);
}

// Company data of the current company, and the menu keys of the company and
// year windows.
#include "setup_fixture.h"

#include "admin/CompanyData.h"
#include "admin/CompanyDataWindow.h"
#include "admin/CountersWindow.h"
#include "admin/NewCompanyWindow.h"
#include "admin/NewYearWindow.h"
#include "message_probe.h"
#include "shell/Password.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/ShellParameters.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void RegisterAdminSetupWindows();

using namespace setup;

namespace {

class CompanyDataTest : public SetupTest {
protected:
    std::string FolderName() const override { return "admin-company-data"; }

    void SetUp() override
    {
        SetupTest::SetUp();
        Dispatcher::ClearRegistrations();
        CurrentShellParameters() = ShellParameters{};
        WindowBackgroundStyle = 0;
        main = new MDIForm1(false);
        main->SetProgramEnd([] {});
        main->show();
        main->ShowCompany("2017", "Azienda di prova");

        CompanyRecord ab = RegistryEntry("AB");
        ab.Address = "Via Garibaldi 8";
        ab.City = "";
        ab.VatNumber = "0987654321";
        ab.Password = "SCRAMBLED";
        PutRegistryEntry("AB", ab);
    }

    void TearDown() override
    {
        delete window.data();
        delete main;
        Dispatcher::ClearRegistrations();
        QCoreApplication::processEvents();
        SetupTest::TearDown();
    }

    void Open()
    {
        window = new REGDATI;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(name); }
    void clickOk()
    {
        QTest::mouseClick(window->findChild<QPushButton*>("command1"), Qt::LeftButton);
        // The save runs on the click; the closed window goes on its posted deletion.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString companyLabel() { return main->ShownCompanyName(); }

    MDIForm1* main = nullptr;
    QPointer<REGDATI> window;
};

}  // namespace

// What another workstation saved in the entry after the window read it
// stays where the window left its field alone.
TEST_F(CompanyDataTest, KeepsWhatAnotherWorkstationSavedAfterTheWindowOpened)
{
    Open();
    CompanyRecord elsewhere = RegistryEntry("AB");
    elsewhere.VatNumber = "01234567890";
    PutRegistryEntry("AB", elsewhere);
    field("text3")->setText("Cuneo");
    clickOk();
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
    const CompanyRecord ab = RegistryEntry("AB");
    EXPECT_EQ(ab.VatNumber, "01234567890");
    EXPECT_EQ(ab.City, "Cuneo");
    EXPECT_EQ(ab.Name, "Azienda di prova");
    EXPECT_EQ(ab.Password, "SCRAMBLED");
}

// A field changed both here and on another workstation is asked about once
// (after the registry lock is let go); keeping what is stored writes nothing
// and hands the entry back.
TEST_F(CompanyDataTest, AFieldChangedElsewhereTooIsAskedOnceAndKeptWhole)
{
    const CompanyRecord loaded = RegistryEntry("AB");
    CompanyRecord elsewhere = loaded;
    elsewhere.City = "Torino";
    PutRegistryEntry("AB", elsewhere);
    for (const bool overwrite : {false, true}) {
        int asked = 0;
        CompanyRecord kept;
        const CompanyDataChange outcome = SaveCompanyData(
            loaded, QString::fromStdString(loaded.Name), QString::fromStdString(loaded.Address), "Cuneo",
            QString::fromStdString(loaded.VatNumber),
            [&](const ChangedElsewhere&) {
                ++asked;
                return overwrite;
            },
            &kept);
        EXPECT_EQ(asked, 1) << overwrite;
        if (overwrite) {
            EXPECT_EQ(outcome, CompanyDataChange::Saved);
            EXPECT_EQ(RegistryEntry("AB").City, "Cuneo");
        } else {
            EXPECT_EQ(outcome, CompanyDataChange::Kept);
            EXPECT_EQ(kept, elsewhere);
            EXPECT_EQ(RegistryEntry("AB"), elsewhere);
        }
    }
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
}

namespace {

// Another workstation in the registry: a process of its own, with `dataz`
// opened as the program opens it.
template <class Step>
int OnAnotherRegistryWorkstation(Step step)
{
    auto other = testsupport::Workstation::Fork([step] {
        HandleDataz = 0;
        OpenArchive(HandleDataz, "dataz", 1);
        if (ArchiveStatus != 0) return 2;
        return step() ? 0 : 3;
    });
    return testsupport::ExitCode(other.Wait(std::chrono::seconds(30)));
}

CompanyRecord StoredRegistryEntry(const char* code)
{
    std::string key = code, key2, primary;
    CompanyRecord entry;
    VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, entry);
    return entry;
}

ChangedElsewhereQuestion NoCompanyQuestion()
{
    return [](const ChangedElsewhere& changed) {
        ADD_FAILURE() << "unexpected question: " << changed.fields.join(" | ").toStdString();
        return false;
    };
}

}  // namespace

// The password and the company data changed on two workstations: each
// keeps what the other saved. The password change went over the whole
// record read at the company choice, undoing an address saved meanwhile.
TEST_F(CompanyDataTest, ThePasswordAndTheCompanyDataSavedOnTwoWorkstationsKeepEachOther)
{
    ReadBufferDataz = RegistryEntry("AB");  // as the company choice read it
    ASSERT_EQ(OnAnotherRegistryWorkstation([] {
                  const CompanyRecord loaded = StoredRegistryEntry("AB");
                  return SaveCompanyData(loaded, QString::fromStdString(loaded.Name), "Corso Italia 3",
                                         QString::fromStdString(loaded.City), QString::fromStdString(loaded.VatNumber),
                                         NoCompanyQuestion()) == CompanyDataChange::Saved;
              }),
              0);
    ASSERT_TRUE(StoreCompanyPassword(UnscramblePassword("SCRAMBLED"), ScramblePassword("Nuova1")));
    CompanyRecord ab = RegistryEntry("AB");
    EXPECT_EQ(ab.Address, "Corso Italia 3");
    EXPECT_EQ(QString::fromStdString(ab.Password), StoredFormOf("Nuova1"));
    EXPECT_EQ(ReadBufferDataz, ab);

    // The window open here, the password changed there: the city saved
    // here leaves the other's password.
    Open();
    ASSERT_EQ(OnAnotherRegistryWorkstation([] {
                  ReadBufferDataz = StoredRegistryEntry("AB");
                  return StoreCompanyPassword("Nuova1", ScramblePassword("Altra2"));
              }),
              0);
    field("text3")->setText("Cuneo");
    clickOk();
    ab = RegistryEntry("AB");
    EXPECT_EQ(ab.City, "Cuneo");
    EXPECT_EQ(ab.Address, "Corso Italia 3");
    EXPECT_EQ(QString::fromStdString(ab.Password), StoredFormOf("Altra2"));

    // The password changed on the other workstation since this one read
    // it: the change typed here with the old password is refused and told,
    // never offered to overwrite, and the other's password is in force.
    ReadBufferDataz = ab;
    ASSERT_EQ(OnAnotherRegistryWorkstation([] {
                  ReadBufferDataz = StoredRegistryEntry("AB");
                  return StoreCompanyPassword("Altra2", ScramblePassword("Terza3"));
              }),
              0);
    EXPECT_FALSE(StoreCompanyPassword("Altra2", ScramblePassword("Quarta4")));
    EXPECT_EQ(QString::fromStdString(RegistryEntry("AB").Password), StoredFormOf("Terza3"));
    EXPECT_TRUE(PasswordMatches("Terza3", StoredCompanyPassword()));
    EXPECT_EQ(RegistryEntry("AB").City, "Cuneo");
    EXPECT_EQ(messages.Texts(), QStringList{PasswordChangedElsewhereMessage()});
}

// The street changed on another workstation and the city here: the address
// is one whole, so the save asks naming the other's street, and stores
// either the other's address or this window's, never "Corso Italia 3,
// Cuneo" that nobody typed.
TEST_F(CompanyDataTest, TheStreetChangedElsewhereAndTheCityHereAreAskedAsOneAddress)
{
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "SI" : "NO");
        CompanyRecord start = RegistryEntry("AB");
        start.Address = "Via Garibaldi 8";
        start.City = "Alba";
        PutRegistryEntry("AB", start);
        messages.Clear();
        Open();
        ASSERT_EQ(OnAnotherRegistryWorkstation([] {
                      const CompanyRecord loaded = StoredRegistryEntry("AB");
                      return SaveCompanyData(loaded, QString::fromStdString(loaded.Name), "Corso Italia 3",
                                             QString::fromStdString(loaded.City),
                                             QString::fromStdString(loaded.VatNumber),
                                             NoCompanyQuestion()) == CompanyDataChange::Saved;
                  }),
                  0);
        messages.Answer(overwrite ? MsgYes : MsgNo);
        field("text3")->setText("Cuneo");
        clickOk();
        ASSERT_EQ(messages.Count(), 1) << messages.Texts().join(" | ").toStdString();
        const QString asked = messages.Texts().first();
        EXPECT_TRUE(asked.contains("Indirizzo: Corso Italia 3")) << asked.toStdString();
        const CompanyRecord ab = RegistryEntry("AB");
        if (overwrite) {
            EXPECT_EQ(ab.Address, "Via Garibaldi 8");
            EXPECT_EQ(ab.City, "Cuneo");
        } else {
            EXPECT_EQ(ab.Address, "Corso Italia 3");
            EXPECT_EQ(ab.City, "Alba");
        }
        delete window.data();
    }
}

// The company's entry deleted meanwhile: the message comes once the
// registry's lock is let go, so another workstation saves the data of its
// own company while the message is open (it waited for the operator).
TEST_F(CompanyDataTest, WhileTheMessageOfADeletedEntryIsOpenAnotherWorkstationSavesItsCompany)
{
    CompanyRecord ac = RegistryEntry("AB");
    ac.Name = "Altra azienda";
    ASSERT_EQ(VmxPut(HandleDataz, "AC", ac, VmxMode::Store), 0);
    Open();
    ASSERT_EQ(VmxDelete(HandleDataz, "AB"), 0);
    std::optional<int> otherSaved;
    {
        testsupport::MessageProbe probe([&](const QString&, int) {
            auto other = testsupport::Workstation::Fork([] {
                HandleDataz = 0;
                OpenArchive(HandleDataz, "dataz", 1);
                if (ArchiveStatus != 0) return 2;
                CompanyCode = QStringLiteral("AC");
                const CompanyRecord loaded = StoredRegistryEntry("AC");
                return SaveCompanyData(loaded, QString::fromStdString(loaded.Name), "Via Roma 1",
                                       QString::fromStdString(loaded.City), QString::fromStdString(loaded.VatNumber),
                                       NoCompanyQuestion()) == CompanyDataChange::Saved
                           ? 0
                           : 3;
            });
            otherSaved = testsupport::ExitCode(other.Wait(std::chrono::seconds(30)));
        });
        field("text3")->setText("Cuneo");
        clickOk();
    }
    EXPECT_EQ(otherSaved, 0);
    EXPECT_EQ(messages.Texts(), QStringList{LoadedRecordGoneMessage("l'azienda «Azienda di prova»")});
    EXPECT_EQ(RegistryEntry("AC").Address, "Via Roma 1");
    std::string key = "AB", key2, primary;
    CompanyRecord none;
    EXPECT_EQ(VmxGet(HandleDataz, 0, VmxOp::Find, key, key2, primary, none), VmxStat::NotFound);
}

TEST_F(CompanyDataTest, ShowsAndSavesTheCurrentCompanyKeepingFlagsAndPassword)
{
    Open();
    EXPECT_EQ(window->windowTitle(), "Variazione dati aziendali");
    EXPECT_EQ(field("Text1")->text(), "Azienda di prova");
    EXPECT_EQ(field("text2")->text(), "Via Garibaldi 8");
    EXPECT_EQ(field("text3")->text(), "");
    EXPECT_EQ(field("text4")->text(), "0987654321");
    EXPECT_EQ(window->LoadedCompanyName, "Azienda di prova");

    // The name unchanged: the other fields are written, one of them emptied.
    field("text2")->setText("");
    field("text3")->setText("Cuneo");
    clickOk();
    EXPECT_TRUE(messages.All().empty()) << messages.Texts().join(" | ").toStdString();
    EXPECT_FALSE(window);
    CompanyRecord ab = RegistryEntry("AB");
    EXPECT_EQ(ab.Name, "Azienda di prova");
    EXPECT_EQ(ab.Address, "");
    EXPECT_EQ(ab.City, "Cuneo");
    EXPECT_EQ(ab.Password, "SCRAMBLED");
    EXPECT_EQ(ab.EverUsed, 1);
    EXPECT_EQ(ab.InUse, 1);

    // A new name reaches the registry, its read buffer and the main window.
    Open();
    field("Text1")->setText("Ditta Rossi");
    clickOk();
    EXPECT_EQ(RegistryEntry("AB").Name, "Ditta Rossi");
    EXPECT_EQ(RegistryEntry("AB").Password, "SCRAMBLED");
    EXPECT_EQ(ReadBufferDataz.Name, "Ditta Rossi");
    EXPECT_EQ(companyLabel(), "Ditta Rossi");
}

TEST_F(CompanyDataTest, RefusesABlankNameAndTheNameOfAnotherCompany)
{
    const auto before = ReadAll<CompanyRecord>(DataFolder + "dataz");
    Open();
    const std::pair<const char*, const char*> cases[] = {
        {"   ", "La ragione sociale non è stata inserita"},
        {"Azienda AAAAAAAAA", "Ragione sociale già registrata"},
    };
    for (const auto& [name, message] : cases) {
        messages.Clear();
        field("Text1")->setText(name);
        clickOk();
        ASSERT_EQ(messages.Count(), 1) << name;
        EXPECT_EQ(messages.Last().text, QString::fromUtf8(message));
        EXPECT_EQ(messages.Last().style, 48);
        EXPECT_EQ(messages.Last().title, "Errore");
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(ReadAll<CompanyRecord>(DataFolder + "dataz"), before);
    EXPECT_EQ(companyLabel(), "Azienda di prova");
}

TEST_F(CompanyDataTest, MenuKeysOpenTheWindowsWithTheirRules)
{
    RegisterAdminSetupWindows();
    for (const char* key : {"a2", "a3", "c3a", "sv1"}) EXPECT_TRUE(Dispatcher::IsRegistered(key)) << key;

    // "Dati aziendali" and "Progressivi contabili" open inside the main window.
    ASSERT_TRUE(Dispatcher::Open("a3"));
    auto* regdati = qobject_cast<REGDATI*>(Dispatcher::Instance("REGDATI"));
    ASSERT_TRUE(regdati);
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(regdati->parentWidget()));
    ASSERT_TRUE(Dispatcher::Open("c3a"));
    EXPECT_TRUE(qobject_cast<PROGRES*>(Dispatcher::Instance("PROGRES")));

    // New company and new year refuse while another window is open.
    messages.Clear();
    EXPECT_FALSE(Dispatcher::Open("a2"));
    EXPECT_FALSE(Dispatcher::Open("sv1"));
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.All()[0].text, "Tutte le finestre devono essere chiuse");
    EXPECT_EQ(messages.All()[1].text,
              "Tutte le finestre devono essere chiuse prima di effettuare l'operazione richiesta");
    EXPECT_FALSE(Dispatcher::Instance("APANNO"));
    EXPECT_FALSE(Dispatcher::Instance("APRIAZ"));

    // With the main window alone the new year opens modally.
    main->mdiArea()->closeAllSubWindows();
    ASSERT_TRUE(QTest::qWaitFor([this] { return main->OtherVisibleWindowCount() == 0; }, 10000))
        << main->OtherVisibleWindowCount();
    messages.Clear();
    bool sawModal = false;
    QTimer::singleShot(50, [&] {
        auto* apanno = qobject_cast<APANNO*>(Dispatcher::Instance("APANNO"));
        sawModal = apanno && apanno->isModal();
        if (apanno) QTest::mouseClick(apanno->findChild<QPushButton*>("Command2"), Qt::LeftButton);
    });
    EXPECT_TRUE(Dispatcher::Open("sv1"));
    EXPECT_TRUE(sawModal);
    EXPECT_FALSE(YearArchivesExist("2018", "AB"));
}

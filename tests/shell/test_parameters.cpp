// The parameter record and the parameters window Parges: load and its
// fall-backs, the save checks, the fall-backs and cleared fields of a save,
// the re-read before the write, the file "rr", the payment types, the image
// boxes, the revenue account's type-ahead, the dialogs that choose the
// programs of the desktop and the choice of the data folder on the server.
#include "shell_data_fixture.h"
#include "fake_path.h"
#include "page_keys.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "archive/PosHandOff.h"
#include "common/DirectoryPicker.h"
#include "print/PrintFonts.h"
#include "shell/Installation.h"
#include "shell/ParametersWindow.h"
#include "shell/ShellParameters.h"

namespace {

// Runs the parameters window against a real parameter archive in a test folder: a test stores a
// record, opens the window, works its controls by object name, presses OK and reads back the
// archive, the loaded copy and the file "rr". ParametersTest prepares the record and owns the
// window; messages are captured by the base fixture instead of stopping the run. Other tests call
// SaveParameters() directly, some with a second process as the other workstation, to pin down how
// concurrent changes are merged. The last group replaces the file and folder dialogs with scripted
// ones and checks which choices are accepted.
const char kRevenueMissing[] = "Non risulta registrato il conto al quale imputare i ricavi dall'emissione fatture";

// Base of the window tests. The helpers are public because the table-driven tests call them from
// lambdas through a ParametersTest reference, which C++ would not allow for protected members
// reached from a derived test class.
class ParametersTest : public ShellDataTest {
protected:
    void SetUp() override
    {
        ShellDataTest::SetUp();
        // "Ricambi cliente" starts with the same letters as the two "cc" accounts but has another
        // type, so the type-ahead test can show that it is passed over. "00012" is the number
        // expected once "Ricavi vendite" is saved as the revenue account.
        AddAccount("00001", "Clienti", "m");
        AddAccount("00010", "Ricambi cliente", "c");
        AddAccount("00011", "Ricavi diversi", "cc");
        AddAccount("00012", "Ricavi vendite", "cc");
        // Several values differ on purpose from what a save falls back to: 10 points against 9, 60
        // rows against 65, 7 days against 1, 3 decimals against 2. A fall-back that is applied can
        // thus be told from a value left alone.
        installed.ParametersInitialised = 1;
        installed.RevenueAccountName = "Ricavi vendite";
        installed.PrintFont = "Courier New";
        installed.PrintPointSize = 10;
        installed.PrintPageRows = 60;
        installed.SearchListMaxRows = 20;
        installed.BackupReminderDays = 7;
        installed.UnitPriceDecimals = 3;
        installed.PreviewZoom = "80";
        installed.MailClient = 0;
        installed.WindowBackgroundStyle = 0;
        installed.NotesWindowStyle = 1;
        installed.DocumentImageFormat = 1;
        installed.ShowToolbar = 1;
        installed.ShowStatusBar = 1;
        // Stored before the window exists, so a test that changes nothing can call Open() straight
        // away.
        StoreParameters(installed);
    }

    void TearDown() override
    {
        // The window goes before the base fixture is taken down, so it does not outlive the
        // surroundings it was opened in. Deleting a null pointer is harmless for tests that never
        // opened one.
        delete window;
        ShellDataTest::TearDown();
    }

public:
    // Replaces any earlier window, so pointers to its controls become invalid and must be fetched
    // again. The new window reads the record as stored at this moment; changes to `installed`
    // count only after StoreParameters().
    Parges* Open()
    {
        delete window;
        window = new Parges;
        window->show();
        return window;
    }

    // Finds a control by type and object name together, so a right name on another kind of widget
    // also fails. EXPECT is used because an ASSERT macro cannot leave a function that returns a
    // value.
    template <class T>
    T* Control(const char* name)
    {
        T* control = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    QLineEdit* Field(const char* name) { return Control<QLineEdit>(name); }
    QCheckBox* Check(const char* name) { return Control<QCheckBox>(name); }
    QRadioButton* OptionButton(const char* name) { return Control<QRadioButton>(name); }
    void ClickOk() { Control<QPushButton>("command1")->click(); }

    // The test's own copy of the record. The refused-save test also compares the archive with it,
    // so it must match what was last stored.
    ParameterRecord installed;
    // Owned by the fixture. After a save the window is hidden but not destroyed, so tests may
    // still read its fields.
    Parges* window = nullptr;
};

TEST_F(ParametersTest, LoadShowsTheRecordWithItsFallbacks)
{
    // The values below are chosen to need interpretation: 0 rows shows as 50, 7 decimals as 2, and
    // notes style 0 selects the notebook option.
    installed.SearchListMaxRows = 0;
    installed.UnitPriceDecimals = 7;
    // 12 is 2 for sales plus 10 for the question, so the purchase box stays clear and the other
    // two are ticked.
    installed.DocumentImageCapture = 12;
    installed.NotesWindowStyle = 0;
    installed.MailClient = 2;
    installed.ThunderbirdProgramPath = "/usr/bin/thunderbird";
    // Entries 0 and 2 are filled and entry 1 is empty. The list skips the gap and shows two rows,
    // "Contanti" and "Bancomat".
    installed.DocumentPaymentTypes[0] = "Contanti";
    installed.DocumentPaymentTypes[2] = "Bancomat";
    // Red is in the lowest byte: 0x00336699 is red 0x99, green 0x66, blue 0x33, the reverse of the
    // usual RGB order.
    installed.BackgroundColor = 0x00336699;
    StoreParameters(installed);
    Open();

    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(Field("TextSearchRows")->text(), "50");
    EXPECT_EQ(Parameters().SearchListMaxRows, 50);  // the loaded copy, not the archive
    // Loading corrects the copy in memory and does not write; the archive keeps its 0 until
    // someone saves.
    EXPECT_EQ(StoredParameters().SearchListMaxRows, 0);
    EXPECT_EQ(Control<QComboBox>("ComboDecimals")->currentText(), "2");
    EXPECT_FALSE(Check("CheckImagePurchase")->isChecked());
    EXPECT_TRUE(Check("CheckImageSale")->isChecked());
    EXPECT_TRUE(Check("CheckImageQuestion")->isChecked());
    EXPECT_TRUE(OptionButton("OptionNotebook")->isChecked());
    EXPECT_TRUE(OptionButton("OptionThunderbird")->isChecked());
    EXPECT_EQ(Control<QLabel>("LabelThunderbirdPath")->text(), "/usr/bin/thunderbird");
    EXPECT_EQ(Control<QComboBox>("ComboZoom")->currentText(), "80");
    EXPECT_EQ(Field("TextRevenueAccount")->text(), "Ricavi vendite");
    QListWidget* list = Control<QListWidget>("ListPaymentTypes");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Contanti");
    EXPECT_EQ(list->item(1)->text(), "Bancomat");
    EXPECT_EQ(Control<QLabel>("PictureColour")->palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
}

// The print font list offers what the layouts offer, the Windows names
// among them whether installed or not, with the record's font chosen; a
// font no longer offered is still shown and kept by a save.
TEST_F(ParametersTest, PrintFontListHoldsTheRecordsFontChosen)
{
    struct Case {
        const char* font;
        // Says whether PrintFontNames() offers the font. "Carattere rimosso" is not offered, yet
        // it must be shown and survive a save.
        bool offered;
    } cases[] = {{"Courier New", true}, {"Arial", true}, {"Carattere rimosso", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        installed.PrintFont = c.font;
        StoreParameters(installed);
        Open();
        auto* fonts = Control<QComboBox>("ComboFont");
        EXPECT_EQ(fonts->currentText(), c.font);
        EXPECT_EQ(PrintFontNames().contains(c.font), c.offered);
        // Checked for each record font in turn, so showing a font that is no longer offered must
        // not push out one that is.
        for (const QString& name : PrintFontNames())
            EXPECT_GE(fonts->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive), 0) << name.toStdString();
        // A save with nothing touched must write the same font back, including the one that is no
        // longer offered.
        ClickOk();
        EXPECT_EQ(StoredParameters().PrintFont, c.font);
    }
    // Another font chosen, then the installation's own again.
    Open();
    auto* fonts = Control<QComboBox>("ComboFont");
    fonts->setCurrentIndex(fonts->findText("Arial"));
    ClickOk();
    EXPECT_EQ(StoredParameters().PrintFont, "Arial");
    Open();
    // Open() has deleted the window the earlier pointer belonged to, so the combo box is looked up
    // again.
    fonts = Control<QComboBox>("ComboFont");
    fonts->setCurrentIndex(fonts->findText("Courier New"));
    ClickOk();
    EXPECT_EQ(StoredParameters().PrintFont, "Courier New");
}

TEST_F(ParametersTest, LoadWarnsAboutAMissingRevenueAccountAndKeepsTheName)
{
    // No account in the fixture has this name, so the lookup at load fails.
    installed.RevenueAccountName = "Conto che non esiste";
    StoreParameters(installed);
    Open();
    // An ASSERT, because Last() below needs a message to look at.
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, kRevenueMissing);
    EXPECT_EQ(messages.Last().style, 48);
    EXPECT_EQ(messages.Last().title, "Errore");
    // The unknown name stays in the field, so the operator can see what was stored and correct it.
    EXPECT_EQ(Field("TextRevenueAccount")->text(), "Conto che non esiste");
}

TEST_F(ParametersTest, SaveAppliesFallbacksClearsTheResetFieldsAndKeepsTheRest)
{
    // Fields the window does not show are given non-default values first, so the checks after the
    // save can tell those it resets from those it must carry over.
    installed.WarnMissingArticle = 1;
    installed.WarnUnavailableArticle = 1;
    installed.DocumentSwitch31 = 1;
    installed.DocumentSwitch32 = 1;
    installed.SearchListBackwardPass = 1;
    installed.Reserved6 = "x";
    installed.Reserved12 = 5;
    // Starts at 0 because a save sets this one to 1, unlike its neighbours, which it clears.
    installed.Reserved45 = 0;
    installed.Reserved41 = 4;
    installed.RevisionSwitch42 = 1;
    installed.ReservedList2[3] = "riservato";
    installed.ReminderLetterSkipLines = 6;
    installed.ReminderLetterText[0] = "Egregio cliente,";
    StoreParameters(installed);
    Open();

    // Zero in a field asks for its fall-back. For the search rows that is 10 at a save, not the 50
    // used when a stored 0 is loaded.
    Field("TextPointSize")->setText("0");
    Field("TextPageRows")->setText("0");
    Field("TextBackupDays")->setText("0");
    Field("TextSearchRows")->setText("0");
    // Index -1 means nothing chosen in the combo box. For the decimals a save then writes 2,
    // although the stored record held 3.
    Control<QComboBox>("ComboFont")->setCurrentIndex(-1);
    Control<QComboBox>("ComboDecimals")->setCurrentIndex(-1);
    Field("TextLeftMargin")->setText("12");
    Field("TextCalculator")->setText("kcalc");
    Check("CheckStatusBar")->setChecked(false);
    ClickOk();

    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
    EXPECT_FALSE(window->isVisible());
    const ParameterRecord saved = StoredParameters();
    EXPECT_EQ(saved.PrintPointSize, 9);
    EXPECT_EQ(saved.PrintPageRows, 65);
    EXPECT_EQ(saved.BackupReminderDays, 1);
    EXPECT_EQ(saved.SearchListMaxRows, 10);
    // The fall-back is written into the field as well as the record, so window and archive agree.
    // The window is hidden by now, but its controls still exist.
    EXPECT_EQ(Field("TextBackupDays")->text(), "1");
    EXPECT_EQ(Field("TextSearchRows")->text(), "10");
    EXPECT_EQ(saved.PrintFont, "Courier New");
    EXPECT_EQ(saved.UnitPriceDecimals, 2);
    // These five were stored as 1 and come out as 0: a save clears them whatever they held.
    for (std::int16_t value : {saved.WarnMissingArticle, saved.WarnUnavailableArticle, saved.DocumentSwitch31,
                               saved.DocumentSwitch32, saved.SearchListBackwardPass})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(saved.Reserved6, "");
    EXPECT_EQ(saved.Reserved12, 0);
    EXPECT_EQ(saved.Reserved45, 1);
    // From here on the values must come through unchanged, since the window has no say in them.
    EXPECT_EQ(saved.Reserved41, 4);
    EXPECT_EQ(saved.RevisionSwitch42, 1);
    EXPECT_EQ(saved.ReservedList2[3], "riservato");
    EXPECT_EQ(saved.ReminderLetterSkipLines, 6);
    EXPECT_EQ(saved.ReminderLetterText[0], "Egregio cliente,");
    EXPECT_EQ(saved.ShowStatusBar, 0);
    EXPECT_EQ(saved.RevenueAccountName, "Ricavi vendite");
    // The copy in memory must equal the archive after a save, because the rest of the program
    // reads that copy.
    EXPECT_EQ(Parameters(), saved);

    // Applied at once.
    EXPECT_EQ(RevenueAccount, "00012");
    EXPECT_EQ(PrintFontName, "Courier New");
    EXPECT_EQ(PrintFontSize, 9);
    EXPECT_EQ(PrintRowsPerPage, 65);
    // The field holds the bare number 12; the unit is added when the value is handed to printing.
    EXPECT_EQ(LeftMarginText, "12mm");
    EXPECT_EQ(CurrentShellParameters().ShowStatusBar, 0);
    EXPECT_EQ(CurrentShellParameters().CalculatorProgram, "kcalc");
    // Clearing the status bar box hides the panel of the main window during the save, with no
    // restart.
    EXPECT_FALSE(main->findChild<QWidget*>("XPPanel3")->isVisible());
}

TEST_F(ParametersTest, SaveChecksRefuseAndWriteNothing)
{
    struct Case {
        const char* name;
        // Brings a fresh window into the state that must be refused. It gets the fixture as an
        // argument so that the table can be written before any window is open.
        std::function<void(ParametersTest&)> prepare;
        const char* message;
    };
    const Case cases[] = {
        {"network path without the program file",
         [](ParametersTest& t) {
             t.OptionButton("OptionNetwork")->setChecked(true);
             // A server path must end in the program file. This one is filled in but lacks it, and
             // is refused with the same message as a missing path.
             t.Control<QLabel>("LabelServerPath")->setText("/srv/zundo/zundo8");
         },
         "Non è stato inserito il percorso di rete"},
        {"Thunderbird without its path",
         [](ParametersTest& t) { t.OptionButton("OptionThunderbird")->setChecked(true); },
         "Non è stato inserito il percorso di Thunderbird"},
        {"empty revenue account",
         [](ParametersTest& t) { t.Field("TextRevenueAccount")->clear(); },
         kRevenueMissing},
        {"revenue account not in the chart",
         [](ParametersTest& t) { t.Field("TextRevenueAccount")->setText("Ricavi ignoti"); },
         kRevenueMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case: a refused save leaves the old one open with its wrong
        // entries, which would spoil the next case.
        Open();
        messages.Clear();
        c.prepare(*this);
        // A valid change made beside the wrong one. If the save wrote the record before checking,
        // the toolbar switch would differ from `installed`.
        Check("CheckToolbar")->setChecked(false);
        ClickOk();
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.Last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(messages.Last().style, 48);
        EXPECT_EQ(messages.Last().title, "Errore");
        // After a refusal the window stays open with the entries in it, where an accepted save
        // hides it.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(StoredParameters(), installed);
        EXPECT_FALSE(QFile::exists(programFolder + "rr"));
    }
}

// Another window or workstation saves while the window is open: the save
// re-reads the record and changes only what the window shows.
TEST_F(ParametersTest, SaveKeepsFieldsWrittenMeanwhileByAnotherWriter)
{
    // The window must load before the other writer stores; the other way round it would simply
    // read the new values and nothing would be tested.
    Open();
    ParameterRecord other = StoredParameters();
    other.ReminderLetterSkipLines = 9;
    other.ReminderLetterText[5] = "Distinti saluti";
    other.RevisionSwitch42 = 1;
    other.Reserved79 = "altro";
    StoreParameters(other);

    // The one change made in this window. The text has a decimal comma, and "20,00" is stored as
    // 20.0.
    Field("TextWithholdingRate")->setText("20,00");
    ClickOk();
    const ParameterRecord saved = StoredParameters();
    EXPECT_EQ(saved.ReminderLetterSkipLines, 9);
    EXPECT_EQ(saved.ReminderLetterText[5], "Distinti saluti");
    EXPECT_EQ(saved.RevisionSwitch42, 1);
    EXPECT_EQ(saved.Reserved79, "altro");
    EXPECT_DOUBLE_EQ(saved.WithholdingTaxRate, 20.0);
    // The other writer's value reaches this program's loaded copy too, not just the archive.
    EXPECT_EQ(Parameters().ReminderLetterSkipLines, 9);
}

TEST_F(ParametersTest, SaveParametersChangesOnlyTheWritersFields)
{
    // Loads a copy with 10 points before the archive changes to 14. A save working from this copy
    // would put the 10 back.
    LoadParameters(1);
    ParameterRecord other = StoredParameters();
    other.PrintPointSize = 14;
    StoreParameters(other);
    // The callback is applied to the record as stored now, so it should set just the fields it
    // means to change: 14 points stay, and the skipped lines become 3.
    ASSERT_TRUE(SaveParameters([](ParameterRecord& w) { w.ReminderLetterSkipLines = 3; }, 1, 2));
    const ParameterRecord saved = StoredParameters();
    EXPECT_EQ(saved.PrintPointSize, 14);
    EXPECT_EQ(saved.ReminderLetterSkipLines, 3);
    EXPECT_EQ(Parameters(), saved);
    EXPECT_EQ(archiveBeeps, 0);
}

// A writer that sets every field of a window (the parameters window) gives
// the record as it loaded it: only what differs from it goes over the record
// stored now, so a field another workstation saved meanwhile stays.
TEST_F(ParametersTest, SaveParametersOfAWindowWritesOnlyWhatTheWindowChanged)
{
    LoadParameters(1);
    const ParameterRecord loaded = Parameters();
    ParameterRecord other = StoredParameters();
    other.PrintPointSize = 14;
    other.ReminderLetterText[2] = "Altrove";
    StoreParameters(other);
    ASSERT_TRUE(SaveParameters(
        [&loaded](ParameterRecord& w) {
            // This brings the old 10 points back into the record. Because `loaded` is passed along
            // as well, the save sees that 10 is no change by this window and keeps the stored 14.
            w = loaded;  // every field as the window shows it
            w.ReminderLetterSkipLines = 3;
        },
        1, 2, loaded, AskOverwriteChangedElsewhere));
    const ParameterRecord saved = StoredParameters();
    EXPECT_EQ(saved.PrintPointSize, 14);
    EXPECT_EQ(saved.ReminderLetterText[2], "Altrove");
    EXPECT_EQ(saved.ReminderLetterSkipLines, 3);
    EXPECT_EQ(archiveBeeps, 0);
}

// No parameters stored when the window read them, and the other
// workstation (a process of its own) stores its parameters first: the save
// here is a first one and never goes over them: nothing written, the
// operator told, the loaded copy holding the other's record for the window.
TEST_F(ParametersTest, AFirstSaveNeverOverwritesParametersStoredMeanwhileOnAnotherWorkstation)
{
    {
        VmxHandle handle = 0;
        ASSERT_EQ(VmxOpen(EngineName(DataFolder + "param"), 0, 3, handle, ArchivePassword), 0);
        // Removes the one parameter record, which gives the state of an installation that has
        // never saved any. The handle is closed before the other process opens the archive.
        ASSERT_EQ(VmxDelete(handle, "1"), 0);
        VmxClose(handle);
    }
    // Differs from `installed` in the point size, so the later comparisons show whose record is in
    // the archive.
    ParameterRecord theirs = installed;
    theirs.PrintPointSize = 14;
    // Runs in a process of its own, whose memory and gtest results do not reach this one. The exit
    // code is the only answer: 0 for written, 3 for refused.
    auto other = testsupport::Workstation::Fork([theirs] {
        const bool written = SaveParameters([&](ParameterRecord& w) { w = theirs; }, 1, 2, std::nullopt,
                                            AskOverwriteChangedElsewhere);
        return written ? 0 : 3;
    });
    ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);
    EXPECT_EQ(StoredParameters(), theirs);

    // Set by the save when the other workstation's record was left in place; it tells that outcome
    // from a write that went through.
    bool kept = false;
    // std::nullopt says that no record had been loaded. Finding one now, the save has nothing to
    // compare with and leaves the stored record alone.
    const bool written = SaveParameters([](ParameterRecord& w) { w.ReminderLetterSkipLines = 3; }, 1, 2, std::nullopt,
                                        AskOverwriteChangedElsewhere, &kept);
    EXPECT_FALSE(written);
    EXPECT_TRUE(kept);
    EXPECT_EQ(StoredParameters(), theirs);
    // The loaded copy takes over the other record, so a second attempt by the operator starts from
    // what is really stored.
    EXPECT_EQ(Parameters(), theirs);
    EXPECT_EQ(LoadedParameters(), std::optional<ParameterRecord>(theirs));
    EXPECT_EQ(messages.Texts(), QStringList{LoadedRecordAddedMessage(QStringLiteral("i parametri"))});
    EXPECT_EQ(archiveBeeps, 0);
}

// The payment types are merged entry by entry, whatever row each stands
// in: the other workstation (a process of its own) removes or adds an entry
// while this one adds or changes another; two additions are both kept, an
// entry removed there and left here is gone, and only an entry removed
// there and changed here (or changed on both) is asked about, naming it.
TEST_F(ParametersTest, ThePaymentTypesOfTwoWorkstationsAreMergedEntryByEntry)
{
    using Types = std::vector<std::string>;
    struct Case {
        const char* what;
        // The whole lists as each side saves them. Both start from `start`, so an entry missing
        // from a list counts as removed by that side.
        Types theirs, mine;
        int answer;  // -1: no question; else MsgYes / MsgNo
        const char* named;
        // The list expected afterwards, in order. Entries of this window come first and additions
        // made elsewhere follow, so "Carta" stands before "Bancomat".
        Types stored;
    };
    const Types start{"Contanti", "Assegno", "Bonifico"};
    const Case cases[] = {
        {"an addition on each", {"Contanti", "Assegno", "Bonifico", "Bancomat"},
         {"Contanti", "Assegno", "Bonifico", "Carta"}, -1, nullptr,
         {"Contanti", "Assegno", "Bonifico", "Carta", "Bancomat"}},
        {"the same addition on both", {"Contanti", "Assegno", "Bonifico", "Carta"},
         {"Contanti", "Assegno", "Bonifico", "Carta"}, -1, nullptr, {"Contanti", "Assegno", "Bonifico", "Carta"}},
        {"removed there, added here", {"Contanti", "Bonifico"}, {"Contanti", "Assegno", "Bonifico", "Carta"}, -1,
         nullptr, {"Contanti", "Bonifico", "Carta"}},
        {"removed on both", {"Contanti", "Bonifico"}, {"Contanti", "Bonifico", "Carta"}, -1, nullptr,
         {"Contanti", "Bonifico", "Carta"}},
        {"removed there, changed here, kept", {"Contanti", "Bonifico"}, {"Contanti", "Assegno bancario", "Bonifico"},
         MsgNo, "Tipo pagamento (documento): cancellato, era Assegno", {"Contanti", "Bonifico"}},
        {"removed there, changed here, overwritten", {"Contanti", "Bonifico"},
         {"Contanti", "Assegno bancario", "Bonifico"}, MsgYes, "Tipo pagamento (documento): cancellato, era Assegno",
         {"Contanti", "Assegno bancario", "Bonifico"}},
        {"changed there, removed here", {"Contanti", "Assegno circolare", "Bonifico"}, {"Contanti", "Bonifico"},
         MsgYes, "Tipo pagamento (documento): Assegno circolare (cancellato in questa finestra)",
         {"Contanti", "Bonifico"}},
    };
    // Clears the whole array before filling it from the top; otherwise a shorter list would leave
    // entries of the longer one behind it.
    const auto put = [](ParameterRecord& p, const Types& types) {
        for (std::string& type : p.DocumentPaymentTypes) type.clear();
        for (std::size_t i = 0; i < types.size(); ++i) p.DocumentPaymentTypes[i] = types[i];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case goes back to the three starting entries, because the case before has changed
        // what is stored. The load then makes them the common base of both sides.
        ParameterRecord first = StoredParameters();
        put(first, start);
        StoreParameters(first);
        LoadParameters(1);
        const ParameterRecord loaded = Parameters();
        // The other side must finish first, so that this process saves over a record changed since
        // it was loaded.
        auto other = testsupport::Workstation::Fork([&] {
            ParameterRecord was = loaded;
            // The callback refuses any overwriting, so an unexpected conflict in the other process
            // makes its save fail and shows as exit code 3.
            const bool written = SaveParameters([&](ParameterRecord& w) { put(w, c.theirs); }, 1, 2, was,
                                                [](const ChangedElsewhere&) { return false; });
            return written ? 0 : 3;
        });
        ASSERT_EQ(testsupport::ExitCode(other.Wait()), 0);

        messages.Clear();
        // The answer is prepared before the save because the question comes up inside it. Cases
        // without a question prepare none and then require that no message appeared.
        if (c.answer >= 0) messages.Answer(c.answer);
        bool kept = false;
        const bool written =
            SaveParameters([&](ParameterRecord& w) { put(w, c.mine); }, 1, 2, loaded, AskOverwriteChangedElsewhere,
                           &kept);
        // Only a "no" stops the save. With no question, or with "yes", it is written and nothing
        // is reported as kept.
        EXPECT_EQ(written, c.answer != MsgNo);
        EXPECT_EQ(kept, c.answer == MsgNo);
        if (c.answer < 0) {
            EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
        } else {
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_TRUE(messages.Last().text.contains(QString::fromUtf8(c.named))) << messages.Last().text.toStdString();
        }
        const ParameterRecord saved = StoredParameters();
        // Empty slots are left out but the order is kept, so this compares the sequence and not
        // just the set of entries.
        Types types;
        for (const std::string& type : saved.DocumentPaymentTypes)
            if (!type.empty()) types.push_back(type);
        EXPECT_EQ(types, c.stored);
        EXPECT_EQ(Parameters(), saved);  // the loaded copy holds what is stored
    }
}

TEST_F(ParametersTest, DataFolderSettingIsReadAtLoad)
{
    struct Case {
        const char* name;
        // A null pointer means no file at all, while "" makes an empty one; both must give
        // single-user use.
        const char* content;  // nullptr: no file
        bool network;
        const char* path;
    };
    const Case cases[] = {
        {"missing", nullptr, false, ""},
        {"empty", "", false, ""},
        {"mono", "mono\r\n", false, ""},
        {"quoted mono", "\"mono\"\r\n", false, ""},
        {"server folder", "/srv/zundo/\r\n", true, "/srv/zundo/Zundo7-Tolvane.exe"},
        {"comma without quotes", "/srv/a,b/\r\n", true, "/srv/aZundo7-Tolvane.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file left by the case before, which would otherwise hide the one without a
        // file.
        QFile::remove(programFolder + "rr");
        if (c.content)
            WriteProgramFile("rr", c.content);
        Open();
        EXPECT_EQ(OptionButton("OptionNetwork")->isChecked(), c.network);
        EXPECT_EQ(OptionButton("OptionSingleUser")->isChecked(), !c.network);
        EXPECT_EQ(Control<QLabel>("LabelServerPath")->text(), QString::fromUtf8(c.path));
        // isHidden() looks at the label's own flag. isVisible() would also be false merely because
        // the label is on a tab that is not in front.
        EXPECT_EQ(!Control<QLabel>("LabelServerPath")->isHidden(), c.network);
        EXPECT_EQ(Control<QPushButton>("CommandServer")->isEnabled(), c.network);
    }
}

TEST_F(ParametersTest, NetworkFolderIsWrittenAndReadBackWholeEvenWithAComma)
{
    // The comma is the point of the test: written without quotes, the path would be cut to "dati"
    // when read back.
    const QString server = folder + "dati,2017";
    QDir().mkpath(server);
    // The company registry is what makes the folder acceptable; without it the choice would be
    // refused.
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("dataz"), server + "/dataz"), 0);
    Open();
    OptionButton("OptionNetwork")->click();
    EXPECT_TRUE(Control<QPushButton>("CommandServer")->isEnabled());
    {
        // Stands in for the folder dialog during this block, so the button can be pressed without
        // a real dialog waiting for input.
        const ScriptedFolderPicker picker([&] { return server; });
        Control<QPushButton>("CommandServer")->click();
    }
    ClickOk();
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(DataFolderFromRr(programFolder), server + "/");

    Open();
    EXPECT_TRUE(OptionButton("OptionNetwork")->isChecked());
    EXPECT_EQ(Control<QLabel>("LabelServerPath")->text(), server + "/Zundo7-Tolvane.exe");

    // Going back to single-user use must overwrite the network path in "rr" with "mono", and the
    // data folder is then the program folder again.
    OptionButton("OptionSingleUser")->click();
    EXPECT_FALSE(Control<QPushButton>("CommandServer")->isEnabled());
    ClickOk();
    EXPECT_EQ(DataFolderFromRr(programFolder), programFolder);
    EXPECT_EQ(FirstItem(QString::fromUtf8(ReadFile(programFolder + "rr"))), "mono");
}

TEST_F(ParametersTest, ImageBoxesAndOptionGroups)
{
    struct Case {
        bool purchase, sale, question;
        // Purchase counts 1, sale 2, and the question adds 10: purchase and question make 11, all
        // three make 13.
        double stored;
    };
    // The first case ticks the question alone. With no kind of document to ask about, 0 is stored.
    const Case cases[] = {
        {false, false, true, 0}, {true, false, false, 1}, {false, true, false, 2},
        {true, true, false, 3},  {true, false, true, 11}, {true, true, true, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Open();
        Check("CheckImagePurchase")->setChecked(c.purchase);
        Check("CheckImageSale")->setChecked(c.sale);
        Check("CheckImageQuestion")->setChecked(c.question);
        OptionButton("OptionTif")->setChecked(true);
        OptionButton("OptionStyle3")->setChecked(true);
        OptionButton("OptionNotecards")->setChecked(true);
        OptionButton("OptionLandscape")->setChecked(true);
        ClickOk();
        const ParameterRecord saved = StoredParameters();
        EXPECT_EQ(saved.DocumentImageCapture, c.stored);
        // The box follows what was stored: after the first case the question is no longer ticked,
        // since 0 holds no question.
        EXPECT_EQ(Check("CheckImageQuestion")->isChecked(), c.stored > 10);
        EXPECT_EQ(saved.DocumentImageFormat, 3);
        EXPECT_EQ(saved.WindowBackgroundStyle, 3);
        EXPECT_EQ(saved.NotesWindowStyle, 2);
        EXPECT_EQ(saved.PrintOrientation, 1);
        // The values are also in the program's global settings right after the save, without
        // another load.
        EXPECT_EQ(WindowBackgroundStyle, 3);
        EXPECT_EQ(DocumentImageCapture, static_cast<int>(c.stored));
    }
    // A stored value outside the mapping leaves the boxes as they are.
    bool p = true, s = false, q = true;
    EXPECT_FALSE(DocumentImageCaptureBoxes(5, p, s, q));
    EXPECT_TRUE(p && !s && q);
}

// The pages of the parameters by keys: Ctrl+PageDown and Ctrl+PageUp from a
// field of a page, and the arrows on the tab bar they leave the focus on.
TEST_F(ParametersTest, PagesByKeys)
{
    Open();
    window->activateWindow();
    // Focus and key events need an active window, so the test waits for it before sending any.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* tabs = Control<QTabWidget>("SSTab1");
    ASSERT_EQ(testsupport::TabsKeys(tabs), tabs->tabBar());
    testsupport::ExpectPageKeysTurnThePages(tabs, Field("TextScreenSaver"));
    // Ctrl+PageDown goes from page 0 to page 1 and leaves the focus on the tab bar, so the right
    // arrow then goes on to page 2.
    tabs->setCurrentIndex(0);
    Field("TextScreenSaver")->setFocus(Qt::TabFocusReason);
    testsupport::KeyToFocus(Qt::Key_PageDown, Qt::ControlModifier);
    testsupport::KeyToFocus(Qt::Key_Right);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), tabs->tabBar());
}

TEST_F(ParametersTest, UnknownOptionValuesKeepTheirStoredValue)
{
    // No option button stands for 7 or 9, so none is selected, and a save without a selection must
    // not replace the stored number with a default.
    installed.MailClient = 7;
    installed.DocumentImageFormat = 9;
    StoreParameters(installed);
    Open();
    EXPECT_FALSE(OptionButton("OptionOutlook")->isChecked() || OptionButton("OptionThunderbird")->isChecked() ||
                 OptionButton("OptionOtherMail")->isChecked());
    ClickOk();
    EXPECT_EQ(StoredParameters().MailClient, 7);
    EXPECT_EQ(StoredParameters().DocumentImageFormat, 9);
}

TEST_F(ParametersTest, PaymentTypesAreAddedTrimmedAndRemoved)
{
    Open();
    QLineEdit* text = Field("TextPaymentType");
    QPushButton* add = Control<QPushButton>("CommandAddPayment");
    QListWidget* list = Control<QListWidget>("ListPaymentTypes");

    // Blanks alone count as no description, since the text is trimmed before it is checked.
    text->setText("   ");
    add->click();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().text, "Non è stata inserita la descrizione");
    EXPECT_EQ(list->count(), 0);

    // Fills the list to its limit of 51. "  Tipo 0 " goes in as "Tipo 0", and the field is emptied
    // after a successful addition.
    for (int i = 0; i < 51; ++i) {
        text->setText(QStringLiteral("  Tipo %1 ").arg(i));
        add->click();
    }
    EXPECT_EQ(list->count(), 51);
    EXPECT_EQ(list->item(0)->text(), "Tipo 0");
    EXPECT_TRUE(text->text().isEmpty());
    text->setText("Tipo 51");
    add->click();
    EXPECT_EQ(list->count(), 51);  // the 52nd is refused
    // One message for the blank text and one for the refused entry, so the 51 additions between
    // them raised none.
    EXPECT_EQ(messages.Count(), 2);

    // Removing the first row moves the others up: "Tipo 1" is stored at index 0, "Tipo 50" at
    // index 49, and index 50 is written empty.
    list->setCurrentRow(0);
    Control<QPushButton>("CommandRemovePayment")->click();
    EXPECT_EQ(list->count(), 50);
    ClickOk();
    const ParameterRecord saved = StoredParameters();
    EXPECT_EQ(saved.DocumentPaymentTypes[0], "Tipo 1");
    EXPECT_EQ(saved.DocumentPaymentTypes[49], "Tipo 50");
    EXPECT_EQ(saved.DocumentPaymentTypes[50], "");
}

TEST_F(ParametersTest, IntegerFieldsRefuseTextOutsideTheirRange)
{
    Open();
    QLineEdit* rows = Field("TextPageRows");
    // The field shows the stored 60, which has to go first or the typed digits would be added to
    // it.
    rows->clear();
    rows->setFocus();
    // Typed key by key, because each character is judged against the text it would produce: "4000"
    // is allowed and "40000" is not.
    QTest::keyClicks(rows, "4x0000");
    EXPECT_EQ(rows->text(), "4000");  // "x" and a fifth zero past 32767 are refused
}

TEST_F(ParametersTest, RevenueAccountTypeAheadCompletesOrdinaryAccounts)
{
    // Completion has to be switched on in the record; the record is stored before Open() so that
    // the window finds it.
    installed.AutoCompleteNames = 1;
    StoreParameters(installed);
    Open();
    QLineEdit* field = Field("TextRevenueAccount");
    field->clear();
    field->setFocus();
    // Two letters do not complete anything; the third does.
    QTest::keyClicks(field, "ri");
    EXPECT_EQ(field->text(), "ri");
    QTest::keyClicks(field, "c");
    // "Ricambi cliente" is a customer: the first ordinary account is taken.
    EXPECT_EQ(field->text(), "Ricavi diversi");
    // The completed part is selected, so the next key typed replaces it and typing can go on as if
    // nothing had been added.
    EXPECT_EQ(field->selectedText(), "avi diversi");
    // After "Ricavi v" the first account no longer matches, and the completion changes to "Ricavi
    // vendite".
    QTest::keyClicks(field, "avi v");
    EXPECT_EQ(field->text(), "Ricavi vendite");
    EXPECT_EQ(field->selectedText(), "endite");
    QTest::keyClick(field, Qt::Key_Backspace);  // drops the completion and one typed character
    EXPECT_EQ(field->text(), "Ricavi ");
}

TEST_F(ParametersTest, PointOfSaleOptionsNeedTheComponentsDatabase)
{
    // Stored as ticked although the component is absent: the box is hidden and clear, and a save
    // writes 0.
    installed.PosFiscalReceipt = 1;
    StoreParameters(installed);
    Open();
    EXPECT_TRUE(Check("CheckPosReceipt")->isHidden());
    EXPECT_FALSE(Check("CheckPosReceipt")->isChecked());
    ClickOk();
    EXPECT_EQ(StoredParameters().PosFiscalReceipt, 0);

    QDir(DataFolder).mkpath("componentePOS");
    // An empty file is enough, since what counts here is that the database is there. The window is
    // then opened again to notice it.
    QFile database(DataFolder + "componentePOS/rptdata.mdb");
    ASSERT_TRUE(database.open(QIODevice::WriteOnly));
    database.close();
    Open();
    EXPECT_FALSE(Check("CheckPosReceipt")->isHidden());
    Check("CheckPosReceipt")->setChecked(true);
    Field("TextPosPrint")->setText("stampa-pos --coda 1");
    ClickOk();
    EXPECT_EQ(StoredParameters().PosFiscalReceipt, 1);
    // The print command typed on the tab is available to the point-of-sale code as soon as the
    // save ends.
    EXPECT_EQ(PosPrintCommand, "stampa-pos --coda 1");
}

// A folder with a program, a text file, a subfolder and links to the first
// and the third, as a file dialog may offer them.
class PickerFiles {
public:
    // The folder is named after the running test, so two tests using this class do not share
    // files.
    PickerFiles()
    {
        path = QString::fromStdString(testsupport::FreshFolder(
            std::string("programs-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        Write("programma", "#!/bin/sh\nexit 0\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Write("nota.txt", "non sono un programma\n", QFile::ReadOwner | QFile::WriteOwner);
        QDir(path).mkdir("zeta");
        // Links to a file and to a folder, to show that what a link points at decides, not the
        // link itself.
        QFile::link(path + "programma", path + "collegamento");
        QFile::link(path + "zeta", path + "zeta-collegata");
    }
    QString path;  // with its final "/"

private:
    // A void method of its own, because gtest's ASSERT macros cannot be used in a constructor. The
    // permissions are set last, once the content is written and the file closed.
    void Write(const char* name, const QByteArray& content, QFile::Permissions permissions)
    {
        QFile file(path + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        file.setPermissions(permissions);
    }
};

TEST(ProgramFiles, OnlyARegularFileThisUserMayExecuteIsAProgram)
{
    const PickerFiles folder;
    const struct {
        QString path;
        bool program;
    } cases[] = {
        {folder.path + "programma", true},
        {folder.path + "collegamento", true},
        {folder.path + "nota.txt", false},
        {folder.path + "zeta", false},  // a folder has execute rights too
        {folder.path + "zeta-collegata", false},
        {folder.path + "mancante", false},
        {"", false},
    };
    // The link to the program counts as a program and the link to the folder does not. A missing
    // file and an empty path must give false as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(IsProgramFile(c.path), c.program);
    }
}

TEST(ProgramFiles, TheDialogOfProgramsListsFoldersAndProgramsOnly)
{
    const PickerFiles folder;
    // The dialog is built but never run; its folder, filters and model can be read without showing
    // it.
    const auto dialog = NewParametersFileDialog(
        {folder.path, {"Programmi (*)"}, folder.path + "programma"}, nullptr);
    // `path` ends in "/", which absolutePath() leaves off, so it is added before comparing.
    EXPECT_EQ(dialog->directory().absolutePath() + "/", folder.path);
    EXPECT_EQ(dialog->nameFilters(), QStringList({"Programmi (*)"}));
    EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
    EXPECT_EQ(dialog->selectedFiles(), QStringList({folder.path + "programma"}));

    auto* files = dialog->findChild<QFileSystemModel*>();
    // The proxy stands between the file model and the view, so the two can be compared: what is in
    // the folder and what is offered.
    QAbstractProxyModel* shown = dialog->proxyModel();
    ASSERT_NE(files, nullptr);
    ASSERT_NE(shown, nullptr);
    // Folders first, then the programs, as the dialog lists them.
    const QStringList listed = {"zeta", "zeta-collegata", "collegamento", "programma"};
    const QModelIndex root = files->index(folder.path);
    // Maps the folder again on every call, because rows come and go while the model is still
    // reading.
    const auto names = [&] {
        const QModelIndex shownRoot = shown->mapFromSource(root);
        QStringList out;
        for (int row = 0; row < shown->rowCount(shownRoot); ++row)
            out << shown->index(row, 0, shownRoot).data().toString();
        return out;
    };
    // The model reads the folder on a thread of its own.
    (void)QTest::qWaitFor([&] { return names() == listed; }, 30000);
    // Compared once more after the wait, so that a timeout reports the names found instead of a
    // bare failure.
    EXPECT_EQ(names().join(", ").toStdString(), listed.join(", ").toStdString());
    // Five entries in the source model against four in the proxy: the difference is "nota.txt".
    EXPECT_EQ(files->rowCount(root), 5);  // the text file is there, not listed
}

// Each "..." and "Sfoglia" of a program: the folder, the filter and the file
// selected of the dialog it opens. The program the tab names is selected
// where the search path holds it.
TEST_F(ParametersTest, EachPickerOpensOnItsFolderAndFilter)
{
    const QStringList programs = {"Programmi (*)"};
    struct Case {
        QStringList installed;  // the programs on the search path
        const char* button;
        const char* folder;     // "" for the search path's folder
        QStringList filters;
        // Empty when nothing should be preselected, which goes with opening on "/usr/bin".
        const char* selected;   // in the search path's folder
    };
    // For the spreadsheet "localc" is preferred and "soffice" is taken when it is missing. Where
    // the search path holds no suitable program, the dialog opens on "/usr/bin".
    const Case cases[] = {
        {{"soffice", "localc", "thunderbird"}, "CommandExcel", "", programs, "localc"},
        {{"soffice", "localc", "thunderbird"}, "CommandThunderbird", "", programs, "thunderbird"},
        {{"soffice", "localc", "thunderbird"}, "CommandScreenSaver", "/usr/bin", programs, ""},
        {{"gnumeric", "soffice"}, "CommandExcel", "", programs, "soffice"},
        {{"gnumeric", "soffice"}, "CommandThunderbird", "/usr/bin", programs, ""},
        {{}, "CommandExcel", "/usr/bin", programs, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " with " + c.installed.join(",").toStdString());
        // Must be in place before the button is pressed, and it lasts until the end of this pass,
        // so the next case starts with its own search path.
        const FakePath path(c.installed);
        Open();
        std::vector<ParametersFileDialog> opened;
        // Records the request and returns an empty name, which counts as a cancelled dialog, so
        // nothing in the window changes.
        SetParametersFileChooser([&](const ParametersFileDialog& dialog) {
            opened.push_back(dialog);
            return QString();
        });
        Control<QPushButton>(c.button)->click();
        // Taken away again because the lambda refers to `opened`, which ends with this pass.
        SetParametersFileChooser({});
        ASSERT_EQ(opened.size(), 1u);
        // Drops the final "/" of the search folder, since the dialog's folder is given without
        // one.
        const QString folder = *c.folder ? QString::fromLatin1(c.folder) : path.folder().chopped(1);
        EXPECT_EQ(opened[0].folder, folder);
        EXPECT_EQ(opened[0].filters, c.filters);
        EXPECT_EQ(opened[0].selected, *c.selected ? path.folder() + c.selected : QString());
        EXPECT_EQ(messages.Count(), 0);
    }
}

// A program path takes a program chosen in its dialog; any other file is
// refused, named in the message, and the path keeps what it held.
TEST_F(ParametersTest, APickedFileThatIsNoProgramIsRefused)
{
    // All three paths hold something beforehand, so "keeps what it held" can be told from "was
    // emptied".
    installed.ScreenSaverProgram = "xscreensaver";
    installed.ExcelProgramPath = "/usr/bin/localc";
    installed.ThunderbirdProgramPath = "/usr/bin/thunderbird";
    StoreParameters(installed);
    const PickerFiles folder;
    struct Target {
        const char* button;
        const char* field;
        const char* held;
    };
    const Target targets[] = {
        {"CommandScreenSaver", "TextScreenSaver", "xscreensaver"},
        {"CommandExcel", "LabelExcelPath", "/usr/bin/localc"},
        {"CommandThunderbird", "LabelThunderbirdPath", "/usr/bin/thunderbird"},
    };
    const struct {
        const char* file;
        // What is expected of the choice. Links are judged by their target, so the two links in
        // the table have different outcomes.
        bool program;
    } choices[] = {
        {"nota.txt", false},
        {"zeta", false},
        {"zeta-collegata", false},
        {"mancante", false},
        {"collegamento", true},
        {"programma", true},
    };
    for (const Target& t : targets) {
        for (const auto& choice : choices) {
            SCOPED_TRACE(std::string(t.button) + " " + choice.file);
            // Opened anew for each choice, so an accepted program from the pass before does not
            // count as the value held.
            Open();
            const QString chosen = folder.path + choice.file;
            SetParametersFileChooser([&](const ParametersFileDialog&) { return chosen; });
            messages.Clear();
            Control<QPushButton>(t.button)->click();
            SetParametersFileChooser({});
            // The screen saver's path is an editable field and the other two are labels. They are
            // found as plain widgets and then cast, so one loop serves all three.
            QWidget* field = Control<QWidget>(t.field);
            const QString shown = qobject_cast<QLineEdit*>(field) ? qobject_cast<QLineEdit*>(field)->text()
                                                                  : qobject_cast<QLabel*>(field)->text();
            if (choice.program) {
                EXPECT_EQ(messages.Count(), 0);
                EXPECT_EQ(shown, chosen);
                continue;
            }
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().text, "\"" + chosen + "\" non è un programma eseguibile: scegliere un programma.");
            EXPECT_EQ(messages.Last().style, 48);
            EXPECT_EQ(messages.Last().title, "Errore");
            EXPECT_EQ(shown, QString::fromLatin1(t.held));
        }
    }
    // What a refusal kept is what the save stores.
    Open();
    // Refused once more and then saved, to show that the refusal protects the archive and not just
    // the text in the window.
    SetParametersFileChooser([&](const ParametersFileDialog&) { return folder.path + "nota.txt"; });
    Control<QPushButton>("CommandExcel")->click();
    SetParametersFileChooser({});
    ClickOk();
    EXPECT_EQ(StoredParameters().ExcelProgramPath, "/usr/bin/localc");
}

// A data folder is one whose company registry opens, as the start-up opens
// it; its server path is the folder, "/" and the program file.
TEST(ServerDataFolder, OnlyAFolderWhoseRegistryOpensIsADataFolder)
{
    const QString root = QString::fromStdString(testsupport::FreshFolder("server-data-folder"));
    // Creates the folder and returns its path, so it can stand directly inside the calls that fill
    // it.
    const auto made = [&](const char* name) {
        QDir().mkpath(root + name);
        return root + name;
    };
    ASSERT_TRUE(CreateInstallation(made("impianto"), "2017").ok());
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("dataz"), made("solo-aziende") + "/dataz"), 0);
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("civa"), made("senza-aziende") + "/civa"), 0);
    // A registry that exists under the right name but holds plain text: being present is not
    // enough, it has to open.
    QFile damaged(made("danneggiata") + "/dataz.ISD");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("non sono un archivio");
    damaged.close();
    // Called only to create the folder, which stays empty.
    made("vuota");
    const struct {
        const char* name;
        bool dataFolder;
    } cases[] = {
        {"impianto", true},       // made by the set-up tool
        {"solo-aziende", true},   // the registry alone
        {"senza-aziende", false}, // other archives, no registry
        {"danneggiata", false},
        {"vuota", false},
        {"mancante", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasInstallation(root + c.name), c.dataFolder);
        // The same answer is required with and without the final "/".
        EXPECT_EQ(HasInstallation(root + c.name + "/"), c.dataFolder);
    }
    // A "/" is added only where the folder has none at its end, so the root folder gives "/" plus
    // the file name and not a double slash.
    EXPECT_EQ(ServerProgramPath("/srv/dati"), "/srv/dati/Zundo7-Tolvane.exe");
    EXPECT_EQ(ServerProgramPath("/srv/dati/"), "/srv/dati/Zundo7-Tolvane.exe");
    EXPECT_EQ(ServerProgramPath("/"), "/Zundo7-Tolvane.exe");
}

// The network tab's "Sfoglia" chooses the data folder on the server in the
// folder picker, from network or from single-user use (the path and its
// caption then show): a data folder is taken, shown as its server path and
// written to "rr" by "OK"; any other folder is refused, named in the message,
// and the path keeps what it held; a cancelled picker changes nothing.
TEST_F(ParametersTest, TheServerFolderIsADataFolderChosenInTheFolderPicker)
{
    const QString setUp = folder + "server";
    ASSERT_TRUE(CreateInstallation(setUp, "2017").ok());
    // An archive of another kind is put in this folder, so it is refused for lacking the registry
    // and not for being empty.
    const QString noRegistry = folder + "senza-aziende";
    QDir().mkpath(noRegistry);
    ASSERT_EQ(CreateArchiveFile(*FindArchiveSpec("civa"), noRegistry + "/civa"), 0);
    const QString held = "/srv/zundo/";
    const QString network = "Non è stato inserito il percorso di rete";
    struct Case {
        const char* name;
        bool fromNetwork;  // "rr" names `held`, else single-user use
        QString chosen;    // "" : cancelled
        bool refused;
        QString path;      // the server path afterwards
        // After a refusal or a cancelled choice in network use the old folder is saved again. From
        // single-user use there is no old path, so the save itself is refused.
        QString saved;     // the data folder "rr" names after "OK", "" : the save refuses
    };
    const Case cases[] = {
        {"made by the set-up tool", true, setUp, false, setUp + "/Zundo7-Tolvane.exe", setUp + "/"},
        {"the data folder in use, from single-user use", false, folder, false,
         folder + "Zundo7-Tolvane.exe", folder},
        {"without the registry", true, noRegistry, true, held + "Zundo7-Tolvane.exe", held},
        {"missing", true, folder + "mancante", true, held + "Zundo7-Tolvane.exe", held},
        {"without the registry, from single-user use", false, noRegistry, true, "", ""},
        {"cancelled", true, "", false, held + "Zundo7-Tolvane.exe", held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "rr" decides how the window opens, so it is reset before each case and written again for
        // those that start from network use.
        QFile::remove(programFolder + "rr");
        if (c.fromNetwork)
            WriteProgramFile("rr", held.toUtf8() + "\r\n");
        Open();
        // Selecting the network option must show the path and its caption even while the path is
        // still empty.
        OptionButton("OptionNetwork")->click();
        EXPECT_FALSE(Control<QLabel>("LabelServerPath")->isHidden());
        EXPECT_FALSE(Control<QLabel>("LabelServerCaption")->isHidden());
        // Counts calls to the file chooser, which must stay at 0: this button uses the folder
        // picker, not the dialog for program files.
        int fileDialogs = 0;
        SetParametersFileChooser([&](const ParametersFileDialog&) {
            ++fileDialogs;
            return QString();
        });
        messages.Clear();
        {
            // Limited to this block, so the scripted choice is gone before the save is tried.
            const ScriptedFolderPicker picker([&] { return c.chosen; });
            Control<QPushButton>("CommandServer")->click();
            EXPECT_EQ(picker.Calls(), 1);
        }
        SetParametersFileChooser({});
        EXPECT_EQ(fileDialogs, 0);
        if (c.refused) {
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().text, "\"" + c.chosen +
                                                "\" non è una cartella dati del programma: l'archivio delle "
                                                "aziende non c'è o non si apre. Scegliere la cartella dati sul "
                                                "server.");
            EXPECT_EQ(messages.Last().style, 48);
            EXPECT_EQ(messages.Last().title, "Errore");
        } else {
            EXPECT_EQ(messages.Count(), 0);
        }
        EXPECT_EQ(Control<QLabel>("LabelServerPath")->text(), c.path);

        // Cleared so that the checks below count messages of the save alone and not the refusal of
        // the folder.
        messages.Clear();
        ClickOk();
        // With the network option selected and no path, OK reports the missing path and "rr" is
        // not created.
        if (c.saved.isEmpty()) {
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().text, network);
            EXPECT_FALSE(QFile::exists(programFolder + "rr"));
        } else {
            EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(" | ").toStdString();
            EXPECT_EQ(DataFolderFromRr(programFolder), c.saved);
        }
    }
}

}  // namespace

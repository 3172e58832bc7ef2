// The maintenance operations that ask the operator to confirm them, in the
// program after the company choice: with another workstation in what they
// need to themselves they are refused at once, naming the company, and ask
// nothing; once it is free, what they need stays theirs from the first
// question to the end (no workstation enters while a question is shown).
#include "message_probe.h"
#include "other_workstation.h"
#include "program_fixture.h"

#include "admin/ArchiveSet.h"
#include "admin/Backup.h"
#include "admin/DeleteArchivesWindow.h"
#include "admin/RestoreWindow.h"
#include "archive/FixedAssetRecord.h"
#include "assets/YearlyDepreciationWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <memory>

namespace {

// The refusal names the company by its name and code.
QString InUse(const QString& yearPart)
{
    // The year part goes in straight after the code, so it brings its own punctuation: an empty
    // one gives "(AB) è in uso", while ", anno 2024," gives "(AB), anno 2024, è in uso".
    return QStringLiteral("L'azienda «Azienda di prova» (AB)%1 è in uso su altre postazioni: deve essere chiusa su "
                          "tutte le altre postazioni prima di effettuare l'operazione richiesta.")
        .arg(yearPart);
}

// The helpers and fields the case table needs are public, and messages is re-exported by the using
// declaration, because the table's lambdas stand outside the class and reach the fixture through a
// reference.
class MaintenanceQuestions : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // looked for here before the archives are created.
        if (HasFatalFailure()) return;
        previous = QString::number(year.toInt() - 1);
        // The year before, with its own archives.
        for (const ArchiveSpec* spec : CompanyArchiveSet()) {
            // Only archives kept per year are created for the previous year; the others in the set
            // are not tied to a year.
            if (spec->scope != ArchiveScope::Year) continue;
            CreateSetArchive(*spec, previous, CompanyCode, 1);
            ASSERT_EQ(ArchiveStatus, VmxStat::Ok) << spec->suffix;
        }
        zip = folder + "copia.zip";
    }

public:
    // An asset depreciated over the two years, the working year's row
    // registered as `registered` says.
    void PutAsset(bool registered)
    {
        FixedAssetRecord r;
        r.Description = "BANCO";
        r.RatePercent = 20;
        r.PurchaseDate = QStringLiteral("15/03/%1").arg(previous).toStdString();
        r.Amount = r.AmountToDepreciate = 200;
        r.LastPlanRow = 1;
        // Row 0 is the previous year and row 1 the working year: with previous at 2024 the rows
        // are 2024 and 2025, and the two quotas of 100 add up to the 200 to depreciate.
        for (int i = 0; i < 2; ++i) {
            r.PlanYear[i] = static_cast<std::int16_t>(previous.toInt() + i);
            r.PlanCost[i] = 200;
            r.PlanOrdinaryRate[i] = r.PlanTotalRate[i] = 20;
            r.PlanOrdinaryQuota[i] = r.PlanTotalQuota[i] = 100;
        }
        r.PlanRegistered[0] = 1;
        r.PlanRegistered[1] = registered ? 1 : 0;
        WriteRecord(ArchiveFileName(QStringLiteral("ba")), "00001", r);
    }

    bool WorkingYearDepreciated()
    {
        // Reads the record back from the archive, so the answer reflects what the operation wrote
        // and not what its window shows.
        return ReadRecord<FixedAssetRecord>(ArchiveFileName(QStringLiteral("ba")), "00001").PlanRegistered[1] == 1;
    }

    QString previous, zip;
    using ProgramTest::messages;
};

// One operation as the test drives it: prepare sets up the data, open builds the window, press
// starts the operation and may be called repeatedly on that window, and done tells whether it took
// effect. The refusal is a function because its text can depend on the previous year, known only
// once SetUp has run.
struct QuestionsCase {
    const char* name;
    std::function<QString(MaintenanceQuestions&)> refusal;
    std::function<void(MaintenanceQuestions&)> prepare;
    std::function<QWidget*(MaintenanceQuestions&)> open;
    std::function<void(QWidget*)> press;
    int questions;
    std::function<bool(MaintenanceQuestions&)> done;
};

void PressButton(QWidget* w, const char* button)
{
    QTest::mouseClick(w->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
}

const std::vector<QuestionsCase>& QuestionCases()
{
    // Built once and shared by all the tests and by the generator of their names, which has no
    // fixture; hence the lambdas capture nothing and take the fixture as an argument.
    static const std::vector<QuestionsCase> cases = {
        {"Restore", [](MaintenanceQuestions&) { return InUse(QString()); },
         [](MaintenanceQuestions& t) {
             // A failed assertion leaves only this lambda; the test checks for fatal failures
             // after calling prepare.
             ASSERT_EQ(WriteBackupZip(t.zip, SelectBackupFiles(BackupPatterns(WorkingYear, "AB", false))), 0);
         },
         [](MaintenanceQuestions& t) {
             auto* w = new BACK2;
             w->findChild<QLineEdit*>("Text1")->setText(t.zip);
             w->findChild<QCheckBox*>("Check1")->setChecked(false);
             return w;
         },
         [](QWidget* w) { PressButton(w, "command2"); }, 1,
         [](MaintenanceQuestions& t) { return t.messages.Contains("Ripristino effettuato"); }},
        {"ArchiveDeletion", [](MaintenanceQuestions& t) { return InUse(QStringLiteral(", anno %1,").arg(t.previous)); },
         [](MaintenanceQuestions&) {},
         [](MaintenanceQuestions&) { return new cancella; },
         [](QWidget* w) {
             auto* company = w->findChild<QComboBox*>("Combo1");
             company->setCurrentIndex(company->findText("Azienda di prova"));
             // Setting the index in code does not emit the combo box's activated signal, so the
             // step that follows a choice is called directly.
             static_cast<cancella*>(w)->CompanyChosen();
             // The year typed in its own field, as the operator does.
             auto* year = w->findChild<QComboBox*>("Combo2");
             year->setFocus();
             QCoreApplication::processEvents();
             // press receives only the window, so the year is worked out from today's date; it
             // must equal the fixture's previous year, which the refusal text and the final check
             // use.
             year->setEditText(QString::number(QDate::currentDate().year() - 1));
             PressButton(w, "command1");
         },
         2,
         [](MaintenanceQuestions& t) { return !YearArchivesExist(t.previous, "AB"); }},
        {"YearlyDepreciation", [](MaintenanceQuestions&) { return InUse(QString()); },
         [](MaintenanceQuestions& t) { t.PutAsset(false); }, [](MaintenanceQuestions&) { return new AMMBENE; },
         [](QWidget* w) { static_cast<AMMBENE*>(w)->registra(); }, 1,
         [](MaintenanceQuestions& t) { return t.WorkingYearDepreciated(); }},
        {"DepreciationCancellation", [](MaintenanceQuestions&) { return InUse(QString()); },
         [](MaintenanceQuestions& t) { t.PutAsset(true); }, [](MaintenanceQuestions&) { return new ANNAMM; },
         [](QWidget* w) { static_cast<ANNAMM*>(w)->registra(); }, 2,
         [](MaintenanceQuestions& t) { return !t.WorkingYearDepreciated(); }},
    };
    return cases;
}

// The parameter is an index into QuestionCases().
class MaintenanceQuestionsTable : public MaintenanceQuestions, public ::testing::WithParamInterface<int> {};

}  // namespace

// The same window is pressed three times: refused while another workstation is in, declined at the
// last question, then confirmed.
TEST_P(MaintenanceQuestionsTable, RefusedBeforeAnyQuestionThenHeldThroughThem)
{
    const QuestionsCase& c = QuestionCases().at(static_cast<std::size_t>(GetParam()));
    c.prepare(*this);
    ASSERT_FALSE(HasFatalFailure());
    // The effect must be absent at the start, or finding it at the end would prove nothing.
    ASSERT_FALSE(c.done(*this));
    std::unique_ptr<QWidget> window(c.open(*this));
    window->show();
    QCoreApplication::processEvents();

    // Another workstation in the year before: refused at once, nothing asked.
    {
        testsupport::OtherWorkstation other(QStringLiteral("AB"), previous);
        ASSERT_TRUE(other.entered());
        messages.Clear();
        c.press(window.get());
        // Comparing the whole list also proves that no question came before or after the refusal.
        EXPECT_EQ(messages.Texts(), QStringList{c.refusal(*this)});
        EXPECT_EQ(messages.Last().style, MsgWarning);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(c.done(*this));
        // The other workstation must be out before the next press, which would otherwise be
        // refused again.
        ASSERT_EQ(other.Leave(), 0);
    }

    // Free now: every question is asked with the company taken; the last
    // one answered "NO" leaves everything as it was.
    QStringList enteredDuring;
    {
        // While each confirmation is on show the probe tries to enter as another workstation; a
        // question during which that succeeds is recorded, so the list must stay empty.
        testsupport::MessageProbe probe([&](const QString& text, int style) {
            if (style == MsgConfirmDefaultNo && testsupport::AnotherMayEnter(QStringLiteral("AB"), previous))
                enteredDuring << text;
        });
        messages.Clear();
        // With two questions the answers are yes, then no; with one the loop adds nothing and the
        // only answer is no.
        for (int i = 1; i < c.questions; ++i) messages.Answer(MsgYes);
        messages.Answer(MsgNo);
        c.press(window.get());
    }
    EXPECT_EQ(messages.Count(), c.questions) << messages.Texts().join(" | ").toStdString();
    for (const ScriptedMessages::Shown& shown : messages.All()) EXPECT_EQ(shown.style, MsgConfirmDefaultNo);
    EXPECT_EQ(enteredDuring, QStringList());
    EXPECT_FALSE(c.done(*this));
    // Declining must also release the company, so another workstation can enter again.
    EXPECT_TRUE(testsupport::AnotherMayEnter(QStringLiteral("AB"), previous));

    // Confirmed, it runs.
    messages.Clear();
    for (int i = 0; i < c.questions; ++i) messages.Answer(MsgYes);
    if (window) c.press(window.get());
    EXPECT_TRUE(c.done(*this)) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(archiveBeeps, 0) << messages.Texts().join(" | ").toStdString();
}

// Range excludes its end, giving indexes 0 to 3; a case added to the table runs only if this bound
// grows with it.
INSTANTIATE_TEST_SUITE_P(Operations, MaintenanceQuestionsTable, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits and underscores.
                             return std::string(QuestionCases().at(static_cast<std::size_t>(info.param)).name);
                         });

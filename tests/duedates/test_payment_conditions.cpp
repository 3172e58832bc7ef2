// The payment condition table: the record a set of choices stands for, the
// insert under the lowest free key, the refusals, the delete, and the window
// REGPAG driven through its controls from the menu.
#include "paymentconditions_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

// Checks the payment condition table from two sides. The first tests call the functions directly
// and compare whole records, while the last opens the window through the dispatcher, clicks its
// controls and reads the archive after each step. The fixture's table starts with one condition,
// the default under "0001", so the keys and counts expected below build on that. The window test
// is one long run in which choices left on by one step go into the next record, so its steps
// cannot be reordered or dropped singly.
void RegisterDueDateWindows();

namespace {

// One row of the mapping table. The text in `what` goes into the trace, so a failing row is named
// in the output.
struct ChoiceCase {
    const char* what;
    PaymentConditionChoices choices;
    PaymentConditionRecord expected;
};

// Takes plain ints so that the rows need no casts; each is narrowed to 16 bits here. The
// description is "X" as in Choose, which leaves the comparison to turn on the other fields.
PaymentConditionRecord Rec(const char* type, int instalments, int delay, int day, int august, int skip)
{
    PaymentConditionRecord r;
    r.Description = "X";
    r.PaymentType = type;
    r.Instalments = static_cast<std::int16_t>(instalments);
    r.FirstDelayMonths = static_cast<std::int16_t>(delay);
    r.DayRule = static_cast<std::int16_t>(day);
    r.AugustRule = static_cast<std::int16_t>(august);
    r.SkipAugust = static_cast<std::int16_t>(skip);
    return r;
}

// The four flags are positional and easy to swap: bank receipt first, then after the numbers
// August to month end, skip August, August and December to the 15th, description only.
PaymentConditionChoices Choose(bool rb, int instalments, int delay, int day, bool a1, bool skip, bool a2, bool only)
{
    PaymentConditionChoices c;
    c.description = QStringLiteral("X");
    c.bankReceipt = rb;
    c.instalments = instalments;
    c.delayOption = delay;
    c.dayRule = day;
    c.augustToMonthEnd = a1;
    c.skipAugust = skip;
    c.augustDecemberTo15th = a2;
    c.descriptionOnly = only;
    return c;
}

}  // namespace

TEST(PaymentConditionChoicesTable, ChoicesBecomeTheStoredFields)
{
    // The two August boxes share one field, 1 for month end and 2 for the 15th, while skipping
    // August has a field of its own. The second row has no instalments and still stores delay 1.
    // The last row sets a type, 3 instalments, delay 4, day 30 and the skip, and expects an empty
    // type and zeros throughout.
    const ChoiceCase cases[] = {
        {"rd 3 instalments 60 days end of month", Choose(false, 3, 2, 30, false, false, false, false),
         Rec("rd", 3, 2, 30, 0, 0)},
        {"rb a vista keeps the delay option", Choose(true, 0, 1, 0, false, false, false, false), Rec("rb", 0, 1, 0, 0, 0)},
        {"August to month end", Choose(false, 1, 1, 15, true, false, false, false), Rec("rd", 1, 1, 15, 1, 0)},
        {"August and December to the 15th", Choose(true, 2, 5, 10, false, false, true, false),
         Rec("rb", 2, 5, 10, 2, 0)},
        {"skip August", Choose(false, 4, 3, 20, false, true, false, false), Rec("rd", 4, 3, 20, 0, 1)},
        {"description only ignores every other choice", Choose(true, 3, 4, 30, false, true, false, true),
         Rec("", 0, 0, 0, 0, 0)},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PaymentConditionFromChoices(c.choices), c.expected);
    }
}

TEST_F(PaymentConditionsTest, InsertTakesTheLowestFreeKeyAndRefusesEmptyOrStoredDescriptions)
{
    QString key;
    EXPECT_EQ(InsertPaymentCondition(Condition("Ricevuta bancaria 30/60", "rb", 2, 1, 30), &key),
              PaymentConditionInsert::Inserted);
    EXPECT_EQ(key, "0002");
    EXPECT_EQ(InsertPaymentCondition(Condition("Bonifico 90", "rd", 1, 3, 0), &key), PaymentConditionInsert::Inserted);
    EXPECT_EQ(key, "0003");

    // Keys "0001" and "0003" remain after this delete. An insert that went on from the highest key
    // would give "0004" next, so the expected "0002" proves the search starts from the bottom.
    EXPECT_EQ(DeletePaymentCondition("Ricevuta bancaria 30/60"), PaymentConditionDelete::Deleted);
    EXPECT_EQ(InsertPaymentCondition(Condition("Contanti", "", 0, 0, 0), &key), PaymentConditionInsert::Inserted);
    EXPECT_EQ(key, "0002");  // the gap is filled again

    // Both refusals are measured against this copy of the table. The second "Bonifico 90" differs
    // from the stored one in type, instalments, delay and day, so the description alone decides
    // that it is taken. A refusal is no archive failure, hence no archive beep.
    const auto before = Stored();
    EXPECT_EQ(InsertPaymentCondition(Condition("Bonifico 90", "rb", 4, 5, 30)), PaymentConditionInsert::DescriptionTaken);
    EXPECT_EQ(InsertPaymentCondition(Condition("", "rd", 1, 1, 0)), PaymentConditionInsert::EmptyDescription);
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(archiveBeeps, 0);

    // Sorted by description, the exact reverse of the key order here: "Rimessa diretta a vista" is
    // "0001", "Contanti" "0002" and "Bonifico 90" "0003".
    EXPECT_EQ(PaymentConditionDescriptions(), QStringList({"Bonifico 90", "Contanti", "Rimessa diretta a vista"}));
    EXPECT_EQ(PaymentConditionInsertMessage(PaymentConditionInsert::EmptyDescription),
              "Non è stata inserita la descrizione");
    EXPECT_EQ(PaymentConditionInsertMessage(PaymentConditionInsert::DescriptionTaken), "Descrizione già registrata");
}

TEST_F(PaymentConditionsTest, AFullTableRefusesTheInsertAndReportsIt)
{
    {
        // The table is filled straight through the engine, in one group with one commit, and the
        // handle is closed at the end of the block, before the insert under test works on the same
        // archive.
        VmxHandle h = 0;
        ASSERT_EQ(VmxOpen(Name(), 0, 3, h, ArchivePassword), VmxStat::Ok);
        VmxGroup group({h});
        ASSERT_EQ(group.Status(), VmxStat::Ok);
        // Starts at 2 because the default holds "0001", which makes 2000 records in all. The
        // number is padded to four digits, so 2 becomes "0002" and 2000 stays "2000".
        for (int n = 2; n <= 2000; ++n) {
            const std::string k = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')).toStdString();
            ASSERT_EQ(VmxPut(h, k, Condition(("Condizione " + k).c_str(), "rd", 1, 1, 0), VmxMode::Insert),
                      VmxStat::Ok);
        }
        ASSERT_EQ(group.Commit(), VmxStat::Ok);
        VmxClose(h);
    }
    // The table ends at 2000 records and not where the key runs out of digits, as 2001 would still
    // fit in four. Unlike an empty or taken description, this counts as a failure and beeps once.
    EXPECT_EQ(InsertPaymentCondition(Condition("Una di troppo", "rd", 1, 1, 0)), PaymentConditionInsert::Failed);
    EXPECT_EQ(archiveBeeps, 1);
    const auto stored = Stored();
    EXPECT_EQ(stored.size(), 2000u);
    EXPECT_EQ(stored.at("2000").Description, "Condizione 2000");
}

TEST_F(PaymentConditionsTest, TheDefaultConditionIsNeverDeletedAndAnUnknownOneDeletesNothing)
{
    EXPECT_EQ(DeletePaymentCondition("Rimessa diretta a vista"), PaymentConditionDelete::Protected);
    // An unknown description gives Failed, not Protected, so a caller can tell a missing condition
    // from the default one.
    EXPECT_EQ(DeletePaymentCondition("Nessuna"), PaymentConditionDelete::Failed);
    ASSERT_EQ(Stored().size(), 1u);
    // Compares the whole record, so a delete that kept the key but changed a field would fail here
    // too.
    EXPECT_EQ(Stored().at("0001"), DefaultPaymentCondition());
    ASSERT_TRUE(LoadPaymentCondition("Rimessa diretta a vista").has_value());
    EXPECT_FALSE(LoadPaymentCondition("Nessuna").has_value());
}

// ------------------------------------------------------------------ window

namespace {

// Looks a control up by object name and type together. A wrong name or type is recorded as a
// failure with the name, and the null pointer still goes back to the caller, which is why Click
// asserts before using it.
template <class W>
W* Child(QWidget* window, const char* name)
{
    W* w = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicks near the left edge: a check box or option button answers only to
// clicks on its indicator and caption, not on the rest of its width.
void Click(QWidget* window, const char* name)
{
    auto* button = Child<QAbstractButton>(window, name);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The text has to match exactly one line, or the test stops here. The row is made current and then
// clicked, because the window may react to the click and not to the change of row alone. The click
// goes to the viewport, whose coordinates visualItemRect uses.
void SelectLine(QListWidget* list, const QString& text)
{
    const auto items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    list->setCurrentItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
}

// Keeps the rows in display order, so comparisons cover the sorting as well as the content.
QStringList Lines(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

TEST_F(PaymentConditionsTest, WindowFromItsMenuKeyInsertsLoadsAndDeletesThroughItsControls)
{
    // Stored before the window opens, so it is in the first list read and the first insert below
    // gets "0003".
    Put("0002", Condition("Bonifico 60 fine mese", "rb", 2, 2, 30, 2, 0));
    Dispatcher::ClearRegistrations();
    // Has to come before Open, which finds the window by its menu key "v3".
    RegisterDueDateWindows();
    auto* main = new MDIForm1(false);
    main->show();
    ASSERT_TRUE(Dispatcher::Open("v3"));
    auto* w = qobject_cast<REGPAG*>(Dispatcher::Instance("REGPAG"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Registrazione condizioni pagamento");
    auto* list = Child<QListWidget>(w, "List1");
    auto* text = Child<QLineEdit>(w, "text1");
    EXPECT_EQ(Lines(list), QStringList({"Bonifico 60 fine mese", "Rimessa diretta a vista"}));
    EXPECT_TRUE(Child<QRadioButton>(w, "tipord")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(w, "rate1")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(w, "salto30")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(w, "giornodf")->isChecked());

    // The August boxes exclude one another.
    Click(w, "Check1");
    // Check1 is on when this click lands and must go off by itself. Check4 then stays on, and that
    // is where the August rule 2 in the records below comes from.
    Click(w, "Check4");
    EXPECT_FALSE(Child<QCheckBox>(w, "Check1")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(w, "Check2")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(w, "Check4")->isChecked());

    // Three instalments by bank receipt, 90 days, on the 15th.
    Click(w, "tiporb");
    Click(w, "rate3");
    Click(w, "salto90");
    Click(w, "giorno15");
    text->setText("Ri.Ba. 90 al 15");
    Click(w, "command1");
    EXPECT_EQ(messages->Count(), 0);
    // Each click shows up in one field: tiporb as "rb", rate3 as 3 instalments, salto90 as a delay
    // of 3 months, giorno15 as day 15, and the Check4 left on earlier as August rule 2.
    EXPECT_EQ(Stored().at("0003"), Condition("Ri.Ba. 90 al 15", "rb", 3, 3, 15, 2, 0));
    // A new line goes to the end of the list and not to its sorted place, since "Ri.Ba." would
    // come before "Rimessa". Sorting returns when the list is read again after a delete.
    EXPECT_EQ(Lines(list).last(), "Ri.Ba. 90 al 15");
    // Only the description is emptied by an insert. The options stay as clicked, and the next
    // record depends on them.
    EXPECT_TRUE(text->text().isEmpty());

    // "a vista": the delays and the later days go grey, "data fattura" is chosen.
    Click(w, "rate0");
    // The choice moves here from giorno15, which was clicked for the previous record.
    EXPECT_TRUE(Child<QRadioButton>(w, "giornodf")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(w, "salto30")->isEnabled());
    EXPECT_FALSE(Child<QRadioButton>(w, "giornofm")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(w, "giornodf")->isEnabled());
    text->setText("A vista");
    Click(w, "command1");
    // The delay is still 3: salto90 is greyed but remains chosen, and its value is stored, as in
    // the "rb a vista" row of the choices table. The day is 0 because giornodf took over.
    EXPECT_EQ(Stored().at("0004"), Condition("A vista", "rb", 0, 3, 0, 2, 0));
    Click(w, "rate2");
    EXPECT_TRUE(Child<QRadioButton>(w, "salto30")->isEnabled());

    // Description only: every option goes grey and only the description is stored.
    Click(w, "Check3");
    EXPECT_FALSE(Child<QRadioButton>(w, "tiporb")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(w, "Check4")->isEnabled());
    text->setText("Da concordare");
    Click(w, "command1");
    // Bank receipt, two instalments and the August box are still set underneath, yet none of them
    // reaches the record.
    EXPECT_EQ(Stored().at("0005"), Condition("Da concordare", "", 0, 0, 0));
    Click(w, "Check3");
    EXPECT_TRUE(Child<QRadioButton>(w, "tiporb")->isEnabled());

    // Loading a stored condition shows its values.
    SelectLine(list, "Bonifico 60 fine mese");
    // The record put in at the start was "rb", 2 instalments, delay 2, day 30 and August rule 2.
    // The checks that follow read back one control for each of these values, day 30 being
    // giornofm.
    EXPECT_EQ(text->text(), "Bonifico 60 fine mese");
    EXPECT_TRUE(Child<QRadioButton>(w, "tiporb")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(w, "rate2")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(w, "salto60")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(w, "giornofm")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(w, "Check4")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(w, "Check3")->isChecked());
    SelectLine(list, "Da concordare");
    // Nothing in the stored record says "description only" outright: an empty type with zeros in
    // the other fields is what brings Check3 back on, and with it the grey options.
    EXPECT_TRUE(Child<QCheckBox>(w, "Check3")->isChecked());
    for (const char* name : {"tipord", "tiporb", "rate0", "rate4", "salto30", "salto150", "giornodf", "giornofm"})
        EXPECT_FALSE(Child<QRadioButton>(w, name)->isEnabled()) << name;
    for (const char* name : {"Check1", "Check2", "Check4"})
        EXPECT_FALSE(Child<QCheckBox>(w, name)->isEnabled()) << name;

    // Refusals: empty description, a stored one, the default's delete.
    text->clear();
    Click(w, "command1");
    EXPECT_EQ(messages->Last().text, "Non è stata inserita la descrizione");
    EXPECT_EQ(messages->Last().title, "Errore");
    text->setText("Bonifico 60 fine mese");
    Click(w, "command1");
    EXPECT_EQ(messages->Last().text, "Descrizione già registrata");
    // One beep for each of the two refusals; the inserts and loads before them were silent. The
    // next refusal is counted on from here.
    EXPECT_EQ(beeps, 2);
    SelectLine(list, "Rimessa diretta a vista");
    Click(w, "Command2");
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(Stored().count("0001"), 1u);

    // Delete: the list is read again in description order.
    SelectLine(list, "Ri.Ba. 90 al 15");
    Click(w, "Command2");
    EXPECT_EQ(Stored().count("0003"), 0u);
    // "A vista" had been added at the end and now stands first, which shows that the list was read
    // again and not just shortened by one line.
    EXPECT_EQ(Lines(list), QStringList({"A vista", "Bonifico 60 fine mese", "Da concordare", "Rimessa diretta a vista"}));
    EXPECT_TRUE(text->text().isEmpty());
    // The delete needs a selected line, so with none it must answer with a message and leave the
    // table alone.
    list->clearSelection();
    Click(w, "Command2");
    EXPECT_EQ(messages->Last().text, "Non è stato selezionato nessun pagamento");

    // An insert the archive refuses leaves the list as stored.
    const int before = list->count();
    // Removing the archive's files makes the next insert fail when it opens them. The folder and
    // file name are joined without a separator, so `folder` has to end with one.
    for (const QString& f : QDir(QString::fromStdString(folder)).entryList({"cpag*"}, QDir::Files))
        QFile::remove(QString::fromStdString(folder) + f);
    // Drops the messages of the earlier refusals, so the count below belongs to this insert alone.
    messages->Clear();
    text->setText("Non registrabile");
    Click(w, "command1");
    EXPECT_GE(messages->Count(), 1);  // the open failure
    EXPECT_EQ(list->count(), before);
    // A successful insert empties this field and adds a line; a failed one must do neither.
    EXPECT_EQ(text->text(), "Non registrabile");

    Click(w, "Command3");
    // The closed window is destroyed by a deferred delete, and no event loop is running here to
    // carry it out. Without this line Instance could still return the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dispatcher::Instance("REGPAG"), nullptr);
    // The program end action is replaced by an empty one before the main window is destroyed.
    main->SetProgramEnd([] {});
    delete main;
    QCoreApplication::processEvents();
}

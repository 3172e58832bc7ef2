// From the revision selector into a real revision window: a sales invoice
// typed in its entry window is chosen in the selector, changed and
// registered again; the selector then lists it under its new id.
#include "entries/EnquiryWindows.h"
#include "entries/SalesRegistration.h"
#include "entries/SalesWindows.h"
#include "entries_fixture.h"
#include "entry_form_fixture.h"

#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

void RegisterEntriesSalesWindows();
void RegisterEnquiryWindows();

namespace {

class EnquiryRevisionTest : public EntryFormDriving<EntriesTest> {
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        ReadBufferParam.AutoCompleteNames = 0;
        Dispatcher::ClearRegistrations();
        main = new MDIForm1(false);
        // Closing every window at the end must not end the run: an ended run
        // returns from every later modal wait at once.
        main->SetProgramEnd([] {});
        main->show();
        RegisterEntriesSalesWindows();
        RegisterEnquiryWindows();
    }
    void TearDown() override
    {
        delete main.data();
        Dispatcher::ClearRegistrations();
        EntriesTest::TearDown();
    }

    static void TypeRow(EntryForm* w, int row, const char* account, const char* taxable, const char* code)
    {
        Type(w->accountField(row), QString::fromUtf8(account));
        Type(w->taxableField(row), QString::fromUtf8(taxable));
        Type(w->vatCodeField(row), QString::fromUtf8(code));
    }

    // The selector's list after its date field is left.
    static QStringList Listed(ANN& selector)
    {
        auto* list = selector.findChild<QListWidget*>("List1");
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }

    QPointer<MDIForm1> main;
};

}  // namespace

TEST_F(EnquiryRevisionTest, AnInvoiceChosenInTheSelectorIsRevisedAndListedAgain)
{
    // The invoice, typed in its entry window.
    ASSERT_TRUE(Dispatcher::Open("b1"));
    auto* entry = qobject_cast<mcfv*>(Dispatcher::Instance("mcfv"));
    ASSERT_NE(entry, nullptr);
    entry->registrationDateField()->setValue("15/03/2024");
    Leave(entry->registrationDateField());
    Type(entry->numberField(), "31");
    Type(entry->partyField(), "ROSSI MARIO SRL");
    TypeRow(entry, 0, "VENDITE MERCI", "100,00", "22");
    QTest::mouseClick(entry->registerButton(), Qt::LeftButton);
    entry->close();
    QCoreApplication::processEvents();
    const auto before = All<SalesVatRecord>("iv");
    ASSERT_EQ(before.size(), 1u) << messages->Texts().join(" | ").toStdString();
    const QString oldId = QString::fromStdString(before[0].second.RegistrationId);

    // The selector lists the sales register from 01/03 and opens the
    // invoice's revision; there the taxable becomes 150,00 and is registered.
    ANN selector;
    selector.show();
    QTest::mouseClick(selector.findChild<QRadioButton*>("Option2"), Qt::LeftButton);
    auto* date = selector.findChild<DateField*>("Text1");
    date->setValue("01/03/2024");
    Leave(date);
    QCoreApplication::processEvents();
    ASSERT_EQ(Listed(selector).size(), 1);
    EXPECT_TRUE(Listed(selector)[0].endsWith(oldId));
    auto* list = selector.findChild<QListWidget*>("List1");
    list->setCurrentRow(0);
    list->item(0)->setSelected(true);

    QString loadedNumber, loadedParty;
    QTimer::singleShot(0, [&] {
        auto* revision = qobject_cast<mcfv2*>(Dispatcher::Instance("mcfv2"));
        if (!revision) return;
        loadedNumber = revision->numberField()->text();
        loadedParty = revision->partyField()->text();
        Type(revision->taxableField(0), "150,00");
        Type(revision->vatCodeField(0), "22");
        QTest::mouseClick(revision->registerButton(), Qt::LeftButton);
        if (revision->isVisible()) revision->close();  // never leave the wait open
    });
    QTest::mouseClick(selector.findChild<QPushButton*>("command1"), Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_EQ(loadedNumber, "31");
    EXPECT_EQ(loadedParty, "ROSSI MARIO SRL");
    EXPECT_EQ(messages->Count(), 0) << messages->Texts().join(" | ").toStdString();
    const auto after = All<SalesVatRecord>("iv");
    ASSERT_EQ(after.size(), 1u);
    const QString newId = QString::fromStdString(after[0].second.RegistrationId);
    EXPECT_NE(newId, oldId);
    EXPECT_EQ(after[0].second.Taxable, 150);

    // The list was rebuilt at once: the invoice under its new id.
    const QStringList lines = Listed(selector);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(newId));
    EXPECT_EQ(lines[0].mid(62, 10), "    150,00");
}

// INVIOFATT and POSTA1 from their menu keys, with the mail program stubbed:
// the invoices and credit notes of a month printed to PDF files named with
// their kind, a document deleted meanwhile skipped with a message, and the
// free message to the customers with an address.
#include "documents/lookup_fixture.h"
#include "einvoice/INVIOFATT.h"
#include "einvoice/MailHandOff.h"
#include "einvoice/POSTA1.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

void RegisterEInvoiceWindows();

namespace {

class MailWindowsTest : public LookupTest {
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        // An ASSERT that fails inside a called function leaves only that function, so the failure
        // has to be checked here before going on.
        if (HasFatalFailure()) return;
        PreparePrint();
        if (HasFatalFailure()) return;
        SetMail("00101", "rossi@example.it");
        PutAccount("00104", "CLIENTE SENZA EMAIL", "c");
        SetMail("00102", "fornitore@example.it");
        RegisterEInvoiceWindows();
        CurrentMailLaunchers().openUrl = [this](const QString& url) {
            urls << url;
            return true;
        };
        CurrentMailLaunchers().startProgram = [this](const QString& program, const QStringList& args) {
            // The program name goes first and its arguments follow, so in a noted call index 0 is
            // the program and an attachment's path lands at index 7.
            programs << (QStringList{program} + args);
            return true;
        };
    }

    void TearDown() override
    {
        // The launchers hold lambdas that capture this fixture, so they are dropped before it goes
        // away.
        ResetMailLaunchers();
        LookupTest::TearDown();
    }

    static void SetMail(const char* code, const char* mail)
    {
        AccountRecord r;
        std::string key = code, key2, pk;
        // The account must exist already. Its whole record is read first so that the Replace below
        // changes the address and keeps the other fields.
        ASSERT_EQ(VmxGet(HandlePc, 0, VmxOp::Find, key, key2, pk, r), VmxStat::Ok);
        r.Email = mail;
        ASSERT_EQ(VmxPut(HandlePc, code, r, VmxMode::Replace), VmxStat::Ok);
    }

    // Invoice 12 (deferred) and credit note 12 of February to 00101, the
    // accompanying invoice 13 of February to a customer without address, a
    // delivery note taken up by a summary invoice, and invoice 14 of March.
    void PutDocuments()
    {
        Put("xx", "00000001", SampleInvoice());
        DocumentRecord nc = SampleInvoice();
        // Number and date move from slot 6 to slot 9, which is what makes the list show this
        // record as "nc" instead of an invoice.
        nc.NumberSlot6.clear();
        nc.DateSlot6.clear();
        nc.NumberSlot9 = "00012";
        nc.DateSlot9 = "20240220";
        Put("xx", "00000002", nc);
        DocumentRecord fa = SampleInvoice();
        fa.NumberSlot6 = "00013";
        fa.InvoiceKind = 1;
        fa.AccountCode = "00104";
        Put("xx", "00000003", fa);
        DocumentRecord riep = SampleInvoice();
        // A text in place of the number marks the note as taken up; although its date is in
        // February, the month's list must leave it out.
        riep.NumberSlot6 = "riep.";
        Put("xx", "00000004", riep);
        DocumentRecord march = SampleInvoice();
        march.NumberSlot6 = "00014";
        march.DateSlot6 = "20240305";
        Put("xx", "00000005", march);
    }

    QStringList urls;
    QList<QStringList> programs;
};

}  // namespace

TEST_F(MailWindowsTest, InvoicesOfAMonthGoAsPdfFilesNamedWithTheirKind)
{
    PutDocuments();
    ReadBufferParam.MailClient = 1;
    auto* w = OpenWindow<INVIOFATT>("q12x", "INVIOFATT");
    ASSERT_NE(w, nullptr);
    // isVisibleTo asks about the label relative to its window, so the answer does not depend on
    // the window itself being on screen.
    EXPECT_TRUE(w->findChild<QLabel*>("LabelMailMode")->isVisibleTo(w));
    auto* month = w->findChild<QComboBox*>("Combo50");
    month->setCurrentIndex(1);  // Febbraio
    QTest::mouseClick(w->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    QTreeWidget* list = w->list();
    // Five records are stored: "riep." is left out and number 14 falls in March, which leaves 12,
    // 13 and the credit note.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const auto row = [&](int i) {
        QStringList cells;
        for (int c = 0; c < 8; ++c) cells << list->topLevelItem(i)->text(c);
        return cells;
    };
    // The first cell is the blank one that carries the tick, and the last is the record's key in
    // the archive.
    EXPECT_EQ(row(0), (QStringList{" ", "12", "15/02/2024", "ROSSI MARIO & FIGLI", "rossi@example.it", "", "fv", "00000001"}));
    EXPECT_EQ(row(1)[1], "13");
    EXPECT_EQ(row(1)[6], "fa");
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);  // no address
    EXPECT_EQ(row(2)[5], "nota cred.");
    EXPECT_EQ(row(2)[6], "nc");
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(list->topLevelItem(2)->checkState(0), Qt::Checked);

    w->findChild<QLineEdit*>("text9")->setText("Fattura");
    messages->Clear();
    w->SendTicked();
    // Invoice and credit note are both number 12, so only the kind in the name keeps one PDF from
    // overwriting the other.
    const QString invoicePdf = TempFolder() + "Fattura  12.pdf";
    const QString notePdf = TempFolder() + "Nota di credito  12.pdf";
    // Rows 0 and 2 are ticked and give one file each, in list order; row 1 is unticked and gives
    // none.
    EXPECT_EQ(w->writtenFiles(), (QStringList{invoicePdf, notePdf}));
    EXPECT_GT(QFileInfo(invoicePdf).size(), 0);
    EXPECT_GT(QFileInfo(notePdf).size(), 0);
    ASSERT_EQ(programs.size(), 2);
    EXPECT_EQ(programs[0], (QStringList{"xdg-email", "--utf8", "--subject", "Fattura", "--body", "", "--attach",
                                        invoicePdf, "rossi@example.it"}));
    EXPECT_EQ(programs[1][7], notePdf);
    EXPECT_EQ(PdfMode, 0);
    EXPECT_EQ(messages->Count(), 0);

    // The credit note is deleted from another workstation: it is skipped
    // with a message, the invoice still goes.
    {
        // The deletion goes through a separate handle and the list is not loaded again, so the
        // window still shows the row and must find the record gone while sending.
        VmxHandle xx = 0;
        ASSERT_EQ(VmxOpen(Name("xx"), 0, 3, xx, ArchivePassword), VmxStat::Ok);
        ASSERT_EQ(VmxDelete(xx, "00000002"), VmxStat::Ok);
        VmxClose(xx);
    }
    programs.clear();
    w->SendTicked();
    // One file, not three: the list of written files starts afresh with each sending.
    EXPECT_EQ(w->writtenFiles(), QStringList{invoicePdf});
    EXPECT_EQ(programs.size(), 1);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "La nota di credito n. 12 non esiste più: l'email non viene preparata.");

    // "Deseleziona tutto" twice: all unticked, then all ticked.
    QPushButton* toggle = w->findChild<QPushButton*>("Command6");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(toggle->text(), "Seleziona tutto");
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Row 1 has no address and began unticked, so this shows that the second click ticks every row
    // and does not bring back the earlier choice.
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(toggle->text(), "Deseleziona tutto");
}

TEST_F(MailWindowsTest, NumbersFromToAndAnEmptyMonth)
{
    PutDocuments();
    auto* w = OpenWindow<INVIOFATT>("q12x", "INVIOFATT");
    ASSERT_NE(w, nullptr);
    w->findChild<QRadioButton*>("Option2")->setChecked(true);
    w->findChild<QLineEdit*>("text3x")->setText("13");
    w->findChild<QLineEdit*>("text4x")->setText("14");
    w->LoadList();
    // The range takes 13 of February and 14 of March, so the month does not limit a search by
    // number.
    ASSERT_EQ(w->list()->topLevelItemCount(), 2);
    EXPECT_EQ(w->list()->topLevelItem(0)->text(1), "13");
    EXPECT_EQ(w->list()->topLevelItem(1)->text(1), "14");
    // A range that starts after its end, 7 to 5, must give an empty list.
    w->findChild<QLineEdit*>("text3x")->setText("7");
    w->findChild<QLineEdit*>("text4x")->setText("5");
    w->LoadList();
    EXPECT_EQ(w->list()->topLevelItemCount(), 0);
}

TEST_F(MailWindowsTest, FreeMessageToTheCustomersWithAnAddress)
{
    ReadBufferParam.MailClient = 0;
    auto* w = OpenWindow<POSTA1>("v6x", "POSTA1");
    ASSERT_NE(w, nullptr);
    QListWidget* list = w->list();
    ASSERT_EQ(list->count(), 2);  // the two customers, by name
    // Names are padded to 31 characters, so an address starts at the 32nd; without one the row
    // ends in blanks.
    EXPECT_EQ(list->item(0)->text(), QString("CLIENTE SENZA EMAIL").leftJustified(31));
    EXPECT_EQ(list->item(1)->text(), QString("ROSSI MARIO & FIGLI").leftJustified(31) + "rossi@example.it");
    EXPECT_FALSE(list->item(0)->isSelected());
    EXPECT_TRUE(list->item(1)->isSelected());
    list->item(0)->setSelected(true);  // no address: no message
    w->findChild<QLineEdit*>("text9")->setText("Chiusura & ferie");
    w->SendToSelected();
    ASSERT_EQ(urls.size(), 1);
    // The "&" of the subject must travel as %26, or it would start a new field of the link; the
    // empty body still keeps its field.
    EXPECT_EQ(urls[0], "mailto:rossi@example.it?subject=Chiusura%20%26%20ferie&body=");
    // With an attachment the desktop's mail program takes the file.
    w->findChild<QLineEdit*>("text10")->setText("/tmp/listino.pdf");
    // Emptied so that the check below speaks for the second sending alone.
    urls.clear();
    w->SendToSelected();
    EXPECT_TRUE(urls.isEmpty());
    ASSERT_EQ(programs.size(), 1);
    EXPECT_TRUE(programs[0].contains("--attach"));
    // The suppliers' list.
    w->findChild<QRadioButton*>("Option2")->setChecked(true);
    // Choosing the option refills the list by itself, with no load call.
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().endsWith("fornitore@example.it"));
}

// No mail program can be started: "Invio fatture" and "Invio e-mail" say so
// once, naming the parameter to set, and stop instead of going on silently.
TEST_F(MailWindowsTest, NoMailProgramIsSaidPlainlyWithTheParameter)
{
    // Both launchers raise the same counter, so it shows the number of attempts whichever way the
    // window takes.
    int tries = 0;
    CurrentMailLaunchers().openUrl = [&tries](const QString&) {
        ++tries;
        return false;
    };
    CurrentMailLaunchers().startProgram = [&tries](const QString&, const QStringList&) {
        ++tries;
        return false;
    };
    PutDocuments();
    ReadBufferParam.MailClient = 2;
    ReadBufferParam.ThunderbirdProgramPath = "/nessun/programma/thunderbird";
    auto* w = OpenWindow<INVIOFATT>("q12x", "INVIOFATT");
    ASSERT_NE(w, nullptr);
    w->findChild<QComboBox*>("Combo50")->setCurrentIndex(1);  // Febbraio: two ticked documents
    w->LoadList();
    ASSERT_EQ(w->list()->topLevelItemCount(), 3);
    messages->Clear();
    w->SendTicked();
    // Two documents are ticked but only one start is tried: the first failure ends the run, and so
    // gives one message instead of two.
    EXPECT_EQ(tries, 1);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, MailNotStartedMessage(2));
    EXPECT_TRUE(messages->Last().text.contains("\"Nome e percorso\""));
    EXPECT_TRUE(messages->Last().text.contains("\"Posta elettr.\""));
    w->close();

    ReadBufferParam.MailClient = 0;
    auto* p = OpenWindow<POSTA1>("v6x", "POSTA1");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->list()->count(), 2);
    p->list()->item(1)->setSelected(true);
    // Set back to 0 so that the attempt made by the first window is not counted again.
    tries = 0;
    messages->Clear();
    p->SendToSelected();
    EXPECT_EQ(tries, 1);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, MailNotStartedMessage(0));
}

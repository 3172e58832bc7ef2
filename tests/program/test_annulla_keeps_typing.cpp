// "Annulla" on the wait of a registration (another workstation in the middle
// of its commit of the archive the window writes) leaves the operator where
// he was: the window open, the focus on "Registra" where its access key put
// it, what he typed in the field he left and before kept, nothing said,
// nothing stored. One row per window that
// registers; the windows whose own tests drive the same wait (purchases,
// documents, counter documents, payments, stock movements, list price) are
// driven there.
#include "program_fixture.h"
#include "lock_wait_driving.h"
#include "test_watchdog.h"
#include "window_typing.h"

#include <QPointer>

#include <functional>

#include "archive/AccountRecord.h"
#include "archive/ArticleRecord.h"
#include "archive/BankAccountRecord.h"
#include "archive/CashMovementRecord.h"
#include "archive/CustomerDueDateRecord.h"
#include "archive/FixedAssetRecord.h"
#include "archive/SalesVatRecord.h"
#include "shell/Startup.h"

class AnnullaKeepsTypingTest : public ProgramTest {};

namespace annulla_keeps_typing_test {

using namespace window_typing;

struct AnnullaCase {
    const char* what;
    const char* key;                     // the window's menu key
    std::function<void(QWidget*)> fill;  // what is typed before
    const char* field;                   // the field typed last, left by Alt+R
    const char* typed;                   // what is typed there
    const char* held;                    // the archive the registration writes
    std::function<int()> stored;         // records of that archive
};

template <class R>
std::function<int()> Count(const char* suffix)
{
    return [suffix] { return int(testsupport::RecordList<R>(suffix).size()); };
}

void Nothing(QWidget*) {}

std::vector<AnnullaCase> Cases()
{
    return {
        {"cash movement", "o1", [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillCashMovement(w, "1500")); }, "text2",
         "Versamento di prova", "cx", Count<CashMovementRecord>("cx")},
        {"manual due date", "f1", [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillManualDueDate(w, "1000")); }, "text2",
         "6", "sd", Count<CustomerDueDateRecord>("sd")},
        {"fixed asset", "sc1",
         [](QWidget* w) {
             ASSERT_NO_FATAL_FAILURE(FillFixedAsset(w));
             QTest::mouseClick(Named<QPushButton>(w, "command1"), Qt::LeftButton);  // "Pianifica"
             Settle();
         },
         "text5", "Fattura 12", "ba", Count<FixedAssetRecord>("ba")},
        {"sales invoice", "b1",
         [](QWidget* w) { ASSERT_NO_FATAL_FAILURE(FillEntry(w, "Bianchi Mario", "Vendite merci")); }, "text2", "78",
         "iv", Count<SalesVatRecord>("iv")},
        {"bank account", "o4", Nothing, "Text1", "Banca nuova", "cc", Count<BankAccountRecord>("cc")},
        {"customer", "g2", Nothing, "Text1", "Cliente di prova", "pc", Count<AccountRecord>("pc")},
        {"supplier", "h2", Nothing, "Text1", "Fornitore di prova", "pc", Count<AccountRecord>("pc")},
        {"ledger of the chart", "d1", [](QWidget* w) { Named<QRadioButton>(w, "Option1")->click(); }, "Text1",
         "Nuovo mastro", "pc", Count<AccountRecord>("pc")},
        {"article", "p2",
         [](QWidget* w) {
             ASSERT_NO_FATAL_FAILURE(TypeTab(Named<QLineEdit>(w, "Text1"), QStringLiteral("ZZ99")));
             Named<QComboBox>(w, "Combo1")->setCurrentIndex(0);
         },
         "Text4", "Articolo di prova", "ma", Count<ArticleRecord>("ma")},
    };
}

// Alt+R from `field` while another workstation keeps the engine waiting
// (the access key takes the focus to "Registra", the field's own check
// running as it is left); "Annulla" at each wait window. The number of wait
// windows: one for the registration, one more where the field's check reads
// the archive held.
int AltRAndAnnullaOnce(QLineEdit* field)
{
    return testsupport::ActAndAnnullaEachWait([field] { QTest::keyClick(field, Qt::Key_R, Qt::AltModifier); });
}

}  // namespace annulla_keeps_typing_test

TEST_F(AnnullaKeepsTypingTest, AnnullaOnTheWaitOfEveryRegistrationKeepsWhatWasTyped)
{
    using namespace annulla_keeps_typing_test;
    testsupport::AllowTestTime(std::chrono::seconds(240));
    const LockWaitHookScope lockWaits;
    for (const AnnullaCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        QWidget* w = OpenWindow(c.key);
        ASSERT_NE(w, nullptr);
        const QPointer<QWidget> window(w);
        ASSERT_NO_FATAL_FAILURE(c.fill(w));
        auto* field = Named<QLineEdit>(w, c.field);
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(TypeOver(field, QString::fromUtf8(c.typed)));
        ASSERT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
        QStringList before;
        for (QLineEdit* edit : w->findChildren<QLineEdit*>())
            before << edit->objectName() + QLatin1Char('=') + edit->text();
        const int stored = c.stored();

        QPushButton* registra = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("&Registra") && b->isVisible())
                registra = b;
        ASSERT_NE(registra, nullptr);

        auto other = testsupport::HoldArchiveElsewhere(c.held);
        EXPECT_GE(AltRAndAnnullaOnce(field), 1);
        EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), registra)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed));
        QStringList after;
        for (QLineEdit* edit : w->findChildren<QLineEdit*>())
            after << edit->objectName() + QLatin1Char('=') + edit->text();
        EXPECT_EQ(after, before);
        testsupport::LetTheLockGo();
        EXPECT_EQ(testsupport::ExitCode(other.Wait(std::chrono::seconds(30))), 0);
        EXPECT_EQ(c.stored(), stored);

        messages.Clear();
        w->close();
        Settle();
        messages.Clear();
    }
}

// The amount fields of the windows as the operator meets them: each takes
// the whole digits its stored field holds, refuses the next digit naming
// that rule, and what it shows is what the window reads, never 0 in its
// stead.
#include "program_fixture.h"

#include "common/EntryWidgets.h"
#include "common/VbFunctions.h"

#include <QLineEdit>

namespace {

class AmountFieldLimitTest : public ProgramTest {};

}  // namespace

TEST_F(AmountFieldLimitTest, EachFieldStopsAtTheDigitsItsStoredFieldHolds)
{
    struct Case {
        const char* key;
        const char* field;
        int index;  // of a row field; -1: a single field
        int digits;
    };
    const Case cases[] = {
        {"o1", "text3", -1, 6},        // cash movement, "Dare"
        {"o1a", "text3", -1, 6},       // cash transfer, "Importo"
        {"sc1", "text6", -1, 11},      // fixed asset, "Importo"
        {"sc1", "text7", -1, 11},      // fixed asset, "Importo già ammort."
        {"q1", "Quantita", 1, 6},      // document issue, quantity of the first row
        {"q1", "prezzo", 1, 9},        // its price
        {"b1", "text6", -1, 6},        // sales invoice total
        {"b1", "imponibile", 0, 6},
        {"b3", "imponibile", 0, 7},    // the purchase invoice takes seven
        {"b3y", "imponibile", 0, 7},   // intra-EU purchase
        {"b5", "imponibile", 0, 6},    // takings
        {"b8", "text6", -1, 6},        // amounts outside VAT
        {"f1", "text4", -1, 6},        // manual due date
        {"f5", "text4", -1, 6},        // collections and payments, "Importo pagato:"
        {"e10", "text1", -1, 6},       // previous-year VAT credit
        {"q9", "text3", -1, 6},        // counter document, amount received
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.field);
        ASSERT_TRUE(Dispatcher::Open(QString::fromLatin1(c.key)));
        Settle();
        QWidget* window = Dispatcher::Instance(Dispatcher::WindowNameOf(QString::fromLatin1(c.key)));
        ASSERT_NE(window, nullptr);
        AmountField* field = nullptr;
        for (AmountField* f : window->findChildren<AmountField*>(QLatin1String(c.field)))
            if (c.index < 0 || f->property("index").toInt() == c.index)
                field = f;
        ASSERT_NE(field, nullptr);
        if (QLatin1String(c.key) == QLatin1String("q1")) {
            // The rows open once a document is begun: its number entered.
            auto* number = window->findChild<QLineEdit*>(QStringLiteral("Text1"));
            ASSERT_NE(number, nullptr);
            number->setFocus(Qt::TabFocusReason);
            Settle();
            ASSERT_TRUE(field->isEnabled());
        }

        const QString atLimit(c.digits, QLatin1Char('9'));
        field->clear();
        messages.Clear();
        QTest::keyClicks(field, atLimit + QStringLiteral("9999"));
        EXPECT_EQ(field->text(), atLimit);
        const QString rule = QStringLiteral("Il carattere \"9\" non è ammesso: il campo accetta al massimo %1 cifre "
                                            "prima della virgola.")
                                 .arg(c.digits);
        EXPECT_EQ(messages.Texts().count(rule), 4) << messages.Texts().join('|').toStdString();
        bool ok = false;
        Currency expected;
        ASSERT_TRUE(ParseItalianAmount(atLimit, expected));
        EXPECT_EQ(field->amount(&ok), expected);
        EXPECT_TRUE(ok);
        messages.Clear();
        window->close();
        Settle();
    }
}

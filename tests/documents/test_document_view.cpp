// The read-only document windows: the text of the lines, the totals and the
// transport panel; the view VISDOC1 driven by id, the look-up VISDOC by kind
// and number.
#include "lookup_fixture.h"

#include "common/HandOffValues.h"
#include "documents/DocumentViewText.h"
#include "documents/DocumentViewWindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

// Checks document display at two levels. The text functions get records built in memory, and their
// exact strings are compared, including padding and Italian number format. The window tests store
// records in `xx` under eight-digit ids, open a window through the Dispatcher or the free view
// functions, and read its child widgets by object name. Registration has to come before any
// opening. Where a window is closed by Esc, its deletion is deferred, so the test flushes those
// events before checking that it is gone.
void RegisterDocumentLookupWindows();

namespace {

void RegisterLookupWindowsForTest()
{
    Dispatcher::ClearRegistrations();
    RegisterDocumentLookupWindows();
}

// A label that can't be found yields a text naming it, so a renamed widget fails the comparison
// with a readable message instead of dereferencing null.
QString ViewLabelText(QWidget* w, const char* name)
{
    auto* label = w->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// A missing List1 gives the same empty result as an empty list. An emptiness check therefore
// proves something only next to an earlier check that the same window did list lines.
QStringList ViewListLines(QWidget* w)
{
    QStringList out;
    auto* list = w->findChild<QListWidget*>(QStringLiteral("List1"));
    for (int i = 0; list && i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

// The columns have fixed widths, so every expected string must keep its spaces. The price is
// right-aligned in 12 places: 1,50 gets eight leading spaces, 1,500 seven and 1,50000 five. Line
// numbers, quantities and amounts use no thousands separator, unlike the totals.
TEST(DocumentViewText, LineColumns)
{
    DocumentRecord d;
    d.LineCodes[1] = "A1";
    d.LineDescriptions[1] = "Vite";
    d.LineQuantities[1] = 3;
    d.LinePrices[1] = 1.5;
    // A positive discount prints with a plus sign, a negative one with its minus, each in a
    // three-character column: 10 gives "+10" and -5 gives "-5 ".
    d.LineDiscounts1[1] = 10;
    d.LineDiscounts2[1] = -5;
    // The amount is printed as stored, not worked out from the line: 3 x 1,50 is 4,50 before
    // discounts, yet the row must show 4,28.
    d.LineAmounts[1] = 4.28;
    d.LineCodes[2] = "*";
    d.LineDescriptions[2] = "Solo testo";
    d.LineCodes[3] = "B";
    // With its sign, 100 becomes "+100", one character too many for the column; cutting it to
    // "+10" keeps the amount in its place.
    d.LineDiscounts1[3] = 100;
    d.LineAmounts[3] = 1234567.891;

    struct Case {
        int line;
        int decimals;
        const char* expected;
    } cases[] = {
        {1, 2, "A1            Vite                                3,00        1,50 +10 -5             4,28"},
        {1, 3, "A1            Vite                                3,00       1,500 +10 -5             4,28"},
        {1, 5, "A1            Vite                                3,00     1,50000 +10 -5             4,28"},
        // Any other parameter value leaves the price blank.
        {1, 6, "A1            Vite                                3,00             +10 -5             4,28"},
        // A text line: code and description, every other column blank.
        {2, 2, "*             Solo testo                                                                  "},
        // A discount of 100 keeps its leftmost three characters.
        {3, 2, "B                                                                  +10          1234567,89"},
    };
    // Every row must be 90 characters long whatever is blank or cut, or the columns of
    // neighbouring rows would drift apart.
    for (const Case& c : cases) {
        const QString text = DocumentLineText(d, c.line, c.decimals);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.line << " " << c.decimals;
        EXPECT_EQ(text.size(), 90);
    }
    // The heading has the same width as the rows, so that it can stand over their columns.
    EXPECT_EQ(DocumentLineHeader().size(), 90);
}

// The trailing space in each expected prefix shows that the code is padded and complete. Slots 3
// and 4 are empty and leave no blank row, and slot 400 shows that the scan goes on past gaps to
// high indexes.
TEST(DocumentViewText, ListSkipsEmptyCodesAndKeepsIndexOrder)
{
    DocumentRecord d;
    d.LineCodes[0] = "ZERO";  // index 0 is never shown
    d.LineCodes[1] = "UNO";
    d.LineCodes[2] = "DUE";
    d.LineCodes[5] = "CINQUE";
    d.LineCodes[400] = "ULTIMO";
    const QStringList lines = DocumentListLines(d, 2);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("UNO "));
    EXPECT_TRUE(lines[1].startsWith("DUE "));
    EXPECT_TRUE(lines[2].startsWith("CINQUE "));
    EXPECT_TRUE(lines[3].startsWith("ULTIMO "));
}

// The total is built from the VAT summary, not from the goods amount: 1.000 + 200 taxable, 240 VAT
// and 100 exempt make 1.540, even in the row where goods is just 0,15. The cash discount is
// displayed but not deducted.
TEST(DocumentViewText, TotalsWithExemptSlotWithholdingAndCashDiscount)
{
    struct Case {
        double goods;
        int cashPercent;
        // The flag governs only whether the withholding labels appear, and only for the value 1.
        // The amount is deducted regardless: with flag 2 and 7 withheld, 1.540 still becomes 1.533
        // while the labels stay hidden.
        double withholdingFlag;
        double withholding;
        const char* goodsText;
        const char* cash;
        const char* taxable;
        const char* vat;
        const char* total;
        bool withholdingShown;
    } cases[] = {
        // 22% on 1000 and 10% on 200 with an exempt slot of 100.
        {1300, 0, 0, 0, "1.300,00", "0,00", "1.200,00", "240,00", "1.540,00", false},
        // Withholding 20 lowers the total by 20 and shows its labels.
        {1300, 0, 1, 20, "1.300,00", "0,00", "1.200,00", "240,00", "1.520,00", true},
        // 3% of 0,15 is 0,0045: rounded once to 0,00 (not 0,0045 -> 0,005 -> 0,01).
        {0.15, 3, 0, 0, "0,15", "0,00", "1.200,00", "240,00", "1.540,00", false},
        // 5% of 10,10 is 0,505: half up to 0,51.
        {10.10, 5, 2, 7, "10,10", "0,51", "1.200,00", "240,00", "1.533,00", false},
    };
    for (const Case& c : cases) {
        DocumentRecord d;
        d.GoodsAmountTotal = c.goods;
        d.CashDiscountPercent = std::int16_t(c.cashPercent);
        d.VatSummaryTaxable[2] = 1000;
        d.VatSummaryVat[2] = 220;
        d.VatSummaryTaxable[5] = 200;
        d.VatSummaryVat[5] = 20;
        // A slot with a taxable amount but no VAT counts as exempt: its 100 is left out of the
        // taxable text, 1.200,00, yet still enters the total.
        d.VatSummaryTaxable[9] = 100;  // exempt: no VAT
        d.WithholdingFlag = c.withholdingFlag;
        d.WithholdingTaxAmount = c.withholding;
        const DocumentViewTotals t = ViewTotalsOf(d);
        EXPECT_EQ(t.goods, c.goodsText);
        EXPECT_EQ(t.cashDiscount, c.cash) << c.goods;
        EXPECT_EQ(t.taxable, c.taxable);
        EXPECT_EQ(t.vat, c.vat);
        EXPECT_EQ(t.total, c.total) << c.withholding;
        EXPECT_EQ(t.withholdingShown, c.withholdingShown);
    }
}

// Covers the code-to-word choices and the blanks. Carriage 1 is "Franco" and 2 "Assegnato";
// transport by 1, 2 and 3 is "Mittente", "Vettore" and "Destinatario".
TEST(DocumentViewText, TransportPanelTexts)
{
    DocumentRecord d;
    // A default record must give empty texts all through, so zero packages and zero weights show
    // as blanks rather than "0".
    DocumentTransportTexts t = TransportTextsOf(d);
    for (const QString& s : {t.carriage, t.transportBy, t.carrier, t.packages, t.netWeight, t.grossWeight, t.date,
                             t.time})
        EXPECT_EQ(s, "");

    d.ShipCarriageTerms = 2;
    d.ShipTransportBy = 1;
    // The carrier's name is filled in while transport is by the sender, so it must stay hidden; it
    // appears below once the code becomes 2, with the name itself unchanged.
    d.ShipCarrierName = "NON MOSTRATO";
    d.ShipPackageCount = 12;
    // Weights are rounded to one decimal and grouped by thousands, so 1234.56 reads "1.234,6".
    d.ShipNetWeight = 1234.56;
    d.ShipGrossWeight = 0;
    // Underscores are an input mask left unfilled. Such a date or time counts as empty and must
    // not reach the panel as it is.
    d.ShipStartDate = "________";
    d.ShipStartTime = "__.__";
    t = TransportTextsOf(d);
    EXPECT_EQ(t.carriage, "Assegnato");
    EXPECT_EQ(t.transportBy, "Mittente");
    EXPECT_EQ(t.carrier, "");
    EXPECT_EQ(t.packages, "12");
    EXPECT_EQ(t.netWeight, "1.234,6");
    EXPECT_EQ(t.grossWeight, "");
    EXPECT_EQ(t.date, "");
    EXPECT_EQ(t.time, "");

    d.ShipCarriageTerms = 1;
    d.ShipTransportBy = 2;
    // The stored date runs year, month, day and is turned round to 16/02/2024, while the time is
    // passed through as stored, dot included.
    d.ShipStartDate = "20240216";
    d.ShipStartTime = "09.30";
    t = TransportTextsOf(d);
    EXPECT_EQ(t.carriage, "Franco");
    EXPECT_EQ(t.transportBy, "Vettore");
    EXPECT_EQ(t.carrier, "NON MOSTRATO");
    EXPECT_EQ(t.date, "16/02/2024");
    EXPECT_EQ(t.time, "09.30");
    d.ShipTransportBy = 3;
    EXPECT_EQ(TransportTextsOf(d).transportBy, "Destinatario");
}

// Follows one view through opening, panel, closing, replacement and a missing id. The view is
// fetched again through Existing() after each reopening, since the earlier pointer may refer to a
// deleted window.
TEST_F(LookupTest, ViewShowsTheDocumentOfItsIdAndClosesForAMissingOne)
{
    RegisterLookupWindowsForTest();
    StartMain();
    Put("xx", "00000007", SampleInvoice());
    ASSERT_TRUE(Dispatcher::OpenWithValue(QLatin1String(kDocumentViewKey), DocumentViewRequest{QStringLiteral("00000007")}));
    VISDOC1* view = VISDOC1::Existing();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), "Documento");
    const QStringList lines = ViewListLines(view);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("ART1          Viti & bulloni "));
    EXPECT_EQ(ViewLabelText(view, "Label12"), "150,00");
    EXPECT_EQ(ViewLabelText(view, "Label21"), "100,00");
    EXPECT_EQ(ViewLabelText(view, "Label22"), "22,00");
    EXPECT_EQ(ViewLabelText(view, "Label23"), "172,00");
    // isVisibleTo asks about the label's own hidden state relative to the view, so the result
    // doesn't depend on whether the view itself is on screen.
    EXPECT_FALSE(view->findChild<QLabel*>("Label901")->isVisibleTo(view));
    EXPECT_EQ(ViewLabelText(view, "Label39"), "CORRIERE VELOCE");
    EXPECT_EQ(ViewLabelText(view, "Label43"), "16/02/2024");

    // Right click shows the panel; Esc hides it; a second Esc closes.
    QFrame* panel = view->findChild<QFrame*>("frame1");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisibleTo(view));
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(panel->isVisibleTo(view));
    // Esc goes to the list here and to the view further down, because the key has to work wherever
    // the focus is.
    QTest::keyClick(view->findChild<QListWidget*>("List1"), Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisibleTo(view));
    // A scroll area receives its mouse events on the viewport, so the click is sent there; the
    // right click has to work over the list as well as on the bare window.
    QTest::mouseClick(view->findChild<QListWidget*>("List1")->viewport(), Qt::RightButton);
    EXPECT_TRUE(panel->isVisibleTo(view));
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Escape);
    // No event loop is running to carry out the deferred delete, so it is flushed by hand before
    // the check that no view exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(VISDOC1::Existing(), nullptr);

    // A second request replaces what the view shows; an id not in `xx`
    // closes it without a message.
    DocumentRecord other;
    other.LineCodes[1] = "X";
    other.WithholdingFlag = 1;
    other.WithholdingTaxAmount = 20;
    Put("xx", "00000008", other);
    Dispatcher::OpenWithValue(QLatin1String(kDocumentViewKey), DocumentViewRequest{QStringLiteral("00000007")});
    Dispatcher::OpenWithValue(QLatin1String(kDocumentViewKey), DocumentViewRequest{QStringLiteral("00000008")});
    view = VISDOC1::Existing();
    ASSERT_NE(view, nullptr);
    // One line, not five: a request through the Dispatcher clears the four lines of the previous
    // document before filling the view.
    EXPECT_EQ(ViewListLines(view).size(), 1);
    EXPECT_TRUE(view->findChild<QLabel*>("Label901")->isVisibleTo(view));
    EXPECT_EQ(ViewLabelText(view, "Label901"), "20,00");
    // This record has no VAT amounts, so the total is 0 less the 20 withheld and comes out
    // negative.
    EXPECT_EQ(ViewLabelText(view, "Label23"), "-20,00");
    // The carrier of the earlier document must not linger when the new one has none.
    EXPECT_EQ(ViewLabelText(view, "Label39"), "");

    Dispatcher::OpenWithValue(QLatin1String(kDocumentViewKey), DocumentViewRequest{QStringLiteral("00000099")});
    EXPECT_EQ(VISDOC1::Existing(), nullptr);
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(archiveBeeps, 0);
}

// Here the caller controls the steps: azzeravisdoc1 clears and visualvisdoc1 only adds to what is
// shown. A caller that leaves out the clear gets 4 + 4 = 8 lines.
TEST_F(LookupTest, ViewProceduresShowAfterTheWindowIsShownFirst)
{
    // The order of the counter-document summary: show, then clear and read.
    RegisterLookupWindowsForTest();
    StartMain();
    Put("xx", "00000007", SampleInvoice());
    ShowDocumentView();
    azzeravisdoc1();
    visualvisdoc1(QStringLiteral("00000007"));
    ASSERT_TRUE(DocumentViewVisible());
    EXPECT_EQ(ViewListLines(VISDOC1::Existing()).size(), 4);
    // Without the clear the lines add up.
    visualvisdoc1(QStringLiteral("00000007"));
    EXPECT_EQ(ViewListLines(VISDOC1::Existing()).size(), 8);

    // The next document of the summary: the visible view is closed first,
    // then a new one shown and filled.
    ASSERT_TRUE(DocumentViewVisible());
    CloseDocumentView();
    EXPECT_EQ(VISDOC1::Existing(), nullptr);
    ShowDocumentView();
    azzeravisdoc1();
    visualvisdoc1(QStringLiteral("00000007"));
    // Runs whatever events are still queued after the close, to show that they neither hide the
    // new view nor disturb its four lines.
    QCoreApplication::processEvents();
    ASSERT_TRUE(DocumentViewVisible());
    EXPECT_EQ(ViewListLines(VISDOC1::Existing()).size(), 4);
}

// Each option button selects the numbered slot to search: Option11 looks in NumberSlot11 and takes
// the date from DateSlot11. The typed number needs no leading zeros, as "5" finds "00005". The
// heading over the name follows the kind of account found.
TEST_F(LookupTest, LookUpByKindAndNumber)
{
    RegisterLookupWindowsForTest();
    DocumentRecord invoice = SampleInvoice();
    Put("xx", "00000007", invoice);
    DocumentRecord receipt;
    receipt.NumberSlot11 = "00005";
    receipt.DateSlot11 = "20240301";
    receipt.AccountCode = "00102";
    receipt.LineCodes[1] = "ART9";
    Put("xx", "00000008", receipt);
    DocumentRecord orphan;
    orphan.NumberSlot4 = "00009";
    orphan.DateSlot4 = "20240305";
    // This account is deliberately absent from the chart, to reach the message case below.
    orphan.AccountCode = "00999";
    orphan.LineCodes[1] = "ART9";
    Put("xx", "00000009", orphan);
    DocumentRecord agent;
    agent.NumberSlot2 = "00004";
    agent.AccountCode = "00103";
    Put("xx", "00000010", agent);

    auto* w = OpenWindow<VISDOC>("q3", "VISDOC");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Visualizzazione documento");
    auto* number = w->findChild<QLineEdit*>("text3");
    EXPECT_TRUE(w->findChild<QRadioButton*>("Option8")->isChecked());

    // Calls the search directly instead of moving the focus away, so the result doesn't depend on
    // focus events being delivered.
    const auto search = [&](const char* option, const char* typed) {
        w->findChild<QRadioButton*>(option)->click();
        number->setFocus();
        number->setText(QLatin1String(typed));
        w->findAndShowDocument();
    };

    // Invoice 12: the invoice date and the customer.
    search("Option8", "12");
    EXPECT_EQ(ViewLabelText(w, "Label3"), "15/02/2024");
    EXPECT_EQ(ViewLabelText(w, "Label4"), "Cliente:");
    EXPECT_EQ(ViewLabelText(w, "Label5"), "ROSSI MARIO & FIGLI");
    const QStringList byInvoice = ViewListLines(w);
    EXPECT_EQ(byInvoice.size(), 4);
    EXPECT_EQ(ViewLabelText(w, "Label23"), "172,00");

    // The same chain by its offer: same lines, the offer date.
    w->clearDocumentDisplay();
    search("Option1", "3");
    EXPECT_EQ(ViewLabelText(w, "Label3"), "10/01/2024");
    // One record can carry several numbers, one for each stage. Finding it by offer 3 or by
    // invoice 12 must list identical lines, and only the date shown changes.
    EXPECT_EQ(ViewListLines(w), byInvoice);

    // A supplier's document found under any kind shows "Fornitore:"; an
    // agent shows "Agente:".
    search("Option11", "5");
    EXPECT_EQ(ViewLabelText(w, "Label4"), "Fornitore:");
    EXPECT_EQ(ViewLabelText(w, "Label5"), "FORNITORE SPA");
    search("Option2", "4");
    EXPECT_EQ(ViewLabelText(w, "Label4"), "Agente:");
    EXPECT_EQ(messages->Count(), 0);

    // An account no longer in the chart: the message, an empty name, the
    // rest shown.
    search("Option4", "9");
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->Last().text, "Non è stato trovato nel piano dei conti il nominativo corrispondente");
    EXPECT_EQ(messages->Last().style, 48);
    EXPECT_EQ(messages->Last().title, "Errore");
    EXPECT_EQ(ViewLabelText(w, "Label5"), "");
    EXPECT_EQ(ViewLabelText(w, "Label3"), "05/03/2024");
    EXPECT_EQ(ViewListLines(w).size(), 1);

    // A number not found under the kind (delivery note 12 does not exist):
    // the display stays empty, no message.
    search("Option4", "12");
    // The previous search under this same option had shown one line, so an empty list also proves
    // that a failed search leaves nothing old behind.
    EXPECT_TRUE(ViewListLines(w).isEmpty());
    EXPECT_EQ(ViewLabelText(w, "Label3"), "");
    EXPECT_EQ(messages->Count(), 1);

    // Choosing a kind empties the display and sets the account label.
    search("Option8", "12");
    w->findChild<QRadioButton*>("Option5")->click();
    EXPECT_TRUE(ViewListLines(w).isEmpty());
    // No document is loaded at this point: the label comes from the chosen kind alone, and
    // replaces the "Cliente:" left by invoice 12.
    EXPECT_EQ(ViewLabelText(w, "Label4"), "Fornitore:");
    EXPECT_EQ(ViewLabelText(w, "Label23"), "");
}

// Under Option1 the request must stop before the Dispatcher, leaving both the flag and the counter
// at 0. Under Option9 the typed "7" is handed over as the number 7 with register 2, and the view
// opens once.
TEST_F(LookupTest, LookUpImageOnlyForInvoicesAndCreditNotes)
{
    RegisterLookupWindowsForTest();
    int opened = 0;
    DocumentImageRequest handed;  // what the image view was given
    // A stand-in for the image view: it notes the request and closes.
    Dispatcher::Register("v12b", Dispatcher::OpenRule::Modeless, [] { return new QWidget; });
    Dispatcher::RegisterValueReceiver<DocumentImageRequest>("v12b", [&](QWidget& view, const DocumentImageRequest& request) {
        ++opened;
        // Copies the request, so that its values can be checked after the call has returned.
        handed = request;
        delete &view;
    });
    auto* w = OpenWindow<VISDOC>("q3", "VISDOC");
    ASSERT_NE(w, nullptr);
    auto* number = w->findChild<QLineEdit*>("text3");
    // The flag is shared beyond this window, so it is set to a known value before the first check.
    ImageCaptureRequested = 0;
    w->findChild<QRadioButton*>("Option1")->click();
    number->setText("7");
    w->openDocumentImage();
    EXPECT_EQ(ImageCaptureRequested, 0);
    EXPECT_EQ(opened, 0);
    w->findChild<QRadioButton*>("Option9")->click();
    number->setText("7");
    w->openDocumentImage();
    EXPECT_EQ(handed.documentNumber, 7);
    EXPECT_EQ(handed.imageRegister, 2);
    EXPECT_EQ(ImageCaptureRequested, 1);
    EXPECT_EQ(opened, 1);
}

// Uses real key and focus events, unlike the look-up test above: Tab out of the field starts the
// search, and coming back clears the display.
TEST_F(LookupTest, LookUpNumberFieldSearchesOnLeavingAndEscClosesInTwoSteps)
{
    RegisterLookupWindowsForTest();
    Put("xx", "00000007", SampleInvoice());
    auto* w = OpenWindow<VISDOC>("q3", "VISDOC");
    ASSERT_NE(w, nullptr);
    auto* number = w->findChild<QLineEdit*>("text3");
    number->setFocus();
    QTest::keyClicks(number, "12");
    QTest::keyClick(number, Qt::Key_Tab);
    EXPECT_EQ(ViewListLines(w).size(), 4);
    // Entering the number field empties the display.
    number->setFocus();
    EXPECT_TRUE(ViewListLines(w).isEmpty());
    QFrame* panel = w->findChild<QFrame*>("frame2");
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_TRUE(panel->isVisibleTo(w));
    QTest::keyClick(number, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisibleTo(w));
    // QPointer turns null when the window is destroyed, so it can be tested after the deletion,
    // when the plain pointer can no longer be used.
    QPointer<QWidget> guard(w);
    QTest::keyClick(number, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

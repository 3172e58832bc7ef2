// The articles' own data without windows: registration, change, deletion,
// the one-number changes, the uniqueness checks and the article list.
#include "warehouse/article_fixture.h"

#include "warehouse/Articles.h"
#include "archive/LoadedRecordRewrite.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace {

// Builds the smallest card the tests can register. The code goes in exactly as given, blanks
// included, so trimming is left to the function under test. VAT code "22" has to exist in the
// table, because registration refuses a code the table lacks.
ArticleData TypedArticle(const char* code)
{
    ArticleData d;
    d.code = QString::fromLatin1(code);
    d.description = QStringLiteral("VITE 8X40");
    d.vatCode = QStringLiteral("22");
    return d;
}

// Returns the raw bytes so that line endings can be compared exactly. A file that cannot be opened
// and an empty file both give an empty array.
QByteArray ArticleFileBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(ArticleTest, RegistrationWritesTheTypedFieldsAndTheInitialStockAsStockAndAvailability)
{
    // The blanks around the code, the category and the two free fields are deliberate: the
    // expected record below holds these values trimmed.
    ArticleData d = TypedArticle("  A100 ");
    d.barcode = QStringLiteral("8001234567890");
    d.supplierCode = QStringLiteral("F-77");
    d.alternativeDescription = QStringLiteral("Vite zincata");
    d.unit = QStringLiteral("PZ");
    d.category = QStringLiteral("  FERR ");
    d.freeField1 = QStringLiteral(" uno");
    d.freeField2 = QStringLiteral("due ");
    d.secondLine = true;
    d.listPrices[1] = Currency::FromDouble(1.25);
    // List 50 is the highest number the settings file test below accepts; 51 falls back to list 1
    // there.
    d.listPrices[50] = Currency::FromDouble(0.99);
    d.imageFile = QStringLiteral("vite.jpg");
    d.initialQuantity = Currency::FromInt(5);
    d.initialValue = Currency::FromDouble(6.25);
    d.minimumStock = Currency::FromInt(2);

    const ArticleWrite written = RegisterArticle(d);
    ASSERT_TRUE(written.written);

    // The expected record starts from the defaults and the comparison covers the whole record, so
    // a movement total or another field that the registration filled by mistake would also fail
    // the test.
    ArticleRecord expected;
    expected.Code = "A100";
    expected.Barcode = "8001234567890";
    expected.SupplierCode = "F-77";
    expected.Description = "VITE 8X40";
    expected.AlternativeDescription = "Vite zincata";
    expected.Unit = "PZ";
    expected.VatCode = "22";
    expected.Category = "FERR";
    expected.FreeField1 = "uno";
    expected.FreeField2 = "due";
    expected.SecondLineFlag = 1;
    expected.ListPrices[1] = 1.25;
    expected.ListPrices[50] = 0.99;
    expected.ImageFile = "vite.jpg";
    // With no movements yet, stock and availability both equal the initial quantity: 5 typed gives
    // 5 in all three fields.
    expected.InitialQuantity = expected.StockQuantity = expected.AvailableQuantity = 5;
    expected.InitialValue = 6.25;
    expected.MinimumStock = 2;
    const auto all = Articles();
    ASSERT_EQ(all.size(), 1u);
    // The map key is checked apart from the record, since the trimmed code must be used both as
    // the key and in the Code field.
    EXPECT_EQ(all.begin()->first, "A100");
    EXPECT_EQ(all.begin()->second, expected);
    EXPECT_EQ(archiveBeeps, 0);
}

// The registration refuses, with the code field's message, every code that
// field refuses, and writes nothing; the same article under a free code is
// registered.
TEST_F(ArticleTest, RegistrationRefusesACodeTakenOrReservedAndLeavesTheArticleAsItWas)
{
    // The article already stored carries quantities and other data, so the comparison in the loop
    // would reveal a registration that overwrote it with the nearly empty typed card.
    Put("ma", "A100", BusyArticle("A100"));
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"A100", "Articolo già registrato"},
        {" A100 ", "Articolo già registrato"},
        {"*", "Il codice * o ** non può essere registrato"},
        {" ** ", "Il codice * o ** non può essere registrato"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The check made on the field and the registration itself must give the same message, so
        // both are asked about the same untrimmed code.
        EXPECT_EQ(NewArticleCodeRefusal(QString::fromLatin1(c.code)), QString::fromUtf8(c.message));
        const ArticleWrite written = RegisterArticle(TypedArticle(c.code));
        EXPECT_FALSE(written.written);
        EXPECT_EQ(written.refusal, QString::fromUtf8(c.message));
        // A refusal is an ordinary outcome and not an archive error, so it must not raise the beep
        // count.
        EXPECT_EQ(archiveBeeps, 0);
        EXPECT_EQ(Articles().size(), 1u);
        EXPECT_EQ(Article("A100"), BusyArticle("A100"));
    }
    // No value means that the code is free. The leading blank is dropped when storing as well: "
    // A101" is found afterwards as "A101".
    EXPECT_EQ(NewArticleCodeRefusal(QStringLiteral(" A101")), std::nullopt);
    EXPECT_TRUE(RegisterArticle(TypedArticle(" A101")).written);
    EXPECT_EQ(Article("A101").Description, "VITE 8X40");
}

// The match is exact and does no trimming: " *" is not reserved here, although registration
// refuses " ** ". A caller therefore has to trim the code before asking.
TEST_F(ArticleTest, ReservedCodesAreThoseOfLinesWithoutArticle)
{
    for (const char* code : {"*", "**"}) EXPECT_TRUE(IsReservedArticleCode(QLatin1String(code))) << code;
    for (const char* code : {"", "***", "*A", " *", "A*"}) EXPECT_FALSE(IsReservedArticleCode(QLatin1String(code))) << code;
}

TEST_F(ArticleTest, BarcodeAndSupplierCodeAreTakenOnlyByAnotherArticle)
{
    ArticleRecord a = BusyArticle("A1");
    a.Barcode = "111";
    a.SupplierCode = "S1";
    Put("ma", "A1", a);
    ArticleRecord b = BusyArticle("B2");
    b.Barcode = "222";
    Put("ma", "B2", b);
    ArticleRecord c = BusyArticle("C3");
    c.Barcode = "222";  // shared with B2 (written by an older program)
    Put("ma", "C3", c);
    // D4 and E5 both have empty values, so a check that treated an empty barcode or supplier code
    // like any other would report it as taken.
    Put("ma", "D4", BusyArticle("D4"));  // no barcode, no supplier code
    Put("ma", "E5", BusyArticle("E5"));

    // The field own holds the code of the article being edited, or is empty for a new one. Value
    // "222" belongs to both B2 and C3, so the search cannot stop at the first holder: asked for B2
    // it must go on to C3, and asked for C3 it must still see B2.
    struct Case {
        ArticleIndex index;
        const char* value;
        const char* own;
        bool taken;
    } cases[] = {
        {ArticleIndex::Barcode, "111", "", true},       // a new article
        {ArticleIndex::Barcode, "111", "A1", false},    // its own barcode
        {ArticleIndex::Barcode, "111", " A1 ", false},  // compared without blanks
        {ArticleIndex::Barcode, "111", "D4", true},
        {ArticleIndex::Barcode, "222", "B2", true},     // also held by C3
        {ArticleIndex::Barcode, "222", "C3", true},
        {ArticleIndex::Barcode, "333", "", false},
        {ArticleIndex::Barcode, "", "", false},         // an empty barcode is never taken
        {ArticleIndex::Barcode, "", "D4", false},
        {ArticleIndex::SupplierCode, "S1", "", true},
        {ArticleIndex::SupplierCode, "S1", "A1", false},
        {ArticleIndex::SupplierCode, "", "", false},
        {ArticleIndex::SupplierCode, "S", "", false},   // exact values only
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArticleValueTaken(c.index, QLatin1String(c.value), QLatin1String(c.own)), c.taken)
            << int(c.index) << " '" << c.value << "' own '" << c.own << "'";
}

TEST_F(ArticleTest, ChangeWritesOnlyTheWindowsFieldsAndKeepsWhatOthersWroteAfterTheLookup)
{
    Put("ma", "A100", BusyArticle("A100"));
    // This snapshot is taken before the movement is stored and is passed to the change later, so
    // it is out of date on purpose.
    const std::optional<ArticleRecord> loaded = FindArticle(ArticleKey::Code, QStringLiteral("A100"));  // the lookup
    ASSERT_TRUE(loaded);

    // Another workstation registers a movement meanwhile.
    ArticleRecord moved = BusyArticle("A100");
    // The figures agree with each other: stock 18, less 2 committed, plus 5 ordered, gives
    // availability 21. Writing back the old snapshot would lose them.
    moved.LoadQuantity = 20;
    moved.LoadValue = 250;
    moved.StockQuantity = 18;
    moved.AvailableQuantity = 21;
    moved.LastPurchasePrice = 13;
    moved.LastPurchaseDate = "20240615";
    Put("ma", "A100", moved);

    ArticleData d = TypedArticle("A100");
    d.description = QStringLiteral("VITE NUOVA");
    d.barcode = QStringLiteral("123");
    d.supplierCode = QStringLiteral("SUP");
    d.alternativeDescription = QStringLiteral("alt");
    d.unit = QStringLiteral("KG");
    d.vatCode = QStringLiteral("04");
    d.category = QStringLiteral(" C ");
    d.freeField1 = QStringLiteral("f1");
    d.freeField2 = QStringLiteral("f2");
    d.secondLine = true;
    d.imageFile = QStringLiteral("p.jpg");
    d.listPrices[5] = Currency::FromDouble(19);
    d.initialQuantity = Currency::FromInt(99);  // not a field of the change
    d.minimumStock = Currency::FromInt(99);
    // The change receives both the old snapshot and the typed data. The movement altered none of
    // the fields typed here, so the change must go through and leave the movement's fields alone.
    ASSERT_TRUE(ChangeArticle(QStringLiteral("A100"), *loaded, d, AskOverwriteChangedElsewhere).written);

    // The expected record starts from the moved article and not from the snapshot, which is what
    // proves that the other workstation's figures survive.
    ArticleRecord expected = moved;
    expected.Description = "VITE NUOVA";
    expected.Barcode = "123";
    expected.SupplierCode = "SUP";
    expected.AlternativeDescription = "alt";
    expected.Unit = "KG";
    expected.VatCode = "04";
    expected.Category = "C";
    expected.FreeField1 = "f1";
    expected.FreeField2 = "f2";
    expected.SecondLineFlag = 1;
    expected.ImageFile = "p.jpg";
    // The price lists are replaced as a whole: lists left at zero in the typed data become zero in
    // the record, and only list 5 keeps a price.
    expected.ListPrices = {};
    expected.ListPrices[5] = 19;
    EXPECT_EQ(Article("A100"), expected);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(ArticleTest, ChangeOfAnArticleDeletedMeanwhileWritesNothingAndIsTold)
{
    // Nothing is stored under this code, so the record passed as loaded stands for an article that
    // was deleted after the lookup.
    ArticleRecord loaded;
    loaded.Code = "GONE";
    const ArticleWrite written = ChangeArticle(QStringLiteral("GONE"), loaded, TypedArticle("GONE"), AskOverwriteChangedElsewhere);
    EXPECT_FALSE(written.written);
    EXPECT_EQ(archiveBeeps, 0);
    // Exactly one message is expected. The comparison is with the full list of texts, so a further
    // question about overwriting would fail it.
    EXPECT_EQ(messages->Texts(), QStringList{LoadedRecordGoneMessage(QStringLiteral("l'articolo «GONE»"))});
    // The change must not create the article again from the typed data.
    EXPECT_TRUE(Articles().empty());
}

// A VAT code emptied from the table (on another workstation) since the card
// was typed: neither the new article nor a change names it, nothing written.
TEST_F(ArticleTest, AnArticleIsNotStoredNamingAVatCodeTheTableLost)
{
    ArticleData d = TypedArticle("A200");
    d.vatCode = QStringLiteral("W1");
    ArticleWrite written = RegisterArticle(d);
    EXPECT_FALSE(written.written);
    EXPECT_EQ(written.refusal, "Il codice IVA «W1» è stato cancellato su un'altra postazione");
    EXPECT_EQ(written.refusedField, ArticleField::VatCode);
    EXPECT_FALSE(HasArticle("A200"));

    // The same card with a valid VAT code is accepted, which shows that "W1" alone caused the
    // refusal, and it supplies the article that the change below needs.
    ASSERT_TRUE(RegisterArticle(TypedArticle("A200")).written);
    const ArticleRecord loaded = Article("A200");
    written = ChangeArticle(QStringLiteral("A200"), loaded, d, AskOverwriteChangedElsewhere);
    EXPECT_FALSE(written.written);
    EXPECT_EQ(written.refusal, "Il codice IVA «W1» è stato cancellato su un'altra postazione");
    EXPECT_EQ(written.refusedField, ArticleField::VatCode);
    // The earlier VAT code is still stored, so the refused change did not reach the record.
    EXPECT_EQ(Article("A200").VatCode, "22");
    EXPECT_EQ(archiveBeeps, 0);
}

// A barcode or supplier code that another article took after this window
// loaded its article is refused by the change itself, on the record as it
// would be stored: nothing written.
TEST_F(ArticleTest, AChangeOntoABarcodeOrSupplierCodeTakenMeanwhileIsRefused)
{
    struct Case {
        const char* barcode;
        const char* supplierCode;
        ArticleField field;
    };
    // Each round fills one of the two values and leaves the other empty, so the refused field can
    // only come from the value under test.
    for (const Case& c : {Case{"8001234567890", "", ArticleField::Barcode}, Case{"", "SUP-9", ArticleField::SupplierCode}}) {
        SCOPED_TRACE(c.barcode);
        // Clears what the previous round stored. In the first round neither article exists and the
        // deletions just find nothing; later both can be deleted because they carry no quantities.
        for (const char* code : {"A100", "B200"}) DeleteArticle(QString::fromLatin1(code));
        ASSERT_TRUE(RegisterArticle(TypedArticle("A100")).written);
        // The lookup must come before B200 is registered, otherwise the value would already be
        // taken when the article is loaded.
        const std::optional<ArticleRecord> loaded = FindArticle(ArticleKey::Code, QStringLiteral("A100"));
        ASSERT_TRUE(loaded);
        // Another workstation registers B200 with the barcode or code meanwhile.
        ArticleData other = TypedArticle("B200");
        other.barcode = QString::fromLatin1(c.barcode);
        other.supplierCode = QString::fromLatin1(c.supplierCode);
        ASSERT_TRUE(RegisterArticle(other).written);

        ArticleData d = TypedArticle("A100");
        d.barcode = QString::fromLatin1(c.barcode);
        d.supplierCode = QString::fromLatin1(c.supplierCode);
        // The description is valid and different from the stored one, so the final comparison
        // would reveal a change that dropped only the refused field and wrote the rest.
        d.description = QStringLiteral("NON SCRITTA");
        const ArticleWrite written = ChangeArticle(QStringLiteral("A100"), *loaded, d, AskOverwriteChangedElsewhere);
        EXPECT_FALSE(written.written);
        EXPECT_FALSE(written.refusal.isEmpty());
        EXPECT_EQ(written.refusedField, c.field);
        EXPECT_EQ(Article("A100"), *loaded);
    }
}

TEST_F(ArticleTest, OneNumberChangesTouchOnlyTheirField)
{
    Put("ma", "A100", BusyArticle("A100"));

    // A minimum stock that is negative and has a fraction is accepted and stored unchanged.
    ASSERT_TRUE(SetMinimumStock(QStringLiteral("A100"), Currency::FromDouble(-3.5)).written);
    // The expected record is carried through the three steps, so each comparison also proves that
    // the earlier changes are still in place.
    ArticleRecord expected = BusyArticle("A100");
    expected.MinimumStock = -3.5;
    EXPECT_EQ(Article("A100"), expected);

    // All four decimals must reach the record; rounding the price to two would store 1.23.
    ASSERT_TRUE(SetLastPurchasePrice(QStringLiteral("A100"), Currency::FromDouble(1.2345)).written);
    expected.LastPurchasePrice = 1.2345;
    EXPECT_EQ(Article("A100"), expected);

    // Initial stock: quantity and value replaced, stock and availability
    // recomputed, every movement total as it was.
    ASSERT_TRUE(SetInitialStock(QStringLiteral("A100"), Currency::FromInt(0), Currency()).written);
    expected.InitialQuantity = 0;
    expected.InitialValue = 0;
    // The sum starts from the new initial quantity and adds the movement totals, giving 5.
    // Availability is then 5 - 2 + 5 = 8.
    expected.StockQuantity = 0 + 10 + 1 - 4 - 2;
    expected.AvailableQuantity = expected.StockQuantity - 2 + 5;
    EXPECT_EQ(Article("A100"), expected);
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(ArticleTest, InitialStockRecomputesStockAndAvailability)
{
    // The stored stock is left at 0 although the loads and unloads do not add up to 0. Adding the
    // change in initial quantity to it would give 5, while recomputing from the totals gives 5 +
    // 10 - 4 = 11, and 11 - 2 committed = 9 available.
    ArticleRecord a;
    a.Code = "B";
    a.LoadQuantity = 10;
    a.UnloadQuantity = 4;
    a.CommittedQuantity = 2;
    // A value other than zero is needed here to show that an initial value of zero replaces it and
    // does not mean "leave as it is".
    a.InitialValue = 77;
    Put("ma", "B", a);
    ASSERT_TRUE(SetInitialStock(QStringLiteral("B"), Currency::FromInt(5), Currency()).written);
    const ArticleRecord b = Article("B");
    EXPECT_EQ(b.InitialQuantity, 5);
    EXPECT_EQ(b.StockQuantity, 11);
    EXPECT_EQ(b.AvailableQuantity, 9);
    EXPECT_EQ(b.InitialValue, 0);  // the value box left at 0,00
}

// None of the three setters may create the article it does not find, and a missing article counts
// as a plain failure without an archive beep.
TEST_F(ArticleTest, OneNumberChangesOfAMissingArticleWriteNothing)
{
    EXPECT_FALSE(SetMinimumStock(QStringLiteral("X"), Currency::FromInt(1)).written);
    EXPECT_FALSE(SetLastPurchasePrice(QStringLiteral("X"), Currency::FromInt(1)).written);
    EXPECT_FALSE(SetInitialStock(QStringLiteral("X"), Currency::FromInt(1), Currency()).written);
    EXPECT_TRUE(Articles().empty());
    EXPECT_EQ(archiveBeeps, 0);
}

// Any quantity other than zero blocks the deletion, even when the quantities cancel out: a load of
// 3 and an unload of 3 leave no stock but are still history. Values, prices, the minimum and the
// availability do not block it.
TEST_F(ArticleTest, DeletionRefusesAnyQuantityHistoryAndLogsOnlyWhatItDeleted)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(ArticleRecord&);
        ArticleDeletion outcome;
    } cases[] = {
        {"nothing", [](ArticleRecord&) {}, ArticleDeletion::Deleted},
        {"values only", [](ArticleRecord& a) { a.LoadValue = 10; a.UnloadValue = 4; a.InitialValue = 3; },
         ArticleDeletion::Deleted},
        {"availability, minimum, prices",
         [](ArticleRecord& a) { a.AvailableQuantity = 2; a.MinimumStock = 4; a.LastPurchasePrice = 9; },
         ArticleDeletion::Deleted},
        {"initial 5", [](ArticleRecord& a) { a.InitialQuantity = 5; a.StockQuantity = 5; }, ArticleDeletion::HasQuantities},
        {"initial 5, stock 0", [](ArticleRecord& a) { a.InitialQuantity = 5; a.UnloadQuantity = 5; },
         ArticleDeletion::HasQuantities},
        {"load and equal unload", [](ArticleRecord& a) { a.LoadQuantity = 3; a.UnloadQuantity = 3; },
         ArticleDeletion::HasQuantities},
        {"committed", [](ArticleRecord& a) { a.CommittedQuantity = 1; }, ArticleDeletion::HasQuantities},
        {"ordered", [](ArticleRecord& a) { a.OrderedQuantity = 1; }, ArticleDeletion::HasQuantities},
        {"customer return", [](ArticleRecord& a) { a.CustomerReturnQuantity = 1; }, ArticleDeletion::HasQuantities},
        {"supplier return", [](ArticleRecord& a) { a.SupplierReturnQuantity = -1; }, ArticleDeletion::HasQuantities},
        {"stock only", [](ArticleRecord& a) { a.StockQuantity = 0.01; }, ArticleDeletion::HasQuantities},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a new code, C1 to C11, so an article left by a refused case or a log line
        // from an earlier one cannot affect the next.
        const std::string code = "C" + std::to_string(++n);
        ArticleRecord a;
        a.Code = code;
        c.set(a);
        Put("ma", code, a);
        EXPECT_EQ(DeleteArticle(QString::fromStdString(code)), c.outcome) << c.what;
        const bool deleted = c.outcome == ArticleDeletion::Deleted;
        EXPECT_EQ(HasArticle(code), !deleted) << c.what;
        // The line ending is part of the text searched for, so that C1 cannot match a line about
        // C10 or C11.
        EXPECT_EQ(LogText().contains(QStringLiteral("Cancellato articolo magazzino %1\r\n").arg(QString::fromStdString(code))),
                  deleted)
            << c.what;
    }
    // A missing article has its own outcome, distinct from a refusal, and leaves no line in the
    // log.
    EXPECT_EQ(DeleteArticle(QStringLiteral("NONE")), ArticleDeletion::NotFound);
    EXPECT_FALSE(LogText().contains(QStringLiteral("NONE")));
    EXPECT_EQ(archiveBeeps, 0);
}

TEST_F(ArticleTest, VatCodesComeInCodeOrder)
{
    // Slots not in use (no code), as a new installation ships them, are no choice.
    for (const char* slot : {"05", "06"}) ASSERT_EQ(VmxPut(HandleCiva, slot, VatCodeRecord{}, VmxMode::Store), VmxStat::Ok);
    // The order is that of text and not of numbers, so "0" comes before "04". The two empty slots
    // stored above must not appear.
    EXPECT_EQ(VatCodeChoices(), (QStringList{"0", "04", "22"}));
}

TEST_F(ArticleTest, UnitPricesShowTheDecimalsOfTheParameters)
{
    // Zero decimals means two, as 1234.5 shows. The value 0.125 is exact in binary and so a true
    // half: it must round up to 0,13, where rounding to the even digit would give 0,12.
    struct Case {
        int decimals;
        double price;
        const char* text;
    } cases[] = {
        {0, 1234.5, "1.234,50"}, {2, 0.125, "0,13"}, {3, 1234567.1234, "1.234.567,123"},
        {4, 1.23456, "1,2346"},  {5, 2, "2,00000"},  {2, -3, "-3,00"},
    };
    for (const Case& c : cases) EXPECT_EQ(UnitPriceText(c.price, c.decimals), QLatin1String(c.text)) << c.decimals;

    // Zero in the parameters is read as two and also corrected in the shared buffer, so the call
    // has a side effect; a value already set, such as 4, is returned as it is.
    ReadBufferParam.UnitPriceDecimals = 0;
    EXPECT_EQ(UnitPriceDecimals(), 2);
    EXPECT_EQ(ReadBufferParam.UnitPriceDecimals, 2);  // put back into the run-time copy
    ReadBufferParam.UnitPriceDecimals = 4;
    EXPECT_EQ(UnitPriceDecimals(), 4);
}

TEST_F(ArticleTest, ArticleListInCodeOrDescriptionOrderWithThePriceOfTheListChosen)
{
    // The rows are stored in an order that matches neither sorting: by code it is A1, B2, C3, by
    // description B2, C3, A1.
    const char* rows[][3] = {{"B2", "ALFA", "CAT1"}, {"A1", "GAMMA", ""}, {"C3", "BETA", "CAT3"}};
    int n = 0;
    for (const auto& row : rows) {
        ArticleRecord a;
        a.Code = row[0];
        a.Description = row[1];
        a.Category = row[2];
        // The counter gives each row its own figures, so a value shown on the wrong row is
        // noticed. B2 is stored first and gets stock 1234.5, availability -1 and price 1.5.
        a.StockQuantity = 1234.5 * ++n;
        a.AvailableQuantity = -n;
        a.ListPrices[5] = 1.5 * n;
        a.ListPrices[1] = 100;
        a.FreeField1 = "L1";
        a.FreeField2 = "L2 & co";
        Put("ma", row[0], a);
    }
    // Sorted by code, with the prices of list 5 in three decimals. The three decimals apply to the
    // price alone: 1.5 shows as 1,500 while the stock keeps two.
    std::vector<ArticleListRow> byCode = ArticleListRows(true, 5, 3);
    ASSERT_EQ(byCode.size(), 3u);
    EXPECT_EQ(byCode[0].code, "A1");
    EXPECT_EQ(byCode[1].code, "B2");
    EXPECT_EQ(byCode[2].code, "C3");
    EXPECT_EQ(byCode[1].description, "ALFA");
    EXPECT_EQ(byCode[1].stock, "1.234,50");
    EXPECT_EQ(byCode[1].available, "-1,00");
    EXPECT_EQ(byCode[1].price, "1,500");
    EXPECT_EQ(byCode[1].category, "CAT1");
    EXPECT_EQ(byCode[1].freeField1, "L1");
    EXPECT_EQ(byCode[1].freeField2, "L2 & co");

    // Now sorted by description and with list 1, whose price of 100 differs from every list 5
    // price, so reading the wrong list would show.
    std::vector<ArticleListRow> byDescription = ArticleListRows(false, 1, 2);
    ASSERT_EQ(byDescription.size(), 3u);
    EXPECT_EQ(byDescription[0].description, "ALFA");
    EXPECT_EQ(byDescription[1].description, "BETA");
    EXPECT_EQ(byDescription[2].description, "GAMMA");
    EXPECT_EQ(byDescription[0].price, "100,00");
}

TEST_F(ArticleTest, ArticleListSettingsFile)
{
    const QString name = DataFolder + "dati2.dat";
    // Missing: description order, list 1.
    ArticleListSettings s = ReadArticleListSettings();
    EXPECT_FALSE(s.codeOrder);
    EXPECT_EQ(s.priceList, 1);

    WriteArticleListSettings({true, 5});
    // The file has two lines ending in CR LF: the first is 1 for code order or 2 for description
    // order, the second is the list number.
    EXPECT_EQ(ArticleFileBytes(name), QByteArray("1\r\n5\r\n"));
    s = ReadArticleListSettings();
    EXPECT_TRUE(s.codeOrder);
    EXPECT_EQ(s.priceList, 5);

    WriteArticleListSettings({false, 1});
    EXPECT_EQ(ArticleFileBytes(name), QByteArray("2\r\n1\r\n"));

    // Each line is read on its own: a first line other than 1 means description order, and a list
    // that is missing, empty or 51 becomes list 1 without losing the order read before it. Plain
    // LF endings are accepted too.
    struct Case {
        const char* bytes;
        bool codeOrder;
        int list;
    } cases[] = {{"1\r\n51\r\n", true, 1}, {"3\r\n7\r\n", false, 7}, {"x\r\n\r\n", false, 1},
                 {"1", true, 1},           {"2\n50\n", false, 50},  {"", false, 1}};
    for (const Case& c : cases) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // The file must be closed before the settings are read, because the bytes written may
        // still be in the buffer.
        f.close();
        s = ReadArticleListSettings();
        EXPECT_EQ(s.codeOrder, c.codeOrder) << c.bytes;
        EXPECT_EQ(s.priceList, c.list) << c.bytes;
    }
}

TEST_F(ArticleTest, AFailedDeletionIsReportedAndLogsNoDeletion)
{
    // An empty record has no quantities, so the deletion is not refused beforehand and really
    // reaches the archive.
    Put("ma", "E1", ArticleRecord{});
    // The archive's data file made unwritable, even for the superuser.
    const QString data = QString::fromStdString(Name("ma")) + ".ISD";
    // Without this check a wrong path would make chattr fail, and the test would be skipped
    // instead of failing.
    ASSERT_TRUE(QFile::exists(data));
    const QByteArray lock = "chattr +i '" + data.toLocal8Bit() + "' 2>/dev/null";
    const QByteArray unlock = "chattr -i '" + data.toLocal8Bit() + "' 2>/dev/null";
    // Setting the immutable flag needs both privileges and support from the file system; where
    // either is lacking the failure cannot be produced and the test is skipped.
    if (std::system(lock.constData()) != 0) GTEST_SKIP() << "the file system cannot make a file unwritable";
    const ArticleDeletion outcome = DeleteArticle(QStringLiteral("E1"));
    // The flag is removed straight after the deletion and before the outcome is checked. An
    // assertion that ended the test earlier would leave behind a file that cannot be deleted.
    ASSERT_EQ(std::system(unlock.constData()), 0);
    EXPECT_EQ(outcome, ArticleDeletion::Failed);
    // At least one beep is required, without fixing how many the archive gives for one failure.
    EXPECT_GE(archiveBeeps, 1);
    EXPECT_TRUE(HasArticle("E1"));
    // The search text stops before the article code, so a deletion line for any article would fail
    // the test.
    EXPECT_FALSE(LogText().contains(QStringLiteral("Cancellato articolo magazzino")));
}

// The invoice communication file: the fixed layouts, the slot values, the
// checks before writing, the whole file of a year against its golden copy,
// and where and how the file is written.
#include <gtest/gtest.h>

#include "communication_file_fixture.h"
#include "platform/Rtf.h"
#include "test_support.h"
#include "vatlists/CommunicationFile.h"

#include <QDir>
#include <QTemporaryDir>

namespace communication_file_test {

using namespace communication_file_fixture;

namespace {

// Windows-1252 holds each character in one byte, so after decoding a character's place in the text
// is still its byte position in the record. Accented letters can thus be compared as QString
// without shifting anything.
QString Text(const QByteArray& bytes)
{
    return DecodeWindows1252(bytes);
}

// The field at a 1-based position of a record.
QString At(const QByteArray& record, int position, int width)
{
    // Positions are counted from 1 and mid() from 0, hence the minus one: At(b, 2, 16) reads bytes
    // 1 to 16. Padding is kept, so callers compare blanks and zeros as well.
    return Text(record.mid(position - 1, width));
}

// The slotList of a D or E record as "code|value" texts, in order.
QStringList Slots(const QByteArray& record)
{
    QStringList out;
    // The slots lie between position 90 and position 1897. The last one that fits whole starts at
    // 90 + 74 * 24 = 1866, which makes 75 slots, and the 8 positions from 1890 on are too few for
    // another.
    for (int p = 90; p + 24 <= 1898; p += 24) {
        const QString slot = At(record, p, 24);
        // The first blank slot ends the list, because slots are written one after the other
        // without gaps. A record that is only its header gives an empty list.
        if (slot.trimmed().isEmpty()) break;
        // The first 8 characters are the field code and the other 16 the value, left untrimmed so
        // that the tests also see on which side it was padded.
        out << slot.left(8) + QLatin1Char('|') + slot.mid(8);
    }
    return out;
}

// Numbers, dates and flags stand at the right of their 16 characters, texts at the left. Longer
// text comes back whole, since the justifying calls cut nothing unless asked to, so an expectation
// that is too long fails instead of matching a cut value.
QString Value16(const QString& text, bool right)
{
    return right ? text.rightJustified(16, QLatin1Char(' ')) : text.leftJustified(16, QLatin1Char(' '));
}

}  // namespace

// Walks each layout with the position where the next field has to start, so a gap and an overlap
// both fail at the first field out of place. It then builds one record from awkward values to show
// that the positions hold with real content too.
TEST(CommunicationLayout, FixedRecordsCoverEveryPositionOnce)
{
    for (const auto* layout : {&CommunicationRecordALayout(), &CommunicationRecordBLayout(),
                               &CommunicationRecordZLayout()}) {
        int next = 1;
        for (const RecordField& f : *layout) {
            EXPECT_EQ(f.position, next) << f.name;
            EXPECT_GT(f.width, 0) << f.name;
            // A constant shorter or longer than its field would move all that follows it, so its
            // length has to be the field's width exactly.
            if (f.fill == RecordFill::Constant) EXPECT_EQ(int(qstrlen(f.constant)), f.width) << f.name;
            next = f.position + f.width;
        }
        // The fields end at 1897. The closing "A" and the line end, which bring a record of the
        // file to 1900 bytes, do not belong to the layout.
        EXPECT_EQ(next, 1898);
    }
    // The header shared by the detail records takes positions 1 to 89; the slots start at 90,
    // where Slots() begins to read.
    int next = 1;
    for (const RecordField& f : CommunicationDetailHeaderLayout()) {
        EXPECT_EQ(f.position, next) << f.name;
        next = f.position + f.width;
    }
    EXPECT_EQ(next, 90);

    // Values longer than their fields, line ends and characters outside the
    // code page never move a position.
    const QByteArray b = BuildFixedRecord(
        CommunicationRecordBLayout(),
        {{QStringLiteral("codiceFiscale"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")},
         {QStringLiteral("email"), QStringLiteral("uno\r\ndue\u4E2D\U0001F600") + QString(80, QLatin1Char('x'))},
         {QStringLiteral("protocolloDocumento"), QStringLiteral("12")}});
    // ASSERT, because the reads below are by fixed position and mean nothing in a record of
    // another length.
    ASSERT_EQ(b.size(), 1897);
    // Of the 26 letters the first 16 are kept and the rest is dropped, not carried into the next
    // field.
    EXPECT_EQ(At(b, 2, 16), QStringLiteral("ABCDEFGHIJKLMNOP"));
    // This field is not among the values passed in, and the record has to hold it all the same.
    EXPECT_EQ(At(b, 18, 8), QStringLiteral("00000001"));
    // A numeric field is filled with zeros on the left: "12" in six positions becomes "000012".
    EXPECT_EQ(At(b, 110, 6), QStringLiteral("000012"));
    // The carriage return and the line feed become one blank each, and each character outside the
    // code page one question mark. The second of them takes two QChars in the QString but still
    // gives a single mark, otherwise the x's would start one position late.
    EXPECT_EQ(At(b, 171, 12), QStringLiteral("uno  due??xx"));
    // The email runs on with 80 x's; blanks here show that it was cut at the end of its field.
    EXPECT_EQ(At(b, 221, 24), QString(24, QLatin1Char(' ')));
    // A date without a value is written as eight zeros, not as blanks.
    EXPECT_EQ(At(b, 266, 8), QStringLiteral("00000000"));
    EXPECT_FALSE(b.contains('\r') || b.contains('\n'));
}

// Each case gives a field, the cell as it stands in the list and the slots expected from it; an
// empty list of values means that no slot may be written. The limit flag needs an amount above
// 999999: 999999 gives nothing and 999999.01 gives the flag, so the cents have to take part in the
// comparison. The sign counts too, and -5000000 gives nothing.
TEST(CommunicationLayout, SlotValuesByKind)
{
    using K = SlotKind;
    using W = SlotWhen;
    // The field's rule decides whether a slot is written at all, its kind how the cell is turned
    // into the 16 characters.
    struct Case {
        QuadroField field;
        QString cell;
        QStringList values;  // the 16 characters of each slot written
    };
    const QString flag = Value16(QStringLiteral("1"), true);
    // A zero loses its minus but keeps its decimals: "-0.00" becomes "0.00". An X counts only as a
    // single capital, blanks around it aside. Plain text is cut at 16 characters, while long text
    // goes on in one more slot that starts with "+" and holds 15 characters: 17 letters give 16
    // and then "+Q", and of 40 letters 31 are written and 9 dropped. A doubled "&" becomes a
    // single one before the cut, or "ALFA & BETA COST" would end one letter earlier.
    const std::vector<Case> cases = {
        {{8, 3, K::Date, W::NotEmpty}, QStringLiteral("05/03/2013"), {Value16(QStringLiteral("05032013"), true)}},
        {{10, 5, K::Number, W::NotEmpty}, QStringLiteral(" 1234567 "), {Value16(QStringLiteral("1234567"), true)}},
        {{10, 5, K::Number, W::NotEmpty}, QStringLiteral("-0"), {Value16(QStringLiteral("0"), true)}},
        {{10, 5, K::Number, W::NotEmpty}, QStringLiteral("-0.00"), {Value16(QStringLiteral("0.00"), true)}},
        {{10, 5, K::Number, W::NotEmpty}, QStringLiteral("-100"), {Value16(QStringLiteral("-100"), true)}},
        {{10, 5, K::Number, W::NotEmpty}, QString(), {}},
        {{12, 5, K::AmountLimitFlag, W::AboveLimit}, QStringLiteral("1234567"), {flag}},
        {{12, 5, K::AmountLimitFlag, W::AboveLimit}, QStringLiteral("999999"), {}},
        {{12, 5, K::AmountLimitFlag, W::AboveLimit}, QStringLiteral("999999.01"), {flag}},
        {{12, 5, K::AmountLimitFlag, W::AboveLimit}, QStringLiteral("1000000"), {flag}},
        {{12, 5, K::AmountLimitFlag, W::AboveLimit}, QStringLiteral("-5000000"), {}},
        {{4, 7, K::Flag, W::HoldsX}, QStringLiteral(" X "), {flag}},
        {{4, 7, K::Flag, W::HoldsX}, QStringLiteral("x"), {}},
        {{4, 7, K::Flag, W::HoldsX}, QStringLiteral("XX"), {}},
        {{2, 1, K::Flag, W::Summary}, QStringLiteral("RIEPILOGATIVO"), {flag}},
        {{1, 1, K::Text, W::NotSummary}, QStringLiteral("RIEPILOGATIVO"), {}},
        {{1, 1, K::Text, W::NotSummary}, QStringLiteral(" 02345678901 "), {Value16(QStringLiteral("02345678901"), false)}},
        {{5, 9, K::CodeLetter, W::NotEmpty}, QStringLiteral("B - Caravan"), {Value16(QStringLiteral("B"), false)}},
        {{2, 2, K::UpperText, W::NotEmpty}, QStringLiteral("nrimra70a01h501z"), {QStringLiteral("NRIMRA70A01H501Z")}},
        {{5, 8, K::UpperText, W::NotEmpty}, QStringLiteral("ee"), {Value16(QStringLiteral("EE"), false)}},
        {{9, 3, K::UpperNumber, W::NotEmpty}, QStringLiteral("36"), {Value16(QStringLiteral("36"), true)}},
        {{11, 10, K::UpperText, W::NotEmpty}, QStringLiteral("abcdefghijklmnopqrst"), {QStringLiteral("ABCDEFGHIJKLMNOP")}},
        {{1, 4, K::LongText, W::NotEmpty}, QStringLiteral("abcdefghijklmnop"), {QStringLiteral("ABCDEFGHIJKLMNOP")}},
        {{1, 4, K::LongText, W::NotEmpty}, QStringLiteral("abcdefghijklmnopq"),
         {QStringLiteral("ABCDEFGHIJKLMNOP"), Value16(QStringLiteral("+Q"), false)}},
        {{1, 4, K::LongText, W::NotEmpty}, QString(40, QLatin1Char('a')) ,
         {QString(16, QLatin1Char('A')), QStringLiteral("+") + QString(15, QLatin1Char('A'))}},
        {{7, 0, K::LongText, W::NotEmpty}, QStringLiteral("Alfa && Beta Costruzioni Generali S.p.A."),
         {QStringLiteral("ALFA & BETA COST"), QStringLiteral("+RUZIONI GENERAL")}},
        {{7, 0, K::LongText, W::NotEmpty}, QStringLiteral(" "), {}},
    };
    for (const Case& c : cases) {
        // The code is the same for all cases and does not depend on the field; a continuation slot
        // has to repeat it, which the loop below checks.
        const std::vector<QByteArray> slotList = CommunicationSlots(QStringLiteral("FE001002"), c.field, c.cell);
        // ASSERT, because the loop indexes the expected values by the slots received and would run
        // past their end if there were more.
        ASSERT_EQ(int(slotList.size()), c.values.size()) << c.cell.toStdString();
        for (size_t i = 0; i < slotList.size(); ++i) {
            ASSERT_EQ(slotList[i].size(), 24);
            EXPECT_EQ(Text(slotList[i].left(8)), QStringLiteral("FE001002"));
            EXPECT_EQ(Text(slotList[i].mid(8)), c.values[qsizetype(i)]) << c.cell.toStdString();
        }
    }
}

// CheckCommunicationData answers with one message, or with an empty string when the file can be
// written. Each case spoils the good fixture in one respect and expects exactly the message for
// that.
TEST(CommunicationFileChecks, FirstMissingFrontispieceValueRefusesTheFile)
{
    const CommunicationData good = FixtureYear();
    EXPECT_EQ(CheckCommunicationData(good), QString());
    struct Case {
        std::function<void(CommunicationForm&)> change;
        QString message;
    };
    // The cases for a natural person fill in one more value each time, so the check gets one step
    // further: surname, first name, birth date, birth place, province. This pins down the order in
    // which the operator is asked for them.
    const std::vector<Case> cases = {
        {[](CommunicationForm& f) { f.taxCode = QStringLiteral("  "); },
         QStringLiteral("Non è stato inserito il codice fiscale. Il file non viene generato.")},
        {[](CommunicationForm& f) { f.vatNumber.clear(); }, QStringLiteral("Non è stata inserita la partita iva")},
        {[](CommunicationForm& f) { f.activityCode.clear(); }, QStringLiteral("Non è stata inserito il codice attività")},
        {[](CommunicationForm& f) { f.telephone.clear(); f.email = QStringLiteral(" "); },
         QStringLiteral("E' richiesto l'inserimento del telefono o dell'email")},
        {[](CommunicationForm& f) { f.companyName.clear(); }, QStringLiteral("Non è stata inserita la denominazione")},
        {[](CommunicationForm& f) { f.legalPerson = false; f.naturalPerson = true; },
         QStringLiteral("Non è stato inserito il cognome")},
        {[](CommunicationForm& f) { f.legalPerson = false; f.naturalPerson = true; f.surname = QStringLiteral("Rossi"); },
         QStringLiteral("Non è stato inserito il nome")},
        {[](CommunicationForm& f) {
             // The birth date is left as FixtureYear() sets it, and that value counts as not
             // entered.
             f.legalPerson = false; f.naturalPerson = true;
             f.surname = QStringLiteral("Rossi"); f.firstName = QStringLiteral("Anna");
         },
         QStringLiteral("Non è stata inserita la data di nascita")},
        {[](CommunicationForm& f) {
             // Here the birth date is an empty string, which is let through, so the answer is
             // about the next value, the birth place.
             f.legalPerson = false; f.naturalPerson = true; f.surname = QStringLiteral("Rossi");
             f.firstName = QStringLiteral("Anna"); f.birthDate = QString();
         },
         QStringLiteral("Non è stato inserito il comune di nascita")},
        {[](CommunicationForm& f) {
             f.legalPerson = false; f.naturalPerson = true; f.surname = QStringLiteral("Rossi");
             f.firstName = QStringLiteral("Anna"); f.birthDate = QStringLiteral("05/03/1970");
             f.birthPlace = QStringLiteral("Parma");
         },
         QStringLiteral("Non è stato inserita la provincia di nascita")},
        {[](CommunicationForm& f) { f.intermediaryTaxCode = QStringLiteral("RSSMRA60A01G337X"); f.commitmentDate = QStringLiteral("__/__/____"); },
         QStringLiteral("Non è stata inserita la data dell'impegno")},
        {[](CommunicationForm& f) { f.intermediaryTaxCode = QStringLiteral("RSSMRA60A01G337X"); f.commitmentDate = QStringLiteral("10/02/2025"); },
         QStringLiteral("Non è stato selezionato il tipo di impegno a trasmettere la dichiarazione")},
        // What the file could not hold.
        {[](CommunicationForm& f) { f.taxCode = QStringLiteral("../../etc"); },
         QStringLiteral("Il codice fiscale può contenere soltanto lettere e cifre. Il file non viene generato.")},
        {[](CommunicationForm& f) { f.year = QStringLiteral("24"); },
         QStringLiteral("L'anno della comunicazione non è valido. Il file non viene generato.")},
        {[](CommunicationForm& f) { f.ordinary = false; f.replacing = true; f.replacedProtocol = QString(18, QLatin1Char('1')); },
         QStringLiteral("Il protocollo della comunicazione deve essere composto da non più di 17 cifre. Il file non viene generato.")},
        {[](CommunicationForm& f) { f.ordinary = false; f.replacing = true; f.replacedDocument = QStringLiteral("12a"); },
         QStringLiteral("Il protocollo del documento deve essere composto da non più di 6 cifre. Il file non viene generato.")},
        // A date the file would carry that does not exist.
        {[](CommunicationForm& f) {
             // Everything else a natural person needs is filled in, so that the date alone is left
             // to refuse.
             f.legalPerson = false; f.naturalPerson = true; f.surname = QStringLiteral("Rossi");
             f.firstName = QStringLiteral("Anna"); f.birthDate = QStringLiteral("31/02/1970");
             f.birthPlace = QStringLiteral("Parma"); f.birthProvince = QStringLiteral("pr");
         },
         QStringLiteral("La data inserita in \"Data di nascita\" (31/02/1970) non è valida. Il file non viene generato.")},
        {[](CommunicationForm& f) {
             // Day 10 of month 13. The type of commitment is chosen as well, since a missing one
             // is refused with a message of its own.
             f.intermediaryTaxCode = QStringLiteral("RSSMRA60A01G337X"); f.commitmentDate = QStringLiteral("10/13/2025");
             f.commitment = kCommitmentItems[0];
         },
         QStringLiteral("La data inserita in \"Data dell'impegno\" (10/13/2025) non è valida. Il file non viene generato.")},
        {[](CommunicationForm& f) { f.declarantPresent = true; f.declarantStartDate = QStringLiteral("00/04/2012"); },
         QStringLiteral("La data inserita in \"Data inizio procedura\" (00/04/2012) non è valida. Il file non viene generato.")},
        {[](CommunicationForm& f) { f.declarantPresent = true; f.declarantEndDate = QStringLiteral("29/02/2013"); },
         QStringLiteral("La data inserita in \"Data fine procedura\" (29/02/2013) non è valida. Il file non viene generato.")},
        {[](CommunicationForm& f) { f.declarantPresent = true; f.declarantBirthDate = QStringLiteral("3_/05/1960"); },
         QStringLiteral("La data inserita in \"Data nascita\" (3_/05/1960) non è valida. Il file non viene generato.")},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that what one of them spoils does not reach the next.
        CommunicationData d = good;
        c.change(d.form);
        EXPECT_EQ(CheckCommunicationData(d), c.message);
    }
    // A natural person whose birth date was cleared to nothing passes.
    CommunicationData natural = good;
    natural.form.legalPerson = false;
    natural.form.naturalPerson = true;
    natural.form.surname = QStringLiteral("Rossi");
    natural.form.firstName = QStringLiteral("Anna");
    natural.form.birthDate = QString();
    natural.form.birthPlace = QStringLiteral("Parma");
    natural.form.birthProvince = QStringLiteral("pr");
    EXPECT_EQ(CheckCommunicationData(natural), QString());
    // Record 1 is the B record. The empty birth date that the check let through arrives there as
    // eight zeros.
    EXPECT_EQ(At(BuildCommunicationRecords(natural)[1], 266, 8), QStringLiteral("00000000"));
    // 29/02 of a leap year is a date; a date of a declarant not present is
    // not written, so not checked.
    natural.form.birthDate = QStringLiteral("29/02/1972");
    natural.form.declarantEndDate = QStringLiteral("31/02/2013");
    EXPECT_EQ(CheckCommunicationData(natural), QString());

    // A row whose date does not exist (a registration stored so) is named.
    for (const char* bad : {"31/02/2012", "__/__/2012"}) {
        CommunicationData dated = good;
        // Index 0 of the list is row 1 in the message, which counts rows as the operator does.
        dated.df[0].date = QString::fromLatin1(bad);
        EXPECT_EQ(CheckCommunicationData(dated),
                  QStringLiteral("La data %1 della riga 1 del quadro DF non è valida: correggerla nell'elenco. Il "
                                 "file non viene generato.")
                      .arg(QString::fromLatin1(bad)));
    }

    // An amount that does not fit its 16 characters is refused, naming it.
    CommunicationData wide = good;
    // 17 digits for 16 positions. A text of that length would just be cut, but an amount that lost
    // a digit would be a different amount, so the whole file is refused.
    wide.df[0].amount = QStringLiteral("12345678901234567");
    EXPECT_EQ(CheckCommunicationData(wide),
              QStringLiteral("L'importo 12345678901234567 della riga 1 del quadro DF supera i 16 caratteri del suo "
                             "campo. Il file non viene generato."));
}

// The bytes are first compared as a whole with the golden copy. The checks that follow read single
// fields, so that a difference can be traced to the record and the rule it comes from.
TEST(CommunicationFileRecords, FixtureYearMatchesItsGoldenFileByteForByte)
{
    const CommunicationData data = FixtureYear();
    const std::vector<QByteArray> records = BuildCommunicationRecords(data);
    QByteArray file;
    // The records are joined without a separator, because each one carries its own line end.
    for (const QByteArray& r : records) file += r;
    EXPECT_EQ(file, Golden(QStringLiteral("01234567890-2024.spe"), file));

    // A, B, FE x2, FR, NE, NR, DF, FN, SE, E, Z.
    ASSERT_EQ(records.size(), 12u);
    QString letters;
    for (const QByteArray& r : records) {
        // 1897 positions of content, the "A" at position 1898, then the carriage return and the
        // line feed.
        EXPECT_EQ(r.size(), 1900);
        EXPECT_TRUE(r.endsWith("A\r\n"));
        // The one line feed is the closing one, so no value has brought a line end into the
        // record.
        EXPECT_EQ(r.count('\n'), 1);
        letters += QLatin1Char(r.at(0));
    }
    EXPECT_EQ(letters, QStringLiteral("ABDDDDDDDDEZ"));

    const QByteArray& a = records[0];
    EXPECT_EQ(At(a, 16, 5), QStringLiteral("NSP00"));
    // "01" and the company's own tax code, as no intermediary is given. With an intermediary the
    // same 18 positions hold "10" and the intermediary's code, as the declarant test shows.
    EXPECT_EQ(At(a, 21, 18), QStringLiteral("01") + Value16(QStringLiteral("01234567890"), false));
    EXPECT_EQ(At(a, 522, 11), QStringLiteral("00000000F10"));

    const QByteArray& b = records[1];
    // Positions 90 to 92 tell the kind of communication, 93 to 109 hold the replaced protocol and
    // 110 to 115 the replaced document, both zero here. Positions 121 to 127 are 1 with all seven
    // lists filled, and 0 when the lists are empty.
    EXPECT_EQ(At(b, 90, 40), QStringLiteral("1000000000000000000000000001000111111101"));
    EXPECT_EQ(At(b, 129, 1), QStringLiteral("1"));
    EXPECT_EQ(At(b, 316, 60).trimmed(), QStringLiteral("FERRAMENTA ROSSI & FIGLI S.R.L."));
    // Four digits of year, then two positions that stay blank.
    EXPECT_EQ(At(b, 376, 6), QStringLiteral("2024  "));
    // Without a declarant the tax code is blank, while the role and the two dates of the procedure
    // are zeros: text fields empty to blanks, numeric ones to zeros.
    EXPECT_EQ(At(b, 382, 16 + 2 + 8 + 8), QString(16, QLatin1Char(' ')) + QStringLiteral("00") + QString(16, QLatin1Char('0')));
    // The same for the intermediary: five zeros for the CAF number, one for the commitment, a
    // blank, and eight for its date.
    EXPECT_EQ(At(b, 587, 15), QStringLiteral("000000 00000000"));

    // The modules run on across quadri; the seventh FE row opens record 2.
    QStringList modules;
    for (size_t i = 2; i < 10; ++i) modules << At(records[i], 18, 8);
    EXPECT_EQ(modules.join(QLatin1Char(',')),
              QStringLiteral("00000001,00000002,00000003,00000004,00000005,00000006,00000007,00000008"));
    // A new record numbers its rows from 001 again, so the seventh FE row is written as FE001.
    // Only the module number tells it from the first row of the record before.
    const QStringList fe2 = Slots(records[3]);
    EXPECT_EQ(fe2.first(), QStringLiteral("FE001001|06789012345     "));

    const QStringList fe1 = Slots(records[2]);
    // One amount shows in two slots: the figure itself in FE003010 and, since 1234567 is above
    // 999999, the flag in FE003012.
    EXPECT_TRUE(fe1.contains(QStringLiteral("FE003010|") + Value16(QStringLiteral("1234567"), true)));
    EXPECT_TRUE(fe1.contains(QStringLiteral("FE003012|") + Value16(QStringLiteral("1"), true)));
    EXPECT_TRUE(fe1.contains(QStringLiteral("FE002002|NRIMRA70A01H501Z")));
    EXPECT_TRUE(fe1.contains(QStringLiteral("FE004005|") + Value16(QStringLiteral("B"), false)));

    const QStringList fr = Slots(records[4]);
    EXPECT_TRUE(fr.contains(QStringLiteral("FR001006|") + Value16(QStringLiteral("1"), true)));
    // A summary row writes the flag in FR002002 in place of the VAT number, which is why the code
    // FR002001 may not occur at all.
    EXPECT_TRUE(fr.contains(QStringLiteral("FR002002|") + Value16(QStringLiteral("1"), true)));
    EXPECT_FALSE(fr.join(QString()).contains(QStringLiteral("FR002001")));

    // The hand-entered negative zero is written as 0.
    const QStringList ne = Slots(records[5]);
    EXPECT_TRUE(ne.contains(QStringLiteral("NE002006|") + Value16(QStringLiteral("0"), true)));
    EXPECT_TRUE(ne.contains(QStringLiteral("NE001006|") + Value16(QStringLiteral("-100"), true)));
    EXPECT_FALSE(QString::fromLatin1(file).contains(QStringLiteral("-0 ")));

    const QStringList df = Slots(records[7]);
    // The whole list is compared, so an extra slot, a missing one or another order fails too. The
    // date stands as day, month and year without slashes, at the right.
    EXPECT_EQ(df, (QStringList{QStringLiteral("DF001001|GLLLCU80B02F205X"),
                               QStringLiteral("DF001002|") + Value16(QStringLiteral("14062024"), true),
                               QStringLiteral("DF001003|") + Value16(QStringLiteral("3600"), true),
                               QStringLiteral("DF001004|") + Value16(QStringLiteral("A"), false)}));

    const QStringList fn = Slots(records[8]);
    // The long name fills two slots under the one code FN001007, and the next field follows
    // directly after them.
    EXPECT_EQ(fn.mid(0, 3), (QStringList{QStringLiteral("FN001007|ALFA & BETA COST"),
                                         QStringLiteral("FN001007|+RUZIONI GENERAL"),
                                         QStringLiteral("FN001008|LAUSANNE        ")}));

    const QStringList se = Slots(records[9]);
    // Each "Ü" takes one position, so 16 letters fill the slot. Counted in UTF-8 bytes the cut
    // would fall two letters earlier.
    EXPECT_EQ(se.mid(0, 2), (QStringList{QStringLiteral("SE001001|MÜLLER-LÜDENSCHE"),
                                         QStringLiteral("SE001001|+IDT            ")}));
    EXPECT_TRUE(se.contains(QStringLiteral("SE001011|DE123456789     ")));

    // The E record counts the rows of each list, not the records: 7 FE rows although they take two
    // records. FR has two counts, ordinary rows and summary rows, here one each.
    EXPECT_EQ(Slots(records[10]),
              (QStringList{QStringLiteral("TA004001|") + Value16(QStringLiteral("7"), true),
                           QStringLiteral("TA005001|") + Value16(QStringLiteral("1"), true),
                           QStringLiteral("TA005002|") + Value16(QStringLiteral("1"), true),
                           QStringLiteral("TA006001|") + Value16(QStringLiteral("2"), true),
                           QStringLiteral("TA007001|") + Value16(QStringLiteral("1"), true),
                           QStringLiteral("TA008001|") + Value16(QStringLiteral("1"), true),
                           QStringLiteral("TA009001|") + Value16(QStringLiteral("1"), true),
                           QStringLiteral("TA010001|") + Value16(QStringLiteral("1"), true)}));
    // Four counts of nine digits: the first and the last are 1, as there is one B and one E
    // record, and the third is 8 for the eight D records.
    EXPECT_EQ(At(records[11], 16, 36), QStringLiteral("000000001000000000000000008000000001"));
}

TEST(CommunicationFileRecords, EmptyListsGiveRecordsABEZ)
{
    CommunicationData data = FixtureYear();
    data.fe.clear();
    data.fr.clear();
    data.ne.clear();
    data.nr.clear();
    data.df.clear();
    data.fn.clear();
    data.se.clear();
    const std::vector<QByteArray> records = BuildCommunicationRecords(data);
    ASSERT_EQ(records.size(), 4u);
    // The seven positions that are 1 when the lists are filled; all of them drop to 0 here.
    EXPECT_EQ(At(records[1], 121, 7), QStringLiteral("0000000"));
    EXPECT_EQ(At(records[2], 1, 25), QStringLiteral("E01234567890     00000001"));
    // A count of zero writes no slot, so everything after the 25 positions of the header is blank,
    // up to position 1897.
    EXPECT_EQ(At(records[2], 26, 1872), QString(1872, QLatin1Char(' ')));
    // The count of D records in the Z record, now zero.
    EXPECT_EQ(At(records[3], 34, 9), QStringLiteral("000000000"));

    // Rows whose cells are all empty keep their row numbers; a record of
    // such rows is its header only.
    data.fr.resize(2);
    data.fr[1].vatNumber = QStringLiteral("01234567890");
    const std::vector<QByteArray> withFr = BuildCommunicationRecords(data);
    ASSERT_EQ(withFr.size(), 5u);
    // The filled row stays FR002 although nothing is written for FR001, and its slot still comes
    // first, because an empty row leaves no gap.
    EXPECT_EQ(Slots(withFr[2]), QStringList{QStringLiteral("FR002001|01234567890     ")});
    EXPECT_EQ(At(withFr[2], 18, 8), QStringLiteral("00000001"));
    // Only the row with a value is counted: 1, not 2.
    EXPECT_EQ(Slots(withFr[3]), QStringList{QStringLiteral("TA005001|") + Value16(QStringLiteral("1"), true)});
}

TEST(CommunicationFileRecords, DeclarantIntermediaryAndReplacement)
{
    CommunicationData data = FixtureYear();
    // A reference into data, so the values set through it are those the check and the records
    // below get to see.
    CommunicationForm& f = data.form;
    f.ordinary = false;
    f.replacing = true;
    f.replacedProtocol = QStringLiteral("12345");
    f.replacedDocument = QStringLiteral("7");
    f.declarantPresent = true;
    f.declarantTaxCode = QStringLiteral("vrdlgu55c03g337k");
    // Index 1 of the roles is written as "01" in the B record, whereas index 1 of the commitments,
    // set further down, is written as "2". The two lists are therefore not numbered alike.
    f.declarantRole = kDeclarantRoleItems[1];
    f.declarantSurname = QStringLiteral("Verdi");
    f.declarantFirstName = QStringLiteral("Luigi");
    f.declarantSex = QStringLiteral("M");
    f.declarantBirthDate = QStringLiteral("03/03/1955");
    f.intermediaryTaxCode = QStringLiteral("caf00011122");
    f.cafNumber = QStringLiteral("123");
    f.commitment = kCommitmentItems[1];
    f.commitmentDate = QStringLiteral("10/02/2025");
    ASSERT_EQ(CheckCommunicationData(data), QString());
    const std::vector<QByteArray> records = BuildCommunicationRecords(data);
    EXPECT_EQ(At(records[0], 21, 18), QStringLiteral("10CAF00011122     "));
    const QByteArray& b = records[1];
    // The kind of communication changes from "100" to "010", then 12345 is filled to 17 digits and
    // 7 to 6 digits.
    EXPECT_EQ(At(b, 90, 26), QStringLiteral("010") + QStringLiteral("00000000000012345") + QStringLiteral("000007"));
    EXPECT_EQ(At(b, 382, 18), QStringLiteral("VRDLGU55C03G337K01"));
    // The start and end dates of the procedure were not entered, and they are zeros even with a
    // declarant present.
    EXPECT_EQ(At(b, 400, 16), QStringLiteral("0000000000000000"));
    EXPECT_EQ(At(b, 416, 24).trimmed(), QStringLiteral("VERDI"));
    EXPECT_EQ(At(b, 460, 9), QStringLiteral("M03031955"));
    // The CAF number is padded with blanks on the right when there is one, "123  ", while without
    // an intermediary the same five positions are zeros. Then come the commitment, a blank and the
    // date.
    EXPECT_EQ(At(b, 571, 31), QStringLiteral("CAF00011122     123  2 10022025"));
}

TEST(CommunicationFileWrite, WritesIntoTheDataFoldersSpesometroCreatedWhenMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder name has to end with a slash, since the paths below are made by appending to it.
    const QString dataFolder = dir.path() + QLatin1Char('/');
    const CommunicationData data = FixtureYear();
    const CommunicationWriteResult first = WriteCommunicationFile(data, dataFolder);
    ASSERT_TRUE(first.written) << first.error.toStdString();
    EXPECT_EQ(first.path, dataFolder + QStringLiteral("Spesometro/01234567890-2024.spe"));
    QByteArray expected;
    for (const QByteArray& r : BuildCommunicationRecords(data)) expected += r;
    EXPECT_EQ(ReadBytes(first.path), expected);
    // Only the file is left behind: no temporary copy.
    EXPECT_EQ(QDir(dataFolder + QStringLiteral("Spesometro")).entryList(QDir::Files),
              QStringList{QStringLiteral("01234567890-2024.spe")});

    // A second write replaces the first whole.
    CommunicationData fewer = data;
    // With a single FE row the second FE record goes, leaving 11 records of the 12. A file that
    // kept the tail of the longer one would still measure 12 * 1900 bytes.
    fewer.fe.resize(1);
    ASSERT_TRUE(WriteCommunicationFile(fewer, dataFolder).written);
    EXPECT_EQ(ReadBytes(first.path).size(), 11 * 1900);

    // The tax code typed in small letters names the file as typed.
    CommunicationData small = data;
    small.form.taxCode = QStringLiteral("rssmra70a01g337x");
    const CommunicationWriteResult named = WriteCommunicationFile(small, dataFolder);
    EXPECT_TRUE(named.path.endsWith(QStringLiteral("/rssmra70a01g337x-2024.spe")));
    // Skips the A record, 1900 bytes, and reads the tax code from the B record, where it is in
    // capitals even though the file name keeps the small letters.
    EXPECT_EQ(At(ReadBytes(named.path).mid(1900), 2, 16), QStringLiteral("RSSMRA70A01G337X"));
}

TEST(CommunicationFileWrite, AFailedWriteIsReportedAndLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dataFolder = dir.path() + QLatin1Char('/');
    // "Spesometro" is a plain file: the folder cannot be made.
    QFile blocker(dataFolder + QStringLiteral("Spesometro"));
    // Opening for writing is enough to create the empty file that stands in the folder's way.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CommunicationWriteResult result = WriteCommunicationFile(FixtureYear(), dataFolder);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.error.isEmpty());

    // The file's name taken by a folder: the write fails and says why.
    QTemporaryDir dir2;
    const QString data2 = dir2.path() + QLatin1Char('/');
    // The Spesometro folder can be used this time, so the failure comes later, when the file
    // itself has to take a name that a folder already holds.
    ASSERT_TRUE(QDir().mkpath(data2 + QStringLiteral("Spesometro/01234567890-2024.spe")));
    const CommunicationWriteResult second = WriteCommunicationFile(FixtureYear(), data2);
    EXPECT_FALSE(second.written);
    EXPECT_FALSE(second.error.isEmpty());
}

}  // namespace communication_file_test

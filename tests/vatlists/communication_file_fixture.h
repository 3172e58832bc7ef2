/*
 * Builds one year of communication data in memory and reads or rewrites the golden files that
 * output made from it is compared with. FixtureYear fills the form and then the row lists, and
 * needs no archive or window. Golden finds the file through GoldenFolder and returns its content
 * through ReadBytes, leaving the comparison to the caller. A change to any row can therefore make
 * stored golden files out of date.
 */
#pragma once
// A year of the invoice communication as the window holds it: a legal
// person, issued invoices over two records (one above the amount limit),
// received invoices with a summary document, credit notes issued and
// received (a hand-entered negative zero among them), a sale without
// invoice, an operation with a non-resident body and a purchase from a
// non-resident person.
#include "vatlists/CommunicationLists.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace communication_file_fixture {

// Every field is text. Amounts are whole numbers and dates are day/month/year. Where VAT is
// charged on a taxable amount it is 22 % rounded to the unit: 460 gives 101.2, held as "101", and
// 540 gives 118.8, held as 119.
inline CommunicationData FixtureYear()
{
    CommunicationData d;
    CommunicationForm& f = d.form;
    f.taxCode = QStringLiteral("01234567890");
    f.vatNumber = QStringLiteral("01234567890");
    f.activityCode = QStringLiteral("475210");
    f.telephone = QStringLiteral("0521 123456");
    f.email = QStringLiteral("info@ferramentarossi.it");
    f.legalPerson = true;
    f.companyName = QStringLiteral("Ferramenta Rossi & Figli S.r.l.");
    f.year = QStringLiteral("2024");

    // The last three arguments are optional and positional, so a row that needs only the rental
    // text passes {} for the two before it. Rows are appended in call order.
    auto fe = [&](QString name, QString vat, QString cf, QString date, QString number, QString taxable,
                  QString tax, QString notShown = {}, QString self = {}, QString rental = {}) {
        CommunicationFeRow r;
        r.name = name;
        r.vatNumber = vat;
        r.taxCode = cf;
        r.registrationDate = date;
        r.number = number;
        r.taxable = taxable;
        r.vat = tax;
        r.vatNotShown = notShown;
        r.selfInvoice = self;
        r.rental = rental;
        d.fe.push_back(r);
    };
    // The doubled ampersand is how Qt widget text writes a single literal one; the company name in
    // the form above has it single.
    fe(QStringLiteral("Bianchi && Verdi snc"), QStringLiteral("02345678901"), {}, QStringLiteral("15/01/2024"),
       QStringLiteral("1"), QStringLiteral("1000"), QStringLiteral("220"));
    // Identified by a tax code alone, in lower case; the second credit note below has the same
    // code in capitals.
    fe(QStringLiteral("Mario Neri"), {}, QStringLiteral("nrimra70a01h501z"), QStringLiteral("05/03/2024"),
       QStringLiteral("2"), QStringLiteral("250"), QStringLiteral("55"));
    // By far the largest amount of the year: 22 % of 1234567 is 271604.74, held as 271605.
    fe(QStringLiteral("Edilizia Po spa"), QStringLiteral("03456789012"), {}, QStringLiteral("12/04/2024"),
       QStringLiteral("3"), QStringLiteral("1234567"), QStringLiteral("271605"));
    fe(QStringLiteral("Autonoleggi Sud srl"), QStringLiteral("04567890123"), {}, QStringLiteral("30/05/2024"),
       QStringLiteral("4"), QStringLiteral("3000"), QStringLiteral("660"), {}, {}, QStringLiteral("B - Caravan"));
    fe(QStringLiteral("Export Italia srl"), QStringLiteral("05678901234"), {}, QStringLiteral("01/07/2024"),
       QStringLiteral("5"), QStringLiteral("800"), QStringLiteral("0"), QStringLiteral("X"));
    // A self-invoice: name and VAT number are those of the form itself.
    fe(QStringLiteral("Ferramenta Rossi & Figli S.r.l."), QStringLiteral("01234567890"), {},
       QStringLiteral("20/09/2024"), QStringLiteral("6"), QStringLiteral("120"), QStringLiteral("26"), {},
       QStringLiteral("X"));
    fe(QStringLiteral("Colori Emilia srl"), QStringLiteral("06789012345"), {}, QStringLiteral("16/12/2024"),
       QStringLiteral("7"), QStringLiteral("460"), QStringLiteral("101"));

    CommunicationFrRow fr1;
    fr1.name = QStringLiteral("Utensilerie Riunite spa");
    fr1.vatNumber = QStringLiteral("07890123456");
    fr1.registrationDate = QStringLiteral("10/02/2024");
    fr1.taxable = QStringLiteral("5400");
    fr1.vat = QStringLiteral("1188");
    fr1.reverseCharge = QStringLiteral("X");
    fr1.protocol = QStringLiteral("12");
    fr1.invoiceNumber = QStringLiteral("A/345");
    d.fr.push_back(fr1);
    CommunicationFrRow fr2;
    fr2.name = QStringLiteral(" ");
    // A word takes the place of the VAT number and marks the summary document. The name is one
    // blank, not empty, and protocol and invoice number stay unset.
    fr2.vatNumber = QStringLiteral("RIEPILOGATIVO");
    fr2.registrationDate = QStringLiteral("31/03/2024");
    fr2.taxable = QStringLiteral("310");
    fr2.vat = QStringLiteral("68");
    d.fr.push_back(fr2);

    CommunicationNeRow ne1;
    ne1.name = QStringLiteral("Bianchi && Verdi snc");
    ne1.vatNumber = QStringLiteral("02345678901");
    ne1.registrationDate = QStringLiteral("20/02/2024");
    ne1.number = QStringLiteral("1");
    // Credit notes carry their minus sign in the text, in both taxable and VAT.
    ne1.taxable = QStringLiteral("-100");
    ne1.vat = QStringLiteral("-22");
    d.ne.push_back(ne1);
    CommunicationNeRow ne2;  // entered by hand as a credit note of VAT only
    ne2.name = QStringLiteral("Mario Neri");
    ne2.taxCode = QStringLiteral("NRIMRA70A01H501Z");
    ne2.registrationDate = QStringLiteral("08/03/2024");
    ne2.number = QStringLiteral("2");
    // As text the zero keeps its sign, which an integer conversion would drop; only the VAT of
    // this note has an amount.
    ne2.taxable = QStringLiteral("-0");
    ne2.vat = QStringLiteral("-11");
    ne2.registerMark = QStringLiteral("1");
    d.ne.push_back(ne2);

    CommunicationNrRow nr;
    nr.name = QStringLiteral("Utensilerie Riunite spa");
    nr.vatNumber = QStringLiteral("07890123456");
    nr.registrationDate = QStringLiteral("28/02/2024");
    nr.taxable = QStringLiteral("-540");
    nr.vat = QStringLiteral("-119");
    d.nr.push_back(nr);

    CommunicationDfRow df;
    df.name = QStringLiteral("Luca Gialli");
    df.taxCode = QStringLiteral("glllcu80b02f205x");
    df.date = QStringLiteral("14/06/2024");
    // This kind of row has one total amount, with no separate taxable and VAT.
    df.amount = QStringLiteral("3600");
    df.rental = QStringLiteral("A - Autovetture");
    d.df.push_back(df);

    CommunicationFnRow fn;
    fn.companyName = QStringLiteral("Alfa && Beta Costruzioni Generali S.p.A.");
    fn.address = QStringLiteral("Rue de la Gare 12");
    fn.city = QStringLiteral("Lausanne");
    fn.stateCode = QStringLiteral("71");
    fn.registrationDate = QStringLiteral("03/10/2024");
    // Lower-case letters and a slash make this number more than a run of digits.
    fn.number = QStringLiteral("fn/22");
    fn.taxable = QStringLiteral("2000");
    fn.vat = QStringLiteral("0");
    d.fn.push_back(fn);

    CommunicationSeRow se;
    // The blank company name goes with a filled surname and first name: this party is a person,
    // unlike the non-resident body above.
    se.companyName = QStringLiteral(" ");
    // The umlauts here and below take more than one byte in UTF-8, so byte length and character
    // count differ.
    se.surname = QStringLiteral("Müller-Lüdenscheidt");
    se.firstName = QStringLiteral("Jürgen");
    se.birthDate = QStringLiteral("05/03/1965");
    se.birthPlace = QStringLiteral("München");
    se.domicileStateCode = QStringLiteral("94");
    se.vatIdCode = QStringLiteral("de123456789");
    se.registrationDate = QStringLiteral("22/11/2024");
    se.number = QStringLiteral("R-901");
    se.taxable = QStringLiteral("1500");
    se.vat = QStringLiteral("330");
    d.se.push_back(se);
    return d;
}

inline QString GoldenFolder()
{
    // The environment variable wins over the path compiled into __FILE__, which serves when the
    // variable is unset or empty. Both results end in a slash because Golden appends the bare file
    // name.
    const QByteArray source = qgetenv("ZUNDO_SOURCE_DIR");
    if (!source.isEmpty()) return QString::fromLocal8Bit(source) + QStringLiteral("/tests/vatlists/golden/");
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/golden/");
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Compares with a golden file; with ZUNDO_WRITE_GOLDEN set, writes it.
inline QByteArray Golden(const QString& name, const QByteArray& actual)
{
    const QString path = GoldenFolder() + name;
    // Being set is enough, even to an empty value. The bytes just written are then read back, so a
    // caller's comparison says nothing about the earlier golden content.
    if (qEnvironmentVariableIsSet("ZUNDO_WRITE_GOLDEN")) {
        QDir().mkpath(GoldenFolder());
        // The file object ends with this block, which flushes and closes it before ReadBytes opens
        // the same path.
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) out.write(actual);
    }
    return ReadBytes(path);
}

}  // namespace communication_file_fixture

/*
 * Turns the data of an electronic invoice into the lines and bytes of a FatturaPA XML file,
 * reports what would keep it from being accepted, and saves it. Window texts pass through the
 * number, date and text helpers into a line collector; BuildFile runs the three writers in
 * document order and gathers both the lines and the texts the format refuses. AllProblems puts its
 * own checks first and then runs the same build for its problems, so checking and writing see the
 * same output. WriteFatturaPa does not check anything itself, so callers ask for the problems
 * first. SaveFatturaPa prepares the folder and lets the bytes replace a file only after the schema
 * accepts them.
 */
#include "einvoice/FatturaPaWriter.h"

#include "common/DataFolderDoor.h"
#include "einvoice/FatturaPaCodes.h"
#include "einvoice/FatturaPaSchema.h"
#include "einvoice/ItalianIds.h"
#include "platform/PlainFiles.h"
#include "platform/WholeFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <map>
#include <utility>

namespace fatturapa_writer {
namespace {

// ---------------------------------------------------------------- numbers

// A decimal number read from a window text: trimmed, "," read as ".", read
// from the start as far as it forms a number; no number reads as 0.
struct DecimalText {
    // Set by a leading "-" even when the number turns out to be zero; FormatDecimal decides later
    // whether the sign is written.
    bool Negative = false;
    QString Whole;     // digits, no leading zeros ("" for 0)
    QString Fraction;  // digits as typed
    // True once a digit was read on either side of the point, so ",5" counts as a number although
    // Whole stays empty.
    bool Found = false;
};

// Works on text alone, without a floating-point step, so the typed decimals reach FormatDecimal
// exactly. Reading stops at the first character that does not fit: "12,5 kg" gives Whole "12" and
// Fraction "5", and "007" gives Whole "7".
DecimalText ParseDecimal(const QString& text)
{
    DecimalText d;
    const QString t = text.trimmed().replace(u',', u'.');
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        d.Negative = t[i] == u'-';
        ++i;
    }
    // QChar::isDigit also accepts the digits of other scripts. The limit of 128 keeps to 0-9,
    // which FormatDecimal needs because it compares and increments character codes.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        d.Whole += t[i];
        d.Found = true;
        ++i;
    }
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            d.Fraction += t[i];
            d.Found = true;
            ++i;
        }
    }
    while (d.Whole.startsWith(u'0')) d.Whole.remove(0, 1);
    return d;
}

// The number in the file's form: a point, at least minDecimals and at most
// maxDecimals decimals (the typed decimals kept in between, more rounded half
// up), at least one integer digit, no "-" on zero.
QString FormatDecimal(DecimalText d, int minDecimals, int maxDecimals)
{
    // Without a digit the whole value is reset, so a lone "-" or a word comes out as plain zero.
    if (!d.Found) d = DecimalText{};
    QString whole = d.Whole;
    QString fraction = d.Fraction;
    if (fraction.size() > maxDecimals) {
        // Only the first dropped decimal decides the rounding, and it must be read before the
        // truncation removes it. The sign plays no part, so halves move away from zero: "-0,125"
        // with two decimals gives "-0.13".
        const bool up = fraction.at(maxDecimals).unicode() >= u'5';
        fraction.truncate(maxDecimals);
        if (up) {
            // Rounds by carrying through the digits of both parts as one string. "9,995" to two
            // decimals: "999" turns into "000", the carry runs off the front and gives "1000", and
            // the last two digits are the fraction again, so the result is "10.00".
            QString digits = whole + fraction;
            qsizetype i = digits.size() - 1;
            while (i >= 0 && digits[i] == u'9') {
                digits[i] = u'0';
                --i;
            }
            if (i < 0)
                digits.prepend(u'1');
            else
                digits[i] = QChar(digits[i].unicode() + 1);
            // The split is counted from the right because a carry can lengthen the integer part
            // but never the fraction.
            whole = digits.left(digits.size() - fraction.size());
            fraction = digits.right(fraction.size());
        }
    }
    while (fraction.size() < minDecimals) fraction += u'0';
    while (whole.startsWith(u'0')) whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    // Tested after rounding, since rounding can make a small number zero: "-0,004" with two
    // decimals must be written "0.00", not "-0.00".
    bool zero = true;
    for (QChar c : whole + fraction)
        if (c != u'0') zero = false;
    QString out = (d.Negative && !zero) ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty()) out += u'.' + fraction;
    return out;
}

// Exactly two decimals: "3" gives "3.00" and blank text gives "0.00". Cents relies on this form.
QString Amount2(const QString& text) { return FormatDecimal(ParseDecimal(text), 2, 2); }
// Two to eight decimals, for quantities, unit prices and line amounts: "3" gives "3.00", while
// "1,2345" keeps its four decimals as "1.2345".
QString Amount8(const QString& text) { return FormatDecimal(ParseDecimal(text), 2, 8); }

double NumberOf(const QString& fileNumber) { return fileNumber.toDouble(); }
// Goes through Amount8 so that the checks judge the number after the rounding to eight decimals:
// "0,000000001" counts as zero here. Blank text is 0 too, so callers that care about the
// difference test for blank separately.
double ValueOf(const QString& windowText) { return NumberOf(Amount8(windowText)); }

// Whole hundredths of a number in the file's form with two decimals.
qint64 Cents(const QString& fileAmount2)
{
    // Dropping the point multiplies by 100 only when there are exactly two decimals, so the
    // argument must come from Amount2. "-12.30" becomes "1230" and then -1230, with no
    // floating-point rounding in between.
    QString digits = fileAmount2;
    const bool negative = digits.startsWith(u'-');
    if (negative) digits.remove(0, 1);
    digits.remove(u'.');
    const qint64 value = digits.toLongLong();
    return negative ? -value : value;
}

QString CommaText(const QString& fileNumber)
{
    return QString(fileNumber).replace(u'.', u',');
}

QString CentsText(qint64 cents)
{
    // The sign is written apart from the digits because the whole part of -5 cents is 0 and would
    // lose it; the result is "-0,05".
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2,%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

// rate % of taxable, rounded half up (away from zero) to the cent.
qint64 TaxCents(qint64 rateCents, qint64 taxableCents)
{
    const qint64 product = rateCents * taxableCents;  // hundred-thousandths of a cent... x 10^4
    const qint64 a = product < 0 ? -product : product;
    const qint64 rounded = (a + 5000) / 10000;
    return product < 0 ? -rounded : rounded;
}

// ------------------------------------------------------------------ texts

bool IsEmptyDate(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("__/__/____");
}

bool IsRealDate(const QString& text)
{
    // Parsing against the calendar refuses dates such as 31/02/2024, which FormatIsoDate would
    // rearrange without noticing.
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return date.isValid() && date.year() >= 1900 && date.year() <= 2099;
}

// "&" and "<" must be escaped in XML text, and ">" too: a text holding "]]>"
// would otherwise make the file not well-formed.
QString Escape(const QString& value)
{
    // "&" has to be replaced first; done later, it would escape the "&" of "&lt;" again and give
    // "&amp;lt;". Quotes stay as they are because the values go between tags, not into attributes.
    QString out = value;
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    return out;
}

// Typographic characters that the format's Latin texts cannot carry, with the
// plain characters that stand for them.
QString PlainLatin(const QString& value)
{
    // The result can be longer than the input: an ellipsis becomes three points and the euro sign
    // becomes "EUR". Length limits must therefore be tested on the result. Characters without a
    // replacement pass unchanged and are left for RefusedCharacter to judge.
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case 0x2018: case 0x2019: case 0x201A: case 0x2032: out += u'\''; break;
        case 0x201C: case 0x201D: case 0x201E: case 0x2033: out += u'"'; break;
        case 0x2013: case 0x2014: case 0x2212: out += u'-'; break;
        case 0x2026: out += QStringLiteral("..."); break;
        case 0x20AC: out += QStringLiteral("EUR"); break;
        case 0x00A0: out += u' '; break;
        default: out += c;
        }
    }
    return out;
}

// Latin admits characters up to U+00FF, such as accented letters, and Ascii up to U+007F. Only
// Latin texts go through PlainLatin first; in an Ascii text a typographic apostrophe is reported
// instead of replaced.
enum class Charset { Latin, Ascii };

// Covers both control ranges, including tab and line breaks, so a text pasted over several lines
// is refused.
bool IsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The first character of value that the format does not take, or 0: beyond
// the charset, or a control character (XML refuses most of them, and none
// belongs in a text of the file). Read by code point, so that a character
// outside the Basic Multilingual Plane (an emoji) is one character, not two
// halves of a surrogate pair; a half without its other half is answered as
// it stands (0xD800 to 0xDFFF).
char32_t RefusedCharacter(const QString& value, Charset charset)
{
    const char32_t limit = charset == Charset::Latin ? 0xFF : 0x7F;
    for (qsizetype i = 0; i < value.size(); ++i) {
        char32_t c = value[i].unicode();
        if (value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(value[i], value[i + 1]);
            ++i;
        }
        // A lone surrogate half needs no test of its own: its code lies above both limits and is
        // returned here.
        if (c > limit || IsControlCharacter(c)) return c;
    }
    return 0;
}

// A refused character as a message shows it: a control character or a lone
// half of a surrogate pair by its code, any other whole.
QString CharacterText(char32_t c)
{
    // At least four hexadecimal digits, as code points are usually written: a tab shows as
    // "U+0009". Control characters and lone halves have nothing readable to print, which is why
    // the code stands in for them.
    const QString code = QStringLiteral("U+%1").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
    if (IsControlCharacter(c))
        return QStringLiteral("di controllo ") + code;
    if (IsSurrogate(c))
        return code;
    return QStringLiteral("\"%1\"").arg(QString::fromUcs4(&c, 1));
}

// --------------------------------------------------------------- the file

// Lines of the file, and the values that the format would not take.
class FileLines {
public:
    QStringList Lines;
    QList<EInvoiceProblem> Problems;

    // Goes out unescaped, so it is for markup and constant content; a value typed by the user
    // belongs in Element or Text.
    void Fixed(const QString& line) { Lines << line; }

    // One element with its value on one line.
    void Element(const QString& name, const QString& value)
    {
        // The two-argument form of arg fills both places in one pass. With chained calls, a "%1"
        // typed in the value could itself be taken for a place to fill.
        Lines << QStringLiteral("<%1>%2</%1>").arg(name, Escape(value));
    }

    // A free text: checked against the format's characters and length.
    void Text(const QString& name, const QString& value, const QString& field,
              const QString& label, Charset charset, int maxLength)
    {
        // Replacement comes before both tests: a text of 60 characters that includes a euro sign
        // grows to 62 and must fail a limit of 60.
        const QString written = charset == Charset::Latin ? PlainLatin(value) : value;
        const char32_t refused = RefusedCharacter(written, charset);
        if (refused != 0)
            Problems << EInvoiceProblem{field, QStringLiteral("%1: il carattere %2 non è ammesso nel file")
                                                   .arg(label, CharacterText(refused))};
        else if (written.size() > maxLength)
            Problems << EInvoiceProblem{field, QStringLiteral("%1: il testo supera %2 caratteri")
                                                   .arg(label).arg(maxLength)};
        Element(name, written);
    }
};

// With the register included, the number is padded to five digits after the register's text:
// register "A" and number 37 give "A00037", and without it just "37". The padding keeps register
// and number from running into each other ambiguously.
QString DocumentNumber(const EInvoiceDocument& document)
{
    if (document.RegisterInNumber)
        return document.RegisterNumber + QStringLiteral("%1").arg(document.Number, 5, 10, QLatin1Char('0'));
    return QString::number(document.Number);
}

// A blank code becomes seven zeros, the value the format reserves for a recipient without a code
// of its own. AllProblems accepts blank for that reason.
QString RecipientCode(const EInvoiceCustomer& customer)
{
    const QString code = customer.RecipientCode.trimmed().toUpper();
    return code.isEmpty() ? QStringLiteral("0000000") : code;
}

// Six characters mark a public administration office and seven a private recipient. The result is
// written twice, in the root element's version and in FormatoTrasmissione, and the two must agree;
// taking both from here keeps them equal.
QString TransmissionFormat(const EInvoiceCustomer& customer)
{
    return RecipientCode(customer).size() == 6 ? QStringLiteral("FPA12") : QStringLiteral("FPR12");
}

// Writes the transmission data, the seller and the customer. The schema fixes the order of the
// elements, so a new one has to go in its place and not at the end. Blank optional parts are left
// out, because an empty element would not satisfy the schema; blanks in required parts are
// reported by AllProblems.
void WriteHeader(FileLines& f, const EInvoiceData& d)
{
    const EInvoiceTransmitter& t = d.Transmitter;
    const EInvoiceSeller& s = d.Seller;
    const EInvoiceCustomer& c = d.Customer;
    const Charset L = Charset::Latin;
    const Charset A = Charset::Ascii;

    f.Fixed("<FatturaElettronicaHeader>");
    f.Fixed("<DatiTrasmissione>");
    f.Fixed("<IdTrasmittente>");
    f.Fixed("<IdPaese>IT</IdPaese>");
    f.Element("IdCodice", t.TaxCode.trimmed().toUpper());
    f.Fixed("</IdTrasmittente>");
    // Padded to five digits, as EInvoiceFileName does for the same number: sending 7 is "00007" in
    // both places.
    f.Element("ProgressivoInvio", QStringLiteral("%1").arg(t.SendingNumber, 5, 10, QLatin1Char('0')));
    f.Element("FormatoTrasmissione", TransmissionFormat(c));
    f.Element("CodiceDestinatario", RecipientCode(c));
    // The enclosing block is opened only if something goes into it; the same holds for the
    // seller's contacts further down.
    const QString tPhone = t.Phone.trimmed(), tEmail = t.Email.trimmed();
    if (!tPhone.isEmpty() || !tEmail.isEmpty()) {
        f.Fixed("<ContattiTrasmittente>");
        if (!tPhone.isEmpty()) f.Text("Telefono", tPhone, "Text9t", "Telefono del soggetto trasmittente", A, 12);
        if (!tEmail.isEmpty()) f.Text("Email", tEmail, "Text9z", "Email del soggetto trasmittente", A, 256);
        f.Fixed("</ContattiTrasmittente>");
    }
    if (!c.RecipientPec.trimmed().isEmpty())
        f.Text("PECDestinatario", c.RecipientPec.trimmed(), "Text250", "PEC del destinatario", A, 256);
    f.Fixed("</DatiTrasmissione>");

    f.Fixed("<CedentePrestatore>");
    f.Fixed("<DatiAnagrafici>");
    f.Fixed("<IdFiscaleIVA>");
    f.Element("IdPaese", "IT");
    f.Element("IdCodice", s.VatNumber.trimmed());
    f.Fixed("</IdFiscaleIVA>");
    // When both flags are set, the legal person wins; AllProblems uses the same condition, so the
    // names it demands are the names written. A natural person gets first name and surname, the
    // other case a company name, as the format takes one or the other.
    const bool natural = s.NaturalPerson && !s.LegalPerson;
    if (natural) f.Element("CodiceFiscale", s.TaxCode.trimmed().toUpper());
    f.Fixed("<Anagrafica>");
    if (natural) {
        f.Text("Nome", s.FirstName.trimmed(), "text501", "Nome del cedente", L, 60);
        f.Text("Cognome", s.Surname.trimmed(), "text500", "Cognome del cedente", L, 60);
    } else {
        f.Text("Denominazione", s.Name.trimmed(), "text3", "Ragione sociale del cedente", L, 80);
    }
    f.Fixed("</Anagrafica>");
    if (!s.RegisterName.trimmed().isEmpty())
        f.Text("AlboProfessionale", s.RegisterName.trimmed(), "Text401", "Albo professionale", L, 60);
    if (!s.RegisterProvince.trimmed().isEmpty())
        f.Element("ProvinciaAlbo", s.RegisterProvince.trimmed().toUpper());
    if (!s.RegisterNumber.trimmed().isEmpty())
        f.Text("NumeroIscrizioneAlbo", s.RegisterNumber.trimmed(), "Text402", "N. iscrizione albo", A, 60);
    if (!IsEmptyDate(s.RegisterDate)) f.Element("DataIscrizioneAlbo", FormatIsoDate(s.RegisterDate.trimmed()));
    // EntryCode takes the code out of the entry chosen in the window; the file carries the code,
    // not the whole entry.
    f.Element("RegimeFiscale", EntryCode(s.RegimeEntry));
    f.Fixed("</DatiAnagrafici>");
    f.Fixed("<Sede>");
    if (!s.Address.trimmed().isEmpty())
        f.Text("Indirizzo", s.Address.trimmed(), "Text4a", "Indirizzo del cedente", L, 60);
    if (!s.Postcode.trimmed().isEmpty()) f.Element("CAP", s.Postcode.trimmed());
    if (!s.City.trimmed().isEmpty()) f.Text("Comune", s.City.trimmed(), "text5", "Città del cedente", L, 60);
    if (!s.Province.trimmed().isEmpty()) f.Element("Provincia", s.Province.trimmed().toUpper());
    f.Element("Nazione", "IT");
    f.Fixed("</Sede>");
    // The company register block needs both number and office. With just one of them nothing is
    // written here, and AllProblems reports the half that is absent.
    const QString reaNumber = s.ReaNumber.trimmed(), reaOffice = s.ReaOffice.trimmed();
    if (!reaNumber.isEmpty() && !reaOffice.isEmpty()) {
        f.Fixed("<IscrizioneREA>");
        f.Element("Ufficio", reaOffice.toUpper());
        f.Text("NumeroREA", reaNumber, "Text451", "N. iscrizione REA", A, 20);
        // Zero is treated like blank, so a capital of "0,00" leaves no element behind.
        if (ValueOf(s.ShareCapital) != 0) f.Element("CapitaleSociale", Amount2(s.ShareCapital));
        if (!s.SoleShareholderEntry.trimmed().isEmpty())
            f.Element("SocioUnico", EntryCode(s.SoleShareholderEntry));
        // Written without a test for blank, unlike the entry above it, because the block requires
        // it; AllProblems insists on the entry whenever number and office are present.
        f.Element("StatoLiquidazione", EntryCode(s.LiquidationEntry));
        f.Fixed("</IscrizioneREA>");
    }
    const QString sPhone = s.Phone.trimmed(), sEmail = s.Email.trimmed();
    if (!sPhone.isEmpty() || !sEmail.isEmpty()) {
        f.Fixed("<Contatti>");
        if (!sPhone.isEmpty()) f.Text("Telefono", sPhone, "Text9a", "Telefono del cedente", A, 12);
        if (!sEmail.isEmpty()) f.Text("Email", sEmail, "Text9b", "Email del cedente", A, 256);
        f.Fixed("</Contatti>");
    }
    if (!s.AdministrationRef.trimmed().isEmpty())
        f.Text("RiferimentoAmministrazione", s.AdministrationRef.trimmed(), "Text9c",
               "Rif. amministrazione", A, 20);
    f.Fixed("</CedentePrestatore>");

    f.Fixed("<CessionarioCommittente>");
    f.Fixed("<DatiAnagrafici>");
    // Either identifier may be absent, but not both: AllProblems demands at least one of VAT
    // number and tax code.
    if (!c.VatNumber.trimmed().isEmpty()) {
        f.Fixed("<IdFiscaleIVA>");
        f.Element("IdPaese", "IT");
        f.Element("IdCodice", c.VatNumber.trimmed());
        f.Fixed("</IdFiscaleIVA>");
    }
    if (!c.TaxCode.trimmed().isEmpty()) f.Element("CodiceFiscale", c.TaxCode.trimmed().toUpper());
    f.Fixed("<Anagrafica>");
    f.Text("Denominazione", c.Name.trimmed(), "Text201", "Denominazione del committente", L, 80);
    f.Fixed("</Anagrafica>");
    f.Fixed("</DatiAnagrafici>");
    f.Fixed("<Sede>");
    if (!c.Address.trimmed().isEmpty())
        f.Text("Indirizzo", c.Address.trimmed(), "Text202", "Indirizzo del committente", L, 60);
    if (!c.Postcode.trimmed().isEmpty()) f.Element("CAP", c.Postcode.trimmed());
    if (!c.City.trimmed().isEmpty())
        f.Text("Comune", c.City.trimmed(), "Text204", "Città del committente", L, 60);
    if (!c.Province.trimmed().isEmpty()) f.Element("Provincia", c.Province.trimmed().toUpper());
    f.Fixed("<Nazione>IT</Nazione>");
    f.Fixed("</Sede>");
    f.Fixed("</CessionarioCommittente>");
    if (!t.IssuerEntry.trimmed().isEmpty()) f.Element("SoggettoEmittente", EntryCode(t.IssuerEntry));
    // The two blanks after the tag go into the file as they stand; between elements they add no
    // content.
    f.Fixed("</FatturaElettronicaHeader>  ");
}

// Serves the five kinds of related document, which differ only in the element name and in the
// window list that problems point to. Each row becomes a block of its own, with its blank parts
// left out.
void WriteLinked(FileLines& f, const QString& block, const QList<EInvoiceLinkedDocument>& rows,
                 const QString& field)
{
    const Charset A = Charset::Ascii;
    for (const EInvoiceLinkedDocument& row : rows) {
        f.Fixed("<" + block + ">");
        if (!row.LineNumber.trimmed().isEmpty()) f.Element("RiferimentoNumeroLinea", row.LineNumber.trimmed());
        if (!row.DocumentId.trimmed().isEmpty())
            f.Text("IdDocumento", row.DocumentId.trimmed(), field, "N. documento", A, 20);
        if (!IsEmptyDate(row.Date)) f.Element("Data", FormatIsoDate(row.Date.trimmed()));
        if (!row.NumItem.trimmed().isEmpty()) f.Text("NumItem", row.NumItem.trimmed(), field, "NumItem", A, 20);
        if (!row.OrderCode.trimmed().isEmpty())
            f.Text("CodiceCommessaConvenzione", row.OrderCode.trimmed(), field, "Codice commessa convenzione",
                   Charset::Latin, 100);
        if (!row.CupCode.trimmed().isEmpty()) f.Text("CodiceCUP", row.CupCode.trimmed(), field, "CodiceCUP", A, 15);
        if (!row.CigCode.trimmed().isEmpty()) f.Text("CodiceCIG", row.CigCode.trimmed(), field, "CodiceCIG", A, 15);
        f.Fixed("</" + block + ">");
    }
}

// Writes the document's own data and then the related documents. Withholding, stamp duty and
// pension fund come between the number and the total because the schema puts them there, and each
// block depends on its Present flag alone; the amounts inside are written even when zero, apart
// from the pension fund's taxable amount.
void WriteGeneralData(FileLines& f, const EInvoiceData& d)
{
    const EInvoiceDocument& doc = d.Document;
    f.Fixed("<DatiGenerali>");
    f.Fixed("<DatiGeneraliDocumento>");
    f.Element("TipoDocumento", DocumentTypeCode(doc.TypeEntry));
    f.Fixed("<Divisa>EUR</Divisa>");
    f.Element("Data", FormatIsoDate(doc.Date.trimmed()));
    // Written through Element, which does not look at characters or length; AllProblems tests the
    // composed number for both.
    f.Element("Numero", DocumentNumber(doc));
    if (d.Withholding.Present) {
        const EInvoiceWithholding& w = d.Withholding;
        f.Fixed("<DatiRitenuta>");
        f.Element("TipoRitenuta", EntryCode(w.TypeEntry));
        f.Element("ImportoRitenuta", Amount2(w.Amount));
        f.Element("AliquotaRitenuta", Amount2(w.Rate));
        f.Element("CausalePagamento", w.PaymentReason.trimmed().toUpper());
        f.Fixed("</DatiRitenuta>");
    }
    if (d.StampDuty.Present) {
        f.Fixed("<DatiBollo>");
        f.Fixed("<BolloVirtuale>SI</BolloVirtuale>");
        f.Element("ImportoBollo", Amount2(d.StampDuty.Amount));
        f.Fixed("</DatiBollo>");
    }
    if (d.PensionFund.Present) {
        const EInvoicePensionFund& p = d.PensionFund;
        f.Fixed("<DatiCassaPrevidenziale>");
        f.Element("TipoCassa", EntryCode(p.TypeEntry));
        f.Element("AlCassa", Amount2(p.Rate));
        f.Element("ImportoContributoCassa", Amount2(p.Contribution));
        if (ValueOf(p.Taxable) != 0) f.Element("ImponibileCassa", Amount2(p.Taxable));
        f.Element("AliquotaIVA", Amount2(p.VatRate));
        if (p.SubjectToWithholding) f.Fixed("<Ritenuta>SI</Ritenuta>");
        if (!p.NatureEntry.trimmed().isEmpty()) f.Element("Natura", EntryCode(p.NatureEntry));
        f.Fixed("</DatiCassaPrevidenziale>");
    }
    // The total is taken as supplied and only formatted, not added up from the lines here.
    f.Element("ImportoTotaleDocumento", Amount2(d.Totals.Invoice));
    if (!doc.Reason.trimmed().isEmpty())
        f.Text("Causale", doc.Reason.trimmed(), "Text220", "Causale", Charset::Latin, 200);
    if (doc.Art73) f.Fixed("<Art73>SI</Art73>");
    f.Fixed("</DatiGeneraliDocumento>");
    WriteLinked(f, "DatiOrdineAcquisto", d.Orders, "XPLV1");
    WriteLinked(f, "DatiContratto", d.Contracts, "XPLV2");
    WriteLinked(f, "DatiConvenzione", d.Conventions, "XPLV3");
    // Receptions report to the same window list as orders, XPLV1, both here and in AllProblems.
    WriteLinked(f, "DatiRicezione", d.Receptions, "XPLV1");
    WriteLinked(f, "DatiFattureCollegate", d.LinkedInvoices, "XPLV5");
    for (const EInvoiceTransportDocument& ddt : d.TransportDocuments) {
        f.Fixed("<DatiDDT>");
        if (!ddt.Number.trimmed().isEmpty())
            f.Text("NumeroDDT", ddt.Number.trimmed(), "XPLV8", "N. DDT", Charset::Ascii, 20);
        if (!IsEmptyDate(ddt.Date)) f.Element("DataDDT", FormatIsoDate(ddt.Date.trimmed()));
        if (!ddt.LineNumber.trimmed().isEmpty()) f.Element("RiferimentoNumeroLinea", ddt.LineNumber.trimmed());
        f.Fixed("</DatiDDT>");
    }
    f.Fixed("</DatiGenerali>");
}

// A discount or surcharge is written only with a percentage that is not zero.
bool HasAdjustment(const EInvoiceLine& line)
{
    // WriteGoodsAndPayment, CheckTotals and the range check all ask this function, so a discount
    // that is left out of the file is left out of the expected amount as well. "0,00" counts as no
    // discount.
    return !line.DiscountPercent.trimmed().isEmpty() && ValueOf(line.DiscountPercent) != 0;
}

// Writes the invoice lines, the VAT summary rows and the payments. Amounts go out as supplied:
// CheckTotals compares them with each other beforehand, and nothing is recalculated here.
void WriteGoodsAndPayment(FileLines& f, const EInvoiceData& d)
{
    const Charset L = Charset::Latin;
    const Charset A = Charset::Ascii;
    f.Fixed("<DatiBeniServizi>");
    int number = 0;
    for (const EInvoiceLine& line : d.Lines) {
        // Numbering starts at 1 and follows the list, and AllProblems and CheckTotals count the
        // same way, so "Riga 3" in a message is NumeroLinea 3 in the file. The line references in
        // related documents use these numbers too.
        ++number;
        f.Fixed("<DettaglioLinee>");
        f.Element("NumeroLinea", QString::number(number));
        if (!line.TypeEntry.trimmed().isEmpty()) f.Element("TipoCessionePrestazione", EntryCode(line.TypeEntry));
        f.Text("Descrizione", line.Description.trimmed(), "XPLV4", QStringLiteral("Riga %1, descrizione").arg(number),
               L, 1000);
        // A line without a quantity has no such element, and CheckTotals then reckons with a
        // quantity of 1.
        if (!line.Quantity.trimmed().isEmpty()) f.Element("Quantita", Amount8(line.Quantity));
        if (!line.Unit.trimmed().isEmpty())
            f.Text("UnitaMisura", line.Unit.trimmed(), "XPLV4", QStringLiteral("Riga %1, unità di misura").arg(number),
                   A, 10);
        if (!IsEmptyDate(line.PeriodStart)) f.Element("DataInizioPeriodo", FormatIsoDate(line.PeriodStart.trimmed()));
        if (!IsEmptyDate(line.PeriodEnd)) f.Element("DataFinePeriodo", FormatIsoDate(line.PeriodEnd.trimmed()));
        // Up to eight decimals, because a small unit price cut to cents would no longer match the
        // line's amount after multiplication: 0,0125 times 1000 is 12,50, but 0,01 times 1000 only
        // 10,00.
        f.Element("PrezzoUnitario", Amount8(line.UnitPrice));
        if (HasAdjustment(line)) {
            // The percentage alone: the exchange system reads an amount here
            // as an amount per unit, not as the line's adjustment.
            f.Fixed("<ScontoMaggiorazione>");
            // "2" means a surcharge (MG); anything else is written as a discount (SC). CheckTotals
            // reads the kind the same way.
            f.Element("Tipo", line.DiscountKind.trimmed() == QLatin1String("2") ? "MG" : "SC");
            f.Element("Percentuale", Amount2(line.DiscountPercent));
            f.Fixed("</ScontoMaggiorazione>");
        }
        f.Element("PrezzoTotale", Amount8(line.Amount));
        f.Element("AliquotaIVA", Amount2(line.VatRate));
        if (line.SubjectToWithholding) f.Fixed("<Ritenuta>SI</Ritenuta>");
        if (!line.NatureEntry.trimmed().isEmpty()) f.Element("Natura", EntryCode(line.NatureEntry));
        if (!line.AdministrationRef.trimmed().isEmpty())
            f.Text("RiferimentoAmministrazione", line.AdministrationRef.trimmed(), "XPLV4",
                   QStringLiteral("Riga %1, riferimento amministrazione").arg(number), A, 20);
        f.Fixed("</DettaglioLinee>");
    }
    for (const EInvoiceSummary& row : d.Summaries) {
        f.Fixed("<DatiRiepilogo>");
        f.Element("AliquotaIVA", Amount2(row.VatRate));
        if (!row.NatureEntry.trimmed().isEmpty()) f.Element("Natura", EntryCode(row.NatureEntry));
        if (!row.AccessoryExpenses.trimmed().isEmpty()) f.Element("SpeseAccessorie", Amount2(row.AccessoryExpenses));
        f.Element("ImponibileImporto", Amount2(row.Taxable));
        f.Element("Imposta", Amount2(row.Tax));
        // The kind of VAT payment is stated only on rows with a rate above or below zero. Split
        // payment takes precedence when both flags are set, and with neither flag the element is
        // left out.
        if (ValueOf(row.VatRate) != 0 && (d.Document.SplitPayment || d.Document.DeferredVat))
            f.Fixed(d.Document.SplitPayment ? "<EsigibilitaIVA>S</EsigibilitaIVA>" : "<EsigibilitaIVA>D</EsigibilitaIVA>");
        if (!row.LegalReference.trimmed().isEmpty())
            f.Text("RiferimentoNormativo", row.LegalReference.trimmed(), "XPLV6", "Rif. normativa", L, 100);
        f.Fixed("</DatiRiepilogo>");
    }
    f.Fixed("</DatiBeniServizi>");
    f.Fixed("<DatiPagamento>");
    f.Element("CondizioniPagamento", EntryCode(d.PaymentConditionsEntry));
    for (const EInvoicePayment& p : d.Payments) {
        f.Fixed("<DettaglioPagamento>");
        if (!p.Beneficiary.trimmed().isEmpty())
            f.Text("Beneficiario", p.Beneficiary.trimmed(), "XPLV7", "Beneficiario", L, 200);
        f.Element("ModalitaPagamento", EntryCode(p.ModeEntry));
        if (!IsEmptyDate(p.TermsReferenceDate))
            f.Element("DataRiferimentoTerminiPagamento", FormatIsoDate(p.TermsReferenceDate.trimmed()));
        // Goes out as typed, without formatting; IsWholeNumber has to have accepted it first.
        if (!p.TermsDays.trimmed().isEmpty()) f.Element("GiorniTerminiPagamento", p.TermsDays.trimmed());
        if (!IsEmptyDate(p.DueDate)) f.Element("DataScadenzaPagamento", FormatIsoDate(p.DueDate.trimmed()));
        f.Element("ImportoPagamento", Amount2(p.Amount));
        if (!p.PostOfficeCode.trimmed().isEmpty())
            f.Text("CodUfficioPostale", p.PostOfficeCode.trimmed(), "XPLV7", "Codice ufficio postale", A, 20);
        if (!p.ReceiverSurname.trimmed().isEmpty())
            f.Text("CognomeQuietanzante", p.ReceiverSurname.trimmed(), "XPLV7", "Cognome quietanzante", L, 60);
        if (!p.ReceiverFirstName.trimmed().isEmpty())
            f.Text("NomeQuietanzante", p.ReceiverFirstName.trimmed(), "XPLV7", "Nome quietanzante", L, 60);
        if (!p.ReceiverTaxCode.trimmed().isEmpty()) f.Element("CFQuietanzante", p.ReceiverTaxCode.trimmed().toUpper());
        if (!p.ReceiverTitle.trimmed().isEmpty())
            f.Text("TitoloQuietanzante", p.ReceiverTitle.trimmed(), "XPLV7", "Titolo quietanzante", A, 10);
        // People type an IBAN in groups of four; the blanks are taken out here and in IsIban, so
        // the form checked is the form written.
        if (!p.Iban.trimmed().isEmpty()) f.Element("IBAN", QString(p.Iban).remove(u' ').toUpper());
        if (!p.EarlyDiscount.trimmed().isEmpty()) f.Element("ScontoPagamentoAnticipato", Amount2(p.EarlyDiscount));
        if (!IsEmptyDate(p.EarlyDeadline))
            f.Element("DataLimitePagamentoAnticipato", FormatIsoDate(p.EarlyDeadline.trimmed()));
        if (!p.LatePenalty.trimmed().isEmpty()) f.Element("PenalitaPagamentiRitardati", Amount2(p.LatePenalty));
        if (!IsEmptyDate(p.PenaltyStart)) f.Element("DataDecorrenzaPenale", FormatIsoDate(p.PenaltyStart.trimmed()));
        if (!p.PaymentCode.trimmed().isEmpty())
            f.Text("CodicePagamento", p.PaymentCode.trimmed(), "XPLV7", "Codice pagamento", A, 60);
        f.Fixed("</DettaglioPagamento>");
    }
    f.Fixed("</DatiPagamento>");
}

// Depends only on the invoice data, so a build for checking and a later build for writing give the
// same lines as long as the data does not change in between.
FileLines BuildFile(const EInvoiceData& d)
{
    FileLines f;
    f.Fixed(R"(<?xml version="1.0" encoding="UTF-8" ?>)");
    // The reference is a bare file name and is resolved beside the invoice, which is why
    // PrepareEInvoiceFolders puts the style sheet into the same folder.
    f.Fixed(QStringLiteral(R"(<?xml-stylesheet type="text/xsl" href="%1" ?>)").arg(kFatturaPaStyleSheetName));
    // The root's start tag runs over four lines and is closed by the ">" of the last one. A
    // further namespace has to go before that last line.
    f.Fixed(QStringLiteral(R"(<p:FatturaElettronica versione="%1")").arg(TransmissionFormat(d.Customer)));
    f.Fixed(R"(xmlns:ds="http://www.w3.org/2000/09/xmldsig#")");
    f.Fixed(R"(xmlns:p="http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2")");
    f.Fixed(R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)");
    WriteHeader(f, d);
    f.Fixed("<FatturaElettronicaBody>");
    WriteGeneralData(f, d);
    WriteGoodsAndPayment(f, d);
    f.Fixed("</FatturaElettronicaBody>");
    f.Fixed("</p:FatturaElettronica>");
    return f;
}

// ------------------------------------------------------------------ checks

// Its characters are checked with the other texts of the file.
bool IsPhone(const QString& text)
{
    // Length only, on text the caller has already trimmed.
    return text.size() >= 5 && text.size() <= 12;
}

bool IsEmail(const QString& text)
{
    const qsizetype at = text.indexOf(u'@');
    return text.size() >= 7 && text.size() <= 256 && at > 0 && text.indexOf(u'.', at + 2) > at + 1 &&
           !text.endsWith(u'.') && !text.contains(u' ') && text.count(u'@') == 1;
}

bool IsProvince(const QString& text)
{
    // Lower case is accepted because WriteHeader writes provinces in upper case. Only A to Z
    // count, so accented letters fail.
    const QString t = text.trimmed().toUpper();
    return t.size() == 2 && t[0] >= u'A' && t[0] <= u'Z' && t[1] >= u'A' && t[1] <= u'Z';
}

bool IsPostcode(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() != 5) return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Both limits are included. QString::toInt would take "+5" as 5, but the text goes into the file
// as typed, so a leading plus is refused.
bool IsWholeNumber(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= low && value <= high && !text.trimmed().startsWith(u'+');
}

// Expects upper case, so callers convert first. An empty text passes; callers test for blank or
// for length themselves.
bool IsLettersAndDigits(const QString& text)
{
    for (QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return false;
    return true;
}

// Tests the form: 15 to 34 letters and digits, starting with two letters for the country and two
// check digits. An Italian IBAN has 27 characters.
bool IsIban(const QString& text)
{
    const QString t = QString(text).remove(u' ').toUpper();
    if (t.size() < 15 || t.size() > 34 || !IsLettersAndDigits(t)) return false;
    return t[0].isLetter() && t[1].isLetter() && t[2].isDigit() && t[3].isDigit();
}

// The rate in the file's form, for messages: "22,00".
QString RateLabel(const QString& windowRate) { return CommaText(Amount2(windowRate)); }

// The nature checks of a rate and its nature entry; "" when they fit.
QString NatureProblem(const QString& rate, const QString& natureEntry)
{
    const QString nature = EntryCode(natureEntry);
    const double value = ValueOf(rate);
    if (value == 0 && nature.isEmpty()) return QStringLiteral("Se aliquota iva=0 si deve selezionare la natura");
    if (value > 0 && !nature.isEmpty()) return QStringLiteral("Se aliquota iva>0 non si deve selezionare la natura");
    if (!nature.isEmpty() && !IsNatureCode(nature))
        return QStringLiteral("La natura %1 non è più ammessa: selezionare il nuovo codice").arg(nature);
    return {};
}

// Both ends are allowed, 0 and 100. Callers put the row's label in front or attach the text to a
// field.
QString RateProblem(const QString& rate)
{
    const double value = ValueOf(rate);
    if (value < 0 || value > 100) return QStringLiteral("L'aliquota IVA deve essere tra 0 e 100");
    return {};
}

// Lines and pension fund against the summary rows, as the exchange system
// compares them: per rate, and at rate 0 per nature.
void CheckTotals(const EInvoiceData& d, QList<EInvoiceProblem>& out)
{
    using Key = std::pair<qint64, QString>;  // rate in cents, nature at 0 %
    // The rate is compared in whole hundredths, so "22" and "22,00" fall into one group. The
    // nature separates groups only at rate zero; at other rates it is dropped, so a nature left
    // there by mistake does not split the group.
    auto key = [](const QString& rate, const QString& natureEntry) {
        const qint64 r = Cents(Amount2(rate));
        return Key{r, r == 0 ? EntryCode(natureEntry) : QString()};
    };
    auto keyText = [](const Key& k) {
        return k.first == 0 ? QStringLiteral("aliquota 0,00 natura %1").arg(k.second)
                            : QStringLiteral("aliquota %1").arg(CentsText(k.first));
    };
    // Sums of doubles, since line amounts may have more than two decimals; they are rounded to
    // cents only once per group, at the comparison below.
    std::map<Key, double> lines;
    int number = 0;
    for (const EInvoiceLine& line : d.Lines) {
        ++number;
        // The price is taken with the decimals that go into the file, so the check repeats the
        // calculation a reader of the file would make. Price 10,00 with a 10 % discount and
        // quantity 3: 10 less 1 is 9, times 3 gives 27,00.
        double price = NumberOf(Amount8(line.UnitPrice));
        if (HasAdjustment(line)) {
            const double step = price * NumberOf(Amount2(line.DiscountPercent)) / 100.0;
            price += line.DiscountKind.trimmed() == QLatin1String("2") ? step : -step;
        }
        const double quantity = line.Quantity.trimmed().isEmpty() ? 1.0 : NumberOf(Amount8(line.Quantity));
        const double expected = price * quantity;
        const double total = NumberOf(Amount8(line.Amount));
        // One cent of difference is allowed. The tiny extra term absorbs the inexact binary form
        // of decimal numbers, so that 27,01 against 27,00 still passes and 27,02 does not.
        if (std::fabs(total - expected) > 0.01 + 1e-9)
            out << EInvoiceProblem{"XPLV4", QStringLiteral("Riga %1: l'importo %2 non corrisponde a prezzo unitario "
                                                           "per quantità, al netto di sconti e maggiorazioni (%3)")
                                                .arg(number)
                                                .arg(CommaText(Amount8(line.Amount)))
                                                .arg(CentsText(std::llround(expected * 100)))};
        // Adds the amount as entered, not the expected one, because the summary has to agree with
        // what the file states.
        lines[key(line.VatRate, line.NatureEntry)] += total;
    }
    // The pension fund's contribution is itself subject to VAT, so it counts like one more line at
    // its own rate and nature.
    if (d.PensionFund.Present)
        lines[key(d.PensionFund.VatRate, d.PensionFund.NatureEntry)] += NumberOf(Amount2(d.PensionFund.Contribution));

    std::map<Key, qint64> summaries;
    for (const EInvoiceSummary& row : d.Summaries) {
        const qint64 rate = Cents(Amount2(row.VatRate));
        const qint64 taxable = Cents(Amount2(row.Taxable));
        const qint64 tax = Cents(Amount2(row.Tax));
        // The tax may differ by one cent from the calculated one: 22 % of 100,00 is 22,00, and
        // 21,99 to 22,01 are accepted.
        const qint64 expected = TaxCents(rate, taxable);
        if (std::llabs(tax - expected) > 1)
            out << EInvoiceProblem{"XPLV6", QStringLiteral("Riepilogo %1: l'imposta %2 non corrisponde all'aliquota "
                                                           "applicata all'imponibile (%3)")
                                                .arg(keyText(key(row.VatRate, row.NatureEntry)), CentsText(tax),
                                                     CentsText(expected))};
        // Several rows with the same key are added together before they are compared with the
        // lines.
        summaries[key(row.VatRate, row.NatureEntry)] += taxable;
    }
    // First direction: a group found among the lines, or from the pension fund, must have a
    // summary row, even if its total is zero.
    for (const auto& [k, total] : lines)
        if (!summaries.count(k))
            out << EInvoiceProblem{"XPLV6", QStringLiteral("Manca il riepilogo per %1").arg(keyText(k))};
    // Second direction: a summary row needs lines behind it. Where there are none the loop moves
    // on, as there is no total to compare.
    for (const auto& [k, taxable] : summaries) {
        const auto found = lines.find(k);
        if (found == lines.end()) {
            out << EInvoiceProblem{"XPLV6", QStringLiteral("Il riepilogo per %1 non corrisponde a nessuna riga")
                                                .arg(keyText(k))};
            continue;
        }
        const qint64 fromLines = std::llround(found->second * 100);
        // Up to 100 cents, one euro, of difference is accepted: lines adding up to 500,00 fit a
        // taxable amount from 499,00 to 501,00.
        if (std::llabs(taxable - fromLines) > 100)
            out << EInvoiceProblem{"XPLV6", QStringLiteral("Riepilogo %1: l'imponibile %2 non corrisponde al totale "
                                                           "delle righe (%3)")
                                                .arg(keyText(k), CentsText(taxable), CentsText(fromLines))};
    }
}

// A blank date is a problem only when it is required; a date that was typed must be real in either
// case. The first case returns, so a blank field never gets both messages.
void CheckDate(QList<EInvoiceProblem>& out, const QString& date, const QString& field, const QString& label,
               bool required)
{
    if (IsEmptyDate(date)) {
        if (required) out << EInvoiceProblem{field, QStringLiteral("%1: inserire la data").arg(label)};
        return;
    }
    if (!IsRealDate(date)) out << EInvoiceProblem{field, QStringLiteral("%1: la data non è valida").arg(label)};
}

// Counts rows from 1 for the messages. The document number is required, while line reference and
// date are optional but must be valid if given. Characters and lengths are not tested here, since
// WriteLinked does that during the build.
void CheckLinked(QList<EInvoiceProblem>& out, const QList<EInvoiceLinkedDocument>& rows, const QString& field,
                 const QString& block)
{
    int n = 0;
    for (const EInvoiceLinkedDocument& row : rows) {
        ++n;
        const QString label = QStringLiteral("%1, riga %2").arg(block).arg(n);
        if (row.DocumentId.trimmed().isEmpty())
            out << EInvoiceProblem{field, QStringLiteral("%1: inserire il numero del documento").arg(label)};
        if (!row.LineNumber.trimmed().isEmpty() && !IsWholeNumber(row.LineNumber, 1, 9999))
            out << EInvoiceProblem{field, QStringLiteral("%1: il numero di riga fattura non è valido").arg(label)};
        CheckDate(out, row.Date, field, label, false);
    }
}

// Runs through the checks without stopping at the first, so the user can see the whole list. The
// order matters: CheckEInvoice shows just the first entry, so moving a check changes which message
// comes up. The basic omissions come first, then the sections in document order, and last the
// texts refused while the file is built.
QList<EInvoiceProblem> AllProblems(const EInvoiceData& d)
{
    QList<EInvoiceProblem> out;
    const EInvoiceTransmitter& t = d.Transmitter;
    const EInvoiceSeller& s = d.Seller;
    const EInvoiceCustomer& c = d.Customer;
    const EInvoiceDocument& doc = d.Document;

    // The generation's own checks, in their order.
    if (t.SendingNumber == 0)
        out << EInvoiceProblem{"Text990", QStringLiteral("Non è stato inserito il numero progressivo invio")};
    if (t.TaxCode.trimmed().isEmpty())
        out << EInvoiceProblem{"Text900", QStringLiteral("Non è stato inserito il c.f. del soggetto trasmittente")};
    if (s.VatNumber.trimmed().isEmpty())
        out << EInvoiceProblem{"text2", QStringLiteral("Non è stata inserita la p.iva del cedente")};
    const QString recipient = c.RecipientCode.trimmed().toUpper();
    // Blank is allowed and is written as zeros. The length decides the transmission format, so
    // anything other than 6 or 7 characters has to stop here.
    if (!recipient.isEmpty() && ((recipient.size() != 6 && recipient.size() != 7) || !IsLettersAndDigits(recipient)))
        out << EInvoiceProblem{"Text250", QStringLiteral("Il codice destinatario deve essere di 6 caratteri "
                                                         "(pubblica amministrazione) o 7 caratteri, solo lettere e cifre")};
    if (doc.Number == 0) out << EInvoiceProblem{"Text1n", QStringLiteral("Non è stato inserito il numero fattura")};
    if (d.Summaries.isEmpty())
        out << EInvoiceProblem{"XPLV6", QStringLiteral("Non sono stati inseriti i dati di riepilogo")};
    if (d.Payments.isEmpty())
        out << EInvoiceProblem{"XPLV7", QStringLiteral("Non sono stati inseriti i dati del pagamento")};
    if (!s.LegalPerson && !s.NaturalPerson)
        out << EInvoiceProblem{"Option1", QStringLiteral("Non è stato selezionato persona giuridica/fisica")};

    // Transmission.
    if (t.SendingNumber < 0 || t.SendingNumber > 99999)
        out << EInvoiceProblem{"Text990", QStringLiteral("Il numero progressivo invio deve essere tra 1 e 99999")};
    // An empty code was already reported above, so validity is tested only when something was
    // typed; this saves a second message for the same omission. Other identifiers below follow the
    // same pattern.
    const QString transmitter = t.TaxCode.trimmed().toUpper();
    if (!transmitter.isEmpty() && !IsValidTaxCode(transmitter))
        out << EInvoiceProblem{"Text900", QStringLiteral("Il c.f. del soggetto trasmittente non è valido")};
    if (!t.Phone.trimmed().isEmpty() && !IsPhone(t.Phone.trimmed()))
        out << EInvoiceProblem{"Text9t", QStringLiteral("Il telefono del soggetto trasmittente deve avere da 5 a 12 caratteri")};
    if (!t.Email.trimmed().isEmpty() && !IsEmail(t.Email.trimmed()))
        out << EInvoiceProblem{"Text9z", QStringLiteral("L'email del soggetto trasmittente non è valida")};
    if (!c.RecipientPec.trimmed().isEmpty() && !IsEmail(c.RecipientPec.trimmed()))
        out << EInvoiceProblem{"Text250", QStringLiteral("L'indirizzo PEC del destinatario non è valido")};
    // "XXXXXXX" is the code of invoices to customers who are not resident; the
    // file gives the customer the country IT always.
    if (recipient == QLatin1String("XXXXXXX"))
        out << EInvoiceProblem{"Text250", QStringLiteral("Codice destinatario: 1.1.4 <CodiceDestinatario> uguale a "
                                                         "XXXXXXX (solo per committenti non residenti) a fronte di "
                                                         "1.4.1.1.1 <IdPaese> uguale a IT (codice 00313)")};

    // Seller.
    if (!s.VatNumber.trimmed().isEmpty() && !IsValidVatNumber(s.VatNumber.trimmed()))
        out << EInvoiceProblem{"text2", QStringLiteral("La p.iva del cedente non è valida")};
    // The same test as in WriteHeader: someone marked as both kinds is treated as a legal person
    // and needs a company name instead of first name and surname.
    if (s.NaturalPerson && !s.LegalPerson) {
        if (!IsValidTaxCode(s.TaxCode.trimmed()))
            out << EInvoiceProblem{"text1", QStringLiteral("Il codice fiscale del cedente non è valido")};
        if (s.Surname.trimmed().isEmpty())
            out << EInvoiceProblem{"text500", QStringLiteral("Non è stato inserito il cognome del cedente")};
        if (s.FirstName.trimmed().isEmpty())
            out << EInvoiceProblem{"text501", QStringLiteral("Non è stato inserito il nome del cedente")};
    } else if (s.LegalPerson && s.Name.trimmed().isEmpty()) {
        out << EInvoiceProblem{"text3", QStringLiteral("Non è stata inserita la ragione sociale del cedente")};
    }
    if (!IsRegimeCode(EntryCode(s.RegimeEntry)))
        out << EInvoiceProblem{"Combo1", QStringLiteral("Selezionare il regime fiscale")};
    if (!s.RegisterProvince.trimmed().isEmpty() && !IsProvince(s.RegisterProvince))
        out << EInvoiceProblem{"Text403", QStringLiteral("La provincia di iscrizione all'albo deve essere di 2 lettere")};
    CheckDate(out, s.RegisterDate, "Text405", QStringLiteral("Data iscrizione albo"), false);
    if (s.Address.trimmed().isEmpty())
        out << EInvoiceProblem{"Text4a", QStringLiteral("Non è stato inserito l'indirizzo del cedente")};
    if (!IsPostcode(s.Postcode))
        out << EInvoiceProblem{"text4", QStringLiteral("Il CAP del cedente deve essere di 5 cifre")};
    if (s.City.trimmed().isEmpty())
        out << EInvoiceProblem{"text5", QStringLiteral("Non è stata inserita la città del cedente")};
    if (!s.Province.trimmed().isEmpty() && !IsProvince(s.Province))
        out << EInvoiceProblem{"text6", QStringLiteral("La provincia del cedente deve essere di 2 lettere")};
    const bool reaNumber = !s.ReaNumber.trimmed().isEmpty(), reaOffice = !s.ReaOffice.trimmed().isEmpty();
    // True when exactly one of the two is filled in. The problem is attached to the field still to
    // be filled: with a number but no office, it points to the office.
    if (reaNumber != reaOffice)
        out << EInvoiceProblem{reaNumber ? "Text452" : "Text451",
                               QStringLiteral("Per l'iscrizione REA inserire sia il numero sia la provincia")};
    if (reaNumber && reaOffice) {
        if (!IsProvince(s.ReaOffice))
            out << EInvoiceProblem{"Text452", QStringLiteral("La provincia di iscrizione REA deve essere di 2 lettere")};
        if (EntryCode(s.LiquidationEntry).isEmpty())
            out << EInvoiceProblem{"Combo3", QStringLiteral("Con l'iscrizione REA selezionare lo stato di liquidazione")};
    }
    if (!s.Phone.trimmed().isEmpty() && !IsPhone(s.Phone.trimmed()))
        out << EInvoiceProblem{"Text9a", QStringLiteral("Il telefono del cedente deve avere da 5 a 12 caratteri")};
    if (!s.Email.trimmed().isEmpty() && !IsEmail(s.Email.trimmed()))
        out << EInvoiceProblem{"Text9b", QStringLiteral("L'email del cedente non è valida")};

    // Customer.
    const QString cVat = c.VatNumber.trimmed(), cTax = c.TaxCode.trimmed();
    // One identifier is enough. Each one that is given is then tested for itself, so a valid tax
    // code does not excuse a wrong VAT number.
    if (cVat.isEmpty() && cTax.isEmpty())
        out << EInvoiceProblem{"Text200a", QStringLiteral("Inserire la partita IVA o il codice fiscale del committente")};
    if (!cVat.isEmpty() && !IsValidVatNumber(cVat))
        out << EInvoiceProblem{"Text200a", QStringLiteral("La partita IVA del committente non è valida")};
    if (!cTax.isEmpty() && !IsValidTaxCode(cTax))
        out << EInvoiceProblem{"Text200", QStringLiteral("Il codice fiscale del committente non è valido")};
    if (c.Name.trimmed().isEmpty())
        out << EInvoiceProblem{"Text201", QStringLiteral("Non è stata inserita la denominazione del committente")};
    if (c.Address.trimmed().isEmpty())
        out << EInvoiceProblem{"Text202", QStringLiteral("Non è stato inserito l'indirizzo del committente")};
    if (!IsPostcode(c.Postcode))
        out << EInvoiceProblem{"Text203", QStringLiteral("Il CAP del committente deve essere di 5 cifre")};
    if (c.City.trimmed().isEmpty())
        out << EInvoiceProblem{"Text204", QStringLiteral("Non è stata inserita la città del committente")};
    if (!c.Province.trimmed().isEmpty() && !IsProvince(c.Province))
        out << EInvoiceProblem{"Text205", QStringLiteral("La provincia del committente deve essere di 2 lettere")};

    // Document.
    if (!IsDocumentTypeCode(DocumentTypeCode(doc.TypeEntry)))
        out << EInvoiceProblem{"Combo4", QStringLiteral("Selezionare il tipo documento")};
    // The invoice date has a later lower limit than other dates: IsRealDate starts at 1900, here
    // the year must be at least 1970. The second parse is reached only when the first test found a
    // real date.
    if (!IsRealDate(doc.Date) || QDate::fromString(doc.Date.trimmed(), QStringLiteral("dd/MM/yyyy")).year() < 1970)
        out << EInvoiceProblem{"Text210", QStringLiteral("La data della fattura non è valida")};
    // The composed number is tested, not only the counter, since the register's text is part of
    // it. With five digits taken by the number, the register can have at most 15 of the 20
    // characters. Zero passes here because it has its own message above.
    if (doc.Number < 0 || doc.Number > 99999 || DocumentNumber(doc).size() > 20 ||
        RefusedCharacter(DocumentNumber(doc), Charset::Ascii) != 0)
        out << EInvoiceProblem{"Text1n", QStringLiteral("Il numero fattura non è valido")};
    if (d.Withholding.Present) {
        if (!IsWithholdingTypeCode(EntryCode(d.Withholding.TypeEntry)))
            out << EInvoiceProblem{"Combo5", QStringLiteral("Selezionare il tipo di ritenuta")};
        if (!IsWithholdingReasonCode(d.Withholding.PaymentReason.trimmed().toUpper()))
            out << EInvoiceProblem{"Text302", QStringLiteral("Inserire il codice causale della ritenuta (mod. 770)")};
        if (ValueOf(d.Withholding.Amount) <= 0)
            out << EInvoiceProblem{"Text300", QStringLiteral("Inserire l'importo della ritenuta")};
        // Zero is refused and 100 accepted, unlike VAT rates, where zero is a normal case that
        // calls for a nature.
        if (ValueOf(d.Withholding.Rate) <= 0 || ValueOf(d.Withholding.Rate) > 100)
            out << EInvoiceProblem{"text301", QStringLiteral("Inserire l'aliquota della ritenuta")};
    }
    if (d.StampDuty.Present && ValueOf(d.StampDuty.Amount) <= 0)
        out << EInvoiceProblem{"Text311", QStringLiteral("Inserire l'importo del bollo")};
    if (d.PensionFund.Present) {
        const EInvoicePensionFund& p = d.PensionFund;
        if (!IsPensionFundCode(EntryCode(p.TypeEntry)))
            out << EInvoiceProblem{"Combo6", QStringLiteral("Selezionare il tipo di cassa previdenziale")};
        if (ValueOf(p.Rate) < 0 || ValueOf(p.Rate) > 100)
            out << EInvoiceProblem{"Text320", QStringLiteral("L'aliquota della cassa deve essere tra 0 e 100")};
        if (!RateProblem(p.VatRate).isEmpty()) out << EInvoiceProblem{"Text323", RateProblem(p.VatRate)};
        const QString nature = NatureProblem(p.VatRate, p.NatureEntry);
        if (!nature.isEmpty()) out << EInvoiceProblem{"Combo7", nature};
        // A contribution marked as subject to withholding refers to the document's withholding
        // block, so that block has to exist. The invoice lines get the same test further down.
        if (p.SubjectToWithholding && !d.Withholding.Present)
            out << EInvoiceProblem{"Check5a", QStringLiteral("Cassa previdenziale: 2.1.1.5 <DatiRitenuta> non presente "
                                                             "a fronte di 2.1.1.7.6 <Ritenuta> uguale a SI "
                                                             "(codice 00415)")};
    }

    // Related documents.
    CheckLinked(out, d.Orders, "XPLV1", QStringLiteral("Dati ordine"));
    CheckLinked(out, d.Contracts, "XPLV2", QStringLiteral("Dati contratto"));
    CheckLinked(out, d.Conventions, "XPLV3", QStringLiteral("Dati convenzione"));
    CheckLinked(out, d.Receptions, "XPLV1", QStringLiteral("Dati ricezione"));
    CheckLinked(out, d.LinkedInvoices, "XPLV5", QStringLiteral("Dati fatture collegate"));
    int n = 0;
    for (const EInvoiceLinkedDocument& row : d.LinkedInvoices) {
        ++n;
        // The comparison needs two readable dates; blank or wrong ones are skipped here because
        // CheckLinked and the invoice date check deal with them.
        if (IsEmptyDate(row.Date) || !IsRealDate(row.Date) || !IsRealDate(doc.Date)) continue;
        const QDate linked = QDate::fromString(row.Date.trimmed(), QStringLiteral("dd/MM/yyyy"));
        // An invoice cannot refer to one issued after it; the same day is accepted.
        if (QDate::fromString(doc.Date.trimmed(), QStringLiteral("dd/MM/yyyy")) < linked)
            out << EInvoiceProblem{"Text210", QStringLiteral("Dati fatture collegate, riga %1: 2.1.1.3 <Data> "
                                                             "antecedente a 2.1.6.3 <Data> (codice 00418)").arg(n)};
    }
    n = 0;
    for (const EInvoiceTransportDocument& ddt : d.TransportDocuments) {
        ++n;
        const QString label = QStringLiteral("Dati DDT, riga %1").arg(n);
        if (ddt.Number.trimmed().isEmpty())
            out << EInvoiceProblem{"XPLV8", QStringLiteral("%1: inserire il numero del DDT").arg(label)};
        // Here the date is required, unlike in the other related documents, where it may stay
        // blank.
        CheckDate(out, ddt.Date, "XPLV8", label, true);
        if (!ddt.LineNumber.trimmed().isEmpty() && !IsWholeNumber(ddt.LineNumber, 1, 9999))
            out << EInvoiceProblem{"XPLV8", QStringLiteral("%1: il numero di riga fattura non è valido").arg(label)};
    }

    // Lines.
    if (d.Lines.size() > 9999) out << EInvoiceProblem{"XPLV4", QStringLiteral("Il file ammette al massimo 9999 righe")};
    n = 0;
    for (const EInvoiceLine& line : d.Lines) {
        ++n;
        const QString label = QStringLiteral("Riga %1").arg(n);
        if (line.Description.trimmed().isEmpty())
            out << EInvoiceProblem{"XPLV4", QStringLiteral("%1: la descrizione è obbligatoria").arg(label)};
        if (!line.Quantity.trimmed().isEmpty() && ValueOf(line.Quantity) < 0)
            out << EInvoiceProblem{"XPLV4", QStringLiteral("%1: la quantità non può essere negativa").arg(label)};
        if (!RateProblem(line.VatRate).isEmpty())
            out << EInvoiceProblem{"XPLV4", label + ": " + RateProblem(line.VatRate)};
        const QString nature = NatureProblem(line.VatRate, line.NatureEntry);
        if (!nature.isEmpty()) out << EInvoiceProblem{"XPLV4", label + ": " + nature};
        // The upper limit keeps a discount from turning the price negative; at 100 % the line
        // comes to zero.
        if (HasAdjustment(line) && (ValueOf(line.DiscountPercent) < 0 || ValueOf(line.DiscountPercent) > 100))
            out << EInvoiceProblem{"XPLV4", QStringLiteral("%1: la percentuale di sconto o maggiorazione deve essere "
                                                           "tra 0 e 100").arg(label)};
        CheckDate(out, line.PeriodStart, "XPLV4", label + QStringLiteral(", data inizio periodo"), false);
        CheckDate(out, line.PeriodEnd, "XPLV4", label + QStringLiteral(", data fine periodo"), false);
    }
    n = 0;
    // A pass of its own, so this message follows the problems of the single lines. It concerns the
    // document as a whole and is therefore given once, for the first line marked; the break ends
    // the search.
    for (const EInvoiceLine& line : d.Lines) {
        ++n;
        if (!line.SubjectToWithholding || d.Withholding.Present) continue;
        out << EInvoiceProblem{"XPLV4", QStringLiteral("Riga %1: 2.1.1.5 <DatiRitenuta> non presente a fronte di "
                                                       "almeno un blocco 2.2.1 <DettaglioLinee> con 2.2.1.13 "
                                                       "<Ritenuta> uguale a SI (codice 00411)").arg(n)};
        break;
    }

    // Summary rows.
    n = 0;
    for (const EInvoiceSummary& row : d.Summaries) {
        ++n;
        const QString label = QStringLiteral("Riepilogo, riga %1").arg(n);
        if (!RateProblem(row.VatRate).isEmpty()) out << EInvoiceProblem{"XPLV6", label + ": " + RateProblem(row.VatRate)};
        const QString nature = NatureProblem(row.VatRate, row.NatureEntry);
        if (!nature.isEmpty()) out << EInvoiceProblem{"XPLV6", label + ": " + nature};
        // The prefix covers N6 and its subdivisions such as N6.1. Under reverse charge the
        // customer accounts for the VAT, which leaves none for split payment to act on.
        if (doc.SplitPayment && EntryCode(row.NatureEntry).startsWith(QLatin1String("N6")))
            out << EInvoiceProblem{"XPLV6", label + QStringLiteral(": 2.2.2.2 <Natura> con valore N6 (inversione "
                                                                   "contabile) a fronte di 2.2.2.7 <EsigibilitaIVA> "
                                                                   "uguale a S (scissione pagamenti) (codice 00420)")};
    }
    // Runs after the row checks, so a wrong rate or nature is named first and the mismatch in
    // totals that follows from it comes later in the list.
    CheckTotals(d, out);

    // Payment.
    if (EntryCode(d.PaymentConditionsEntry).isEmpty() ||
        !PaymentConditionEntries().contains(EntryForCode(PaymentConditionEntries(), EntryCode(d.PaymentConditionsEntry))))
        out << EInvoiceProblem{"Combo11", QStringLiteral("Selezionare le condizioni di pagamento")};
    n = 0;
    for (const EInvoicePayment& p : d.Payments) {
        ++n;
        const QString label = QStringLiteral("Pagamento, riga %1").arg(n);
        if (!IsPaymentModeCode(EntryCode(p.ModeEntry)))
            out << EInvoiceProblem{"XPLV7", QStringLiteral("%1: selezionare la modalità di pagamento").arg(label)};
        // Only a blank amount is refused; a typed zero is accepted.
        if (p.Amount.trimmed().isEmpty())
            out << EInvoiceProblem{"XPLV7", QStringLiteral("%1: inserire l'importo").arg(label)};
        if (!p.TermsDays.trimmed().isEmpty() && !IsWholeNumber(p.TermsDays, 0, 999))
            out << EInvoiceProblem{"XPLV7", QStringLiteral("%1: i giorni termini pagamento devono essere tra 0 e 999")
                                                .arg(label)};
        // The person who signs the receipt is a natural person, whose tax code has 16 characters;
        // the 11-digit codes of companies do not fit here, hence the length test beside the
        // general one.
        if (!p.ReceiverTaxCode.trimmed().isEmpty() &&
            (p.ReceiverTaxCode.trimmed().size() != 16 || !IsValidTaxCode(p.ReceiverTaxCode.trimmed())))
            out << EInvoiceProblem{"XPLV7", QStringLiteral("%1: il codice fiscale del quietanzante non è valido").arg(label)};
        // Only the lower limit is tested here; the upper one of 10 characters comes from the Text
        // call in WriteGoodsAndPayment.
        if (!p.ReceiverTitle.trimmed().isEmpty() && p.ReceiverTitle.trimmed().size() < 2)
            out << EInvoiceProblem{"XPLV7", QStringLiteral("%1: il titolo del quietanzante deve avere da 2 a 10 caratteri")
                                                .arg(label)};
        if (!p.Iban.trimmed().isEmpty() && !IsIban(p.Iban))
            out << EInvoiceProblem{"XPLV7", QStringLiteral("%1: l'IBAN non è valido").arg(label)};
        CheckDate(out, p.TermsReferenceDate, "XPLV7", label, false);
        CheckDate(out, p.DueDate, "XPLV7", label, false);
        CheckDate(out, p.EarlyDeadline, "XPLV7", label, false);
        CheckDate(out, p.PenaltyStart, "XPLV7", label, false);
    }

    // Texts that the format's characters or lengths do not take.
    out << BuildFile(d).Problems;
    return out;
}

}  // namespace
}  // namespace fatturapa_writer

// Gives the complete list, for callers that show the problems together or mark the fields; an
// empty list means that no check objected.
QList<EInvoiceProblem> EInvoiceProblems(const EInvoiceData& data)
{
    return fatturapa_writer::AllProblems(data);
}

// Reduces the list to its first entry, and answers with a default-constructed problem when there
// is none. The full set of checks runs either way, so this is no cheaper than EInvoiceProblems.
EInvoiceProblem CheckEInvoice(const EInvoiceData& data)
{
    const QList<EInvoiceProblem> problems = fatturapa_writer::AllProblems(data);
    return problems.isEmpty() ? EInvoiceProblem{} : problems.first();
}

// Builds name, lines and bytes in memory and touches no disk. Problems found during the build are
// dropped, so the data should have passed EInvoiceProblems or CheckEInvoice before this is called.
FatturaPaFile WriteFatturaPa(const EInvoiceData& data)
{
    FatturaPaFile file;
    file.FileName = EInvoiceFileName(data.Transmitter.TaxCode, data.Transmitter.SendingNumber);
    file.Lines = fatturapa_writer::BuildFile(data).Lines;
    for (const QString& line : file.Lines) {
        // UTF-8 has to match the encoding declared in the first line of the file. The line end
        // follows the last line too.
        file.Bytes += line.toUtf8();
        file.Bytes += "\r\n";
    }
    return file;
}

// Builds country, transmitter code and sending number, for example "IT01234567890_00007.xml".
// Saving under the same code and number gives the same name and so replaces the earlier file; a
// new sending needs a new number.
QString EInvoiceFileName(const QString& transmitterTaxCode, int sendingNumber)
{
    QString code;
    // Keeps only A to Z and 0 to 9 after upper-casing, so blanks, points or slashes in the code
    // cannot get into the file name.
    for (QChar c : transmitterTaxCode.toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) code += c;
    return QStringLiteral("IT%1_%2.xml").arg(code).arg(sendingNumber, 5, 10, QLatin1Char('0'));
}

QString FormatIsoDate(const QString& date)
{
    // Picks the parts by position and checks nothing: "05/03/2024" becomes "2024-03-05". The text
    // has to be trimmed, ten characters long and already accepted by the date checks.
    return date.right(4) + u'-' + date.mid(3, 2) + u'-' + date.left(2);
}

QString EInvoiceFolderPath(const QString& dataFolder, const QString& companyCode, const QString& year)
{
    // A slash is added only where one is needed, and an empty data folder stays empty, so the path
    // is then relative. Company code and year are joined without a separator: "001" and "2024"
    // give "FatturePA/0012024".
    QString folder = dataFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    return folder + QStringLiteral("FatturePA/") + companyCode + year;
}

// Can be called before each save: it creates what is needed and leaves a correct style sheet
// untouched. On failure the reason goes to error, which may be null.
bool PrepareEInvoiceFolders(const QString& folder, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    QString failure;
    // Asking for the subfolder creates the invoice folder above it in the same step.
    if (!MakeFolderWithParents(folder + QStringLiteral("/Dati"), &failure)) return fail(failure);
    const QString sheetPath = folder + u'/' + QLatin1String(kFatturaPaStyleSheetName);
    // The expected content also sets the size limit for reading the existing copy; anything that
    // differs from it, including a style sheet from another release of the program, is written
    // anew below.
    const QByteArray sheet = FatturaPaStyleSheet();
    // Read only as a plain file: a FIFO or a link there is replaced.
    if (ReadSmallPlainFile(sheetPath, sheet.size()) == sheet) return true;
    const QString reason = SaveWholeFile(sheetPath, sheet);
    if (!reason.isEmpty())
        return fail(QStringLiteral("Impossibile scrivere il foglio di stile %1: %2").arg(sheetPath, reason));
    return true;
}

// Saves the bytes as they were built; the lines in file are not used. The path is handed back only
// on success, and error is written only on failure, so the caller must go by the return value. The
// three text pointers may be null.
bool SaveFatturaPa(const FatturaPaFile& file, const QString& folder, QString* fullPath, QString* error,
                  QString* notice)
{
    // Cleared before anything can fail, so a notice from an earlier save is not shown with this
    // one.
    if (notice) notice->clear();
    auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    // The folder has to exist before the temporary file can be created in it. The error is already
    // filled in by the call, so it is not set again.
    if (!PrepareEInvoiceFolders(folder, error)) return false;
    const QString path = QDir(folder).filePath(file.FileName);
    // Written whole under a temporary name and renamed only once on the disk:
    // a failure leaves the earlier file as it was. The bytes written must
    // pass the official schema before they replace anything: a file the
    // exchange system would refuse is not handed out. They are checked as
    // written, from memory: the temporary's name, in a folder others write,
    // is never opened again.
    const QString reason = SaveWholeFile(path, file.Bytes, [](const QString&, const QByteArray& written) {
        return ValidateFatturaPaSchema(written);
    }, notice);
    // An empty reason means success. A refusal by the schema check arrives by the same way as a
    // disk error, and in both cases the caller gets the text.
    if (!reason.isEmpty()) return fail(reason);
    if (fullPath) *fullPath = path;
    return true;
}

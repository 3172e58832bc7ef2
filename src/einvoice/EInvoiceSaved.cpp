/*
 * Stores an electronic invoice as a set of twelve text files, one value per line, and reads,
 * merges and lists such sets. SetBytes turns the data into file contents and ParseSet does the
 * reverse; they share no description of the layout, so any change to the order of lines must be
 * made in both. Files are handled in the order of SetPaths, with file 1 last, because its presence
 * tells that a set exists. SaveEInvoiceSet replaces a set outright, while SaveEInvoiceSetOver
 * compares it with what was loaded and merges through MergeEInvoiceData.
 */
#include "einvoice/EInvoiceSaved.h"

#include "common/DataFolderDoor.h"
#include "einvoice/FatturaPaCodes.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace einvoice_saved {
namespace {

// ------------------------------------------------------------- writing

class Lines {
public:
    // The reader finds values by counting lines, so an empty value still takes up a line.
    void text(const QString& s) { m_lines << s; }
    // Option buttons are written as words and check boxes as digits; Reader::option and
    // Reader::check expect the same split.
    void option(bool on) { m_lines << (on ? QStringLiteral("True") : QStringLiteral("False")); }
    void check(bool on) { m_lines << (on ? QStringLiteral("1") : QStringLiteral("0")); }
    void combo(const QString& entry, bool documentType = false)
    {
        // Keeps the code and drops the wording: "N4 esenti" is stored as "N4". The entry is looked
        // up again by that code on reading, so its wording can change without harming stored sets.
        m_lines << (documentType ? DocumentTypeCode(entry) : EntryCode(entry));
    }
    QByteArray bytes() const
    {
        QByteArray out;
        // The last line is terminated as well, and an empty list gives a file of no bytes; the
        // reader relies on both.
        for (const QString& l : m_lines) out += l.toUtf8() + "\r\n";
        return out;
    }

private:
    QStringList m_lines;
};

// Writes eight lines per row, the eighth empty. LinkedFrom reads rows of eight, so the filler must
// stay or later rows would shift.
void LinkedRows(Lines& out, const QList<EInvoiceLinkedDocument>& rows)
{
    for (const EInvoiceLinkedDocument& r : rows) {
        out.text(r.LineNumber);
        out.text(r.DocumentId);
        out.text(r.Date);
        out.text(r.NumItem);
        out.text(r.OrderCode);
        out.text(r.CupCode);
        out.text(r.CigCode);
        out.text(QString());
    }
}

// ------------------------------------------------------------- reading

// The positions of the lists of the earlier program, for its sets.
const QStringList& FormerRegimeCodes()
{
    // The index is what older sets stored: a line "3" means RF04. Entries must not be reordered,
    // inserted or removed, even when a code is no longer in use.
    static const QStringList codes = {"RF01", "RF02", "RF03", "RF04", "RF05", "RF06", "RF07",
                                      "RF08", "RF09", "RF10", "RF11", "RF12", "RF13", "RF14",
                                      "RF15", "RF16", "RF17", "RF18", "RF19"};
    return codes;
}
const QStringList& FormerDocumentTypeCodes()
{
    // Counts from 0 without an empty entry, so "3" stands for TD04.
    static const QStringList codes = {"TD01", "TD02", "TD03", "TD04", "TD05", "TD06"};
    return codes;
}
// Lists that start with an empty entry.
const QStringList& FormerSoleShareholderCodes()
{
    // Position 0 is the empty choice and clears the field when read; "1" gives SU.
    static const QStringList codes = {"", "SU", "SM"};
    return codes;
}
const QStringList& FormerLiquidationCodes()
{
    static const QStringList codes = {"", "LS", "LN"};
    return codes;
}
const QStringList& FormerWithholdingCodes()
{
    // Ends at RT02, so position 3 or higher falls outside the list and leaves the field as it was.
    static const QStringList codes = {"", "RT01", "RT02"};
    return codes;
}
const QStringList& FormerPensionFundCodes()
{
    static const QStringList codes = [] {
        // The empty first entry makes position and code number agree: position 7 gives TC07,
        // position 22 gives TC22.
        QStringList c{""};
        for (int i = 1; i <= 22; ++i) c << QStringLiteral("TC%1").arg(i, 2, 10, QLatin1Char('0'));
        return c;
    }();
    return codes;
}
const QStringList& FormerNatureCodes()
{
    static const QStringList codes = {"", "N1", "N2", "N3", "N4", "N5", "N6"};
    return codes;
}

// The leading number of a line (blanks skipped, digits with sign and
// point); 0 when the line does not start with one.
double LeadingNumber(const QString& line)
{
    // The number ends at the first character that doesn't fit: "22 days" gives 22, ".5" gives 0.5,
    // and "12,5" gives 12 because a comma is no decimal point here.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?\\d*\\.?\\d+)"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

bool IsWholeNumberLine(const QString& line)
{
    // Tells a list position from a code: "3" and "-1" match, "TD04" and an empty line don't.
    // Decimals after a point are accepted too, and combo rounds them.
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?\\d+(\\.\\d*)?\\s*$"));
    return re.match(line).hasMatch();
}

// Reads one file of a set through a cursor that moves one line per call, so calls must follow the
// order in which SetBytes wrote the values. A line that is absent leaves its target unchanged,
// which lets shorter files load with the defaults of EInvoiceData. List files use rows instead,
// which ignores the cursor. The set is held by reference and must outlive the reader.
class Reader {
public:
    Reader(const QString& name, const std::optional<QByteArray>& file, EInvoiceSavedSet& set) : m_set(set)
    {
        if (!file) {
            bool unread = false;
            // A file that exists but couldn't be read is already listed by its path in
            // unreadFiles, and is not reported a second time as missing. The name alone is
            // compared, since `name` has no folder.
            for (const QString& path : m_set.unreadFiles) unread = unread || QFileInfo(path).fileName() == name;
            if (!unread) m_set.missingFiles << name;
            return;
        }
        const QByteArray& bytes = *file;
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8(bytes);
        // Bytes that are not valid UTF-8 are taken as Latin-1, in which any byte sequence decodes,
        // so the file still loads.
        if (utf8.hasError()) text = QString::fromLatin1(bytes);
        // Takes off the last terminator, because splitting would otherwise yield an extra empty
        // line at the end.
        if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
        else if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        // The test is on the bytes, not on the shortened text: a file of no bytes has no lines,
        // while a file holding just a line break has one empty line.
        if (!bytes.isEmpty()) m_lines = text.split(QLatin1Char('\n'));
        for (QString& l : m_lines)
            if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    }
    int size() const { return int(m_lines.size()); }
    bool atEnd() const { return m_next >= m_lines.size(); }

    void text(QString& target)
    {
        // The cursor moves on even past the end, so the calls that follow also find nothing and
        // leave their targets alone.
        if (!atEnd()) target = m_lines[m_next];
        ++m_next;
    }
    void option(bool& target)
    {
        if (atEnd()) { ++m_next; return; }
        const QString l = m_lines[m_next++].trimmed();
        // Accepts True and False in any case, or a number where nonzero means on. Other text
        // leaves the target unchanged.
        if (l.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) target = true;
        else if (l.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) target = false;
        else if (IsWholeNumberLine(l)) target = LeadingNumber(l) != 0;
    }
    void check(bool& target)
    {
        if (atEnd()) { ++m_next; return; }
        // A line without a leading number reads as 0 and clears the box; a number other than 0 or
        // 1 leaves it unchanged.
        const double v = LeadingNumber(m_lines[m_next++]);
        if (v == 0) target = false;
        else if (v == 1) target = true;
    }
    // A drop-down: the code of its entry, or a position in the former list.
    void combo(QString& target, const QStringList& entries, const QStringList& former, const QString& label,
               bool documentType = false)
    {
        if (atEnd()) { ++m_next; return; }
        const QString l = m_lines[m_next++].trimmed();
        QString code;
        if (IsWholeNumberLine(l)) {
            // Checked as a number before it becomes a position: a file may
            // hold any number of digits.
            const double position = std::round(LeadingNumber(l));
            // Position -1 means that nothing was chosen, so it clears the field rather than
            // leaving it alone.
            if (position == -1) { target.clear(); return; }
            if (!(position >= 0 && position < double(former.size()))) return;  // left as it was
            code = former[qsizetype(position)];
        } else {
            // For document types the last four characters are the code, which also works on a line
            // holding the bare code: "TD04" stays "TD04".
            code = documentType ? l.right(4).trimmed() : EntryCode(l);
        }
        // Reached for an empty line and for position 0 of the lists that start with an empty
        // entry. It clears the field without a note.
        if (code.isEmpty()) { target.clear(); return; }
        const QString entry = EntryForCode(entries, code);
        // A code with no current entry leaves the field empty and adds a note, so the operator
        // learns that a new choice is needed.
        target = entry;
        if (entry.isEmpty()) m_set.notes << RetiredCodeNote(label, code);
    }

    static QString RetiredCodeNote(const QString& label, const QString& code)
    {
        return QStringLiteral("Il codice \"") + code + QStringLiteral("\" del campo \"") + label +
               QStringLiteral("\" non è più accettato dal sistema di interscambio: selezionare il nuovo codice.");
    }

    // The rows of a list of `columns` cells: whole rows only.
    QList<QStringList> rows(int columns) const
    {
        QList<QStringList> out;
        // Lines left over after the last whole row are dropped: 35 lines at 16 columns give 2
        // rows, and the last 3 lines are ignored.
        for (int r = 0; (r + 1) * columns <= m_lines.size(); ++r) out << m_lines.mid(r * columns, columns);
        return out;
    }

private:
    EInvoiceSavedSet& m_set;
    QStringList m_lines;
    qsizetype m_next = 0;
};

// A nature or type cell of a list row back to its current entry.
QString CellEntry(const QString& cell, const QStringList& entries, const QString& label, EInvoiceSavedSet& set)
{
    // Rows store the whole entry text, unlike the drop-downs, so the cell is first cut to its code
    // and then matched with today's wording. An empty cell means no choice and adds no note.
    const QString code = EntryCode(cell);
    if (code.isEmpty()) return {};
    const QString entry = EntryForCode(entries, code);
    if (entry.isEmpty()) set.notes << Reader::RetiredCodeNote(label, code);
    return entry;
}

QList<EInvoiceLinkedDocument> LinkedFrom(const Reader& r)
{
    QList<EInvoiceLinkedDocument> out;
    // Cell 7 is the empty filler written by LinkedRows.
    for (const QStringList& c : r.rows(8))
        out << EInvoiceLinkedDocument{c[0], c[1], c[2], c[3], c[4], c[5], c[6]};
    return out;
}

// The paths of the twelve files in the order they take their names: file 1,
// whose presence tells that the set exists, last.
QStringList SetPaths(const QString& dataFolder, const QStringList& names)
{
    const QDir dir(dataFolder);
    QStringList paths;
    // The remainder turns the names 0..11 into the order 1, 2, ..., 11, 0. SetBytes and ParseSet
    // apply the same shift, so the three must change together.
    for (int i = 1; i <= 12; ++i) paths << dir.filePath(names[i % 12]);
    return paths;
}

}  // namespace
}  // namespace einvoice_saved

QString EInvoiceSetKey(int number)
{
    // Number 123 gives "000123". The fixed six digits let ListEInvoiceSets cut the key out of a
    // file name and make name order equal number order.
    return QStringLiteral("0") + QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

QStringList EInvoiceSaveFiles(const QString& key)
{
    // For key 000123 the names are SPG1000123.spg, SPG2000123.dat, then SP1000123.dat to
    // SP10000123.dat. The key's fixed width also keeps the names apart: with a seventh digit, SP1
    // plus 0000123 would equal SP10 plus 000123.
    QStringList names{QStringLiteral("SPG1") + key + QStringLiteral(".spg"), QStringLiteral("SPG2") + key + QStringLiteral(".dat")};
    for (int i = 1; i <= 10; ++i) names << QStringLiteral("SP%1").arg(i) + key + QStringLiteral(".dat");
    return names;
}

bool EInvoiceSetExists(const QString& dataFolder, const QString& key)
{
    // A save killed in the middle of its switch is completed first.
    const QStringList paths = einvoice_saved::SetPaths(dataFolder, EInvoiceSaveFiles(key));
    // Must come before the test below, which would otherwise judge a set whose files are only
    // partly in place.
    FinishWholeFiles(paths);
    return QFileInfo::exists(paths.last());  // file 1
}

namespace einvoice_saved {
namespace {

// The bytes of the twelve files of the set of `d`, in the order of SetPaths
// (file 1 last).
QList<QByteArray> SetBytes(const EInvoiceData& d)
{
    // Indexed in the order of EInvoiceSaveFiles, file 1 at index 0; the shift to the order of
    // SetPaths happens at the end. Some values have no line in any file: sending number, issuer,
    // the recipient's PEC, the receptions and the payment conditions.
    QList<Lines> files(12);

    Lines& f1 = files[0];
    const EInvoiceSeller& s = d.Seller;
    f1.option(s.LegalPerson);
    f1.option(s.NaturalPerson);
    // The order is that of the file, not of the struct: the tax code follows the administration
    // reference, and the regime comes after the names. ParseSet repeats this list.
    for (const QString* t : {&s.VatNumber, &s.Name, &s.Address, &s.Postcode, &s.City, &s.Province, &s.Phone, &s.Email,
                             &s.AdministrationRef, &s.TaxCode, &s.Surname, &s.FirstName})
        f1.text(*t);
    f1.combo(s.RegimeEntry);
    f1.text(d.Transmitter.TaxCode);
    f1.text(d.Transmitter.Phone);
    f1.text(d.Transmitter.Email);
    for (const QString* t : {&s.RegisterName, &s.RegisterNumber, &s.RegisterProvince, &s.RegisterDate, &s.ReaNumber,
                             &s.ReaOffice, &s.ShareCapital})
        f1.text(*t);
    f1.combo(s.SoleShareholderEntry);
    f1.combo(s.LiquidationEntry);

    Lines& f2 = files[1];
    const EInvoiceDocument& doc = d.Document;
    const EInvoiceCustomer& c = d.Customer;
    // The flag picks the last four characters of the entry as the code, since document types carry
    // it at the end.
    f2.combo(doc.TypeEntry, true);
    f2.text(doc.RegisterNumber);
    f2.text(QString::number(doc.Number));
    f2.text(doc.Date);
    f2.text(doc.RegisteredTotal);
    for (const QString* t : {&c.VatNumber, &c.TaxCode, &c.Name, &c.Address, &c.Postcode, &c.City, &c.Province,
                             &c.RecipientCode, &doc.Reason})
        f2.text(*t);
    f2.check(doc.RegisterInNumber);
    // "Esigibilità IVA:" in the line of the former check box: 0 I, 1 D, 2 S.
    f2.text(doc.SplitPayment ? QStringLiteral("2") : doc.DeferredVat ? QStringLiteral("1") : QStringLiteral("0"));
    f2.check(doc.Art73);

    // Sixteen lines per invoice line: ten texts, the withholding mark, type, administration
    // reference, an empty filler at index 13, then discount kind and discount amount.
    for (const EInvoiceLine& l : d.Lines) {
        for (const QString* t : {&l.Description, &l.Unit, &l.Quantity, &l.UnitPrice, &l.DiscountPercent, &l.Amount,
                                 &l.VatRate, &l.NatureEntry, &l.PeriodStart, &l.PeriodEnd})
            files[2].text(*t);
        files[2].text(l.SubjectToWithholding ? QStringLiteral("SI") : QString());
        files[2].text(l.TypeEntry);
        files[2].text(l.AdministrationRef);
        files[2].text(QString());
        files[2].text(l.DiscountKind);
        files[2].text(l.DiscountAmount);
    }
    LinkedRows(files[3], d.Orders);
    LinkedRows(files[4], d.Contracts);
    LinkedRows(files[5], d.Conventions);
    LinkedRows(files[6], d.LinkedInvoices);
    // Six values and an empty filler, read back as rows of seven.
    for (const EInvoiceSummary& r : d.Summaries) {
        for (const QString* t : {&r.VatRate, &r.NatureEntry, &r.AccessoryExpenses, &r.Taxable, &r.Tax, &r.LegalReference})
            files[7].text(*t);
        files[7].text(QString());
    }
    // Seventeen values and an empty filler, read back as rows of eighteen.
    for (const EInvoicePayment& p : d.Payments) {
        for (const QString* t : {&p.ModeEntry, &p.Beneficiary, &p.TermsReferenceDate, &p.TermsDays, &p.DueDate,
                                 &p.Amount, &p.PostOfficeCode, &p.ReceiverSurname, &p.ReceiverFirstName,
                                 &p.ReceiverTaxCode, &p.ReceiverTitle, &p.Iban, &p.EarlyDiscount, &p.EarlyDeadline,
                                 &p.LatePenalty, &p.PenaltyStart, &p.PaymentCode})
            files[8].text(*t);
        files[8].text(QString());
    }
    // These rows have three cells and no filler, unlike the other lists.
    for (const EInvoiceTransportDocument& t : d.TransportDocuments) {
        files[9].text(t.Number);
        files[9].text(t.Date);
        files[9].text(t.LineNumber);
    }

    Lines& f11 = files[10];
    const EInvoiceWithholding& w = d.Withholding;
    const EInvoicePensionFund& p = d.PensionFund;
    // The three Present flags stand together at the end of this file, apart from the values they
    // belong to, and the contribution comes before the taxable amount.
    f11.combo(w.TypeEntry);
    f11.text(w.Amount);
    f11.text(w.Rate);
    f11.text(w.PaymentReason);
    f11.text(d.StampDuty.Number);
    f11.text(d.StampDuty.Amount);
    f11.combo(p.TypeEntry);
    f11.text(p.Rate);
    f11.text(p.Contribution);
    f11.text(p.Taxable);
    f11.text(p.VatRate);
    f11.text(p.VatOnContribution);
    f11.combo(p.NatureEntry);
    f11.check(p.SubjectToWithholding);
    f11.check(w.Present);
    f11.check(d.StampDuty.Present);
    f11.check(p.Present);

    const EInvoiceTotals& t = d.Totals;
    for (const QString* v : {&t.Taxable, &t.Vat, &t.StampDuty, &t.Fund, &t.FundVat, &t.Withholding, &t.Invoice})
        files[11].text(*v);

    QList<QByteArray> bytes;
    // Index 0 takes files[1] and index 11 takes files[0], which matches the paths one by one.
    for (int i = 0; i < 12; ++i) bytes << files[(i + 1) % 12].bytes();
    return bytes;
}

}  // namespace
}  // namespace einvoice_saved

// Writes the set named after the document number and replaces an earlier one without asking.
// Returns false with the reason in `error`, which may be null, when the folder can't be made or
// the files can't be saved.
bool SaveEInvoiceSet(const EInvoiceData& d, const QString& dataFolder, QString* error)
{
    using namespace einvoice_saved;
    const QStringList names = EInvoiceSaveFiles(EInvoiceSetKey(d.Document.Number));
    if (!MakeFolderWithParents(dataFolder, error)) return false;
    // The twelve files replace the earlier set as one: after a failure or a
    // kill at any point the set is the earlier one or the new one, whole.
    const QStringList paths = SetPaths(dataFolder, names);
    const QList<QByteArray> bytes = SetBytes(d);
    QList<WholeFileContent> contents;
    // Pairs paths and contents by position, which holds because both lists put file 1 last.
    for (int i = 0; i < 12; ++i) contents.append({paths[i], bytes[i]});
    const QString reason = SaveWholeFiles(contents);
    if (!reason.isEmpty()) {
        if (error) *error = reason;
        return false;
    }
    return true;
}

namespace einvoice_saved {
namespace {

// The set of the files `files` (in the order of SetPaths) of the names
// `names` read into `set`.
void ParseSet(const QStringList& names, const QList<std::optional<QByteArray>>& files, EInvoiceSavedSet& set)
{
    EInvoiceData& d = set.data;
    // The files as read, in the order of their names (file 1 was read last).
    const auto file = [&](int i) { return Reader(names[i], files[(i + 11) % 12], set); };

    {
        // file(0) picks entry (0 + 11) % 12 = 11, the last one read; file(1) picks entry 0. The
        // blocks below mirror SetBytes line for line.
        Reader r = file(0);
        EInvoiceSeller& s = d.Seller;
        r.option(s.LegalPerson);
        r.option(s.NaturalPerson);
        for (QString* t : {&s.VatNumber, &s.Name, &s.Address, &s.Postcode, &s.City, &s.Province, &s.Phone, &s.Email,
                           &s.AdministrationRef, &s.TaxCode, &s.Surname, &s.FirstName})
            r.text(*t);
        // The label is what the operator sees in the note when the stored code has no current
        // entry.
        r.combo(s.RegimeEntry, RegimeEntries(), FormerRegimeCodes(), QStringLiteral("Regime fiscale"));
        r.text(d.Transmitter.TaxCode);
        r.text(d.Transmitter.Phone);
        r.text(d.Transmitter.Email);
        for (QString* t : {&s.RegisterName, &s.RegisterNumber, &s.RegisterProvince, &s.RegisterDate, &s.ReaNumber,
                           &s.ReaOffice, &s.ShareCapital})
            r.text(*t);
        r.combo(s.SoleShareholderEntry, SoleShareholderEntries(), FormerSoleShareholderCodes(),
                QStringLiteral("Socio unico"));
        r.combo(s.LiquidationEntry, LiquidationEntries(), FormerLiquidationCodes(),
                QStringLiteral("Stato liquidazione"));
    }
    {
        Reader r = file(1);
        EInvoiceDocument& doc = d.Document;
        EInvoiceCustomer& c = d.Customer;
        r.combo(doc.TypeEntry, DocumentTypeEntries(), FormerDocumentTypeCodes(), QStringLiteral("Tipo documento"), true);
        r.text(doc.RegisterNumber);
        QString number;
        r.text(number);
        // A document number is a whole number of the register: anything
        // else leaves the field as it was.
        const double read = LeadingNumber(number);
        // The range is tested on the double because converting a value too large for an int is
        // undefined. With 123456 the number stays as it was.
        if (read >= 0 && read <= 99999) doc.Number = int(read);
        r.text(doc.Date);
        r.text(doc.RegisteredTotal);
        for (QString* t : {&c.VatNumber, &c.TaxCode, &c.Name, &c.Address, &c.Postcode, &c.City, &c.Province,
                           &c.RecipientCode, &doc.Reason})
            r.text(*t);
        r.check(doc.RegisterInNumber);
        QString chargeability;
        r.text(chargeability);
        // One line sets both flags, so at most one of them ends up true: 2 gives split payment, 1
        // deferred VAT, anything else neither. Unlike check, an absent line clears both.
        doc.SplitPayment = LeadingNumber(chargeability) == 2;
        doc.DeferredVat = LeadingNumber(chargeability) == 1;
        r.check(doc.Art73);
    }
    {
        Reader r = file(2);
        // Counts rows from 1 for the notes, so that the operator can find the line whose code has
        // to be chosen again.
        int n = 0;
        for (const QStringList& c : r.rows(16)) {
            ++n;
            EInvoiceLine l;
            l.Description = c[0];
            l.Unit = c[1];
            l.Quantity = c[2];
            l.UnitPrice = c[3];
            l.DiscountPercent = c[4];
            l.Amount = c[5];
            l.VatRate = c[6];
            l.NatureEntry = CellEntry(c[7], NatureEntries(), QStringLiteral("Natura IVA, riga %1").arg(n), set);
            l.PeriodStart = c[8];
            l.PeriodEnd = c[9];
            // Just the exact text "SI" marks the line as subject to withholding.
            l.SubjectToWithholding = c[10] == QLatin1String("SI");
            l.TypeEntry = CellEntry(c[11], LineTypeEntries(), QStringLiteral("Tipo, riga %1").arg(n), set);
            l.AdministrationRef = c[12];
            // Cell 13 is the filler and is skipped.
            l.DiscountKind = c[14];
            l.DiscountAmount = c[15];
            d.Lines << l;
        }
    }
    d.Orders = LinkedFrom(file(3));
    d.Contracts = LinkedFrom(file(4));
    d.Conventions = LinkedFrom(file(5));
    d.LinkedInvoices = LinkedFrom(file(6));
    {
        Reader r = file(7);
        for (const QStringList& c : r.rows(7))
            d.Summaries << EInvoiceSummary{c[0], CellEntry(c[1], NatureEntries(), QStringLiteral("Natura"), set), c[2],
                                           c[3], c[4], c[5]};
    }
    {
        Reader r = file(8);
        for (const QStringList& c : r.rows(18)) {
            // Values go to the members of EInvoicePayment by position, so that struct must keep
            // its order; cell 17 is the filler.
            EInvoicePayment p{CellEntry(c[0], PaymentModeEntries(), QStringLiteral("Modalità pagamento"), set),
                              c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14],
                              c[15], c[16]};
            d.Payments << p;
        }
    }
    {
        Reader r = file(9);
        for (const QStringList& c : r.rows(3)) d.TransportDocuments << EInvoiceTransportDocument{c[0], c[1], c[2]};
    }
    {
        Reader r = file(10);
        EInvoiceWithholding& w = d.Withholding;
        EInvoicePensionFund& p = d.PensionFund;
        // As in SetBytes, the lines of this file interleave withholding, stamp duty and pension
        // fund, so the calls can't be grouped by struct.
        r.combo(w.TypeEntry, WithholdingTypeEntries(), FormerWithholdingCodes(), QStringLiteral("Tipo ritenuta"));
        r.text(w.Amount);
        r.text(w.Rate);
        r.text(w.PaymentReason);
        r.text(d.StampDuty.Number);
        r.text(d.StampDuty.Amount);
        r.combo(p.TypeEntry, PensionFundEntries(), FormerPensionFundCodes(), QStringLiteral("Tipo cassa"));
        r.text(p.Rate);
        r.text(p.Contribution);
        r.text(p.Taxable);
        r.text(p.VatRate);
        r.text(p.VatOnContribution);
        r.combo(p.NatureEntry, NatureEntries(), FormerNatureCodes(), QStringLiteral("Natura cassa"));
        r.check(p.SubjectToWithholding);
        r.check(w.Present);
        r.check(d.StampDuty.Present);
        r.check(p.Present);
    }
    {
        Reader r = file(11);
        EInvoiceTotals& t = d.Totals;
        for (QString* v : {&t.Taxable, &t.Vat, &t.StampDuty, &t.Fund, &t.FundVat, &t.Withholding, &t.Invoice})
            r.text(*v);
    }
}

}  // namespace
}  // namespace einvoice_saved

// Merges part by part, passing each the value the window loaded, the window's own, the stored one
// and, if given, the one the operator has already seen. Conflicts are gathered in `clash`, which
// is emptied first, so a caller can't collect several merges in one list.
EInvoiceData MergeEInvoiceData(const EInvoiceData& loaded, const EInvoiceData& mine, const EInvoiceData& stored,
                               const std::optional<EInvoiceData>& seen, QStringList& clash)
{
    using D = EInvoiceData;
    const auto MergePart = [&](auto part, const char* caption, const D& l, const D& m, const D& st,
                               const std::optional<D>& sn, D& o, QStringList& c) {
        MergeLoadedPart(part, QString::fromUtf8(caption), l, m, st, sn, o, c);
    };
    // Starting from the stored data means that a part or field not named below would come from the
    // stored set, without the window's change. A new member of EInvoiceData or of its structs
    // needs its own entry here.
    EInvoiceData out = stored;
    clash.clear();
    const auto MergeFields = [&](auto part, const char* caption, const auto& fields) {
        MergeLoadedFields(part, QString::fromUtf8(caption), fields, loaded, mine, stored, seen, out, clash);
    };
    // The parts of one form merge field by field, as the cards do: an
    // address, a VAT number with its tax code, a choice made of two boxes
    // and the totals each hang together.
    using T = EInvoiceTransmitter;
    // No group numbers here: each of these fields is merged on its own.
    MergeFields(&D::Transmitter, "Trasmittente",
                std::vector<LoadedPartField<T>>{
                    PartField(&T::TaxCode, QStringLiteral("C.F. del soggetto trasmittente")),
                    PartField(&T::Phone, QStringLiteral("Telefono soggetto trasmittente")),
                    PartField(&T::Email, QStringLiteral("Email soggetto trasmittente")),
                    PartField(&T::SendingNumber, QStringLiteral("Progressivo invio")),
                    PartField(&T::IssuerEntry, QStringLiteral("Soggetto emittente"))});
    using S = EInvoiceSeller;
    // The number at the end ties fields together: 0 the two person boxes, 1 VAT number and tax
    // code, 2 the address. Without the tie a merge could join the street of one version to the
    // city of another.
    MergeFields(&D::Seller, "Cedente/prestatore",
                std::vector<LoadedPartField<S>>{
                    PartField(&S::LegalPerson, QStringLiteral("Persona giuridica"), 0),
                    PartField(&S::NaturalPerson, QStringLiteral("Persona fisica"), 0),
                    PartField(&S::VatNumber, QStringLiteral("Partita IVA"), 1),
                    PartField(&S::TaxCode, QStringLiteral("Codice fiscale"), 1),
                    PartField(&S::Name, QStringLiteral("Ragione sociale")),
                    PartField(&S::Address, QStringLiteral("Indirizzo"), 2),
                    PartField(&S::Postcode, QStringLiteral("CAP"), 2),
                    PartField(&S::City, QStringLiteral("Città"), 2),
                    PartField(&S::Province, QStringLiteral("Prov."), 2),
                    PartField(&S::Phone, QStringLiteral("Telefono")),
                    PartField(&S::Email, QStringLiteral("Email")),
                    PartField(&S::AdministrationRef, QStringLiteral("Rif. amministrazione")),
                    PartField(&S::RegimeEntry, QStringLiteral("Regime fiscale")),
                    PartField(&S::Surname, QStringLiteral("Cognome")),
                    PartField(&S::FirstName, QStringLiteral("Nome")),
                    PartField(&S::RegisterName, QStringLiteral("Albo professionale")),
                    PartField(&S::RegisterNumber, QStringLiteral("N. iscrizione albo")),
                    PartField(&S::RegisterProvince, QStringLiteral("Provincia iscrizione")),
                    PartField(&S::RegisterDate, QStringLiteral("Data iscrizione")),
                    PartField(&S::ReaNumber, QStringLiteral("N. iscrizione REA")),
                    PartField(&S::ReaOffice, QStringLiteral("Prov. iscrizione REA")),
                    PartField(&S::ShareCapital, QStringLiteral("Capitale sociale")),
                    PartField(&S::SoleShareholderEntry, QStringLiteral("Socio unico")),
                    PartField(&S::LiquidationEntry, QStringLiteral("Stato liquidazione"))});
    using C = EInvoiceCustomer;
    // Group numbers count within one list, so 0 is here the VAT number with the tax code and 1 the
    // address.
    MergeFields(&D::Customer, "Cessionario/committente",
                std::vector<LoadedPartField<C>>{
                    PartField(&C::VatNumber, QStringLiteral("Partita IVA"), 0),
                    PartField(&C::TaxCode, QStringLiteral("Codice fiscale"), 0),
                    PartField(&C::Name, QStringLiteral("Denominazione")),
                    PartField(&C::Address, QStringLiteral("Indirizzo"), 1),
                    PartField(&C::Postcode, QStringLiteral("CAP"), 1),
                    PartField(&C::City, QStringLiteral("Città"), 1),
                    PartField(&C::Province, QStringLiteral("Prov."), 1),
                    PartField(&C::RecipientCode, QStringLiteral("Codice destinatario")),
                    PartField(&C::RecipientPec, QStringLiteral("PEC destinatario"))});
    using Doc = EInvoiceDocument;
    // Group 0 keeps the register with its switch, and group 1 the two VAT chargeability flags,
    // which describe one choice.
    MergeFields(&D::Document, "Dati del documento",
                std::vector<LoadedPartField<Doc>>{
                    PartField(&Doc::TypeEntry, QStringLiteral("Tipo documento")),
                    PartField(&Doc::Number, QStringLiteral("Numero")),
                    PartField(&Doc::Date, QStringLiteral("Data")),
                    PartField(&Doc::RegisterNumber, QStringLiteral("Registro"), 0),
                    PartField(&Doc::RegisterInNumber, QStringLiteral("Registro nel numero"), 0),
                    PartField(&Doc::RegisteredTotal, QStringLiteral("Totale fattura")),
                    PartField(&Doc::Reason, QStringLiteral("Causale")),
                    PartField(&Doc::DeferredVat, QStringLiteral("Esigibilità IVA differita"), 1),
                    PartField(&Doc::SplitPayment, QStringLiteral("Scissione dei pagamenti"), 1),
                    PartField(&Doc::Art73, QStringLiteral("Art. 73"))});
    using W = EInvoiceWithholding;
    MergeFields(&D::Withholding, "Ritenuta",
                std::vector<LoadedPartField<W>>{PartField(&W::Present, QStringLiteral("Ritenuta acconto")),
                                                PartField(&W::TypeEntry, QStringLiteral("Tipo")),
                                                PartField(&W::Amount, QStringLiteral("Importo")),
                                                PartField(&W::Rate, QStringLiteral("Aliquota")),
                                                PartField(&W::PaymentReason, QStringLiteral("Codice"))});
    using B = EInvoiceStampDuty;
    MergeFields(&D::StampDuty, "Bollo",
                std::vector<LoadedPartField<B>>{PartField(&B::Present, QStringLiteral("Bollo")),
                                                PartField(&B::Amount, QStringLiteral("Importo")),
                                                PartField(&B::Number, QStringLiteral("Numero"))});
    // The fund's amounts are worked out together.
    MergePart(&D::PensionFund, "Cassa previdenziale", loaded, mine, stored, seen, out, clash);
    // From here on a part is handed over as one value. For the lists this means that rows are not
    // matched one by one: two versions of the invoice lines are not combined row by row.
    MergePart(&D::Totals, "Riepilogo", loaded, mine, stored, seen, out, clash);
    MergePart(&D::Orders, "Dati ordine", loaded, mine, stored, seen, out, clash);
    MergePart(&D::Contracts, "Dati contratto", loaded, mine, stored, seen, out, clash);
    MergePart(&D::Conventions, "Dati convenzione", loaded, mine, stored, seen, out, clash);
    MergePart(&D::Receptions, "Dati ricezione", loaded, mine, stored, seen, out, clash);
    MergePart(&D::LinkedInvoices, "Dati fatture collegate", loaded, mine, stored, seen, out, clash);
    MergePart(&D::TransportDocuments, "Documenti di trasporto", loaded, mine, stored, seen, out, clash);
    MergePart(&D::Lines, "Righe della fattura", loaded, mine, stored, seen, out, clash);
    MergePart(&D::Summaries, "Riepilogo IVA", loaded, mine, stored, seen, out, clash);
    MergePart(&D::PaymentConditionsEntry, "Condizioni pagamento", loaded, mine, stored, seen, out, clash);
    MergePart(&D::Payments, "Dati pagamento", loaded, mine, stored, seen, out, clash);
    return out;
}

// Reads the set of `key`. On a read error it returns with `error` filled and the data at their
// defaults, so callers must look at `error` first. Absent files and retired codes don't count as
// errors; they are listed in missingFiles and notes.
EInvoiceSavedSet LoadEInvoiceSet(const QString& dataFolder, const QString& key)
{
    using namespace einvoice_saved;
    EInvoiceSavedSet set;
    const QStringList names = EInvoiceSaveFiles(key);
    QList<std::optional<QByteArray>> files;
    QString notice;
    // unreadFiles has to be filled before ParseSet runs, because each Reader consults it to tell
    // an unread file from a missing one.
    set.error = ReadWholeFiles(SetPaths(dataFolder, names), files, &notice, &set.unreadFiles);
    if (!set.error.isEmpty()) return set;
    if (!notice.isEmpty()) set.notes << notice;
    ParseSet(names, files, set);
    return set;
}

// Saves the window's data over a set that may have changed since `loaded` was read. Both versions
// are first brought to the form a set can hold, then SaveLoadedSet gets them with the functions to
// read, write and merge, and with `ask` for the operator's answer.
EInvoiceSetSave SaveEInvoiceSetOver(const EInvoiceData& loaded, const EInvoiceData& mine, const QString& dataFolder,
                                    const ChangedElsewhereQuestion& ask)
{
    using namespace einvoice_saved;
    // The files follow the number now in the window, so after a change of number the set concerned
    // is the one of the new number.
    const QStringList names = EInvoiceSaveFiles(EInvoiceSetKey(mine.Document.Number));
    if (EInvoiceSetSave refused; !MakeFolderWithParents(dataFolder, &refused.error)) return refused;
    LoadedSetForm<EInvoiceData> form;
    form.read = [&](const QList<std::optional<QByteArray>>& files) {
        // A new set for each call keeps notes and missing files of one read out of the next; they
        // are dropped here, as only the data are compared.
        EInvoiceSavedSet set;
        ParseSet(names, files, set);
        return set.data;
    };
    form.write = SetBytes;
    form.merge = MergeEInvoiceData;
    // The window's data as a set holds them (a set keeps no sending number,
    // for one): compared with the set stored now on what both hold.
    const auto asSaved = [&](const EInvoiceData& d) {
        // Writing and parsing in memory gives exactly what a later load would give: a sending
        // number of 12 comes back as 0. Without this, such values would look like changes against
        // the stored set.
        QList<std::optional<QByteArray>> files;
        for (const QByteArray& bytes : SetBytes(d)) files << bytes;
        return form.read(files);
    };
    const EInvoiceData mineAsSaved = asSaved(mine);
    EInvoiceSetSave saved =
        SaveLoadedSet(SetPaths(dataFolder, names),
                      QStringLiteral("i dati salvati della fattura n. %1").arg(mine.Document.Number), asSaved(loaded),
                      mineAsSaved, form, ask);
    // What the window shows afterwards: the set, but for the parts holding
    // what a set does not, which stay the window's.
    QStringList none;
    // The window's data as saved play the part of the loaded version, so what differs from `mine`
    // is what a set can't hold. With a sending number of 12, the saved forms have 0 and the window
    // keeps 12. The clash list is not used, and after a failure there is nothing to merge.
    if (saved.outcome != EInvoiceSetSave::Failed)
        saved.data = MergeEInvoiceData(mineAsSaved, mine, saved.data, std::nullopt, none);
    return saved;
}

QStringList EInvoiceSetFilesNotRead(const QString& dataFolder, const QString& key)
{
    return WholeFilesNotRead(einvoice_saved::SetPaths(dataFolder, EInvoiceSaveFiles(key)));
}

QStringList ListEInvoiceSets(const QString& dataFolder)
{
    // Interrupted saves are completed before the listing, so that a set whose file 1 was not yet
    // in place is found as well. A marker that isn't named like file 1 yields no paths.
    FinishWholeFileSetsIn(dataFolder, [&](const QString& marker) {
        // File 1 of a set, "SPG1<key>.spg", marks it.
        static const QRegularExpression pattern(QStringLiteral("^SPG1([0-9]+)\\.spg$"));
        const QRegularExpressionMatch match = pattern.match(marker);
        return match.hasMatch() ? einvoice_saved::SetPaths(dataFolder, EInvoiceSaveFiles(match.captured(1)))
                                : QStringList();
    });
    QStringList keys;
    // A set has a single .spg file, its file 1, so each set is listed once. Sorting by name gives
    // number order because the keys are padded with zeros.
    const QStringList names =
        QDir(dataFolder).entryList({QStringLiteral("*.spg")}, QDir::Files, QDir::Name);
    // "SPG1000123.spg" loses its four last characters, and the last six of the rest give "000123".
    for (const QString& name : names) keys << name.chopped(4).right(6);
    return keys;
}

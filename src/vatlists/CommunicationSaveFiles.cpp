/*
 * Turns the communication window's data into eight text files and back, and saves, restores and
 * merges them as one set. Nothing in a file labels its values: a value is known by its line number
 * alone, so writers and readers must keep the same order, which the list routines do by walking
 * the same column table. Choices leave through PositionOf and return through ApplyPosition, so
 * both need the same item list. SavePaths fixes the order of the set, lists 1 to 7 at indexes 0 to
 * 6 and the form file at 7, and saving and restoring index by it. SaveCommunicationOver combines
 * the same writers and readers with MergeCommunicationData to reconcile the window with what is
 * stored by then.
 */
#include "vatlists/CommunicationSaveFiles.h"

#include "platform/Rtf.h"
#include "platform/WholeFile.h"
#include "vatlists/CommunicationColumns.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace communication_save_files {
namespace {

// The files hold the position, 0 for "M" and 1 for "F", so reordering these items would change the
// meaning of files already saved.
const QStringList kSexItems = {QStringLiteral("M"), QStringLiteral("F")};

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Reads back what BoolText writes, in either case, and also the Italian words and whole numbers,
// where anything but 0 is true ("-1" gives true). No value means the line is unreadable, an empty
// line included, and the caller then leaves its field alone.
std::optional<bool> ParseBool(const QString& line)
{
    const QString t = line.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("vero")) return true;
    if (t == QLatin1String("false") || t == QLatin1String("falso")) return false;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok) return n != 0;
    return std::nullopt;
}

// The decimal number a line begins with (0 when none), rounded to a whole
// number, an exact half to the even one.
long long LeadingPosition(const QString& line)
{
    const QString t = line.trimmed();
    qsizetype i = 0;
    QString number;
    // Characters are collected up to the first one that does not fit, so text after the number is
    // ignored: "3 x" gives 3. With the rounding at the end "2.5" gives 2 and "3.5" gives 4.
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) number += t.at(i++);
    bool digits = false;
    while (i < t.size() && t.at(i).isDigit()) {
        number += t.at(i++);
        digits = true;
    }
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        number += t.at(i++);
        while (i < t.size() && t.at(i).isDigit()) {
            number += t.at(i++);
            digits = true;
        }
    }
    // A lone sign or point has no digits and counts as 0, like an empty line.
    if (!digits) return 0;
    const double value = number.toDouble();
    // The cap keeps the cast below within range. It is positive whatever the sign, so a huge
    // negative number is taken as a position beyond the items and not as -1.
    if (!std::isfinite(value) || std::fabs(value) > 1e9) return 1000000000LL;
    return static_cast<long long>(std::nearbyint(value));
}

// Compares the exact text and answers the first match, so of two equal items the earlier position
// is saved. An empty choice and one that is not among the items both give -1, and therefore come
// back as no choice.
template <class Items>
int PositionOf(const Items& items, const QString& chosen)
{
    if (chosen.isEmpty()) return -1;
    int i = 0;
    for (const QString& item : items) {
        if (item == chosen) return i;
        ++i;
    }
    return -1;
}

// A saved position applied to a box of `items`: -1 chooses nothing, a
// position beyond the items leaves the choice as it was.
template <class Items>
void ApplyPosition(const Items& items, const QString& line, QString& chosen)
{
    // With the items "M" and "F", "1" chooses "F", "-1" clears the choice, and "2" or "-3" changes
    // nothing. A line without a number reads as 0 and chooses the first item.
    const long long p = LeadingPosition(line);
    if (p == -1) {
        chosen.clear();
        return;
    }
    if (p < 0 || p >= static_cast<long long>(std::size(items))) return;
    chosen = *(std::begin(items) + p);
}

// The lines of a file: CR LF (or a lone LF) ends a line; a last line without
// its end counts too.
QStringList Lines(const QByteArray& file)
{
    QString text = DecodeWindows1252(file);
    // Splitting an empty text would give one empty line, whereas an empty file has none.
    if (text.isEmpty()) return {};
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only one line end is taken off. A list file closes with the blank line of its last row, and
    // that line must stay for the count of lines to be a whole multiple of the row length.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// Each value must fill exactly one line, since the readers go by line number. A line break inside
// a value would shift the values after it, so CR is dropped and LF becomes a blank: "A", CR LF,
// "B" is written as "A B".
QByteArray Join(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        QString clean = line;
        clean.remove(QLatin1Char('\r'));
        clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += EncodeWindows1252(clean);
        out += "\r\n";
    }
    return out;
}

// Leads from a row type to its list in the data, so that the writing and reading of lists can be
// written once for the seven row types.
template <class Row>
std::vector<Row>& ListOf(CommunicationData& data);
template <> std::vector<CommunicationFeRow>& ListOf(CommunicationData& d) { return d.fe; }
template <> std::vector<CommunicationFrRow>& ListOf(CommunicationData& d) { return d.fr; }
template <> std::vector<CommunicationNeRow>& ListOf(CommunicationData& d) { return d.ne; }
template <> std::vector<CommunicationNrRow>& ListOf(CommunicationData& d) { return d.nr; }
template <> std::vector<CommunicationDfRow>& ListOf(CommunicationData& d) { return d.df; }
template <> std::vector<CommunicationFnRow>& ListOf(CommunicationData& d) { return d.fn; }
template <> std::vector<CommunicationSeRow>& ListOf(CommunicationData& d) { return d.se; }

// A row is its account code, where the shape saves it, then its cells in the order of kCells, then
// a blank line. That order is the file format: changing kCells makes files already saved read back
// into the wrong columns.
template <class Row>
QByteArray WriteList(const std::vector<Row>& rows)
{
    using Shape = CommunicationListShape<Row>;
    QStringList lines;
    for (const Row& row : rows) {
        if constexpr (Shape::kSavesTag) lines << row.accountCode;
        for (const auto cell : Shape::kCells) lines << row.*cell;
        lines << QString();  // the line after the last column
    }
    return Join(lines);
}

// Reverses WriteList with the same shape. The list is emptied first, so an empty file leaves no
// rows rather than the previous ones.
template <class Row>
void ReadList(const QByteArray& file, std::vector<Row>& rows)
{
    using Shape = CommunicationListShape<Row>;
    rows.clear();
    const QStringList lines = Lines(file);
    const int columns = static_cast<int>(Shape::kCells.size());
    // The extra 1 is the blank line that closes a row; a saved account code adds another.
    const int perRow = columns + 1 + (Shape::kSavesTag ? 1 : 0);
    // The number of rows is rounded, an exact half to the even number. If a row took 10 lines, 26
    // lines would give 3 rows, the last with 4 empty values; 24 would give 2 rows, the last 4
    // lines unused; 25 would give 2 as well.
    const auto count = static_cast<long long>(std::nearbyint(static_cast<double>(lines.size()) / perRow));
    qsizetype at = 0;
    // Past the end it answers an empty string, so a row that runs out of lines is still filled to
    // its last cell.
    auto next = [&]() { return at < lines.size() ? lines.at(at++) : (++at, QString()); };
    for (long long r = 0; r < count; ++r) {
        Row row;
        if constexpr (Shape::kSavesTag) row.accountCode = next();
        for (const auto cell : Shape::kCells) row.*cell = next();
        next();  // the line after the last column
        rows.push_back(std::move(row));
    }
}

// Turns a list number known at run time into a row type: `f` gets a blank row only for its type,
// which the callers take with decltype. A number outside 1 to 7 does not call `f` at all.
template <class F>
void ForList(int list, F f)
{
    switch (list) {
    case 1: f(CommunicationFeRow{}); break;
    case 2: f(CommunicationFrRow{}); break;
    case 3: f(CommunicationNeRow{}); break;
    case 4: f(CommunicationNrRow{}); break;
    case 5: f(CommunicationDfRow{}); break;
    case 6: f(CommunicationFnRow{}); break;
    case 7: f(CommunicationSeRow{}); break;
    default: break;
    }
}

// The paths of the eight files in the order they take their names: the
// form file, whose presence tells that data were saved, last.
QStringList SavePaths(const QString& dataFolder, const QString& year, const QString& company)
{
    QStringList paths;
    for (int list = 1; list <= 7; ++list)
        paths << CommunicationSaveFileName(dataFolder, QStringLiteral("SP%1").arg(list), year, company);
    paths << CommunicationSaveFileName(dataFolder, QStringLiteral("SPG"), year, company);
    return paths;
}

}  // namespace
}  // namespace communication_save_files

using namespace communication_save_files;

// The pieces are joined with nothing between them, so the folder must already end with its
// separator. Prefix "SP1", year "2013" and company "01" give "SP1201301.dat".
QString CommunicationSaveFileName(const QString& dataFolder, const QString& prefix, const QString& year,
                                  const QString& company)
{
    return dataFolder + prefix + year + company + QStringLiteral(".dat");
}

QByteArray CommunicationFormFile(const CommunicationData& data, const std::vector<QString>& offeredCodes)
{
    const CommunicationForm& f = data.form;
    QStringList lines;
    lines << BoolText(f.legalPerson) << BoolText(f.naturalPerson) << f.taxCode << f.vatNumber << f.companyName
          << f.activityCode << f.telephone << f.email << f.surname << f.firstName << f.birthDate << f.birthPlace
          << f.birthProvince << QString::number(PositionOf(kSexItems, f.sex)) << f.intermediaryTaxCode
          << f.cafNumber << f.commitmentDate << QString::number(PositionOf(kCommitmentItems, f.commitment));
    for (const QString& code : data.codes.excluded) lines << QString::number(PositionOf(offeredCodes, code));
    for (const QString* code : {&data.codes.notShown1, &data.codes.notShown2, &data.codes.reverseCharge1,
                                &data.codes.reverseCharge2})
        lines << QString::number(PositionOf(offeredCodes, *code));
    return Join(lines);
}

// Works on the data in place, so a field without a usable line keeps the value it came with. Lines
// after the 34th are ignored.
void ApplyCommunicationFormFile(const QByteArray& file, const std::vector<QString>& offeredCodes,
                                CommunicationData& data)
{
    const QStringList lines = Lines(file);
    CommunicationForm& f = data.form;
    for (qsizetype i = 0; i < lines.size() && i < 34; ++i) {
        const QString& line = lines.at(i);
        const int n = static_cast<int>(i) + 1;
        switch (n) {
        case 1:
            if (const auto v = ParseBool(line)) {
                f.legalPerson = *v;
                if (*v) f.naturalPerson = false;
            }
            break;
        case 2:
            if (const auto v = ParseBool(line)) {
                f.naturalPerson = *v;
                if (*v) f.legalPerson = false;
            }
            break;
        case 3: f.taxCode = line; break;
        case 4: f.vatNumber = line; break;
        case 5: f.companyName = line; break;
        case 6: f.activityCode = line; break;
        case 7: f.telephone = line; break;
        case 8: f.email = line; break;
        case 9: f.surname = line; break;
        case 10: f.firstName = line; break;
        case 11: f.birthDate = line; break;
        case 12: f.birthPlace = line; break;
        case 13: f.birthProvince = line; break;
        case 14: ApplyPosition(kSexItems, line, f.sex); break;
        case 15: f.intermediaryTaxCode = line; break;
        case 16: f.cafNumber = line; break;
        case 17: f.commitmentDate = line; break;
        case 18: ApplyPosition(kCommitmentItems, line, f.commitment); break;
        case 31: ApplyPosition(offeredCodes, line, data.codes.notShown1); break;
        case 32: ApplyPosition(offeredCodes, line, data.codes.notShown2); break;
        case 33: ApplyPosition(offeredCodes, line, data.codes.reverseCharge1); break;
        case 34: ApplyPosition(offeredCodes, line, data.codes.reverseCharge2); break;
        default:
            if (n >= 19 && n <= 30) ApplyPosition(offeredCodes, line, data.codes.excluded[n - 19]);
            break;
        }
    }
}

// A number outside 1 to 7 gives empty bytes, the same as a list without rows.
QByteArray CommunicationListFile(const CommunicationData& data, int list)
{
    QByteArray out;
    ForList(list, [&](auto blank) {
        using Row = decltype(blank);
        // ListOf takes only non-const data; the cast is there for that, and WriteList does no more
        // than read the rows.
        out = WriteList(ListOf<Row>(const_cast<CommunicationData&>(data)));
    });
    return out;
}

// Replaces the whole list, even by nothing when the file is empty. A number outside 1 to 7 changes
// nothing.
void ApplyCommunicationListFile(const QByteArray& file, int list, CommunicationData& data)
{
    ForList(list, [&](auto blank) {
        using Row = decltype(blank);
        ReadList(file, ListOf<Row>(data));
    });
}

QString SaveCommunication(const CommunicationData& data, const std::vector<QString>& offeredCodes,
                          const QString& dataFolder, const QString& year, const QString& company)
{
    // The eight files replace the earlier save as one: after a failure or a
    // kill at any point the files hold the earlier save or the new one.
    const QStringList paths = SavePaths(dataFolder, year, company);
    QList<WholeFileContent> files;
    // Contents are paired with paths by index, so this order has to match SavePaths.
    for (int list = 1; list <= 7; ++list) files.append({paths[list - 1], CommunicationListFile(data, list)});
    files.append({paths[7], CommunicationFormFile(data, offeredCodes)});
    return SaveWholeFiles(files);
}

// Only the form file is tested, so list files standing without it do not count as a save. The call
// is more than a query, since finishing an interrupted save can change the files on disk.
bool CommunicationSaveExists(const QString& dataFolder, const QString& year, const QString& company)
{
    // A save killed in the middle of its switch is completed first.
    const QStringList paths = SavePaths(dataFolder, year, company);
    FinishWholeFiles(paths);
    return QFileInfo(paths.last()).isFile();  // the form file
}

QStringList CommunicationSaveFilesNotRead(const QString& dataFolder, const QString& year, const QString& company)
{
    return WholeFilesNotRead(SavePaths(dataFolder, year, company));
}

CommunicationData RestoreCommunication(const CommunicationData& current, const std::vector<QString>& offeredCodes,
                                       const QString& dataFolder, const QString& year, const QString& company,
                                       QString* error, QString* notice, QStringList* notRead)
{
    QList<std::optional<QByteArray>> files;
    const QString reason = ReadWholeFiles(SavePaths(dataFolder, year, company), files, notice, notRead);
    if (error) *error = reason;
    // Nothing has been applied at this point, so a failed read cannot leave a mixture of old and
    // restored data.
    if (!reason.isEmpty()) return current;
    CommunicationData data = current;
    // A missing form file keeps the current form and codes, whereas a missing list file is applied
    // as an empty one and clears its list.
    if (files[7]) ApplyCommunicationFormFile(*files[7], offeredCodes, data);
    for (int list = 1; list <= 7; ++list) ApplyCommunicationListFile(files[list - 1].value_or(QByteArray()), list, data);
    return data;
}

CommunicationData MergeCommunicationData(const CommunicationData& loaded, const CommunicationData& mine,
                                         const CommunicationData& stored, const std::optional<CommunicationData>& seen,
                                         QStringList& clash)
{
    using D = CommunicationData;
    // The result starts as what is stored now, and the steps below bring in the window's changes.
    D out = stored;
    clash.clear();
    // Merges one member as a unit: a list changed on both sides clashes as a whole, not row by
    // row. The caption is the name under which a clash is reported.
    const auto part = [&](auto member, const char* caption) {
        MergeLoadedPart(member, QString::fromUtf8(caption), loaded, mine, stored, seen, out, clash);
    };
    // The front page merges field by field, as the cards do: the kind of
    // communication with its protocols, the taxpayer's kind, its VAT number
    // with its tax code, and the intermediary's commitment with its date
    // each hang together.
    using F = CommunicationForm;
    // The numbers 0 to 3 mark the four groups of fields that hang together. They keep the result
    // from pairing, for example, the tax code of one side with the VAT number of the other.
    MergeLoadedFields(
        &D::form, QStringLiteral("Frontespizio"),
        std::vector<LoadedPartField<F>>{
            PartField(&F::ordinary, QStringLiteral("Comunicazione ordinaria"), 0),
            PartField(&F::replacing, QStringLiteral("Comunicazione sostitutiva"), 0),
            PartField(&F::replacedProtocol, QStringLiteral("Protocollo comunicazione"), 0),
            PartField(&F::replacedDocument, QStringLiteral("Protocollo documento"), 0),
            PartField(&F::legalPerson, QStringLiteral("Persona giuridica"), 1),
            PartField(&F::naturalPerson, QStringLiteral("Persona fisica"), 1),
            PartField(&F::taxCode, QStringLiteral("Codice fiscale"), 2),
            PartField(&F::vatNumber, QStringLiteral("Partita IVA"), 2),
            PartField(&F::companyName, QStringLiteral("Ragione sociale")),
            PartField(&F::activityCode, QStringLiteral("Codice attività ATECO")),
            PartField(&F::telephone, QStringLiteral("Telefono")),
            PartField(&F::email, QStringLiteral("Email")),
            PartField(&F::surname, QStringLiteral("Cognome")),
            PartField(&F::firstName, QStringLiteral("Nome")),
            PartField(&F::birthDate, QStringLiteral("Data di nascita")),
            PartField(&F::birthPlace, QStringLiteral("Comune di nascita")),
            PartField(&F::birthProvince, QStringLiteral("Prov. di nascita")),
            PartField(&F::sex, QStringLiteral("Sesso")),
            PartField(&F::year, QStringLiteral("Anno")),
            PartField(&F::intermediaryTaxCode, QStringLiteral("Codice fiscale dell'intermediario")),
            PartField(&F::cafNumber, QStringLiteral("Numero di iscrizione all'albo del C.A.F.")),
            PartField(&F::commitment, QStringLiteral("Impegno"), 3),
            PartField(&F::commitmentDate, QStringLiteral("Data dell'impegno"), 3),
            PartField(&F::declarantPresent, QStringLiteral("Dichiarante")),
            PartField(&F::declarantTaxCode, QStringLiteral("Codice fiscale del dichiarante")),
            PartField(&F::declarantStartDate, QStringLiteral("Data inizio procedura")),
            PartField(&F::declarantEndDate, QStringLiteral("Data fine procedura")),
            PartField(&F::declarantName, QStringLiteral("Denominazione del dichiarante")),
            PartField(&F::declarantRole, QStringLiteral("Carica del dichiarante")),
            PartField(&F::declarantSurname, QStringLiteral("Cognome del dichiarante")),
            PartField(&F::declarantFirstName, QStringLiteral("Nome del dichiarante")),
            PartField(&F::declarantSex, QStringLiteral("Sesso del dichiarante")),
            PartField(&F::declarantBirthDate, QStringLiteral("Data nascita del dichiarante")),
            PartField(&F::declarantBirthPlace, QStringLiteral("Comune nasc. del dichiarante")),
            PartField(&F::declarantBirthProvince, QStringLiteral("Prov. di nascita del dichiarante"))},
        loaded, mine, stored, seen, out, clash);
    part(&D::codes, "Codici IVA");
    part(&D::fe, "Fatture emesse");
    part(&D::fr, "Fatture ricevute");
    part(&D::ne, "Note di credito emesse");
    part(&D::nr, "Note di credito ricevute");
    part(&D::df, "Operazioni senza fattura");
    part(&D::fn, "Operazioni con non residenti");
    part(&D::se, "Acquisti da non residenti");
    return out;
}

// Compares three states: the data as loaded, the window's data and what the files hold now. All
// are first brought to the form the files can express, so that a difference means a real change to
// the saved data.
CommunicationSave SaveCommunicationOver(const CommunicationData& loaded, const CommunicationData& mine,
                                        const std::vector<QString>& offeredCodes, const QString& dataFolder,
                                        const QString& year, const QString& company,
                                        const ChangedElsewhereQuestion& ask)
{
    LoadedSetForm<CommunicationData> form;
    // Read over the data as loaded: what the files do not keep is alike on
    // every side.
    form.read = [&](const QList<std::optional<QByteArray>>& files) {
        CommunicationData data = loaded;
        // The checks on the size allow for a set with fewer entries: without its eighth entry the
        // form and codes stay as loaded.
        if (files.size() == 8 && files[7]) ApplyCommunicationFormFile(*files[7], offeredCodes, data);
        for (int list = 1; list <= 7 && list <= files.size(); ++list)
            ApplyCommunicationListFile(files[list - 1].value_or(QByteArray()), list, data);
        return data;
    };
    form.write = [&](const CommunicationData& data) {
        // The bytes must come in the order of SavePaths, lists first and the form file eighth,
        // which is also the order `read` expects.
        QList<QByteArray> bytes;
        for (int list = 1; list <= 7; ++list) bytes << CommunicationListFile(data, list);
        bytes << CommunicationFormFile(data, offeredCodes);
        return bytes;
    };
    form.merge = MergeCommunicationData;
    // Writes the data to bytes and reads them back without touching the disk. This drops what a
    // save would lose: a code that is no longer offered becomes -1 and returns empty, and a
    // declarant's field returns as it was loaded. Without it such differences would look like
    // changes made by the operator.
    const auto asSaved = [&](const CommunicationData& d) {
        QList<std::optional<QByteArray>> files;
        for (const QByteArray& bytes : form.write(d)) files << bytes;
        return form.read(files);
    };
    const CommunicationData mineAsSaved = asSaved(mine);
    CommunicationSave saved = SaveLoadedSet(SavePaths(dataFolder, year, company),
                                            QStringLiteral("i dati salvati della comunicazione"), asSaved(loaded),
                                            mineAsSaved, form, ask);
    // What the window shows afterwards: the save, but for what the files do
    // not keep, which stays the window's.
    QStringList none;
    // With mineAsSaved as the base, only what the files could not carry counts as the window's
    // change. If a declarant's field was loaded as "A" and the window holds "B", mineAsSaved and
    // the saved data both have "A", and the merge puts "B" back. Fields the files do carry come
    // from the saved data, including another workstation's changes. The clash list is not used
    // here, and after a failure the data stay as SaveLoadedSet answered them.
    if (saved.outcome != CommunicationSave::Failed)
        saved.data = MergeCommunicationData(mineAsSaved, mine, saved.data, std::nullopt, none);
    return saved;
}

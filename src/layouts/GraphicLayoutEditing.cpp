/*
 * Reads, checks, merges and writes graphic layouts, each spread over three archives: a header
 * under the name, and elements and columns under the name with a number added. A
 * GraphicLayoutDraft holds one layout in memory, and the write routines check it before opening
 * the archives, then change all three in one group. Saving a loaded layout turns the loaded,
 * edited and stored drafts into snapshots, merges them and rebuilds a draft from the result.
 * Helpers use the shared handles and need the archives open. The closing functions convert and
 * format the measures and numbers of the editor.
 */
#include "layouts/GraphicLayoutEditing.h"

#include "archive/Archives.h"
#include "archive/ElementListMerge.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>

namespace graphic_layout_editing {
namespace {

// Positions passed with a reported failure. The first goes with the header and with deletions, the
// second with the elements and the columns, which the archive number then tells apart.
constexpr int kHeaderWritePosition = 3101;
constexpr int kElementWritePosition = 3102;

// The number has three digits, so that the keys of one layout sort in element order: element 7 of
// "Fattura" is "Fattura007".
std::string ElementKey(const std::string& name, int n)
{
    return name + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')).toStdString();
}

// Two digits here, against three for elements: column 7 of "Fattura" is "Fattura07". Reading,
// writing and deleting all build their keys through these two functions.
std::string ColumnKey(const std::string& name, int j)
{
    return name + QStringLiteral("%1").arg(j, 2, 10, QLatin1Char('0')).toStdString();
}

// The three archives open for the time of one operation.
class OpenLayoutArchives {
public:
    // The destructor closes the archives on every way out of a routine. A VmxGroup must be
    // declared after this object, since locals are destroyed in reverse order and the group has to
    // end while the handles are still open.
    OpenLayoutArchives() { OpenModulo2(); }
    ~OpenLayoutArchives() { CloseModulo2(); }
    OpenLayoutArchives(const OpenLayoutArchives&) = delete;
    OpenLayoutArchives& operator=(const OpenLayoutArchives&) = delete;
    // Writers need all three handles; a reader may go on with the header archive alone and tests
    // that handle itself.
    bool ok() const { return HandleModulo2 != 0 && HandleModulo2c != 0 && HandleModulo2r != 0; }
};

bool Finite(double v) { return std::isfinite(v); }

// Accepts 0 to 16777215, which is 2 to the 24th minus 1. Values that are not finite are turned
// away first, because a comparison with NaN is false.
bool FiniteColour(double v) { return std::isfinite(v) && v >= 0 && v <= 16777215.0; }

// Deletes every element and column key of the name (inside the caller's group).
VmxStatus DeleteElementsAndColumns(const std::string& name)
{
    // Tries each possible slot instead of asking which ones exist, so NotFound is the normal
    // answer for an unused one. A layout going from 9 elements to 7 thus keeps no old 008 and 009.
    for (int n = 1; n <= kGraphicElementSlots; ++n) {
        const VmxStatus s = VmxDelete(HandleModulo2c, ElementKey(name, n));
        if (s != VmxStat::Ok && s != VmxStat::NotFound)
            return s;
    }
    for (int j = 1; j <= kGraphicColumnSlots; ++j) {
        const VmxStatus s = VmxDelete(HandleModulo2r, ColumnKey(name, j));
        if (s != VmxStat::Ok && s != VmxStat::NotFound)
            return s;
    }
    return VmxStat::Ok;
}

// Reads the layout `base` from the open archives as the editor loads it
// (see ReadGraphicLayoutDraft): NotFound, leaving `draft` alone, when no
// header is stored under the name.
VmxStatus ReadDraftOfOpenArchives(const std::string& base, GraphicLayoutDraft& draft)
{
    // Filled apart and moved into `draft` at the end, so that a header that cannot be read leaves
    // the caller's draft as it was.
    GraphicLayoutDraft loaded;
    {
        // VmxGet takes the key as a variable it can write to, hence a fresh copy for each read and
        // `base` left intact for building the next keys.
        std::string k = base, k2, pk;
        const VmxStatus s = VmxGet(HandleModulo2, 0, VmxOp::Find, k, k2, pk, loaded.Header);
        if (s != VmxStat::Ok)
            return s;
    }
    // With the element archive not open the loop does not run, and the draft comes back with its
    // element slots empty; the columns below follow the same rule.
    for (int n = 1; n <= kGraphicElementSlots && HandleModulo2c != 0; ++n) {
        std::string k = ElementKey(base, n), k2, pk;
        GraphicLayoutFieldRecord e;
        if (VmxGet(HandleModulo2c, 0, VmxOp::Find, k, k2, pk, e) != VmxStat::Ok)
            continue;
        // Type 1 elements stored without a height get one from their font size, for instance 0.5
        // for size "10". The loaded and the stored draft both pass through here, so the added
        // height does not look like a change.
        if (e.FieldElementType == 1 && e.FieldHeight == 0)
            e.FieldHeight = GraphicBoxHeightForFontSize(QString::fromStdString(e.FieldFontSize));
        // The slot comes from the key and not from the ElementNumber in the record.
        loaded.Elements[size_t(n)] = std::move(e);
    }
    for (int j = 1; j <= kGraphicColumnSlots && HandleModulo2r != 0; ++j) {
        std::string k = ColumnKey(base, j), k2, pk;
        GraphicLayoutColumnRecord c;
        if (VmxGet(HandleModulo2r, 0, VmxOp::Find, k, k2, pk, c) == VmxStat::Ok)
            loaded.Columns[size_t(j)] = std::move(c);
    }
    draft = std::move(loaded);
    return VmxStat::Ok;
}

// Inside the caller's group: the header under `headerMode` (Insert for a
// new layout: DuplicateKey when the name is taken), the elements of the
// slots in use renumbered 1, 2, 3 ... and the columns up to the count.
// `archive` and `position` tell where a failure is reported.
VmxStatus WriteDraftInGroup(const std::string& base, const GraphicLayoutDraft& draft, int headerMode, int& archive,
                            int& position)
{
    // Both are set before the write they describe, so that after a failure they name the archive
    // last worked on.
    archive = GraphicLayoutRecord::kArchiveNumber;
    position = kHeaderWritePosition;
    VmxStatus s = VmxPut(HandleModulo2, base, draft.Header, headerMode);
    if (s == VmxStat::Ok) {
        archive = GraphicLayoutFieldRecord::kArchiveNumber;
        position = kElementWritePosition;
        // The old elements and columns go first. The inserts below then meet no key of their own
        // layout, and a shorter layout leaves nothing behind.
        s = DeleteElementsAndColumns(base);
    }
    // Counts the slots in use: elements in slots 1, 4 and 5 are stored as 001, 002 and 003, with
    // the ElementNumber to match.
    int k = 0;
    for (int n = 1; s == VmxStat::Ok && n <= kGraphicElementSlots; ++n) {
        const auto& slot = draft.Elements[size_t(n)];
        if (!slot)
            continue;
        GraphicLayoutFieldRecord e = *slot;
        e.ElementNumber = std::int16_t(++k);
        s = VmxPut(HandleModulo2c, ElementKey(base, k), e, VmxMode::Insert);
    }
    // Columns past the count are not stored. The count must already have been checked against
    // kGraphicColumnSlots, because it is used here as an index into the draft.
    for (int j = 1; s == VmxStat::Ok && j <= draft.Header.BodyColumnCount; ++j) {
        archive = GraphicLayoutColumnRecord::kArchiveNumber;
        GraphicLayoutColumnRecord c = draft.Columns[size_t(j)];
        c.ColumnNumber = 0;
        // Width is the one measure corrected on writing instead of refused:
        // GraphicLayoutDraftRefusal sets only an upper limit, and a width below the minimum is
        // raised here.
        c.ColumnWidth = ClampGraphicColumnWidth(c.ColumnWidth);
        s = VmxPut(HandleModulo2r, ColumnKey(base, j), c, VmxMode::Insert);
    }
    return s;
}

// Every field of the records, one after the other, as one text: two
// drafts' elements (or columns) are alike when their texts are.
struct FieldsAsText {
    // Serves for comparing in memory, not for showing: the text holds raw bytes, zeros among them.
    std::string out;
    template <class T>
    void operator()(const T& value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            // The length goes in front so that a text containing ';' cannot be taken for the end
            // of its field: "ab" becomes "2:ab".
            out += std::to_string(value.size()) + ':' + value;
        } else {
            char bytes[sizeof value];
            // Numbers are copied bit by bit, so two values count as equal only when they are
            // exactly so, with no rounding to a printed form.
            std::memcpy(bytes, &value, sizeof value);
            out.append(bytes, sizeof value);
        }
        out += ';';
    }
};

// One element as the question names it ("campo [001] (x 2,00, y 3,00)"),
// then, after a line break the question leaves out, every field exactly:
// two elements are alike when their texts are. An empty slot is "".
std::string ElementText(const std::optional<GraphicLayoutFieldRecord>& slot)
{
    // An element in use always gives at least the line break, so an empty text can stand for an
    // empty slot without doubt.
    if (!slot)
        return std::string();
    const GraphicLayoutFieldRecord& e = *slot;
    QString shown;
    // Type 2 is shown as a line by its two ends. The others are shown as a field by its code when
    // FieldKind is 1, or else as a text by its content.
    if (e.FieldElementType == 2) {
        shown = QStringLiteral("linea (x %1, y %2 - x %3, y %4)")
                    .arg(FormatAmount(e.LineX1), FormatAmount(e.LineY1), FormatAmount(e.LineX2), FormatAmount(e.LineY2));
    } else {
        const QString what = e.FieldKind == 1 ? QStringLiteral("campo %1").arg(QString::fromStdString(e.FieldCode).trimmed())
                                              : QStringLiteral("testo «%1»").arg(QString::fromStdString(e.FieldText).trimmed());
        shown = what + QStringLiteral(" (x %1, y %2)").arg(FormatAmount(e.FieldX), FormatAmount(e.FieldY));
    }
    // The number is the element's slot as last saved, which every save
    // renumbers: no part of what the element is.
    GraphicLayoutFieldRecord unnumbered = e;
    unnumbered.ElementNumber = 0;
    FieldsAsText text;
    unnumbered.visitFields(text);
    return shown.toStdString() + '\n' + text.out;
}

// Takes every column slot, those past the count included. Each column is visited as a copy, which
// leaves the draft constant.
std::string ColumnsText(const GraphicLayoutDraft& draft)
{
    FieldsAsText text;
    for (const GraphicLayoutColumnRecord& column : draft.Columns)
        GraphicLayoutColumnRecord(column).visitFields(text);
    return text.out;
}

// A layout as the shared save of a loaded record compares it: the header
// field by field; the elements (fields and lines) as one list merged by
// each element's identity (MergeLayoutElements), since every save
// renumbers them; the body columns with their count as one whole. The
// elements' room holds a merge of both sides' additions, refused above
// the layout's slots by the check.
struct GraphicLayoutSnapshot {
    // The header fields the merge compares. The other fields of the header record are not looked
    // at, and DraftOf takes them from the stored layout.
    std::int16_t BodyRowsPerPage = 0;
    std::int16_t BodyColumnCount = 0;
    double BodyX = 0;
    double BodyY = 0;
    std::string BodyGridLines;
    double BodyBorderColor = 0;
    std::array<std::string, 2 * kGraphicElementSlots + 1> Elements;
    std::string Columns;

    // Must list each member by hand. The defaulted comparison below picks up a new member by
    // itself, this function does not.
    template <class V>
    void visitFields(V&& v)
    {
        v(BodyRowsPerPage); v(BodyColumnCount); v(BodyX); v(BodyY); v(BodyGridLines); v(BodyBorderColor);
        v(Elements); v(Columns);
    }
    bool operator==(const GraphicLayoutSnapshot&) const = default;
};

GraphicLayoutSnapshot SnapshotOf(const GraphicLayoutDraft& d)
{
    const GraphicLayoutRecord& h = d.Header;
    // The members are set by position, so this list has to follow the order in which the struct
    // declares them.
    GraphicLayoutSnapshot s{h.BodyRowsPerPage, h.BodyColumnCount, h.BodyX, h.BodyY, h.BodyGridLines,
                            h.BodyBorderColor, {}, ColumnsText(d)};
    // Slot numbers carry over unchanged, which MergeLayoutElements needs to pair the window's
    // elements with the loaded ones.
    for (std::size_t n = 1; n < s.Elements.size() && n < d.Elements.size(); ++n)
        s.Elements[n] = ElementText(d.Elements[n]);
    return s;
}

// Elements have no name here, because MergeLayoutElements words their clashes itself. The colour
// and the columns are named without their value, the columns being a text of raw bytes.
const LoadedRecordRules<GraphicLayoutSnapshot>& GraphicLayoutRules()
{
    using S = GraphicLayoutSnapshot;
    static const LoadedRecordRules<S> rules = [] {
        LoadedRecordRules<S> r;
        r.name(&S::BodyRowsPerPage, QStringLiteral("Righe centrali"))
            .name(&S::BodyColumnCount, QStringLiteral("Colonne"))
            .name(&S::BodyX, QStringLiteral("Righe centrali, posizione X"))
            .name(&S::BodyY, QStringLiteral("Righe centrali, posizione Y"))
            .name(&S::BodyGridLines, QStringLiteral("Griglia"))
            .nameWithoutValue(&S::BodyBorderColor, QStringLiteral("Colore del bordo"))
            .nameWithoutValue(&S::Columns, QStringLiteral("Colonne delle righe centrali"));
        // The count and the columns are taken from the same side. Mixing them could give a count
        // of 6 with only 5 columns described.
        r.group(&S::BodyColumnCount, &S::Columns);
        return r;
    }();
    return rules;
}

// An element of the list the merge walks: its text (ElementText) is what
// it is; the slot it had in the layout as loaded names it in the question.
struct LayoutElement {
    std::size_t slot = 0;
    std::string text;
};

// The slot is left out on purpose: another save may have moved the same element from slot 5 to
// slot 4, and it must still be recognised.
bool SameLayoutElement(const LayoutElement& a, const LayoutElement& b) { return a.text == b.text; }

// Drops the empty slots but keeps the original slot number with each element; position in the list
// and slot therefore differ once a slot is empty.
std::vector<LayoutElement> ElementList(const GraphicLayoutSnapshot& s)
{
    std::vector<LayoutElement> list;
    for (std::size_t n = 1; n < s.Elements.size(); ++n)
        if (!s.Elements[n].empty()) list.push_back({n, s.Elements[n]});
    return list;
}

// The elements of the three layouts merged as a list (ElementListMerge.h):
// the window's elements are known by their slot, which the editor keeps
// from the load (a deleted element leaves its slot empty); the stored ones,
// renumbered by the other's save, by their content. A clash is named by the
// element's number as loaded: "Elemento n. 7: campo [001] (x 2,00, y
// 3,00)".
void MergeLayoutElements(GraphicLayoutSnapshot& loaded, GraphicLayoutSnapshot& mine,
                         const GraphicLayoutSnapshot& stored, QStringList& clash)
{
    const std::vector<LayoutElement> was = ElementList(loaded), window = ElementList(mine),
                                     now = ElementList(stored);
    // For each window element, the index in `was` of the loaded element with the same slot, or -1
    // for one added in the editor. With slots 1, 2, 3 loaded and 1, 3, 4 in the window the result
    // is 0, 2, -1.
    std::vector<int> origin;
    for (const LayoutElement& e : window) {
        int from = -1;
        for (std::size_t i = 0; i < was.size(); ++i)
            if (was[i].slot == e.slot) from = int(i);
        origin.push_back(from);
    }
    const ElementListMerge<LayoutElement> merge = MergeElementLists(was, window, origin, now, SameLayoutElement);
    for (const ElementListClash<LayoutElement>& met : merge.clashes)
        clash << ElementClashLine(QStringLiteral("Elemento n. %1").arg(met.loaded.slot), met,
                                  [](const LayoutElement& e) {
                                      // Shows the operator the part before the line break; what
                                      // follows is the exact field data used for comparing.
                                      return QString::fromStdString(e.text).section(QLatin1Char('\n'), 0, 0);
                                  });
    // With the list merged, the loaded side is made equal to the stored one and the window's side
    // takes the merge. A field-by-field comparison that follows then sees the elements as changed
    // here at most, never on both sides, and cannot raise a second clash over them.
    loaded.Elements = stored.Elements;
    mine.Elements = {};
    // Fills from index 1 without gaps, since index 0 is unused, and stops at the end of the array.
    for (std::size_t k = 0; k < merge.merged.size() && k + 1 < mine.Elements.size(); ++k)
        mine.Elements[k + 1] = merge.merged[k].text;
}

// The draft the merged snapshot stands for: its header, its elements (each
// the window's or the stored one of that text) numbered from 1, and the
// columns of the draft whose whole it took. Empty when the elements are
// more than the layout's slots.
std::optional<GraphicLayoutDraft> DraftOf(const GraphicLayoutSnapshot& merged, const GraphicLayoutDraft& mine,
                                          const GraphicLayoutDraft& stored)
{
    // Starting from the stored draft keeps the header fields that the snapshot does not carry.
    GraphicLayoutDraft out = stored;
    out.Header.BodyRowsPerPage = merged.BodyRowsPerPage;
    out.Header.BodyColumnCount = merged.BodyColumnCount;
    out.Header.BodyX = merged.BodyX;
    out.Header.BodyY = merged.BodyY;
    out.Header.BodyGridLines = merged.BodyGridLines;
    out.Header.BodyBorderColor = merged.BodyBorderColor;
    // Leads from an element's exact text back to its record. The stored draft is entered first and
    // emplace keeps an existing entry, so the stored record serves when both sides have the
    // element; the two can differ only in ElementNumber, which is set anew on writing.
    std::map<std::string, GraphicLayoutFieldRecord> records;
    for (const GraphicLayoutDraft* d : {&stored, &mine})
        for (const auto& slot : d->Elements)
            if (slot) records.emplace(ElementText(slot), *slot);
    std::fill(out.Elements.begin(), out.Elements.end(), std::nullopt);
    std::size_t k = 0;
    for (std::size_t n = 1; n < merged.Elements.size(); ++n) {
        if (merged.Elements[n].empty())
            continue;
        // Elements has one place more than there are slots, index 0 being unused, so reaching its
        // size means one element too many.
        if (++k >= out.Elements.size())
            return std::nullopt;
        const auto record = records.find(merged.Elements[n]);
        if (record != records.end())
            out.Elements[k] = record->second;
    }
    // Columns are taken whole from one side. If the merged text is not the stored one it is the
    // window's, and the columns already copied from the stored draft are replaced.
    if (merged.Columns != ColumnsText(stored))
        out.Columns = mine.Columns;
    return out;
}

}  // namespace
}  // namespace graphic_layout_editing

using namespace graphic_layout_editing;

// One place more than the slots in both lists, so that slot n is index n and index 0 stays unused.
// The loops here start from 1 for this reason.
GraphicLayoutDraft::GraphicLayoutDraft()
    : Elements(size_t(kGraphicElementSlots + 1)), Columns(size_t(kGraphicColumnSlots + 1))
{
}

QString GraphicLayoutKeyName(const QString& typed)
{
    // The cut comes before the trim, so leading blanks use up part of the key length. A name of
    // blanks alone becomes empty, which the callers test for.
    return typed.left(GraphicLayoutRecord::kMaxKeyLength).trimmed();
}

std::vector<QString> GraphicLayoutNames()
{
    std::vector<QString> names;
    OpenLayoutArchives archives;
    // Only the header archive matters for the names. The early return still closes what was
    // opened, through the destructor of `archives`.
    if (HandleModulo2 == 0)
        return names;
    VmxBOF(HandleModulo2, 0);
    for (;;) {
        std::string key, key2, primaryKey;
        GraphicLayoutRecord header;
        const VmxStatus s = VmxGet(HandleModulo2, 0, VmxOp::Next, key, key2, primaryKey, header);
        if (s != VmxStat::Ok)
            break;  // the end (1), or a failure that would repeat
        names.push_back(QString::fromStdString(primaryKey));
    }
    return names;
}

// A layout exists when its header does; elements or columns without one do not count. An archive
// that cannot be opened answers false as well.
bool GraphicLayoutExists(const QString& name)
{
    const std::string key = GraphicLayoutKeyName(name).toStdString();
    if (key.empty())
        return false;
    OpenLayoutArchives archives;
    std::string k = key, k2, pk;
    GraphicLayoutRecord header;
    return HandleModulo2 != 0 && VmxGet(HandleModulo2, 0, VmxOp::Find, k, k2, pk, header) == VmxStat::Ok;
}

bool ReadGraphicLayoutDraft(const QString& name, GraphicLayoutDraft& draft)
{
    const std::string base = GraphicLayoutKeyName(name).toStdString();
    if (base.empty())
        return false;
    OpenLayoutArchives archives;
    // Goes on without the element or column archive: those parts of the draft then stay empty.
    if (HandleModulo2 == 0)
        return false;
    return ReadDraftOfOpenArchives(base, draft) == VmxStat::Ok;
}

// Answers the first thing wrong, or an empty text for a draft that can be written.
// SaveLoadedGraphicLayout calls it twice, on the editor's draft and again on the merged one.
QString GraphicLayoutDraftRefusal(const GraphicLayoutDraft& draft)
{
    const GraphicLayoutRecord& h = draft.Header;
    if (h.BodyRowsPerPage < 1)
        return QStringLiteral("Il numero di righe centrali deve essere almeno 1");
    // This range also keeps the column loops inside the list, here and in WriteDraftInGroup.
    if (h.BodyColumnCount < 1 || h.BodyColumnCount > kGraphicColumnSlots)
        return QStringLiteral("Il numero di colonne deve essere compreso tra 1 e 30");
    // The test for finite values is needed beside the limit: fabs of NaN is not greater than 100
    // and would pass.
    if (!Finite(h.BodyX) || !Finite(h.BodyY) || std::fabs(h.BodyX) > 100 || std::fabs(h.BodyY) > 100)
        return QStringLiteral("La posizione delle righe centrali non è valida");
    if (!FiniteColour(h.BodyBorderColor))
        return QStringLiteral("Il colore del bordo delle righe centrali non è valido");
    // The messages name the slot in the draft, which can be higher than the number the element
    // gets when stored.
    for (int n = 1; n <= kGraphicElementSlots; ++n) {
        const auto& slot = draft.Elements[size_t(n)];
        if (!slot)
            continue;
        const GraphicLayoutFieldRecord& e = *slot;
        // Box and line measures are checked for each element whatever its type, so a line with a
        // bad box position is refused too.
        for (double v : {e.FieldX, e.FieldY, e.FieldWidth, e.FieldHeight, e.LineX1, e.LineX2, e.LineY1, e.LineY2,
                         e.LineWidth})
            if (!Finite(v) || std::fabs(v) > 100)
                return QStringLiteral("Il campo %1 ha una posizione o una misura non valida").arg(n);
        for (double v : {e.FieldFontColor, e.FieldBorderColor, e.FieldBackColor, e.LineColor})
            if (!FiniteColour(v))
                return QStringLiteral("Il campo %1 ha un colore non valido").arg(n);
    }
    // Columns past the count are skipped, since they are not written.
    for (int j = 1; j <= h.BodyColumnCount; ++j) {
        const GraphicLayoutColumnRecord& c = draft.Columns[size_t(j)];
        if (!Finite(c.ColumnWidth) || c.ColumnWidth > 100)
            return QStringLiteral("La colonna %1 ha una larghezza non valida").arg(j);
        if (!FiniteColour(c.ColumnFontColor) || !FiniteColour(c.ColumnBackColor))
            return QStringLiteral("La colonna %1 ha un colore non valido").arg(j);
    }
    return {};
}

// Creates the layout or replaces it whole, without looking at what is stored. The name and the
// draft are checked first, so a refusal opens no archive.
GraphicLayoutWriteResult SaveGraphicLayoutDraft(const QString& name, const GraphicLayoutDraft& draft)
{
    GraphicLayoutWriteResult result;
    const std::string base = GraphicLayoutKeyName(name).toStdString();
    if (base.empty()) {
        result.refusal = QStringLiteral("Non è stato inserito il nome del modulo");
        return result;
    }
    result.refusal = GraphicLayoutDraftRefusal(draft);
    if (!result.refusal.isEmpty())
        return result;

    OpenLayoutArchives archives;
    if (!archives.ok()) {
        // A handle can be missing with no error recorded; FileMissing then gives the caller a
        // status other than 0.
        result.status = ArchiveStatus != 0 ? ArchiveStatus : VmxStat::FileMissing;
        return result;
    }
    VmxGroup group({HandleModulo2, HandleModulo2c, HandleModulo2r});
    int archive = GraphicLayoutRecord::kArchiveNumber;
    int position = kHeaderWritePosition;
    VmxStatus s = group.Status();
    if (s == VmxStat::Ok)
        s = WriteDraftInGroup(base, draft, VmxMode::Store, archive, position);
    if (s == VmxStat::Ok)
        s = group.Commit();
    if (s != VmxStat::Ok) {
        // The group is rolled back before the report, so nothing is held while the failure is
        // reported. The shared status is cleared afterwards, and the caller reads the failure from
        // the result.
        group.Rollback();
        ArchiveStatus = s;
        ReportArchiveError(ArchiveOp::Write, archive, position);
        ArchiveStatus = 0;
        result.status = s;
        return result;
    }
    result.written = true;
    return result;
}

QString GraphicLayoutNamedToOperator(const QString& name)
{
    return QStringLiteral("il modulo «%1»").arg(GraphicLayoutKeyName(name));
}

namespace {

// A save of `draft` under `name`: a layout without a name, or whose draft
// its own checks refuse, is refused before any archive is opened; then
// `save` runs with the three archives open (a failed open, reported, saves
// nothing) on the name as stored.
template <class Save>
GraphicLayoutSaveResult SaveDraft(const QString& name, const GraphicLayoutDraft& draft, Save&& save)
{
    GraphicLayoutSaveResult result;
    const std::string base = GraphicLayoutKeyName(name).toStdString();
    result.refusal = base.empty() ? QStringLiteral("Non è stato inserito il nome del modulo")
                                  : GraphicLayoutDraftRefusal(draft);
    if (!result.refusal.isEmpty()) {
        result.outcome = GraphicLayoutSaveOutcome::Refused;
        return result;
    }
    OpenLayoutArchives archives;
    // `save` decides the outcome. When an archive did not open, the result goes back as it was
    // created.
    if (archives.ok())
        save(base, result);
    return result;
}

// A failed write of a layout, reported at the archive and position the
// write reached.
void ReportDraftWriteFailure(VmxStatus status, int archive, int position)
{
    ArchiveStatus = status;
    ReportArchiveError(ArchiveOp::Write, archive, position);
    ArchiveStatus = 0;
}

}  // namespace

// One attempt reads the stored layout into `stored`, the check builds the merged draft into
// `written`, and the writer stores `written`. These variables are shared by reference between the
// callbacks, so that order has to hold.
GraphicLayoutSaveResult SaveLoadedGraphicLayout(const QString& name, const GraphicLayoutDraft& loaded,
                                                const GraphicLayoutDraft& draft, const ChangedElsewhereQuestion& ask)
{
    return SaveDraft(name, draft, [&](const std::string& base, GraphicLayoutSaveResult& result) {
        const GraphicLayoutSnapshot loadedSnapshot = SnapshotOf(loaded);
        LoadedRecordSave<GraphicLayoutSnapshot> save(loadedSnapshot, GraphicLayoutRules(), ask);
        save.setRecordName(GraphicLayoutNamedToOperator(name));
        save.mergeLists = MergeLayoutElements;
        GraphicLayoutDraft stored, written;
        save.check = [&](const GraphicLayoutSnapshot& merged) -> std::optional<QString> {
            const std::optional<GraphicLayoutDraft> whole = DraftOf(merged, draft, stored);
            if (!whole)
                return QStringLiteral("Il modulo non può avere più di %1 elementi").arg(kGraphicElementSlots);
            // Kept here because the snapshot holds elements and columns only as texts, from which
            // records cannot be written.
            written = *whole;
            // SaveDraft has checked the editor's draft, not its merge with the stored one, so the
            // result is checked again before it is written.
            const QString refusal = GraphicLayoutDraftRefusal(written);
            if (refusal.isEmpty())
                return std::nullopt;
            return refusal;
        };
        const GraphicLayoutSnapshot mine = SnapshotOf(draft);
        // Start at the header, so that a failure before the first write still has a place to be
        // reported at.
        int archive = GraphicLayoutRecord::kArchiveNumber;
        int position = kHeaderWritePosition;
        VmxStatus failed = VmxStat::Ok;
        const LoadedRewrite outcome = save.run([&] {
            return save.lockedAttempt(
                HandleModulo2, base, {HandleModulo2, HandleModulo2c, HandleModulo2r}, mine,
                [&](GraphicLayoutSnapshot& now) {
                    const VmxStatus status = ReadDraftOfOpenArchives(base, stored);
                    // Converted only after a good read, since `stored` is left untouched by a
                    // failed one.
                    if (status == VmxStat::Ok) now = SnapshotOf(stored);
                    return status;
                },
                // The merge stands in `written`, made whole by the check.
                [&](const GraphicLayoutSnapshot&) {
                    // Replace and not Store: the header has just been read under this name, and a
                    // save of a loaded layout is not meant to create one.
                    return WriteDraftInGroup(base, written, VmxMode::Replace, archive, position);
                },
                failed);
        });
        switch (outcome) {
        case LoadedRewrite::Written: result.outcome = GraphicLayoutSaveOutcome::Saved; break;
        case LoadedRewrite::Kept:
            result.outcome = GraphicLayoutSaveOutcome::Kept;
            // The draft of the last attempt's read, handed over whole so that the window can show
            // what is stored now.
            result.stored = stored;
            break;
        case LoadedRewrite::Gone: result.outcome = GraphicLayoutSaveOutcome::Gone; break;
        case LoadedRewrite::Refused:
            result.outcome = GraphicLayoutSaveOutcome::Refused;
            result.refusal = save.refusal();
            break;
        default:
            // BadArgument stands in when an unexpected outcome brought no status, so that the
            // report does not carry Ok.
            ReportDraftWriteFailure(failed != VmxStat::Ok ? failed : VmxStat::BadArgument, archive, position);
            break;
        }
    });
}

GraphicLayoutSaveResult InsertGraphicLayout(const QString& name, const GraphicLayoutDraft& draft)
{
    return SaveDraft(name, draft, [&](const std::string& base, GraphicLayoutSaveResult& result) {
        int archive = GraphicLayoutRecord::kArchiveNumber;
        int position = kHeaderWritePosition;
        VmxStatus s = VmxStat::Ok;
        {
            VmxGroup group({HandleModulo2, HandleModulo2c, HandleModulo2r});
            s = group.Status();
            if (s == VmxStat::Ok)
                s = WriteDraftInGroup(base, draft, VmxMode::Insert, archive, position);
            // The header is inserted before any element is deleted, so a taken name stops the
            // write before the other layout's elements are touched. It becomes an outcome and is
            // not reported as a failure.
            if (s == VmxStat::DuplicateKey) {
                s = VmxStat::Ok;
                result.outcome = GraphicLayoutSaveOutcome::CreatedMeanwhile;
            } else if (s == VmxStat::Ok) {
                s = group.Commit();
                if (s == VmxStat::Ok)
                    result.outcome = GraphicLayoutSaveOutcome::Saved;
            }
            // Rolls back inside the block, for a taken name as well as for a failed write or
            // commit; the report waits until the group is gone.
            if (result.outcome != GraphicLayoutSaveOutcome::Saved)
                group.Rollback();
        }
        if (s != VmxStat::Ok)
            ReportDraftWriteFailure(s, archive, position);
    });
}

GraphicLayoutWriteResult DeleteGraphicLayout(const QString& name)
{
    GraphicLayoutWriteResult result;
    const std::string base = GraphicLayoutKeyName(name).toStdString();
    if (base.empty())
        return result;
    OpenLayoutArchives archives;
    if (!archives.ok()) {
        result.status = ArchiveStatus != 0 ? ArchiveStatus : VmxStat::FileMissing;
        return result;
    }
    VmxGroup group({HandleModulo2, HandleModulo2c, HandleModulo2r});
    VmxStatus s = group.Status();
    if (s == VmxStat::Ok) {
        s = VmxDelete(HandleModulo2, base);
        // A missing header is no obstacle: elements and columns left under the name are still
        // removed, and deleting a name that is not stored succeeds.
        if (s == VmxStat::NotFound)
            s = VmxStat::Ok;
    }
    if (s == VmxStat::Ok)
        s = DeleteElementsAndColumns(base);
    if (s == VmxStat::Ok)
        s = group.Commit();
    if (s != VmxStat::Ok) {
        group.Rollback();
        ArchiveStatus = s;
        // Reported under the header archive even when an element or a column could not be deleted.
        ReportArchiveError(ArchiveOp::Delete, GraphicLayoutRecord::kArchiveNumber, kHeaderWritePosition);
        ArchiveStatus = 0;
        result.status = s;
        return result;
    }
    result.written = true;
    return result;
}

// Gives in memory what a save would store, without opening an archive. Slots 2 and 5 become
// elements 1 and 2, as in WriteDraftInGroup; the columns are copied for every slot, with their
// widths as they stand.
GraphicLayoutTables GraphicLayoutDraftTables(const GraphicLayoutDraft& draft)
{
    GraphicLayoutTables t;
    t.Header = draft.Header;
    int k = 0;
    for (int n = 1; n <= kGraphicElementSlots; ++n) {
        const auto& slot = draft.Elements[size_t(n)];
        if (!slot)
            continue;
        GraphicLayoutFieldRecord e = *slot;
        e.ElementNumber = std::int16_t(++k);
        t.Fields.push_back(std::move(e));
    }
    t.FieldCount = int(t.Fields.size());
    for (int j = 1; j <= kGraphicColumnSlots; ++j)
        t.Columns[size_t(j)] = draft.Columns[size_t(j)];
    return t;
}

double TwipsToCm(double twips)
{
    // Rounds to four decimals first, to remove the small error of the division. A quotient of
    // 0.24999999 becomes 0.25 and then 0.3, where a single rounding to one decimal would give 0.2.
    const double cm = std::round(twips / kTwipsPerCm * 10000.0) / 10000.0;
    return std::floor(cm * 10.0 + 0.5) / 10.0;
}

double GraphicBoxHeightForFontSize(const QString& fontSize)
{
    // A text that is no number counts as 0 and so gets the lowest height, 0.4. The bounds belong
    // to the lower step: 12 gives 0.5 and 12,5 gives 0.6.
    const double points = GraphicNumberOf(fontSize);
    if (points <= 9)
        return 0.4;
    if (points <= 12)
        return 0.5;
    if (points <= 15)
        return 0.6;
    return 0.8;
}

double GraphicBodyColumnWidth(double bodyX, double bodyY, int columns)
{
    // Keeps the division below from dividing by zero.
    if (columns < 1)
        columns = 1;
    // Shares out the width left of 20.8, less 1/bodyY for each column, rounded to one decimal.
    // With bodyX 0.8, bodyY 10 and 5 columns: 20 / 5 = 4, less 0.1, gives 3.9. A small bodyY takes
    // away much more, 10 for 0.1, and the clamp then catches the negative width.
    double w = (20.8 - bodyX) / columns;
    if (bodyY != 0)
        w -= 1.0 / bodyY;
    w = std::floor(10.0 * w + 0.5) / 10.0;
    return ClampGraphicColumnWidth(w);
}

double ClampGraphicColumnWidth(double width)
{
    // NaN needs the separate test, as it is not less than the minimum. An infinite width becomes
    // the minimum too; there is no upper limit here.
    if (!std::isfinite(width) || width < kGraphicMinimumColumnWidth)
        return kGraphicMinimumColumnWidth;
    return width;
}

QString GraphicCatalogueLine(int code, const QString& caption, int width)
{
    const QString bracketed = QStringLiteral("(%1)").arg(width, 2, 10, QLatin1Char('0'));
    // The gap makes up for a third digit, so the code starts in the same column: "(05)" with three
    // blanks and "(120)" with two both take 7 characters. This holds for captions of up to 48
    // characters, as longer ones are not cut.
    const QString gap = bracketed.size() == 5 ? QStringLiteral("  ") : QStringLiteral("   ");
    return caption.trimmed().leftJustified(48, QLatin1Char(' ')) + bracketed + gap +
           QStringLiteral("[%1]").arg(code, 3, 10, QLatin1Char('0'));
}

QString GraphicCmText(double cm)
{
    // QString::number writes a point whatever the locale, so the comma is put in by hand: 2.5
    // gives "2,5".
    return QString::number(cm, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

double GraphicNumberOf(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*-?\\d*([.,]\\d*)?\\s*$"));
    if (!number.match(text).hasMatch())
        return 0;
    bool ok = false;
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

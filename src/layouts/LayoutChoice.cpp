#include "layouts/LayoutChoice.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/LockSet.h"
#include "common/RunState.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"
#include "print/LayoutCatalogue.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace layout_choice {
namespace {

constexpr int kWritePosition = 1482;
const char kType1Prefix[] = "tipo 1 - ";
const char kType2Prefix[] = "tipo 2 - ";

// The primary keys of the archive open on `handle`, in key order; the walk
// stops at the end and at the first failing step (a closed handle too).
template <class R>
QStringList KeysOf(VmxHandle handle, const char* prefix)
{
    QStringList out;
    VmxBOF(handle, 0);
    R record;
    for (;;) {
        std::string key, key2, primary;
        if (VmxGet(handle, 0, VmxOp::Next, key, key2, primary, record) != VmxStat::Ok)
            break;
        out << QLatin1String(prefix) + QString::fromStdString(primary);
    }
    return out;
}

// The 26 fields of the record in their order (element 0 is field 1).
std::array<std::string*, 26> FieldsOf(LayoutChoiceRecord& record)
{
    std::array<std::string*, 26> fields{};
    size_t n = 0;
    record.visitFields([&](std::string& field) {
        if (n < fields.size())
            fields[n++] = &field;
    });
    return fields;
}

}  // namespace
}  // namespace layout_choice


const std::vector<LayoutChoiceList>& LayoutChoiceLists()
{
    static const std::vector<LayoutChoiceList> lists = {
        {1, "co", "Conferma ordine:"},
        {2, "bv", "DDT (Bolla vend.):"},
        {3, "br", "Bolla reso:"},
        {4, "fv", "Fattura vendita:"},
        {5, "fa", "Fattura accomp.:"},
        {6, "nc", "Nota di credito:"},
        {7, "or", "Ordine fornitore:"},
        {8, "bc", "Bolla carico:"},
        {9, "rr", "Corrispett./ric.fisc.:"},
        {10, "fp", "Scarico interno:"},
        {11, "of", "Offerta (Preventivo):"},
    };
    return lists;
}

QStringList LayoutChoiceEntries()
{
    QStringList entries;
    OpenModulo();
    if (ArchiveStatus == VmxStat::Ok)
        entries << layout_choice::KeysOf<CharacterLayoutRecord>(HandleModulo, layout_choice::kType1Prefix);
    CloseModulo();
    // The three type-2 archives open one after the other; a header archive
    // that did not open leaves its handle at 0, whose walk gives nothing.
    HandleModulo2 = 0;
    OpenModulo2();
    entries << layout_choice::KeysOf<GraphicLayoutRecord>(HandleModulo2, layout_choice::kType2Prefix);
    CloseModulo2();
    return entries;
}

QString LayoutChoiceSelection(const LayoutChoiceRecord& record, int index)
{
    for (const LayoutChoiceList& list : LayoutChoiceLists())
        if (list.index == index)
            return LayoutChoiceOf(record, QLatin1String(list.kind));
    return QString();
}

LayoutChoiceRecord LayoutChoiceFromSelections(const std::array<QString, 12>& texts)
{
    LayoutChoiceRecord record;
    const std::array<std::string*, 26> fields = layout_choice::FieldsOf(record);
    for (const LayoutChoiceList& list : LayoutChoiceLists()) {
        const int field = LayoutChoiceField(QLatin1String(list.kind));
        if (field >= 1 && field <= 26)
            *fields[size_t(field - 1)] = texts[size_t(list.index)].toStdString();
    }
    return record;
}

LayoutChoiceRecord ReadLayoutChoice()
{
    return ReadStoredLayoutChoice().value_or(LayoutChoiceRecord{});
}

std::optional<LayoutChoiceRecord> ReadStoredLayoutChoice()
{
    std::optional<LayoutChoiceRecord> record;
    OpenSsmod();
    if (ArchiveStatus == VmxStat::Ok) {
        std::string key = "1", key2, primary;
        LayoutChoiceRecord read;
        if (VmxGet(HandleSsmod, 0, VmxOp::Find, key, key2, primary, read) == VmxStat::Ok)
            record = read;
    }
    CloseSsmod();
    return record;
}

int SaveLayoutChoice(const LayoutChoiceRecord& record)
{
    OpenSsmod();
    if (ArchiveStatus == VmxStat::Ok) {
        ArchiveStatus = VmxPut(HandleSsmod, "1", record, VmxMode::Store);
        ReportArchiveError(ArchiveOp::Write, LayoutChoiceRecord::kArchiveNumber, layout_choice::kWritePosition);
    }
    const int status = ArchiveStatus;
    CloseSsmod();
    return status;
}

namespace layout_choice {
namespace {

// The layout a choice names ("tipo 1 - Fattura"): its type (1 or 2, 0 for
// no layout) and its name, the primary key of its archive.
std::pair<int, std::string> ChosenLayout(const QString& selection)
{
    for (const auto& [type, prefix] : {std::pair{1, kType1Prefix}, std::pair{2, kType2Prefix}})
        if (selection.startsWith(QLatin1String(prefix)))
            return {type, selection.mid(int(std::strlen(prefix))).toStdString()};
    return {0, std::string()};
}

// The lists whose choice differs in `mine` from `loaded`, with the layout
// each names.
struct ChangedChoice {
    const LayoutChoiceList* list;
    int type;
    std::string name;
};
std::vector<ChangedChoice> ChangedChoices(const LayoutChoiceRecord& mine, const LayoutChoiceRecord& loaded)
{
    std::vector<ChangedChoice> changed;
    for (const LayoutChoiceList& list : LayoutChoiceLists()) {
        const QString selection = LayoutChoiceSelection(mine, list.index);
        if (selection == LayoutChoiceSelection(loaded, list.index)) continue;
        const auto [type, name] = ChosenLayout(selection);
        if (type != 0) changed.push_back({&list, type, name});
    }
    return changed;
}

// The refusal of a choice naming a layout that is no longer stored, or
// nothing. Run inside the group over the layout archives, which every
// deletion of a layout takes.
std::optional<QString> DeletedLayoutRefusal(const std::vector<ChangedChoice>& changed)
{
    for (const ChangedChoice& c : changed) {
        std::string key = c.name, key2, primary;
        const VmxHandle handle = c.type == 1 ? HandleModulo : HandleModulo2;
        VmxStatus found = VmxStat::NotFound;
        if (c.type == 1) {
            CharacterLayoutRecord r;
            found = VmxGet(handle, 0, VmxOp::Find, key, key2, primary, r);
        } else {
            GraphicLayoutRecord r;
            found = VmxGet(handle, 0, VmxOp::Find, key, key2, primary, r);
        }
        if (found == VmxStat::Ok) continue;
        return QStringLiteral("Il modulo «%1» (tipo %2) scelto per «%3» è stato cancellato su un'altra postazione: "
                              "la scelta non è stata registrata.")
            .arg(QString::fromStdString(c.name).trimmed())
            .arg(c.type)
            .arg(QString::fromUtf8(c.list->caption).chopped(1));
    }
    return std::nullopt;
}

}  // namespace
}  // namespace layout_choice

int SaveLayoutChoice(const LayoutChoiceRecord& record, const std::optional<LayoutChoiceRecord>& loaded,
                     const ChangedElsewhereQuestion& ask, std::optional<LayoutChoiceRecord>* kept, QString* refusal)
{
    using namespace layout_choice;
    LoadedRecordRules<LayoutChoiceRecord> rules;
    for (const LayoutChoiceList& list : LayoutChoiceLists()) {
        const int field = LayoutChoiceField(QLatin1String(list.kind));
        if (field >= 1 && field <= 26)
            rules.nameField(std::size_t(field - 1), QString::fromUtf8(list.caption).chopped(1));
    }
    // The layout archives the window's new choices name, open beside the
    // choice's own.
    const std::vector<ChangedChoice> changed = ChangedChoices(record, loaded.value_or(LayoutChoiceRecord{}));
    const bool type1 = std::any_of(changed.begin(), changed.end(), [](const ChangedChoice& c) { return c.type == 1; });
    const bool type2 = std::any_of(changed.begin(), changed.end(), [](const ChangedChoice& c) { return c.type == 2; });
    std::vector<VmxHandle> handles;
    OpenSsmod();
    if (ArchiveStatus == VmxStat::Ok) handles.push_back(HandleSsmod);
    if (!handles.empty() && type1) {
        OpenModulo();
        if (ArchiveStatus == VmxStat::Ok) handles.push_back(HandleModulo);
        else handles.clear();
    }
    if (!handles.empty() && type2) {
        HandleModulo2 = 0;
        OpenModulo2();
        if (ArchiveStatus == VmxStat::Ok) handles.push_back(HandleModulo2);
        else handles.clear();
    }
    LoadedRewrite outcome = LoadedRewrite::Failed;
    if (!handles.empty()) {
        // Only the choices changed in the window go over the record stored now.
        const LoadedRecordPlace place{HandleSsmod, "1", LayoutChoiceRecord::kArchiveNumber,
                                      layout_choice::kWritePosition, 0,
                                      QStringLiteral("la scelta dei moduli di stampa")};
        LoadedRecordSave<LayoutChoiceRecord> save(loaded.value_or(LayoutChoiceRecord{}), rules, ask);
        save.setRecordName(place.record);
        save.check = [&](const LayoutChoiceRecord&) { return DeletedLayoutRefusal(changed); };
        LayoutChoiceRecord mine = record;
        LoadedRecordNotice later;
        outcome = save.run(
            [&] {
                // The choice's lock, then one group over the choice and the
                // layout archives it names, which a layout's deletion takes
                // too: a layout deleted on another workstation is gone
                // before the check (refused) or stays until the choice is
                // stored.
                LockSet locks;
                locks.add(HandleSsmod, LockRank::Alone, "1");
                ArchiveStatus = locks.take();
                if (ArchiveStatus != VmxStat::Ok) {
                    later.noteFailure(ArchiveOp::Read, LayoutChoiceRecord::kArchiveNumber, kWritePosition);
                    return LoadedRewrite::Failed;
                }
                LoadedRewrite attempt = LoadedRewrite::Failed;
                {
                    VmxGroup group(handles);
                    ArchiveStatus = group.Status();
                    if (ArchiveStatus != VmxStat::Ok) {
                        later.noteFailure(ArchiveOp::Write, LayoutChoiceRecord::kArchiveNumber, kWritePosition);
                    } else {
                        // A first save inserts the record; one stored
                        // meanwhile elsewhere is never overwritten whole.
                        attempt = loaded ? save.rewrite(place, mine) : save.insert(place, mine);
                        if (attempt == LoadedRewrite::Written) {
                            ArchiveStatus = group.Commit();
                            if (ArchiveStatus != VmxStat::Ok) {
                                later.noteFailure(ArchiveOp::Write, LayoutChoiceRecord::kArchiveNumber,
                                                  kWritePosition);
                                attempt = LoadedRewrite::Failed;
                            }
                        }
                        if (attempt != LoadedRewrite::Written) group.Rollback();
                    }
                }
                locks.release();  // keeps ArchiveStatus
                return attempt;
            },
            &mine);
        later.tell();
        if ((outcome == LoadedRewrite::Kept || outcome == LoadedRewrite::AddedMeanwhile) && kept) *kept = mine;
        if (outcome == LoadedRewrite::Refused && refusal) *refusal = save.refusal();
        if (outcome == LoadedRewrite::Kept || outcome == LoadedRewrite::AddedMeanwhile ||
            outcome == LoadedRewrite::Refused)
            ArchiveStatus = VmxStat::Ok;
    }
    const int status = ArchiveStatus;
    if (type2) CloseModulo2();
    if (type1) CloseModulo();
    CloseSsmod();
    return status;
}

#include "layouts/LayoutChoice.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "common/RunState.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"
#include "print/LayoutCatalogue.h"

#include <string>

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

int SaveLayoutChoice(const LayoutChoiceRecord& record, const std::optional<LayoutChoiceRecord>& loaded,
                     const ChangedElsewhereQuestion& ask, std::optional<LayoutChoiceRecord>* kept)
{
    LoadedRecordRules<LayoutChoiceRecord> rules;
    for (const LayoutChoiceList& list : LayoutChoiceLists()) {
        const int field = LayoutChoiceField(QLatin1String(list.kind));
        if (field >= 1 && field <= 26)
            rules.nameField(std::size_t(field - 1), QString::fromUtf8(list.caption).chopped(1));
    }
    OpenSsmod();
    LoadedRewrite outcome = LoadedRewrite::Failed;
    if (ArchiveStatus == VmxStat::Ok) {
        // Only the choices changed in the window go over the record stored now.
        const LoadedRecordPlace place{HandleSsmod, "1", LayoutChoiceRecord::kArchiveNumber,
                                      layout_choice::kWritePosition, 0,
                                      QStringLiteral("la scelta dei moduli di stampa")};
        LoadedRecordSave<LayoutChoiceRecord> save(loaded.value_or(LayoutChoiceRecord{}), rules, ask);
        LayoutChoiceRecord mine = record;
        // A first save inserts the record; one stored meanwhile elsewhere
        // is never overwritten whole.
        outcome = loaded ? save.rewrite(place, mine) : save.insert(place, mine);
        if ((outcome == LoadedRewrite::Kept || outcome == LoadedRewrite::AddedMeanwhile) && kept) *kept = mine;
        if (outcome == LoadedRewrite::Kept || outcome == LoadedRewrite::AddedMeanwhile) ArchiveStatus = VmxStat::Ok;
    }
    const int status = ArchiveStatus;
    CloseSsmod();
    return status;
}

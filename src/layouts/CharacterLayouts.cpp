/*
 * Keeps the character layouts of the archive `modulo` under one key per name, whatever blanks
 * surround it. Reads try the key as given and then its normalised form; writes delete the other
 * spellings of the name and store the record inside one VmxGroup. The save of a loaded layout
 * compares the record as loaded, as edited and as stored now. The public routines that touch the
 * archive open and close it themselves, while the unnamed-namespace helpers need HandleModulo open
 * already. The last functions build catalogue lines with fixed character positions and read them
 * back by those positions.
 */
#include "layouts/CharacterLayouts.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/RunState.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <algorithm>
#include <string>

namespace character_layouts {
namespace {

constexpr int kWritePosition = 1480;

// Every key of `modulo` (open on HandleModulo) in key order. The walk stops
// at the end of the archive and at the first failing step.
std::vector<std::string> StoredKeys()
{
    std::vector<std::string> keys;
    // Puts the cursor before the first key, so that the first Next below answers the first record
    // whatever was read before.
    VmxBOF(HandleModulo, 0);
    CharacterLayoutRecord record;
    for (;;) {
        std::string key, key2, primary;
        if (VmxGet(HandleModulo, 0, VmxOp::Next, key, key2, primary, record) != VmxStat::Ok)
            break;
        // The keys are copied out before anything acts on them, so a caller can delete records
        // while going through the list without disturbing this walk.
        keys.push_back(primary);
    }
    return keys;
}

// The keys stored under a spelling of `normalised` (the key itself included).
std::vector<std::string> SpellingsOf(const QString& normalised)
{
    // Normalisation cannot be looked up through the index, so each call walks the whole archive
    // and compares every stored key. For "Offerta" it gives both "Offerta" and " Offerta" when
    // both are stored.
    std::vector<std::string> out;
    for (const std::string& key : StoredKeys())
        if (NormalisedCharacterLayoutName(QString::fromStdString(key)) == normalised)
            out.push_back(key);
    return out;
}

// Looks up the key exactly as given, blanks included. A failed read and a missing key both come
// back as nothing.
std::optional<CharacterLayoutRecord> ReadLayout(const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    std::string k = key.toStdString(), key2, primary;
    CharacterLayoutRecord record;
    if (VmxGet(HandleModulo, 0, VmxOp::Find, k, key2, primary, record) != VmxStat::Ok)
        return std::nullopt;
    return record;
}

// Brings a count into the 16-bit range before it is narrowed, so that a large value cannot wrap to
// a negative one: 40000 becomes 32767 and -3 becomes 0. The limits of the editor are a separate
// matter, checked by CheckCharacterLayout.
std::int16_t Count(int value)
{
    return std::int16_t(std::clamp(value, 0, 32767));
}

}  // namespace
}  // namespace character_layouts


QString NormalisedCharacterLayoutName(const QString& typed)
{
    // The first trim makes the 40 characters count from the first one that is not blank. The
    // second is needed because the cut can fall just after a blank: 39 characters, a blank and
    // more text are cut to 40 and end up as a name of 39.
    return typed.trimmed().left(kCharacterLayoutNameLength).trimmed();
}

// Two spellings of one name appear as two entries, since the keys are not normalised here.
QStringList CharacterLayoutNames()
{
    OpenModulo();
    QStringList names;
    for (const std::string& key : character_layouts::StoredKeys())
        names << QString::fromStdString(key);
    CloseModulo();
    return names;
}

// The key that was found travels with the record, because SaveLoadedCharacterLayout later locks
// and reads again that very key. Both lookups run within one opening of the archive.
std::optional<StoredCharacterLayout> FindCharacterLayout(const QString& typed)
{
    if (typed.isEmpty())
        return std::nullopt;
    OpenModulo();
    std::optional<StoredCharacterLayout> found;
    // The exact text goes first, so that a key stored with blanks around it can still be loaded
    // when picked from the list of names.
    if (auto record = character_layouts::ReadLayout(typed)) {
        found = StoredCharacterLayout{typed, *record};
    } else {
        const QString normalised = NormalisedCharacterLayoutName(typed);
        if (auto again = character_layouts::ReadLayout(normalised))
            found = StoredCharacterLayout{normalised, *again};
    }
    CloseModulo();
    return found;
}

bool CharacterLayoutStored(const QString& typed)
{
    const QString normalised = NormalisedCharacterLayoutName(typed);
    if (normalised.isEmpty())
        return false;
    OpenModulo();
    const bool stored = !character_layouts::SpellingsOf(normalised).empty();
    CloseModulo();
    return stored;
}

// Index 0 of both line arrays stays empty, as the lines are numbered from 1 to 50.
CharacterLayoutForm CharacterLayoutFormOf(const CharacterLayoutRecord& record)
{
    CharacterLayoutForm form;
    form.lineLength = record.LineLength;
    form.headerLineCount = record.HeaderLineCount;
    form.bodyLinesPerPage = record.BodyLinesPerPage;
    form.tailLineCount = record.TailLineCount;
    form.bodyLine = QString::fromStdString(record.BodyLine);
    for (size_t i = 1; i <= 50; ++i) {
        form.headerLines[i] = QString::fromStdString(record.HeaderLines[i]);
        form.tailLines[i] = QString::fromStdString(record.TailLines[i]);
    }
    return form;
}

// Turning a record into a form and back is not an exact copy: an empty line comes back as one
// blank. A second pass changes nothing more, which is what lets AsShown use the pair to bring
// records to a common shape.
CharacterLayoutRecord CharacterLayoutFromForm(const CharacterLayoutForm& form)
{
    CharacterLayoutRecord record;
    record.LineLength = character_layouts::Count(form.lineLength);
    record.HeaderLineCount = character_layouts::Count(form.headerLineCount);
    record.BodyLinesPerPage = character_layouts::Count(form.bodyLinesPerPage);
    record.TailLineCount = character_layouts::Count(form.tailLineCount);
    record.BodyLine = form.bodyLine.isEmpty() ? std::string("  ") : form.bodyLine.toStdString();
    for (size_t i = 1; i <= 50; ++i) {
        record.HeaderLines[i] = form.headerLines[i].isEmpty() ? std::string(" ") : form.headerLines[i].toStdString();
        record.TailLines[i] = form.tailLines[i].isEmpty() ? std::string(" ") : form.tailLines[i].toStdString();
    }
    record.SpareText.clear();
    return record;
}

// CheckCharacterLayout takes its upper bounds from here, so the check and anyone asking for the
// limit use the same number.
int CharacterCountLimit(CharacterLayoutRefusal field)
{
    switch (field) {
    case CharacterLayoutRefusal::LineLength: return kCharacterLineLengthLimit;
    case CharacterLayoutRefusal::HeaderLines: return kCharacterHeaderLinesLimit;
    case CharacterLayoutRefusal::BodyLines: return kCharacterBodyLinesLimit;
    case CharacterLayoutRefusal::TailLines: return kCharacterTailLinesLimit;
    default: return 0;
    }
}

CharacterLayoutRefusal CheckCharacterLayout(const QString& typedName, const CharacterLayoutForm& form)
{
    if (NormalisedCharacterLayoutName(typedName).isEmpty())
        return CharacterLayoutRefusal::EmptyName;
    // The order of this table decides which refusal is answered when several counts are wrong:
    // with 151 columns and 0 header lines the answer is LineLength.
    const std::pair<CharacterLayoutRefusal, int> counts[] = {
        {CharacterLayoutRefusal::LineLength, form.lineLength},
        {CharacterLayoutRefusal::HeaderLines, form.headerLineCount},
        {CharacterLayoutRefusal::BodyLines, form.bodyLinesPerPage},
        {CharacterLayoutRefusal::TailLines, form.tailLineCount},
    };
    for (const auto& [field, value] : counts)
        if (value < 1 || value > CharacterCountLimit(field))
            return field;
    return CharacterLayoutRefusal::None;
}

// Compares nothing with what is stored: the record replaces the one under the name whole. The
// other spellings go in the same group, so the deletions and the new record take effect together
// at the commit.
int SaveCharacterLayout(const QString& typedName, const CharacterLayoutRecord& record)
{
    const QString name = NormalisedCharacterLayoutName(typedName);
    if (name.isEmpty())
        return VmxStat::BadArgument;
    OpenModulo();
    // The status is copied before the archive is closed, and the copy is what the caller gets.
    if (ArchiveStatus != VmxStat::Ok) {
        // The open failure has been reported.
        const int status = ArchiveStatus;
        CloseModulo();
        return status;
    }
    // The inner block ends the group before the status is reported and the archive closed. Commit
    // is reached only when the deletions and the store have all succeeded.
    VmxStatus status = VmxStat::Ok;
    {
        VmxGroup group({HandleModulo});
        status = group.Status();
        const std::string key = name.toStdString();
        if (status == VmxStat::Ok) {
            for (const std::string& other : character_layouts::SpellingsOf(name)) {
                // The record under the normalised key itself is left for the Store below to
                // overwrite; deleting it first is not needed.
                if (other != key)
                    status = VmxDelete(HandleModulo, other);
                if (status != VmxStat::Ok)
                    break;
            }
        }
        if (status == VmxStat::Ok)
            status = VmxPut(HandleModulo, key, record, VmxMode::Store);
        if (status == VmxStat::Ok)
            status = group.Commit();
    }
    // ReportArchiveError is given no status of its own, so the outcome of the write has to stand
    // in ArchiveStatus before the call.
    ArchiveStatus = status;
    ReportArchiveError(ArchiveOp::Write, CharacterLayoutRecord::kArchiveNumber, character_layouts::kWritePosition);
    CloseModulo();
    return status;
}

const LoadedRecordRules<CharacterLayoutRecord>& CharacterLayoutRules()
{
    using L = CharacterLayoutRecord;
    // Built once, at the first call, and shared by the saves that follow; the caller gets a
    // reference that stays valid for the rest of the run.
    static const LoadedRecordRules<L> rules = [] {
        LoadedRecordRules<L> r;
        r.name(&L::LineLength, QStringLiteral("Colonne"))
            .name(&L::HeaderLineCount, QStringLiteral("Righe di testa"))
            .name(&L::BodyLinesPerPage, QStringLiteral("Righe centrali"))
            .name(&L::TailLineCount, QStringLiteral("Righe di coda"))
            .name(&L::BodyLine, QStringLiteral("Centro"))
            .name(&L::HeaderLines, QStringLiteral("Testa"), 0)
            .name(&L::TailLines, QStringLiteral("Coda"), 0);
        return r;
    }();
    return rules;
}

QString CharacterLayoutNamedToOperator(const QString& typedName)
{
    return QStringLiteral("il modulo «%1»").arg(NormalisedCharacterLayoutName(typedName));
}

QString LayoutCreatedMeanwhileMessage(const QString& layout)
{
    return QStringLiteral("Un'altra postazione ha registrato %1 dopo la scelta del nome in questa finestra: "
                          "il modulo non è stato registrato.\nPer modificarlo sceglierlo di nuovo; per tenere "
                          "quello di questa finestra registrarlo con un altro nome.")
        .arg(layout);
}

namespace character_layouts {
namespace {

// The record as the editor shows and stores it (empty lines one blank).
CharacterLayoutRecord AsShown(const CharacterLayoutRecord& record)
{
    // Applied to the loaded, the edited and the stored record alike. Without it a line stored as
    // "" and shown as one blank would count as changed by the operator although nobody touched it.
    return CharacterLayoutFromForm(CharacterLayoutFormOf(record));
}

// Reports a failure kept from inside a group once it is let go.
void ReportWriteFailure(int status)
{
    // Leaves the failure in ArchiveStatus; both callers set it back to Ok afterwards.
    ArchiveStatus = status;
    ReportArchiveError(ArchiveOp::Write, CharacterLayoutRecord::kArchiveNumber, kWritePosition);
}

// Inside the caller's group: removes the spellings of `name` other than the
// name itself and stores `record` under it (`mode` Insert for a new layout).
VmxStatus StoreUnderName(const QString& name, const CharacterLayoutRecord& record, int mode)
{
    // With Insert a record already under the exact key makes the final put fail with DuplicateKey,
    // which InsertCharacterLayout relies on. The first failed deletion ends the work, and the
    // caller must then leave the group uncommitted.
    const std::string key = name.toStdString();
    for (const std::string& other : SpellingsOf(name)) {
        if (other == key)
            continue;
        const VmxStatus status = VmxDelete(HandleModulo, other);
        if (status != VmxStat::Ok)
            return status;
    }
    return VmxPut(HandleModulo, key, record, mode);
}

}  // namespace
}  // namespace character_layouts

// The loaded key and the name written may differ. A layout loaded from " Offerta" is locked and
// read again under that key, then stored as "Offerta", and StoreUnderName deletes the old spelling
// in the same group.
CharacterLayoutSaveResult SaveLoadedCharacterLayout(const QString& typedName, const StoredCharacterLayout& loaded,
                                                    const CharacterLayoutRecord& record,
                                                    const ChangedElsewhereQuestion& ask)
{
    using namespace character_layouts;
    CharacterLayoutSaveResult result;
    const QString name = NormalisedCharacterLayoutName(typedName);
    // The result starts as Failed, so this return and the one after a failed opening need to set
    // nothing.
    if (name.isEmpty() || loaded.key.isEmpty())
        return result;
    OpenModulo();
    if (ArchiveStatus != VmxStat::Ok) {
        CloseModulo();  // the open failure has been reported
        return result;
    }
    LoadedRecordSave<CharacterLayoutRecord> save(AsShown(loaded.record), CharacterLayoutRules(), ask);
    save.setRecordName(CharacterLayoutNamedToOperator(name));
    const std::string loadedKey = loaded.key.toStdString();
    const CharacterLayoutRecord mine = AsShown(record);
    // Filled by the locked attempt and read after the run, when the group is over and the failure
    // can be reported.
    VmxStatus failed = VmxStat::Ok;
    // The attempt is handed over as a callable that reads the stored record afresh each time it
    // runs, so a merge rests on what is stored at that moment and not on an earlier read.
    const LoadedRewrite outcome = save.run([&] {
        return save.lockedAttempt(
            HandleModulo, loadedKey, {HandleModulo}, mine,
            [&](CharacterLayoutRecord& now) {
                CharacterLayoutRecord stored;
                std::string k = loadedKey, k2, primary;
                const VmxStatus status = VmxGet(HandleModulo, 0, VmxOp::Find, k, k2, primary, stored);
                now = AsShown(stored);
                return status;
            },
            [&](const CharacterLayoutRecord& merged) { return StoreUnderName(name, merged, VmxMode::Store); }, failed);
    });
    switch (outcome) {
    case LoadedRewrite::Written: result.outcome = CharacterLayoutSaveOutcome::Saved; break;
    case LoadedRewrite::Kept:
        result.outcome = CharacterLayoutSaveOutcome::Kept;
        result.stored = save.kept();
        break;
    case LoadedRewrite::Gone: result.outcome = CharacterLayoutSaveOutcome::Gone; break;
    default:
        // An outcome that is neither written, kept nor gone counts as a failure even if no status
        // was recorded; BadArgument then stands in, so that the report does not carry Ok.
        ReportWriteFailure(failed != VmxStat::Ok ? failed : VmxStat::BadArgument);
        break;
    }
    // The failure has been reported and is in the result, so it is not left behind in the shared
    // status for code that looks at it later.
    ArchiveStatus = VmxStat::Ok;
    CloseModulo();
    return result;
}

CharacterLayoutSaveResult InsertCharacterLayout(const QString& typedName, const CharacterLayoutRecord& record)
{
    using namespace character_layouts;
    CharacterLayoutSaveResult result;
    const QString name = NormalisedCharacterLayoutName(typedName);
    if (name.isEmpty())
        return result;
    OpenModulo();
    if (ArchiveStatus != VmxStat::Ok) {
        CloseModulo();  // the open failure has been reported
        return result;
    }
    VmxStatus failed = VmxStat::Ok;
    {
        // The search for spellings runs inside the group, together with the insert that depends on
        // its answer.
        VmxGroup group({HandleModulo});
        failed = group.Status();
        // A duplicate key alone would not be enough: with " Offerta" stored, inserting "Offerta"
        // would succeed and leave two layouts of one name.
        if (failed == VmxStat::Ok && !SpellingsOf(name).empty())
            result.outcome = CharacterLayoutSaveOutcome::CreatedMeanwhile;
        else if (failed == VmxStat::Ok) {
            failed = StoreUnderName(name, AsShown(record), VmxMode::Insert);
            if (failed == VmxStat::DuplicateKey) {
                // A name taken meanwhile is an outcome of its own and not an archive failure, so
                // the status goes back to Ok and nothing is reported below.
                failed = VmxStat::Ok;
                result.outcome = CharacterLayoutSaveOutcome::CreatedMeanwhile;
            } else if (failed == VmxStat::Ok) {
                failed = group.Commit();
                if (failed == VmxStat::Ok)
                    result.outcome = CharacterLayoutSaveOutcome::Saved;
            }
        }
        // Covers the name found taken, a failed write and a failed commit alike, so that what
        // StoreUnderName may have deleted comes back.
        if (result.outcome != CharacterLayoutSaveOutcome::Saved)
            group.Rollback();
    }
    if (failed != VmxStat::Ok)
        ReportWriteFailure(failed);
    ArchiveStatus = VmxStat::Ok;
    CloseModulo();
    return result;
}

// A blank name has nothing to delete and counts as done.
bool DeleteCharacterLayout(const QString& typedName)
{
    const QString name = NormalisedCharacterLayoutName(typedName);
    if (name.isEmpty())
        return true;
    OpenModulo();
    bool done = ArchiveStatus == VmxStat::Ok;
    if (done) {
        VmxGroup group({HandleModulo});
        done = group.Status() == VmxStat::Ok;
        if (done) {
            // A failed deletion does not stop the loop, but it clears `done`, and the commit below
            // is then skipped, so the group never keeps half of the deletions.
            for (const std::string& key : character_layouts::SpellingsOf(name))
                if (VmxDelete(HandleModulo, key) != VmxStat::Ok)
                    done = false;
            done = done && group.Commit() == VmxStat::Ok;
        }
    }
    CloseModulo();
    return done;
}

// ------------------------------------------------------------------ catalogue

QString CharacterCatalogueLine(const FieldCodeEntry& entry)
{
    // CharacterCatalogueChoice cuts the line by position, so the caption must fit in 46
    // characters: padding lengthens a short one but does not shorten a long one. Any change of
    // widths here has to be made there too.
    return QString::fromUtf8(entry.caption).trimmed().leftJustified(46, QLatin1Char(' ')) + FieldCodeText(entry.code) +
           QLatin1Char(' ') + QStringLiteral("(%1)").arg(entry.characterWidth, 2, 10, QLatin1Char('0'));
}

QStringList CharacterCatalogueLines(bool byCaption)
{
    QStringList lines;
    for (const FieldCodeEntry& entry : FieldCodeCatalogue(1))
        lines << CharacterCatalogueLine(entry);
    if (byCaption)
        std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    return lines;
}

QString CharacterCatalogueChoice(const QString& line)
{
    // A complete line has 56 characters: 46 of caption, 5 of code, a blank and 4 for the width in
    // brackets. A shorter one gives an empty text.
    if (line.size() < 56)
        return QString();
    const QString code = line.mid(46, 5);
    // The code takes five places of the field's width itself. A width of "(12)" gives the code and
    // 7 blanks, 12 characters in all, while "(05)" gives the code alone.
    const int blanks = line.mid(53, 2).toInt() - 5;
    return blanks < 1 ? code : code + QString(blanks, QLatin1Char(' '));
}

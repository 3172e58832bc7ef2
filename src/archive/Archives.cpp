/*
 * Defines the shared handles and buffers of the archives, and the catalogue from which their
 * names, layouts and report numbers are taken. An open goes from suffix to catalogue entry, from
 * the entry's scope to a file name, and from there to the engine; the answer lands in
 * ArchiveStatus and is reported at once, since the next call overwrites it. The data folder,
 * working year and company code must therefore be set before an archive that carries them in its
 * name is opened. HandlePr must be open before "ba", "cx" or "nx" is made on first use, because
 * their creation writes or locks counters there.
 */
#include "archive/Archives.h"
#include "archive/AccountCopy.h"

#include "archive/ErrorReport.h"
#include "archive/LockSet.h"
#include "common/RunState.h"

#include <QFile>
#include <climits>
#include <type_traits>

const char* const ArchivePassword = "ZURBN5YIVDIYU2223NF";

// --- handles and buffers ----------------------------------------------------

VmxHandle HandleDataz = 0, HandleCiva = 0, HandleParam = 0, HandleCpag = 0, HandleModulo = 0,
          HandleModulo2 = 0, HandleModulo2c = 0, HandleModulo2r = 0, HandleParnot = 0, HandleGg = 0,
          HandleNn = 0, HandleSsmod = 0, HandleBa = 0, HandleFx = 0, HandleNx = 0, HandlePc = 0,
          HandleCt = 0, HandlePr = 0, HandleIv = 0, HandleIa = 0, HandleIc = 0, HandleSi = 0,
          HandleXx = 0, HandleMa = 0, HandleMm = 0, HandleSd = 0, HandleSf = 0, HandleTt = 0,
          HandleCc = 0, HandleCx = 0;

// One read and one write buffer per archive, shared by the whole program: a buffer keeps what was
// last put in it until something overwrites it. Code that must not disturb a pending write uses a
// local record instead, as CreateFxIfMissing does.
CompanyRecord ReadBufferDataz, WriteBufferDataz;
VatCodeRecord ReadBufferCiva, WriteBufferCiva;
ParameterRecord ReadBufferParam, WriteBufferParam;
PaymentConditionRecord ReadBufferCpag, WriteBufferCpag;
CharacterLayoutRecord ReadBufferModulo, WriteBufferModulo;
GraphicLayoutRecord ReadBufferModulo2, WriteBufferModulo2;
GraphicLayoutFieldRecord ReadBufferModulo2c, WriteBufferModulo2c;
GraphicLayoutColumnRecord ReadBufferModulo2r, WriteBufferModulo2r;
NotesSettingsRecord ReadBufferParnot, WriteBufferParnot;
AgendaPageRecord ReadBufferGg, WriteBufferGg;
NotePageRecord ReadBufferNn, WriteBufferNn;
LayoutChoiceRecord ReadBufferSsmod, WriteBufferSsmod;
FixedAssetRecord ReadBufferBa, WriteBufferBa;
SalesOfferRecord ReadBufferFx, WriteBufferFx;
LastUsedRecord ReadBufferNx, WriteBufferNx;
AccountRecord ReadBufferPc, WriteBufferPc;
YearStatusRecord ReadBufferCt, WriteBufferCt;
CounterRecord ReadBufferPr, WriteBufferPr;
SalesVatRecord ReadBufferIv, WriteBufferIv;
PurchaseVatRecord ReadBufferIa, WriteBufferIa;
TakingsVatRecord ReadBufferIc, WriteBufferIc;
VatBalanceRecord ReadBufferSi, WriteBufferSi;
DocumentRecord ReadBufferXx, WriteBufferXx;
ArticleRecord ReadBufferMa, WriteBufferMa;
StockMovementRecord ReadBufferMm, WriteBufferMm;
CustomerDueDateRecord ReadBufferSd, WriteBufferSd;
SupplierDueDateRecord ReadBufferSf, WriteBufferSf;
EntryRowRecord ReadBufferTt, WriteBufferTt;
BankAccountRecord ReadBufferCc, WriteBufferCc;
CashMovementRecord ReadBufferCx, WriteBufferCx;

// --- catalogue --------------------------------------------------------------

namespace {

template <class R>
ArchiveSpec SpecOf(ArchiveScope scope)
{
    int keyLength = 1;  // single-record archives under the key "1"
    // Tested at compile time, so a record type without kMaxKeyLength still compiles and keeps the
    // length 1, enough for its key "1".
    if constexpr (requires { R::kMaxKeyLength; }) keyLength = R::kMaxKeyLength;
    return ArchiveSpec{R::kSuffix, scope, R::kArchiveNumber, keyLength, R::kFlagWord, R::kLayout};
}

}  // namespace

const std::vector<ArchiveSpec>& ArchiveCatalogue()
{
    using S = ArchiveScope;
    // Built on the first call and constant from then on, so the pointers that FindArchiveSpec and
    // CompanyArchiveSet hand out into it stay valid for the whole run.
    static const std::vector<ArchiveSpec> catalogue = {
        SpecOf<CompanyRecord>(S::Installation),
        SpecOf<VatCodeRecord>(S::Installation),
        SpecOf<ParameterRecord>(S::Installation),
        SpecOf<PaymentConditionRecord>(S::Installation),
        SpecOf<CharacterLayoutRecord>(S::Installation),
        SpecOf<GraphicLayoutRecord>(S::Installation),
        SpecOf<GraphicLayoutFieldRecord>(S::Installation),
        SpecOf<GraphicLayoutColumnRecord>(S::Installation),
        SpecOf<NotesSettingsRecord>(S::Installation),
        SpecOf<AgendaPageRecord>(S::Installation),
        SpecOf<NotePageRecord>(S::Installation),
        SpecOf<LayoutChoiceRecord>(S::Company),
        SpecOf<FixedAssetRecord>(S::Company),
        SpecOf<SalesOfferRecord>(S::Company),
        SpecOf<LastUsedRecord>(S::Company),
        SpecOf<AccountRecord>(S::Year),
        SpecOf<YearStatusRecord>(S::Year),
        SpecOf<CounterRecord>(S::Year),
        SpecOf<SalesVatRecord>(S::Year),
        SpecOf<PurchaseVatRecord>(S::Year),
        SpecOf<TakingsVatRecord>(S::Year),
        SpecOf<VatBalanceRecord>(S::Year),
        SpecOf<DocumentRecord>(S::Year),
        SpecOf<ArticleRecord>(S::Year),
        SpecOf<StockMovementRecord>(S::Year),
        SpecOf<CustomerDueDateRecord>(S::Year),
        SpecOf<SupplierDueDateRecord>(S::Year),
        SpecOf<EntryRowRecord>(S::Year),
        SpecOf<BankAccountRecord>(S::Year),
        SpecOf<CashMovementRecord>(S::Year),
        // "mov. contabili": only ever deleted, never created nor opened.
        ArchiveSpec{"mc", S::Year, 8, 0, 0, ""},
    };
    return catalogue;
}

// The comparison is exact, case included, and an unknown suffix gives null. The file name
// functions below take null as the scope Year; a caller that dereferences the answer must pass a
// suffix of the catalogue.
const ArchiveSpec* FindArchiveSpec(const QString& suffix)
{
    for (const ArchiveSpec& spec : ArchiveCatalogue())
        if (suffix == QLatin1String(spec.suffix)) return &spec;
    return nullptr;
}

// Takes a bare name, without folder or extension, since positions are counted from its first
// character and the rest must equal a suffix. "2005ABpc" is read as year, company code and "pc";
// "ABfx" as company code and "fx"; "param" as an installation archive. Case is ignored in the
// suffix, and a name that fits no scope gives null.
const ArchiveSpec* ArchiveSpecOfFileName(const QString& name)
{
    auto find = [](QStringView suffix, ArchiveScope scope) -> const ArchiveSpec* {
        for (const ArchiveSpec& spec : ArchiveCatalogue())
            if (spec.scope == scope && suffix.compare(QLatin1String(spec.suffix), Qt::CaseInsensitive) == 0) return &spec;
        return nullptr;
    };
    // True when two ASCII letters stand at `from` and at least one character follows them, so the
    // suffix is never empty. isLetter alone would also accept accented letters, hence the limit of
    // 128.
    auto letters = [&name](qsizetype from) {
        return name.size() > from + 2 && name.at(from).isLetter() && name.at(from + 1).isLetter() &&
               name.at(from).unicode() < 128 && name.at(from + 1).unicode() < 128;
    };
    bool year = name.size() > 6 && letters(4);
    // The digits are compared with '0' to '9' directly, as QChar::isDigit would also accept the
    // digits of other scripts.
    for (qsizetype i = 0; year && i < 4; ++i) year = name.at(i) >= u'0' && name.at(i) <= u'9';
    if (year)
        if (const ArchiveSpec* spec = find(QStringView(name).mid(6), ArchiveScope::Year)) return spec;
    // The whole name is compared with the installation archives before its first two letters are
    // taken for a company code, because these names carry no prefix.
    if (const ArchiveSpec* spec = find(name, ArchiveScope::Installation)) return spec;
    if (letters(0))
        if (const ArchiveSpec* spec = find(QStringView(name).mid(2), ArchiveScope::Company)) return spec;
    return nullptr;
}

namespace {

// Every archive the engine opens under a name of the catalogue must have
// that archive's layout.
[[maybe_unused]] const bool g_layoutsExpected = [] {
    // Registered by the initialiser of a constant, so no caller has to set it up. The callback
    // does not depend on the order in which globals are initialised, since the catalogue builds
    // itself on first use. A name outside the catalogue gets an empty layout, the same text that
    // "mc" carries.
    VmxSetExpectedLayout([](const std::string& archiveName) {
        const ArchiveSpec* spec = ArchiveSpecOfFileName(QFile::decodeName(QByteArray::fromStdString(archiveName)));
        return spec ? std::string(spec->layout) : std::string();
    });
    return true;
}();

}  // namespace

const std::vector<const ArchiveSpec*>& CompanyArchiveSet()
{
    static const std::vector<const ArchiveSpec*> set = [] {
        std::vector<const ArchiveSpec*> out;
        // Each suffix here must be in the catalogue, or a null pointer would enter the list.
        // "ssmod", "fx" and "ba" belong to the company and have no year in their file name, so one
        // file of each serves all the years of a company.
        for (const char* s : {"ct", "pc", "iv", "ia", "ic", "tt", "si", "sd", "ma", "mm", "ssmod", "xx",
                              "fx", "cc", "cx", "sf", "ba", "pr"})
            out.push_back(FindArchiveSpec(QLatin1String(s)));
        return out;
    }();
    return set;
}

// --- file names -------------------------------------------------------------

QString ArchiveFileName(ArchiveScope scope, const QString& suffix)
{
    // No separator is added, so DataFolder must end with its own. With the year 2005 and the
    // company AB, "param" stays "param", "fx" becomes "ABfx" and "pc" becomes "2005ABpc".
    switch (scope) {
    case ArchiveScope::Installation: return DataFolder + suffix;
    case ArchiveScope::Company: return DataFolder + CompanyCode + suffix;
    case ArchiveScope::Year: break;
    }
    return DataFolder + WorkingYear + CompanyCode + suffix;
}

QString ArchiveFileName(const QString& suffix)
{
    const ArchiveSpec* spec = FindArchiveSpec(suffix);
    return ArchiveFileName(spec ? spec->scope : ArchiveScope::Year, suffix);
}

// Builds the name for a given year and company instead of the working ones, so that archives of
// another set can be addressed without changing the program's current choice. The scope decides
// which of the two are used: `year` is ignored for a company archive, both for an installation
// archive.
QString ArchiveFileNameFor(const QString& suffix, const QString& year, const QString& code)
{
    const ArchiveSpec* spec = FindArchiveSpec(suffix);
    switch (spec ? spec->scope : ArchiveScope::Year) {
    case ArchiveScope::Installation: return DataFolder + suffix;
    case ArchiveScope::Company: return DataFolder + code + suffix;
    case ArchiveScope::Year: break;
    }
    return DataFolder + year + code + suffix;
}

// Encodes the name into the bytes the file system uses; the layout callback above decodes them
// again with the matching QFile call, so both directions must stay a pair.
std::string EngineName(const QString& fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

namespace {

std::string EngineNameOf(const char* suffix)
{
    return EngineName(ArchiveFileName(QLatin1String(suffix)));
}

// Returns the status without setting ArchiveStatus or reporting it, which lets ArchiveMissing and
// OpenNx treat a missing file as an ordinary answer.
VmxStatus OpenOwn(const std::string& name, VmxHandle& handle)
{
    return VmxOpen(name, 0, 3, handle, ArchivePassword);
}

}  // namespace

// --- creation ---------------------------------------------------------------

VmxStatus CreateArchiveFile(const ArchiveSpec& spec, const QString& fileName, bool deferSync)
{
    const std::string name = EngineName(fileName);
    // The further keys are defined only while the status is Ok, so the first failure is the one
    // returned. Archives other than "pc" and "xx" get no further key here.
    VmxStatus s = VmxCreate(name, spec.maxKeyLength, spec.flagWord, 0, 0, spec.layout, deferSync);
    // With the kind in front, the records of one kind lie together in this index, ordered by name
    // within the kind.
    if (s == VmxStat::Ok && QLatin1String(spec.suffix) == QLatin1String("pc"))
        s = VmxDefineKey(name, 58, {11, 1}, deferSync);  // the account kind followed by the name
    // Each date slot gets an index of its own on the field numbered slot + 12: a slot 2, for
    // example, would index field 14.
    if (QLatin1String(spec.suffix) == QLatin1String("xx"))
        for (int slot : kDocumentDateKeySlots)  // the date of a kind, for the lists of a period
            if (s == VmxStat::Ok) s = VmxDefineKey(name, DocumentDateKey(slot), {slot + 12}, deferSync);
    return s;
}

// The counters a new "pr" starts with, 68 in all: 45 numbered ones (five families of nine) and 23
// single ones. They start at 0, except "conto", which starts at 50. The names are string literals,
// so the stored pointers stay valid.
const std::vector<std::pair<const char*, std::int32_t>>& NewArchiveSetCounters()
{
    static const std::vector<std::pair<const char*, std::int32_t>> counters = [] {
        std::vector<std::pair<const char*, std::int32_t>> out;
        static const char* const kNumbered[] = {
            "fv1", "fv2", "fv3", "fv4", "fv5", "fv6", "fv7", "fv8", "fv9",
            "prot1", "prot2", "prot3", "prot4", "prot5", "prot6", "prot7", "prot8", "prot9",
            "co1", "co2", "co3", "co4", "co5", "co6", "co7", "co8", "co9",
            "regiv1", "regiv2", "regiv3", "regiv4", "regiv5", "regiv6", "regiv7", "regiv8", "regiv9",
            "regia1", "regia2", "regia3", "regia4", "regia5", "regia6", "regia7", "regia8", "regia9"};
        for (const char* n : {"rr", "mc", "mm", "ia", "ic", "iv"}) out.emplace_back(n, 0);
        out.emplace_back("conto", 50);
        for (const char* n : {"dati", "scaclird", "scaclitr", "scafornrd", "giornale", "codpag"})
            out.emplace_back(n, 0);
        for (const char* n : kNumbered) out.emplace_back(n, 0);
        for (const char* n : {"of", "co", "bp", "bv", "fp", "or", "bc", "xx", "mcc", "ba"}) out.emplace_back(n, 0);
        return out;
    }();
    return counters;
}

// The record stored under CashAccountKey in a new "cc", with every field but the description at
// its default. CreateSetArchive and CreateCcCxIfMissing both use it, so the cash account is the
// same whichever way the archive came about.
BankAccountRecord CashAccountRecord()
{
    BankAccountRecord cash;
    cash.Description = "Cassa contante";
    return cash;
}

namespace {

// Opens an archive on a handle of its own, writes one record and closes;
// each failure reported with `number` and `position` when `report` is set.
template <class R>
void WriteSingleRecord(const std::string& name, const std::string& key, const R& record, int mode,
                       bool report, int number, int position)
{
    // A local handle keeps the shared one of the same archive untouched. ReportArchiveError is
    // passed no status, so it has to follow directly on the engine call it is about, before
    // ArchiveStatus is overwritten.
    VmxHandle h = 0;
    ArchiveStatus = OpenOwn(name, h);
    if (report) ReportArchiveError(ArchiveOp::Open, number, position);
    ArchiveStatus = VmxPut(h, key, record, mode);
    if (report) ReportArchiveError(ArchiveOp::Write, number, position);
    ArchiveStatus = VmxClose(h);
    if (report) ReportArchiveError(ArchiveOp::Close, number, position);
}

}  // namespace

void CreateSetArchive(const ArchiveSpec& spec, const QString& year, const QString& code, int position)
{
    const QString fileName = ArchiveFileNameFor(QLatin1String(spec.suffix), year, code);
    const std::string name = EngineName(fileName);
    ArchiveStatus = CreateArchiveFile(spec, fileName);
    ReportArchiveError(ArchiveOp::Create, spec.number, position);

    // Some archives need content from the start: "ct", "si" and "fx" hold their single record
    // under the key "1", "cc" its cash account and "pr" its counters. The others are left empty.
    // The writes to "fx" and "cc" use Insert and go unreported, unlike those to "ct", "si" and
    // "pr".
    const QLatin1String suffix(spec.suffix);
    if (suffix == QLatin1String("ct")) {
        WriteSingleRecord(name, "1", YearStatusRecord{}, VmxMode::Store, true, spec.number, position);
    } else if (suffix == QLatin1String("si")) {
        WriteSingleRecord(name, "1", VatBalanceRecord{}, VmxMode::Store, true, spec.number, position);
    } else if (suffix == QLatin1String("fx")) {
        WriteSingleRecord(name, "1", SalesOfferRecord{}, VmxMode::Insert, false, spec.number, position);
    } else if (suffix == QLatin1String("cc")) {
        WriteSingleRecord(name, CashAccountKey, CashAccountRecord(), VmxMode::Insert, false, spec.number,
                          position);
    } else if (suffix == QLatin1String("pr")) {
        // Written out here instead of through WriteSingleRecord, so that one open serves all the
        // counters rather than one open and close for each.
        VmxHandle h = 0;
        ArchiveStatus = OpenOwn(name, h);
        ReportArchiveError(ArchiveOp::Open, spec.number, position);
        for (const auto& [counter, value] : NewArchiveSetCounters()) {
            CounterRecord record;
            record.Value = value;
            ArchiveStatus = VmxPut(h, counter, record, VmxMode::Store);
            ReportArchiveError(ArchiveOp::Write, spec.number, position);
        }
        ArchiveStatus = VmxClose(h);
        ReportArchiveError(ArchiveOp::Close, spec.number, position);
    }
}

// --- open and close ---------------------------------------------------------

void OpenArchive(VmxHandle& handle, const char* suffix, int position)
{
    // The entry is looked up only for the number in the report, 0 when the suffix is unknown.
    // `position` goes into the report too and has no effect on the opening.
    const ArchiveSpec* spec = FindArchiveSpec(QLatin1String(suffix));
    ArchiveStatus = OpenOwn(EngineNameOf(suffix), handle);
    ReportArchiveError(ArchiveOp::Open, spec ? spec->number : 0, position);
}

// The handle comes by value, so the caller's variable keeps its old number after the close. A
// non-zero handle is therefore no sign that the archive is open.
void CloseArchive(VmxHandle handle, int archiveNumber, int position)
{
    ArchiveStatus = VmxClose(handle);
    ReportArchiveError(ArchiveOp::Close, archiveNumber, position);
}

void OpenParam() { OpenArchive(HandleParam, "param", 1310); }
void OpenCpag() { OpenArchive(HandleCpag, "cpag", 21); }
void OpenModulo() { OpenArchive(HandleModulo, "modulo", 29); }
// The three archives are opened as one group and closed as one by CloseModulo2. Each open is
// reported by itself, while ArchiveStatus afterwards tells only of "modulo2r".
void OpenModulo2()
{
    OpenArchive(HandleModulo2, "modulo2", 29);
    OpenArchive(HandleModulo2c, "modulo2c", 29);
    OpenArchive(HandleModulo2r, "modulo2r", 29);
}
void OpenParnot() { OpenArchive(HandleParnot, "parnot", 1310); }
void OpenSsmod() { OpenArchive(HandleSsmod, "ssmod", 30); }
void OpenBa()
{
    // Comes before the open, so that the first use in a company finds a file instead of reporting
    // a missing one. OpenFx, OpenCc and OpenCx follow the same order.
    CreateBaIfMissing();
    OpenArchive(HandleBa, "ba", 9722);
}
void OpenFx()
{
    CreateFxIfMissing();
    OpenArchive(HandleFx, "fx", 1318);
}
void OpenIv() { OpenArchive(HandleIv, "iv", 25); }
void OpenIa() { OpenArchive(HandleIa, "ia", 23); }
void OpenIc() { OpenArchive(HandleIc, "ic", 24); }
void OpenSi() { OpenArchive(HandleSi, "si", 34); }
void OpenXx() { OpenArchive(HandleXx, "xx", 37); }
void OpenMa() { OpenArchive(HandleMa, "ma", 26); }
void OpenMm() { OpenArchive(HandleMm, "mm", 28); }
void OpenSd() { OpenArchive(HandleSd, "sd", 32); }
void OpenSf() { OpenArchive(HandleSf, "sf", 33); }
void OpenTt() { OpenArchive(HandleTt, "tt", 36); }
void OpenCc()
{
    // Makes both "cc" and "cx" when they are missing, whichever of the two is being opened.
    CreateCcCxIfMissing();
    OpenArchive(HandleCc, "cc", 1318);
}
void OpenCx()
{
    CreateCcCxIfMissing();
    OpenArchive(HandleCx, "cx", 1318);
}

void CreateNxIfMissing()
{
    const QString fileName = ArchiveFileName(QStringLiteral("nx"));
    const QString dataFile = fileName + QStringLiteral(".ISD");
    // A first look without a lock: in the usual case the file is there and nobody has to wait.
    if (QFile::exists(dataFile)) return;
    // Kept so that a lock that could not be had for a reason other than the operator's cancelling
    // leaves ArchiveStatus as the caller had it.
    const int status = ArchiveStatus;
    // A key of "pr" of its own, ranked with the counters.
    LockSet locks;
    locks.add(HandlePr, LockRank::Counter, "nx-create");
    if (const VmxStatus waited = locks.take(); waited != VmxStat::Ok) {
        // A wait the operator gave up stays told, so that what asked for
        // the archive stops without a word.
        ArchiveStatus = waited == VmxStat::WaitCancelled ? waited : status;
        return;
    }
    // Looked at again under the lock, because another station may have created the archive while
    // this one was waiting. Without this second look a new archive could be created over the other
    // station's.
    if (!QFile::exists(dataFile)) {
        ArchiveStatus = CreateArchiveFile(*FindArchiveSpec(QStringLiteral("nx")), fileName);
        ReportArchiveError(ArchiveOp::Create, LastUsedRecord::kArchiveNumber, 4338);
    }
    // Released only after the creation has ended, so that whoever waits for the key finds the file
    // complete at its own second look.
    locks.release();
}

void OpenNx()
{
    const std::string name = EngineNameOf("nx");
    ArchiveStatus = OpenOwn(name, HandleNx);
    // A missing file is expected on first use and not reported: the archive is created and opened
    // once more, and the status of this second open stays in ArchiveStatus for the caller. Other
    // answers go to the report.
    if (ArchiveStatus == VmxStat::FileMissing) {
        CreateNxIfMissing();
        ArchiveStatus = OpenOwn(name, HandleNx);
    } else {
        ReportArchiveError(ArchiveOp::Open, LastUsedRecord::kArchiveNumber, 9721);
    }
}

void CloseParam() { CloseArchive(HandleParam, ParameterRecord::kArchiveNumber, 1313); }
void CloseCpag() { CloseArchive(HandleCpag, PaymentConditionRecord::kArchiveNumber, 40); }
void CloseModulo() { CloseArchive(HandleModulo, CharacterLayoutRecord::kArchiveNumber, 48); }
void CloseModulo2()
{
    CloseArchive(HandleModulo2, GraphicLayoutRecord::kArchiveNumber, 48);
    CloseArchive(HandleModulo2c, GraphicLayoutFieldRecord::kArchiveNumber, 48);
    CloseArchive(HandleModulo2r, GraphicLayoutColumnRecord::kArchiveNumber, 48);
}
void CloseParnot() { CloseArchive(HandleParnot, NotesSettingsRecord::kArchiveNumber, 1313); }
void CloseSsmod() { CloseArchive(HandleSsmod, LayoutChoiceRecord::kArchiveNumber, 49); }
void CloseBa() { CloseArchive(HandleBa, FixedAssetRecord::kArchiveNumber, 3008); }
void CloseFx() { CloseArchive(HandleFx, SalesOfferRecord::kArchiveNumber, 1318); }
void CloseNx() { CloseArchive(HandleNx, LastUsedRecord::kArchiveNumber, 3008); }
void CloseIv() { CloseArchive(HandleIv, SalesVatRecord::kArchiveNumber, 44); }
void CloseIa() { CloseArchive(HandleIa, PurchaseVatRecord::kArchiveNumber, 42); }
void CloseIc() { CloseArchive(HandleIc, TakingsVatRecord::kArchiveNumber, 43); }
void CloseSi() { CloseArchive(HandleSi, VatBalanceRecord::kArchiveNumber, 52); }
void CloseXx() { CloseArchive(HandleXx, DocumentRecord::kArchiveNumber, 55); }
void CloseMa() { CloseArchive(HandleMa, ArticleRecord::kArchiveNumber, 45); }
void CloseMm() { CloseArchive(HandleMm, StockMovementRecord::kArchiveNumber, 47); }
void CloseSd() { CloseArchive(HandleSd, CustomerDueDateRecord::kArchiveNumber, 50); }
void CloseSf() { CloseArchive(HandleSf, SupplierDueDateRecord::kArchiveNumber, 51); }
void CloseTt() { CloseArchive(HandleTt, EntryRowRecord::kArchiveNumber, 54); }
void CloseCc() { CloseArchive(HandleCc, BankAccountRecord::kArchiveNumber, 1318); }
void CloseCx() { CloseArchive(HandleCx, CashMovementRecord::kArchiveNumber, 1318); }

// --- creation when missing --------------------------------------------------

namespace {

// Test-opens an archive on a handle of its own (not reported): true when the
// engine answers that it does not exist. Any other answer leaves it alone.
bool ArchiveMissing(const char* suffix)
{
    VmxHandle h = 0;
    const VmxStatus s = OpenOwn(EngineNameOf(suffix), h);
    // Closed at once, since the test needs only the status. ArchiveStatus is not touched, so the
    // caller's last status survives the test.
    if (s == VmxStat::Ok) VmxClose(h);
    return s == VmxStat::FileMissing;
}

// Needs HandlePr open, and overwrites whatever the shared write buffer of "pr" held. Both fields
// are set, so that no text left from an earlier record is stored with the zero.
void WriteZeroCounter(const char* name)
{
    WriteBufferPr.Value = 0;
    WriteBufferPr.Text.clear();
    ArchiveStatus = VmxPut(HandlePr, name, WriteBufferPr, VmxMode::Store);
    ReportArchiveError(ArchiveOp::Write, CounterRecord::kArchiveNumber, 3200);
}

}  // namespace

void CreateBaIfMissing()
{
    if (!ArchiveMissing("ba")) return;
    ArchiveStatus = CreateArchiveFile(*FindArchiveSpec(QStringLiteral("ba")), ArchiveFileName(QStringLiteral("ba")));
    ReportArchiveError(ArchiveOp::Create, FixedAssetRecord::kArchiveNumber, 2339);
    // The counter goes back to 0 only with a new, empty archive; doing so after a failed creation
    // would lose the numbering.
    if (ArchiveStatus == VmxStat::Ok) WriteZeroCounter("ba");
}

void CreateCcCxIfMissing()
{
    // Remembered in a variable because the steps for "cx" overwrite ArchiveStatus before the cash
    // account is written.
    bool ccCreated = false;
    if (ArchiveMissing("cc")) {
        ArchiveStatus = CreateArchiveFile(*FindArchiveSpec(QStringLiteral("cc")), ArchiveFileName(QStringLiteral("cc")));
        ReportArchiveError(ArchiveOp::Create, BankAccountRecord::kArchiveNumber, 678);
        ccCreated = ArchiveStatus == VmxStat::Ok;
    }
    if (ArchiveMissing("cx")) {
        ArchiveStatus = CreateArchiveFile(*FindArchiveSpec(QStringLiteral("cx")), ArchiveFileName(QStringLiteral("cx")));
        ReportArchiveError(ArchiveOp::Create, CashMovementRecord::kArchiveNumber, 679);
        // The movements are numbered anew only in a new, empty `cx`.
        if (ArchiveStatus == VmxStat::Ok) WriteZeroCounter("mcc");
    }
    // Only a "cc" created just now gets the cash account; one that was already there is left as it
    // is. A handle of its own is used, as HandleCc is opened later by OpenCc.
    if (ccCreated) {
        VmxHandle h = 0;
        ArchiveStatus = OpenOwn(EngineNameOf("cc"), h);
        ArchiveStatus = VmxPut(h, CashAccountKey, CashAccountRecord(), VmxMode::Insert);
        ArchiveStatus = VmxClose(h);
    }
}

// The suffixes are those that have a creation function in this section, so an archive that gains
// or loses one must be changed here too.
bool MadeOnFirstUse(const ArchiveSpec& spec)
{
    for (const char* suffix : {"ba", "fx", "nx", "cc", "cx"})
        if (qstrcmp(spec.suffix, suffix) == 0) return true;
    return false;
}

void CreateFxIfMissing()
{
    if (!ArchiveMissing("fx")) return;
    ArchiveStatus = CreateArchiveFile(*FindArchiveSpec(QStringLiteral("fx")), ArchiveFileName(QStringLiteral("fx")));
    ReportArchiveError(ArchiveOp::Create, SalesOfferRecord::kArchiveNumber, 678);
    // An empty record of its own: the shared write buffer may hold what a
    // window is about to write.
    VmxHandle h = 0;
    ArchiveStatus = OpenOwn(EngineNameOf("fx"), h);
    // The key "1" is the one ReadOffer looks for, so a first read after the creation finds an
    // empty offer.
    ArchiveStatus = VmxPut(h, "1", SalesOfferRecord{}, VmxMode::Insert);
    ArchiveStatus = VmxClose(h);
}

// Opens, reads into ReadBufferFx and closes in one call, creating the archive if it is missing.
// The result of the read goes to the report; ArchiveStatus afterwards is that of the close.
void ReadOffer()
{
    OpenFx();
    std::string key = "1", key2, primaryKey;
    ArchiveStatus = VmxGet(HandleFx, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferFx);
    ReportArchiveError(ArchiveOp::Read, SalesOfferRecord::kArchiveNumber, 1398);
    CloseFx();
}

// --- buffer copies ----------------------------------------------------------

namespace {

// Tells at compile time whether a field is a std::array, whose entries can be copied in part, or a
// plain value, which is assigned whole.
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

// Which part of a field (numbered from 1 in layout order) is copied: nothing,
// the whole field, or the list entries first..last.
struct FieldPart {
    // The default copies nothing, which is what Skip() relies on.
    bool copy = false;
    int first = 0;
    int last = INT_MAX;
};
// Starts at entry 0, so a list copied whole includes its element 0, whereas Entries(1, 30) leaves
// that element of the target alone.
FieldPart Whole() { return {true, 0, INT_MAX}; }
FieldPart Entries(int first, int last) { return {true, first, last}; }
FieldPart Skip() { return {}; }

// Stores the address of each field in the order visitFields names them. The types are lost here
// and come back in FieldCopier, which visits a record of the same type in the same order.
struct AddressCollector {
    std::vector<const void*> fields;
    template <class T>
    void operator()(T& value) { fields.push_back(&value); }
};

template <class Select>
struct FieldCopier {
    // A reference to the collector's list, not a copy, so the collector must outlive the copier,
    // as it does in CopyFields.
    const std::vector<const void*>& source;
    Select select;
    int index = 0;

    template <class T>
    void operator()(T& target)
    {
        // The cast is right only because source and target are the same record type and
        // visitFields names its fields in a fixed order, so equal positions mean equal types.
        const T& from = *static_cast<const T*>(source[static_cast<std::size_t>(index)]);
        // Raised before the call, so the selection counts from 1: the field at source[0] is number
        // 1, as in the record's own numbering.
        const FieldPart part = select(++index);
        if (!part.copy) return;
        if constexpr (IsArray<T>::value) {
            const int size = static_cast<int>(target.size());
            // Bounded by the array as well as by the part: entries 1 to 30 of a 31-element list
            // copy exactly those 30, and a last entry of INT_MAX stops at the array's end.
            for (int i = part.first < 0 ? 0 : part.first; i <= part.last && i < size; ++i)
                target[static_cast<std::size_t>(i)] = from[static_cast<std::size_t>(i)];
        } else {
            target = from;
        }
    }
};

// Copies the selected fields of `from` into `to`.
template <class R, class Select>
void CopyFields(const R& from, R& to, Select select)
{
    AddressCollector collector;
    // visitFields is not const, but the collector only takes addresses, so `from` is not changed.
    const_cast<R&>(from).visitFields(collector);
    FieldCopier<Select> copier{collector.fields, select};
    to.visitFields(copier);
}

}  // namespace

void CopyReadToWriteParam() { WriteBufferParam = ReadBufferParam; }

void CopyReadToWritePc() { CopyAccountFields(ReadBufferPc, WriteBufferPc); }

void CopyAccountFields(const AccountRecord& from, AccountRecord& to)
{
    CopyFields(from, to, [](int field) {
        // Tested before the limit of 25, which would otherwise take the three lists whole, element
        // 0 included. Fields 26 to 34 keep what the target holds.
        if (field >= 22 && field <= 24) return Entries(1, 30);
        return field <= 25 ? Whole() : Skip();
    });
}

// Copies the number alone; the Text of the write buffer stays as it was.
void CopyReadToWritePr() { WriteBufferPr.Value = ReadBufferPr.Value; }

void CopyReadToWriteXx()
{
    // Fields 81 and 82 and element 0 of the lists 44 to 53 keep what the write buffer holds, so a
    // caller that needs them must set them itself.
    CopyFields(ReadBufferXx, WriteBufferXx, [](int field) {
        if (field == 81 || field == 82) return Skip();
        if (field >= 44 && field <= 53) return Entries(1, 400);
        return Whole();
    });
}

void CopyReadToWriteMa()
{
    CopyFields(ReadBufferMa, WriteBufferMa, [](int field) {
        // Of field 38 the entries 1 to 50 are copied. Among the fields after it only 41 is; 39, 40
        // and those from 42 on stay as they are in the write buffer.
        if (field == 38) return Entries(1, 50);
        return field <= 37 || field == 41 ? Whole() : Skip();
    });
}

void CopyReadToWriteSd()
{
    // Fields from 10 on keep their earlier content in the write buffer; CopyReadToWriteSf draws
    // the same limit.
    CopyFields(ReadBufferSd, WriteBufferSd, [](int field) { return field <= 9 ? Whole() : Skip(); });
}

void CopyReadToWriteSf()
{
    CopyFields(ReadBufferSf, WriteBufferSf, [](int field) { return field <= 9 ? Whole() : Skip(); });
}

void CopyReadToWriteBa() { WriteBufferBa = ReadBufferBa; }
void CopyReadToWriteCc() { WriteBufferCc = ReadBufferCc; }

void ClearWriteBufferMa()
{
    // Clearing is done by copying from a default record, so the selection of fields works as in
    // the copies above.
    static const ArticleRecord empty{};
    CopyFields(empty, WriteBufferMa, [](int field) {
        if (field == 38) return Entries(1, 50);
        // These four keep their content. Field 33 is the one to watch: CopyReadToWriteMa copies
        // it, but clearing leaves it, so a value copied earlier is still there afterwards.
        if (field == 33 || field == 39 || field == 40 || field == 42) return Skip();
        return Whole();
    });
}

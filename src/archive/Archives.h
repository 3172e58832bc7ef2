#pragma once
// The archive catalogue: for every archive its file name, scope and number,
// the shared handle and read/write buffers through which every window reaches
// it, and the shared routines that open, close and create archives.
//
// File name: DataFolder & [WorkingYear] & [CompanyCode] & suffix, by scope.
// Every open, close and creation leaves the status of its last engine call in
// ArchiveStatus and reports failures through ReportArchiveError.
#include "archive/Records.h"
#include "isam/vmx.h"
#include "isam/vmx_record.h"

#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The shared archive password passed to every open.
extern const char* const ArchivePassword;

enum class ArchiveScope {
    Installation,  // DataFolder & suffix
    Company,       // DataFolder & CompanyCode & suffix
    Year,          // DataFolder & WorkingYear & CompanyCode & suffix
};

// One archive of the catalogue. The creation parameters come from the record
// type of the archive.
struct ArchiveSpec {
    const char* suffix;
    ArchiveScope scope;
    int number;         // archive number of the error reporter
    int maxKeyLength;
    int flagWord;
    const char* layout; // empty: an archive the system never creates ("mc")
};

// Every archive, the installation's included.
const std::vector<ArchiveSpec>& ArchiveCatalogue();
// The catalogue entry of a suffix; nullptr when unknown.
const ArchiveSpec* FindArchiveSpec(const QString& suffix);
// The catalogue entry of an archive's file name without folder and extension
// ("2026ABma", "ABssmod", "dataz", whatever the case of its letters), by its
// scope's pattern; nullptr for a name of no archive of the catalogue. The
// engine compares the layout of every archive it opens under such a name
// with the entry's.
const ArchiveSpec* ArchiveSpecOfFileName(const QString& name);
// The eighteen archives of a company's set (fifteen of the year, three of the
// company), in the order a new company creates them.
const std::vector<const ArchiveSpec*>& CompanyArchiveSet();

// --- file names -------------------------------------------------------------

QString ArchiveFileName(ArchiveScope scope, const QString& suffix);
// By the catalogue's scope, for the current company and year.
QString ArchiveFileName(const QString& suffix);
// By the catalogue's scope, for the given year and company code.
QString ArchiveFileNameFor(const QString& suffix, const QString& year, const QString& code);
// The name as the engine takes it.
std::string EngineName(const QString& fileName);

// --- creation ---------------------------------------------------------------

// The number slots of `xx` whose date (field slot + 12) is a key of its
// own, key 100 + slot, so that a list of a period seeks its first day: the
// kinds a year holds thousands of (delivery notes, invoices, counter
// documents). A list of another kind, or on an archive made before these
// keys (the engine answers BadKeyNumber), walks that kind's numbers.
inline constexpr int kDocumentDateKeySlots[] = {4, 6, 12};
constexpr int DocumentDateKey(int slot) { return 100 + slot; }

// Creates one empty archive with the catalogue's key length, flag word and
// layout; `pc` also gets its compound key 58 (kind followed by name), `xx`
// the keys of the dates of kDocumentDateKeySlots.
// Answers the engine's status; reports nothing. `deferSync`: an archive
// written whole aside and forced to the disk once before it is used (the
// compaction's copy), made without forcing its files (see VmxCreate).
VmxStatus CreateArchiveFile(const ArchiveSpec& spec, const QString& fileName, bool deferSync = false);

// Creates one archive of a company's set for `year` and `code` and writes
// what a new archive of that kind holds: record "1" of `ct`, `si` and `fx`,
// the cash account of `cc`, the counters of `pr`. A failed creation is
// reported as "creazione archivi" with the archive's number and `position`,
// and the content is still attempted; failures writing `ct`, `si` and `pr`
// are reported (open, write, close) with the same position, those of `fx`
// and `cc` are not. ArchiveStatus holds the status of the last engine call.
void CreateSetArchive(const ArchiveSpec& spec, const QString& year, const QString& code, int position);

// The counters of a new year's `pr`, in order: 68 names, "conto" at 50, every
// other at 0, each with an empty text.
const std::vector<std::pair<const char*, std::int32_t>>& NewArchiveSetCounters();

// The cash account CashAccountKey ("99999") "Cassa contante", balance 0.
BankAccountRecord CashAccountRecord();

// --- handles and buffers ----------------------------------------------------

extern VmxHandle HandleDataz, HandleCiva, HandleParam, HandleCpag, HandleModulo, HandleModulo2,
    HandleModulo2c, HandleModulo2r, HandleParnot, HandleGg, HandleNn, HandleSsmod, HandleBa,
    HandleFx, HandleNx, HandlePc, HandleCt, HandlePr, HandleIv, HandleIa, HandleIc, HandleSi,
    HandleXx, HandleMa, HandleMm, HandleSd, HandleSf, HandleTt, HandleCc, HandleCx;

extern CompanyRecord ReadBufferDataz, WriteBufferDataz;
extern VatCodeRecord ReadBufferCiva, WriteBufferCiva;
extern ParameterRecord ReadBufferParam, WriteBufferParam;
extern PaymentConditionRecord ReadBufferCpag, WriteBufferCpag;
extern CharacterLayoutRecord ReadBufferModulo, WriteBufferModulo;
extern GraphicLayoutRecord ReadBufferModulo2, WriteBufferModulo2;
extern GraphicLayoutFieldRecord ReadBufferModulo2c, WriteBufferModulo2c;
extern GraphicLayoutColumnRecord ReadBufferModulo2r, WriteBufferModulo2r;
extern NotesSettingsRecord ReadBufferParnot, WriteBufferParnot;
extern AgendaPageRecord ReadBufferGg, WriteBufferGg;
extern NotePageRecord ReadBufferNn, WriteBufferNn;
extern LayoutChoiceRecord ReadBufferSsmod, WriteBufferSsmod;
extern FixedAssetRecord ReadBufferBa, WriteBufferBa;
extern SalesOfferRecord ReadBufferFx, WriteBufferFx;
extern LastUsedRecord ReadBufferNx, WriteBufferNx;
extern AccountRecord ReadBufferPc, WriteBufferPc;
extern YearStatusRecord ReadBufferCt, WriteBufferCt;
extern CounterRecord ReadBufferPr, WriteBufferPr;
extern SalesVatRecord ReadBufferIv, WriteBufferIv;
extern PurchaseVatRecord ReadBufferIa, WriteBufferIa;
extern TakingsVatRecord ReadBufferIc, WriteBufferIc;
extern VatBalanceRecord ReadBufferSi, WriteBufferSi;
extern DocumentRecord ReadBufferXx, WriteBufferXx;
extern ArticleRecord ReadBufferMa, WriteBufferMa;
extern StockMovementRecord ReadBufferMm, WriteBufferMm;
extern CustomerDueDateRecord ReadBufferSd, WriteBufferSd;
extern SupplierDueDateRecord ReadBufferSf, WriteBufferSf;
extern EntryRowRecord ReadBufferTt, WriteBufferTt;
extern BankAccountRecord ReadBufferCc, WriteBufferCc;
extern CashMovementRecord ReadBufferCx, WriteBufferCx;

// --- open and close ---------------------------------------------------------

// Opens the archive of `suffix` (current company and year) into `handle`,
// stores the status and reports it as "apertura file" with the archive's
// number and `position`. For the opens the catalogue does not route through
// a routine of its own (the company choice's `pc`, `ct`, `pr`...).
void OpenArchive(VmxHandle& handle, const char* suffix, int position);
// Closes `handle` and reports as "chiusura file".
void CloseArchive(VmxHandle handle, int archiveNumber, int position);

// Creates `nx` of the current company when it is missing. The creation of
// an archive replaces one that exists, so it is made under a lock of `pr`
// and only when the archive is still missing once the lock is held: two
// workstations never both create it. A failed creation is reported.
void CreateNxIfMissing();

void OpenParam();
void OpenCpag();
void OpenModulo();
void OpenModulo2();  // modulo2, modulo2c, modulo2r in this order
void OpenParnot();
void OpenSsmod();
void OpenBa();       // creates `ba` first when missing
void OpenFx();       // creates `fx` first when missing
void OpenNx();       // creates `nx` when missing
void OpenIv();
void OpenIa();
void OpenIc();
void OpenSi();
void OpenXx();
void OpenMa();
void OpenMm();
void OpenSd();
void OpenSf();
void OpenTt();
void OpenCc();       // creates the missing one of `cc`/`cx` first
void OpenCx();       // likewise

void CloseParam();
void CloseCpag();
void CloseModulo();
void CloseModulo2();
void CloseParnot();
void CloseSsmod();
void CloseBa();
void CloseFx();
void CloseNx();
void CloseIv();
void CloseIa();
void CloseIc();
void CloseSi();
void CloseXx();
void CloseMa();
void CloseMm();
void CloseSd();
void CloseSf();
void CloseTt();
void CloseCc();
void CloseCx();

// --- creation when missing --------------------------------------------------

// `ba` missing: creates it and sets counter "ba" of `pr` to 0.
void CreateBaIfMissing();
// Creates whichever of `cc` and `cx` is missing, and only that one: a new
// `cc` receives the cash account "99999", a new `cx` resets counter "mcc" of
// `pr` to 0. An existing archive is never touched.
void CreateCcCxIfMissing();
// `fx` missing: creates it with its empty record "1".
void CreateFxIfMissing();
// True for the archives their open routine makes when they are missing
// (`ba`, `fx`, `nx` of the company, `cc`, `cx` of the year): a company or a
// year may lawfully lack them until it first uses them (a duplicated
// company has no `ba` nor `nx`; a year opened by an older release may have
// no `cc` and `cx`).
bool MadeOnFirstUse(const ArchiveSpec& spec);

// --- buffers ----------------------------------------------------------------

void CopyReadToWriteParam();
void CopyReadToWritePc();   // fields 1-25 (destination lists: entries 1-30)
void CopyReadToWritePr();   // the value only
void CopyReadToWriteXx();   // all but fields 81, 82; line lists: entries 1-400
void CopyReadToWriteMa();   // fields 1-37, price list entries 1-50, field 41
void CopyReadToWriteSd();   // fields 1-9
void CopyReadToWriteSf();   // fields 1-9
void CopyReadToWriteBa();
void CopyReadToWriteCc();
// Empties WriteBufferMa before a new article (field 33 and the unused
// fields 39, 40, 42 keep their values).
void ClearWriteBufferMa();

// Reads the single record "1" of `fx` into ReadBufferFx (opens and closes).
void ReadOffer();

/*
 * Loads record "1" of the param archive into the global ReadBufferParam, saves changes to it, and
 * hands its values on to the running program. A load or the read-back that ends each save
 * refreshes that buffer, and Parameters() gives everyone the same buffer to read. A save does not
 * merely overwrite: one form sets its fields on the stored record, the other merges three copies
 * under ParameterRecordRules. Neither save puts the new values into force, so
 * ApplyParameterWorkingCopies and ApplyParametersToMainWindow have to be called after a load or
 * save. The remaining helpers translate stored numbers to check boxes and colours, and look for
 * external programs on the search path.
 */
#include "shell/Parameters.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ElementListMerge.h"
#include "archive/ErrorReport.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/PosHandOff.h"
#include "common/RunState.h"
#include "print/PrintSettings.h"
#include "common/VbFunctions.h"
#include "common/WindowSupport.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/ShellParameters.h"
#include "shell/Startup.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <tuple>
#include <vector>

namespace {

// Errors of the reads and the places of both saves carry this same number.
constexpr int kParameterArchive = 22;  // "parametri"

// The list is built on the first call, so a hook can be added even while other static objects are
// still being constructed. Hooks are never removed, so whatever a hook captures must live as long
// as the working copies may be applied.
std::vector<std::function<void()>>& AppliedHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

// The bytes are decoded as UTF-8. Blanks stay in place here, which is why each caller trims the
// result.
QString Text(const std::string& value)
{
    return QString::fromStdString(value);
}

}  // namespace

// --- the record ---------------------------------------------------------------

const ParameterRecord& Parameters()
{
    // This is the buffer itself and not a copy: a reference held across a load or a save shows the
    // new values afterwards. Copy the record to keep the old ones.
    return ReadBufferParam;
}

void LoadParameters(int readPosition)
{
    OpenParam();
    std::string key = "1";
    std::string key2;
    std::string primary;
    // The record is read straight into the shared buffer, and a missing record goes to
    // ReportArchiveError like any other status; ReadParametersBack differs on both points.
    // ReportArchiveError is not passed the status, which is left in the global ArchiveStatus.
    ArchiveStatus = VmxGet(HandleParam, 0, VmxOp::Find, key, key2, primary, ReadBufferParam);
    ReportArchiveError(ArchiveOp::Read, kParameterArchive, readPosition);
    CloseParam();
}

// Gives the `loaded` argument of the merging SaveParameters: an empty result makes that save
// insert the record, a filled one makes it rewrite.
std::optional<ParameterRecord> LoadedParameters()
{
    // Whether record "1" is there, read on a handle of its own (the archive
    // may be open or not). An archive that cannot be read counts as holding
    // it: the save then rewrites, and reports what fails, never inserts.
    bool stored = true;
    VmxHandle handle = 0;
    if (VmxOpen(EngineName(DataFolder + QStringLiteral("param")), 0, 3, handle, ArchivePassword) == VmxStat::Ok) {
        std::string key = "1", key2, primary;
        ParameterRecord record;
        // Only the status counts and the record just read is dropped. Any status other than
        // NotFound, errors included, leaves `stored` true.
        stored = VmxGet(handle, 0, VmxOp::Find, key, key2, primary, record) != VmxStat::NotFound;
        VmxClose(handle);
    }
    if (!stored) return std::nullopt;
    // Returns the copy in memory and not the one on disk, because the merge needs the values the
    // caller started from to tell its own changes from those made elsewhere.
    return ReadBufferParam;
}

namespace {

// Record "1" read back into the loaded copy, and the archive closed. A
// record deleted meanwhile (told by the save) is no failure of the read.
void ReadParametersBack(int readBackPosition)
{
    std::string key = "1";
    std::string key2;
    std::string primary;
    ParameterRecord read;
    ArchiveStatus = VmxGet(HandleParam, 0, VmxOp::Find, key, key2, primary, read);
    // The read goes into a local record first, so a failed one leaves the loaded copy as it was.
    if (ArchiveStatus == VmxStat::Ok) ReadBufferParam = read;
    if (ArchiveStatus != VmxStat::NotFound) ReportArchiveError(ArchiveOp::Read, kParameterArchive, readBackPosition);
    CloseParam();
}

}  // namespace

namespace {

// Taken from the field's own type, so the limit and the message that quotes it follow the array if
// its size changes.
constexpr std::size_t kDocumentPaymentTypeCount = std::tuple_size_v<decltype(ParameterRecord::DocumentPaymentTypes)>;

// The payment types merged by entry: an entry added on two workstations is
// two entries, one removed on one and left on the other is gone. True when
// the merge holds more entries than the record does.
bool MergePaymentTypeLists(ParameterRecord& loaded, ParameterRecord& mine, const ParameterRecord& stored,
                           QStringList& clash)
{
    // Empty slots are skipped, so entries are compared by value and not by position: "A", empty,
    // "B" counts as the list A, B.
    const auto entries = [](const ParameterRecord& p) {
        std::vector<std::string> list;
        for (const std::string& type : p.DocumentPaymentTypes)
            if (!type.empty()) list.push_back(type);
        return list;
    };
    // For example, with A and B loaded, A, B and C in the window and only A left in the archive,
    // the merge holds A and C: B was removed elsewhere and C was added here.
    const ElementListMerge<std::string> merge =
        MergeElementLists(entries(loaded), entries(mine), entries(stored), std::equal_to<std::string>());
    for (const ElementListClash<std::string>& met : merge.clashes)
        clash << ElementClashLine(QStringLiteral("Tipo pagamento (documento)"), met,
                                  [](const std::string& type) { return QString::fromStdString(type).trimmed(); });
    // From here on `loaded` and `stored` agree on this field, and `mine` alone carries the merged
    // list. Clearing `mine` first keeps old entries out of the slots a shorter list does not fill.
    loaded.DocumentPaymentTypes = stored.DocumentPaymentTypes;
    mine.DocumentPaymentTypes = {};
    // Entries are packed from the first slot and those beyond the array's size are left out, so a
    // true return means `mine` is incomplete.
    for (std::size_t i = 0; i < merge.merged.size() && i < mine.DocumentPaymentTypes.size(); ++i)
        mine.DocumentPaymentTypes[i] = merge.merged[i];
    return merge.merged.size() > kDocumentPaymentTypeCount;
}

}  // namespace

// Built once, on the first call, and shared from then on. Of the two saves only the merging one
// uses these rules.
const LoadedRecordRules<ParameterRecord>& ParameterRecordRules()
{
    using P = ParameterRecord;
    static const LoadedRecordRules<P> rules = [] {
        LoadedRecordRules<P> r;
        // Reserved73, Reserved74 and Reserved75 are in use despite their names: CalculatorCommand,
        // PosReportManagerCommand and PosPrintProgramCommand read their commands from them.
        r.name(&P::DocumentPaymentTypes, QStringLiteral("Tipo pagamento (documento)"), 1)
            .name(&P::BackgroundColor, QStringLiteral("Colore di sfondo programma"))
            .name(&P::PrintFont, QStringLiteral("Carattere di stampa"))
            .name(&P::PosFiscalReceipt, QStringLiteral("Stampa ricevuta fiscale su stampante POS"))
            .name(&P::PosLayoutChoice, QStringLiteral("Seleziona modulo stampante POS"))
            .name(&P::WithholdingTaxRate, QStringLiteral("Aliquota ritenuta d'acconto"))
            .name(&P::AlternativeVatSettlement, QStringLiteral("Finestra alternativa liquidazione iva"))
            .name(&P::MinimumVatDebt, QStringLiteral("Importo minimo iva a debito"))
            .name(&P::ShowToolbar, QStringLiteral("Mostra Toolbar"))
            .name(&P::ShowStatusBar, QStringLiteral("Mostra barra di stato"))
            .name(&P::BarcodeWithoutEnter, QStringLiteral("Lettore codice barre senza invio automatico"))
            .name(&P::AutoQuantityOne, QStringLiteral("Inserimento automatico quantità '1' in emissione documenti"))
            .name(&P::UnitPriceDecimals, QStringLiteral("Numero decimali prezzo unitario"))
            .name(&P::CreditNoteDueDates, QStringLiteral("Registrazione nello scadenzario rimesse dirette della "
                                                         "nota credito"))
            .name(&P::PrintPointSize, QStringLiteral("Dimensione"))
            .name(&P::PrintPageRows, QStringLiteral("Numero righe per pagina"))
            .name(&P::ShowAgendaAtStart, QStringLiteral("Mostra agenda all'avvio del programma"))
            .name(&P::ReminderLetterSkipLines, QStringLiteral("Righe vuote della lettera di sollecito"))
            .name(&P::SetPrinterOnIssue, QStringLiteral("Imposta stampante nell'emissione documenti"))
            .name(&P::SearchListMaxRows, QStringLiteral("Numero massimo descrizioni nelle finestre di ricerca"))
            .name(&P::BackupReminderDays, QStringLiteral("Segnalazione backup giorni"))
            .name(&P::MailClient, QStringLiteral("Posta elettronica"))
            .name(&P::ShowBackgroundImage, QStringLiteral("Immagine sfondo programma"))
            .name(&P::AutoCompleteNames, QStringLiteral("Completamento automatico descrizioni"))
            .name(&P::PrintLeftMargin, QStringLiteral("Margine sinistro mm"))
            .name(&P::PrintTopMargin, QStringLiteral("Margine alto mm"))
            .name(&P::PrintOrientation, QStringLiteral("Orientamento"))
            .name(&P::BeepOnRowEntry, QStringLiteral("Segnalazione acustica inserimento riga"))
            .name(&P::AutoNonDeductibleVatCost, QStringLiteral("Registrazione automatica costo iva indetraibile"))
            .name(&P::ScreenSaverLock, QStringLiteral("Blocco con screen saver"))
            .name(&P::WindowBackgroundStyle, QStringLiteral("Sfondo finestra"))
            .name(&P::NotesWindowStyle, QStringLiteral("Notes"))
            .name(&P::DocumentImageCapture, QStringLiteral("Registra immagine fattura"))
            .name(&P::DocumentImageFormat, QStringLiteral("Formato immagine"))
            .name(&P::UseExcel, QStringLiteral("Carica dati in Excel al posto del foglio elettronico di Zundo"))
            .name(&P::PreviewZoom, QStringLiteral("Zoom anteprima"))
            .name(&P::ReminderLetterText, QStringLiteral("Lettera di sollecito"), 0)
            .name(&P::RevenueAccountName, QStringLiteral("Conto al quale imputare i ricavi dall'emissione fatture"))
            .name(&P::ScreenSaverProgram, QStringLiteral("Screen saver"))
            .name(&P::DocumentImageFolder, QStringLiteral("Percorso immagini"))
            .name(&P::ExcelProgramPath, QStringLiteral("Percorso del programma Excel"))
            .name(&P::ThunderbirdProgramPath, QStringLiteral("Percorso di Thunderbird"))
            .name(&P::Reserved73, QStringLiteral("Calcolatrice"))
            .name(&P::Reserved74, QStringLiteral("Gestore report POS"))
            .name(&P::Reserved75, QStringLiteral("Programma di stampa POS"));
        // The payment types are merged as a list (MergePaymentTypeLists);
        // the reminder letter's lines are one text.
        r.group(&P::ReminderLetterText);
        return r;
    }();
    return rules;
}

// Changes just the fields that `setFields` assigns, without asking anything. `setFields` can be
// called more than once, on different records, when the record is missing at first, so it should
// only assign its own fields and not depend on how often it runs.
bool SaveParameters(const std::function<void(ParameterRecord&)>& setFields, int writePosition,
                    int readBackPosition)
{
    OpenParam();
    bool written = false;
    {
        // Under the record's lock, inside one group: a save made meanwhile
        // elsewhere is either wholly before it or wholly after, and keeps
        // whatever this save leaves alone.
        LoadedRecordPlace place{HandleParam, "1", kParameterArchive, writePosition, 0, QStringLiteral("i parametri")};
        place.tellGone = false;  // never written yet: the first save inserts it
        LoadedRewrite outcome = RewriteStoredRecord<ParameterRecord>(place, setFields, &WriteBufferParam);
        if (outcome == LoadedRewrite::Gone) {
            // The loaded copy with the writer's fields, inserted; a record
            // another workstation stored meanwhile takes only the writer's
            // fields, as above.
            ParameterRecord first = ReadBufferParam;
            setFields(first);
            LoadedRecordNotice notice;
            outcome = loadedrecord::InsertFirstRecordIf<ParameterRecord>(place, first, {}, nullptr, nullptr, notice);
            // AddedMeanwhile means another workstation stored the record between the failed
            // rewrite and this insert, so the rewrite is tried once more, now with a record to
            // work on.
            if (outcome == LoadedRewrite::Written) WriteBufferParam = first;
            else if (outcome == LoadedRewrite::AddedMeanwhile)
                outcome = RewriteStoredRecord<ParameterRecord>(place, setFields, &WriteBufferParam, &notice);
            notice.message.clear();
            notice.tell();
        }
        written = outcome == LoadedRewrite::Written;
    }
    // Done whether or not the write succeeded, so the loaded copy follows what the archive holds
    // and the archive is closed. The result still tells only about the write.
    ReadParametersBack(readBackPosition);
    return written;
}

// Merges three copies: `base` as it was loaded, `mine` with the caller's fields set on it, and the
// record now stored. Here `setFields` runs once, on the copy of `base`. With `loaded` empty, the
// base is ReadBufferParam and the record is inserted.
bool SaveParameters(const std::function<void(ParameterRecord&)>& setFields, int writePosition,
                    int readBackPosition, const std::optional<ParameterRecord>& loaded,
                    const ChangedElsewhereQuestion& ask, bool* kept)
{
    OpenParam();
    const ParameterRecord base = loaded.value_or(ReadBufferParam);
    ParameterRecord mine = base;
    setFields(mine);
    const LoadedRecordPlace place{HandleParam, "1", kParameterArchive, writePosition, 0, QStringLiteral("i parametri")};
    LoadedRecordSave<ParameterRecord> save(base, ParameterRecordRules(), ask);
    // Carries the result of the list merge over to `check`, which has no other way to know that
    // entries were left out. Both lambdas hold references to this local. It starts false, so a
    // save that merges no lists raises no objection.
    bool overflow = false;
    save.mergeLists = [&](ParameterRecord& was, ParameterRecord& window, const ParameterRecord& stored,
                          QStringList& clash) { overflow = MergePaymentTypeLists(was, window, stored, clash); };
    save.check = [&](const ParameterRecord&) -> std::optional<QString> {
        if (!overflow) return std::nullopt;
        return QStringLiteral("I tipi di pagamento (documento) non possono essere più di %1").arg(kDocumentPaymentTypeCount);
    };
    // A first save inserts the record; one stored meanwhile on another
    // workstation is never overwritten whole.
    const LoadedRewrite outcome = loaded ? save.rewrite(place, mine) : save.insert(place, mine);
    const bool written = outcome == LoadedRewrite::Written;
    if (written) WriteBufferParam = mine;
    // Lets the caller tell a record left as another workstation stored it from a write that
    // failed, as both return false. `kept` may be null.
    if (kept) *kept = outcome == LoadedRewrite::Kept || outcome == LoadedRewrite::AddedMeanwhile;
    ReadParametersBack(readBackPosition);
    return written;
}

// Packs three boxes into one number: 1 for purchases, 2 for sales, 3 for both, plus 10 with the
// question. Purchases with the question give 11. The question alone gives 0, so it is not
// remembered without one of the other two.
int DocumentImageCaptureValue(bool purchase, bool sale, bool question)
{
    if (!purchase && !sale)
        return 0;
    const int value = purchase && sale ? 3 : (purchase ? 1 : 2);
    return question ? value + 10 : value;
}

// The reverse of DocumentImageCaptureValue. Values it cannot produce, such as 10, return false and
// leave the three boxes untouched.
bool DocumentImageCaptureBoxes(double value, bool& purchase, bool& sale, bool& question)
{
    const int whole = static_cast<int>(value);
    // The cast drops the fraction, so 2.5 becomes 2, differs from the value and is refused rather
    // than rounded.
    if (whole != value)
        return false;
    switch (whole) {
    case 0: purchase = false; sale = false; question = false; return true;
    case 1: purchase = true; sale = false; question = false; return true;
    case 2: purchase = false; sale = true; question = false; return true;
    case 3: purchase = true; sale = true; question = false; return true;
    case 11: purchase = true; sale = false; question = true; return true;
    case 12: purchase = false; sale = true; question = true; return true;
    case 13: purchase = true; sale = true; question = true; return true;
    default: return false;
    }
}

// Red is in the lowest byte, then green, then blue: 33023 is 255 + 256 * 128, which gives red 255,
// green 128 and blue 0. Anything above the third byte is ignored.
QColor ColorFromParameter(std::int32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The reverse of ColorFromParameter. White gives 16777215, the largest value, well within 32 bits;
// transparency is not kept.
std::int32_t ParameterFromColor(const QColor& colour)
{
    return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

// --- working copies -----------------------------------------------------------

const QStringList& KnownCalculators()
{
    // The order is the preference, as FindProgram stops at the first name it finds.
    static const QStringList names = {
        QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),    QStringLiteral("galculator"),
        QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc"),
    };
    return names;
}

QString FindCalculator()
{
    const QString found = FindProgram(KnownCalculators());
    // Only the file name is kept, so the command is looked up on the search path again when it is
    // used.
    return found.isEmpty() ? QString() : QFileInfo(found).fileName();
}

// Tests only the first word of the command, after splitting it with quotes respected; arguments
// are not looked at. A blank command counts as missing.
bool CommandProgramExists(const QString& command)
{
    const QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty())
        return false;
    const QString& program = parts.first();
    // A name with a slash is a path and is tested as a file; a bare name such as "kcalc" is looked
    // for on the search path.
    if (program.contains(QLatin1Char('/')))
        return IsProgramFile(program);
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool IsProgramFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    // Both tests are needed, since a folder that may be entered also counts as executable. A
    // symbolic link is judged by what it points to.
    return file.isFile() && file.isExecutable();
}

QString NotAProgramMessage(const QString& path)
{
    return QStringLiteral("\"") + path + QStringLiteral("\" non è un programma eseguibile: scegliere un programma.");
}

// The folder may come with or without its final slash: "/srv/dati" and "/srv/dati/" give the same
// path.
QString ServerProgramPath(const QString& dataFolder)
{
    QString path = dataFolder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QString::fromLatin1(kServerProgramFile);
}

QString NotADataFolderMessage(const QString& folder)
{
    return QStringLiteral("\"") + folder +
           QStringLiteral("\" non è una cartella dati del programma: l'archivio delle aziende non c'è o non si "
                          "apre. Scegliere la cartella dati sul server.");
}

const QStringList& KnownSpreadsheetPrograms()
{
    static const QStringList names = {
        QStringLiteral("localc"), QStringLiteral("libreoffice"), QStringLiteral("soffice"),
        QStringLiteral("gnumeric"),
    };
    return names;
}

const QStringList& KnownMailPrograms()
{
    static const QStringList names = {QStringLiteral("thunderbird")};
    return names;
}

// Returns the full path of the first name found on the search path, or an empty string when there
// is none.
QString FindProgram(const QStringList& names)
{
    for (const QString& name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// A stored command wins even when its program is not installed; a blank one falls back to a
// calculator found on this machine. The result is empty when there is none either.
QString CalculatorCommand(const ParameterRecord& record)
{
    const QString command = Text(record.Reserved73).trimmed();
    return command.isEmpty() ? FindCalculator() : command;
}

// Unlike the calculator there is no fallback: a blank field gives an empty command.
QString PosReportManagerCommand(const ParameterRecord& record)
{
    return Text(record.Reserved74).trimmed();
}

QString PosPrintProgramCommand(const ParameterRecord& record)
{
    return Text(record.Reserved75).trimmed();
}

// Copies from the loaded record, so it reflects the last load or read-back and not values still
// being edited. The main window is left to ApplyParametersToMainWindow.
void ApplyParameterWorkingCopies()
{
    const ParameterRecord& p = Parameters();
    CopyParametersToRun(p);
    ShellParameters& shell = CurrentShellParameters();
    shell.CalculatorProgram = CalculatorCommand(p);
    shell.PosReportManagerProgram = PosReportManagerCommand(p);
    PosPrintCommand = PosPrintProgramCommand(p);
    PrintSettings& print = RunPrintSettings();
    // Any stored value other than 1 becomes 0, so the print settings see only these two.
    print.PrintOrientation = p.PrintOrientation == 1 ? 1 : 0;
    // A blank zoom leaves the one already in the print settings instead of emptying it.
    if (!Text(p.PreviewZoom).trimmed().isEmpty())
        print.PreviewZoom = Text(p.PreviewZoom).trimmed();
    // The hooks come last, so they find every working copy above already updated. A hook must not
    // add another hook, because growing the list while it is being walked would invalidate the
    // loop.
    for (const auto& hook : AppliedHooks())
        hook();
}

// Does nothing while there is no main window, so it can be called before the window has been made.
void ApplyParametersToMainWindow()
{
    MDIForm1* main = MDIForm1::Existing();
    if (!main)
        return;
    main->SetBackgroundColor(ColorFromParameter(Parameters().BackgroundColor));
    main->ApplyDisplaySettings();
    main->RefreshCommandStates();
}

// The hook is not run now but at each later ApplyParameterWorkingCopies, in the order added, and
// twice if added twice. An empty function is refused because calling it would throw.
void AddParametersAppliedHook(std::function<void()> hook)
{
    if (hook)
        AppliedHooks().push_back(std::move(hook));
}

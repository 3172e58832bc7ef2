/*
 * Turns one stored document into text rows, replaces the contents of the point-of-sale component's
 * two tables with them and starts the configured print program. SendDocumentToPos drives the
 * sequence: read the document, split the command, lock the counter, build the rows, write them,
 * unlock, launch. BuildPosHandOff does the conversion, and WritePosDatabase runs a short-lived
 * PosDatabase whose steps share one transaction and one error text. The folder functions resolve
 * names under DataFolder and supply both the database path and the parameter string. The launcher
 * and the regional settings sit in function-local statics that the setters replace.
 */
#include "archive/PosHandOff.h"

#include "archive/Archives.h"
#include "archive/Counters.h"
#include "archive/ErrorReport.h"
#include "common/Currency.h"
#include "common/Dates.h"
#include "common/Messages.h"
#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "common/VbFunctions.h"
#include "isam/vmx_shape.h"
#include "platform/WholeFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <cerrno>

QString PosPrintCommand;

namespace {

// Position code of the hand-off's counter lock.
constexpr int kPosLockPosition = 1430;

PosLauncher& Launcher()
{
    // Built on first use, so a setter may run before main. It starts empty, and SendDocumentToPos
    // takes an empty launcher as StartDetached.
    static PosLauncher launcher;
    return launcher;
}

bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    // True says only that the process started; its exit code and output are not followed.
    return QProcess::startDetached(program, arguments, workingFolder);
}

std::optional<QLocale>& RegionalSettingsHook()
{
    static std::optional<QLocale> settings;
    return settings;
}

// "##0.00" and "##0" have no thousands separator: the pictures give the
// Italian decimal comma, which becomes the regional one.
QString Regional(const QString& italian, const QLocale& regional)
{
    QString text = italian;
    return text.replace(QLatin1Char(','), regional.decimalPoint());
}

QString Amount(const Currency& value, const QLocale& regional)
{
    // With a comma locale 1234.5 becomes "1234,50", with a point locale "1234.50".
    return Regional(Format(value, QStringLiteral("##0.00")), regional);
}

QString Quantity(double value, const QLocale& regional)
{
    // The choice between whole and decimal form is made on the rounded text, not on the value: 2.5
    // gives "2,50", while 3 and 2.999 both round to "3,00" and are written "3".
    const QString twoDecimals = Format(value, QStringLiteral("##0.00"));
    if (twoDecimals.endsWith(QLatin1String("00"))) return Format(value, QStringLiteral("##0"));
    return Regional(twoDecimals, regional);
}

// The entry of `folder` named `name` without regard to case; "" when none.
QString FindEntry(const QString& folder, const QString& name, QDir::Filters filters)
{
    const QDir dir(folder);
    // An empty folder must be refused here, because QDir takes an empty path as the current
    // directory and the search would run there.
    if (folder.isEmpty() || !dir.exists()) return QString();
    if (QFileInfo::exists(dir.filePath(name))) return name;
    // The folder's other entries are passed over as they are read (the data
    // folder may hold thousands of other companies' and years' files).
    return FindDoorEntryAnyCase(folder, name, filters.testFlag(QDir::Dirs) ? DoorKind::Folder : DoorKind::File);
}

QString WithSlash(QString folder)
{
    // An empty folder stays empty: adding the slash would turn it into the root directory.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// `name` inside `folder` as it is spelt there, or as given when missing.
QString EntryPath(const QString& folder, const QString& name, QDir::Filters filters)
{
    const QString found = FindEntry(folder, name, filters);
    // The two parts are simply joined, so the folder must already end with a slash, as
    // PosComponentFolder's result does.
    return folder + (found.isEmpty() ? name : found);
}

QString DocumentNumberText(const std::string& stored)
{
    const QString text = QString::fromStdString(stored);
    // Text that is empty or does not begin with a digit is handed off as "0". Otherwise the number
    // is normalised through Val, so "0012" becomes "12".
    if (text.isEmpty() || !text.at(0).isDigit()) return QStringLiteral("0");
    const double value = Val(text);
    if (value == static_cast<double>(static_cast<long long>(value)))
        return QString::number(static_cast<long long>(value));
    // Reached with a fractional number only. QString::number writes a point whatever the regional
    // settings are, so 12.5 stays "12.5".
    return QString::number(value, 'g', 15);
}

}  // namespace

void SetPosLauncher(PosLauncher launcher)
{
    Launcher() = std::move(launcher);
}

QLocale PosRegionalSettings()
{
    // The system locale is asked for at each call, unless one was installed.
    return RegionalSettingsHook() ? *RegionalSettingsHook() : QLocale::system();
}

void SetPosRegionalSettings(std::optional<QLocale> settings)
{
    RegionalSettingsHook() = std::move(settings);
}

PosHandOffData BuildPosHandOff(const DocumentRecord& document, const CompanyRecord& company, const QLocale& regional)
{
    PosHandOffData data;
    PosHeaderRow& h = data.header;
    const QString crlf = QStringLiteral("\r\n");
    h.companyData = QString::fromStdString(company.Name) + crlf + QString::fromStdString(company.Address) + crlf +
                    QString::fromStdString(company.City) + crlf + QString::fromStdString(company.VatNumber);
    h.documentNumber = DocumentNumberText(document.NumberSlot12);
    h.documentDate = ConvertKeyToDate(QString::fromStdString(document.DateSlot12));

    // Every VAT summary row counts, those at rate zero (taxable amount and no
    // VAT) included.
    Currency taxable, vat;
    // Each slot is converted to Currency before it is added, so the sums are not accumulated in
    // double. Taxable amounts 100 and 50 with VAT 22 and 5 give taxable 150, VAT 27 and total 177.
    // The header amounts come from this summary and do not depend on which lines are handed off
    // below.
    for (int i = 0; i < DocumentRecord::kVatSlotCount; ++i) {
        taxable += Currency::FromDouble(document.VatSummaryTaxable[static_cast<std::size_t>(i)]);
        vat += Currency::FromDouble(document.VatSummaryVat[static_cast<std::size_t>(i)]);
    }
    h.total = Amount(taxable + vat, regional);
    h.taxable = Amount(taxable, regional);
    h.vat = Amount(vat, regional);

    // Starts at 1, so element 0 of the line arrays is not handed off. A row without a code is
    // skipped even when it has a description or an amount.
    for (int i = 1; i < DocumentRecord::kLineCount; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (document.LineCodes[n].empty()) continue;
        PosLineRow line;
        line.code = QString::fromStdString(document.LineCodes[n]);
        line.description = QString::fromStdString(document.LineDescriptions[n]);
        line.quantity = Quantity(document.LineQuantities[n], regional);
        line.unitPrice = Amount(Currency::FromDouble(document.LinePrices[n]), regional);
        line.amount = Amount(Currency::FromDouble(document.LineAmounts[n]), regional);
        data.lines.push_back(line);
    }
    return data;
}

namespace {

constexpr const char* kHeaderTable = "DocumentiIntestazione";
constexpr const char* kLinesTable = "DocumentiDettagli";

// One connection to the component's database. Open must succeed before the other steps run. A step
// that fails returns false and leaves its message in m_error, which lets the caller chain steps
// with && and read Error once at the end.
class PosDatabase {
public:
    ~PosDatabase()
    {
        // SQLite usually returns a handle even when opening fails, and that one must be closed
        // too. Closing also rolls back a transaction still open.
        if (m_db) sqlite3_close_v2(m_db);
    }
    bool Open(const QString& path)
    {
        if (!QFile::exists(path)) {
            m_error = QStringLiteral("Archivio del componente POS non trovato: ") + path;
            return false;
        }
        m_path = path;
        // No create flag is passed, so a file that disappears after the existence test gives an
        // error instead of a new empty database. A path that is a symbolic link is refused.
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc != SQLITE_OK) return Fail();
        // Another program's file: running none of the code its schema may
        // carry.
        DefendConnection(m_db);
        // A lock held by another program is waited for up to ten seconds before the statement
        // fails as busy.
        sqlite3_busy_timeout(m_db, 10000);
        return true;
    }
    // Written only when it holds the two tables and nothing else (a trigger
    // could change what is handed off): checked inside the write's
    // transaction, which keeps every other writer out until it ends.
    bool HoldsItsTablesOnly()
    {
        const QString& path = m_path;
        int read = SQLITE_OK;
        const std::string beyond = ObjectsBeyondTables(m_db, {kHeaderTable, kLinesTable}, read);
        // The read status is tested first: an empty result proves nothing when the schema could
        // not be read.
        if (read != SQLITE_OK) return Fail();
        if (!beyond.empty()) {
            m_error = QStringLiteral("L'archivio del componente POS %1 non è valido: contiene %2. Il documento non "
                                     "è stato inviato.")
                          .arg(path, QString::fromStdString(beyond));
            return false;
        }
        return true;
    }
    bool Exec(const char* sql)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail();
    }
    bool Insert(const char* sql, const QStringList& values)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK) return Fail();
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray text = values[i].toUtf8();
            // SQLite numbers parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it copy the
            // bytes, which is needed because the text buffer ends with each pass, before the
            // statement is stepped.
            sqlite3_bind_text(s, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        return rc == SQLITE_DONE || Fail();
    }
    // True when `table` holds exactly `rows`, in the order they were
    // written, each value read back as the text written: a table declared to
    // drop, replace or alter what it is given (a conflict clause, a default,
    // a conversion) does not, and the document is not sent.
    bool HoldsWhatWasWritten(const char* table, const QStringList& columns, const std::vector<QStringList>& rows)
    {
        // Joined, never built by `(i ? QStringLiteral(", ") : QString()) + ...`
        // in a loop over `i`: Clang 19 at -O3 with Qt 6.8 (Debian 13) takes the
        // return of that append for unreachable and crashes in the unwinder.
        QStringList quoted;
        for (const QString& column : columns) quoted.append(QLatin1Char('"') + column + QLatin1Char('"'));
        // The tables were emptied in this same transaction, so rowids grow in insertion order and
        // the n-th row read is compared with rows[n].
        const QString sql = QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid")
                                .arg(quoted.join(QStringLiteral(", ")), QLatin1String(table));
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) return Fail();
        std::size_t n = 0;
        bool same = true;
        int rc;
        // The first difference stops the loop. The test against rows.size() comes before any
        // access to rows[n], so a surplus row counts as a difference and is not compared. A NULL
        // column yields a null pointer and also counts as a difference.
        while (same && (rc = sqlite3_step(s)) == SQLITE_ROW) {
            same = n < rows.size();
            for (int i = 0; same && i < columns.size(); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
                same = text && QString::fromUtf8(text, sqlite3_column_bytes(s, i)) == rows[n][i];
            }
            ++n;
        }
        sqlite3_finalize(s);
        // A loop that ended without a difference may have ended on a read error, which is reported
        // as such. The count is then compared: with two rows written and one found, every
        // comparison succeeded but n is 1, so the table is rejected.
        if (same && rc != SQLITE_DONE) return Fail();
        if (same && n == rows.size()) return true;
        m_error = QStringLiteral("L'archivio del componente POS %1 non è valido: la tabella «%2» non conserva le "
                                 "righe scritte. Il documento non è stato inviato.")
                      .arg(m_path, QLatin1String(table));
        return false;
    }
    void Rollback()
    {
        // The result is ignored: when BEGIN itself failed there is no transaction to undo, and
        // m_error keeps the message of the first failure.
        if (m_db) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    const QString& Error() const { return m_error; }

private:
    // Must be called straight after the failing SQLite call, since the code, the system error and
    // the message describe the connection's latest operation. It returns false so that callers can
    // write "|| Fail()".
    bool Fail()
    {
        // A full disk (or a file past the allowed size) is told as such; the
        // transaction leaves the tables as they were.
        const int system = m_db ? sqlite3_system_errno(m_db) : 0;
        const bool full = m_db && (sqlite3_errcode(m_db) == SQLITE_FULL || system == ENOSPC || system == EFBIG ||
                                   system == EDQUOT);
        m_error = QStringLiteral("Errore nell'archivio del componente POS: ") +
                  (full ? DiskWriteFailure(ENOSPC, m_path)
                        : QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "impossibile aprire il file"));
        return false;
    }
    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_error;
};

}  // namespace

bool WritePosDatabase(const QString& path, const PosHandOffData& data, QString& error)
{
    PosDatabase db;
    // The immediate transaction takes the write lock at once, before the tables are checked, so
    // the check still holds when the rows are written.
    bool ok = db.Open(path) && db.Exec("BEGIN IMMEDIATE") && db.HoldsItsTablesOnly();
    const PosHeaderRow& h = data.header;
    const QStringList headerColumns = {QStringLiteral("Dati azienda"), QStringLiteral("Numero documento"),
                                       QStringLiteral("Data documento"), QStringLiteral("Totale"),
                                       QStringLiteral("Imponibile"), QStringLiteral("Totale imposta")};
    // Values are matched by position: this order must agree with headerColumns, which the
    // read-back uses, and with the column list of the INSERT.
    const QStringList header = {h.companyData, h.documentNumber, h.documentDate, h.total, h.taxable, h.vat};
    ok = ok && db.Exec("DELETE FROM DocumentiIntestazione") &&
         db.Insert("INSERT INTO DocumentiIntestazione (\"Dati azienda\", \"Numero documento\", "
                   "\"Data documento\", \"Totale\", \"Imponibile\", \"Totale imposta\") "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   header) &&
         db.Exec("DELETE FROM DocumentiDettagli");
    const QStringList lineColumns = {QStringLiteral("Codice"), QStringLiteral("Descrizione"),
                                     QString::fromUtf8("Quantità"), QStringLiteral("Prezzo unitario"),
                                     QStringLiteral("Importo")};
    std::vector<QStringList> lines;
    for (const PosLineRow& l : data.lines) lines.push_back({l.code, l.description, l.quantity, l.unitPrice, l.amount});
    // Stops at the first failed insert. A document without coded lines leaves the detail table
    // empty, and the read-back accepts that.
    for (std::size_t i = 0; ok && i < lines.size(); ++i) {
        ok = db.Insert("INSERT INTO DocumentiDettagli (\"Codice\", \"Descrizione\", \"Quantità\", "
                       "\"Prezzo unitario\", \"Importo\") VALUES (?1, ?2, ?3, ?4, ?5)",
                       lines[i]);
    }
    // Read back before the commit: only what was written is sent.
    if (ok)
        ok = db.HoldsWhatWasWritten(kHeaderTable, headerColumns, {header}) &&
             db.HoldsWhatWasWritten(kLinesTable, lineColumns, lines);
    // COMMIT can fail as well, so it goes through the same error path. On success the caller's
    // error text is left untouched.
    if (ok) ok = db.Exec("COMMIT");
    if (!ok) {
        error = db.Error();
        db.Rollback();
    }
    return ok;
}

QString FindPosComponentFolder(const QString& base)
{
    const QString entry = FindEntry(base, QStringLiteral("ComponentePOS"), QDir::Dirs);
    return entry.isEmpty() ? QString() : WithSlash(WithSlash(base) + entry);
}

bool PosDatabaseExists(const QString& base)
{
    const QString folder = FindPosComponentFolder(base);
    // Unlike PosDatabasePath, no default name is put in here: a missing folder or file gives
    // false.
    return !folder.isEmpty() && !FindEntry(folder, QStringLiteral("RPTDATA.MDB"), QDir::Files).isEmpty();
}

QString PosComponentFolder()
{
    const QString found = FindPosComponentFolder(DataFolder);
    // A missing folder still yields a usable path in the standard spelling, so Open can name the
    // expected file in its message.
    return found.isEmpty() ? WithSlash(DataFolder) + QStringLiteral("ComponentePOS/") : found;
}

QString PosDatabasePath()
{
    return EntryPath(PosComponentFolder(), QStringLiteral("RPTDATA.MDB"), QDir::Files);
}

QString PosReportFolder()
{
    return EntryPath(PosComponentFolder(), QStringLiteral("Report"), QDir::Dirs);
}

QString PosParameterString(double layoutChoice)
{
    // Only a value of exactly 1 leaves out the last part. With the component in
    // "/dati/ComponentePOS/", 1 gives "|0 |/dati/ComponentePOS/Report/|Documenti" and 0 adds
    // "|OPOS" at the end.
    return QStringLiteral("|0 |") + PosReportFolder() + QStringLiteral("/") +
           (layoutChoice == 1 ? QStringLiteral("|Documenti") : QStringLiteral("|Documenti|OPOS"));
}

void SendDocumentToPos(const QString& documentKey)
{
    OpenXx();
    std::string key = documentKey.toStdString(), key2, primaryKey;
    const int found = VmxGet(HandleXx, 0, VmxOp::Find, key, key2, primaryKey, ReadBufferXx);
    CloseXx();
    ArchiveStatus = found;
    // Any status other than Ok ends the hand-off without a message; the status stays in
    // ArchiveStatus.
    if (found != VmxStat::Ok) return;

    // Split as a command line: a program path containing spaces needs double quotes, and the words
    // after it become arguments. Blank text gives an empty list.
    const QStringList command = QProcess::splitCommand(PosPrintCommand.trimmed());
    if (command.isEmpty()) {
        QApplication::beep();
        ShowMessage(QStringLiteral("Programma di stampa POS non configurato: impostarlo nei parametri. "
                                   "Il documento non è stato inviato al componente POS."),
                    MsgWarning, QStringLiteral("Errore"));
        return;
    }

    // Document registrations hold the lock on counter "xx": the tables are
    // not rewritten while a document is being registered.
    LockSet locks;
    // Without the lock the hand-off ends before the component's database is touched.
    if (LockCounter(locks, QStringLiteral("xx"), kPosLockPosition) != VmxStat::Ok) return;
    // The company data and, further down, the layout choice come from shared buffers not loaded
    // here, so both must be filled before the call.
    const PosHandOffData data = BuildPosHandOff(ReadBufferXx, ReadBufferDataz, PosRegionalSettings());
    QString error;
    const bool written = WritePosDatabase(PosDatabasePath(), data, error);
    // Released before any message or launch, so that document registrations do not wait while the
    // operator reads a message.
    locks.release();
    if (!written) {
        QApplication::beep();
        ShowMessage(error, MsgWarning, QStringLiteral("Errore"));
        return;
    }

    QStringList arguments = command.mid(1);
    // Passed as one argument after the configured ones, so the spaces inside it do not split it.
    arguments << PosParameterString(ReadBufferParam.PosLayoutChoice);
    const PosLauncher launcher = Launcher() ? Launcher() : PosLauncher(&StartDetached);
    // The rows are already committed at this point: a failed start leaves them in the tables until
    // the next hand-off replaces them.
    if (!launcher(command.first(), arguments, PosComponentFolder())) {
        QApplication::beep();
        ShowMessage(QStringLiteral("Impossibile avviare il programma di stampa POS: ") + command.first(), MsgWarning,
                    QStringLiteral("Errore"));
    }
}

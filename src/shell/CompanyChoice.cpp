#include "shell/CompanyChoice.h"

#include "archive/ArchiveReads.h"
#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "common/DataFolderDoor.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "platform/PlainFiles.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/Password.h"
#include "shell/Registry.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QFile>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kFirstYear = 1990;
constexpr int kLastYear = 2050;

const char kChoiceRevenueAccountMissing[] =
    "Non risulta registrato il conto al quale imputare i ricavi dall'emissione fatture. Vedi "
    "Parametri di gestione. Questo dato è molto importante per l'emissione di documenti.";

std::function<bool()>& PasswordHook()
{
    static std::function<bool()> hook;
    return hook;
}

std::function<void(const QString&, bool)>& NoticeHook()
{
    static std::function<void(const QString&, bool)> hook;
    return hook;
}

}  // namespace

bool AskCompanyPassword()
{
    if (PasswordHook())
        return PasswordHook()();
    return RequestCompanyPassword();
}

void ShowChoiceNotice(const QString& name, bool modal)
{
    if (NoticeHook()) {
        NoticeHook()(name, modal);
        return;
    }
    if (Dispatcher::IsRegistered(name))
        Dispatcher::Open(name);
}

namespace {

// The first item of a marker file; nullopt when the file is missing, empty,
// unreadable or no plain file (a link, a FIFO: all count as missing).
std::optional<QString> MarkerItem(const QString& fileName)
{
    const std::optional<QByteArray> bytes = ReadSmallPlainFile(DataFolder + fileName);
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return FirstItem(text);
}

}  // namespace

bool ArchiveFileOpens(const QString& fileName)
{
    VmxHandle handle = 0;
    if (VmxOpen(EngineName(fileName), 0, 3, handle, ArchivePassword) != VmxStat::Ok)
        return false;
    VmxClose(handle);
    return true;
}

// --- plain steps ----------------------------------------------------------------

namespace {

// A file name with its ASCII letters in lower case: a share whose server
// ignores the case of names opens a file under any of its spellings.
std::string LowerCaseAsciiName(std::string name)
{
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return name;
}

// The data file of the year's archive `ct`: its name in its folder, folded.
std::string YearDataFileName(const QString& year, const QString& code)
{
    const QString path = ArchiveFileNameFor(QStringLiteral("ct"), year, code);
    return LowerCaseAsciiName(
        QFile::encodeName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(".ISD")).toStdString());
}

// The plain files of the folder of the year archives, read in one listing,
// their names folded; nullopt when the folder cannot be listed.
std::optional<std::set<std::string>> ListedDataFiles(const QString& code)
{
    DoorRefusal why;
    const QString path = ArchiveFileNameFor(QStringLiteral("ct"), QString::number(kFirstYear), code);
    const DoorFolder folder = OpenDoorFolder(path.left(path.lastIndexOf(QLatin1Char('/')) + 1), &why);
    std::vector<std::string> names;
    if (!folder.valid() || !DoorListFiles(folder, &names, &why))
        return std::nullopt;
    std::set<std::string> folded;
    for (const std::string& name : names)
        folded.insert(LowerCaseAsciiName(name));
    return folded;
}

}  // namespace

QStringList CompanyYears(const QString& code)
{
    // A year whose data file the folder does not hold as a plain file, under
    // any spelling of its name, has no archive that opens: the folder is
    // listed once, and only the years found there are opened (each still
    // opened, as a damaged or foreign file is no year). Unlisted, every
    // year is tried.
    const std::optional<std::set<std::string>> listed = ListedDataFiles(code);
    QStringList years;
    for (int year = kFirstYear; year <= kLastYear; ++year) {
        const QString text = QString::number(year);
        if (listed && listed->count(YearDataFileName(text, code)) == 0)
            continue;
        if (ArchiveFileOpens(ArchiveFileNameFor(QStringLiteral("ct"), text, code)))
            years << text;
    }
    return years;
}

QString PreselectedYear(const QStringList& years, int calendarYear)
{
    if (years.isEmpty())
        return QString();
    const QString current = QString::number(calendarYear);
    return years.contains(current) ? current : years.last();
}

QString LastCompanyName()
{
    return MarkerItem(QStringLiteral("www")).value_or(QString());
}

int WriteProgramVersion()
{
    WriteBufferPr.Text = kProgramVersion;
    const VmxStatus status = VmxPut(HandlePr, "versione", WriteBufferPr, VmxMode::Store);
    WriteBufferPr.Text.clear();
    return status;
}

bool LookUpRevenueAccount()
{
    const std::string name = ReadBufferParam.RevenueAccountName;
    if (!name.empty()) {
        const ArchiveRead<AccountRecord> read = AccountByName(HandlePc, QString::fromStdString(name));
        ArchiveStatus = read.status;
        if (read.found()) {
            RevenueAccount = QString::fromStdString(read.key);
            return true;
        }
    }
    QApplication::beep();
    ShowMessage(QString::fromUtf8(kChoiceRevenueAccountMissing), MsgWarning, QStringLiteral("Attenzione"));
    RevenueAccount.clear();
    return false;
}

void SetCompanyPasswordHook(std::function<bool()> hook)
{
    PasswordHook() = std::move(hook);
}

void SetStartupNoticeHook(std::function<void(const QString&, bool)> hook)
{
    NoticeHook() = std::move(hook);
}

StartupNotices NoticesToShow()
{
    StartupNotices notices;
    const std::optional<QString> upgrade = MarkerItem(QStringLiteral("sugg8.dat"));
    if (!upgrade) {
        notices.upgrade = true;
        notices.upgradeModal = true;
    } else if (*upgrade != QLatin1String("n")) {
        notices.upgrade = true;
    }
    const std::optional<QString> picture = MarkerItem(QStringLiteral("sugg5y.dat"));
    notices.picture = !picture || *picture != QLatin1String("nn");
    return notices;
}

#include "shell/Startup.h"

#include "common/DataFolderDoor.h"

#include "archive/CompanyUse.h"

#include "archive/Archives.h"
#include "archive/ErrorReport.h"
#include "archive/FileSteps.h"
#include "archive/FolderFormat.h"
#include "archive/LockSet.h"
#include "archive/LoadedRecordRewrite.h"
#include "archive/RestoreJournal.h"
#include "archive/WorkstationBuilds.h"
#include "common/LockWaitWindow.h"
#include "common/Messages.h"
#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "isam/vmx.h"
#include "platform/LiveUpdate.h"
#include "platform/PrintSystem.h"
#include "platform/PlainFiles.h"
#include "platform/EarlierBuildLeftovers.h"
#include "platform/WholeFile.h"
#include "shell/About.h"
#include "shell/CompanyChoiceWindow.h"
#include "shell/DeferredIconStyle.h"
#include "shell/Dispatcher.h"
#include "shell/MainWindow.h"
#include "shell/Beside.h"
#include "shell/Parameters.h"
#include "shell/ShellParameters.h"
#include "shell/ShellPictures.h"
#include "shell/StartTimes.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QSysInfo>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fontconfig/fontconfig.h>

QString ApplicationHelpFile;

namespace {

const char kServerPathMessage[] =
    "Non è possibile proseguire con il programma. Nel caso di utilizzo del programma in rete "
    "verificare il percorso, inserito nei parametri, della directory di Zundo95 sul server e "
    "verificare che sia stata effettuata la condivisione e che il disco rigido del server sia "
    "connesso alla rete.";
const char kLiveUpdateQuestion[] =
    "E' disponibile un aggiornamento del programma. Scaricare l'aggiornamento? (Se si sceglie di "
    "scaricare l'aggiornamento si deve chiudere il programma)";

// Error number shown when "www" cannot be written (path or file access).
constexpr int kFileAccessError = 75;

std::function<void()>& ProgramEndHook()
{
    static std::function<void()> hook;
    return hook;
}

QString& ProgramFolderSetting()
{
    static QString folder;
    return folder;
}

QString StartupFolderWithSlash(QString folder)
{
    if (folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

class HourglassPointer {
public:
    HourglassPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassPointer() { Restore(); }
    void Restore()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};

}  // namespace

// --- ending the program ----------------------------------------------------------

void EndProgramAtOnce()
{
    if (ProgramEndHook()) {
        ProgramEndHook()();
        return;
    }
    WaitWorkBeside();
    std::exit(0);
}

void SetProgramEndHook(std::function<void()> hook)
{
    ProgramEndHook() = std::move(hook);
}

// --- "rr" ---------------------------------------------------------------------------

QString ProgramFolder()
{
    if (!ProgramFolderSetting().isEmpty())
        return ProgramFolderSetting();
    return StartupFolderWithSlash(QCoreApplication::applicationDirPath());
}

void SetProgramFolder(const QString& folder)
{
    ProgramFolderSetting() = folder.isEmpty() ? QString() : StartupFolderWithSlash(folder);
}

QString FirstItem(const QString& text)
{
    // The first line, up to the first carriage return or line feed.
    const auto lineEnd = std::find_if(text.cbegin(), text.cend(),
                                      [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); });
    const QString trimmed = QStringView(text.cbegin(), lineEnd).trimmed().toString();
    if (trimmed.startsWith(QLatin1Char('"'))) {
        const int close = trimmed.indexOf(QLatin1Char('"'), 1);
        return close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    }
    const int comma = trimmed.indexOf(QLatin1Char(','));
    return (comma < 0 ? trimmed : trimmed.left(comma)).trimmed();
}

QString DataFolderFromRr(const QString& programFolder)
{
    const QString folder = StartupFolderWithSlash(programFolder);
    // Only a plain file: a FIFO or a link there must not hold the start.
    const std::optional<QByteArray> bytes = ReadSmallPlainFile(folder + QStringLiteral("rr"));
    if (!bytes)
        return folder;
    const QString item = FirstItem(QString::fromUtf8(*bytes));
    if (item.isEmpty() || item == QLatin1String("mono"))
        return folder;
    return StartupFolderWithSlash(item);
}

QString DataFolderUnreachableText(const QString& folder, int error)
{
    QString why;
    switch (error) {
    case ENOENT: why = QStringLiteral("non esiste, né essa né una cartella del suo percorso"); break;
    case EACCES:
        why = QStringLiteral("questo utente non ha il permesso di attraversare una cartella del suo percorso");
        break;
    case ENOTDIR: why = QStringLiteral("non è una cartella, o non lo è un nome del suo percorso"); break;
    case ELOOP: why = QStringLiteral("il suo percorso passa per troppi collegamenti simbolici (forse un ciclo)"); break;
    case ENAMETOOLONG: why = QStringLiteral("il suo percorso è troppo lungo"); break;
    case EIO:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT:
        why = QStringLiteral("il disco o la condivisione su cui si trova non risponde (errore di sistema %1)").arg(error);
        break;
    default: why = QStringLiteral("errore di sistema %1").arg(error);
    }
    return QStringLiteral("La cartella dei dati «%1» non è raggiungibile: %2. Il programma non può continuare.")
        .arg(QDir::toNativeSeparators(folder), why);
}

QString RealDataFolder(const QString& folder, QString* unreachable)
{
    if (unreachable) unreachable->clear();
    QString shown = folder;
    while (shown.size() > 1 && shown.endsWith(QLatin1Char('/'))) shown.chop(1);
    char* real = ::realpath(QFile::encodeName(folder).constData(), nullptr);
    int error = real ? 0 : errno;
    struct stat st {};
    if (real && ::stat(real, &st) != 0) error = errno;
    else if (real && !S_ISDIR(st.st_mode)) error = ENOTDIR;
    const QString resolved = real ? QFile::decodeName(real) : QString();
    std::free(real);
    if (error != 0) {
        if (unreachable) *unreachable = DataFolderUnreachableText(shown, error);
        return folder;
    }
    return StartupFolderWithSlash(resolved);
}

bool WriteRrFile(const QString& programFolder, const QString& item, QString* reason)
{
    const QString failed =
        SaveWholeFile(StartupFolderWithSlash(programFolder) + QStringLiteral("rr"), '"' + item.toUtf8() + "\"\r\n");
    if (reason)
        *reason = failed;
    return failed.isEmpty();
}

// --- steps -----------------------------------------------------------------------------

void CreateDataFolders()
{
    // Through the door: a link under a name is refused, never followed; a
    // folder made in a group's folder is the group's.
    for (const char* name : {"Temp", "Immagini", "ImmaginiModuli", "ImmaginiArticoli", "Spesometro"})
        MakeDoorFolder(DataFolder + QLatin1String(name), nullptr);
}

namespace {

// The name of the user this process runs as.
QString ThisUserName()
{
    if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_name) return QString::fromLocal8Bit(user->pw_name);
    return QString::number(::geteuid());
}

// Whether this process may do `mode` on `path` with its effective rights
// (those the opening of the archive has).
bool MayAccess(const QString& path, int mode)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

}  // namespace

QString MissingWriteRights(const QString& dataFolder, const QString& fileBase, const QString& archiveName)
{
    const QString folder = QDir::toNativeSeparators(dataFolder);
    const QString need = QStringLiteral("Gli archivi si aprono anche in scrittura: chiedere all'amministratore del "
                                        "sistema di dare a questo utente il permesso di scrittura nella cartella dei "
                                        "dati %1 e sui suoi archivi.")
                             .arg(folder);
    if (!MayAccess(dataFolder, W_OK | X_OK))
        return QStringLiteral("L'utente %1 non ha il permesso di scrivere nella cartella dei dati %2.\n")
                   .arg(ThisUserName(), folder) +
               need;
    QStringList files;
    for (const char* end : {".ISD", ".ISM", ".ISF"}) {
        const QString file = dataFolder + fileBase + QLatin1String(end);
        if (QFileInfo::exists(file) && !MayAccess(file, W_OK)) files << QDir::toNativeSeparators(file);
    }
    if (files.isEmpty()) return {};
    return QStringLiteral("L'utente %1 non ha il permesso di scrivere nell'archivio %2 (file %3).\n")
               .arg(ThisUserName(), archiveName, files.join(QStringLiteral(", "))) +
           need;
}

bool ApplyFirstStartDefaults(ParameterRecord& record)
{
    if (record.ParametersInitialised != 0)
        return false;
    record.ParametersInitialised = 1;
    record.ShowToolbar = 1;
    record.ShowBackgroundImage = 1;
    record.WindowBackgroundStyle = 1;
    if (QString::fromStdString(record.Reserved73).trimmed().isEmpty())
        record.Reserved73 = FindCalculator().toStdString();
    return true;
}

void CopyParametersToRun(const ParameterRecord& record)
{
    PrintFontName = QString::fromStdString(record.PrintFont);
    PrintFontSize = record.PrintPointSize;
    PrintRowsPerPage = record.PrintPageRows;
    LeftMarginText = QString::number(record.PrintLeftMargin) + QStringLiteral("mm");
    TopMarginText = QString::number(record.PrintTopMargin) + QStringLiteral("mm");
    WindowBackgroundStyle = static_cast<int>(record.WindowBackgroundStyle);
    ExcelProgramPath = QString::fromStdString(record.ExcelProgramPath);
    DocumentImageCapture = static_cast<int>(record.DocumentImageCapture);

    ShellParameters& shell = CurrentShellParameters();
    shell.AlternativeVatSettlement = record.AlternativeVatSettlement;
    shell.NotesWindowStyle = record.NotesWindowStyle;
    shell.ShowToolbar = record.ShowToolbar;
    shell.ShowStatusBar = record.ShowStatusBar;
    shell.ShowBackgroundImage = record.ShowBackgroundImage;
    shell.ScreenSaverLock = static_cast<int>(record.ScreenSaverLock);
    shell.ScreenSaverProgram = QString::fromStdString(record.ScreenSaverProgram);
}

namespace {

// The font prints fall back on.
const QString& DefaultPrintFont()
{
    static const QString courier = QStringLiteral("Courier New");
    return courier;
}

}  // namespace

PrintFontChoice ChoosePrintFont(const QString& parameterFont,
                                const std::function<bool(const QString&)>& printerHasFont)
{
    const QString& courier = DefaultPrintFont();
    if (!parameterFont.isEmpty() && printerHasFont(parameterFont))
        return {parameterFont, false};
    if (printerHasFont(courier))
        return {courier, false};
    return {parameterFont, true};
}

bool PrinterAvailable()
{
    StartMark("printer check begun");
    // The PDF writer is a printer that is always there; it is asked first
    // because the print system's server need not be waited for at start-up.
    {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QPdfWriter writer(&sink);
        QPainter painter;
        if (painter.begin(&writer)) {
            painter.end();
            StartMark("printer check done");
            return true;
        }
    }
    return !ReadPrintQueues().queues.empty();
}

namespace {

StartedBeside<bool>& PrinterCheck()
{
    static StartedBeside<bool> check;
    return check;
}

// Whether "Courier New" can be printed with, asked beside the start: the
// font configuration's answer costs a millisecond of the window's thread.
StartedBeside<bool>& DefaultPrintFontCheck()
{
    static StartedBeside<bool> check;
    return check;
}

bool DefaultPrintFontPrintable()
{
    return PrinterHasFont(DefaultPrintFont());
}

}  // namespace

void CheckPrinterBeside()
{
    PrinterCheck().Start(PrinterAvailable);
    DefaultPrintFontCheck().Start([] {
        // Fontconfig's configuration is read first, by its own start.
        WaitFontsBeside();
        return DefaultPrintFontPrintable();
    });
}

bool PrinterHasFontCheckedBeside(const QString& family)
{
    if (family == DefaultPrintFont())
        return DefaultPrintFontCheck().Take(DefaultPrintFontPrintable);
    return PrinterHasFont(family);
}

bool PrinterCheckedBeside()
{
    return PrinterCheck().Take(PrinterAvailable);
}

bool PrinterHasFont(const QString& family)
{
    if (family.trimmed().isEmpty())
        return false;
    if (QFontDatabase::hasFamily(family))
        return true;
    // Not installed under that name: ask the font configuration. It binds a
    // metric-compatible alias configured for the name ("Courier New" to
    // Liberation Mono) as firmly as the name itself, while the generic
    // families every name falls back on are bound weakly. The name can be
    // printed with when the font it matches is one of the firmly bound ones.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    QStringList firm;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type == FcTypeString && binding != FcValueBindingWeak)
            firm << QString::fromUtf8(reinterpret_cast<const char*>(value.u.s));
    }
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    FcChar8* matched = nullptr;
    for (int i = 0; match && !found && FcPatternGetString(match, FC_FAMILY, i, &matched) == FcResultMatch; ++i)
        found = firm.contains(QString::fromUtf8(reinterpret_cast<const char*>(matched)), Qt::CaseInsensitive);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

StartupHooks& CurrentStartupHooks()
{
    static StartupHooks hooks;
    return hooks;
}

// --- splash -----------------------------------------------------------------------

namespace {

const QSize kSplashSize(480, 300);

// The splash's picture, painted on any thread into `canvas` (the splash's
// size): the main window's background with the product's name in the
// middle, its letters in points at the screen's resolution (`dpiX`, `dpiY`)
// as on a picture made for the screen.
QImage SplashImage(QImage canvas, int dpiX, int dpiY)
{
    StartMark("splash picture begun");
    // The first text the start draws.
    WaitFontsBeside();
    QImage picture = MainBackgroundImage(std::move(canvas));
    StartMark("splash background painted");
    const double inchesPerMetre = 1 / 0.0254;
    picture.setDotsPerMeterX(qRound(dpiX * inchesPerMetre));
    picture.setDotsPerMeterY(qRound(dpiY * inchesPerMetre));
    QPainter painter(&picture);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Zundo 8"));
    painter.end();
    StartMark("splash picture painted");
    return picture;
}

StartedBeside<QImage>& SplashBeside()
{
    static StartedBeside<QImage> beside;
    return beside;
}

Beside<QImage>::Work SplashPainter()
{
    const QPixmap screenPicture(1, 1);
    return [dpiX = screenPicture.logicalDpiX(), dpiY = screenPicture.logicalDpiY()] {
        return SplashImage(QImage(kSplashSize, ScreenPictureFormat()), dpiX, dpiY);
    };
}

// The splash: its picture when there is one, else the picture's sky alone,
// which it paints at once, without the fonts the product's name needs.
class SplashWindow : public QWidget {
public:
    SplashWindow() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("Splash"));
        setAttribute(Qt::WA_DeleteOnClose);
        resize(kSplashSize);
        StartMark("splash window");
        // Painted beside: taken when the pool has done it, else given when
        // it has (the start goes on meanwhile). Not begun beside: painted
        // here.
        std::optional<QImage> image = SplashBeside().Started() ? SplashBeside().TakeIfDone()
                                                               : std::optional<QImage>(SplashPainter()());
        StartMark(image ? "splash picture taken" : "splash picture under way");
        if (image)
            m_picture = QPixmap::fromImage(std::move(*image));
        // The picture, or the sky, covers the whole window.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setPicture(QImage image)
    {
        m_picture = QPixmap::fromImage(std::move(image));
        update();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // In the middle of the screen, with its own picture.
        FirstShow(this, m_shownOnce, false);
        QWidget::showEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        event->accept();
        close();
    }
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        if (m_picture.isNull()) {
            // In bands of a few lines: a taller fill the toolkit splits over
            // threads of its own, which the start would wait for as they
            // are made.
            const QLinearGradient sky = MainBackgroundSky(kSplashSize);
            constexpr int kBand = 48;
            for (const QRect& exposed : event->region())
                for (int top = exposed.top(); top <= exposed.bottom(); top += kBand)
                    painter.fillRect(QRect(exposed.left(), top, exposed.width(), qMin(kBand, exposed.bottom() + 1 - top)),
                                     sky);
            return;
        }
        for (const QRect& exposed : event->region())
            painter.drawPixmap(exposed.topLeft(), m_picture, exposed);
    }

private:
    bool m_shownOnce = false;
    QPixmap m_picture;
};

// The splash standing, if any.
QPointer<SplashWindow>& StandingSplash()
{
    static QPointer<SplashWindow> splash;
    return splash;
}

// On the window thread, once the pool has painted the splash's picture:
// the splash standing shows it (the picture is let go when none stands).
void GiveSplashPicture()
{
    std::optional<QImage> image = SplashBeside().TakeIfDone();
    if (image && StandingSplash())
        StandingSplash()->setPicture(std::move(*image));
}

}  // namespace

void PaintSplashBeside()
{
    // The pool's thread hands the picture over by starting a timer of the
    // window thread, made here with its connection: the call it queues is
    // made of Qt's own pieces, none of this thread's. The timer lives as
    // long as the application, which waits for the pool before it goes.
    static QPointer<QTimer> courier;
    QCoreApplication* application = QCoreApplication::instance();
    if (application && !courier) {
        courier = new QTimer(application);
        courier->setSingleShot(true);
        courier->setInterval(0);
        QObject::connect(courier.data(), &QTimer::timeout, &GiveSplashPicture);
    }
    QTimer* const handOver = courier.data();
    SplashBeside().Start(SplashPainter(), [handOver] {
        if (handOver)
            QMetaObject::invokeMethod(handOver, "start", Qt::QueuedConnection);
    });
}

QWidget* ShowSplash()
{
    StartMark("splash asked");
    auto* splash = new SplashWindow;
    StandingSplash() = splash;
    StartMark("splash built");
    splash->show();
    StartMark("splash show");
    QCoreApplication::processEvents();
    return splash;
}

// --- the load ---------------------------------------------------------------------

namespace {

// Whether the backup window opens after the company choice: the operator
// asked for it when the folder moved to this version's format.
bool& BackupAfterFormatMove()
{
    static bool asked = false;
    return asked;
}

// The folder's format looked at as the program enters it: false when the
// program may not use the folder (a newer format, a format file that does
// not read; told, the program ended).
bool FolderFormatAllowed(HourglassPointer& hourglass)
{
    const FolderFormatLook look = LookAtFolderFormat(FolderHoldsRegistry(), QString::fromLatin1(kProgramVersion));
    if (look.step != FolderFormatLook::Refused) return true;
    hourglass.Restore();
    LeaveInstallation();
    ShowMessage(look.message, MsgStop, QStringLiteral("Errore"));
    EndProgramAtOnce();
    return false;
}

// Once the registry opened: a folder written by an earlier version moves
// to this one's format, told first with the backup offered; a new one is
// marked. False when the move cannot be recorded (told, the program ended).
bool MoveFolderFormat(HourglassPointer& hourglass)
{
    const QString version = QString::fromLatin1(kProgramVersion);
    const FolderFormatLook look = LookAtFolderFormat(FolderHoldsRegistry(), version);
    if (look.step == FolderFormatLook::Current) return true;
    if (look.step == FolderFormatLook::Refused) return FolderFormatAllowed(hourglass);
    if (look.step == FolderFormatLook::Move) {
        hourglass.Restore();
        BackupAfterFormatMove() =
            ShowMessage(look.message, MsgQuestionYesNo, QStringLiteral("Attenzione")) == MsgYes;
    }
    const QString failed = WriteFolderFormat(version);
    if (failed.isEmpty() || look.step != FolderFormatLook::Move) return true;
    hourglass.Restore();
    LeaveInstallation();
    ShowMessage(QStringLiteral("Il formato della cartella dei dati non è stato registrato: %1. Il programma termina "
                               "senza usare la cartella.")
                    .arg(failed),
                MsgStop, QStringLiteral("Errore"));
    EndProgramAtOnce();
    return false;
}

}  // namespace

bool LoadMainWindow(MDIForm1& main, QWidget* splash)
{
    QPointer<QWidget> splashGuard(splash);
    main.SetExitSteps(RunExitSteps);
    StartupHooks& hooks = CurrentStartupHooks();

    // Found once, wherever it is mounted or linked: the door and the engine
    // work beneath its real path, where no link stands.
    QString unreachable;
    DataFolder = RealDataFolder(DataFolderFromRr(ProgramFolder()), &unreachable);
    if (!unreachable.isEmpty()) {
        ShowMessage(unreachable, MsgStop, QStringLiteral("Errore"));
        EndProgramAtOnce();
        return false;
    }
    HourglassPointer hourglass;
    Today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    ApplicationHelpFile = ProgramFolder() + QStringLiteral("zundo95.chm");
    LireEuroRate = 1936.27;

    // This workstation tells the others it runs on the data folder; while an
    // operation on the whole installation runs elsewhere it may not start.
    // A lock file it may not use is told once the registry opened: a folder
    // this user may not write is told by the registry's own check first.
    // Its presence tells its name and version; a workstation of another
    // version of the program on the folder refuses its entry at once.
    bool installationBusy = false;
    SetWorkstationBuild(QSysInfo::machineHostName(), QString::fromLatin1(kProgramVersion));
    const QString notEntered = EnterInstallation(&installationBusy);
    if (installationBusy) {
        hourglass.Restore();
        ShowMessage(notEntered, MsgStop, QStringLiteral("Errore"));
        EndProgramAtOnce();
        return false;
    }
    // The format the folder is written in: a newer one refused before
    // anything in it is touched.
    if (notEntered.isEmpty() && !FolderFormatAllowed(hourglass)) return false;

    // A restore a crash interrupted is finished before any archive opens;
    // the operator is told once the registry names its companies. One that
    // must wait for other workstations is told at the choice of its company.
    StartMark("installation entered");
    const RestoreSettling settling = FinishInterruptedRestore();
    // The copies a backup (or a duplicate, a chart copy) killed meanwhile
    // left in the temporary folder.
    RemoveWorkCopyLeftovers();

    StartMark("restore settled");
    // The registry: without it the program cannot go on.
    ArchiveStatus = VmxOpen(EngineName(DataFolder + QStringLiteral("dataz")), 0, 3, HandleDataz,
                            ArchivePassword);
    // A folder whose file system refuses the locks (a share whose lock
    // service is down) is told at once, naming it, before any wait: the
    // workstations could not take turns on it.
    if (ArchiveStatus == VmxStat::LocksRefused) {
        hourglass.Restore();
        ShowMessage(LocksRefusedText(QStringLiteral("il programma non può continuare")), MsgStop,
                    QStringLiteral("Errore"));
        EndProgramAtOnce();
        return false;
    }
    if (ArchiveStatus != 0) {
        // A workstation that may read the data but not write them is told
        // so in words, once: the archive report and the server-path message
        // would only repeat the same cause. The failure is still logged,
        // where this user may write the log. A registry that is not there
        // has a cause of its own: its messages follow that one.
        const QString rights = MissingWriteRights(DataFolder, QStringLiteral("dataz"),
                                                  ArchiveNameOf(CompanyRecord::kArchiveNumber));
        hourglass.Restore();
        if (!rights.isEmpty()) {
            ShowMessage(rights, MsgStop, QStringLiteral("Errore"));
            if (ArchiveStatus != VmxStat::FileMissing) {
                LogMessage =
                    ArchiveErrorLogLine(ArchiveStatus, ArchiveOp::Open, CompanyRecord::kArchiveNumber, 113);
                AppendToLog();
                EndProgramAtOnce();
                return false;
            }
        }
    }
    ReportArchiveError(ArchiveOp::Open, CompanyRecord::kArchiveNumber, 113);
    if (ArchiveStatus != 0) {
        hourglass.Restore();
        ShowMessage(QString::fromUtf8(kServerPathMessage), MsgStop, QString());
        EndProgramAtOnce();
        return false;
    }
    if (!notEntered.isEmpty()) {
        VmxClose(HandleDataz);
        HandleDataz = 0;
        hourglass.Restore();
        ShowMessage(notEntered, MsgStop, QStringLiteral("Errore"));
        EndProgramAtOnce();
        return false;
    }
    // The registry open: a folder of an earlier version is moved to this
    // one's format, a backup offered first, and what saves of an earlier
    // version, killed, left beside the archives is settled.
    if (!MoveFolderFormat(hourglass)) {
        VmxClose(HandleDataz);
        HandleDataz = 0;
        return false;
    }
    SettleEarlierBuildLeftovers(DataFolder);
    // A work folder set aside for want of a journal that reads is told too.
    if (settling.Changed() || settling.outcome == RestoreSettling::Outcome::Failed) {
        hourglass.Restore();
        const bool failed = settling.outcome == RestoreSettling::Outcome::Failed;
        ShowMessage(RestoreSettlingMessage(settling), failed ? MsgWarning : MsgInformation,
                    failed ? QStringLiteral("Attenzione") : QString());
    }
    ArchiveStatus = VmxOpen(EngineName(DataFolder + QStringLiteral("civa")), 0, 3, HandleCiva,
                            ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, VatCodeRecord::kArchiveNumber, 112);

    StartMark("registry open");
    // The parameters, with the first-start defaults.
    ArchiveStatus = VmxOpen(EngineName(DataFolder + QStringLiteral("param")), 0, 3, HandleParam,
                            ArchivePassword);
    ReportArchiveError(ArchiveOp::Open, ParameterRecord::kArchiveNumber, 109);
    {
        std::string key = "1", key2, primary;
        ArchiveStatus = VmxGet(HandleParam, 0, VmxOp::Find, key, key2, primary, ReadBufferParam);
        ReportArchiveError(ArchiveOp::Read, ParameterRecord::kArchiveNumber, 110);
    }
    if (ApplyFirstStartDefaults(ReadBufferParam)) {
        // The defaults go over the record as stored now, under its lock (a
        // record another workstation initialised or saved meanwhile keeps
        // what it holds); a record not there yet is inserted, never written
        // over one stored meanwhile.
        CopyReadToWriteParam();
        LoadedRecordPlace place{HandleParam, "1", ParameterRecord::kArchiveNumber, 13119, 0,
                                QStringLiteral("i parametri")};
        place.tellGone = false;
        const auto defaults = [](ParameterRecord& stored) { ApplyFirstStartDefaults(stored); };
        LoadedRecordNotice notice;
        LoadedRewrite outcome = RewriteStoredRecord<ParameterRecord>(place, defaults, &WriteBufferParam, &notice);
        if (outcome == LoadedRewrite::Gone) {
            outcome = loadedrecord::InsertFirstRecordIf<ParameterRecord>(place, ReadBufferParam, {}, nullptr, nullptr,
                                                                         notice);
            if (outcome == LoadedRewrite::AddedMeanwhile)
                RewriteStoredRecord<ParameterRecord>(place, defaults, &WriteBufferParam, &notice);
        }
        notice.message.clear();
        notice.tell();
        std::string key = "1", key2, primary;
        ArchiveStatus = VmxGet(HandleParam, 0, VmxOp::Find, key, key2, primary, ReadBufferParam);
        ReportArchiveError(ArchiveOp::Read, ParameterRecord::kArchiveNumber, 13129);
    }
    ArchiveStatus = VmxClose(HandleParam);
    ReportArchiveError(ArchiveOp::Close, ParameterRecord::kArchiveNumber, 111);

    StartMark("parameters read");
    CreateDataFolders();
    EuroMode = 1;
    MonthNames = {QStringLiteral("Gennaio"), QStringLiteral("Febbraio"), QStringLiteral("Marzo"),
                  QStringLiteral("Aprile"), QStringLiteral("Maggio"), QStringLiteral("Giugno"),
                  QStringLiteral("Luglio"), QStringLiteral("Agosto"), QStringLiteral("Settembre"),
                  QStringLiteral("Ottobre"), QStringLiteral("Novembre"), QStringLiteral("Dicembre")};
    AccountToOpen.clear();

    // The print font check: prints need a printer to ask for its fonts.
    const bool printer = hooks.printerAvailable ? hooks.printerAvailable() : PrinterCheckedBeside();
    if (!printer) {
        hourglass.Restore();
        ShowMessage(QStringLiteral("Stampante non collegata"), MsgStop, QString());
        EndProgramAtOnce();
        return false;
    }
    StartMark("printer checked");
    const PrintFontChoice font =
        ChoosePrintFont(QString::fromStdString(ReadBufferParam.PrintFont),
                        hooks.printerHasFont ? hooks.printerHasFont : PrinterHasFontCheckedBeside);

    // The working copies of the parameters (display, print settings...),
    // with the print font the check chose; the stored PrintFont is kept.
    {
        const std::string storedFont = ReadBufferParam.PrintFont;
        ReadBufferParam.PrintFont = font.fontName.toStdString();
        ApplyParameterWorkingCopies();
        ReadBufferParam.PrintFont = storedFont;
    }
    StartMark("print font chosen");
    main.ApplyWindowBackgroundStyle(WindowBackgroundStyle);
    ApplyParametersToMainWindow();
    if (font.warn)
        ShowMessage(QStringLiteral("Prima di effettuare una stampa selezionare il carattere di stampa"),
                    MsgInformation, QStringLiteral("ATTENZIONE"));

    StartMark("parameters applied");
    hourglass.Restore();
    UserName = QStringLiteral("amministratore");
    // Fitted before it shows, with the frame where the platform tells it
    // that early (the window is not laid out, and its background picture
    // not made, at a size it then leaves), and again once shown, with the
    // frame the desktop gave it.
    main.FitToScreen();
    main.show();
    main.FitToScreen();
    if (splashGuard)
        splashGuard->close();

    StartMark("main window shown");
    // Live update.
    if (LiveUpdateCheck(0, 0, QString::fromLatin1(kLiveUpdateProductCode), ProductTitle(), ProgramFolder()) == 1 &&
        ShowMessage(QString::fromUtf8(kLiveUpdateQuestion), MsgQuestionYesNo, QString()) == MsgYes)
        LiveUpdateCheck(1, -1, QString::fromLatin1(kLiveUpdateProductCode), ProductTitle(), ProgramFolder());

    StartMark("live update checked");
    // The company and year choice; closing it without a choice has ended
    // the program.
    const bool chosen = hooks.companyChoice ? hooks.companyChoice() : ShowCompanyChoice();
    StartMark("company chosen");
    if (!chosen)
        return false;
    // The choice and its notices were windows of their own: the keys go to
    // the main window again, whatever got the focus when they closed.
    main.activateWindow();

    if (std::exchange(BackupAfterFormatMove(), false) && Dispatcher::IsRegistered(QStringLiteral("v16")))
        Dispatcher::OpenWithoutGuard(QStringLiteral("v16"));
    if (ReadBufferParam.ShowAgendaAtStart == 1 && Dispatcher::IsRegistered(QStringLiteral("v1"))) {
        HourglassPointer agendaHourglass;
        Dispatcher::Open(QStringLiteral("v1"));
    }
    return true;
}

// --- exit ----------------------------------------------------------------------------

BackupReminder EvaluateBackupReminder(const std::optional<QString>& bkContent, const QString& today,
                                      int reminderDays, QString* lastBackup)
{
    if (!bkContent)
        return BackupReminder::Never;
    const QString item = FirstItem(*bkContent);
    const QDate last = QDate::fromString(item, QStringLiteral("d/M/yyyy"));
    const QDate now = QDate::fromString(today, QStringLiteral("d/M/yyyy"));
    if (!last.isValid() || !now.isValid())
        return BackupReminder::Never;
    if (lastBackup)
        *lastBackup = item;
    return last.daysTo(now) >= reminderDays ? BackupReminder::Dated : BackupReminder::None;
}

void RemindBackupAtExit()
{
    BackupChosenAtExit = 0;
    std::optional<QString> content;
    if (const std::optional<QByteArray> bytes =
            ReadSmallPlainFile(DataFolder + WorkingYear + CompanyCode + QStringLiteral("BK.DAT")))
        content = QString::fromUtf8(*bytes);
    QString lastBackup;
    const BackupReminder reminder =
        EvaluateBackupReminder(content, Today, ReadBufferParam.BackupReminderDays, &lastBackup);
    if (reminder == BackupReminder::None)
        return;

    if (MDIForm1* main = MDIForm1::Existing())
        main->showMaximized();
    QCoreApplication::processEvents();
    const QString question =
        reminder == BackupReminder::Dated
            ? QStringLiteral("L'ultimo backup degli archivi è stato effettuato il ") + lastBackup +
                  QStringLiteral(". Effettuarlo ora?")
            : QStringLiteral("Il backup degli archivi non è stato mai effettuato.") +
                  QStringLiteral(" Effettuarlo ora?");
    if (ShowMessage(question, MsgQuestionYesNo, QStringLiteral("Attenzione")) == MsgYes) {
        BackupChosenAtExit = 1;
        if (Dispatcher::IsRegistered(QStringLiteral("v16")))
            Dispatcher::OpenWithoutGuard(QStringLiteral("v16"));
        return;
    }
    if (reminder == BackupReminder::Dated)
        LogExitWithoutBackup();
}

bool CloseDown()
{
    HourglassPointer hourglass;
    ArchiveStatus = VmxClose(HandleDataz);
    ReportArchiveError(ArchiveOp::Close, CompanyRecord::kArchiveNumber, 85);
    ArchiveStatus = VmxClose(HandleCiva);
    ReportArchiveError(ArchiveOp::Close, VatCodeRecord::kArchiveNumber, 86);
    ArchiveStatus = VmxClose(HandleCt);
    ReportArchiveError(ArchiveOp::Close, YearStatusRecord::kArchiveNumber, 87);
    ArchiveStatus = VmxClose(HandlePc);
    ReportArchiveError(ArchiveOp::Close, AccountRecord::kArchiveNumber, 88);
    ArchiveStatus = VmxClose(HandlePr);
    ReportArchiveError(ArchiveOp::Close, CounterRecord::kArchiveNumber, 89);
    // The log entries that met the log's turn held elsewhere: written now,
    // waited for a few seconds at most, else told.
    WriteKeptLogEntriesAtEnd();
    LeaveCompany();
    LeaveInstallation();

    return SaveWholeFile(DataFolder + QStringLiteral("www"), QByteArray::fromStdString(ReadBufferDataz.Name) + "\r\n")
        .isEmpty();
}

bool RunExitSteps()
{
    RemindBackupAtExit();
    if (BackupChosenAtExit == 1)
        return false;
    if (!CloseDown()) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ShowMessage(LoadFailureText(kFileAccessError), MsgStop, QString());
    }
    return true;
}

LockWaitHookScope::LockWaitHookScope()
{
    VmxSetWaitHook([](const VmxWaitTick& tick) {
        if (tick.ended) {
            LockWaitEnded();
            return true;
        }
        if (tick.engineBusy)
            return LockWaitTick(tick.elapsedMs,
                                QStringLiteral("In attesa: ") + EngineBusyWaitText(tick.busyArchive, tick.elapsedMs));
        return LockWaitTick(tick.elapsedMs);
    });
    // A save's wait for another workstation's turn on a file is a wait
    // like any other: the same window, the same "Annulla".
    SetWholeFileWaitHook([](int elapsedMs, bool ended, const QString& waitedFor) {
        if (ended) {
            LockWaitEnded();
            return true;
        }
        return LockWaitTick(elapsedMs, waitedFor.isEmpty() ? QString() : QStringLiteral("In attesa: ") + waitedFor);
    });
}

LockWaitHookScope::~LockWaitHookScope()
{
    VmxSetWaitHook(nullptr);
    SetWholeFileWaitHook({});
}

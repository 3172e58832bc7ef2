/*
 * Builds three dialogs in code and carries out what their clicks ask for. Small helpers make the
 * labels, pictures, text boxes and OK buttons, and each constructor lays them out and wires them
 * up. Picture clicks arrive through an event filter, which starts the help, a mail, the update or
 * the web page and leaves the dialog open. The two notices close through their own confirm step,
 * which records the "do not show again" choice on disk, where the start-up check in
 * CompanyChoice.cpp reads it back.
 */
#include "common/VbFunctions.h"
#include "shell/AboutWindows.h"

#include "common/RunState.h"
#include "common/WindowSupport.h"
#include "platform/LiveUpdate.h"
#include "shell/MainWindow.h"
#include "shell/PosComponent.h"
#include "shell/ShellPictures.h"
#include "shell/Startup.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <string>

namespace {

// Holds accented letters, so it must reach the widget through QString::fromUtf8, as ReadOnlyText
// does; read as Latin-1, "è" would come out as two characters.
const char kLegalNotice[] =
    "Zundo 8 è concesso in licenza d'uso: il programma resta di proprietà del produttore ed è "
    "protetto dalle leggi sul diritto d'autore. È vietato copiarlo, modificarlo o cederlo a terzi "
    "se non nei limiti della licenza.\r\n\r\n"
    "Il programma è fornito così com'è. Il produttore non risponde di danni diretti o indiretti "
    "derivanti dall'uso o dal mancato uso del programma, né di errori nei dati inseriti. "
    "L'utente è tenuto a verificare i risultati delle elaborazioni, in particolare quelli di "
    "rilevanza fiscale, e a conservare regolarmente copie di sicurezza degli archivi.";

const char kUpgradeNotice[] =
    "È disponibile il nuovo modulo di stampa delle ricevute fiscali per le stampanti fiscali "
    "che seguono lo standard OPOS.\r\n\r\n"
    "Il modulo funziona nella finestra di emissione documenti, quando si sceglie il documento "
    "corrispettivo (ricevuta fiscale), e nella finestra \"Documento scarico "
    "interno/corrispettivo ric.fiscale\", dopo aver impostato l'opzione \"Stampa ricevuta fiscale "
    "su stampante POS\" nella scheda Stampante dei parametri di gestione.";

// `name` is read as Latin-1 and must stay plain ASCII, while `text` is UTF-8. The text is copied
// into the label, so a caller may pass a temporary buffer. The parent owns the label.
QLabel* Label(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A QLabel has no clicked signal: the hand cursor only hints at the action, and the dialog must
// install its event filter on the label for a click to do anything.
QLabel* Picture(QWidget* parent, const char* name, const QString& glyph, const QColor& colour)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(ToolbarIcon(glyph, colour).pixmap(48, 48));
    label->setCursor(Qt::PointingHandCursor);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPlainTextEdit* ReadOnlyText(QWidget* parent, const char* text)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QStringLiteral("Text1"));
    box->setReadOnly(true);
    box->setPlainText(QString::fromUtf8(text));
    return box;
}

// The type is tested first because the cast to QMouseEvent holds only for mouse events; the short
// circuit keeps other events away from it. Acting on the release gives one action per click.
bool IsLeftClick(QEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// Being the default button, it also answers Enter. The click is left unconnected here because
// ABOUT simply accepts, while the notices must run their confirm step first.
QPushButton* OkButton(QWidget* parent)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), parent);
    ok->setObjectName(QStringLiteral("command1"));
    ok->setDefault(true);
    return ok;
}

}  // namespace

// --- ABOUT ----------------------------------------------------------------------------

ABOUT::ABOUT(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ABOUT"));
    setWindowTitle(AboutCaption());
    // Set here for the about box alone; the notices leave their modality to whoever shows them.
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label1 = Label(this, "Label1", "  Filename: Zundo8-Tolvane.exe");
    // The temporary string lives until the end of this statement, and Label has copied its
    // characters by then.
    auto* label2 = Label(this, "Label2", (std::string("  Versione: ") + kProgramVersion).c_str());
    layout->addWidget(label1);
    layout->addWidget(label2);
    layout->addWidget(ReadOnlyText(this, kLegalNotice), 1);

    auto* actions = new QGridLayout;
    // The order is fixed by eventFilter, which picks the action by index: 0 help, 1 support mail,
    // 2 update, 3 suggestion.
    m_image[0] = Picture(this, "Image1", QStringLiteral("?"), QColor(0x1f618d));
    m_image[1] = Picture(this, "Image2", QStringLiteral("@"), QColor(0x117a65));
    m_image[2] = Picture(this, "Image3", QStringLiteral("\u21bb"), QColor(0xaf601a));
    m_image[3] = Picture(this, "Image4", QStringLiteral("!"), QColor(0x6c3483));
    auto* helpCaption = new QVBoxLayout;
    helpCaption->addWidget(Label(this, "Label6", "Avvia la"));
    helpCaption->addWidget(Label(this, "Label7", "GUIDA IN LINEA"));
    actions->addWidget(m_image[0], 0, 0);
    actions->addLayout(helpCaption, 0, 1);
    actions->addWidget(m_image[1], 0, 2);
    actions->addWidget(Label(this, "Label3", "Richiedi Assistenza!"), 0, 3);
    actions->addWidget(m_image[2], 1, 0);
    actions->addWidget(Label(this, "Label5", "   Aggiorna      via Internet  il programma!"), 1, 1);
    actions->addWidget(m_image[3], 1, 2);
    actions->addWidget(Label(this, "Label4", "Invia Suggerimento!"), 1, 3);
    layout->addLayout(actions);
    for (QLabel* image : m_image)
        image->installEventFilter(this);

    auto* ok = OkButton(this);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 420);
}

void ABOUT::showEvent(QShowEvent* event)
{
    FirstShow(this, m_shownOnce, true);
    QDialog::showEvent(event);
}

// Returning true ends the handling of the release. Every other event goes on to the base class, so
// the labels still paint and follow the pointer.
bool ABOUT::eventFilter(QObject* watched, QEvent* event)
{
    if (IsLeftClick(event)) {
        if (watched == m_image[0]) {
            OpenHelp();
            return true;
        }
        if (watched == m_image[1]) {
            MailSupportRequest();
            return true;
        }
        if (watched == m_image[2]) {
            RunLiveUpdate();
            return true;
        }
        if (watched == m_image[3]) {
            MailSuggestion();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// OsName picks the help file: "vista" gives zundo95.chm, an unrecognised name gives Zundo95.HLP.
// The path becomes a file URL for the desktop's opener.
void ABOUT::OpenHelp()
{
    OpenWithDesktop(QUrl::fromLocalFile(AboutHelpFile(OsName)));
}

// The answer, 1 when the folder was opened and 0 otherwise, is not used: the about box stays open
// either way.
void ABOUT::RunLiveUpdate()
{
    LiveUpdateRun(QString::fromLatin1(kLiveUpdateProductCode), ProductTitle(), ProgramFolder());
}

// --- SUGGER8 ---------------------------------------------------------------------------

SUGGER8::SUGGER8(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SUGGER8"));
    setWindowTitle(QStringLiteral("Informazioni upgrade"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ReadOnlyText(this, kUpgradeNotice), 1);
    m_check = new QCheckBox(QStringLiteral("Non mostrare più in futuro"), this);
    m_check->setObjectName(QStringLiteral("Check1"));
    layout->addWidget(m_check);
    auto* ok = OkButton(this);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Leads to confirm instead of accept, so that the marker is written before the dialog closes.
    // Esc rejects the dialog and writes nothing, even with the box ticked.
    connect(ok, &QPushButton::clicked, this, &SUGGER8::confirm);
    resize(460, 300);
}

void SUGGER8::showEvent(QShowEvent* event)
{
    FirstShow(this, m_shownOnce, true);
    QDialog::showEvent(event);
}

// NoticesToShow compares the marker's first item with exactly "n": that hides the notice, a
// missing or empty file shows it modally, and other content shows it without waiting. Unticked, an
// existing marker is left as it was. The dialog closes whether or not the write succeeded.
void SUGGER8::confirm()
{
    if (m_check->isChecked())
        WriteNoticeMarker(QStringLiteral("sugg8.dat"), QStringLiteral("n"));
    accept();
}

// --- INFO5 ------------------------------------------------------------------------------

INFO5::INFO5(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // No window title is set, as the frameless window has no caption to show it; OK or Esc closes
    // it.
    setObjectName(QStringLiteral("INFO5"));
    auto* layout = new QVBoxLayout(this);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setPixmap(MainBackgroundPicture(QSize(420, 240)));
    m_image->setCursor(Qt::PointingHandCursor);
    // m_image must be set before this, since eventFilter compares the watched object with it.
    m_image->installEventFilter(this);
    layout->addWidget(m_image, 1);
    m_check = new QCheckBox(QStringLiteral("Non mostrare più in futuro"), this);
    m_check->setObjectName(QStringLiteral("Check1"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_check);
    bottom->addStretch();
    auto* ok = OkButton(this);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &INFO5::confirm);
}

void INFO5::showEvent(QShowEvent* event)
{
    FirstShow(this, m_shownOnce, false);
    QDialog::showEvent(event);
}

bool INFO5::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_image && IsLeftClick(event)) {
        OpenWebPage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void INFO5::OpenWebPage()
{
    OpenWithDesktop(QUrl(QString::fromLatin1(kNoticeWebPage)));
}

// The value must stay "nn", the only one that hides this notice in NoticesToShow; the "n" used for
// SUGGER8 would leave it showing at later starts.
void INFO5::confirm()
{
    if (m_check->isChecked())
        WriteNoticeMarker(QStringLiteral("sugg5y.dat"), QStringLiteral("nn"));
    accept();
}

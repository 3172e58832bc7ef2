#include "shell/MainWindow.h"

#include "common/Messages.h"
#include "common/RunState.h"
#include "common/ScreenFit.h"
#include "common/WindowSupport.h"
#include "print/SheetPrint.h"
#include "shell/Dispatcher.h"
#include "shell/MenuBar.h"
#include "shell/Beside.h"
#include "shell/Parameters.h"
#include "shell/PopupMenus.h"
#include "shell/PosComponent.h"
#include "shell/ShellParameters.h"
#include "shell/ShellPictures.h"
#include "shell/StartTimes.h"
#include "shell/WindowArrangement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>
#include <vector>

namespace {

MDIForm1* g_instance = nullptr;

// The toolbar's buttons, left to right.
struct ToolButtonDef {
    int index;
    int leftTwips;
    const char* tooltip;
    const char* key;  // the menu key it opens; "" for the buttons with actions of their own
    const char* glyph;
    QRgb colour;
};

const ToolButtonDef kToolButtons[] = {
    {0, 240, "Esci", "", "Esc", 0xb03a2e},
    {1, 740, "Disponi finestre", "", "\u2261", 0x5d6d7e},
    {2, 1240, "Calcolatrice", "", "+\u2212", 0x7d6608},
    {3, 1740, "Riepilogo", "c2", "\u03a3", 0x1e8449},
    {5, 2265, "Agenda", "v1", "Ag", 0xaf601a},
    {6, 2760, "Notes", "v6", "No", 0xb7950b},
    {7, 3255, "Parametri", "v5", "Par", 0x566573},
    {8, 3765, "Piano dei conti", "d6", "PC", 0x1f618d},
    {21, 4305, "Backup", "v16", "Bk", 0x6c3483},
    {4, 4845, "Documento", "q9", "Doc", 0x117a65},
    {9, 5385, "Blocca", "", "Bl", 0x424949},
    {13, 5925, "Fattura vendita", "b1", "FV", 0x2874a6},
    {14, 6420, "Fattura acquisto", "b3", "FA", 0xa04000},
    {15, 6915, "Nota credito cliente", "b6", "NC", 0x2e86c1},
    {16, 7425, "Nota credito fornitore", "b7", "NF", 0xca6f1e},
    {19, 7920, "Corrispettivo", "b5", "Co", 0x229954},
    {20, 8415, "Importi fuori Iva", "b8", "FI", 0x7b7d7d},
};

// The buttons' pictures, in their order.
std::vector<QImage> ToolbarImages()
{
    StartMark("toolbar pictures begun");
    // Their glyphs are text.
    WaitFontsBeside();
    std::vector<QImage> images;
    for (const ToolButtonDef& def : kToolButtons)
        images.push_back(ToolbarImage(QString::fromUtf8(def.glyph), QColor::fromRgb(def.colour)));
    StartMark("toolbar pictures painted");
    return images;
}

StartedBeside<std::vector<QImage>>& ToolbarBeside()
{
    static StartedBeside<std::vector<QImage>> beside;
    return beside;
}

// The program's icon, painted beside on its own: every window shows it,
// where the buttons' pictures are needed only once the main window shows.
QImage ProductIconImage()
{
    WaitFontsBeside();
    return ProductImage();
}

StartedBeside<QImage>& ProductIconBeside()
{
    static StartedBeside<QImage> beside;
    return beside;
}

// Whether the next work area's first picture is painted beside (the
// program's start asks for it); the first paint of the area takes it back.
bool& WorkAreaBeside()
{
    static bool beside = false;
    return beside;
}

}  // namespace

// The work area: its picture, when there is one, painted over the
// background colour; one painted beside the start is taken as the area
// first paints (the window is shown, and the company choice made, while the
// thread paints it).
class MainWorkArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

    void setPicture(const QPixmap& picture)
    {
        m_beside.reset();
        m_picture = picture;
        viewport()->update();
    }
    void setPictureBeside(std::shared_ptr<Beside<QImage>> beside)
    {
        m_beside = std::move(beside);
        m_picture = QPixmap();
        viewport()->update();
    }
    void clearPicture() { setPicture(QPixmap()); }
    // The picture as painted (taken now if still beside).
    QPixmap picture()
    {
        if (m_beside) {
            StartMark("work area picture asked");
            m_picture = QPixmap::fromImage(std::exchange(m_beside, nullptr)->take());
            StartMark("work area picture taken");
        }
        return m_picture;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // As the area paints its background brush: the picture is made at
        // the area's size.
        const QPixmap shown = picture();
        const QBrush brush = shown.isNull() ? background() : QBrush(shown);
        QPainter painter(viewport());
        for (const QRect& exposed : event->region()) {
            // Within the picture, copied as it lies: the same pixels as the
            // brush gives, without the toolkit splitting a tall fill over
            // threads of its own (made, and waited for, at the first paint).
            const QRect copied = shown.isNull() ? QRect() : exposed & shown.rect();
            if (!copied.isEmpty())
                painter.drawPixmap(copied.topLeft(), shown, copied);
            for (const QRect& rest : QRegion(exposed).subtracted(copied))
                painter.fillRect(rest, brush);
        }
    }

private:
    std::shared_ptr<Beside<QImage>> m_beside;
    QPixmap m_picture;
};

namespace {

const ToolButtonDef* ToolButton(int index)
{
    for (const ToolButtonDef& def : kToolButtons) {
        if (def.index == index)
            return &def;
    }
    return nullptr;
}

QFont StatusFont()
{
    // "MS Sans Serif" where it is installed, else its look-alike: asked of
    // the font database once, where a family list would have the toolkit
    // seek the missing family's fallbacks through the font configuration
    // at the first text (half a millisecond of the start) before the next.
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
                                      ? QStringLiteral("MS Sans Serif")
                                      : QStringLiteral("Liberation Sans");
    QFont font(family);
    font.setPointSizeF(8.25);
    return font;
}

const char kNoCalculator[] = "Nessuna calcolatrice configurata: indicarla nei parametri di gestione.";

// Error number shown when an outside program cannot be started (file not
// found).
constexpr int kProgramNotStarted = 53;

}  // namespace

QString ProductTitle()
{
    return QStringLiteral("Zundo 8 - Contabilità e magazzino");
}

QString CalculatorNotFoundText(const QString& command)
{
    return QStringLiteral("Calcolatrice non trovata: \"") + command +
           QStringLiteral("\". Indicarla nei parametri di gestione.");
}

QString LoadFailureText(int number)
{
    return QStringLiteral("Impossibile caricare il modulo. Chiudere le finestre aperte e ritentare. (") +
           QString::number(number) + QStringLiteral(")");
}

MDIForm1& MDIForm1::Instance()
{
    if (!g_instance)
        new MDIForm1();
    return *g_instance;
}

MDIForm1* MDIForm1::Existing()
{
    return g_instance;
}

bool MDIForm1::CheckPosComponentDefault()
{
    return CheckPosComponent();
}

MDIForm1::MDIForm1(bool posComponentPresent, QWidget* parent)
    : QMainWindow(parent), m_backgroundColor(0x80, 0x80, 0x80)
{
    if (!g_instance)
        g_instance = this;
    setObjectName(QStringLiteral("MDIForm1"));
    InstallWindowCaptions();
    InstallScrollRules();
    // The spreadsheet prints through the print system's one path.
    InstallSheetPrinting();
    setWindowTitle(QStringLiteral(" ") + ProductTitle() + QStringLiteral("  "));
    resize(1024, 720);

    // Menu bar.
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("Menu1"));
    {
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xC0, 0xC0, 0xC0));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xC0, 0xC0, 0xC0));
        bar->setPalette(palette);
    }
    StartMark("main: begun");
    BuildMenuBar(bar, posComponentPresent);
    StartMark("main: menu bar");
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        menu->setPalette(bar->palette());
        connect(menu, &QMenu::aboutToShow, this, &MDIForm1::RefreshCommandStates);
        for (QAction* action : menu->actions()) {
            const QString key = action->data().toString();
            if (!key.isEmpty())
                connect(action, &QAction::triggered, this, [this, key] { DispatchMenuCommand(key); });
        }
    }

    StartMark("main: menus connected");
    // Popup menus.
    m_popups = new PopupMenuControl(this);
    BuildPopupMenus(m_popups);
    connect(m_popups, &PopupMenuControl::itemChosen, this, &MDIForm1::DispatchPopupCommand);

    StartMark("main: popups");
    buildToolbar();
    StartMark("main: toolbar");

    // MDI area above the status bar.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_mdi = new MainWorkArea(central);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    // Closing the window in front brings back the one used before it.
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // A window that reaches past the work area (a low screen, a large font)
    // is reached by scrolling the area.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    KeepFocusInView(m_mdi);
    m_mdi->viewport()->installEventFilter(this);
    layout->addWidget(m_mdi, 1);
    buildStatusBar();
    layout->addWidget(m_panel);
    setCentralWidget(central);

    // The current window background starts as "Stile 1".
    if (!HasWindowBackground())
        SetWindowBackgroundPainter([] { return WindowStylePicture(1); });

    StartMark("main: work area");
    ApplyDisplaySettings();
    connect(Dispatcher::Changes(), &Dispatcher::Notifier::registrationsChanged, this,
            &MDIForm1::RefreshCommandStates);
    RefreshCommandStates();
    SetShellHost(this);
}

MDIForm1::~MDIForm1()
{
    // Fields losing the focus while the children go must not reach a half
    // destroyed host.
    if (CurrentShellHost() == this)
        SetShellHost(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

void MDIForm1::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Picture5"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->toggleViewAction()->setVisible(false);
    m_toolbar->setContentsMargins(0, 0, 0, 0);
    m_toolbar->layout()->setContentsMargins(0, 0, 0, 0);
    m_toolbar->layout()->setSpacing(0);

    const int height = TwipsToPixels(560);
    const int side = TwipsToPixels(495);
    const int top = TwipsToPixels(30);
    auto* canvas = new QWidget(m_toolbar);
    canvas->setObjectName(QStringLiteral("Picture5Panel"));
    canvas->setFixedHeight(height);
    canvas->setMinimumWidth(TwipsToPixels(8415 + 495 + 240));
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    canvas->setAutoFillBackground(true);
    {
        QPalette palette = canvas->palette();
        palette.setBrush(QPalette::Window, QBrush(ToolbarPanelPicture(QSize(64, height))));
        canvas->setPalette(palette);
    }
    for (const ToolButtonDef& def : kToolButtons) {
        auto* button = new QToolButton(canvas);
        button->setObjectName(QStringLiteral("Button"));
        button->setProperty("index", def.index);
        button->setToolTip(QString::fromUtf8(def.tooltip));
        button->setIconSize(QSize(side - 6, side - 6));
        button->setAutoRaise(true);
        // Picture buttons, clicked with the mouse: they never take the focus,
        // so the main window taken back with no window open does not hand it
        // to the first one (the exit) for a Space to press.
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(TwipsToPixels(def.leftTwips), top, side, side);
        const int index = def.index;
        connect(button, &QToolButton::clicked, this, [this, index] { DispatchToolbarCommand(index); });
    }
    m_toolbar->addWidget(canvas);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // The program's icon, on every window, and the buttons' pictures:
    // painted beside the start, given when the pool has done them, else as
    // the window first shows or paints (the start meanwhile opens the
    // registry, reads the parameters and builds the company choice); not
    // begun beside, painted here.
    m_productIconBeside = ProductIconBeside().Started();
    if (!m_productIconBeside)
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(ProductIconImage())));
    m_toolbarPicturesBeside = ToolbarBeside().Started();
    if (!m_toolbarPicturesBeside)
        setToolbarPictures(ToolbarImages());
    givePicturesBeside(false);
}

void MDIForm1::GiveToolbarPictures()
{
    givePicturesBeside(true);
}

void MDIForm1::givePicturesBeside(bool waitForThem)
{
    if (m_productIconBeside) {
        if (std::optional<QImage> icon = ProductIconBeside().Take(ProductIconImage, waitForThem)) {
            m_productIconBeside = false;
            QApplication::setWindowIcon(QIcon(QPixmap::fromImage(std::move(*icon))));
        }
    }
    if (m_toolbarPicturesBeside) {
        if (waitForThem)
            StartMark("main: toolbar pictures asked");
        if (std::optional<std::vector<QImage>> images = ToolbarBeside().Take(ToolbarImages, waitForThem)) {
            m_toolbarPicturesBeside = false;
            setToolbarPictures(*images);
        }
    }
}

void MDIForm1::setToolbarPictures(const std::vector<QImage>& images)
{
    for (QToolButton* button : m_toolbar->findChildren<QToolButton*>(QStringLiteral("Button"))) {
        const int index = button->property("index").toInt();
        for (const ToolButtonDef& def : kToolButtons)
            if (def.index == index)
                button->setIcon(QIcon(QPixmap::fromImage(images.at(std::size_t(&def - kToolButtons)))));
    }
}

void MDIForm1::showEvent(QShowEvent* event)
{
    // The pictures painted beside when the pool has done them; else given
    // as the window first paints (on its first exposure, or its first
    // update), the work of the start (the company choice) going on meanwhile.
    givePicturesBeside(false);
    if (picturesBesidePending() && windowHandle())
        windowHandle()->installEventFilter(this);
    QMainWindow::showEvent(event);
}

bool MDIForm1::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest && picturesBesidePending())
        givePicturesBeside(true);
    return QMainWindow::event(event);
}

void MDIForm1::buildStatusBar()
{
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("XPPanel3"));
    m_panel->setFrameShape(QFrame::NoFrame);
    m_panel->setFixedHeight(qMax(TwipsToPixels(270), QFontMetrics(StatusFont()).height() + 4));
    m_panel->setAutoFillBackground(true);

    auto makeLabel = [this](const char* name) {
        auto* label = new QLabel(m_panel);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(StatusFont());
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setAutoFillBackground(false);
        return label;
    };
    m_label1 = makeLabel("Label1");
    m_label2 = makeLabel("Label2");
    m_label3 = makeLabel("Label3");
    m_label4 = makeLabel("Label4");
    for (QLabel* label : {m_label2, m_label3, m_label4}) {
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
    }
    for (int i = 0; i < 6; ++i) {
        auto* line = new QFrame(m_panel);
        line->setObjectName(QStringLiteral("Line%1").arg(i + 1));
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        // Line1, Line5, Line6 dark; Line2, Line3, Line4 light (each pair a
        // dark and a light line side by side).
        const bool dark = i == 0 || i == 4 || i == 5;
        palette.setColor(QPalette::Window, dark ? QColor(128, 128, 128) : QColor(224, 224, 224));
        line->setPalette(palette);
        m_lines[i] = line;
    }
    layoutStatusBar();
}

void MDIForm1::layoutStatusBar()
{
    if (!m_panel)
        return;
    const int height = m_panel->height() > 0 ? m_panel->height() : TwipsToPixels(270);
    const int c = width() / 2;  // half the window's width
    auto at = [c](int twips) { return c + (twips < 0 ? -TwipsToPixels(-twips) : TwipsToPixels(twips)); };
    const int lineTop = TwipsToPixels(30);
    const int lineHeight = qMax(1, qMin(height - lineTop, TwipsToPixels(200)));
    // Line1..Line6 at c - 960, c - 951, c + 9, c + 969, c, c + 960.
    const int lineX[6] = {at(-960), at(-960) + 1, at(0) + 1, at(960) + 1, at(0), at(960)};
    for (int i = 0; i < 6; ++i)
        m_lines[i]->setGeometry(lineX[i], lineTop, 1, lineHeight);

    m_label1->setGeometry(TwipsToPixels(240), 0, TwipsToPixels(4455), height);
    m_label2->setGeometry(at(-840), 0, TwipsToPixels(840), height);
    m_label3->setGeometry(at(120), 0, TwipsToPixels(840), height);
    m_label4->setGeometry(at(1200), 0, qMax(0, width() - at(1200)), height);
}

void MDIForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutStatusBar();
}

QRect FitFrameIntoArea(const QRect& frame, const QRect& client, const QRect& available)
{
    if (available.isEmpty() || available.contains(frame))
        return client;
    const int left = client.left() - frame.left();
    const int top = client.top() - frame.top();
    const int right = frame.right() - client.right();
    const int bottom = frame.bottom() - client.bottom();
    const int width = qMin(frame.width(), available.width());
    const int height = qMin(frame.height(), available.height());
    const int x = qBound(available.left(), frame.left(), available.left() + available.width() - width);
    const int y = qBound(available.top(), frame.top(), available.top() + available.height() - height);
    return QRect(x + left, y + top, width - left - right, height - top - bottom);
}

void MDIForm1::FitToScreen()
{
    if (QScreen* where = screen()) {
        // Before the window shows, its frame is known only to its native
        // window (made here, as showing would), where the platform tells it
        // that early.
        QRect frame = frameGeometry();
        if (!isVisible()) {
            create();
            if (windowHandle())
                frame = geometry().marginsAdded(windowHandle()->frameMargins());
        }
        const QRect fitted = FitFrameIntoArea(frame, geometry(), where->availableGeometry());
        if (fitted != geometry())
            setGeometry(fitted);
    }
    if (!m_fitWhenExposed && windowHandle() && !windowHandle()->isExposed()) {
        m_fitWhenExposed = true;
        windowHandle()->installEventFilter(this);
    }
}

bool MDIForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && picturesBesidePending()) {
        givePicturesBeside(true);
        if (!m_fitWhenExposed)
            windowHandle()->removeEventFilter(this);
    }
    if (m_fitWhenExposed && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        m_fitWhenExposed = false;
        if (!picturesBesidePending())
            windowHandle()->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { FitToScreen(); });
        return QMainWindow::eventFilter(watched, event);
    }
    if (m_mdi && watched == m_mdi->viewport() && event->type() == QEvent::Resize) {
        updateMdiBackground();
    } else if (m_mdi && watched == m_mdi->viewport() && event->type() == QEvent::Show && m_backgroundStale) {
        // Painted while the rest of the window shows, at the start.
        paintMdiBackground(std::exchange(WorkAreaBeside(), false));
    } else if ((watched == m_label2 || watched == m_label3 || watched == m_label4) &&
               event->type() == QEvent::MouseButtonRelease) {
        ShowMessage(QStringLiteral("Codice azienda: ") + CompanyCode, 64, QString());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MDIForm1::updateMdiBackground()
{
    if (!m_mdi)
        return;
    // The picture fills the whole area: made at the size the area shows,
    // not at each size the layout passes through before the window is up.
    m_backgroundStale = CurrentShellParameters().ShowBackgroundImage == 1 && !m_mdi->viewport()->isVisible();
    if (!m_backgroundStale)
        paintMdiBackground();
}

void MDIForm1::paintMdiBackground(bool beside)
{
    m_backgroundStale = false;
    m_mdi->setBackground(QBrush(m_backgroundColor));
    if (CurrentShellParameters().ShowBackgroundImage == 1) {
        QSize size = m_mdi->viewport()->size();
        if (size.isEmpty())
            size = QSize(1024, 640);
        if (beside)
            m_mdi->setPictureBeside(Beside<QImage>::Start(
                [size] {
                    StartMark("work area picture begun");
                    QImage image = MainBackgroundImage(size, ScreenPictureFormat());
                    StartMark("work area picture painted");
                    return image;
                }));
        else
            m_mdi->setPicture(MainBackgroundPicture(size));
    } else {
        m_mdi->clearPicture();
    }
}

QMdiArea* MDIForm1::mdiArea() const
{
    return m_mdi;
}

QPixmap MDIForm1::workAreaPicture() const
{
    return m_mdi->picture();
}

void MDIForm1::PaintWorkAreaBeside()
{
    WorkAreaBeside() = true;
}

void MDIForm1::PaintToolbarBeside()
{
    ProductIconBeside().Start(ProductIconImage);
    ToolbarBeside().Start(ToolbarImages);
}

void MDIForm1::ApplyDisplaySettings()
{
    const ShellParameters& p = CurrentShellParameters();
    m_toolbar->setVisible(p.ShowToolbar == 1);
    m_panel->setVisible(p.ShowStatusBar == 1);
    updateMdiBackground();
}

void MDIForm1::ApplyWindowBackgroundStyle(int style)
{
    // Styles 1 to 3; any other keeps the current background.
    if (style >= 1 && style <= 3)
        SetWindowBackgroundPainter([style] { return WindowStylePicture(style); });
}

void MDIForm1::SetBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    updateMdiBackground();
}

void MDIForm1::ShowCompany(const QString& year, const QString& companyName)
{
    m_label2->setText(year);
    m_label2->setToolTip(QStringLiteral("Anno contabile corrente: ") + year);
    m_label4->setText(companyName);
}

void MDIForm1::ShowCompanyName(const QString& companyName)
{
    m_label4->setText(companyName);
}

QString MDIForm1::ShownCompanyName() const
{
    return m_label4->text();
}

QAction* MDIForm1::menuAction(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (action->data().toString() == key)
                return action;
        }
    }
    return nullptr;
}

QToolButton* MDIForm1::toolbarButton(int index) const
{
    for (QToolButton* button : m_toolbar->findChildren<QToolButton*>(QStringLiteral("Button"))) {
        if (button->property("index").toInt() == index)
            return button;
    }
    return nullptr;
}

void MDIForm1::RefreshCommandStates()
{
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            const QString key = action->data().toString();
            if (!key.isEmpty())
                action->setEnabled(Dispatcher::IsAvailable(key));
        }
    }
    const ShellParameters& p = CurrentShellParameters();
    for (const ToolButtonDef& def : kToolButtons) {
        QToolButton* button = toolbarButton(def.index);
        if (!button)
            continue;
        bool enabled = true;
        if (def.key[0] != '\0')
            enabled = Dispatcher::IsAvailable(QString::fromLatin1(def.key));
        else if (def.index == 9)
            enabled = p.ScreenSaverLock == 1 || Dispatcher::IsAvailable(QString::fromLatin1(Dispatcher::kProgramLockKey));
        button->setEnabled(enabled);
    }
}

int MDIForm1::OtherVisibleWindowCount() const
{
    int count = 0;
    for (QMdiSubWindow* frame : m_mdi->subWindowList()) {
        if (frame->isVisible())
            ++count;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Window || type == Qt::Dialog)
            ++count;
    }
    return count;
}

void MDIForm1::DispatchMenuCommand(const QString& key)
{
    ClearHelpLine();
    if (!Dispatcher::IsMenuKey(key)) {
        ShowMessage(QStringLiteral("non identificato ") + key, 64, QString());
        return;
    }
    Dispatcher::Open(key);
}

void MDIForm1::DispatchToolbarCommand(int index)
{
    ClearHelpLine();
    const ToolButtonDef* def = ToolButton(index);
    if (!def)
        return;
    switch (index) {
    case 0:
        RunExitSequence();
        return;
    case 1:
        CascadeWindows();
        return;
    case 2: {
        const QString calculator = CurrentShellParameters().CalculatorProgram.trimmed();
        if (calculator.isEmpty()) {
            ShowMessage(QString::fromUtf8(kNoCalculator), MsgWarning, QStringLiteral("Attenzione"));
            return;
        }
        if (!CommandProgramExists(calculator)) {
            ShowMessage(CalculatorNotFoundText(calculator), MsgWarning, QStringLiteral("Attenzione"));
            return;
        }
        if (!startProgram(calculator))
            showLoadFailure(kProgramNotStarted);
        return;
    }
    case 9: {
        const ShellParameters& p = CurrentShellParameters();
        if (p.ScreenSaverLock == 1) {
            if (!startProgram(p.ScreenSaverProgram + QStringLiteral(" -s")))
                showLoadFailure(kProgramNotStarted);
        } else {
            Dispatcher::Open(QString::fromLatin1(Dispatcher::kProgramLockKey));
        }
        return;
    }
    default:
        // The same registrations, rules and guard as the menu entries.
        Dispatcher::Open(QString::fromLatin1(def->key));
        return;
    }
}

void MDIForm1::DispatchPopupCommand(const QString& key)
{
    if (IsClipboardPopupKey(key)) {
        QWidget* target = QApplication::focusWidget();
        if (!target || qobject_cast<QMenu*>(target))
            target = m_popups->target();
        const QChar command = key.back();
        if (command == QLatin1Char('a'))
            EditCut(target);
        else if (command == QLatin1Char('b'))
            EditCopy(target);
        else if (command == QLatin1Char('c'))
            EditPaste(target);
        else if (command == QLatin1Char('d'))
            EditSelectAll(target);
        return;
    }
    RunPopupCommand(key);
}

void MDIForm1::CascadeWindows()
{
    // Back to front, so that the window in front stays in front, last in the
    // cascade. Minimised windows stay where they are.
    std::vector<QMdiSubWindow*> frames;
    for (QMdiSubWindow* frame : m_mdi->subWindowList(QMdiArea::StackingOrder)) {
        if (!frame->isVisible() || frame->isMinimized())
            continue;
        if (frame->isMaximized())
            frame->showNormal();
        frames.push_back(frame);
    }
    if (frames.empty())
        return;
    std::vector<QSize> sizes;
    for (QMdiSubWindow* frame : frames)
        sizes.push_back(frame->size());
    const int step = qMax(frames.front()->contentsMargins().top(), TwipsToPixels(300));
    const std::vector<QPoint> places = CascadePositions(sizes, m_mdi->viewport()->size(), step);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i]->move(places[i]);
        frames[i]->raise();
    }
    m_mdi->setActiveSubWindow(frames.back());
}

bool MDIForm1::startProgram(const QString& command)
{
    QStringList parts = QProcess::splitCommand(command);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    return QProcess::startDetached(program, parts);
}

void MDIForm1::showLoadFailure(int number)
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    ShowMessage(LoadFailureText(number), 16, QString());
}

void MDIForm1::RunExitSequence()
{
    ClearHelpLine();
    if (OtherVisibleWindowCount() > 0) {
        QApplication::beep();
        if (ShowMessage(QStringLiteral("Le finestre non risultano tutte chiuse. Terminare Zundo"), 292,
                        QStringLiteral("Zundo")) != 6)
            return;
    }
    if (m_exitSteps && !m_exitSteps())
        return;
    if (m_programEnd)
        m_programEnd();
    else
        QCoreApplication::exit(0);
}

void MDIForm1::SetExitSteps(std::function<bool()> steps)
{
    m_exitSteps = std::move(steps);
}

void MDIForm1::SetProgramEnd(std::function<void()> end)
{
    m_programEnd = std::move(end);
}

void MDIForm1::closeEvent(QCloseEvent* event)
{
    event->ignore();
    DispatchToolbarCommand(0);
}

void MDIForm1::ShowPopup(const QString& popupName, const QPoint& globalPos)
{
    m_popups->showPopup(popupName, globalPos);
}

void MDIForm1::SetHelpLine(const QString& text)
{
    m_label1->setText(text);
}

QString MDIForm1::HelpLine() const
{
    return m_label1->text();
}

#pragma once
// MDIForm1, the main window: the frame in which every working window opens.
// It carries the menu bar (Menu1), the toolbar panel (Picture5) with its
// buttons (Button, property "index"), the MDI area, the status bar
// (XPPanel3) with the help line (Label1), the year (Label2), an empty label
// (Label3) and the company name (Label4), and the popup-menu control (XPPop1).
//
// One instance, created on first use (Instance()). It installs itself as the
// ShellHost of common/EditPopup.h, so the help line and the popups are
// reached from every folder.
//
// A request to close the window never closes it: it runs the exit sequence
// (toolbar button 0). The exit sequence asks "Le finestre non risultano tutte
// chiuse. Terminare Zundo" while other windows are open, then runs the exit
// steps (SetExitSteps: the backup reminder and the closing of the archives)
// and ends the program (SetProgramEnd).
#include <QMainWindow>
#include <QPixmap>
#include <functional>

#include "common/EditPopup.h"

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class MainWorkArea;
class QToolBar;
class QToolButton;
class PopupMenuControl;

// "Zundo 8 - " and the subtitle: the product title of the caption and the
// about box.
QString ProductTitle();

// "Calcolatrice" with a command whose program is not on this machine:
// "Calcolatrice non trovata: "<command>". Indicarla nei parametri di gestione."
QString CalculatorNotFoundText(const QString& command);

// The toolbar's failure message: "Impossibile caricare il modulo. Chiudere le
// finestre aperte e ritentare. (" & number & ")".
QString LoadFailureText(int number);

// The geometry (without frame) that brings a window whose frame is `frame`
// and whose inside is `client` wholly into `available`: the frame shrunk to
// the area where it is larger, then moved inside it; `client` unchanged when
// the frame fits already.
QRect FitFrameIntoArea(const QRect& frame, const QRect& client, const QRect& available);

class MDIForm1 : public QMainWindow, public ShellHost {
    Q_OBJECT
public:
    // The single instance, created on first use.
    static MDIForm1& Instance();
    // The instance when it exists, else nullptr.
    static MDIForm1* Existing();

    // The first main window created becomes the instance. The menu item of
    // the point-of-sale print module is added when `posComponentPresent`.
    explicit MDIForm1(bool posComponentPresent = CheckPosComponentDefault(),
                      QWidget* parent = nullptr);
    ~MDIForm1() override;

    QMdiArea* mdiArea() const;
    // The picture the work area paints over its colour (null without one).
    QPixmap workAreaPicture() const;
    PopupMenuControl* popupControl() const { return m_popups; }
    // The command item of a menu key, or nullptr.
    QAction* menuAction(const QString& key) const;
    // The toolbar button of an index (0..21), or nullptr.
    QToolButton* toolbarButton(int index) const;
    // The program's icon and the toolbar's pictures painted beside the start
    // given, to the application and the buttons (done as the window first
    // shows, or first paints when the pool has not done them by then);
    // nothing when given.
    void GiveToolbarPictures();
    QLabel* helpLabel() const { return m_label1; }

    // The handlers of the menu bar, the toolbar and the popups.
    void DispatchMenuCommand(const QString& key);
    void DispatchToolbarCommand(int index);
    void DispatchPopupCommand(const QString& key);

    // "Disponi finestre": the working windows in cascade, each at its own
    // size.
    void CascadeWindows();

    // The windows of the program that are visible besides this one (MDI
    // children, minimised ones included, and windows of their own).
    int OtherVisibleWindowCount() const;

    // Enables each menu command and toolbar button whose window is
    // registered; called after registrations and parameter changes.
    void RefreshCommandStates();

    // Applies the display parameters (ShellParameters): toolbar, status bar,
    // the main window's picture.
    void ApplyDisplaySettings();
    // Copies the window background style 1, 2 or 3 into the current window
    // background (WindowBackgroundPicture); 0 keeps the current one.
    void ApplyWindowBackgroundStyle(int style);
    void SetBackgroundColor(const QColor& color);

    // The year and the company in the status bar (company and year choice).
    void ShowCompany(const QString& year, const QString& companyName);
    // The company's name in the status bar alone (its name changed in
    // Azienda > Dati aziendali), and the name shown there. The status
    // labels are this window's own: no other window finds them by name.
    void ShowCompanyName(const QString& companyName);
    QString ShownCompanyName() const;

    // The exit sequence (toolbar "Esci", close requests).
    void RunExitSequence();
    // Steps run after the open-windows question; returning false keeps the
    // program running (a backup chosen at exit). Default: none, true.
    void SetExitSteps(std::function<bool()> steps);
    // Ends the program. Default: leaves the event loop with code 0.
    void SetProgramEnd(std::function<void()> end);

    // ShellHost
    void ShowPopup(const QString& popupName, const QPoint& globalPos) override;
    void SetHelpLine(const QString& text) override;
    QString HelpLine() const override;

    static bool CheckPosComponentDefault();

    // Brings the window, frame included, inside the free area of its screen
    // (without the desktop's panels), now and again once it is first on
    // screen (the window manager gives the frame then), so that the status
    // bar stays visible on a small screen.
    void FitToScreen();

    // Starts painting the toolbar's pictures and the program's icon on
    // threads of the pool, for the main window made next to take: the icon
    // as it is made, the buttons' pictures as it first shows.
    static void PaintToolbarBeside();
    // The next work area's first picture painted on a thread of the pool,
    // for that area's first paint to take.
    static void PaintWorkAreaBeside();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildStatusBar();
    void setToolbarPictures(const std::vector<QImage>& images);
    // The pictures painted beside given: those the pool has done, or, when
    // `waitForThem`, all (waited for, or painted here).
    void givePicturesBeside(bool waitForThem);
    bool picturesBesidePending() const { return m_toolbarPicturesBeside || m_productIconBeside; }
    void layoutStatusBar();
    void updateMdiBackground();
    // Painted here, or on a thread of the pool for the area's first paint
    // to take.
    void paintMdiBackground(bool beside = false);
    bool startProgram(const QString& command);
    void showLoadFailure(int number);

    MainWorkArea* m_mdi = nullptr;
    QToolBar* m_toolbar = nullptr;
    bool m_toolbarPicturesBeside = false;
    bool m_productIconBeside = false;
    QFrame* m_panel = nullptr;  // XPPanel3
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label4 = nullptr;
    QFrame* m_lines[6] = {};
    PopupMenuControl* m_popups = nullptr;
    QColor m_backgroundColor;
    std::function<bool()> m_exitSteps;
    std::function<void()> m_programEnd;
    bool m_fitWhenExposed = false;
    bool m_backgroundStale = false;  // the picture is made once the area shows
};

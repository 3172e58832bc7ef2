#pragma once
// The management parameters: record "1" of the installation-wide archive
// "param", its loaded copy and the working copies derived from it, the file
// "rr" (single-user use or the data folder on a server), and the parameters
// window Parges.
//
// Readers take single fields from Parameters() (the loaded copy,
// ReadBufferParam) at the moment they need them. A writer never writes the
// loaded copy back wholesale: SaveParameters re-reads record "1" inside one
// atomic group of the engine, sets the writer's own fields on what it read and
// writes it, so that fields saved meanwhile by another window or workstation
// are kept.
//
// The commands of the outside programs are parameters too: the screen saver
// (ScreenSaverProgram), the spreadsheet program (ExcelProgramPath), the
// calculator, the point-of-sale report manager and print program (the
// record's text fields 73, 74 and 75). An empty command means the default
// (the calculator) or the desktop's opener.
//
// The file "rr" (read and written through shell/Startup.h) holds "mono" or
// the data folder, quoted so that a folder holding a comma reads back whole.
#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>

#include "common/EntryWidgets.h"

struct ParameterRecord;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

// --- the record ---------------------------------------------------------------

// The loaded copy of record "1" (ReadBufferParam).
const ParameterRecord& Parameters();

// Loads record "1" into the loaded copy: OpenParam, find "1", the read
// reported as "lettura dati" with archive 22 and `readPosition`, CloseParam.
// The archive must not be open already.
void LoadParameters(int readPosition);

// Saves the parameters: OpenParam; inside one atomic group record "1" is read
// again into the loaded copy (when it cannot be read the loaded copy is kept
// as the base), copied whole into WriteBufferParam (CopyReadToWriteParam),
// `setFields` sets the writer's own fields there, and the record is written
// with mode 0 (reported with operation 4 and `writePosition`); then record
// "1" is read back into the loaded copy (operation 5, `readBackPosition`) and
// CloseParam. Returns true when the record was written. The archive must not
// be open already.
bool SaveParameters(const std::function<void(ParameterRecord&)>& setFields, int writePosition,
                    int readBackPosition);

// Document image setting from the three boxes of the "Immagine" tab: 0 when
// neither purchase nor sale is ticked, else 1, 2 or 3 plus 10 with the
// question.
int DocumentImageCaptureValue(bool purchase, bool sale, bool question);
// The boxes of a stored value; false (boxes untouched) for a value that is
// not 0, 1, 2, 3, 11, 12 or 13.
bool DocumentImageCaptureBoxes(double value, bool& purchase, bool& sale, bool& question);

// BackgroundColor holds the colour as the colour dialog gives it: red +
// 256 x green + 65536 x blue.
QColor ColorFromParameter(std::int32_t value);
std::int32_t ParameterFromColor(const QColor& colour);

// --- working copies -----------------------------------------------------------

// Default calculator command when the parameters name none.
inline constexpr const char* kDefaultCalculatorCommand = "gnome-calculator";

// The commands of the outside programs held in the record's text fields 73
// (calculator), 74 (point-of-sale report manager) and 75 (point-of-sale
// print program); "" when none is set (the calculator: the default command).
QString CalculatorCommand(const ParameterRecord& record);
QString PosReportManagerCommand(const ParameterRecord& record);
QString PosPrintProgramCommand(const ParameterRecord& record);

// Copies the parameters that the rest of the program keeps as working
// copies: everything CopyParametersToRun copies (print settings, window
// background style, ShellParameters...), the calculator command
// (ShellParameters::CalculatorProgram), the report manager command
// (ShellParameters::PosReportManagerProgram) and the point-of-sale print
// command (PosPrintCommand); then runs the hooks added below.
void ApplyParameterWorkingCopies();
// The main window (when it exists) shows the status bar, the toolbar, the
// background colour and picture of the working copies and refreshes its
// commands.
void ApplyParametersToMainWindow();
// Folders that keep working copies of their own (the print settings...) add
// a hook; it runs after every ApplyParameterWorkingCopies.
void AddParametersAppliedHook(std::function<void()> hook);

// --- Parges, "Parametri gestione" ---------------------------------------------

// The file dialogs of the window ("..." and "Sfoglia") and its colour dialog
// go through these choosers; tests install their own. A chooser returns ""
// (or an invalid colour) when cancelled; a cancelled dialog leaves the path
// as it was.
using ParametersFileChooser = std::function<QString(const QString& filter, const QString& startFolder)>;
using ParametersColourChooser = std::function<QColor(const QColor& current)>;
void SetParametersFileChooser(ParametersFileChooser chooser);
void SetParametersColourChooser(ParametersColourChooser chooser);

// The program file of a data folder on a server, as the server path ends.
inline constexpr const char* kServerProgramFile = "Zundo7-Tolvane.exe";

// Controls (objectName: caption), tab by tab:
//  SSTab1: the tab control; command1 "OK"; Command2 "&Annulla".
//  "Ambiente": CheckToolbar, CheckStatusBar, CheckBackgroundImage,
//    CheckAgenda, CheckAutoComplete, CheckAlternativeVat, CheckScreenSaver
//    with TextScreenSaver and CommandScreenSaver "...", PictureColour (swatch)
//    with CommandColour "...", TextBackupDays, TextSearchRows, TextCalculator
//    "Calcolatrice:";
//    FrameNotes: OptionNotebook, OptionNotecards; FrameBackground:
//    OptionStyle0 .. OptionStyle3.
//  "Stampante": ComboFont, TextPointSize, TextPageRows, TextLeftMargin,
//    TextTopMargin, ComboZoom, FrameOrientation: OptionPortrait,
//    OptionLandscape; CheckSetPrinter, CheckPosReceipt, CheckPosLayout,
//    TextPosPrint "Programma di stampa POS:", TextReportManager "Gestore
//    report POS:". The two point-of-sale boxes are hidden (and saved as 0)
//    when the data folder holds no point-of-sale database.
//  "Contabile": TextRevenueAccount, TextMinimumVat, CheckCreditNoteDueDates,
//    CheckNonDeductibleCost.
//  "Rete": OptionSingleUser "Monoutente", OptionNetwork "Rete ",
//    LabelServerCaption, LabelServerPath, CommandServer "Sfoglia".
//  "Documenti": CheckQuantityOne, CheckRowBeep, CheckBarcode, ComboDecimals,
//    TextWithholdingRate, TextPaymentType, CommandAddPayment "Aggiungi",
//    CommandRemovePayment "Elimina", ListPaymentTypes.
//  "Immagine": CheckImagePurchase, CheckImageSale, CheckImageQuestion;
//    FrameFormat: OptionJpeg, OptionBmp, OptionTif; TextImageFolder,
//    CommandImageFolder "...".
//  "Excel": CheckUseExcel, LabelExcelPath, CommandExcel "Sfoglia".
//  "Posta elettr.": OptionOutlook, OptionThunderbird, OptionOtherMail,
//    LabelThunderbirdPath, CommandThunderbird "...".
class Parges : public WorkWindow {
    Q_OBJECT
public:
    // Loads the window at once (record "1", the revenue account, "rr").
    explicit Parges(QWidget* parent = nullptr);

    // "OK": checks, saves, applies, writes "rr" and closes; false when a
    // check refused (the window stays open).
    bool Save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void applyStyleColours();
    void load();
    void showRecord(const ParameterRecord& p);
    void readDataFolderSetting();
    void setFieldsFromControls(ParameterRecord& w) const;
    void applySaved();
    void addPaymentType();
    void removePaymentType();
    void chooseColour();
    void chooseFile(QWidget* target, const QString& filter, const QString& startFolder);
    void chooseImageFolder();
    void setNetworkEnabled(bool enabled);
    void leaveRevenueAccount();
    void searchRevenueAccount();
    bool typeAheadRevenueAccount(QKeyEvent* key);
    void setSwatch(const QColor& colour);

    QTabWidget* m_tabs = nullptr;
    // Ambiente
    QCheckBox* m_toolbar = nullptr;
    QCheckBox* m_statusBar = nullptr;
    QCheckBox* m_backgroundImage = nullptr;
    QCheckBox* m_agenda = nullptr;
    QCheckBox* m_autoComplete = nullptr;
    QCheckBox* m_alternativeVat = nullptr;
    QCheckBox* m_screenSaver = nullptr;
    QLineEdit* m_screenSaverFile = nullptr;
    QLabel* m_swatch = nullptr;
    QColor m_colour;
    QLineEdit* m_backupDays = nullptr;
    QLineEdit* m_searchRows = nullptr;
    QLineEdit* m_calculator = nullptr;
    QRadioButton* m_notebook = nullptr;
    QRadioButton* m_notecards = nullptr;
    QRadioButton* m_style[4] = {};
    // Stampante
    QComboBox* m_font = nullptr;
    QLineEdit* m_pointSize = nullptr;
    QLineEdit* m_pageRows = nullptr;
    QLineEdit* m_leftMargin = nullptr;
    QLineEdit* m_topMargin = nullptr;
    QComboBox* m_zoom = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QCheckBox* m_setPrinter = nullptr;
    QCheckBox* m_posReceipt = nullptr;
    QCheckBox* m_posLayout = nullptr;
    QLineEdit* m_posPrint = nullptr;
    QLineEdit* m_reportManager = nullptr;
    // Contabile
    QLineEdit* m_revenueAccount = nullptr;
    AmountField* m_minimumVat = nullptr;
    QCheckBox* m_creditNoteDueDates = nullptr;
    QCheckBox* m_nonDeductibleCost = nullptr;
    // Rete
    QRadioButton* m_singleUser = nullptr;
    QRadioButton* m_network = nullptr;
    QLabel* m_serverCaption = nullptr;
    QLabel* m_serverPath = nullptr;
    QPushButton* m_serverBrowse = nullptr;
    // Documenti
    QCheckBox* m_quantityOne = nullptr;
    QCheckBox* m_rowBeep = nullptr;
    QCheckBox* m_barcode = nullptr;
    QComboBox* m_decimals = nullptr;
    AmountField* m_withholdingRate = nullptr;
    QLineEdit* m_paymentType = nullptr;
    QListWidget* m_paymentTypes = nullptr;
    // Immagine
    QCheckBox* m_imagePurchase = nullptr;
    QCheckBox* m_imageSale = nullptr;
    QCheckBox* m_imageQuestion = nullptr;
    QRadioButton* m_jpeg = nullptr;
    QRadioButton* m_bmp = nullptr;
    QRadioButton* m_tif = nullptr;
    QLineEdit* m_imageFolder = nullptr;
    // Excel
    QCheckBox* m_useExcel = nullptr;
    QLabel* m_excelPath = nullptr;
    // Posta elettr.
    QRadioButton* m_outlook = nullptr;
    QRadioButton* m_thunderbird = nullptr;
    QRadioButton* m_otherMail = nullptr;
    QLabel* m_thunderbirdPath = nullptr;

    QString m_revenueCode;  // the code the save's lookup found
};

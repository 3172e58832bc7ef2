#pragma once
// Parges, "Parametri gestione": the window that edits the management
// parameters (shell/Parameters.h) and the file "rr".
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "common/EntryWidgets.h"
#include "archive/ParameterRecord.h"
#include "shell/Parameters.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;


// What a file dialog of the window ("..." and "Sfoglia" of the programs)
// opens on; it lists folders and programs (IsProgramFile) only. The network
// tab's "Sfoglia" chooses the data folder on the server through the folder
// picker (common/DirectoryPicker.h) instead; a folder without the company
// registry is refused with a message, and the path stays as it was.
struct ParametersFileDialog {
    QString folder;       // the folder shown first
    QStringList filters;  // the name filters, the first one in use
    QString selected;     // the file selected at opening, "" for none
};
// The dialog as the window shows it (Qt's own file dialog, since a list of
// programs needs a filter of the window's own).
std::unique_ptr<QFileDialog> NewParametersFileDialog(const ParametersFileDialog& setup, QWidget* parent);

// The file dialogs of the window and its colour dialog go through these
// choosers; tests install their own. A chooser returns "" (or an invalid
// colour) when cancelled; a cancelled dialog leaves the path as it was. A
// file chosen that is no program is refused with a message, and the path
// stays as it was.
using ParametersFileChooser = std::function<QString(const ParametersFileDialog& dialog)>;
using ParametersColourChooser = std::function<QColor(const QColor& current)>;
void SetParametersFileChooser(ParametersFileChooser chooser);
void SetParametersColourChooser(ParametersColourChooser chooser);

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
//    LabelServerCaption, LabelServerPath (the data folder followed by
//    "Zundo7-Tolvane.exe"), CommandServer "Sfoglia".
//  "Documenti": CheckQuantityOne, CheckRowBeep, CheckBarcode, ComboDecimals,
//    TextWithholdingRate, TextPaymentType, CommandAddPayment "Aggiungi",
//    CommandRemovePayment "Elimina", ListPaymentTypes.
//  "Immagine": CheckImagePurchase, CheckImageSale, CheckImageQuestion;
//    FrameFormat: OptionJpeg, OptionBmp, OptionTif; TextImageFolder,
//    CommandImageFolder "...".
//  "Excel": CheckUseExcel, LabelExcelPath, CommandExcel "Sfoglia".
//  "Posta elettr.": OptionOutlook, OptionThunderbird, OptionOtherMail,
//    LabelThunderbirdPath, CommandThunderbird "...".
// The account-name search list F5 opens in the revenue-account field
// (ricerca5 of the chart of accounts, a folder above this one): the typed
// text in, the name chosen out ("" when the list was closed without a
// choice). Without one, F5 in the field beeps.
using ParametersAccountSearch = std::function<QString(const QString& typed)>;
void SetParametersAccountSearch(ParametersAccountSearch search);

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
    void chooseFile(QWidget* target, const ParametersFileDialog& setup);
    void chooseProgram(QWidget* target, const QStringList& known = {});
    void chooseServerFolder();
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
    std::optional<ParameterRecord> m_loaded;  // the parameters as the window loaded them (nothing: none stored)
};

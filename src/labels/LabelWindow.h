#pragma once
// The label window "Etichette" (ETIC): a sheet of labels described on its
// tabs, saved to and read from ".eti" files, previewed on its "Anteprima"
// tab and printed on the printer chosen.
#include "common/EntryWidgets.h"
#include "labels/LabelBarcode.h"
#include "labels/LabelPrint.h"
#include "labels/LabelSettingsFile.h"

#include <QImage>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class PreviewView;

// The dialogs of the window, replaceable (tests answer them): each returns
// the file chosen, or "" when the operator cancels.
struct LabelWindowDialogs {
    std::function<QString(QWidget*)> saveSettings;  // "Salva", "*.eti"
    std::function<QString(QWidget*)> openSettings;  // "Apri", "*.eti"
    std::function<QString(QWidget*)> openImage;     // the image file
    // The font dialog: true and the font chosen, false when cancelled.
    std::function<bool(QWidget*, PrintFont&)> chooseFont;
};
LabelWindowDialogs& LabelDialogs();

class ETIC : public WorkWindow {
    Q_OBJECT
public:
    explicit ETIC(QWidget* parent = nullptr);

    // The sheet settings as the controls hold them, and the reverse.
    LabelSheetSettings settings() const;
    void applySettings(const LabelSheetSettings& s);
    // "Salva" / "Apri" with a file name already chosen.
    bool saveSettingsTo(const QString& fileName);
    void readSettingsFrom(const QString& fileName);
    // The font choice ("Font").
    void setFontChoice(const PrintFont& font);
    const PrintFont& fontChoice() const { return m_font; }
    // The picture of "Immagine" (null when none).
    const QImage& picture() const { return m_picture; }
    // The sample barcode as drawn now.
    const DrawnBarcode& sampleBarcode() const { return m_sample; }
    BarcodeSettings barcodeSettings() const;

    // The document of the last print or preview (for the operator's eyes
    // only: the print has gone to the printer).
    const PageDocument& lastDocument() const { return m_lastDocument; }
    // The sheet the "Anteprima" tab shows.
    const PageDocument& previewDocument() const { return m_previewDocument; }
    // "Stampa": true when a document went to the printer.
    bool printLabels();
    // The "Anteprima" tab's sheet.
    void drawSheetPreview();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildLabelsTab();
    QWidget* buildImageTab();
    QWidget* buildBarcodeTab();
    QWidget* buildArticlesTab();
    QWidget* buildAccountsTab();
    void onSourceChanged();
    void onPaperChanged();
    void chooseFont();
    void chooseImage();
    bool loadPicture(const QString& path);
    void saveSettingsDialog();
    void openSettingsDialog();
    void checkPosition(QLineEdit* field, QLineEdit* limit);
    void fillFromAccount();
    void loadAccountList(const QString& kind);
    void toggleSelectAll();
    void loadArticleGrid(bool byCode);
    void updateSampleBarcode();
    void updateBorderLimits();
    LabelSource source() const;
    // The labels a print of `request` carries, in order, and the articles
    // whose labels go without their barcode; false when there would be more
    // than kMaxLabelsPerPrint (nothing gathered).
    bool gatherCells(const LabelPrintRequest& request, std::vector<LabelCell>& cells,
                     std::vector<ArticleWithoutBarcode>& withoutBarcode) const;
    LabelSheet sheet(double paperWidthMm) const;
    LabelStyle style(bool borders) const;
    QString typedText() const;
    LabelPicture typedPicture() const;

    PrintFont m_font;
    QImage m_picture;
    DrawnBarcode m_sample;
    PageDocument m_lastDocument;
    PageDocument m_previewDocument;

    QTabWidget* m_tabs = nullptr;
    QRadioButton* m_paper[4] = {};
    QLineEdit* m_customHeight = nullptr;
    QLabel* m_fontLabel = nullptr;
    QComboBox* m_textAlign = nullptr;
    QLineEdit* m_columns = nullptr;
    QLineEdit* m_rows = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_left = nullptr;
    QLineEdit* m_top = nullptr;
    QRadioButton* m_sources[5] = {};
    QLineEdit* m_lines[5] = {};
    QGroupBox* m_countBox = nullptr;
    QRadioButton* m_single = nullptr;
    QRadioButton* m_circular = nullptr;
    QLabel* m_countLabel = nullptr;
    QLineEdit* m_count = nullptr;
    QGroupBox* m_positionBox = nullptr;
    QLineEdit* m_row = nullptr;
    QLineEdit* m_column = nullptr;
    QCheckBox* m_withImage = nullptr;
    QCheckBox* m_withBarcode = nullptr;

    QLineEdit* m_imagePath = nullptr;
    QComboBox* m_imageAlign = nullptr;
    QLabel* m_imageView = nullptr;

    QLabel* m_barcodeView = nullptr;
    QLineEdit* m_barcodeText = nullptr;
    QLabel* m_checkValue = nullptr;
    QSpinBox* m_barHeight = nullptr;
    QSpinBox* m_barWidth = nullptr;
    QSpinBox* m_borderHeight = nullptr;
    QSpinBox* m_borderWidth = nullptr;
    QSpinBox* m_notch = nullptr;
    QCheckBox* m_showNumber = nullptr;
    QComboBox* m_barcodeAlign = nullptr;

    QLineEdit* m_category = nullptr;
    QLineEdit* m_free1 = nullptr;
    QLineEdit* m_free2 = nullptr;
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_codeLine = nullptr;
    QCheckBox* m_descriptionLine = nullptr;
    QCheckBox* m_alternativeLine = nullptr;
    QCheckBox* m_priceLine = nullptr;
    QComboBox* m_priceList = nullptr;

    QListWidget* m_accounts = nullptr;
    QPushButton* m_selectAll = nullptr;

    PreviewView* m_preview = nullptr;
};

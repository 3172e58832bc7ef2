#pragma once
// SCANN "Acquisizione immagine": scans the pages of a purchase or sales
// document and stores each page as one image file of the image folder
// (office/DocumentImageFiles.h gives the names). Menu key "v12a" (modal), or
// after a registration or a print through AcquireDocumentImage, which hands
// the document's side and number (DocumentImageRequest): the window then
// closes by itself once the last page is stored.
//
// The scanners are SANE's (office/Scanner.h). Where SANE finds none, the
// window says so and "Acquisisce" offers to take the page from an image file.
#include "common/EntryWidgets.h"
#include "common/HandOffValues.h"
#include "office/Scanner.h"

#include <vector>

class DocumentImageView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class SCANN : public WorkWindow {
    Q_OBJECT
public:
    explicit SCANN(QWidget* parent = nullptr);

    // The document of a requested capture: its side (1 purchase, 2 sale)
    // and number fill the window, which closes after the last page.
    void takeRequest(const DocumentImageRequest& request);

    // "Acq&uisisce": one page from the chosen scanner (or, without one, from
    // an image file the operator chooses) into the view.
    void AcquireFromTwain();
    // "&Registra": checks, stores the page under its file name, moves on.
    void SaveScannedPage();

    int currentPage() const { return m_page; }
    DocumentImageView* view() const { return m_view; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void acquireFromFile();
    void setPage(int page);
    void rotate();
    void zoomChanged(int value);
    void browseFolder();

    std::vector<ScannerDevice> m_devices;
    QString m_listingError;  // why the scanners could not be listed, if so
    bool m_requested = false;
    bool m_scanning = false;
    int m_page = 1;

    QComboBox* m_sources = nullptr;     // Combo1
    QLabel* m_noScanner = nullptr;
    QComboBox* m_totalPages = nullptr;  // Combo2
    DocumentImageView* m_view = nullptr;
    QLineEdit* m_pageField = nullptr;   // text50, hidden
    QLineEdit* m_folder = nullptr;      // Text1
    QSpinBox* m_zoom = nullptr;         // CSSpin1
    QRadioButton* m_purchase = nullptr; // Option1
    QRadioButton* m_sale = nullptr;     // Option2
    QLineEdit* m_number = nullptr;      // text3
    QLineEdit* m_digit = nullptr;       // text2, hidden, holds 0
    QPushButton* m_cancel = nullptr;    // Command1
    QPushButton* m_rotate = nullptr;    // Command9
    QPushButton* m_acquire = nullptr;   // Command13
    QPushButton* m_register = nullptr;  // Command12
    QPushButton* m_browse = nullptr;    // command11
    QLabel* m_pageLabel = nullptr;      // Label4
};

// The message of an image format setting that is none of JPEG, BMP, TIF.
QString DocumentImageFormatMessage();

// The image folder the image windows start with: the parameters' setting,
// moved to the data folder's drive where the data lie on another one.
QString DocumentImageFolderSetting();

#pragma once
// SCANN1 "Immagine": finds the stored page images of a document by its side
// and number (office/DocumentImageFiles.h), shows them one page at a time
// and pages through them, rotates and zooms the view, opens any other image
// file and prints the page shown. Menu key "v12b"; the document view VISDOC
// opens it with the document's side and number (DocumentImageRequest) and
// the viewer looks the document up at once. It writes nothing.
#include "common/EntryWidgets.h"
#include "common/HandOffValues.h"

#include <QImage>

class DocumentImageView;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class SCANN1 : public WorkWindow {
    Q_OBJECT
public:
    explicit SCANN1(QWidget* parent = nullptr);

    // The document to show: side (1 purchase, 2 sale) and number; the
    // viewer looks it up at once.
    void takeRequest(const DocumentImageRequest& request);

    // "OK": the checks, then LoadDocumentImage.
    void lookUp();
    // Finds the document of the fields, counts its pages, shows page 1.
    void LoadDocumentImage();
    // The page spinner moved: shows that page.
    void ShowImagePage();
    // "Ap&ri": any image file into the view.
    void openFile();
    // "S&tampa": the page shown, as stored, on one printed page.
    void printPage();

    int pageCount() const { return m_pageCount; }
    DocumentImageView* view() const { return m_view; }
    const QImage& keptPicture() const { return m_kept; }

private:
    void rotate();
    void zoomChanged(int value);
    void browseFolder();
    QString baseName() const;
    bool showFile(const QString& path);

    int m_pageCount = 1;
    bool m_ready = false;
    QImage m_kept;  // Image1: the page as stored, for printing

    QLineEdit* m_folder = nullptr;      // Text1
    QSpinBox* m_zoom = nullptr;         // CSSpin1
    QSpinBox* m_page = nullptr;         // Spin2
    QLabel* m_counter = nullptr;        // Label1
    DocumentImageView* m_view = nullptr;
    QPushButton* m_cancel = nullptr;    // Command1
    QPushButton* m_ok = nullptr;        // Command2
    QPushButton* m_browse = nullptr;    // command11
    QPushButton* m_rotate = nullptr;    // Command9
    QPushButton* m_print = nullptr;     // Command4
    QPushButton* m_open = nullptr;      // Command3
    QRadioButton* m_purchase = nullptr; // Option1
    QRadioButton* m_sale = nullptr;     // Option2
    QLineEdit* m_number = nullptr;      // text3
    QLineEdit* m_digit = nullptr;       // text2, hidden, holds 0
};

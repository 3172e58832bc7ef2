#pragma once
// The imaging view of the capture window SCANN and the viewer SCANN1: holds
// one page image, shows it at a zoom factor (100 = the image's own pixels)
// with scroll bars, turns it by quarter turns. The file choice that both
// windows open goes through ChooseDocumentImageFile, which tests replace.
#include <QImage>
#include <QScrollArea>
#include <functional>

class DocumentImageView : public QScrollArea {
    Q_OBJECT
public:
    explicit DocumentImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    void clear();
    bool hasImage() const { return !m_image.isNull(); }
    const QImage& image() const { return m_image; }

    // A quarter turn clockwise on a canvas that fits it.
    void rotate();

    // The zoom factor in percent; 100 when the view is made. A factor
    // outside 10..1000 is refused (false) and the factor stays.
    int zoom() const { return m_zoom; }
    bool setZoom(int percent);

    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 1000;

private:
    void refresh();

    QImage m_image;
    int m_zoom = 100;
    QWidget* m_canvas = nullptr;
};

// The open-file dialog of the image windows: a file chosen in `startFolder`
// with `filter` (Qt's "Name (*.ext);;..." form), "" when cancelled. Tests put
// their own chooser in place (an empty function restores the dialog).
using DocumentImageFileChooser =
    std::function<QString(QWidget* parent, const QString& startFolder, const QString& filter)>;
void SetDocumentImageFileChooser(DocumentImageFileChooser chooser);
QString ChooseDocumentImageFile(QWidget* parent, const QString& startFolder, const QString& filter);

/*
 * Shows one page image in a scroll area at a percentage zoom, and opens the choice of an image
 * file. The view owns the image and the zoom; the canvas inside it only reads them, so a change to
 * either ends in refresh(), which sizes the canvas and repaints it. The zoom stays when the image
 * is replaced or cleared. The file choice needs no view: it uses a chooser kept for the whole
 * program, or Qt's dialog when none is set.
 */
#include "office/DocumentImageView.h"

#include "office/DocumentImageFiles.h"
#include "platform/OperatorWait.h"

#include <QFileDialog>
#include <QPaintEvent>
#include <QPainter>

namespace document_image_view {
namespace {

// The image drawn at the view's zoom; only the part in sight is painted, so
// a large factor costs no memory.
class ImageCanvas : public QWidget {
public:
    // Both pointers lead to members of the view, so a new image or zoom is seen without being
    // handed over; they must stay valid as long as the canvas can paint.
    ImageCanvas(const QImage* image, const int* zoom, QWidget* parent)
        : QWidget(parent), m_image(image), m_zoom(zoom)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        if (m_image->isNull())
            return;
        const double scale = *m_zoom / 100.0;
        // Smoothing only when shrinking; an enlarged page shows its pixels as plain squares.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.0);
        painter.scale(scale, scale);
        // One extra pixel on each side covers the edges left by fractional scales. At zoom 200 an
        // area of 0..100 widens to -1..101, becomes -0.5..50.5 in image pixels, and is cut to
        // start at 0.
        const QRectF wanted = QRectF(event->rect()).adjusted(-1, -1, 1, 1);
        const QRectF source(wanted.left() / scale, wanted.top() / scale, wanted.width() / scale,
                            wanted.height() / scale);
        const QRectF clipped = source.intersected(QRectF(m_image->rect()));
        painter.drawImage(clipped, *m_image, clipped);
    }

private:
    const QImage* m_image;
    const int* m_zoom;
};

DocumentImageFileChooser& ChooserSlot()
{
    static DocumentImageFileChooser chooser;
    return chooser;
}

}  // namespace
}  // namespace document_image_view


DocumentImageView::DocumentImageView(QWidget* parent) : QScrollArea(parent)
{
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignCenter);
    m_canvas = new document_image_view::ImageCanvas(&m_image, &m_zoom, this);
    m_canvas->resize(0, 0);
    setWidget(m_canvas);
    // A resizable widget would be stretched to the viewport, overriding the size that refresh()
    // works out from the zoom.
    setWidgetResizable(false);
}

void DocumentImageView::setImage(const QImage& image)
{
    m_image = image;
    refresh();
}

void DocumentImageView::clear()
{
    m_image = QImage();
    refresh();
}

void DocumentImageView::rotate()
{
    if (m_image.isNull())
        return;
    m_image = RotateDocumentImage(m_image);
    refresh();
}

bool DocumentImageView::setZoom(int percent)
{
    if (percent < kMinZoom || percent > kMaxZoom)
        return false;
    m_zoom = percent;
    refresh();
    return true;
}

void DocumentImageView::refresh()
{
    if (m_image.isNull()) {
        m_canvas->resize(0, 0);
    } else {
        const double scale = m_zoom / 100.0;
        // The size never falls to 0: an image 5 pixels wide at 10 percent would give int(0.5) = 0
        // and is kept at 1.
        m_canvas->resize(std::max(1, int(m_image.width() * scale)), std::max(1, int(m_image.height() * scale)));
    }
    // Needed beside the resize: a new image of the same size changes no geometry and would
    // otherwise not be repainted.
    m_canvas->update();
}

void SetDocumentImageFileChooser(DocumentImageFileChooser chooser)
{
    document_image_view::ChooserSlot() = std::move(chooser);
}

QString ChooseDocumentImageFile(QWidget* parent, const QString& startFolder, const QString& filter)
{
    NoteWaitingStep(QStringLiteral("file dialog"));
    if (document_image_view::ChooserSlot())
        return document_image_view::ChooserSlot()(parent, startFolder, filter);
    return QFileDialog::getOpenFileName(parent, QString(), startFolder, filter);
}

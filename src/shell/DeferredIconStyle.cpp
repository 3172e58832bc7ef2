#include "shell/DeferredIconStyle.h"

#include "platform/PoolWork.h"
#include "shell/StartTimes.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QThreadPool>

#include <chrono>
#include <future>
#include <mutex>

#include <png.h>

namespace {

constexpr bool kArrowFromToolkitPictures = QT_VERSION < QT_VERSION_CHECK(6, 5, 0);

// A PNG picture read by libpng, not by the toolkit's image reader: that
// reader asks every image format plugin whether it reads the picture before
// its own PNG reader does, and so loads them all. Null when it does not read.
QImage ReadPng(const QByteArray& bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.constData(), std::size_t(bytes.size())))
        return QImage();
    // The bytes of Format_ARGB32's pixels as they lie in memory.
    image.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage picture(int(image.width), int(image.height), QImage::Format_ARGB32);
    if (picture.isNull() ||
        !png_image_finish_read(&image, nullptr, picture.bits(), picture.bytesPerLine(), nullptr)) {
        png_image_free(&image);
        return QImage();
    }
    return picture;
}

// The toolbar's overflow arrow as the toolkit's style makes it (its own
// pictures of the arrow, each at its own size), read without the image
// format plugins: a main window whose toolbar the screen cuts shows it
// as it first paints, and the plugins are not needed for the start. Null
// for another icon or another style than the toolkit's own (Fusion), or
// when a picture does not read: the style makes it then.
QIcon ToolbarArrowIcon(const QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option)
{
    // Later versions of the toolkit make the arrow otherwise than from these
    // pictures: their style makes it.
    if (!kArrowFromToolkitPictures) return QIcon();
    if (!style || style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        return QIcon();
    const bool rightToLeft =
        option ? option->direction == Qt::RightToLeft : QGuiApplication::layoutDirection() == Qt::RightToLeft;
    QStringList names;
    if (which == QStyle::SP_ToolBarHorizontalExtensionButton) {
        for (const char* size : {"8", "16", "32"})
            names << (rightToLeft ? QStringLiteral("toolbar-ext-h-rtl-") : QStringLiteral("toolbar-ext-h-")) +
                         QLatin1String(size);
    } else if (which == QStyle::SP_ToolBarVerticalExtensionButton) {
        for (const char* size : {"5", "10", "20"})
            names << QStringLiteral("toolbar-ext-v-") + QLatin1String(size);
    } else {
        return QIcon();
    }
    QIcon icon;
    for (const QString& name : names) {
        // The toolkit's own resource, compiled into its library: no file
        // on the disk.
        QFile file(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + name + QStringLiteral(".png"));
        if (!file.open(QIODevice::ReadOnly))
            return QIcon();
        const QImage picture = ReadPng(file.readAll());
        if (picture.isNull())
            return QIcon();
        icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal, QIcon::Off);
    }
    return icon;
}

// A standard icon made by the style at its first use.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option,
                         const QWidget* widget)
        : style_(style), which_(which), hasOption_(option != nullptr), widget_(const_cast<QWidget*>(widget))
    {
        if (option)
            option_ = *option;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }

private:
    QIcon& icon()
    {
        if (!made_) {
            made_ = true;
            icon_ = ToolbarArrowIcon(style_.data(), which_, hasOption_ ? &option_ : nullptr);
            if (icon_.isNull() && style_)
                icon_ = style_->standardIcon(which_, hasOption_ ? &option_ : nullptr, widget_.data());
        }
        return icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    bool hasOption_ = false;
    QStyleOption option_;
    QPointer<QWidget> widget_;
    bool made_ = false;
    QIcon icon_;
};

// The load of the image format plugins, once started.
std::mutex imageFormatsStart;
std::shared_future<void> imageFormatsLoaded;

}  // namespace

DeferredIconStyle::DeferredIconStyle() = default;

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    // A plain option (the direction, the state) is kept for later; one of a
    // kind of its own is answered at once.
    if (option && option->type != QStyleOption::SO_Default)
        return QProxyStyle::standardIcon(which, option, widget);
    return QIcon(new DeferredStandardIcon(baseStyle(), which, option, widget));
}

void LoadImageFormatsBeside()
{
    const std::lock_guard<std::mutex> lock(imageFormatsStart);
    if (imageFormatsLoaded.valid())
        return;
    auto load = std::make_shared<std::packaged_task<void()>>([] {
        // Asking every plugin what it reads loads each of them.
        StartMark("image formats begun");
        QImageReader::supportedImageFormats();
        StartMark("image formats loaded");
    });
    imageFormatsLoaded = load->get_future().share();
    StartOnPool([load] { (*load)(); });
}

void WaitImageFormatsBeside()
{
    std::shared_future<void> loaded;
    {
        const std::lock_guard<std::mutex> lock(imageFormatsStart);
        loaded = imageFormatsLoaded;
    }
    if (loaded.valid())
        loaded.wait_for(std::chrono::seconds(10));
}

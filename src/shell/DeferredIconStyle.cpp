#include "shell/DeferredIconStyle.h"

#include "platform/PoolWork.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QThreadPool>

#include <chrono>
#include <future>
#include <mutex>

namespace {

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
            if (style_)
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
        QImageReader::supportedImageFormats();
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

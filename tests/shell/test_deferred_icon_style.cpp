// The program's style hands out the standard icons made at their first use;
// what is drawn must be what the toolkit's own style draws, for the
// direction the caller's option named when it asked. The image format
// plugins are loaded beside the start-up, and the program never ends under
// that load.
#include "shell/DeferredIconStyle.h"
#include "shell/Startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QStyleFactory>
#include <QStyleOption>

#include <cstdio>
#include <cstring>
#include <link.h>
#include <memory>
#include <unistd.h>

namespace {

QImage Drawn(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(DeferredIconStyle, DrawsTheToolkitStylesIconsForTheDirectionAskedFor)
{
    auto style = std::make_unique<DeferredIconStyle>();
    QStyle* base = style->baseStyle();
    ASSERT_NE(base, nullptr);

    QStyleOption leftToRight;
    leftToRight.direction = Qt::LeftToRight;
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    const struct {
        QStyle::StandardPixmap which;
        const QStyleOption* option;
    } cases[] = {
        {QStyle::SP_ToolBarHorizontalExtensionButton, nullptr},
        {QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight},
        {QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft},
        {QStyle::SP_ArrowBack, &leftToRight},
        {QStyle::SP_ArrowBack, &rightToLeft},
        {QStyle::SP_MessageBoxWarning, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixmap " << int(c.which) << " option "
                                        << (c.option ? int(c.option->direction) : -1));
        const QIcon deferred = style->standardIcon(c.which, c.option);
        const QIcon direct = base->standardIcon(c.which, c.option);
        ASSERT_FALSE(direct.isNull());
        EXPECT_FALSE(deferred.isNull());
        EXPECT_EQ(Drawn(deferred), Drawn(direct));
    }
    // The direction is kept as asked: the two arrows differ.
    EXPECT_NE(Drawn(style->standardIcon(QStyle::SP_ArrowBack, &leftToRight)),
              Drawn(style->standardIcon(QStyle::SP_ArrowBack, &rightToLeft)));
}

// Whether a plugin of the toolkit's image formats is mapped in the process.
bool ImageFormatPluginMapped()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/imageformats/"))
                *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

// Each case runs in a process of its own (a death test re-executes the test
// program): a process loads the plugins at most once.
TEST(ImageFormatsBeside, TheLoadEndsWithThePluginsMappedAndReadyForAPicture)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool before = ImageFormatPluginMapped();
            LoadImageFormatsBeside();
            LoadImageFormatsBeside();  // once only
            WaitImageFormatsBeside();
            const bool after = ImageFormatPluginMapped();
            QImage picture(8, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            const bool written = picture.save(&buffer, "JPEG");
            const QImage read = QImage::fromData(bytes, "JPEG");
            std::fprintf(stderr, "before %d after %d written %d read %dx%d\n", before, after, written,
                         read.width(), read.height());
            std::fflush(stderr);
            _exit(!before && after && written && read.size() == QSize(8, 4) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "before 0 after 1 written 1 read 8x4");
}

TEST(ImageFormatsBeside, TheProgramEndedAtOnceMeanwhileEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetProgramEndHook({});
            LoadImageFormatsBeside();
            EndProgramAtOnce();
            _exit(2);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace

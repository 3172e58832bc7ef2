// The program's style hands out the standard icons made at their first use;
// what is drawn must be what the toolkit's own style draws, for the
// direction the caller's option named when it asked, at every size (the
// toolbar's overflow arrow is read without the toolkit's image reader). The
// image format plugins are loaded beside on demand, and the program never
// ends under that load.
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

QImage Drawn(const QIcon& icon, int side = 16)
{
    return icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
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
        {QStyle::SP_ToolBarVerticalExtensionButton, nullptr},
        {QStyle::SP_ToolBarVerticalExtensionButton, &rightToLeft},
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
        // The sizes of the toolkit's pictures, those between and one beyond.
        for (const int side : {5, 8, 10, 12, 16, 20, 24, 32, 48}) {
            SCOPED_TRACE(side);
            EXPECT_EQ(Drawn(deferred, side), Drawn(direct, side));
        }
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

// The main window on a screen too narrow for its toolbar draws the
// overflow arrow as it first paints: drawn, at every direction and size,
// it loads no image format plugin.
TEST(ImageFormatsBeside, TheToolbarsOverflowArrowIsDrawnWithoutThePlugins)
{
    if (QT_VERSION >= QT_VERSION_CHECK(6, 5, 0))
        GTEST_SKIP() << "this version of the toolkit makes the arrow in its style, not from its pictures";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto style = std::make_unique<DeferredIconStyle>();
            QStyleOption rightToLeft;
            rightToLeft.direction = Qt::RightToLeft;
            int drawn = 0;
            for (const auto which :
                 {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
                for (const QStyleOption* option : {static_cast<const QStyleOption*>(nullptr),
                                                   static_cast<const QStyleOption*>(&rightToLeft)}) {
                    const QIcon icon = style->standardIcon(which, option);
                    for (const int side : {8, 16, 32})
                        drawn += Drawn(icon, side).isNull() ? 0 : 1;
                }
            }
            const bool mapped = ImageFormatPluginMapped();
            std::fprintf(stderr, "drawn %d mapped %d\n", drawn, mapped);
            std::fflush(stderr);
            _exit(drawn == 12 && !mapped ? 0 : 1);
        },
        testing::ExitedWithCode(0), "drawn 12 mapped 0");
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

// The program's style hands out the standard icons made at their first use;
// what is drawn must be what the toolkit's own style draws, for the
// direction the caller's option named when it asked.
#include "shell/DeferredIconStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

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

}  // namespace

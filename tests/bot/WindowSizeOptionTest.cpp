// `tanks --size WxH`: the window's or the picture's size, e.g. a phone held upright.

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

TEST(WindowSizeOption, TakesWidthByHeightInPixels) {
    std::string error;
    auto portrait = app::ParseCommandLine({"--size", "720x1280", "--screenshot", "/tmp/p.png"}, error);
    ASSERT_TRUE(portrait) << error;
    EXPECT_EQ(portrait->width, 720);
    EXPECT_EQ(portrait->height, 1280);
    // The default is landscape, 1280x720, so the portrait case above also shows that width and
    // height are not swapped.
    auto plain = app::ParseCommandLine({}, error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->width, 1280);
    EXPECT_EQ(plain->height, 720);
    // The first six are malformed: a number missing, one too many, a sign or the wrong separator.
    // 10x10 and 720x99999 are well formed and fail on their range alone.
    for (const char* bad : {"720", "720x", "x1280", "720x1280x2", "-720x1280", "720*1280", "10x10", "720x99999"}) {
        error.clear();
        EXPECT_FALSE(app::ParseCommandLine({"--size", bad}, error)) << bad;
        EXPECT_NE(error.find("--size"), std::string::npos) << bad;
    }
    EXPECT_NE(app::UsageText().find("--size WxH"), std::string::npos);
}

}  // namespace

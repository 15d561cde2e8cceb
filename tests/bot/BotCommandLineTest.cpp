// `tanks --bot N [--rooms R]`: the number of bots and rooms is checked and bots cannot draw a
// picture.

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

TEST(BotCommandLine, TakesACountOfBotsWithinARoom) {
    std::string error;
    auto ok = app::ParseCommandLine({"--bot", "3", "--room", "duel", "--server", "127.0.0.1:5055"}, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->bots, 3);
    EXPECT_EQ(ok->room, "duel");
    EXPECT_EQ(ok->rooms, 0) << "one room unless asked";
    // Spread over rooms, each room holds as many bots as one room does alone.
    auto spread = app::ParseCommandLine({"--bot", "64", "--rooms", "8"}, error);
    ASSERT_TRUE(spread) << error;
    EXPECT_EQ(spread->bots, 64);
    EXPECT_EQ(spread->rooms, 8);
    ASSERT_TRUE(app::ParseCommandLine({"--rooms", "2", "--bot", "22"}, error))
        << "in either order: " << error;
    for (std::vector<std::string> bad : {std::vector<std::string>{"--bot", "0"},
                                         {"--bot", "12"},
                                         {"--bot", "two"},
                                         {"--bot"},
                                         {"--bot", "2", "--screenshot", "/tmp/x.png"},
                                         {"--bot", "89", "--rooms", "8"},
                                         {"--rooms", "8", "--bot", "89"},
                                         {"--rooms", "8"},
                                         {"--bot", "3", "--rooms", "0"},
                                         {"--bot", "3", "--rooms", "65"}}) {
        error.clear();
        EXPECT_FALSE(app::ParseCommandLine(bad, error)) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(app::UsageText().find("--bot N"), std::string::npos);
    EXPECT_NE(app::UsageText().find("--rooms N"), std::string::npos);
}

}  // namespace

// `tanks --bot N`: the number of bots is checked and bots cannot draw a picture.

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

TEST(BotCommandLine, TakesACountOfBotsWithinARoom) {
    std::string error;
    auto ok = app::ParseCommandLine({"--bot", "3", "--room", "duel", "--server", "127.0.0.1:5055"}, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->bots, 3);
    EXPECT_EQ(ok->room, "duel");
    for (std::vector<std::string> bad : {std::vector<std::string>{"--bot", "0"},
                                         {"--bot", "12"},
                                         {"--bot", "two"},
                                         {"--bot"},
                                         {"--bot", "2", "--screenshot", "/tmp/x.png"}}) {
        error.clear();
        EXPECT_FALSE(app::ParseCommandLine(bad, error)) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(app::UsageText().find("--bot N"), std::string::npos);
}

}  // namespace

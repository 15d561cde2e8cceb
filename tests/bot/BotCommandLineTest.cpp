// `tanks --bot N [--rooms R]`: the number of bots and rooms is checked and bots cannot draw a
// picture; matchmaking bots may be more than a room holds; a bot host serves a given room
// service.

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

TEST(BotCommandLine, TakesACountOfBotsWithinARoom) {
    std::string error;
    auto ok = app::ParseCommandLine({"--bot", "3", "--room", "duel", "--server", "127.0.0.1:5055"}, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->bots, 3);
    EXPECT_EQ(ok->room, "duel");
    // 0 stands for "not given"; typing --rooms 0 is an error, as the list below checks.
    EXPECT_EQ(ok->rooms, 0) << "one room unless asked";
    // Spread over rooms, each room holds as many bots as one room does alone.
    auto spread = app::ParseCommandLine({"--bot", "64", "--rooms", "8"}, error);
    ASSERT_TRUE(spread) << error;
    EXPECT_EQ(spread->bots, 64);
    EXPECT_EQ(spread->rooms, 8);
    // 22 bots in 2 rooms make 11 each, the most a room takes, as 12 without --rooms is refused
    // below. With --rooms first or last the result is the same, so the limit must be applied to
    // the pair of options, not to --bot as it is read.
    ASSERT_TRUE(app::ParseCommandLine({"--rooms", "2", "--bot", "22"}, error))
        << "in either order: " << error;
    // 89 bots in 8 rooms are one more than 8 x 11 = 88, and fail in both orders. --rooms without
    // --bot has nothing to spread, and 0 and 65 lie outside its range.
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
        // Emptied for each row, or the message of the row before would satisfy the check that this
        // one reports something.
        error.clear();
        EXPECT_FALSE(app::ParseCommandLine(bad, error)) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(app::UsageText().find("--bot N"), std::string::npos);
    EXPECT_NE(app::UsageText().find("--rooms N"), std::string::npos);
}

TEST(BotCommandLine, MatchmakingBotsAndTheBotHost) {
    std::string error;
    // The same 12 bots are refused for a single room; with --matchmake the limit per room does not
    // apply, but 65 is still too many.
    auto many = app::ParseCommandLine({"--bot", "12", "--matchmake"}, error);
    ASSERT_TRUE(many) << error;
    EXPECT_TRUE(many->matchmake);
    EXPECT_EQ(many->bots, 12);
    auto host = app::ParseCommandLine({"--bot-host", "--server", "127.0.0.1:5055"}, error);
    ASSERT_TRUE(host) << error;
    EXPECT_TRUE(host->botHost);
    // --matchmake needs --bot to go with it. --bot-host needs --server, and cannot be combined
    // with a bot count of its own.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--matchmake"},
                                         {"--bot", "65", "--matchmake"},
                                         {"--bot-host"},
                                         {"--bot-host", "--server", "127.0.0.1:5055", "--bot", "2"}}) {
        error.clear();
        EXPECT_FALSE(app::ParseCommandLine(bad, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(app::UsageText().find("--matchmake"), std::string::npos);
}

}  // namespace

// `tanks --replay FILE`: the program plays a recording of the desert map back and draws its
// picture with --screenshot (on fixed frames, the playback's clock); it refuses a recording
// of another game version or map, a damaged one and a missing file, with the player's
// message in the picture, a line on stderr and a failing exit.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "account/GameVersion.h"
#include "app/App.h"
#include "app/CommandLine.h"
#include "battle/BattleScenes.h"
#include "protocol/MessageCodec.h"
#include "protocol/Recording.h"

namespace {

namespace fs = std::filesystem;

// A recording as a room service writes one: the room on the desert map with one red tank,
// then a message a second later.
std::vector<uint8_t> DesertRecording(const std::string& gameVersion, const std::string& map = "desert") {
    std::vector<uint8_t> file;
    protocol::RecordingHeader header;
    header.gameVersion = gameVersion;
    header.roomName = "recorded";
    header.startedAtUnixMs = 1'767'000'000'000;
    header.serviceClockAtStart = 5000;
    EXPECT_TRUE(protocol::WriteRecordingHeader(header, file));
    protocol::JoinedRoom joined;
    joined.roomName = "recorded";
    joined.maxPlayers = 12;
    joined.masterActor = 1;
    joined.players.push_back(protocol::PlayerInfo{1, "Анна", {{"team", protocol::Value(int32_t{1})}}});
    joined.sceneName = map;
    joined.sceneLoadId = 1;
    protocol::ObjectInstantiated tank{1, 1001, "T-50", {0, 0, 0, 0}, {0, 0, 0, 0}, {}};
    protocol::MasterChanged master{1};
    uint32_t time = 0;
    for (const protocol::Message& m : std::vector<protocol::Message>{joined, tank, master}) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(protocol::Encode(m, bytes));
        protocol::WriteRecord(time, true, bytes, file);
        time += 500;
    }
    return file;
}

fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = fs::path(testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

int RunTanks(const std::vector<std::string>& args) {
    std::string error;
    auto options = app::ParseCommandLine(args, error);
    EXPECT_TRUE(options) << error;
    if (!options) return -1;
    return app::RunApp(*options, [](engine::Engine& e) { RegisterBattleScenes(e); });
}

TEST(ReplayOption, PlaysARecordingBackAndRefusesOthersWithAMessage) {
    std::string error;
    for (std::vector<std::string> bad : {std::vector<std::string>{"--replay"},
                                         {"--replay", "x.tanksreplay", "--spectate", "duel"},
                                         {"--replay", "x.tanksreplay", "--bot", "2"}}) {
        error.clear();
        EXPECT_FALSE(app::ParseCommandLine(bad, error)) << bad.back();
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(app::UsageText().find("--replay FILE"), std::string::npos);

    const std::vector<uint8_t> good = DesertRecording(std::to_string(GAME_VERSION));
    const fs::path recording = Write("desert.tanksreplay", good);
    const fs::path picture = fs::path(testing::TempDir()) / ("replay-" + std::to_string(::getpid()) + ".png");
    EXPECT_EQ(RunTanks({"--replay", recording.string(), "--screenshot", picture.string(), "--frames", "90"}), 0);
    EXPECT_GT(fs::file_size(picture), 1000u);
    fs::remove(picture);

    const fs::path other = Write("other.tanksreplay", DesertRecording(std::to_string(GAME_VERSION + 1)));
    const fs::path cut = Write("cut.tanksreplay", std::vector<uint8_t>(good.begin(), good.end() - 3));
    const fs::path moon = Write("moon.tanksreplay", DesertRecording(std::to_string(GAME_VERSION), "moon"));
    for (const fs::path& refused : {other, cut, moon, fs::path(testing::TempDir()) / "no-such.tanksreplay"}) {
        SCOPED_TRACE(refused.string());
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunTanks({"--replay", refused.string(), "--screenshot", picture.string(), "--frames", "3"}), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("cannot play"), std::string::npos) << said;
        EXPECT_TRUE(fs::exists(picture)) << "the message is drawn";
        fs::remove(picture);
        EXPECT_EQ(RunTanks({"--replay", refused.string(), "--headless"}), 1);
    }
    for (const fs::path& file : {recording, other, cut, moon}) fs::remove(file);
}

}  // namespace

#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "account/GameVersion.h"
#include "account/RememberedSession.h"
#include "app/AccountsSession.h"
#include "app/GuestProfile.h"
#include "app/NetworkSession.h"
#include "app/StopSignal.h"
#include "platform/database/AccountsClient.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/audio/AudioSystem.h"
#include "platform/engine/audio/Mixer.h"
#include "platform/engine/audio/WavFile.h"
#include "platform/engine/render/Window.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/ReplayClient.h"

namespace app {

namespace {

// How long quitting waits for the last requests to the accounts service (a profile save).
constexpr double QUIT_SAVE_SECONDS = 3.0;
// How long the start waits for a room ticket from the accounts service.
constexpr int ROOM_TICKET_WAIT_SECONDS = 5;
// What a window shows while its room waits for players.
constexpr const char* WAITING_SCENE = "RoomWait";
// The game's name as its login screen shows it, in the window's title bar.
constexpr const char* WINDOW_TITLE = "Танковый бой";

std::string StartScene(engine::Engine& e, const CommandLine& options) {
    if (!options.scene.empty()) return options.scene;
    return e.HasScene("Authorization") ? "Authorization" : "gallery";
}

struct RoomTicket {
    std::string name;
    std::string ticket;
};

// A room ticket for the account of the last login that was remembered; none without one, or
// when the accounts service gives none (the room service may not need one).
std::optional<RoomTicket> RoomTicketOfRememberedLogin() {
    const auto remembered = RememberedSession().Load();
    if (!remembered) return std::nullopt;
    auto promise = std::make_shared<std::promise<database::HttpResponse>>();
    auto answer = promise->get_future();
    auto sub = database::AccountsClient::DefaultInstance()->RequestTicket(remembered->token).Subscribe(
        [promise](const database::HttpResponse& r) { promise->set_value(r); },
        [promise](rx::Error) { promise->set_value({}); });
    if (answer.wait_for(std::chrono::seconds(ROOM_TICKET_WAIT_SECONDS)) != std::future_status::ready) {
        sub.Dispose();
        return std::nullopt;
    }
    const database::HttpResponse r = answer.get();
    const auto body = nlohmann::json::parse(r.body, nullptr, false);
    if (!r.ok() || !body.is_object() || !body.value("ticket", nlohmann::json()).is_string()) {
        engine::Log::Info("no room ticket for " + remembered->name + " (" +
                          (r.reached() ? "status " + std::to_string(r.status) : r.error) + ")");
        return std::nullopt;
    }
    return RoomTicket{remembered->name, body["ticket"].get<std::string>()};
}

// What the player reads when a recording cannot be played back.
std::string ReplayRefusalText(mp::ReplayProblem problem) {
    switch (problem) {
        case mp::ReplayProblem::Unreadable: return "Не удалось открыть файл записи боя.";
        case mp::ReplayProblem::NotARecording: return "Этот файл — не запись боя.";
        case mp::ReplayProblem::OtherVersion: return "Запись сделана другой версией игры и не может быть показана.";
        case mp::ReplayProblem::Damaged: return "Файл записи боя повреждён или обрезан.";
        case mp::ReplayProblem::None: break;
    }
    return std::string();
}

void ShowWaitText(engine::Engine& e, const std::string& text) {
    if (engine::GameObject* line = e.scene().Find("Canvas/WaitText"))
        if (auto* t = line->GetComponent<engine::Text>()) t->text = text;
}

}  // namespace

int RunApp(const CommandLine& options, const Setup& setup) {
    engine::EngineOptions eo;
    eo.headless = options.headless || !options.screenshot.empty();
    eo.touch = options.touch;
    eo.screenWidth = options.width;
    eo.screenHeight = options.height;
    // A real run keeps the device's settings; a picture or a headless run leaves no trace.
    if (!eo.headless) eo.preferencesFile = engine::Preferences::DefaultFile();
    // A recorded battle plays on the engine's clock alone: a manual clock that the frames
    // advance (at the playback's speed), so pausing stops every timer of the game too.
    const bool replaying = !options.replay.empty();
    mp::ReplayLoad replayLoad;
    std::shared_ptr<engine::ManualClock> replayClock;
    if (replaying) {
        replayLoad = mp::ReplayClient::Load(options.replay, std::to_string(GAME_VERSION));
        if (!replayLoad.recording) {
            std::fprintf(stderr, "tanks: cannot play %s back: %s\n", options.replay.c_str(), replayLoad.detail.c_str());
        }
        replayClock = std::make_shared<engine::ManualClock>(
            replayLoad.recording ? replayLoad.recording->header.startedAtUnixMs : engine::ManualClock().UnixMillis());
        eo.clock = replayClock;
    }
    // From the start: a stop signal during start-up ends the run as cleanly as one later.
    InstallStopSignals();
    engine::Engine e(eo);
    if (setup) setup(e);
    if (options.guest) InstallGuestProfile(e);
    // A recording of a map this game does not have is another game's.
    if (replayLoad.recording) {
        const protocol::JoinedRoom* room = &replayLoad.recording->room;
        if (!room->sceneName.empty() && !e.HasScene(room->sceneName)) {
            replayLoad.problem = mp::ReplayProblem::OtherVersion;
            replayLoad.detail = "the recorded map \"" + room->sceneName + "\" is not in this game";
            replayLoad.recording.reset();
            std::fprintf(stderr, "tanks: cannot play %s back: %s\n", options.replay.c_str(), replayLoad.detail.c_str());
        }
    }
    // A refused recording without a picture to show the refusal in: nothing more to do.
    if (replaying && !replayLoad.recording && eo.headless && options.screenshot.empty()) return 1;
    if (!options.panel.empty()) OpenPanelOnLoad(e, options.panel);

    AccountsSession accountsSession;
    std::string accountsError;
    // A replay needs no account: it only watches.
    if (!replaying && !accountsSession.Start(options.accounts, options.server, e.options().assetDir.string(), accountsError,
                               options.insecure)) {
        std::fprintf(stderr, "tanks: %s\n", accountsError.c_str());
        return 1;
    }

    NetworkSession network(e);
    NetworkOptions netOptions;
    netOptions.server = options.server;
    netOptions.room = options.room;
    netOptions.spectate = options.spectate;
    netOptions.nickName = options.nickName.empty() ? e.preferences().GetString("name") : options.nickName;
    if (netOptions.nickName.empty()) netOptions.nickName = "Игрок " + std::to_string(1000 + e.random()() % 9000);
    netOptions.scene = StartScene(e, options);
    netOptions.gameVersion = std::to_string(GAME_VERSION);
    netOptions.replay = replayLoad.recording;
    if (!options.server.empty() && !options.room.empty()) {
        // A room service that checks tickets admits the account of the remembered login.
        if (auto ticket = RoomTicketOfRememberedLogin()) {
            netOptions.nickName = ticket->name;
            netOptions.ticket = ticket->ticket;
        }
    }
    std::string networkError;
    // A refused recording: nothing to connect to, only the message to show.
    const bool refused = replaying && !replayLoad.recording;
    if (!refused && !network.Start(netOptions, networkError)) {
        std::fprintf(stderr, "tanks: %s\n", networkError.c_str());
        return 1;
    }
    // The lobby matchmakes online; bots brought in for waiting rooms run in this process.
    network.SetBotSetup(setup);
    // Every game that can reach the menu searches from it: a duel window or a spectator too,
    // once its battle is over. Without an account it plays there as a guest.
    if (!replaying) {
        network.LinkLobby();
        PlayAsGuestWithoutAccount(e, netOptions.nickName);
    }
    auto* replay = dynamic_cast<mp::ReplayClient*>(network.client());

    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::OffscreenView> offscreen;
    if (!options.screenshot.empty()) {
        offscreen = std::make_unique<engine::OffscreenView>(eo.screenWidth, eo.screenHeight);
        if (!offscreen->ok()) {
            std::fprintf(stderr, "tanks: cannot render off-screen\n");
            return 1;
        }
        e.AddSystem(offscreen.get());
    } else if (!options.headless) {
        window = std::make_unique<engine::Window>();
        std::string error;
        if (!window->Open(WINDOW_TITLE, eo.screenWidth, eo.screenHeight, error)) {
            std::fprintf(stderr,
                         "tanks: %s.\nRun with --headless (no window) or --screenshot FILE (draws off-screen).\n",
                         error.c_str());
            return 1;
        }
        e.AddSystem(window.get());
    }
    // Screenshots, headless runs and recordings make no sound; the mixer still runs.
    const bool recording = !options.recordAudio.empty();
    engine::AudioSystem audio(e, !eo.headless && !recording);
    e.AddSystem(&audio);
    if (recording) audio.StartRecording(engine::AudioSystem::MAX_RECORDING_SECONDS);

    std::string scene = netOptions.scene;
    // A room's master loads the battle once both sides have a player; until then the window
    // says what it waits for.
    if (refused) {
        if (e.HasScene(WAITING_SCENE)) e.LoadSceneNow(WAITING_SCENE);
        ShowWaitText(e, ReplayRefusalText(replayLoad.problem));
    } else if (network.LoadsSceneItself() && e.HasScene(WAITING_SCENE)) {
        e.LoadSceneNow(WAITING_SCENE);
        if (replay) ShowWaitText(e, "Загрузка записи боя");
    }
    if (!refused && !network.LoadsSceneItself() && !e.LoadSceneNow(scene)) {
        std::fprintf(stderr, "tanks: there is no scene \"%s\"\n", scene.c_str());
        return 1;
    }

    int frames = options.frames;
    if (frames < 0 && offscreen) frames = 3;
    if (frames < 0 && recording) frames = 300;
    const float fixedDt = 1.0f / 60.0f;
    auto last = std::chrono::steady_clock::now();
    // The game time of a replay, as the manual clock counts it.
    double replayMs = 0;
    const int64_t replayClockStart = replayClock ? replayClock->UnixMillis() : 0;
    auto advanceReplayClock = [&](float dt) {
        replayMs += static_cast<double>(dt) * 1000.0;
        replayClock->Set(replayClockStart + static_cast<int64_t>(replayMs));
    };
    auto replayFrame = [&](float dt) {
        if (!replay) return dt;
        // Within the engine's own bound of a frame, so clock and game time stay together.
        dt = std::min(dt * replay->TimeScale(), 1.0f / 3.0f);
        advanceReplayClock(dt);
        return dt;
    };
    // A jump in the recording: the frames up to its time run unseen and unheard, as fast as
    // they go, between two frames that are shown.
    auto catchUpReplay = [&] {
        if (!replay || !replay->SeekPending()) return false;
        std::vector<engine::EngineSystem*> shown;
        for (engine::EngineSystem* system : {static_cast<engine::EngineSystem*>(offscreen.get()),
                                             static_cast<engine::EngineSystem*>(window.get()),
                                             static_cast<engine::EngineSystem*>(&audio)})
            if (system) shown.push_back(system);
        for (engine::EngineSystem* system : shown) e.RemoveSystem(system);
        replay->CatchUp(mp::ReplayClient::CATCH_UP_FRAME, advanceReplayClock);
        for (engine::EngineSystem* system : shown) e.AddSystem(system);
        return true;
    };
    // A recording's window stays on the battle's last picture and result until the viewer
    // leaves (the game quits then); a picture runs its frames.
    for (int n = 0; (frames < 0 || n < frames) && !e.quitRequested() && !StopRequested(); ++n) {
        // The frame after a jump runs from its end, not from the wall time the jump took.
        if (catchUpReplay()) last = std::chrono::steady_clock::now();
        // A picture or a recording runs on the engine's clock alone: fixed frames, no waiting.
        if (offscreen || recording) {
            e.RunFrame(replayFrame(fixedDt));
            network.RunBots(fixedDt);
            continue;
        }
        auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        e.RunFrame(replayFrame(n == 0 ? fixedDt : dt));
        network.RunBots(n == 0 ? fixedDt : dt);
        // Without a vsynced window nothing paces the loop: hold it near 60 frames a second.
        if (!window) std::this_thread::sleep_until(now + std::chrono::microseconds(16667));
    }
    e.RemoveSystem(&audio);
    bool saved = true;
    if (offscreen) {
        e.RemoveSystem(offscreen.get());
        saved = offscreen->SavePng(options.screenshot);
        if (saved) std::printf("tanks: wrote %s\n", options.screenshot.c_str());
    }
    if (window) e.RemoveSystem(window.get());
    if (recording) {
        engine::WavData wav;
        wav.sampleRate = engine::Mixer::SAMPLE_RATE;
        wav.channels = engine::Mixer::CHANNELS;
        wav.samples = audio.recording();
        std::string error;
        if (engine::WriteWav(options.recordAudio, wav, error)) {
            std::printf("tanks: wrote %s (%.1f s)\n", options.recordAudio.c_str(),
                        static_cast<double>(wav.frames()) / wav.sampleRate);
        } else {
            std::fprintf(stderr, "tanks: %s\n", error.c_str());
            saved = false;
        }
    }

    // Quitting: the scene goes first, so its components save what they hold (the profile)
    // while the services still run; then those last requests get a moment to arrive, and the
    // accounts client stops before the services and the process's statics go.
    e.UnloadScene();
    // The room learns now that the player left, not after the save below or a timeout.
    network.Stop();
    auto accountsClient = database::AccountsClient::DefaultInstance();
    if (!accountsClient->WaitIdle(QUIT_SAVE_SECONDS)) engine::Log::Warning("quitting before the last save was answered");
    accountsClient.reset();
    database::AccountsClient::SetDefaultInstance(nullptr);
    return saved && !refused ? 0 : 1;
}

}  // namespace app

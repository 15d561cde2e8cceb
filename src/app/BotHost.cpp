#include "app/BotHost.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "account/AppState.h"
#include "account/ConfigFB.h"
#include "account/UserFB.h"
#include "app/BotPilot.h"
#include "battle/Playground.h"
#include "lobby/LobbyLink.h"
#include "lobby/LobbyManager.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/multiplayer/OnlineClient.h"
#include "platform/rx/MainThread.h"
#include "tank/TankController.h"

namespace app {

namespace {

constexpr float BOT_DIFFICULTY = 0.5f;
constexpr const char* MENU_SCENE = "MainMenu";
constexpr double RECONNECT_SECONDS = 2.0;
constexpr int CALLED_BOT_NUMBERS = 100;
// A called bot not in its room this long after the call (the service out of reach, its
// connection refused) gives up its place.
constexpr float CALLED_BOT_PATIENCE = 20.0f;

// A bot's name: a letter-free tag no player's account can have, numbered by its host.
std::string BotName(int n) { return "Бот " + std::to_string(n); }

// What a bot does once the menu's lobby has started: press the main button, or take the
// place its ticket names.
// A matchmaking bot presses the button a moment after the menu shows, as people do: bots
// that all press in the same frame would all fail to find a room and each create one.
constexpr float MOST_PRESS_DELAY = 5.0f;

class BotLobbyDriver : public engine::Component {
public:
    std::string ticket;
    void Start() override {
        if (!ticket.empty()) {
            if (LobbyManager* lobby = scene().FindObjectOfType<LobbyManager>()) lobby->JoinWithTicket(ticket);
            return;
        }
        pressAt_ = time().time + engine().RandomRange(0, MOST_PRESS_DELAY);
    }
    void Update() override {
        if (pressAt_ < 0 || time().time < pressAt_) return;
        pressAt_ = -1;
        if (LobbyManager* lobby = scene().FindObjectOfType<LobbyManager>(); lobby && !lobby->searching)
            lobby->OnMainButtonClicked();
    }

private:
    double pressAt_ = -1;
};

}  // namespace

struct BotHost::Bot : engine::EngineSystem {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<mp::OnlineClient> client;
    std::string ticket;  // empty: a matchmaking bot
    bool ticketUsed = false;
    bool sawBattle = false;
    bool done = false;
    float age = 0;  // seconds since the bot was made
    engine::Handle<LobbyManager> lobby;  // the menu's, while the menu is loaded

    void OnSceneLoaded(engine::Engine&, engine::Scene& scene) override {
        scene.CreateObject("Bot Pilot").AddComponent<BotPilot>().difficulty = BOT_DIFFICULTY;
        lobby.Reset(scene.FindObjectOfType<LobbyManager>());
        if (scene.name() != MENU_SCENE) {
            sawBattle = true;
            return;
        }
        // A called bot plays one battle; back in the menu it is done.
        if (!ticket.empty() && ticketUsed) {
            done = true;
            return;
        }
        auto& driver = scene.CreateObject("Bot Lobby").AddComponent<BotLobbyDriver>();
        driver.ticket = ticket;
        ticketUsed = !ticket.empty();
    }
    ~Bot() override {
        if (engine) engine->RemoveSystem(this);
        client.reset();
    }
};

BotHost::BotHost(mp::ConnectSettings settings, Setup setup) : settings_(std::move(settings)), setup_(std::move(setup)) {}

BotHost::~BotHost() {
    bots_.clear();
    control_.reset();
    controlEngine_.reset();
}

std::vector<std::string> BotHost::TanksOfLevels(engine::Engine& engine, const std::vector<int32_t>& levels) {
    std::vector<std::string> tanks;
    const engine::ComponentType* tankType = engine::ComponentType::Find(typeid(TankController));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(engine.resources().resourceDir(), ec)) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        auto found = engine.resources().TryLoadTemplate(name);
        if (!found || found->roots.empty()) continue;
        for (const engine::ComponentTemplate& c : found->root().components) {
            if (!tankType || c.type != tankType) continue;
            int level = TankController{}.level;
            if (auto it = c.fields.find("level"); it != c.fields.end() && it->is_number_integer()) level = it->get<int>();
            if (levels.empty() || std::find(levels.begin(), levels.end(), level) != levels.end()) tanks.push_back(name);
        }
    }
    std::sort(tanks.begin(), tanks.end());
    return tanks;
}

// Called bots count from CALLED_BOT_NUMBERS up, clear of the matchmaking bots' numbers.
std::string BotHost::NextName() { return BotName(CALLED_BOT_NUMBERS + ++namesGiven_); }

BotHost::Bot& BotHost::MakeBot(const std::string& nickName, const std::string& tank) {
    auto bot = std::make_unique<Bot>();
    engine::EngineOptions eo;
    eo.headless = true;
    eo.pumpMainThread = false;  // once a round, in RunRound
    // Bots made in the same millisecond would share a clock seed, and with it every random
    // delay and room name: each takes one of its own.
    eo.randomSeed = randomSeed ? randomSeed + static_cast<uint32_t>(namesGiven_ + bots_.size()) : seeds_();
    if (eo.randomSeed == 0) eo.randomSeed = 1;
    eo.clock = clock;
    bot->engine = std::make_unique<engine::Engine>(eo);
    if (setup_) setup_(*bot->engine);
    bot->engine->AddSystem(bot.get());
    bot->client = std::make_unique<mp::OnlineClient>(*bot->engine);
    bot->client->MakeCurrent();
    bot->client->SetNickName(nickName);
    LobbyLink& link = LobbyLink::Of(*bot->engine);
    mp::Client* client = bot->client.get();
    link.client = [client] { return client; };
    link.settings = settings_;
    // A bot plays by the game's own configuration (the one shipped with it) and a profile
    // that only names it and its tank; it has no account, so nothing of it is saved.
    AppState& state = AppState::Of(*bot->engine);
    if (auto text = bot->engine->resources().ReadAssetText("config.json"))
        if (auto record = ConfigFB::Parse(*text)) {
            auto config = std::make_shared<Config>(*record);
            // A bot that runs a room starts only maps this build has.
            std::vector<std::string> playable;
            for (const std::string& map : config->maps)
                if (bot->engine->HasScene(map)) playable.push_back(map);
            if (!playable.empty()) config->maps = playable;
            state.RemoteConfig = config;
        }
    UserFB profile;
    profile.name = nickName;
    profile._selectedTank = tank;
    state.SetCurrentUser(profile);
    bot->engine->LoadScene(MENU_SCENE);
    bots_.push_back(std::move(bot));
    return *bots_.back();
}

void BotHost::AddMatchmakingBot(const std::string& nickName) { MakeBot(nickName, std::string()); }

void BotHost::ServeRequests(const std::string& token) {
    token_ = token;
    engine::EngineOptions eo;
    eo.headless = true;
    eo.pumpMainThread = false;
    controlEngine_ = std::make_unique<engine::Engine>(eo);
    control_ = std::make_unique<mp::OnlineClient>(*controlEngine_);
    control_->SetNickName("bot host");
    control_->AddCallbackTarget(this);
    control_->ConnectUsingSettings(settings_);
}

void BotHost::OnConnectedToMaster() { control_->OfferBotHost(token_); }

void BotHost::OnDisconnected(mp::DisconnectCause cause) {
    engine::Log::Warning(std::string("bot host: link to the room service lost (") + mp::DisconnectCauseName(cause) + ")");
    reconnectAt_ = controlEngine_->time().time + RECONNECT_SECONDS;
}

void BotHost::OnBotsWanted(const protocol::BotsWanted& wanted) {
    std::vector<int32_t> levels;
    if (const auto* list = wanted.levels.As<protocol::IntArray>()) levels = *list;
    std::vector<std::string> tanks = TanksOfLevels(*controlEngine_, levels);
    if (tanks.empty()) tanks = TanksOfLevels(*controlEngine_, {});
    engine::Log::Info("bot host: " + std::to_string(wanted.tickets.size()) + " bots for room " + wanted.roomName);
    size_t called = 0;
    for (const auto& bot : bots_) called += bot->ticket.empty() ? 0 : 1;
    for (const std::string& ticket : wanted.tickets) {
        if (called++ >= maxCalledBots) {
            engine::Log::Warning("bot host: at its limit of " + std::to_string(maxCalledBots) + " bots; room " +
                                 wanted.roomName + " waits for people");
            return;
        }
        const std::string tank = tanks.empty() ? std::string() : tanks[controlEngine_->random()() % tanks.size()];
        Bot& bot = MakeBot(NextName(), tank);
        bot.ticket = ticket;
    }
}

size_t BotHost::BotsInBattle(bool matchmakingOnly) const {
    size_t n = 0;
    for (const auto& bot : bots_)
        if ((!matchmakingOnly || bot->ticket.empty()) && bot->engine->scene().FindObjectOfType<Playground>()) ++n;
    return n;
}

void BotHost::RunRound(float dt) {
    if (controlEngine_) {
        controlEngine_->RunFrame(dt);
        if (reconnectAt_ > 0 && controlEngine_->time().time >= reconnectAt_ &&
            control_->State() == mp::ClientState::Disconnected) {
            reconnectAt_ = 0;
            control_->ConnectUsingSettings(settings_);
        }
    }
    for (auto& bot : bots_) {
        if (bot->done || bot->engine->quitRequested()) continue;
        bot->engine->RunFrame(dt);
        bot->age += dt;
        if (LobbyManager* lobby = bot->lobby.Get(); lobby && lobby->Retired()) bot->done = true;
        if (!bot->ticket.empty() && !bot->sawBattle && !bot->client->InRoom() && bot->age > CALLED_BOT_PATIENCE) {
            engine::Log::Info("bot host: " + bot->client->NickName() + " did not reach its room");
            bot->done = true;
        }
    }
    std::erase_if(bots_, [](const std::unique_ptr<Bot>& bot) { return bot->done || bot->engine->quitRequested(); });
    if (!pumpsProcess) return;
    rx::MainThread& process = rx::MainThread::Process();
    process.Pump(process.Timers().Now() + dt);
}

}  // namespace app

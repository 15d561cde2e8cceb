// The stored forms of the profile and the configuration, and the profile's operations.
#include <gtest/gtest.h>

#include "account/AppState.h"
#include "platform/engine/Engine.h"
#include "account/ConfigFB.h"
#include "account/StateLoader.h"
#include "account/UserFB.h"
#include "platform/engine/Preferences.h"

namespace {

// Returns the keys in the order the ordered JSON holds them, so one vector comparison checks
// presence, absence and order together.
std::vector<std::string> Members(const record_json::OrderedJson& j) {
    std::vector<std::string> names;
    for (const auto& item : j.items()) names.push_back(item.key());
    return names;
}

TEST(UserRecord, WritesEveryMemberInTheRecordOrder) {
    UserFB r;
    // Both optional members are filled here so that the expected list can fix their place, between
    // "tanks" and "version".
    r.groups = std::vector<std::string>{"single"};
    r.security = Security("dev", "");
    EXPECT_EQ(Members(r.ToJson()),
              (std::vector<std::string>{"_gold", "_silver", "_cups", "_maxCupsCount", "_selectedTank", "chatOn",
                                        "isSecondControl", "name", "password", "tanks", "groups", "security",
                                        "version", "lastConnection"}));
    // Comparing the dumped text also fixes the order inside the sub-record and shows that an empty
    // hash is still written.
    EXPECT_EQ(r.ToJson()["security"].dump(), R"({"hardware":"dev","hash":""})");
    // A new record has no groups and no security sub-record.
    const auto fresh = UserFB().ToJson();
    EXPECT_FALSE(fresh.contains("groups"));
    EXPECT_FALSE(fresh.contains("security"));
    EXPECT_EQ(fresh["version"], 19);
    // The date depends on the day of the run, so only its length is checked.
    EXPECT_EQ(fresh["lastConnection"].get<std::string>().size(), 10u);
}

TEST(UserRecord, ReadingFillsMissingAndMistypedMembersWithDefaultsAndIgnoresExtras) {
    const auto r = UserFB::Parse(R"({"_gold": 70, "_silver": "lots", "name": "Оля", "tanks": ["KV-1", 5],
                                     "unknown": {"x": 1}, "chatOn": true, "_cups": 12.0})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->_gold, 70);
    EXPECT_EQ(r->_silver, 0);  // wrong type: default
    // A whole number written as 12.0 is accepted as 12, unlike the string given for _silver.
    EXPECT_EQ(r->_cups, 12);
    EXPECT_EQ(r->name, "Оля");
    // A mistyped element is dropped on its own: the 5 goes, "KV-1" stays.
    EXPECT_EQ(r->tanks, std::vector<std::string>{"KV-1"});
    EXPECT_TRUE(r->chatOn);
    EXPECT_FALSE(r->isSecondControl);
    EXPECT_EQ(r->_selectedTank, "");
    EXPECT_FALSE(r->groups.has_value());
    EXPECT_FALSE(r->security.has_value());
    EXPECT_EQ(r->version, 19);
    EXPECT_EQ(r->lastConnection, UserFB::Today());
    // An unknown member is not carried along, so reading a record and writing it back loses it.
    EXPECT_FALSE(r->ToJson().contains("unknown"));

    // Valid JSON that is not an object and text that is not JSON both give an empty result, not a
    // record of defaults.
    EXPECT_FALSE(UserFB::Parse("[1, 2]"));
    EXPECT_FALSE(UserFB::Parse("{broken"));
}

TEST(ConfigRecord, EmptyObjectGivesEveryDefault) {
    const auto fb = ConfigFB::Parse("{}");
    ASSERT_TRUE(fb);
    // The checks read the Config built from the parsed form, so they cover the conversion as well
    // as the defaults of the parse.
    const Config c(*fb);
    EXPECT_EQ(c.version, 1);
    EXPECT_EQ(c.playersInRoom, 6);
    EXPECT_EQ(c.battleDuration, 120000);
    EXPECT_EQ(c.maps, std::vector<std::string>{"playground"});
    EXPECT_EQ(c.rounds, 3);
    EXPECT_FLOAT_EQ(c.reward_rate, 0.1f);
    EXPECT_EQ(c.region, "ru");
    EXPECT_EQ(c.max_ping, 250);
    EXPECT_EQ(c.Price.gold_registration, 500);
    EXPECT_EQ(c.Price.gold_ads, 10);
    EXPECT_TRUE(c.Price.silver_exchange.empty());
    EXPECT_TRUE(c.Price.gold_donate.empty());
    EXPECT_EQ(c.Services.adsId, "ca-app-pub-3940256099942544/5224354917");
    EXPECT_EQ(c.Services.bannerId, "ca-app-pub-3940256099942544/1033173712");
    // A missing table stays an empty optional, so code that uses it has to test it before
    // dereferencing.
    EXPECT_FALSE(c.tank_balancing.has_value());
    EXPECT_FALSE(c.ranks.has_value());
    EXPECT_EQ(c.winCupsCount, 0);
    EXPECT_EQ(c.loseCupsCount, 0);
    EXPECT_TRUE(c.groupPageUrl.empty()) << "a deployment without a group page";
}

TEST(ConfigRecord, KeepsOfferOrderAndPartialPriceTableDefaults) {
    // The offers run from the larger to the smaller, so sorting them by amount would put 1000
    // first and fail the checks below.
    const auto fb = ConfigFB::Parse(R"({"price": {"silver_exchange": [{"silver": 5000, "gold": 10},
                                       {"silver": 1000, "gold": 2}], "gold_donate": [{"gold": 100, "URL": "u"}]},
                                       "loseCupsCount": -10, "ranks": [0, 100], "version": 20,
                                       "groupPageUrl": "https://example.org/g"})");
    ASSERT_TRUE(fb);
    engine::Engine engine;
    AppState& state = AppState::Of(engine);
    StateLoader::LoadConfig(state, *fb);
    const Config& c = *state.RemoteConfig;
    ASSERT_EQ(c.Price.silver_exchange.size(), 2u);
    EXPECT_EQ(c.Price.silver_exchange[0].silver, 5000);
    EXPECT_EQ(c.Price.silver_exchange[1].gold, 2);
    EXPECT_EQ(c.Price.gold_donate[0].URL, "u");
    EXPECT_EQ(c.Price.gold_registration, 500);  // missing in the stored price table
    EXPECT_EQ(c.loseCupsCount, -10);
    EXPECT_EQ(*c.ranks, (std::vector<int>{0, 100}));
    EXPECT_EQ(c.version, 20);
    EXPECT_EQ(c.groupPageUrl, "https://example.org/g");
    // Write, read and write again must agree: if loseCupsCount were read under another key than it
    // is written, -10 would come back as the default 0.
    EXPECT_EQ(ConfigFB::FromJson(fb->ToJson()).ToJson(), fb->ToJson());
}

// Counts the announcements of the profile streams, in the order they arrive.
struct Announcements {
    explicit Announcements(AppState& state) {
        tankSub = state.TankListChangedSubject.Subscribe([this](bool) { order += "T"; });
        userSub = state.UserChangedSubject.Subscribe([this](const std::shared_ptr<User>&) { order += "U"; });
    }
    // The callbacks hold a pointer to this object, so they must be gone before it is. Declare it
    // after the engine whose state it watches, so that it is destroyed first.
    ~Announcements() {
        tankSub.Dispose();
        userSub.Dispose();
    }
    // Reading also clears, so each check sees only what was announced since the previous one.
    std::string Take() { return std::exchange(order, ""); }
    std::string order;
    rx::Subscription tankSub, userSub;
};

TEST(Profile, OperationsClampAtZeroAndAnnounceTheChange) {
    engine::Engine engine;
    AppState& state = AppState::Of(engine);
    UserFB record;
    record.name = "ivan";
    record._silver = 300;
    // Subscribed before the load, so the load's own announcements are recorded too.
    Announcements seen(state);
    StateLoader::LoadUser(state, record);
    EXPECT_EQ(seen.Take(), "TU");  // tank list first, then the user
    User& u = *state.currentUser;
    EXPECT_EQ(u.RankNumber, 0);

    u.SetGold(-5);
    EXPECT_EQ(u.Gold(), 0);
    EXPECT_EQ(seen.Take(), "U");
    // 300 - 1000 would be -700; the balance stops at 0 and the change is still announced.
    u.AddSilver(-1000);
    EXPECT_EQ(u.Silver(), 0);
    EXPECT_EQ(seen.Take(), "U");
    u.SetCups(-1);
    EXPECT_EQ(u.Cups(), 0);
    // Unlike the cups, the maximum is kept as given, even below zero. Neither setter announces
    // anything, which the empty Take below checks for both.
    u.SetMaxCupsCount(-7);
    EXPECT_EQ(u.MaxCupsCount(), -7);
    EXPECT_EQ(seen.Take(), "");

    // With nothing selected the getter answers "T-50", but the record keeps the empty string: the
    // fallback is never written into the stored form.
    EXPECT_EQ(u.SelectedTank(), "T-50");
    EXPECT_EQ(u.ToRecord()._selectedTank, "");

    u.AddTank("");
    EXPECT_EQ(seen.Take(), "");
    u.AddTank("KV-1");
    // The second add leaves a single entry yet announces again, hence "TUTU"; only the empty name
    // is ignored silently.
    u.AddTank("KV-1");
    EXPECT_EQ(u.tanks, std::vector<std::string>{"KV-1"});
    EXPECT_EQ(seen.Take(), "TUTU");
    // Removing a tank the player does not own still announces both streams.
    u.RemoveTank("IS-2");
    EXPECT_EQ(seen.Take(), "TU");

    EXPECT_FALSE(u.IsBanned());
    EXPECT_FALSE(u.IsSingle());
    u.Ban();
    // A repeated ban adds no second "banned" entry, but each call announces the user.
    u.Ban();
    EXPECT_EQ(*u.groups, std::vector<std::string>{"banned"});
    EXPECT_TRUE(u.IsBanned());
    EXPECT_EQ(seen.Take(), "UU");

    // A profile no longer installed announces nothing, here or in another game.
    engine::Engine other;
    Announcements seenElsewhere(AppState::Of(other));
    // This pointer keeps the profile alive after Reset, so it can still be changed once it is no
    // longer installed.
    std::shared_ptr<User> old = state.currentUser;
    StateLoader::LoadUser(AppState::Of(other), record);
    EXPECT_EQ(seenElsewhere.Take(), "TU");
    state.Reset();
    old->AddGold(5);
    // Covers everything since the last Take: loading into the other engine, the Reset and the late
    // AddGold all stay silent here.
    EXPECT_EQ(seen.Take(), "");
    EXPECT_EQ(seenElsewhere.Take(), "");
}

TEST(Profile, RecordCarriesDeviceIdAndEmptyFingerprint) {
    engine::Engine engine;
    AppState& state = AppState::Of(engine);
    UserFB record;
    record.name = "a";
    StateLoader::LoadUser(state, record);
    const UserFB saved = state.currentUser->ToRecord(Security::Of(state));
    ASSERT_TRUE(saved.security);
    EXPECT_EQ(saved.security->hardware, engine.preferences().GetString("hardware"));
    EXPECT_EQ(saved.security->hash, "");
    state.SetHash("abc");
    // The hash is taken from the state when the record is made, so a record built after SetHash
    // carries the new value.
    EXPECT_EQ(state.currentUser->ToRecord(Security::Of(state)).security->hash, "abc");
}

TEST(DeviceIdentity, StoredOnFirstReadAndKeptAfterwards) {
    engine::Engine engine;
    engine::Preferences& prefs = engine.preferences();
    AppState& state = AppState::Of(engine);
    // Must come before the first hardware() call, because that read is what stores the key.
    EXPECT_FALSE(prefs.HasKey("hardware"));
    const std::string first = state.hardware();
    EXPECT_EQ(prefs.GetString("hardware"), first);
    EXPECT_EQ(first.size(), 32u);
    // Later reads return the stored id, even when the platform's identifier would differ.
    prefs.SetString("hardware", "kept-from-before");
    // The same AppState gives the changed value, so the id is looked up in the preferences on each
    // read and not remembered from the first.
    EXPECT_EQ(state.hardware(), "kept-from-before");
}

}  // namespace

// Scenery that reacts to tanks (bushes, buildings) and the battle's kill feed and chat.

#include "TankFixture.h"
#include "battle/BuildingDestructionController.h"
#include "battle/TeamRoster.h"
#include "battle/bushScript.h"
#include "battle/chatMsg.h"
#include "battle/killBarController.h"
#include "net/NetworkHub.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RichText.h"
#include "platform/engine/ui/Text.h"

namespace {

// Runs small battle scenes and checks what a player would see and hear of them. Each test puts
// tanks, map prefabs or interface lines into the fixture's scene, moves or feeds them, and then
// reads the state the scripts have left. Tests let frames pass before most checks, because a check
// made straight after an action could still see the old state.
class SceneryAndFeedTest : public TankFixture {
protected:
    // The child index picks the part of a feed line: 0 is the killer, 1 the victim. The markup is
    // stripped, so the result is what the player reads. The child must exist and carry a Text.
    std::string Shown(engine::GameObject& line, size_t child) {
        auto* text = line.transform().children()[child]->gameObject().GetComponent<engine::Text>();
        return engine::ui::StripRichText(text->text);
    }
};

TEST_F(SceneryAndFeedTest, BushTurnsSeeThroughOnlyForMyOwnTank) {
    engine::GameObject* bush = scene().Instantiate("Map/Bush", {0, 0, 0}, 0);
    bush->transform().SetLocalScale({5, 5});
    // The scale was changed after the prefab was created, so the colliders are refreshed before
    // the tanks meet them.
    for (auto* c : bush->GetComponents<engine::Collider2D>()) c->Refresh();
    auto* sprite = bush->GetComponent<engine::SpriteRenderer>();
    auto* script = bush->GetComponent<bushScript>();
    TankController& other = Spawn("T-50", {15, 0});
    MakeRemote(other);
    TankController& mine = Spawn("T-50", {-15, 0});
    other.transform().SetPosition({1, 0, 0});
    Frames(3);
    EXPECT_FALSE(script->vision) << "another player's tank rustles the bush but leaves it opaque";
    EXPECT_FLOAT_EQ(sprite->color.a, 1);
    // The remote copy glides to where its owner says it is; it rustled on its way in.
    EXPECT_LT(engine::Vector2::Distance(script->LastPosition.xy(), {0, 0}), 3.5f);
    // The remote tank leaves as mine enters, so the change in vision can only come from my own
    // tank.
    other.transform().SetPosition({15, 0, 0});
    mine.transform().SetPosition({-1, 0, 0});
    Frames(3);
    EXPECT_TRUE(script->vision);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);
    mine.transform().SetPosition({-15, 0, 0});
    Frames(3);
    EXPECT_FALSE(script->vision);
    EXPECT_FLOAT_EQ(sprite->color.a, 1);
}

TEST_F(SceneryAndFeedTest, BuildingFallsOnceAtTheFirstContact) {
    engine::GameObject* building = scene().Instantiate("Map/Building", {0, 4, 0}, 0);
    building->transform().SetLocalScale({4, 4});
    for (auto* c : building->GetComponents<engine::Collider2D>()) c->Refresh();
    auto* controller = building->GetComponent<BuildingDestructionController>();
    TankController& tank = Spawn("T-50", {0, -4});
    Frames(2);
    ASSERT_FALSE(controller->isDestroyed());
    Script(tank).vertical = 1;
    Seconds(2);
    ASSERT_TRUE(controller->isDestroyed());
    // With the collider off nothing holds the tank back, which is what lets it get past the
    // building's centre at y = 4 later on.
    EXPECT_FALSE(building->GetComponent<engine::BoxCollider2D>()->enabled());
    auto* sprite = building->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(sprite->sortingLayer, "Background");
    EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);
    EXPECT_TRUE(controller->DestroySound->isPlaying());
    // The tank drives on over the ruin.
    Seconds(2);
    EXPECT_GT(tank.transform().position().y, 4);
}

TEST_F(SceneryAndFeedTest, KillFeedKeepsThreeColouredLinesWithNamesAsTyped) {
    Frames(1);
    auto* feed = scene().FindObjectOfType<killBarController>();
    ASSERT_NE(feed, nullptr);
    // A name that is itself markup. If the feed did not escape it, Shown would strip the tags and
    // return just "Ally", and the comparison below would fail.
    const std::string sneaky = "<color=#00FF00FF>Ally</color>";
    feed->AddKill("A", true, "B");
    feed->AddKill("C", false, "D");
    feed->AddKill(sneaky, false, "E");
    feed->AddKill("F", true, "G");
    Frames(1);
    ASSERT_EQ(feed->MsgList.size(), 3u);
    // Four kills went in and the oldest, A over B, was pushed out, so index 0 is now C's line and
    // index 2 is F's.
    EXPECT_EQ(Shown(*feed->MsgList[0], 0), "C");
    EXPECT_EQ(Shown(*feed->MsgList[1], 0), sneaky);
    EXPECT_EQ(Shown(*feed->MsgList[2], 1), "G");
    auto* killer = feed->MsgList[2]->transform().children()[0]->gameObject().GetComponent<engine::Text>();
    EXPECT_EQ(killer->color, TeamRoster::blueColor);
    auto* victim = feed->MsgList[0]->transform().children()[1]->gameObject().GetComponent<engine::Text>();
    EXPECT_EQ(victim->color, TeamRoster::redColor);
    // The three older lines run out in this wait, so the one left after the next kill is the new
    // one.
    Seconds(7.2f);
    feed->AddKill("H", true, "I");
    EXPECT_EQ(feed->MsgList.size(), 1u) << "lines go after 7 s";
}

TEST_F(SceneryAndFeedTest, KillOfATankReachesTheFeedThroughTheRoom) {
    TankController& shooter = Spawn("T-50", {-10, 0}, 0, "Player");
    TankController& target = Spawn("T-50", {10, 0}, 0, "Target");
    shooter.team = Team::blue;
    target.team = Team::red;
    // The damage is 10 more than the target has left, so this single hit must kill. Both tanks are
    // looked up by the names they were spawned with.
    playground->HitRegistered("Player", "Target", target.Health + 10, 0);
    Frames(3);
    auto* feed = scene().FindObjectOfType<killBarController>();
    ASSERT_EQ(feed->MsgList.size(), 1u);
    EXPECT_EQ(Shown(*feed->MsgList[0], 0), "Player");
    EXPECT_EQ(Shown(*feed->MsgList[0], 1), "Target");
}

TEST_F(SceneryAndFeedTest, ChatShowsTypedTextAsTypedAndSendsNothingEmpty) {
    Frames(1);
    // Shown for players who turned the chat on.
    scene().Find("Canvas/Chat")->SetActive(true);
    scene().Find("Canvas/ChatInput")->SetActive(true);
    auto* chat = scene().FindObjectOfType<chatMsg>();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(chat->inputFieldText);
    engine::InputField& field = *chat->inputFieldText;
    field.text = "";
    field.Submit();
    // These frames give a wrongly sent message time to arrive; without them an empty list would
    // prove nothing.
    Frames(2);
    EXPECT_TRUE(chat->MsgList.empty());
    const std::string typed = "<color=#FF0000>red</color> & <3";
    field.text = typed;
    field.Submit();
    Frames(2);
    EXPECT_TRUE(field.text.empty());
    ASSERT_EQ(chat->MsgList.size(), 1u);
    auto* message = chat->MsgList[0]->transform().children()[1]->gameObject().GetComponent<engine::Text>();
    // Parsing the raw text shows whether the typed tags were escaped. Left live, they would split
    // it into a coloured "red" and a plain remainder, which makes more than one run.
    auto runs = engine::ui::ParseRichText(message->text, engine::Color::White());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, typed);
    auto* name = chat->MsgList[0]->transform().children()[0]->gameObject().GetComponent<engine::Text>();
    EXPECT_EQ(name->text, "<color=#3380BFFF>Player</color>");
    // With the typed message this makes five, and no frame passes before the check, so AddMessage
    // itself must trim the list to three.
    for (int i = 0; i < 4; ++i) chat->AddMessage("n", std::to_string(i));
    EXPECT_EQ(chat->MsgList.size(), 3u);
}

}  // namespace

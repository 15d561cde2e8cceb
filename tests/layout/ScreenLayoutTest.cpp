// Every screen of the game, built from the real scenes on a headless engine at the sizes of a
// phone held upright, a desktop window and a phone held sideways: each text that shows is at
// least 11 pixels high and inside the screen, and each control a finger presses (button,
// slider, input field, stick) is at least 44 × 44 pixels and inside the screen (inside a
// scroll view: the view is). One table of screens by sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "account/AppState.h"
#include "app/GuestProfile.h"
#include "battle/BattleScenes.h"
#include "battle/TeamRoster.h"
#include "battle/chatMsg.h"
#include "battle/killBarController.h"
#include "hangar/HangarManager.h"
#include "hangar/TankPanel.h"
#include "lobby/LobbyManager.h"
#include "battle/TrainingRange.h"
#include "net/LinkLoss.h"
#include "platform/ads/Advertising.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Joystick.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Slider.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/OfflineClient.h"

namespace {

constexpr float MIN_TEXT_PX = 11;
constexpr float MIN_TARGET_PX = 44;
// Rounding of anchored rectangles: half a pixel either way is on the screen.
constexpr float EDGE_SLACK = 0.5f;

struct ScreenRect {
    float x0, y0, x1, y1;  // pixels, origin top-left
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
};

ScreenRect OnScreen(const engine::Canvas& canvas, engine::UiRect r) {
    engine::Vector2 a = canvas.CanvasToScreen({r.x, r.y + r.h}), b = canvas.CanvasToScreen({r.x + r.w, r.y});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool Blank(const std::string& s) { return s.find_first_not_of(" \t\n") == std::string::npos; }
// The start of a text for a message, cut between two UTF-8 characters.
std::string Quote(const std::string& s) {
    size_t n = std::min<size_t>(s.size(), 40);
    while (n < s.size() && n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return "\"" + s.substr(0, n) + "\"";
}

// What a screen shows against the rules, one line a fault.
class LayoutAudit {
public:
    explicit LayoutAudit(engine::Engine& e) : engine_(e) {}

    std::vector<std::string> Faults() {
        faults_.clear();
        for (engine::Canvas* canvas : engine_.scene().FindObjectsOfType<engine::Canvas>()) {
            if (canvas->worldSpace() || !canvas->gameObject().activeInHierarchy()) continue;
            // A canvas inside another is audited from its own root.
            if (canvas->gameObject().transform().parent() &&
                engine::ui::CanvasOf(canvas->gameObject().transform().parent()->gameObject()))
                continue;
            Walk(*canvas, canvas->gameObject(), nullptr);
        }
        return faults_;
    }

private:
    bool Inside(const ScreenRect& r) const {
        return r.x0 >= -EDGE_SLACK && r.y0 >= -EDGE_SLACK && r.x1 <= engine_.screenWidth() + EDGE_SLACK &&
               r.y1 <= engine_.screenHeight() + EDGE_SLACK;
    }
    void Fault(const engine::GameObject& o, const std::string& what) { faults_.push_back(o.Path() + ": " + what); }
    static std::string Size(const ScreenRect& r) {
        std::ostringstream s;
        s << std::lround(r.w()) << "x" << std::lround(r.h()) << " at (" << std::lround(r.x0) << ", "
          << std::lround(r.y0) << ")";
        return s.str();
    }

    // `scroll`: the nearest scroll view above (its view stands for the position of what it holds).
    void Walk(engine::Canvas& canvas, engine::GameObject& o, const engine::ScrollRect* scroll) {
        if (!o.activeSelf()) return;
        // An element placed over the world (a tank's overhead display) follows the world, not
        // the screen's layout.
        if (&o != &canvas.gameObject() && !o.GetComponent<engine::RectTransform>()) return;
        if (engine::CanvasGroup::AlphaOf(o) <= 0.01f) return;
        auto placed = [&](const ScreenRect& r) {
            if (!scroll) return Inside(r);
            const engine::RectTransform* view = scroll->viewport ? scroll->viewport.Get() : nullptr;
            engine::UiRect v = view ? view->Rect() : engine::ui::RectOf(scroll->gameObject());
            return Inside(OnScreen(canvas, v));
        };
        if (auto* text = o.GetComponent<engine::Text>(); text && text->enabled() && !Blank(text->text) &&
                                                         text->EffectiveColor().a > 0.01f) {
            const float px = text->fontSize * canvas.PixelsPerCanvasUnit();
            if (px < MIN_TEXT_PX - 0.01f)
                Fault(o, "text " + Quote(text->text) + " " + std::to_string(px) + " px high");
            ScreenRect r = OnScreen(canvas, text->Rect());
            if (!placed(r)) Fault(o, "text " + Quote(text->text) + " off the screen: " + Size(r));
        }
        const bool target = (o.GetComponent<engine::Button>() && o.GetComponent<engine::Button>()->enabled()) ||
                            o.GetComponent<engine::Slider>() || o.GetComponent<engine::InputField>() ||
                            o.GetComponent<engine::Joystick>();
        if (target) {
            ScreenRect r = OnScreen(canvas, engine::ui::RectOf(o));
            if (r.w() < MIN_TARGET_PX - 0.01f || r.h() < MIN_TARGET_PX - 0.01f)
                Fault(o, "control smaller than a finger: " + Size(r));
            if (!placed(r)) Fault(o, "control off the screen: " + Size(r));
        }
        if (auto* s = o.GetComponent<engine::ScrollRect>(); s && s->enabled()) scroll = s;
        for (engine::Transform* child : o.transform().children()) Walk(canvas, child->gameObject(), scroll);
    }

    engine::Engine& engine_;
    std::vector<std::string> faults_;
};

struct Screen {
    int width, height;
    const char* name() const {
        return width < height ? "upright phone" : width * 9 > height * 16 ? "sideways wide phone" : "landscape";
    }
};
constexpr Screen SCREENS[] = {{720, 1280}, {1280, 720}, {1560, 720}};

class ScreenLayoutTest : public ::testing::Test {
protected:
    void Boot(Screen s, bool touch) {
        client_.reset();
        engine_.reset();
        engine::EngineOptions o;
        o.headless = true;
        o.touch = touch;
        o.randomSeed = 5;
        o.clock = clock_;
        o.screenWidth = s.width;
        o.screenHeight = s.height;
        engine_ = std::make_unique<engine::Engine>(o);
        RegisterBattleScenes(*engine_);
        client_ = std::make_unique<mp::OfflineClient>(*engine_);
        client_->MakeCurrent();
    }
    // The main menu as a guest with one of its panels open (the names of --panel).
    void OpenMenu(Screen s, bool touch, const std::string& panel, int frames = 5) {
        Boot(s, touch);
        app::InstallGuestProfile(*engine_);
        app::OpenPanelOnLoad(*engine_, panel);
        ASSERT_TRUE(engine_->LoadSceneNow("MainMenu"));
        engine_->RunFrames(frames, 0.02f);
    }
    void ExpectFitsFingers(const std::string& what, Screen s, bool touch) {
        std::vector<std::string> faults = LayoutAudit(*engine_).Faults();
        std::string all;
        for (const std::string& f : faults) all += "\n  " + f;
        EXPECT_TRUE(faults.empty()) << what << " on a " << s.name() << " " << s.width << "x" << s.height
                                    << (touch ? " (touch)" : "") << ":" << all;
    }

    std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<mp::OfflineClient> client_;
};

TEST_F(ScreenLayoutTest, EveryPanelOfTheMenuIsReadableAndFitsAFinger) {
    const char* panels[] = {"hangar", "menu",     "settings",     "shop",      "tree",   "tree-germany",
                            "tree-usa", "tree-france", "hero", "spec", "rejoin", "result"};
    for (Screen s : SCREENS)
        for (bool touch : {true, false})
            for (const char* panel : panels) {
                OpenMenu(s, touch, panel);
                ExpectFitsFingers(std::string("--panel ") + panel, s, touch);
            }
}

// The hangar's carousel stops at whole cards wherever the selection goes, and every card of
// every tree stands inside the tree's panel with a margin above the top row.
TEST_F(ScreenLayoutTest, TheCarouselShowsWholeCardsAndTheTreesStayInsideTheirPanel) {
    for (Screen s : SCREENS) {
        OpenMenu(s, /*touch=*/true, "hangar");
        engine::GameObject* view = engine_->scene().Find("Canvas/Hangar/TankList");
        engine::GameObject* content = engine_->scene().Find("Canvas/Hangar/TankList/Content");
        auto* hangar = engine_->scene().FindObjectOfType<HangarManager>();
        ASSERT_TRUE(view && content && hangar);
        for (int step = 0; step < 8; ++step) {
            engine::UiRect v = engine::ui::RectOf(*view);
            int whole = 0;
            for (engine::Transform* card : content->transform().children()) {
                engine::UiRect c = engine::ui::RectOf(card->gameObject());
                const bool inside = c.x >= v.x - 0.5f && c.x + c.w <= v.x + v.w + 0.5f;
                const bool outside = c.x + c.w <= v.x + 0.5f || c.x >= v.x + v.w - 0.5f;
                EXPECT_TRUE(inside || outside) << s.name() << ", step " << step << ": " << card->gameObject().name
                                               << " cut at the carousel's edge";
                whole += inside;
            }
            EXPECT_GE(whole, 1) << s.name();
            hangar->PickNext();
            engine_->RunFrames(2, 0.02f);
        }
        for (const char* nation : {"tree-ussr", "tree-germany", "tree-usa", "tree-france"}) {
            OpenMenu(s, true, nation);
            engine::GameObject* panel = engine_->scene().Find("TreeCanvas/TreeView");
            ASSERT_NE(panel, nullptr);
            engine::UiRect p = engine::ui::RectOf(*panel);
            int cards = 0;
            for (TankPanel* card : engine_->scene().FindObjectsOfType<TankPanel>()) {
                if (!card->gameObject().activeInHierarchy() || !engine::ui::CanvasOf(card->gameObject()) ||
                    engine::ui::CanvasOf(card->gameObject())->gameObject().name != "TreeCanvas")
                    continue;
                ++cards;
                engine::UiRect c = engine::ui::RectOf(card->gameObject());
                EXPECT_GE(c.y, p.y + 8) << nation << " " << s.name() << ": " << card->gameObject().name;
                EXPECT_LE(c.y + c.h, p.y + p.h - 8) << nation << " " << s.name() << ": " << card->gameObject().name;
                // Upright the tree is drawn larger than in landscape: it scrolls sideways, and the
                // height would otherwise stand empty above and below small cards.
                if (s.width < s.height)
                    EXPECT_GE(c.w * engine::ui::CanvasOf(card->gameObject())->PixelsPerCanvasUnit(), 176)
                        << nation << ": " << card->gameObject().name;
            }
            EXPECT_GE(cards, 8) << nation;
        }
    }
}

TEST_F(ScreenLayoutTest, TheAdvertisementScreenIsReadableAndFitsAFinger) {
    for (Screen s : SCREENS) {
        OpenMenu(s, /*touch=*/true, "advertisement", 1);
        // The platform answers on a thread of its own: let each answer land before the next frame.
        auto* ads = dynamic_cast<ads::ScriptedAdProvider*>(&ads::Advertising::Of(*engine_).provider());
        ASSERT_NE(ads, nullptr);
        for (int i = 0; i < 300 && !engine_->scene().Find("AdScreen"); ++i) {
            ads->Flush();
            engine_->RunFrames(1, 0.02f);
        }
        ASSERT_NE(engine_->scene().Find("AdScreen"), nullptr) << s.width << "x" << s.height;
        ExpectFitsFingers("the advertisement", s, true);
    }
}

TEST_F(ScreenLayoutTest, TheLoginScreenIsReadableAndFitsAFinger) {
    for (Screen s : SCREENS)
        for (bool touch : {true, false}) {
            Boot(s, touch);
            ASSERT_TRUE(engine_->LoadSceneNow("Authorization"));
            engine_->RunFrames(5, 0.02f);
            ExpectFitsFingers("the login screen", s, touch);
        }
}

TEST_F(ScreenLayoutTest, TheBattleScreenIsReadableAndFitsAFinger) {
    for (Screen s : SCREENS)
        for (bool touch : {true, false}) {
            Boot(s, touch);
            app::InstallGuestProfile(*engine_);
            AppState::Of(*engine_).currentUser->SetChatOn(true);
            ASSERT_TRUE(engine_->LoadSceneNow("training"));
            engine_->RunFrames(10, 0.02f);
            // The battle's lines at their longest: three kills, three messages and a shot.
            auto* kills = engine_->scene().FindObjectOfType<killBarController>();
            auto* chat = engine_->scene().FindObjectOfType<chatMsg>();
            ASSERT_TRUE(kills && chat);
            for (int i = 0; i < 3; ++i) {
                kills->AddKill("Александр_Победитель", i % 2 == 0, "Константин_Бронебой");
                chat->AddMessage("Александр_Победитель", "Прикройте меня у базы, иду на правый фланг");
            }
            engine::GameObject* shot = engine_->scene().Find("Canvas/ShotInfo");
            ASSERT_NE(shot, nullptr);
            shot->SetActive(true);
            shot->GetComponent<engine::Text>()->text =
                "Рикошет: угол 72°, приведённая броня 180 мм, пробитие 96 мм — снаряд ушёл в сторону";
            engine_->RunFrames(2, 0.02f);
            ExpectFitsFingers("the battle", s, touch);
            // The lost link's line at its longest, clear of the minimap and the score.
            engine::GameObject* lost = engine_->scene().Find("Canvas/LinkLost");
            ASSERT_NE(lost, nullptr);
            lost->SetActive(true);
            lost->GetComponentInChildren<engine::Text>()->text = link_loss::Text(12);
            ExpectFitsFingers("the battle with its link lost", s, touch);
            auto* canvas = engine::ui::CanvasOf(*lost);
            ASSERT_NE(canvas, nullptr);
            const ScreenRect line = OnScreen(*canvas, engine::ui::RectOf(*lost));
            for (const char* other : {"Canvas/Minimap", "Canvas/HUD"}) {
                engine::GameObject* o = engine_->scene().Find(other);
                ASSERT_NE(o, nullptr) << other;
                const ScreenRect r = OnScreen(*canvas, engine::ui::RectOf(*o));
                const bool apart = line.x1 <= r.x0 + EDGE_SLACK || r.x1 <= line.x0 + EDGE_SLACK ||
                                   line.y1 <= r.y0 + EDGE_SLACK || r.y1 <= line.y0 + EDGE_SLACK;
                EXPECT_TRUE(apart) << "the lost link's line covers " << other << " on a " << s.name();
            }
        }
}

TEST_F(ScreenLayoutTest, TheResultWindowIsReadableAndFitsAFinger) {
    for (Screen s : SCREENS)
        for (bool touch : {true, false}) {
            OpenMenu(s, touch, "hangar");
            engine::GameObject* window = engine_->scene().Find("Canvas/Lobby/ResultWindow");
            ASSERT_NE(window, nullptr);
            window->SetActive(true);
            engine_->RunFrames(2, 0.02f);
            ExpectFitsFingers("the result window", s, touch);
        }
}

// The lines of text of a window as they are drawn: the width of its rectangle, one line high
// (font size × 1.2) where its alignment puts the line. Two such lines that cross are texts
// drawn over each other.
engine::UiRect LineOf(const engine::Text& text) {
    engine::UiRect box = text.Rect();
    const float h = std::min(box.h, text.fontSize * 1.2f);
    const int v = text.VerticalAlign();
    const float y = v > 0 ? box.y + box.h - h : v < 0 ? box.y : box.y + (box.h - h) * 0.5f;
    return {box.x, y, box.w, h};
}
bool Cross(const engine::UiRect& a, const engine::UiRect& b) {
    constexpr float TOUCH = 0.5f;
    return a.x + TOUCH < b.x + b.w && b.x + TOUCH < a.x + a.w && a.y + TOUCH < b.y + b.h && b.y + TOUCH < a.y + a.h;
}

// The shown texts under `root`, in the order of the tree.
void ShownTexts(engine::GameObject& o, std::vector<engine::Text*>& out) {
    if (!o.activeSelf()) return;
    if (auto* t = o.GetComponent<engine::Text>(); t && t->enabled() && !Blank(t->text)) out.push_back(t);
    for (engine::Transform* child : o.transform().children()) ShownTexts(child->gameObject(), out);
}

// The result window after battles of several kinds, on every screen and across turning the
// screen: readable, inside the screen, no two texts over each other, and held upright one
// column from the top: title, pay line, my team's head and rows, then the other team's.
TEST_F(ScreenLayoutTest, TheResultWindowOfEachOutcomeKeepsItsTextsApart) {
    struct Battle {
        const char* what;
        int mine, others;  // players of each team (the local player is one of mine)
        int myScore, otherScore;
        const char* title;
    };
    const Battle battles[] = {
        {"a won battle of three a side", 3, 3, 2, 1, LobbyManager::VICTORY_TEXT},
        {"a lost battle a player left", 3, 2, 0, 3, LobbyManager::DEFEAT_TEXT},
        {"a drawn battle of six a side", 6, 6, 1, 1, LobbyManager::DRAW_TEXT},
        {"a battle alone on one side", 1, 2, 0, 1, LobbyManager::DEFEAT_TEXT},
    };
    for (const Battle& b : battles)
        for (Screen s : SCREENS) {
            Boot(s, /*touch=*/true);
            app::InstallGuestProfile(*engine_);
            auto roster = std::make_shared<TeamRoster>();
            roster->localNickName = "Гость";
            for (int i = 0; i < b.mine + b.others; ++i) {
                const bool mine = i < b.mine;
                RosterEntry e{mine ? Team::red : Team::blue, TankClass::MT, i == 0 ? "Гость" : "Бот " + std::to_string(100 + i),
                              0, 412.0f - i, i > 0, i % 3, 1130 - i * 90};
                roster->players.push_back(e);
            }
            roster->myTeamScore = b.myScore;
            roster->otherTeamScore = b.otherScore;
            TeamRoster::Last(*engine_) = roster;
            ASSERT_TRUE(engine_->LoadSceneNow("MainMenu"));
            engine_->RunFrames(3, 0.02f);
            engine::GameObject* window = engine_->scene().Find("Canvas/Lobby/ResultWindow");
            ASSERT_TRUE(window && window->activeInHierarchy()) << b.what;
            ASSERT_EQ(engine_->scene().Find("Canvas/Lobby/ResultWindow/WinLose")->GetComponent<engine::Text>()->text,
                      b.title);
            // Upright, then turned to the other shape and back.
            const Screen turned{s.height, s.width};
            for (Screen now : {s, turned, s}) {
                engine_->SetScreenSize(now.width, now.height);
                engine_->RunFrames(2, 0.02f);
                const std::string where = std::string(b.what) + " on a " + now.name() + " " +
                                          std::to_string(now.width) + "x" + std::to_string(now.height);
                ExpectFitsFingers("the result window after " + std::string(b.what), now, true);

                std::vector<engine::Text*> texts;
                ShownTexts(*window, texts);
                const engine::UiRect frame = engine::ui::RectOf(*window);
                for (size_t i = 0; i < texts.size(); ++i) {
                    const engine::UiRect a = LineOf(*texts[i]);
                    EXPECT_TRUE(a.x >= frame.x - 0.5f && a.x + a.w <= frame.x + frame.w + 0.5f && a.y >= frame.y - 0.5f &&
                                a.y + a.h <= frame.y + frame.h + 0.5f)
                        << where << ": " << texts[i]->gameObject().Path() << " outside the window";
                    for (size_t j = i + 1; j < texts.size(); ++j)
                        EXPECT_FALSE(Cross(a, LineOf(*texts[j])))
                            << where << ": " << texts[i]->gameObject().Path() << " " << Quote(texts[i]->text)
                            << " over " << texts[j]->gameObject().Path() << " " << Quote(texts[j]->text);
                }
                if (now.width > now.height) continue;
                // One column, top down, each head straight above its rows.
                std::vector<std::string> order = {"RewardLabel", "Rows/HeadMine"};
                for (int r = 0; r < b.mine; ++r) order.push_back("Rows/Row" + std::to_string(r));
                order.push_back("Rows/HeadOther");
                for (int r = 0; r < b.others; ++r) order.push_back("Rows/Row" + std::to_string(6 + r));
                order.push_back("CloseButton");
                float above = frame.y + frame.h;
                for (const std::string& name : order) {
                    engine::GameObject* o = engine_->scene().Find("Canvas/Lobby/ResultWindow/" + name);
                    ASSERT_NE(o, nullptr) << name;
                    const engine::UiRect r = engine::ui::RectOf(*o);
                    EXPECT_LE(r.y + r.h, above + 0.5f) << where << ": " << name << " not below what comes before it";
                    // Straight under: no room for a row between (an empty row leaves none).
                    if (name.rfind("Rows/Row", 0) == 0 || name == "Rows/HeadOther")
                        EXPECT_GE(r.y + r.h, above - 20) << where << ": a gap above " << name;
                    above = r.y;
                }
            }
        }
}

}  // namespace

// The overhead display: the team-coloured hit-point bar over a tank with its class glyph, the
// player's name and rank, the reload and track-repair countdowns, the clip counter and the
// rising damage text. It lives under the screen canvas ("ScreenSpaceCamera": a point object is
// drawn over its world position), fades where it overlaps another display or a tank, and is
// kept inside the map's box when LimitUiPosition is set.

#include <algorithm>
#include <cmath>
#include <string>

#include "tank/Battlefield.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/ui/Animator.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Slider.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/NetworkView.h"
#include "platform/multiplayer/Player.h"
#include "tank/DisplayOverlap.h"
#include "tank/TankController.h"

using engine::GameObject;

namespace {

// Tag of display roots, so the overlap probe tells displays from the rest of the canvas.
constexpr const char* DISPLAY_TAG = "TankUI";
constexpr float DISPLAY_Z = -5;
constexpr float SLIDER_BG_ALPHA = 0.6f;
constexpr float TRACK_BLINK_RATE = 8;
constexpr float TRACK_BLINK_GAIN = 4;

template <class T>
T* ComponentAt(GameObject& root, const char* path) {
    GameObject* child = root.Find(path);
    return child ? child->GetComponent<T>() : nullptr;
}

void SetShown(GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

void TankController::PickUiColor() {
    IsAlly = team == LocalTeam();
    const float* colour = IsAlly ? TeamColors::ally : TeamColors::enemy;
    UiColor = engine::Color{colour[0], colour[1], colour[2], colour[3]};
    colouredFor_ = team;
}

void TankController::CreateOverheadDisplay() {
    if (!Canvas) Canvas = scene().Find("Canvas");
    if (!Canvas) {
        engine::Log::Warning("a Canvas must be assigned to a tank with UseUI (or a scene object be named \"Canvas\"): " +
                             gameObject().name);
        return;
    }
    engine::Vector2 at = DisplayPoint();
    UiPos = {at, DISPLAY_Z};
    GameObject* display = scene().Instantiate(DISPLAY_PATH, UiPos, 0, &Canvas->transform());
    if (!display) return;  // the missing template is logged by the resources
    // Under the battle's own interface (minimap, score, chat, menus), so a tank driving behind
    // the minimap does not draw its name and bar over it: the displays come first among the
    // canvas's children, each new one after the last (the overlap rule reads that order).
    int place = 0;
    const auto& siblings = Canvas->transform().children();
    for (int i = 0; i < static_cast<int>(siblings.size()); ++i)
        if (siblings[i] != &display->transform() && siblings[i]->gameObject().tag == DISPLAY_TAG) place = i + 1;
    display->transform().SetSiblingIndex(place);
    TankUI = display;
    display->tag = DISPLAY_TAG;
    display->name += " " + ShortName + " (" + std::to_string(tankID) + ")";
    if (!display->GetComponent<engine::CanvasGroup>()) display->AddComponent<engine::CanvasGroup>();
    LookUpDisplayChildren();
    ApplyDisplayColours();

    // The rank badge; a rank without a picture shows none (never the missing-picture square).
    int rank = 0;
    if (mp::NetworkView* view = networkView(); view && view->Owner()) rank = view->Owner()->GetRank();
    if (RankImage) {
        std::string path = RANK_SPRITE_FORMAT;
        path.replace(path.find("{0}"), 3, std::to_string(rank));
        bool exists = engine().resources().FindFile(path, {".svg", ".png"}).has_value();
        if (exists) RankImage->sprite = path;
        else engine::Log::Debug("no rank badge \"" + path + "\"; the display shows none");
        RankImage->gameObject().SetActive(exists);
    }

    if (TankHpSlider) TankHpSlider->SetValueWithoutNotify(1);
    if (TankTypeText) TankTypeText->text = TankClassGlyph(TankType);
    if (TankNameText) TankNameText->text = nickName;
    namedFor_ = nickName;
    if (TankHpText) TankHpText->text = std::to_string(Health) + "/" + std::to_string(MaxHealth);
    if (TankReloadCG) TankReloadCG->alpha = 0;
    if (TankReloadText) TankReloadText->text = "-";
    if (TankReloadImage) TankReloadImage->fillAmount = 0;
    if (TrackRepairCG) TrackRepairCG->alpha = 0;
    tankUiHitHitting = false;
    initialUiYMax = UiYMax;
    if (ShellCount == 1 || !IsLocallyOwned()) {
        if (ShellImage) SetShown(&ShellImage->gameObject(), false);
        if (ShellsCountText) SetShown(&ShellsCountText->gameObject(), false);
    }
}

// Each indicator of the display is optional: a template without one of the named children
// still makes a display, without that indicator, and says once which children it lacks.
void TankController::LookUpDisplayChildren() {
    GameObject& ui = *TankUI;
    std::vector<std::string> missing;
    auto need = [&missing](auto* found, const char* path) {
        if (!found) missing.emplace_back(path);
        return found;
    };
    TankHpSlider = need(ComponentAt<engine::Slider>(ui, "Slider"), "Slider");
    TankHpSliderBG = need(ComponentAt<engine::Image>(ui, "Slider/Background"), "Slider/Background");
    TankTypeText = need(ComponentAt<engine::Text>(ui, "Slider/TankTypeText"), "Slider/TankTypeText");
    TankNameText = need(ComponentAt<engine::Text>(ui, "Slider/TankNameText"), "Slider/TankNameText");
    TankHpText = need(ComponentAt<engine::Text>(ui, "Slider/TankHPText"), "Slider/TankHPText");
    TankReloadCG = need(ComponentAt<engine::CanvasGroup>(ui, "Slider/TankReload"), "Slider/TankReload");
    TankReloadText = need(ComponentAt<engine::Text>(ui, "Slider/TankReload/TankReloadText"), "Slider/TankReload/TankReloadText");
    TankReloadImage =
        need(ComponentAt<engine::Image>(ui, "Slider/TankReload/TankReloadImage"), "Slider/TankReload/TankReloadImage");
    GameObject* damage = ui.Find("Slider/TankDamageText");
    TankDamageTextUI = damage && damage->GetComponent<engine::Text>() ? damage : nullptr;
    need(TankDamageTextUI.Get(), "Slider/TankDamageText");
    TrackRepairCG = need(ComponentAt<engine::CanvasGroup>(ui, "Slider/TrackRepair"), "Slider/TrackRepair");
    TrackImageCG = need(ComponentAt<engine::CanvasGroup>(ui, "Slider/TrackRepair/TrackImage"), "Slider/TrackRepair/TrackImage");
    TrackRepairText =
        need(ComponentAt<engine::Text>(ui, "Slider/TrackRepair/TrackRepairText"), "Slider/TrackRepair/TrackRepairText");
    ShellImage = need(ComponentAt<engine::Image>(ui, "Slider/Shell"), "Slider/Shell");
    ShellsCountText = need(ComponentAt<engine::Text>(ui, "Slider/ShellsCountText"), "Slider/ShellsCountText");
    RankImage = need(ComponentAt<engine::Image>(ui, "Slider/Rank"), "Slider/Rank");
    if (!missing.empty()) {
        std::string line = "overhead display \"" + std::string(DISPLAY_PATH) + "\" of " + gameObject().name +
                           " lacks (left out):";
        for (auto& m : missing) line += " \"" + m + "\"";
        engine::Log::Warning(line);
    }
}

void TankController::ApplyDisplayColours() {
    SliderBGColor = {UiColor.r, UiColor.g, UiColor.b, SLIDER_BG_ALPHA};
    if (TankNameText) TankNameText->color = UiColor;
    if (TankTypeText) TankTypeText->color = UiColor;
    if (TankHpSlider && TankHpSlider->fillRect)
        if (auto* fill = TankHpSlider->fillRect->gameObject().GetComponent<engine::Image>()) fill->color = UiColor;
    if (TankReloadImage) TankReloadImage->color = UiColor;
    if (ShellImage) ShellImage->color = UiColor;
    if (TankHpSliderBG) TankHpSliderBG->color = SliderBGColor;
    displayColoured_ = true;
}

std::string TankController::ReloadText(float actualReloadTime, float timeReloaded) {
    return std::to_string(static_cast<int>(actualReloadTime) - static_cast<int>(timeReloaded));
}

float TankController::TrackRepairRemaining(bool left, bool right, float leftTimer, float rightTimer, int repairTime) {
    if (left && right) return repairTime - std::min(leftTimer, rightTimer);  // the later break
    if (left) return repairTime - leftTimer;
    if (right) return repairTime - rightTimer;
    return -1;
}

void TankController::UpdateOverheadDisplay() {
    if (!TankUI) return;
    // Teams and names may be settled after start-up (the training drill, a late roster).
    if (team != colouredFor_) {
        PickUiColor();
        ApplyDisplayColours();
    }
    if (TankNameText && nickName != namedFor_) {
        TankNameText->text = nickName;
        namedFor_ = nickName;
    }
    if (TankHpText) TankHpText->text = std::to_string(Health) + "/" + std::to_string(MaxHealth);
    if (TankHpSlider) TankHpSlider->SetValueWithoutNotify(MaxHealth > 0 ? static_cast<float>(Health) / MaxHealth : 0);
    if (TankReloadText) TankReloadText->text = ReloadText(actualReloadTime, timeReloaded);
    if (TankReloadImage) TankReloadImage->fillAmount = actualReloadTime > 0 ? timeReloaded / actualReloadTime : 0;

    float remaining = TrackRepairRemaining(lTrackTracked, rTrackTracked, timeLTracksRepaired, timeRTracksRepaired,
                                           TrackRepairTime);
    if (remaining >= 0) {
        trackRepairTimeUiFloat = remaining;
        trackRepairTimeUi = static_cast<int>(remaining);
        if (TrackRepairText) TrackRepairText->text = std::to_string(trackRepairTimeUi);
    }
    if (ShellsCountText) ShellsCountText->text = std::to_string(actualShellsCount);
    if (TrackImageCG)
        TrackImageCG->alpha = engine::math::Clamp01(
            static_cast<float>(std::sin(time().time * TRACK_BLINK_RATE)) * TRACK_BLINK_GAIN);
    FadeOnOverlap();
}

// The display hangs over the tank at the display target's offset from the hull's centre, held
// upright: the target is a child of the hull and turns with it, but the display must stay
// above the tank on screen whichever way the hull faces.
engine::Vector2 TankController::DisplayPoint() const {
    engine::Vector2 centre = transform().position().xy();
    if (!UiTarget) return centre;
    return centre + transform().InverseTransformDirection(UiTarget->transform().position().xy() - centre);
}

// Displays that overlap fade to 40 %, and so does a display over a tank, so neither hides
// what is under it. Displays lie in one plane, so "the element the probe meets first" is
// taken in drawing order from the bottom: of two overlapping displays the later one fades and
// is drawn just after the other, and the pair stays that way from frame to frame.
void TankController::FadeOnOverlap() {
    GameObject& ui = *TankUI;
    auto* group = ui.GetComponent<engine::CanvasGroup>();
    if (!group) return;
    if (IsExploded) {
        group->alpha = 0;
        return;
    }
    engine::Canvas* canvas = engine::ui::CanvasOf(ui);
    if (canvas) {
        engine::Vector2 point = engine::ui::RectOf(ui).Center();
        GameObject& canvasObject = canvas->gameObject();
        auto* overlap = canvasObject.GetComponent<DisplayOverlap>();
        if (!overlap) overlap = &canvasObject.AddComponent<DisplayOverlap>();
        GameObject* hit = overlap->DisplayAt(*canvas, point, DISPLAY_TAG);
        if (hit && hit != &ui) {
            group->alpha = FADED_ALPHA;
            tankUiHitHitting = true;
            if (hit->transform().parent() == ui.transform().parent()) {
                int other = hit->transform().GetSiblingIndex(), mine = ui.transform().GetSiblingIndex();
                int target = mine < other ? other : other + 1;
                if (target != mine) ui.transform().SetSiblingIndex(target);
            }
        } else if (hit == &ui) {
            tankUiHitHitting = false;
        }
    }
    engine::Vector2 at = ui.transform().position().xy();
    engine::Collider2D* under = scene().physics().OverlapPoint(at, engine::LayerMask::Of(gameObject().layer));
    if (under && under->gameObject().GetComponentInParent<TankController>()) {
        group->alpha = FADED_ALPHA;
    } else if (!under && !tankUiHitHitting) {
        group->alpha = 1;
    }
}

engine::Vector3 TankController::PlaceUi(engine::Vector3 p, engine::Vector3 previous, bool limit, float X, float yMax,
                                        bool busy) {
    engine::Vector3 free{p.x, p.y, DISPLAY_Z};
    if (!limit) return free;
    float Y = busy ? yMax - BUSY_DROP : yMax;
    auto inside = [&](float b) { return 0.1f - X < p.x && p.x < X - 0.1f && b - Y < p.y && p.y < Y - 0.1f; };
    bool clamp = (!inside(0.1f) || busy) && (!inside(-1.6f) || !busy);
    if (!clamp) return free;
    if ((p.x <= -X || p.x >= X) && -Y <= p.y && p.y <= Y) {
        if (p.x == 0) return previous;
        return {p.x > 0 ? X : -X, p.y, DISPLAY_Z};
    }
    bool withinX = -X <= p.x && p.x <= X;
    if (withinX && (p.y >= Y || (p.y <= -Y && !busy) || (p.y <= -BUSY_DROP - Y && busy))) {
        if (p.y > 0) return {p.x, Y, DISPLAY_Z};
        if (p.y < 0) return {p.x, busy ? -BUSY_DROP - Y : -Y, DISPLAY_Z};
    }
    return previous;
}

void TankController::PlaceDisplay() {
    bool busy = !reloaded || tracked;
    UiYMax = busy ? initialUiYMax - BUSY_DROP : initialUiYMax;
    UiPos = PlaceUi({DisplayPoint(), 0}, UiPos, LimitUiPosition, UiXMax, initialUiYMax, busy);
}

void TankController::ShowDamageText(int damage) {
    GameObject* text = TankDamageTextUI.Get();
    if (!text) return;
    if (auto* t = text->GetComponent<engine::Text>()) t->text = "-" + std::to_string(damage);
    if (auto* animator = text->GetComponent<engine::Animator>()) animator->Play("TankDamageText", 0);
}

void TankController::SetReloadIndicatorShown(bool shown) {
    if (TankReloadCG) TankReloadCG->alpha = shown ? 1.0f : 0.0f;
}

void TankController::SetTrackRepairIndicatorShown(bool shown) {
    if (TrackRepairCG) TrackRepairCG->alpha = shown ? 1.0f : 0.0f;
    if (shown && TrackRepairText) TrackRepairText->text.clear();
}

void TankController::HideOverheadDisplay() {
    if (TankUI)
        if (auto* group = TankUI->GetComponent<engine::CanvasGroup>()) group->alpha = 0;
    SetReloadIndicatorShown(false);
}

/*
 * Keeps the main camera either on one living tank, chosen by nick name, or on the whole map.
 * FollowNext and Follow set the watched name and ShowWholeMap sets the mode; all three then go
 * through Point, which gives the camera controller its target. Update reads the keys, refits the
 * map view, replaces a lost tank and rewrites the caption. The name is looked up again each time
 * instead of holding on to a tank, so an empty name simply finds nobody to follow.
 */
#include "battle/SpectatorView.h"

#include <algorithm>
#include <vector>

#include "battle/Playground.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Text.h"
#include "tank/TankController.h"
#include "tank/cameras/CameraController.h"
#include "tank/cameras/CameraConstantWidth.h"

TANKS_COMPONENT(SpectatorView) {}

namespace {

// All three must hold: a tank with health left that has exploded or been destroyed is passed over.
bool Alive(const TankController& tank) { return !tank.IsExploded && tank.Health > 0 && !tank.destroyed(); }

}  // namespace

void SpectatorView::Start() {
    playground_ = scene().FindObjectOfType<Playground>();
    caption_ = scene().Find("Canvas/SpectatorCaption");
    if (caption_) caption_->SetActive(true);
    // With no name watched yet this picks the first in order. If no tank is there yet, Update
    // tries again each frame.
    FollowNext();
}

void SpectatorView::Update() {
    if (input().GetKeyDown(engine::Key::M)) ShowWholeMap(!wholeMap);
    if (input().GetKeyDown(engine::Key::Tab) || input().GetMouseButtonDown(0)) {
        // The map view is left first, because Point sets no target while wholeMap is true.
        ShowWholeMap(false);
        FollowNext();
    }
    // The screen's shape may change (a window resized, a phone turned): the map still fits.
    if (wholeMap)
        if (engine::Camera* camera = engine::Camera::main(scene())) FitWholeMap(*camera);
    // The tank followed is gone (destroyed, left): on to the next.
    if (!wholeMap) {
        Playground* battle = playground_.Get();
        TankController* tank = battle ? battle->FindTank(watched) : nullptr;
        if (!tank || !Alive(*tank)) FollowNext();
    }
    if (caption_)
        if (auto* text = caption_->GetComponent<engine::Text>()) text->text = Caption();
}

void SpectatorView::FollowNext() {
    Playground* battle = playground_.Get();
    if (!battle) return;
    std::vector<std::string> names;
    // Tanks without a nick name are skipped: they could not be found again by name, and an empty
    // name means nobody is watched.
    for (auto& handle : battle->tanks)
        if (TankController* t = handle.Get(); t && Alive(*t) && !t->nickName.empty()) names.push_back(t->nickName);
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        watched.clear();
        return;
    }
    // Finds the first name after the watched one, which need not be in the list any more. With a,
    // b and d alive, b leads to d, a vanished c also leads to d, and d wraps round to a. The names
    // must be sorted for this.
    auto next = std::upper_bound(names.begin(), names.end(), watched);
    watched = next == names.end() ? names.front() : *next;
    Point();
}

bool SpectatorView::Follow(const std::string& nick) {
    Playground* battle = playground_.Get();
    TankController* tank = battle ? battle->FindTank(nick) : nullptr;
    if (!tank || !Alive(*tank)) return false;
    watched = nick;
    Point();
    return true;
}

void SpectatorView::ShowWholeMap(bool on) {
    // A repeated call must stop here: a second switch to the map would save the map's size as the
    // size to return to.
    if (on == wholeMap) return;
    wholeMap = on;
    engine::Camera* camera = engine::Camera::main(scene());
    if (!camera) return;
    // The constant-width fit would undo the map view's size every frame.
    if (auto* fit = camera->gameObject().GetComponent<CameraConstantWidth>()) fit->SetEnabled(!on);
    if (on) {
        // Saved before FitWholeMap overwrites it. On the way back Point may still replace it with
        // the followed tank's own view size.
        followSize_ = camera->orthographicSize;
        FitWholeMap(*camera);
    } else if (followSize_ > 0) {
        camera->orthographicSize = followSize_;
    }
    Point();
}

void SpectatorView::FitWholeMap(engine::Camera& camera) {
    const CameraController* follow = camera.gameObject().GetComponent<CameraController>();
    engine::Vector3 centre{};
    if (follow && follow->bounded) {
        // The whole map and no more: its longer side (for this screen's shape) fills the view.
        const engine::Vector2 size = follow->boundsMax - follow->boundsMin;
        const float aspect = camera.Aspect() > 0 ? camera.Aspect() : 1.0f;
        // The orthographic size is half the visible height, so half the width is divided by the
        // aspect to compare the two. A map 80 by 40 at aspect 1.6 gives max(20, 25) = 25, which
        // shows 80 by 50.
        camera.orthographicSize = std::max(size.y * 0.5f, size.x * 0.5f / aspect);
        const engine::Vector2 middle = (follow->boundsMin + follow->boundsMax) * 0.5f;
        centre = {middle.x, middle.y, 0};
    } else {
        // A field without a known edge: a fixed view over the middle of the spawn points.
        camera.orthographicSize = WHOLE_MAP_SIZE;
        int count = 0;
        for (const char* tag : {Playground::RED_SPAWN_TAG, Playground::BLUE_SPAWN_TAG})
            for (engine::GameObject* point : scene().FindGameObjectsWithTag(tag)) {
                centre = centre + point->transform().position();
                ++count;
            }
        // Averages the points of both sides together; with none found the centre stays at the
        // origin and nothing is divided by zero.
        if (count > 0) centre = centre * (1.0f / static_cast<float>(count));
    }
    // Only x and y move; the camera keeps its own depth.
    camera.transform().SetPosition({centre.x, centre.y, camera.transform().position().z});
}

void SpectatorView::Point() {
    CameraController* follow = scene().FindObjectOfType<CameraController>();
    if (!follow) return;
    Playground* battle = playground_.Get();
    // In the map view no tank is looked up, so the target is cleared and the size set by
    // FitWholeMap is left alone.
    TankController* tank = battle && !wholeMap ? battle->FindTank(watched) : nullptr;
    follow->target = tank ? &tank->gameObject() : nullptr;
    // As far as the followed tank's player sees.
    if (tank)
        if (engine::Camera* camera = follow->gameObject().GetComponent<engine::Camera>())
            camera->orthographicSize = tank->ViewSize();
}

std::string SpectatorView::Caption() const {
    if (wholeMap) return WHOLE_MAP_TEXT;
    return watched.empty() ? std::string() : WATCHING_TEXT + watched;
}

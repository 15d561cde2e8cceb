/*
 * Makes tank pictures on demand and shares them between cards. Request answers from `icons_` when
 * it can; otherwise it queues the caller in `waiting_`, builds a temporary tank and camera, and
 * schedules the snap for the end of the frame. That routine snaps, schedules the release of both
 * objects, stores the picture and then answers the queue. A tank has at most one live render,
 * marked by the camera handle in its Pending entry.
 */
#include "hangar/TankSnapper.h"

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Scene.h"
#include "platform/engine/render/Sprite.h"
#include "tank/TankController.h"

TANKS_COMPONENT(TankSnapper) {}

namespace {

// The texture a snap camera draws into; it lives on in the picture made from it.
class IconTexture : public engine::Component {
public:
    // Shared ownership: the camera object holds one reference and the sprite made from the texture
    // another, so destroying the camera leaves the picture intact.
    std::shared_ptr<engine::RenderTexture> texture;
};

}  // namespace

TankIcons& TankIcons::Of(engine::Engine& engine) {
    return engine.Context<TankIcons>();
}

std::shared_ptr<engine::Sprite> TankIcons::Find(const std::string& tank) const {
    auto it = icons_.find(tank);
    return it == icons_.end() ? nullptr : it->second;
}

engine::Vector2 TankIcons::NextStudioPosition() {
    // A row of studios far below the map, each wider than the biggest tank.
    const int k = next_++;
    // Places are 40 units apart, 200 to a row: k = 0 gives (-20000, -20000), k = 199 gives
    // (-12040, -20000) and k = 200 starts the next row at (-20000, -20040).
    return {-20000.0f + 40.0f * static_cast<float>(k % 200), -20000.0f - 40.0f * static_cast<float>(k / 200)};
}

void TankIcons::Request(engine::Scene& scene, const std::string& tank, const engine::Template& tankTemplate,
                        Delivery deliver) {
    if (auto icon = Find(tank)) {
        if (deliver) deliver(icon);
        return;
    }
    Pending& pending = waiting_[tank];
    if (!pending.camera) pending.waiters.clear();  // a render of a scene that is gone
    pending.waiters.push_back(std::move(deliver));
    // A live camera means a render is already scheduled, and its routine will answer this waiter
    // too.
    if (pending.camera) return;
    const engine::Vector2 at = NextStudioPosition();
    engine::GameObject* instance = scene.Instantiate(tankTemplate, {at.x, at.y, 0}, 0);
    if (instance)
        if (auto* controller = instance->GetComponent<TankController>()) controller->isPlaygroundTank = false;
    engine::Camera& camera = TankSnapper::MakeCamera(scene, at);
    engine::Handle<engine::GameObject> shot(instance), lens(&camera.gameObject());
    pending.camera = lens;
    // At the end of the frame, once everything the instance builds on its start is in place.
    scene.ScheduleRoutine(nullptr, 0, [this, &scene, tank, shot, lens] {
        std::shared_ptr<engine::Sprite> icon;
        // Either object may have been destroyed since the request; `icon` then stays null and
        // nothing is stored.
        if (shot && lens)
            if (auto* cam = lens->GetComponent<engine::Camera>())
                TankSnapper::Snap(*cam, *shot.Get(), [&icon](std::shared_ptr<engine::Sprite> s) { icon = std::move(s); });
        TankSnapper::ReleaseLater(scene, shot.Get(), lens.Get());
        // The queue is taken out and its entry erased before any callback runs, so a callback that
        // calls Request again cannot disturb the loop. After a failed render the waiters are
        // dropped and a later Request starts afresh.
        std::vector<Delivery> waiters = std::move(waiting_[tank].waiters);
        waiting_.erase(tank);
        if (!icon) return;
        // Must come before the deliveries, since a card's callback fetches the picture through
        // Find.
        Store(tank, icon);
        for (auto& d : waiters)
            if (d) d(icon);
    });
}

engine::Camera& TankSnapper::MakeCamera(engine::Scene& scene, engine::Vector2 position) {
    engine::GameObject& object = scene.CreateObject("TankIconCamera");
    object.transform().SetPosition({position.x, position.y, -1000});
    auto& holder = object.AddComponent<IconTexture>();
    holder.texture = std::make_shared<engine::RenderTexture>();
    holder.texture->width = ICON_SIZE;
    holder.texture->height = ICON_SIZE;
    auto& camera = object.AddComponent<engine::Camera>();
    // The view is 4.4 units high over 160 pixels, about 36 pixels to a unit.
    camera.orthographicSize = ICON_HALF_HEIGHT;
    camera.backgroundColor = {0, 0, 0, 0};
    // A bare pointer: the IconTexture on the same object keeps the texture alive for the camera.
    camera.targetTexture = holder.texture.get();
    camera.SetEnabled(false);
    return camera;
}

void TankSnapper::Snap(engine::Camera& camera, engine::GameObject& object,
                       const std::function<void(std::shared_ptr<engine::Sprite>)>& callback) {
    const engine::Vector3 at = camera.transform().position();
    camera.transform().SetPosition({at.x, at.y, -1000});
    // The tank is moved to the camera's x and y with no rotation, so it is centred and upright
    // whatever its start-up did to it.
    object.transform().SetPosition({at.x, at.y, 0});
    object.transform().SetRotation(0);
    IconTexture* holder = camera.gameObject().GetComponent<IconTexture>();
    if (!holder || !holder->texture) return;
    camera.Render();
    ++TankIcons::Of(camera.engine()).snaps;
    if (callback) callback(engine::Sprite::FromRenderTexture(holder->texture));
}

void TankSnapper::ReleaseLater(engine::Scene& scene, engine::GameObject* instance, engine::GameObject* camera) {
    engine::Handle<engine::GameObject> a(instance), b(camera);
    // Handles are captured because the scene may destroy either object before the routine runs.
    scene.ScheduleRoutine(nullptr, 0, [&scene, a, b] {
        if (a) scene.Destroy(a.Get());
        if (b) scene.Destroy(b.Get());
    });
}

#pragma once
// Tank icons: a temporary tank instance rendered once through a camera of its own into a
// texture, which every card of that tank then shows. The pictures are kept per engine for its
// whole life (TankIcons::Of), so each tank is rendered once however often the menu is opened.
//
// Snap places the object in front of the camera, asks the camera to render (the renderer
// draws it before the frame is shown; headless, nothing is drawn and the picture keeps only
// its size) and hands back the picture at once. The caller destroys the instance and the
// camera on a later frame, once the render has happened (ReleaseLater).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace engine {
class Camera;
class Engine;
class GameObject;
class Scene;
class Sprite;
struct Template;
}  // namespace engine

// The icons made so far, by tank name, and where the next temporary instance goes.
class TankIcons {
public:
    static TankIcons& Of(engine::Engine& engine);

    std::shared_ptr<engine::Sprite> Find(const std::string& tank) const;
    void Store(const std::string& tank, std::shared_ptr<engine::Sprite> icon) { icons_[tank] = std::move(icon); }
    std::size_t size() const { return icons_.size(); }
    // A place far from everything the menu shows, a new one for each instance.
    engine::Vector2 NextStudioPosition();

    int snaps = 0;  // renders asked for (diagnostics, tests)

    using Delivery = std::function<void(const std::shared_ptr<engine::Sprite>&)>;
    // The icon of a tank: at once when it is made, else drawn at the end of this frame from a
    // temporary instance of `tankTemplate` (one render however many cards ask meanwhile).
    void Request(engine::Scene& scene, const std::string& tank, const engine::Template& tankTemplate,
                 Delivery deliver);

private:
    std::map<std::string, std::shared_ptr<engine::Sprite>> icons_;
    struct Pending {
        engine::Handle<engine::GameObject> camera;  // gone with its scene: the render never came
        std::vector<Delivery> waiters;
    };
    std::map<std::string, Pending> waiting_;
    int next_ = 0;
};

class TankSnapper : public engine::Component {
public:
    static constexpr int ICON_SIZE = 160;          // texture pixels
    static constexpr float ICON_HALF_HEIGHT = 2.2f;  // world units the icon shows above and below

    // A disabled camera with an icon texture of its own, at `position`.
    static engine::Camera& MakeCamera(engine::Scene& scene, engine::Vector2 position);
    // Renders `object` through `camera` (see above) and calls back with the picture.
    static void Snap(engine::Camera& camera, engine::GameObject& object,
                     const std::function<void(std::shared_ptr<engine::Sprite>)>& callback);
    // Destroys the objects at the end of the next frame, after this frame's render.
    static void ReleaseLater(engine::Scene& scene, engine::GameObject* instance, engine::GameObject* camera);
};

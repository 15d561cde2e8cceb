#pragma once
// What a spectator of a battle sees: the camera follows one tank after another (Tab or a left
// click moves to the next living tank, by nick name), or shows the whole map (M), with a line
// at the top that says which. Added by the battle controller when its client only watches.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

class Playground;
namespace engine {
class Camera;
}

class SpectatorView : public engine::Component {
public:
    static constexpr const char* WATCHING_TEXT = "Наблюдение: ";
    static constexpr const char* WHOLE_MAP_TEXT = "Наблюдение: вся карта";
    // Half the height the map view shows on a field whose edge the camera does not know.
    static constexpr float WHOLE_MAP_SIZE = 28;

    std::string watched;   // nick name of the tank followed; empty: none yet
    bool wholeMap = false;

    void Start() override;
    void Update() override;

    // The next living tank after the one followed, by nick name (wrapping round).
    void FollowNext();
    // That player's tank, when it is there and alive; false (nothing changes) otherwise.
    bool Follow(const std::string& nick);
    void ShowWholeMap(bool on);
    std::string Caption() const;

private:
    void Point();
    void FitWholeMap(engine::Camera& camera);

    engine::Handle<Playground> playground_;
    engine::Handle<engine::GameObject> caption_;
    float followSize_ = 0;  // the camera's size before the map view
};

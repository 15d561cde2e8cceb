#pragma once
// The advertisement screen of the scripted advertising platform: a panel over everything with
// a short message of the game's own and a countdown. When the countdown ends it closes itself,
// watched; its button (or the scene going away) closes it early, not watched.

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace engine {
class GameObject;
}

namespace ads {

class AdScreen : public engine::Component {
public:
    static constexpr const char* TITLE = "Реклама";
    static constexpr const char* REWARD_IN = "Награда через {0} с";
    static constexpr const char* CLOSES_IN = "Закроется через {0} с";

    // Template field: the text that shows the countdown.
    engine::Handle<engine::GameObject> CountdownText;

    // Set by the provider when it shows the screen.
    double seconds = 5;
    bool rewarded = false;
    std::function<void(bool watched)> finished;

    double remaining() const { return remaining_; }
    bool isFinished() const { return done_; }

    // The screen's button: closes it before the end.
    void Close();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Finish(bool watched);
    void ShowCountdown();
    double remaining_ = 0;
    bool done_ = false;
};

}  // namespace ads

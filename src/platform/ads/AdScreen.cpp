/*
 * Counts an advertisement down and reports once, through finished, whether it was watched to the
 * end. Update, Close and OnDestroy can each end it, and done_ lets only the first of them report.
 */
#include "platform/ads/AdScreen.h"

#include <cmath>
#include <string>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"

namespace ads {

TANKS_COMPONENT(AdScreen) {
    fields.Add("CountdownText", &AdScreen::CountdownText);
}

TANKS_OPERATIONS(AdScreen) {
    ops.Add("Close", &AdScreen::Close);
}

void AdScreen::Start() {
    // A length that is not finite or not positive counts as 0, so the first Update ends the screen
    // as watched.
    remaining_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    ShowCountdown();
}

void AdScreen::Update() {
    if (done_) return;
    remaining_ -= DeltaTime();
    if (remaining_ <= 0) {
        remaining_ = 0;
        Finish(true);
        return;
    }
    ShowCountdown();
}

void AdScreen::ShowCountdown() {
    if (!CountdownText) return;
    auto* text = CountdownText->GetComponent<engine::Text>();
    if (!text) return;
    std::string line = rewarded ? REWARD_IN : CLOSES_IN;
    // Rounded up, so 4.2 seconds left shows 5 and 0 is not shown while time remains. Both
    // templates must contain {0}, since replace throws without it.
    line.replace(line.find("{0}"), 3, std::to_string(static_cast<int>(std::ceil(remaining_))));
    text->text = line;
}

void AdScreen::Close() {
    Finish(false);
}

void AdScreen::OnDestroy() {
    // The scene went away under the advertisement: it was not watched to the end.
    if (!done_) {
        done_ = true;
        if (auto f = std::move(finished)) f(false);
    }
}

void AdScreen::Finish(bool watched) {
    if (done_) return;
    // Set before the callback and Destroy, so a Close made from the callback, or the OnDestroy
    // that follows, does not report again.
    done_ = true;
    if (auto f = std::move(finished)) f(watched);
    scene().Destroy(&gameObject());
}

}  // namespace ads

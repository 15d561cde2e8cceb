#pragma once
// The settings panel of the menu and of the battle screen: the music and transparency sliders
// (0..100), the chat switch and, in the touch build's menu, the control-scheme switch.
//
// The sliders take the device's stored levels when the panel is made; that publishes them on
// the engine's MenuStreams but stores nothing. Once the panel has started, every change is
// stored ("music", "transparent") and the music level sets the volume (music / 100), so just
// loading the levels never rewrites them. The sound slider is neither loaded nor stored.
//
// The chat and control-scheme flags live in the current user's record: the switches change
// them in place, without an announcement, and the next save of the profile stores them. On a
// battle map the chat switch also shows or hides the battle's chat box and chat input.

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace engine {
class GameObject;
class Slider;
}  // namespace engine
class Playground;

class SettingPanel : public engine::Component {
public:
    // Unset parts are found at their places in the panel template (UI/Settings).
    engine::Handle<engine::GameObject> playground;  // battle maps only (found when not set)
    engine::Handle<engine::Slider> musicSlider, soundSlider, transperentSlider;
    engine::Handle<engine::GameObject> onImage, offImage;
    engine::Handle<engine::GameObject> controlSetting;
    engine::Handle<engine::GameObject> onControlImage, offControlImage;
    bool setupFinished = false;

    void OnButton();
    void OffButton();
    void OnControlButton();
    void OffControlButton();
    void exit();
    void onValueChanged();

    float MusicValue() const;
    float SoundValue() const;
    float TransparentValue() const;

    void Awake() override;
    void Start() override;

private:
    // Parts not set in the scene, by their places in the panel template ("Panel/Music/Slider").
    void FindParts();
    Playground* Battle() const;
    void SetChat(bool on);
};

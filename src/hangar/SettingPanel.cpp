/*
 * Connects the settings controls to the level streams, the device preferences and the current
 * user's record. Awake finds the controls and loads the sliders, and Start then sets
 * setupFinished, which lets onValueChanged store levels and change the volume. The switches take
 * another path: they write to the user at once and, for chat, to the battle found through
 * playground.
 */
#include "hangar/SettingPanel.h"

#include "account/AppState.h"
#include "battle/Playground.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Slider.h"
#include "ui/MenuStreams.h"

TANKS_COMPONENT(SettingPanel) {
    fields.Add("playground", &SettingPanel::playground);
    fields.Add("musicSlider", &SettingPanel::musicSlider);
    fields.Add("soundSlider", &SettingPanel::soundSlider);
    fields.Add("transperentSlider", &SettingPanel::transperentSlider);
    fields.Add("onImage", &SettingPanel::onImage);
    fields.Add("offImage", &SettingPanel::offImage);
    fields.Add("controlSetting", &SettingPanel::controlSetting);
    fields.Add("onControlImage", &SettingPanel::onControlImage);
    fields.Add("offControlImage", &SettingPanel::offControlImage);
}

TANKS_OPERATIONS(SettingPanel) {
    ops.Add("OnButton", &SettingPanel::OnButton);
    ops.Add("OffButton", &SettingPanel::OffButton);
    ops.Add("OnControlButton", &SettingPanel::OnControlButton);
    ops.Add("OffControlButton", &SettingPanel::OffControlButton);
    ops.Add("exit", &SettingPanel::exit);
    ops.Add("onValueChanged", &SettingPanel::onValueChanged);
}

namespace {
// Accepts an unset handle, so a panel that lacks some of these parts still works.
void Show(const engine::Handle<engine::GameObject>& object, bool visible) {
    if (object) object->SetActive(visible);
}
}  // namespace

// Handles already set by the scene are kept; only empty ones are looked up. A path that finds
// nothing leaves its handle empty, which the later code checks for.
void SettingPanel::FindParts() {
    auto slider = [this](engine::Handle<engine::Slider>& h, const char* path) {
        if (h) return;
        if (engine::GameObject* o = gameObject().Find(path)) h = o->GetComponent<engine::Slider>();
    };
    auto object = [this](engine::Handle<engine::GameObject>& h, const char* path) {
        if (!h) h = gameObject().Find(path);
    };
    slider(musicSlider, "Panel/Music/Slider");
    slider(soundSlider, "Panel/Sound/Slider");
    slider(transperentSlider, "Panel/Transparency/Slider");
    object(onImage, "Panel/Chat/On/Mark");
    object(offImage, "Panel/Chat/Off/Mark");
    object(controlSetting, "Panel/ControlScheme");
    object(onControlImage, "Panel/ControlScheme/On/Mark");
    object(offControlImage, "Panel/ControlScheme/Off/Mark");
}

// The parts must be found before the levels are loaded. The sliders are set without notifying, so
// loading one does not trigger onValueChanged while the other still has its template value; a
// single explicit call publishes both.
void SettingPanel::Awake() {
    FindParts();
    const engine::Preferences& prefs = engine().preferences();
    if (musicSlider)
        musicSlider->SetValueWithoutNotify(
            MenuStreams::StoredLevel(prefs, MenuStreams::MUSIC_KEY));
    if (transperentSlider)
        transperentSlider->SetValueWithoutNotify(
            MenuStreams::StoredLevel(prefs, MenuStreams::TRANSPARENT_KEY));
    // Publishes the loaded levels; nothing is stored before the panel has started.
    onValueChanged();
}

void SettingPanel::Start() {
    // From here on onValueChanged also stores; the call made in Awake stopped after publishing.
    setupFinished = true;
    // The battle must be looked up before the lines below, since both the scheme switch and the
    // chat switch ask Battle().
    if (!playground)
        if (Playground* pg = scene().FindObjectOfType<Playground>()) playground = &pg->gameObject();
    // The scheme is picked in the touch build's menu, never in the middle of a battle.
    Show(controlSetting, engine().PlatformName() == "Android" && !Battle());
    const auto& user = AppState::Of(engine()).currentUser;
    // The button handlers are reused to bring the marks in line with the record; they write back
    // the value just read. Without a user the first scheme is shown.
    if (user && user->IsSecondControl())
        OffControlButton();
    else
        OnControlButton();
    // Without a user chat starts off. On a battle map this call also sets the initial visibility
    // of the chat box and its button.
    if (user && user->ChatOn())
        OnButton();
    else
        OffButton();
}

// Null outside a battle, and also when the playground object carries no Playground component.
Playground* SettingPanel::Battle() const {
    return playground ? playground->GetComponent<Playground>() : nullptr;
}

// Handles both sliders together, so moving one publishes and stores the other's current level too.
// Moving music to 80 with transparency at 30 sends and stores both 80 and 30, then sets the volume
// from the 80.
void SettingPanel::onValueChanged() {
    const float music = MusicValue(), transparent = TransparentValue();
    MenuStreams& streams = MenuStreams::Of(engine());
    streams.musicSubject.OnNext(music);
    streams.transparentSubject.OnNext(transparent);
    if (!setupFinished) return;
    engine().preferences().SetFloat(MenuStreams::MUSIC_KEY, music);
    engine().preferences().SetFloat(MenuStreams::TRANSPARENT_KEY, transparent);
    MenuStreams::SetMusicVolume(engine(), music);
}

// Exactly one of the two marks is shown. Without a user the marks and the battle's chat still
// switch, but the choice is not recorded.
void SettingPanel::SetChat(bool on) {
    Show(onImage, on);
    Show(offImage, !on);
    if (const auto& user = AppState::Of(engine()).currentUser) user->SetChatOn(on);
    if (Playground* pg = Battle()) {
        Show(pg->ChatUI, on);
        Show(pg->ChatButton, on);
    }
}

void SettingPanel::OnButton() {
    SetChat(true);
}
void SettingPanel::OffButton() {
    SetChat(false);
}

// OnControlButton means the first scheme and OffControlButton the second, so the flag is false
// here and true there.
void SettingPanel::OnControlButton() {
    Show(onControlImage, true);
    Show(offControlImage, false);
    if (const auto& user = AppState::Of(engine()).currentUser) user->SetIsSecondControl(false);
}

void SettingPanel::OffControlButton() {
    Show(onControlImage, false);
    Show(offControlImage, true);
    if (const auto& user = AppState::Of(engine()).currentUser) user->SetIsSecondControl(true);
}

// Only hides the panel; slider levels were already stored as they changed.
void SettingPanel::exit() {
    gameObject().SetActive(false);
}

// A panel without this slider reports the default level, so the callers need no null check.
float SettingPanel::MusicValue() const {
    return musicSlider ? musicSlider->value : MenuStreams::DEFAULT_LEVEL;
}
float SettingPanel::SoundValue() const {
    return soundSlider ? soundSlider->value : MenuStreams::DEFAULT_LEVEL;
}
float SettingPanel::TransparentValue() const {
    return transperentSlider ? transperentSlider->value : MenuStreams::DEFAULT_LEVEL;
}

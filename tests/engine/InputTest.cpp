/*
 * Feeds raw key, pointer, touch and text changes into an Input and checks what a frame sees of
 * them. Changes queue up between frames; BeginFrame turns them into axis values, pressed and
 * released flags, touches and an ordered event list, so the checks come after it. A last test
 * writes preferences to a file and reads them back through a second object.
 */
#include <gtest/gtest.h>

#include "platform/engine/Input.h"
#include "platform/engine/Preferences.h"

using engine::Input;
using engine::Key;

TEST(InputTest, KeyboardAxisRampsSnapsAndFalls) {
    Input input;
    input.SetKey(Key::W, true);
    input.BeginFrame(0.1f);
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.3, 1e-5) << "sensitivity 3 per second";
    EXPECT_EQ(input.GetAxisRaw("Vertical"), 1);
    // Unclamped, 0.3 + 3 * 0.5 would be 1.8.
    input.BeginFrame(0.5f);
    EXPECT_EQ(input.GetAxis("Vertical"), 1) << "clamped at full";
    input.SetKey(Key::W, false);
    input.BeginFrame(0.1f);
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.7, 1e-5) << "gravity 3 per second back toward 0";
    input.SetKey(Key::Down, true);
    // The opposite key does not ramp down from 0.7: the value drops to 0 first and then moves 3 *
    // 0.1 the other way.
    input.BeginFrame(0.1f);
    EXPECT_NEAR(input.GetAxis("Vertical"), -0.3, 1e-5) << "the opposite key snaps through 0";
    EXPECT_TRUE(input.GetKeyDown(Key::Down));
    input.BeginFrame(0.1f);
    EXPECT_FALSE(input.GetKeyDown(Key::Down)) << "down only in the first frame";
}

TEST(InputTest, FireIsAButtonAndTouchesTrackFingers) {
    Input input;
    input.SetKey(Key::MouseLeft, true);
    input.BeginFrame(0.016f);
    EXPECT_EQ(input.GetAxis("Fire1"), 1);
    input.SetTouch(1, {10, 10}, true);
    input.SetTouch(2, {500, 10}, true);
    input.BeginFrame(0.016f);
    ASSERT_EQ(input.touches().size(), 2u);
    // A lifted finger stays in the list for one frame with phase Ended and leaves at the next
    // BeginFrame, which moves finger 2 to index 0.
    input.SetTouch(1, {20, 10}, false);
    input.BeginFrame(0.016f);
    EXPECT_EQ(input.touches()[0].phase, engine::TouchPhase::Ended);
    input.BeginFrame(0.016f);
    EXPECT_EQ(input.touches().size(), 1u);
    EXPECT_EQ(input.touches()[0].fingerId, 2);
}

TEST(InputTest, APressAndReleaseWithinOneFrameStillCountInOrder) {
    Input input;
    input.SetPointer({100, 50});
    // Both calls come before BeginFrame, so an Input that looked at the key's final state alone
    // would miss this press.
    input.SetKey(Key::Space, true);
    input.SetKey(Key::Space, false);
    input.SetKey(Key::MouseLeft, true);
    input.SetPointer({120, 60});
    input.SetKey(Key::MouseLeft, false);
    input.AddText("а");
    input.AddText("б");
    input.SetKey(Key::W, true);
    input.SetKey(Key::W, false);
    input.BeginFrame(0.1f);
    EXPECT_TRUE(input.GetKeyDown(Key::Space));
    EXPECT_TRUE(input.GetKeyUp(Key::Space));
    EXPECT_FALSE(input.GetKey(Key::Space)) << "no longer held";
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_EQ(input.GetAxis("Fire1"), 1) << "a click within a frame fires";
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.3, 1e-5) << "a tapped key drives its axis for the frame";
    EXPECT_EQ(input.textThisFrame(), "аб");

    using T = engine::InputEvent::Type;
    const auto& ev = input.events();
    // Ten calls above, less one for the two texts that merge, leave nine events.
    ASSERT_EQ(ev.size(), 9u);
    const T types[] = {T::PointerMove, T::KeyDown, T::KeyUp, T::KeyDown, T::PointerMove,
                       T::KeyUp,       T::Text,    T::KeyDown, T::KeyUp};
    for (size_t i = 0; i < ev.size(); ++i) EXPECT_EQ(ev[i].type, types[i]) << i;
    EXPECT_EQ(ev[3].position, (engine::Vector2{100, 50})) << "the press where the pointer was then";
    EXPECT_EQ(ev[5].position, (engine::Vector2{120, 60}));
    EXPECT_EQ(ev[6].text, "аб") << "consecutive texts merge";

    // The next frame starts clean; a held key is not pressed again by a repeated "down".
    input.SetKey(Key::D, true);
    input.BeginFrame(0.1f);
    input.SetKey(Key::D, true);
    input.BeginFrame(0.1f);
    EXPECT_FALSE(input.GetKeyDown(Key::Space));
    EXPECT_FALSE(input.GetKeyUp(Key::Space));
    EXPECT_FALSE(input.GetKeyDown(Key::D));
    EXPECT_TRUE(input.GetKey(Key::D));
    EXPECT_TRUE(input.events().empty());
    EXPECT_EQ(input.GetAxis("Fire1"), 0);
}

TEST(PreferencesTest, ValuesPersistInTheFile) {
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    auto file = std::filesystem::temp_directory_path() / ("tanks-prefs-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(file);
    {
        engine::Preferences prefs(file);
        prefs.SetString("name", "Иван");
        prefs.SetInt("music", 1);
    }
    // The first object is gone by now, so these values can only come from the file.
    engine::Preferences again(file);
    EXPECT_EQ(again.GetString("name"), "Иван");
    EXPECT_EQ(again.GetInt("music"), 1);
    // This key was never set, so the default passed in comes back.
    EXPECT_EQ(again.GetFloat("transparent", 0.5f), 0.5f);
    std::filesystem::remove(file);
}

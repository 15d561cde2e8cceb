// What the interface keeps between frames (a canvas's draw list, a point element's place over
// the world, an element's kind) must follow every change that moves or reorders what is drawn.

#include "UiFixture.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/RectBatch.h"
#include "platform/engine/ui/ScrollRect.h"

using engine::GameObject;
using engine::Vector2;

namespace {

std::vector<GameObject*> Drawn(engine::Canvas& canvas) {
    std::vector<GameObject*> out;
    for (const auto& item : engine::ui::DrawList(canvas)) out.push_back(&item.graphic->gameObject());
    return out;
}

}  // namespace

TEST_F(UiTest, DrawListFollowsOrderActivityAndComponents) {
    GameObject& a = Widget("a", 100, 100, 50, 50);
    GameObject& b = Widget("b", 200, 100, 50, 50);
    GameObject& child = Widget("child", 0, 0, 10, 10, &a);
    EXPECT_EQ(Drawn(*canvas_), (std::vector<GameObject*>{&a, &child, &b}));

    a.transform().SetSiblingIndex(1);
    EXPECT_EQ(Drawn(*canvas_), (std::vector<GameObject*>{&b, &a, &child})) << "reordered siblings";
    child.SetActive(false);
    EXPECT_EQ(Drawn(*canvas_), (std::vector<GameObject*>{&b, &a})) << "a deactivated element";
    child.SetActive(true);
    b.GetComponent<engine::Image>()->SetEnabled(false);
    EXPECT_EQ(Drawn(*canvas_), (std::vector<GameObject*>{&a, &child})) << "a disabled graphic";
    child.transform().SetParent(&b.transform(), false);
    EXPECT_EQ(Drawn(*canvas_), (std::vector<GameObject*>{&child, &a})) << "moved under another element";
    b.AddComponent<engine::Text>();
    EXPECT_EQ(Drawn(*canvas_), (std::vector<GameObject*>{&b, &child, &a})) << "a graphic added";

    scene().Destroy(&b);
    Frame();
    EXPECT_EQ(Drawn(*canvas_), std::vector<GameObject*>{&a}) << "destroyed with its child";

    // A scroll view's clip is measured on every request, so it follows its rectangle.
    GameObject& view = Widget("view", 300, 300, 100, 40);
    view.AddComponent<engine::ScrollRect>();
    Widget("inside", 0, 0, 200, 20, &view);
    auto clipOf = [&] { return engine::ui::DrawList(*canvas_).back().clip; };
    EXPECT_FLOAT_EQ(clipOf().w, 100);
    view.GetComponent<engine::RectTransform>()->sizeDelta = {60, 40};
    EXPECT_FLOAT_EQ(clipOf().w, 60);
}

TEST_F(UiTest, ElementsFollowTheirAnchorsParentsAndTheCameraOverTheWorld) {
    GameObject& panel = Widget("panel", 200, 200, 100, 100);
    GameObject& label = Widget("label", 10, 0, 20, 20, &panel);
    EXPECT_FLOAT_EQ(engine::ui::RectOf(label).Center().x, 210);
    panel.GetComponent<engine::RectTransform>()->anchoredPosition = {300, 200};
    EXPECT_FLOAT_EQ(engine::ui::RectOf(label).Center().x, 310) << "the parent's offset, written directly";
    label.transform().SetLocalScale({2, 2});
    EXPECT_FLOAT_EQ(engine::ui::RectOf(label).w, 40);

    // A point element of a canvas over the world follows the object, the camera and the screen.
    canvas_->renderMode = "ScreenSpaceCamera";
    GameObject& cameraObject = scene().CreateObject("camera");
    cameraObject.tag = "MainCamera";
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.orthographicSize = 3.6f;  // 100 pixels a unit on a 720-pixel screen
    GameObject& marker = scene().CreateObject("marker", &canvasObject_->transform());
    auto centreX = [&] { return engine::ui::RectOf(marker).x; };
    EXPECT_FLOAT_EQ(centreX(), 640);
    marker.transform().SetPosition({1, 0, 0});
    EXPECT_FLOAT_EQ(centreX(), 740) << "the object moved";
    cameraObject.transform().SetPosition({-1, 0, -10});
    EXPECT_FLOAT_EQ(centreX(), 840) << "the camera moved";
    camera.orthographicSize = 7.2f;
    EXPECT_FLOAT_EQ(centreX(), 740) << "the camera zoomed out";
    engine_.SetScreenSize(2560, 1440);
    EXPECT_FLOAT_EQ(centreX(), 740) << "a bigger screen scales the canvas alike";
    camera.SetEnabled(false);
    EXPECT_FLOAT_EQ(centreX(), 0.5f) << "without a main camera the world point is taken as a screen point";

    // The kind of an element follows its components.
    marker.AddComponent<engine::RectTransform>().sizeDelta = {10, 10};
    EXPECT_FLOAT_EQ(engine::ui::RectOf(marker).w, 10);
}

// A batch answers what RectOf answers, whatever order the objects come in: an ancestor it kept
// from the object before must be one of this object's, at its own depth.
TEST_F(UiTest, ABatchMeasuresWhatEachElementMeasuresAlone) {
    canvas_->renderMode = "ScreenSpaceCamera";
    GameObject& cameraObject = scene().CreateObject("camera");
    cameraObject.tag = "MainCamera";
    cameraObject.AddComponent<engine::Camera>().orthographicSize = 3.6f;
    // Two displays over the world (point roots) with nested elements, and a plain panel.
    std::vector<GameObject*> all;
    for (float x : {1.0f, -2.0f}) {
        GameObject& root = scene().CreateObject("display", &canvasObject_->transform());
        root.transform().SetPosition({x, 0.5f, 0});
        GameObject& bar = Widget("bar", 0, 0, 100, 12, &root);
        GameObject& fill = Widget("fill", -5, 0, 80, 8, &bar);
        GameObject& label = Widget("label", 0, 11, 180, 18, &root);
        GameObject& mark =
            scene().CreateObject("mark", &label.transform());  // a point in a rectangle
        mark.transform().SetLocalPosition({4, -3, 0});
        all.insert(all.end(), {&root, &bar, &fill, &label, &mark});
    }
    GameObject& panel = Widget("panel", 300, 200, 100, 60);
    GameObject& deep = Widget("deep", 10, 10, 20, 20, &Widget("inner", 5, 5, 50, 30, &panel));
    all.insert(all.end(), {&panel, &deep});

    auto same = [](engine::UiRect a, engine::UiRect b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    };
    std::vector<std::vector<GameObject*>> orders = {all, {all.rbegin(), all.rend()}};
    orders.push_back({all[2], all[7], all[4], all[11], all[0], all[9], all[1], all[10],
                      all[2]});  // jumping about
    for (size_t n = 0; n < orders.size(); ++n) {
        engine::ui::RectBatch batch;
        for (GameObject* o : orders[n]) {
            engine::UiRect alone = engine::ui::RectOf(*o), batched = batch.Of(*o);
            EXPECT_TRUE(same(alone, batched))
                << "order " << n << ", " << o->name << ": " << batched.x << "," << batched.y << " "
                << batched.w << "x" << batched.h << " instead of " << alone.x << "," << alone.y
                << " " << alone.w << "x" << alone.h;
        }
    }
}

// What the interface keeps between frames (a canvas's draw list, a point element's place over
// the world, an element's kind) must follow every change that moves or reorders what is drawn.

#include "UiFixture.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ui/EventSystem.h"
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

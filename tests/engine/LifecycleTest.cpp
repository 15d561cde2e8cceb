/*
 * Checks when components get their lifecycle calls and what becomes of objects as frames run,
 * hierarchies change and scenes reload. A Recorder component writes its calls into the shared
 * journal, and the tests compare those lines with the expected order, clearing the journal between
 * phases. Destroy and LoadScene only make a request that a later RunFrame carries out, so handles
 * are used to tell whether an object is still there.
 */
#include <algorithm>

#include "EngineFixture.h"
#include "platform/engine/Log.h"

using engine::GameObject;
using engine::Vector3;

namespace {
// Keeps the lines that begin with prefix, in order and with the prefix cut off; rfind with
// position 0 can match at the start only.
std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& l : lines) if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}
}  // namespace

TEST_F(EngineTest, LifecycleRunsInOrderAcrossFrames) {
    GameObject& o = scene().CreateObject("Thing");
    auto& r = o.AddComponent<Recorder>();
    r.label = "a";  // set after Awake; later lines carry it
    EXPECT_EQ(journal(), (std::vector<std::string>{"recorder:Awake", "recorder:OnEnable"}));
    journal().clear();

    engine_.RunFrame(0.02f);  // exactly one physics step in this frame
    EXPECT_EQ(Only(journal(), "a:"), (std::vector<std::string>{"Start", "Update", "FixedUpdate", "LateUpdate"}));
    journal().clear();

    engine_.RunFrame(0.01f);  // half a step: no physics step this frame
    EXPECT_EQ(Only(journal(), "a:"), (std::vector<std::string>{"Update", "LateUpdate"}));
    journal().clear();
    engine_.RunFrame(0.05f);  // 0.06 accumulated: three steps
    EXPECT_EQ(Only(journal(), "a:"),
              (std::vector<std::string>{"Update", "FixedUpdate", "FixedUpdate", "FixedUpdate", "LateUpdate"}));
    journal().clear();

    scene().Destroy(&o);
    EXPECT_FALSE(o.destroyed()) << "destroy waits for the end of the frame";
    engine::Handle<GameObject> handle(&o);
    // The object still gets its full last frame: the destruction comes after LateUpdate.
    engine_.RunFrame(0.02f);
    EXPECT_EQ(Only(journal(), "a:"),
              (std::vector<std::string>{"Update", "FixedUpdate", "LateUpdate", "OnDisable", "OnDestroy"}));
    EXPECT_FALSE(handle) << "a handle to a destroyed object reads null";
}

TEST_F(EngineTest, DelayedDestroyHappensAfterItsDelay) {
    GameObject& o = scene().CreateObject("Shell");
    o.AddComponent<Recorder>();
    engine::Handle<GameObject> handle(&o);
    scene().Destroy(&o, 0.5f);
    engine_.RunFrames(24, 0.02f);  // 0.48 s
    EXPECT_TRUE(handle);
    // 26 frames make 0.52 s, past the delay of 0.5 s.
    engine_.RunFrames(2, 0.02f);
    EXPECT_FALSE(handle);
    EXPECT_EQ(Journal::Get().Count("recorder:OnDestroy"), 1);
}

TEST_F(EngineTest, InactiveObjectsGetNoCallsAndWakeWhenActivated) {
    GameObject& parent = scene().CreateObject("Parent");
    parent.SetActive(false);
    GameObject& child = scene().CreateObject("Child", &parent.transform());
    child.AddComponent<Recorder>();
    engine_.RunFrame(0.02f);
    EXPECT_TRUE(journal().empty()) << "no Awake while the parent is inactive";
    parent.SetActive(true);
    engine_.RunFrame(0.02f);
    // The calls held back while the parent was inactive now come in the same order as for a new
    // object.
    EXPECT_EQ(Only(journal(), "recorder:"),
              (std::vector<std::string>{"Awake", "OnEnable", "Start", "Update", "FixedUpdate", "LateUpdate"}));
    journal().clear();
    parent.SetActive(false);
    // OnDisable comes from within SetActive, with no frame run in between.
    EXPECT_EQ(journal(), (std::vector<std::string>{"recorder:OnDisable"}));
}

TEST_F(EngineTest, DestroyingAParentDestroysItsChildrenAndHandlesTurnNull) {
    GameObject& parent = scene().CreateObject("Parent");
    GameObject& child = scene().CreateObject("Child", &parent.transform());
    auto& childRecorder = child.AddComponent<Recorder>();
    engine::Handle<Recorder> handle(&childRecorder);
    engine_.RunFrame(0.02f);
    scene().Destroy(&parent);
    engine_.RunFrame(0.02f);
    EXPECT_FALSE(handle);
    // Only the parent was passed to Destroy, so a count of 0 means the child went too.
    EXPECT_EQ(scene().ObjectCount(), 0u);
}

TEST_F(EngineTest, ComponentDestroyingItsOwnObjectInUpdateIsSafe) {
    for (int i = 0; i < 5; ++i) {
        GameObject& o = scene().CreateObject("Temp" + std::to_string(i));
        // Each object asks for its own destruction while its Update is being called, so the
        // frame's walk over components has to cope with it; five OnDestroy lines show that none
        // was missed or destroyed twice.
        o.AddComponent<Recorder>().destroySelfOnUpdate = true;
    }
    engine_.RunFrames(3, 0.02f);
    EXPECT_EQ(scene().ObjectCount(), 0u);
    EXPECT_EQ(Journal::Get().Count("recorder:OnDestroy"), 5);
}

TEST_F(EngineTest, TransformWorldAndLocalFollowParents) {
    GameObject& hull = scene().CreateObject("Hull");
    GameObject& turret = scene().CreateObject("Turret", &hull.transform());
    turret.transform().SetLocalPosition({0, 2, -1});
    hull.transform().SetPosition({10, 0, 0});
    hull.transform().SetRotation(90);  // counter-clockwise: local up now points to -x
    // The hull's quarter turn takes the local offset (0, 2) to (-2, 0), so x is 10 - 2 = 8; z is
    // carried over unturned.
    Vector3 p = turret.transform().position();
    EXPECT_NEAR(p.x, 8, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
    EXPECT_NEAR(p.z, -1, 1e-4);
    // SetRotation takes a world angle: under a hull at 90 the local one is 45 - 90 = -45, reported
    // as 315.
    turret.transform().SetRotation(45);
    EXPECT_NEAR(turret.transform().localRotation(), 315, 1e-3) << "local angles are reported in [0, 360)";
    turret.transform().SetParent(nullptr);
    EXPECT_NEAR(turret.transform().position().x, 8, 1e-4) << "reparenting keeps the world pose";
    EXPECT_NEAR(turret.transform().rotation(), 45, 1e-3);
}

TEST_F(EngineTest, SceneReloadReplacesObjectsAndFindsByPath) {
    ASSERT_TRUE(engine_.LoadSceneNow("Arena"));
    ASSERT_NE(scene().Find("Wall"), nullptr);
    auto* watcher = scene().Find("Watcher")->GetComponent<Recorder>();
    ASSERT_NE(watcher, nullptr);
    EXPECT_EQ(watcher->turret.Get(), scene().Find("Wall")) << "scene objects refer to other roots by name";
    engine::Handle<GameObject> oldWall(scene().Find("Wall"));
    // Unlike LoadSceneNow, LoadScene leaves the swap to the next frame, hence the RunFrame before
    // the handle is read.
    engine_.LoadScene("Arena");
    engine_.RunFrame(0.02f);
    EXPECT_FALSE(oldWall) << "the old scene's objects are gone after the reload";
    EXPECT_NE(scene().Find("Wall"), nullptr);
    // The capture has to exist before the failing load for its message to be caught.
    engine::LogCapture log;
    EXPECT_FALSE(engine_.LoadSceneNow("Nowhere"));
    EXPECT_TRUE(log.Contains("Nowhere"));
}

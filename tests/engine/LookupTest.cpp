// Lookups the scene answers from what it keeps (objects by tag, components by class, the main
// camera, an object's activity): each answer must follow objects being created, destroyed,
// retagged, deactivated and reparented, and components being added, removed and toggled, as a
// walk over the whole scene would.

#include <algorithm>

#include "EngineFixture.h"
#include "platform/engine/Camera.h"
#include "platform/rx/MainThread.h"
#include "platform/rx/Sources.h"

using engine::Camera;
using engine::GameObject;

namespace {

struct Part : engine::Component {};
struct Armour : Part {};  // a Part too
// Has no link to engine::Component, so a lookup by this type has to find the interface from the
// component's actual class.
struct Damageable {
    virtual ~Damageable() = default;
};
// Its Damageable part lies beside the Component base, so a pointer to one may differ from a
// pointer to the other.
struct Crate : engine::Component, Damageable {};

}  // namespace

TEST_F(EngineTest, TagLookupsFollowRetagsActivityAndDestruction) {
    GameObject& a = scene().CreateObject("a");
    GameObject& b = scene().CreateObject("b");
    GameObject& c = scene().CreateObject("c", &b.transform());
    // Asks both lookups the same question: FindWithTag must give the front of the full list, or
    // null when the list is empty.
    auto expect = [&](const std::string& tag, std::vector<GameObject*> wanted, const char* step) {
        EXPECT_EQ(scene().FindGameObjectsWithTag(tag), wanted) << step;
        EXPECT_EQ(scene().FindWithTag(tag), wanted.empty() ? nullptr : wanted.front()) << step;
    };

    expect("Spawn", {}, "nothing tagged yet");
    // c is tagged before a, so an index that appended on each tag change would list them the wrong
    // way round.
    c.tag = "Spawn";
    a.tag = "Spawn";
    expect("Spawn", {&a, &c}, "in creation order, not tagging order");
    expect("Untagged", {&b}, "the rest stay untagged");
    a.tag = "Base";
    expect("Spawn", {&c}, "a retagged object leaves its old tag");
    expect("Base", {&a}, "and is found under the new one");
    // Copying a tag must refile the object just as assigning a string does; copying the text alone
    // would leave it filed under Base.
    a.tag = c.tag;  // copied from another object's tag
    expect("Spawn", {&a, &c}, "back under its old tag, still in creation order");

    b.SetActive(false);
    expect("Spawn", {&a}, "a child of an inactive parent is not found");
    b.SetActive(true);
    c.SetActive(false);
    expect("Spawn", {&a}, "nor an inactive object");
    c.SetActive(true);
    // c leaves b before b is switched off, so b's state no longer reaches it.
    c.transform().SetParent(nullptr);
    b.SetActive(false);
    expect("Spawn", {&a, &c}, "reparented out from under the inactive parent");

    scene().Destroy(&a);
    expect("Spawn", {&a, &c}, "destruction waits for the end of the frame");
    engine_.RunFrame(0.02f);
    EXPECT_EQ(scene().FindGameObjectsWithTag("Spawn"), std::vector<GameObject*>{&c});
    GameObject& d = scene().CreateObject("d");
    d.tag = "Spawn";
    EXPECT_EQ(scene().FindGameObjectsWithTag("Spawn"), (std::vector<GameObject*>{&c, &d}));
    GameObject* tank = scene().Instantiate("Test/Tank", {0, 0, 0}, 0);
    EXPECT_EQ(scene().FindWithTag("Player"), tank) << "a template's tag files its object too";
}

TEST_F(EngineTest, MainCameraFollowsCamerasTagsActivityAndDestruction) {
    auto camera = [&](const char* name) -> Camera& {
        GameObject& o = scene().CreateObject(name);
        o.tag = "MainCamera";
        return o.AddComponent<Camera>();
    };
    EXPECT_EQ(Camera::main(scene()), nullptr);
    Camera& first = camera("first");
    Camera& second = camera("second");
    EXPECT_EQ(Camera::main(scene()), &first) << "the first tagged camera";
    // A repeated question with nothing changed in between must give the same answer.
    EXPECT_EQ(Camera::main(scene()), &first) << "asked again";

    // Each step from here to the retagging breaks one condition for first, sees second take over,
    // then restores it; first must win again because it was created earlier.
    first.SetEnabled(false);
    EXPECT_EQ(Camera::main(scene()), &second) << "a disabled camera is not the main one";
    first.SetEnabled(true);
    EXPECT_EQ(Camera::main(scene()), &first);

    first.gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(scene()), &second) << "nor one on an inactive object";
    first.gameObject().SetActive(true);
    GameObject& rig = scene().CreateObject("rig");
    rig.SetActive(false);
    first.transform().SetParent(&rig.transform());
    EXPECT_EQ(Camera::main(scene()), &second) << "nor one moved under an inactive parent";
    first.transform().SetParent(nullptr);
    EXPECT_EQ(Camera::main(scene()), &first);

    first.gameObject().tag = "Untagged";
    EXPECT_EQ(Camera::main(scene()), &second) << "retagged away";
    first.gameObject().tag = "MainCamera";
    EXPECT_EQ(Camera::main(scene()), &first) << "and back";

    // An object tagged before it has a camera becomes the main camera once it gets one.
    GameObject& early = scene().CreateObject("early");
    early.tag = "MainCamera";
    EXPECT_EQ(Camera::main(scene()), &first);
    scene().Destroy(&first.gameObject());
    engine_.RunFrame(0.02f);
    EXPECT_EQ(Camera::main(scene()), &second) << "the destroyed camera is gone, not dangling";
    // The object that second sat on keeps its tag, and so does early, so two tagged objects remain
    // with no camera on either.
    scene().Destroy(&second);  // the component alone
    engine_.RunFrame(0.02f);
    EXPECT_EQ(Camera::main(scene()), nullptr) << "a tagged object without a camera is no main camera";
    Camera& late = early.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(scene()), &late);
}

TEST_F(EngineTest, ComponentLookupsByTypeFollowClassesAndChanges) {
    GameObject& a = scene().CreateObject("a");
    GameObject& b = scene().CreateObject("b");
    // The order matters: the Armour is added before the plain Part, so a lookup by Part on this
    // object must return the Armour.
    Armour& armour = b.AddComponent<Armour>();
    Part& part = b.AddComponent<Part>();
    Crate& crate = a.AddComponent<Crate>();
    Part& late = a.AddComponent<Part>();  // added last, to the object made first

    // By class and by base class, an interface beside the component base included.
    EXPECT_EQ(b.GetComponent<Part>(), &armour) << "the first component that is a Part";
    EXPECT_EQ(b.GetComponent<Armour>(), &armour);
    EXPECT_EQ(a.GetComponent<Armour>(), nullptr);
    // static_cast gives the address of the Damageable base inside crate, which is what the lookup
    // by interface has to return.
    EXPECT_EQ(a.GetComponent<Damageable>(), static_cast<Damageable*>(&crate));
    EXPECT_EQ(b.GetComponent<Damageable>(), nullptr);
    EXPECT_EQ(b.GetComponents<Part>(), (std::vector<Part*>{&armour, &part}));
    EXPECT_EQ(b.GetComponent<engine::Component>(), &armour);

    // Scene-wide: in the order of the objects' creation, then of the components on each.
    EXPECT_EQ(scene().FindObjectsOfType<Part>(), (std::vector<Part*>{&late, &armour, &part}));
    EXPECT_EQ(scene().FindObjectOfType<Part>(), &late);
    EXPECT_EQ(scene().FindObjectsOfType<Armour>(), std::vector<Armour*>{&armour});
    EXPECT_EQ(scene().FindObjectOfType<Damageable>(), static_cast<Damageable*>(&crate));

    a.SetActive(false);
    EXPECT_EQ(scene().FindObjectsOfType<Part>(), (std::vector<Part*>{&armour, &part})) << "inactive objects are left out";
    EXPECT_EQ(scene().FindObjectOfType<Damageable>(), nullptr);
    a.SetActive(true);
    // An object's activity filters the scene-wide lookups; a component's enabled flag does not.
    late.SetEnabled(false);
    EXPECT_EQ(scene().FindObjectOfType<Part>(), &late) << "a disabled component is still found";

    // A component passed to Destroy drops out of lookups before the frame ends, unlike a destroyed
    // object in the tag lookups, which is still found until then.
    scene().Destroy(&armour);
    EXPECT_EQ(b.GetComponent<Part>(), &part) << "a destroyed component is skipped at once";
    EXPECT_EQ(scene().FindObjectsOfType<Part>(), (std::vector<Part*>{&late, &part}));
    scene().Destroy(&a);
    engine_.RunFrame(0.02f);
    // Destroying a took late and crate with it, which leaves the plain Part on b.
    EXPECT_EQ(scene().FindObjectsOfType<Part>(), std::vector<Part*>{&part});
    EXPECT_EQ(scene().FindObjectOfType<Crate>(), nullptr);
    GameObject& c = scene().CreateObject("c");
    Armour& again = c.AddComponent<Armour>();
    EXPECT_EQ(scene().FindObjectsOfType<Part>(), (std::vector<Part*>{&part, &again}));
}

TEST_F(EngineTest, ActivityInTheHierarchyFollowsParentsAndTheirChanges) {
    GameObject& root = scene().CreateObject("root");
    GameObject& mid = scene().CreateObject("mid", &root.transform());
    GameObject& leaf = scene().CreateObject("leaf", &mid.transform());
    GameObject& other = scene().CreateObject("other");
    EXPECT_TRUE(leaf.activeInHierarchy());
    // Switching root off leaves the own flags of mid and leaf alone; their answers change because
    // a parent above them is inactive.
    root.SetActive(false);
    EXPECT_FALSE(leaf.activeInHierarchy());
    EXPECT_FALSE(mid.activeInHierarchy());
    EXPECT_TRUE(other.activeInHierarchy());
    leaf.transform().SetParent(&other.transform());
    EXPECT_TRUE(leaf.activeInHierarchy()) << "moved under an active parent";
    other.SetActive(false);
    EXPECT_FALSE(leaf.activeInHierarchy());
    // mid follows root back, while leaf now hangs under other, which is still inactive.
    root.SetActive(true);
    EXPECT_TRUE(mid.activeInHierarchy());
    EXPECT_FALSE(leaf.activeInHierarchy());
    // leaf is destroyed along with other, so only mid may be read afterwards.
    scene().Destroy(&other);
    engine_.RunFrame(0.02f);
    EXPECT_TRUE(mid.activeInHierarchy());
}

// The bot host runs several engines in turn on one thread and pumps the shared main-thread
// context once a round: its timers keep the frames' pace, however many engines there are.
TEST(SharedMainThread, TimersKeepThePaceOfTheFramesWhenTheHostPumpsThem) {
    engine::EngineOptions options;
    options.assetDir = TANKS_TEST_DATA_DIR;
    // With this off, the engines leave the shared timers to the host, here the Pump call in round.
    options.pumpMainThread = false;
    engine::Engine first(options), second(options);
    rx::MainThread& main = rx::MainThread::Default();
    bool fired = false;
    rx::Subscription timer = rx::Timer(1.0).Subscribe([&](std::int64_t) { fired = true; });
    // One round is 0.1 s of frames in both engines but a single 0.1 s step of the timer clock.
    auto round = [&] {
        first.RunFrame(0.1f);
        second.RunFrame(0.1f);
        main.Pump(main.Timers().Now() + 0.1);
    };
    // If the frames of both engines were added up, nine rounds would make 1.8 s and fire the timer
    // early.
    for (int i = 0; i < 9; ++i) round();
    EXPECT_FALSE(fired) << "0.9 s of frames in each of two engines is 0.9 s";
    // Two rounds reach 1.1 s, so the check does not hang on ten steps of 0.1 adding up to exactly
    // 1.
    round();
    round();
    EXPECT_TRUE(fired);
}

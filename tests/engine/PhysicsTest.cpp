/*
 * Drives bodies through small scenes in steps of 0.02 s and checks contacts, ray and point
 * queries, forces and how colliders keep up with their objects. Tests set velocities, forces or
 * transforms, run frames to let the physics step, then read the journal, the transforms or the
 * body. Contact callbacks reach the shared journal through a Recorder labelled with the object's
 * name. Layers are looked up by name in the engine's physics settings, which decide the pairs that
 * may touch.
 */
#include "EngineFixture.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/PhysicsWorld.h"
#include "platform/engine/physics/Rigidbody2D.h"

using engine::GameObject;
using engine::Vector2;

class PhysicsTest : public EngineTest {
protected:
    int Layer(const char* name) { return engine_.physicsSettings().LayerByName(name); }
    // Builds a box centred on the given point; with dynamic it gets a body of mass 1000, otherwise
    // it is a collider without a body and stays put. The layer is set before the components are
    // added, and Refresh is called once size and isTrigger are both written.
    GameObject& Box(const char* name, const char* layer, Vector2 at, Vector2 size, bool dynamic, bool trigger = false) {
        GameObject& o = scene().CreateObject(name);
        o.layer = Layer(layer);
        o.transform().SetPosition({at.x, at.y, 0});
        if (dynamic) o.AddComponent<engine::Rigidbody2D>().mass = 1000;
        auto& c = o.AddComponent<engine::BoxCollider2D>();
        c.size = size;
        c.isTrigger = trigger;
        c.Refresh();
        auto& r = o.AddComponent<Recorder>();
        r.label = name;
        return o;
    }
};

TEST_F(PhysicsTest, ContactsEnterStayEachStepAndExitBetweenAllowedLayers) {
    GameObject& tank = Box("tank", "Tank", {0, 0}, {1, 1}, true);
    Box("wall", "Wall", {0, 3}, {10, 1}, false);
    auto* body = tank.GetComponent<engine::Rigidbody2D>();
    body->SetVelocity({0, 10});
    // The tank's front is at 0.5 and the wall's face at 2.5; 2 m at 10 m/s takes 0.2 s, ten steps.
    engine_.RunFrames(10, 0.02f);
    EXPECT_EQ(Journal::Get().Count("tank:CollisionEnter wall"), 1);
    EXPECT_EQ(Journal::Get().Count("wall:CollisionEnter tank"), 1);
    const engine::Collision2D& c = tank.GetComponent<Recorder>()->lastCollision;
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.y, -1, 1e-3) << "the normal points from the wall toward the tank";
    EXPECT_NEAR(c.relativeVelocity.y, -10, 0.5) << "other minus own, at the moment of impact";

    int staysBefore = Journal::Get().Count("tank:CollisionStay wall");
    body->AddForce({0, 1000 * 50});  // keep pressing into the wall
    engine_.RunFrames(3, 0.02f);
    EXPECT_GE(Journal::Get().Count("tank:CollisionStay wall") - staysBefore, 2) << "stay is emitted every step";

    // Backing off at 20 m/s for 0.1 s opens a gap of about 2 m, so the contact ends.
    body->SetVelocity({0, -20});
    engine_.RunFrames(5, 0.02f);
    EXPECT_EQ(Journal::Get().Count("tank:CollisionExit wall"), 1);
}

TEST_F(PhysicsTest, TriggersReportEnterStayExitAndForbiddenLayersNeverMeet) {
    GameObject& tank = Box("tank", "Tank", {0, 0}, {1, 1}, true);
    Box("zone", "Zone", {0, 3}, {2, 2}, false, true);
    GameObject& ghost = Box("ghost", "Ghost", {8, 0}, {1, 1}, true);
    Box("wall2", "Wall", {8, 3}, {4, 1}, false);
    // The zone spans y from 2 to 4. At 5 m/s the tank's front reaches it after 0.3 s and its rear
    // leaves at 0.9 s, which gives about 30 steps inside and 0.3 s to spare.
    tank.GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 5});
    // The ghost's lane at x = 8 is clear of the zone; in 1.2 s it gets to about y = 12, well
    // beyond the wall's far face at 3.5.
    ghost.GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 10});
    engine_.RunFrames(60, 0.02f);  // 1.2 s: the tank drives through the zone
    EXPECT_EQ(Journal::Get().Count("tank:TriggerEnter zone"), 1);
    EXPECT_EQ(Journal::Get().Count("zone:TriggerEnter tank"), 1);
    EXPECT_GT(Journal::Get().Count("tank:TriggerStay zone"), 5);
    EXPECT_EQ(Journal::Get().Count("tank:TriggerExit zone"), 1);
    EXPECT_GT(tank.transform().position().y, 3.0f) << "a trigger does not stop a body";

    EXPECT_EQ(Journal::Get().Count("ghost:CollisionEnter wall2"), 0) << "the matrix forbids Ghost-Wall";
    EXPECT_GT(ghost.transform().position().y, 5.0f) << "the ghost passed through the wall";
}

TEST_F(PhysicsTest, RaycastRespectsTheMaskAndReturnsTheNearest) {
    Box("near", "Tank", {0, 3}, {1, 1}, false);
    Box("far", "Wall", {0, 6}, {1, 1}, false);
    engine_.RunFrame(0.02f);
    auto& world = scene().physics();
    auto hit = world.Raycast({0, 0}, {0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name, "near");
    // The ray meets the lower face of the 1 m box centred at y = 3, hence 3 - 0.5.
    EXPECT_NEAR(hit.distance, 2.5, 1e-3);
    EXPECT_NEAR(hit.normal.y, -1, 1e-3);

    auto wallOnly = world.Raycast({0, 0}, {0, 1}, 20, engine::LayerMask::Of(Layer("Wall")));
    ASSERT_TRUE(wallOnly);
    EXPECT_EQ(wallOnly.collider->gameObject().name, "far");
    // The wall's face is at 5.5, out of reach of a ray 2 long.
    EXPECT_FALSE(world.Raycast({0, 0}, {0, 1}, 2, engine::LayerMask::Of(Layer("Wall")))) << "too short";
    EXPECT_FALSE(world.Raycast({0, 0}, {0, 1}, 20, engine::LayerMask::Of(Layer("Shell"))));
    EXPECT_FALSE(world.Raycast({0, 0}, {0, 0}, 20)) << "no direction, no hit";
    EXPECT_EQ(world.RaycastAll({0, 0}, {0, 1}, 20).size(), 2u);

    // far covers y from 5.5 to 6.5, so the point lies inside it.
    EXPECT_EQ(world.OverlapPoint({0, 6.2f})->gameObject().name, "far");
    EXPECT_EQ(world.OverlapPoint({0, 6.2f}, engine::LayerMask::Of(Layer("Tank"))), nullptr);
}

TEST_F(PhysicsTest, ForcesImpulsesAndKinematicRotation) {
    GameObject& tank = Box("tank", "Tank", {0, 0}, {2, 3}, true);
    auto* body = tank.GetComponent<engine::Rigidbody2D>();
    tank.transform().SetRotation(90);  // up now points to -x
    engine_.RunFrame(0.02f);
    body->AddRelativeForce({0, 1000 * 100});  // 100 m/s² along the hull, for one step
    engine_.RunFrame(0.02f);
    // 100 m/s² for one step of 0.02 s gives 2 m/s, and up on a hull turned by 90 degrees is -x.
    EXPECT_NEAR(body->velocity().x, -2, 0.05);
    EXPECT_NEAR(body->velocity().y, 0, 0.05);
    engine_.RunFrame(0.02f);
    EXPECT_NEAR(body->velocity().x, -2, 0.05) << "a force lasts one step, then it is cleared";

    body->SetVelocity({0, 0});
    // The impulse is divided by the mass alone, with no step time: 3000 / 1000 = 3 m/s.
    body->AddForce({0, 1000 * 3}, engine::ForceMode::Impulse);
    EXPECT_NEAR(body->velocity().y, 3, 1e-3) << "an impulse changes velocity at once";

    body->SetVelocity({0, 0});
    body->MoveRotation(120);
    engine_.RunFrame(0.02f);
    EXPECT_NEAR(tank.transform().rotation(), 120, 0.5);
    EXPECT_NEAR(body->angularVelocity(), 0, 1e-3) << "the rotate step leaves no spin behind";

    tank.transform().SetPosition({50, 50, 0});  // code moves the object: the body follows
    engine_.RunFrame(0.02f);
    EXPECT_NEAR(body->position().x, 50, 0.1);

    body->SetSimulated(false);
    // Were the body still simulated, 10 m/s over 0.1 s would move it 1 m, ten times the tolerance.
    body->SetVelocity({10, 0});
    engine_.RunFrames(5, 0.02f);
    EXPECT_NEAR(tank.transform().position().x, 50, 0.1) << "an unsimulated body stays put";
}

TEST_F(PhysicsTest, ChildCollidersAttachToTheParentBodyAndLayerChangesApply) {
    GameObject& tank = scene().CreateObject("tank");
    tank.layer = Layer("Tank");
    tank.AddComponent<engine::Rigidbody2D>().mass = 1000;
    GameObject& plate = scene().CreateObject("plate", &tank.transform());
    plate.layer = Layer("Tank");
    plate.transform().SetLocalPosition({0, 1, 0});
    // The plate has a collider but no body and the tank a body but no collider, so a contact the
    // tank hears comes from the plate. Stopping at y = 3 under a wall face at 3.5 relies on the
    // default box being 1 m high.
    auto& collider = plate.AddComponent<engine::BoxCollider2D>();
    EXPECT_EQ(collider.attachedRigidbody(), tank.GetComponent<engine::Rigidbody2D>());
    tank.AddComponent<Recorder>().label = "tank";
    Box("wall", "Wall", {0, 4}, {10, 1}, false);
    tank.GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 10});
    engine_.RunFrames(20, 0.02f);
    EXPECT_EQ(Journal::Get().Count("tank:CollisionEnter wall"), 1) << "the body's object hears its child's contacts";
    EXPECT_NEAR(plate.transform().position().y, 3.0f, 0.1f) << "the plate stopped at the wall";

    plate.SetLayer(Layer("Ghost"));
    // The impact took the tank's speed, so it is set again; 0.4 s then carries the plate 4 m, from
    // 3 to about 7.
    tank.GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 10});
    engine_.RunFrames(20, 0.02f);
    EXPECT_GT(plate.transform().position().y, 4.5f) << "after the layer change the wall lets it through";
}

TEST_F(PhysicsTest, KinematicChildBodyRidesWithItsMovingParent) {
    GameObject& hull = scene().CreateObject("hull");
    hull.layer = Layer("Tank");
    hull.AddComponent<engine::Rigidbody2D>().mass = 1000;
    hull.AddComponent<engine::BoxCollider2D>();
    GameObject& turret = scene().CreateObject("turret", &hull.transform());
    turret.layer = Layer("Ghost");
    turret.transform().SetLocalPosition({0, 1, 0});
    turret.AddComponent<engine::Rigidbody2D>().SetBodyType(engine::RigidbodyType::Kinematic);
    turret.AddComponent<engine::CircleCollider2D>();
    engine_.RunFrame(0.02f);
    hull.GetComponent<engine::Rigidbody2D>()->SetVelocity({5, 0});
    // 50 frames are 1 s, so 5 m at 5 m/s. One step covers 0.1 m, so a turret body trailing by a
    // step stays within the tolerance of 0.2.
    engine_.RunFrames(50, 0.02f);
    EXPECT_NEAR(hull.transform().position().x, 5, 0.2);
    EXPECT_NEAR(turret.transform().localPosition().x, 0, 1e-3) << "the turret stays on its hull";
    EXPECT_NEAR(turret.transform().localPosition().y, 1, 1e-3);
    EXPECT_NEAR(turret.GetComponent<engine::Rigidbody2D>()->position().x, hull.transform().position().x, 0.2)
        << "its body follows within a step";
}

// A collider without a body of its own sits where its object is after the next step, however
// it got there: moved itself, moved by a parent (deep in a tree too) or handed to another one.
TEST_F(PhysicsTest, StaticCollidersFollowTheirObjectsAfterEachStep) {
    GameObject& holder = scene().CreateObject("holder");
    GameObject* parent = &holder;
    // Nests five links under the holder and leaves parent at the deepest, so post sits six levels
    // below the root.
    for (int i = 0; i < 5; ++i) parent = &scene().CreateObject("link", &parent->transform());
    GameObject& post = scene().CreateObject("post", &parent->transform());
    post.AddComponent<engine::BoxCollider2D>().size = {1, 1};
    GameObject& other = scene().CreateObject("other");
    other.transform().SetPosition({-20, 0, 0});
    // Runs one step and then asks whether a collider covers the point, so each call moves the
    // scene on by a frame. post has the only collider here, so a hit means post.
    auto at = [&](Vector2 p) {
        engine_.RunFrame(0.02f);
        return scene().physics().OverlapPoint(p) != nullptr;
    };
    EXPECT_TRUE(at({0, 0}));
    EXPECT_TRUE(at({0, 0})) << "a step without a move keeps it";
    post.transform().SetLocalPosition({3, 0, 0});
    EXPECT_TRUE(at({3, 0}));
    EXPECT_FALSE(at({0, 0}));
    holder.transform().SetPosition({0, 10, 0});
    EXPECT_TRUE(at({3, 10})) << "moved by the root of its tree";
    // parent stands at (0, 10); a quarter turn takes post's offset (3, 0) to (0, 3), hence (0,
    // 13).
    parent->transform().SetLocalRotation(90);
    EXPECT_TRUE(at({0, 13})) << "turned by its parent";
    // Passing false keeps the local pose instead of the world one: the offset (3, 0) under other
    // at (-20, 0) gives (-17, 0).
    post.transform().SetParent(&other.transform(), false);
    EXPECT_TRUE(at({-17, 0})) << "handed to another parent";
    EXPECT_FALSE(at({0, 13}));
    other.transform().SetPosition({-20, 5, 0});
    EXPECT_TRUE(at({-17, 5})) << "moved by its new parent";
}

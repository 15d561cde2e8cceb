/*
 * Builds a small physics scene in code and prints what happens in it to standard output. BuildDemo
 * places a wall and a trigger zone, then a driven tank and a scout launched with one impulse.
 * DemoEngine supplies the tank's thrust, while DemoReporter turns engine callbacks into printed
 * lines. A delayed call cuts the thrust later by changing the force that DemoEngine reads each
 * frame.
 */
#include "app/DemoScene.h"

#include <cstdio>

#include "platform/engine/ComponentType.h"
#include "platform/engine/DelayedCalls.h"
#include "platform/engine/Engine.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/Collision2D.h"
#include "platform/engine/physics/Rigidbody2D.h"

using namespace engine;

namespace {

// Prints the contacts of its object, stamped with the game time.
class DemoReporter : public Component {
public:
    void Print(const std::string& what) {
        std::printf("[%6.2f s] %s: %s\n", time().time, gameObject().name.c_str(), what.c_str());
    }
    void Start() override { Print("start at y=" + std::to_string(transform().position().y)); }
    // A contact without an object prints "?" instead of a name. The wall and the tank both carry a
    // reporter, so their collision is printed from each side.
    void OnCollisionEnter2D(const Collision2D& c) override {
        Print("hit " + (c.gameObject ? c.gameObject->name : std::string("?")) + " at " +
              std::to_string(c.relativeVelocity.Length()) + " units/s");
    }
    void OnCollisionExit2D(const Collision2D& c) override {
        Print("left " + (c.gameObject ? c.gameObject->name : std::string("?")));
    }
    void OnTriggerEnter2D(Collider2D& other) override { Print("entered " + other.gameObject().name); }
    void OnTriggerExit2D(Collider2D& other) override { Print("left " + other.gameObject().name); }
    void OnDestroy() override { Print("destroyed"); }
};

// Pushes its body forward along its own axis once per frame.
class DemoEngine : public Component {
public:
    // Divided by the tank's mass of 25000, this gives an acceleration of 8 units/s² before drag.
    float force = 25000 * 8;
    void Update() override {
        if (auto* body = gameObject().GetComponent<Rigidbody2D>()) body->AddRelativeForce({0, force});
    }
};

GameObject& MakeBox(Scene& scene, const char* name, const char* layer, Vector2 at, Vector2 size) {
    GameObject& o = scene.CreateObject(name);
    // A negative layer lookup result falls back to layer 0.
    o.layer = std::max(0, scene.engine().physicsSettings().LayerByName(layer));
    o.transform().SetPosition({at.x, at.y, 0});
    o.AddComponent<BoxCollider2D>().size = size;
    return o;
}

void BuildDemo(Scene& scene) {
    std::printf("demo: a tank drives north into a wall; a scout races east through a capture zone\n");
    MakeBox(scene, "Wall", "Wall", {0, 12}, {12, 1}).AddComponent<DemoReporter>();
    // The zone has no reporter of its own; the scout's reporter prints the entry and exit.
    MakeBox(scene, "CaptureZone", "CapZone", {10, -4}, {3, 3}).GetComponent<BoxCollider2D>()->SetTrigger(true);

    GameObject& tank = scene.CreateObject("Tank");
    tank.layer = std::max(0, scene.engine().physicsSettings().LayerByName("Tank"));
    auto& body = tank.AddComponent<Rigidbody2D>();
    body.mass = 25000;
    body.linearDrag = 1;
    tank.AddComponent<BoxCollider2D>().size = {2.5f, 4};
    tank.AddComponent<DemoEngine>();
    tank.AddComponent<DemoReporter>();

    GameObject& shell = scene.CreateObject("Scout");
    // The capture zone notices what is on the layer of a tank's capture detector.
    shell.layer = std::max(0, scene.engine().physicsSettings().LayerByName("Trigger"));
    shell.transform().SetPosition({0, -4, 0});
    auto& shellBody = shell.AddComponent<Rigidbody2D>();
    shellBody.mass = 5;
    shellBody.isBullet = true;
    auto& shellCollider = shell.AddComponent<CircleCollider2D>();
    shellCollider.radius = 0.2f;
    shell.AddComponent<DemoReporter>();
    // An impulse of 200 on a mass of 5 gives 40 units/s along x. From x=0 the scout's edge reaches
    // the zone's near side at 8.5 after about 0.21 s, well before its removal at 1.5 s.
    shellBody.AddForce({5 * 40.0f, 0}, ForceMode::Impulse);
    scene.Destroy(&shell, 1.5f);

    // The printed time is fixed text, so it must change together with the delay.
    DelayedCalls::DelayedCall(tank, 2.5f, [&tank] {
        std::printf("[  2.50 s] Tank: stopping its engine\n");
        if (auto* e = tank.GetComponent<DemoEngine>()) e->force = 0;
    });
}

}  // namespace

TANKS_COMPONENT(DemoReporter) {}
TANKS_COMPONENT(DemoEngine) { fields.Add("force", &DemoEngine::force); }

void RegisterDemoScene(Engine& engine) { engine.RegisterSceneBuilder("demo", BuildDemo); }

/*
 * Each override below appends one text line, prefixed with the component's label, to a journal
 * that lasts for the whole process. Tests compare those lines to learn which calls arrived and in
 * what order. The journal outlives every scene and engine, so lines from an earlier test remain
 * until something clears them.
 */
#pragma once
// A test component that records its lifecycle calls and contacts into a shared journal.

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Fields.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/Collision2D.h"

struct Journal {
    std::vector<std::string> lines;
    static Journal& Get() {
        static Journal j;
        return j;
    }
    void Add(std::string line) { lines.push_back(std::move(line)); }
    // Counts whole-line matches, each comparison adding 0 or 1: "hull:Update" does not count
    // "hull:FixedUpdate".
    int Count(const std::string& line) const {
        int n = 0;
        for (auto& l : lines) n += l == line;
        return n;
    }
};

class Recorder : public engine::Component {
public:
    std::string label = "recorder";
    float speed = 0;
    engine::Handle<engine::GameObject> turret;
    engine::Handle<engine::GameObject> muzzle;
    std::vector<engine::Handle<engine::GameObject>> targets;
    engine::Color tint;
    engine::LayerMask mask;
    bool destroySelfOnUpdate = false;

    void Log(const std::string& what) { Journal::Get().Add(label + ":" + what); }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override {
        // Logged before the destroy request, so this line precedes any OnDisable or OnDestroy line
        // the request causes.
        Log("Update");
        if (destroySelfOnUpdate) scene().Destroy(&gameObject());
    }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void OnCollisionEnter2D(const engine::Collision2D& c) override {
        // A contact without a game object is logged as "?" instead of reading a name through null.
        Log("CollisionEnter " + (c.gameObject ? c.gameObject->name : std::string("?")));
        // Only the enter callback stores the contact; stay and exit leave this copy as it was.
        lastCollision = c;
    }
    void OnCollisionStay2D(const engine::Collision2D& c) override {
        Log("CollisionStay " + (c.gameObject ? c.gameObject->name : std::string("?")));
    }
    void OnCollisionExit2D(const engine::Collision2D& c) override {
        Log("CollisionExit " + (c.gameObject ? c.gameObject->name : std::string("?")));
    }
    void OnTriggerEnter2D(engine::Collider2D& other) override { Log("TriggerEnter " + other.gameObject().name); }
    void OnTriggerStay2D(engine::Collider2D& other) override { Log("TriggerStay " + other.gameObject().name); }
    void OnTriggerExit2D(engine::Collider2D& other) override { Log("TriggerExit " + other.gameObject().name); }

    engine::Collision2D lastCollision;
};

/*
 * Drives templates from JSON to live objects and checks what comes out: field values, object
 * references resolved by path, merged overrides, and the errors for input that cannot be used. The
 * failure tests capture the log and look for the file, object and field names in it, so the
 * wording of those messages is partly fixed here. The last test covers the physics settings' own
 * parser, which reports through an error string instead of the log.
 */
#include "EngineFixture.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Log.h"
#include "platform/engine/physics/Rigidbody2D.h"

using engine::GameObject;

TEST_F(EngineTest, TemplateWithNestedChildrenAndFieldsIsInstantiatedAndLookedUpByPath) {
    GameObject* tank = scene().Instantiate("Test/Tank", {3, 4, 0}, 30);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->tag, "Player");
    // The template names its layer, and the number behind that name comes from the physics
    // settings, so the test looks it up instead of fixing an index.
    EXPECT_EQ(tank->layer, engine_.physicsSettings().LayerByName("Tank"));
    EXPECT_NEAR(tank->transform().rotation(), 30, 1e-3);

    GameObject* muzzle = tank->Find("Turret/Gun/Muzzle");
    ASSERT_NE(muzzle, nullptr);
    EXPECT_EQ(tank->Find("Turret\\Gun\\Muzzle"), muzzle) << "a backslash counts as a slash";
    EXPECT_NEAR(muzzle->transform().localPosition().y, 1.5, 1e-5);
    EXPECT_NEAR(muzzle->transform().position().z, -1, 1e-5) << "z adds up through the parents";

    auto* r = tank->GetComponent<Recorder>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->label, "hull");
    EXPECT_FLOAT_EQ(r->speed, 4.5f);
    // A path in the template has become a handle to this instance's own child, not to an object of
    // the template.
    EXPECT_EQ(r->turret.Get(), tank->Find("Turret"));
    EXPECT_EQ(r->muzzle.Get(), muzzle);
    ASSERT_EQ(r->targets.size(), 2u);
    EXPECT_EQ(r->targets[1].Get(), tank->Find("Turret/Gun"));
    // Alpha is stored as a fraction of 255, so a byte value of 128 reads back as about 0.502.
    EXPECT_NEAR(r->tint.a, 128 / 255.0, 1e-6);
    EXPECT_TRUE(r->mask.Contains(engine_.physicsSettings().LayerByName("Wall")));
    EXPECT_FALSE(r->mask.Contains(engine_.physicsSettings().LayerByName("Shell")));

    // Fields read back by name, as a test or a tool sees them.
    EXPECT_EQ(r->Type()->GetField(*r, "label"), "hull");
    // A reference reads back as the target's path from the root, with the root's own name in
    // front.
    EXPECT_EQ(r->Type()->GetField(*r, "turret"), "Tank/Turret");
    auto* body = tank->GetComponent<engine::Rigidbody2D>();
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->Mass(), 25000, 1) << "the template's mass wins over the collider's area";
}

TEST_F(EngineTest, NestedTemplateOverridesItsBase) {
    GameObject* heavy = scene().Instantiate("Test/Heavy", {0, 0, 0}, 0);
    ASSERT_NE(heavy, nullptr);
    EXPECT_EQ(heavy->name, "Heavy");
    EXPECT_EQ(heavy->GetComponents<Recorder>().size(), 1u) << "same type merges into the base's component";
    auto* r = heavy->GetComponent<Recorder>();
    EXPECT_EQ(r->label, "heavy");
    EXPECT_FLOAT_EQ(r->speed, 4.5f) << "fields not overridden keep the base's values";
    // The local angle is compared because the override is relative to the parent.
    EXPECT_NEAR(heavy->Find("Turret")->transform().localRotation(), 45, 1e-4);
    EXPECT_NE(heavy->Find("Turret/Gun/Muzzle"), nullptr) << "the base's children survive an override";
}

TEST_F(EngineTest, BadTemplatesFailWithOneClearErrorAndNoCrash) {
    struct Case {
        const char* path;
        std::vector<std::string> mustMention;
    };
    const Case cases[] = {
        {"Test/BadField", {"BadField.json", "Broken/Child", "Recorder.speed", "expected number"}},
        {"Test/BadType", {"BadType.json", "NoSuchComponent", "unknown component type"}},
        {"Test/BadJson", {"BadJson.json", "not valid JSON"}},
        {"Test/Missing", {"resource not found", "Test/Missing"}},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count of exactly one error cannot include an earlier
        // case's report.
        engine::LogCapture log;
        EXPECT_EQ(scene().Instantiate(c.path, {0, 0, 0}, 0), nullptr) << c.path;
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1) << c.path << ": " << log.Text();
        for (auto& part : c.mustMention) EXPECT_TRUE(log.Contains(part)) << c.path << " should mention " << part << ": " << log.Text();
        // Asking again does not repeat the report.
        log.Clear();
        scene().Instantiate(c.path, {0, 0, 0}, 0);
        // A missing resource is exempt: only templates that were found but rejected are held to
        // silence on the second request.
        if (std::string(c.path) != "Test/Missing") {
            EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << c.path;
        }
    }
}

TEST_F(EngineTest, UnknownObjectPathInAFieldIsLoggedAndLeftEmpty) {
    std::string error;
    // Parsing accepts the unknown path, because it can only be resolved against a built object.
    // The capture starts after the parse, so the lines checked below come from Instantiate.
    auto t = engine_.resources().ParseTemplateText(
        R"({"name": "T", "components": [{"type": "Recorder", "turret": "NoSuchChild"}]})", "inline.json", error);
    ASSERT_TRUE(t) << error;
    engine::LogCapture log;
    GameObject* o = scene().Instantiate(*t);
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->GetComponent<Recorder>()->turret);
    EXPECT_TRUE(log.Contains("inline.json")) << log.Text();
    EXPECT_TRUE(log.Contains("Recorder.turret")) << log.Text();
    EXPECT_TRUE(log.Contains("NoSuchChild")) << log.Text();
}

TEST_F(EngineTest, PhysicsSettingsRejectBadFilesNamingThem) {
    engine::PhysicsSettings settings;
    std::string error;
    EXPECT_FALSE(settings.Parse(R"({"layers": ["A", "A"]})", "physics.json", error));
    EXPECT_NE(error.find("physics.json"), std::string::npos);
    // "B" appears in the ignore pair but not among the declared layers.
    EXPECT_FALSE(settings.Parse(R"({"layers": ["A"], "ignore": [["A", "B"]]})", "physics.json", error));
    EXPECT_NE(error.find("unknown layer"), std::string::npos);
    EXPECT_FALSE(settings.Parse("{", "physics.json", error));
    // The same settings object has been through three failed parses by now, and layer 0 is still
    // "Default".
    EXPECT_EQ(settings.LayerByName("Default"), 0) << "a failed parse keeps the defaults";
}

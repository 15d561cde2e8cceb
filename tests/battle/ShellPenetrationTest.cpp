// The armour decision of a shell: overmatch, the compound angle (70 bounces, 71 ricochets), HE
// against the overmatch threshold and its reduced damage, and the pass through a track.

#include <cmath>
#include <map>

#include "TankFixture.h"
#include "tank/ArmorController.h"
#include "tank/ShellController.h"
#include "tank/ShotReport.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/audio/Mixer.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/Collision2D.h"

namespace {

// Feeds shells prepared contacts and checks what they decide, what damage they do, which sound
// they play and how the shot is put into words. Most tests call the contact handlers directly with
// a hand-made plate, track or wall, so the angle and thickness are exact and do not depend on a
// flight through the physics. A contact leaves its result in the shell's own fields (outcome,
// angles, effective armour, remaining penetration), and the tests read them from there. Because
// those fields change with a hit, the table tests make a new shell for each row.
class ShellPenetrationTest : public TankFixture {
protected:
    // Every shell comes from the same AP45 prefab, HE included; the fields set here make the
    // difference. They are written before the first frame runs, so the shell's scripts already see
    // them in that frame. It starts at y = -50, far from the tanks at y = 20, so it meets nothing
    // by accident.
    ShellController& Shell(ShellType type, int caliber, int penetration, int damage = 100) {
        engine::GameObject* o = scene().Instantiate("2D Tank Controller/Shells/AP45", {0, -50, 0}, 0);
        ShellController& s = *o->GetComponent<ShellController>();
        s.shellType = type;
        s.Caliber = caliber;
        s.Penetration = penetration;
        s.Damage = damage;
        s.name = "Player";
        Frames(1);
        return s;
    }
};

// One row of the armour table. The plate's slope and the turn of the impact normal are kept apart
// because the shell combines them into one compound angle.
struct ArmourCase {
    const char* what;
    ShellType type;
    int caliber, penetration, thickness, plateAngle;
    float impactDegrees;  // 0 = head-on
    bool ricochetedBefore;
    ShellOutcome expected;
};

// The rows sit on both sides of each limit. For overmatch that is a third of the calibre: 90 / 3 =
// 30, so 29 mm is overmatched and 30 mm is not; for the 60 mm HE shell it is 20, so 19 mm is
// penetrated and 20 mm is not. For the slope, 70 degrees bounces and 71 ricochets.
TEST_F(ShellPenetrationTest, ArmourDecisionTable) {
    TankController& tank = Spawn("Panzer III", {0, 20}, 0, "Enemy");
    const ArmourCase cases[] = {
        {"overmatch: thin plate at any angle", ShellType::AP, 90, 10, 29, 85, 80, false, ShellOutcome::Penetrated},
        {"overmatch needs no ricochet before", ShellType::AP, 90, 10, 29, 0, 0, true, ShellOutcome::Bounced},
        {"effective armour within overmatch bounces", ShellType::AP, 90, 500, 30, 0, 0, false, ShellOutcome::Bounced},
        {"winning roll, flat plate", ShellType::AP, 45, 200, 40, 0, 0, false, ShellOutcome::Penetrated},
        {"losing roll", ShellType::AP, 45, 40, 60, 0, 0, false, ShellOutcome::Bounced},
        {"compound 70 with a winning roll bounces", ShellType::AP, 45, 400, 20, 70, 0, false, ShellOutcome::Bounced},
        {"compound 71 ricochets", ShellType::AP, 45, 400, 20, 71, 0, false, ShellOutcome::Ricocheted},
        {"after a ricochet only bounces", ShellType::AP, 45, 400, 20, 0, 0, true, ShellOutcome::Bounced},
        {"HE at exactly the overmatch threshold flies on", ShellType::HE, 60, 400, 20, 0, 0, false, ShellOutcome::FlewOn},
        {"HE overmatch penetrates", ShellType::HE, 60, 10, 19, 60, 0, false, ShellOutcome::Penetrated},
        {"HE winning roll at a steep angle", ShellType::HE, 45, 400, 40, 75, 0, false, ShellOutcome::Penetrated},
        {"HE against thick armour explodes on it", ShellType::HE, 45, 30, 100, 0, 0, false, ShellOutcome::ExplodedOnArmor},
    };
    for (const ArmourCase& c : cases) {
        ShellController& s = Shell(c.type, c.caliber, c.penetration);
        // An earlier ricochet is passed to the shell through damageGiven, which rules out a
        // penetration even where the thickness or the roll would allow one.
        s.damageGiven = c.ricochetedBefore;
        // The plate stands alone and is not part of the tank, so the thickness and slope come from
        // the row and not from the tank's own armour.
        ArmorController plate;
        plate.ArmorThickness = c.thickness;
        plate.ArmorAngle = c.plateAngle;
        // The normal points from the plate back toward the shell, turned by the impact angle.
        engine::Vector2 normal = engine::math::Rotate(-s.bulletTransformUp, c.impactDegrees);
        s.HitArmor(&tank, &plate, normal);
        // The check does not end the test, so one wrong row still lets the others run, and the
        // message carries the figures behind the decision.
        EXPECT_EQ(s.lastOutcome, c.expected) << c.what << " (compound " << s.compoundAngle << ", effective "
                                            << s.effectiveArmor << ", roll " << s.rngPen << ")";
    }
}

// The effective thickness is the plate divided by the cosine of the compound angle: 100 / cos 60°
// = 200. The tolerance leaves room for the one degree that a head-on hit still reports.
TEST_F(ShellPenetrationTest, CompoundAngleOfAHeadOnHitIsThePlateSlope) {
    TankController& tank = Spawn("Panzer III", {0, 20});
    ShellController& s = Shell(ShellType::AP, 45, 10);
    ArmorController plate;
    plate.ArmorThickness = 100;
    plate.ArmorAngle = 60;
    s.HitArmor(&tank, &plate, -s.bulletTransformUp);
    EXPECT_EQ(s.impactAngle, 1);  // 181 - 180
    EXPECT_EQ(s.compoundAngle, 60);
    EXPECT_NEAR(s.effectiveArmor, 200, 0.5);
}

// A contact on a plate's back face (its normal along the shell's flight) has a compound angle
// past 90 degrees; its explanation still travels as the figures of a hit.
TEST_F(ShellPenetrationTest, AContactFromBehindThePlateIsExplainedAsAnEndlessThickness) {
    TankController& tank = Spawn("Panzer III", {0, 20}, 0, "Enemy");
    for (ShellType type : {ShellType::AP, ShellType::HE}) {
        ShellController& s = Shell(type, 45, 100);
        ArmorController plate;
        plate.ArmorThickness = 40;
        plate.ArmorAngle = 20;
        // The normal points along the flight instead of against it, which is what a contact on the
        // back face looks like.
        s.HitArmor(&tank, &plate, s.bulletTransformUp);
        // Past 90 degrees the cosine is negative and dividing by it gives no usable thickness, so
        // the report has to carry a fixed large figure instead.
        ASSERT_GT(s.compoundAngle, 90);
        const ShotReport report = s.Report();
        EXPECT_EQ(report.effectiveArmor, 99999);
        // FromFigures gives an empty result when it does not accept the figures, so this round
        // trip shows that the report of such a contact can still be read at the other end.
        const std::optional<ShotReport> received = ShotReport::FromFigures("Player", "Enemy", report.Figures());
        ASSERT_TRUE(received.has_value()) << "compound " << s.compoundAngle << ", effective " << s.effectiveArmor;
        EXPECT_EQ(received->outcome, report.outcome);
    }
}

TEST_F(ShellPenetrationTest, HeNonPenetratingHitHalvesAndScalesTheDamage) {
    TankController& tank = Spawn("Panzer III", {0, 20}, 0, "Enemy");
    ShellController& s = Shell(ShellType::HE, 45, 30, 241);
    ArmorController plate;
    plate.ArmorThickness = 100;
    s.HitArmor(&tank, &plate, -s.bulletTransformUp);
    ASSERT_EQ(s.lastOutcome, ShellOutcome::ExplodedOnArmor);
    // Half of 241 in whole numbers is 120, and the roll then scales it as a percentage, with the
    // fraction dropped. A roll of 30 would leave 30 / 100 * 120 = 36.
    EXPECT_EQ(s.Damage, static_cast<int>(s.rngPenF / 100 * 120));
    EXPECT_TRUE(s.stopped);
}

TEST_F(ShellPenetrationTest, TrackPassCostsTheTrackThicknessAndDamagesTheTrack) {
    TankController& tank = Spawn("Panzer III", {0, 20}, 0, "Enemy");
    engine::Collider2D* track = tank.TrackFL->GetComponent<engine::Collider2D>();
    ShellController& s = Shell(ShellType::AP, 45, 60);
    s.OnTriggerEnter2D(*track);
    EXPECT_EQ(s.lastOutcome, ShellOutcome::TrackHit);
    EXPECT_EQ(s.Penetration, 40);  // 60 - 20 of the track
    EXPECT_EQ(s.paramSide, "l");
    EXPECT_EQ(s.paramWheel, "fl");
    EXPECT_LT(tank.lTrackHp, tank.MaxTrackHealth);
    EXPECT_FALSE(s.stopped);  // flies on, decaying

    // The track costs 20 but this shell has 15, so its penetration ends at 0 and not at -5. It
    // hits the right side, whose health the first shell has not touched.
    ShellController& weak = Shell(ShellType::AP, 45, 15);
    weak.isFake = true;
    int hp = tank.rTrackHp;
    weak.OnTriggerEnter2D(*tank.TrackRR->GetComponent<engine::Collider2D>());
    EXPECT_EQ(weak.Penetration, 0);
    EXPECT_EQ(tank.rTrackHp, hp);  // a fake shell damages no track
    // The stop is checked after a frame, so the shell may act on its lost penetration in its next
    // update and need not do so inside the contact.
    Frames(1);
    EXPECT_TRUE(weak.stopped);
}

// Every outcome sounds through its own source of the shell, at the pitch randomiser of the
// contact (a track hit keeps its pitch); a fake copy sounds the same; nothing else plays.
TEST_F(ShellPenetrationTest, EachOutcomePlaysItsOwnSoundAtTheRandomisedPitch) {
    TankController& tank = Spawn("Panzer III", {0, 20}, 0, "Enemy");
    // One contact and the single sound it must cause. The ground and track rows leave thickness
    // and slope at 0, since no plate is built for them.
    struct SoundCase {
        const char* what;
        ShellType type;
        int penetration, thickness, plateAngle;
        bool fake;
        const char* source;  // child of the shell's "Audio" object that must play
        bool randomised;
    };
    const SoundCase cases[] = {
        {"penetration", ShellType::AP, 300, 40, 0, false, "Penetrate", true},
        {"penetration of a fake copy", ShellType::AP, 300, 40, 0, true, "Penetrate", true},
        {"bounce", ShellType::AP, 20, 60, 0, false, "Bounce", true},
        {"HE exploding on armour", ShellType::HE, 30, 100, 0, false, "Bounce", true},
        {"ricochet", ShellType::AP, 400, 20, 75, false, "Ricochet", true},
        {"ground", ShellType::AP, 60, 0, 0, false, "HitGround", true},
        {"track", ShellType::AP, 60, 0, 0, false, "TrackHit", false},
    };
    // All five names are gone through for each row, so a second sound playing beside the right one
    // fails the test too.
    const char* all[] = {"Penetrate", "Bounce", "Ricochet", "HitGround", "TrackHit"};
    for (const SoundCase& c : cases) {
        ShellController& s = Shell(c.type, 45, c.penetration);
        s.isFake = c.fake;
        // The map is built again for each row because every shell has its own sound objects.
        const std::map<std::string, engine::GameObject*> holders = {
            {"Penetrate", s.AudioPenetrate.Get()}, {"Bounce", s.AudioBounce.Get()}, {"Ricochet", s.AudioRicochet.Get()},
            {"HitGround", s.AudioHitGround.Get()}, {"TrackHit", s.AudioTrackHit.Get()}};
        auto source = [&](const char* name) {
            engine::GameObject* o = holders.at(name);
            return o ? o->GetComponent<engine::AudioSource>() : nullptr;
        };
        ASSERT_NE(source(c.source), nullptr) << c.what;
        // Read before the contact, because the contact overwrites the pitch of the source it
        // plays.
        float basePitch = source(c.source)->pitch;
        // A fixed value makes the expected pitch exact. The handlers below are called directly and
        // keep it, whereas OnCollisionEnter2D would draw a new one.
        s.pitchRandomizer = 1.07f;
        if (std::string(c.source) == "HitGround") {
            s.HitGround();
        } else if (std::string(c.source) == "TrackHit") {
            s.OnTriggerEnter2D(*tank.TrackFL->GetComponent<engine::Collider2D>());
        } else {
            ArmorController plate;
            plate.ArmorThickness = c.thickness;
            plate.ArmorAngle = c.plateAngle;
            s.HitArmor(&tank, &plate, -s.bulletTransformUp);
        }
        for (const char* name : all) {
            engine::AudioSource* a = source(name);
            bool expected = std::string(name) == c.source;
            EXPECT_EQ(a->isPlaying(), expected) << c.what << ": " << name;
            if (expected) {
                // The component saying it plays is not enough; the mixer must also hold a running
                // voice for it.
                EXPECT_TRUE(engine::Mixer::Of(engine).IsPlaying(a->voice())) << c.what;
                EXPECT_FLOAT_EQ(a->pitch, c.randomised ? basePitch * 1.07f : basePitch) << c.what;
            }
        }
        scene().Destroy(&s.gameObject());
    }
}

// A shell that hits just before its lifetime ends leaves its sound playing to the end.
TEST_F(ShellPenetrationTest, AHitSoundOutlivesItsShell) {
    ShellController& s = Shell(ShellType::AP, 45, 60);
    // Leaves the shell 0.05 s to live, so it is gone within the five frames below while its sound
    // is still running.
    s.timeExisted = s.Lifetime - 0.05f;
    s.pitchRandomizer = 1;
    s.HitGround();
    // The handles turn empty when their objects are destroyed, which is how the test sees the
    // shell and the sound's object go at different times. The plain pointer to the source may be
    // used only while the holder is alive.
    engine::Handle<engine::GameObject> holder = s.AudioHitGround;
    engine::AudioSource* a = holder->GetComponent<engine::AudioSource>();
    // The voice number is kept apart because the source no longer exists when the mixer is asked
    // for the last time.
    int voice = a->voice();
    engine::Handle<engine::GameObject> shell(&s.gameObject());
    Frames(5);
    EXPECT_FALSE(shell) << "the shell went at its lifetime";
    ASSERT_TRUE(holder);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(engine::Mixer::Of(engine).IsPlaying(voice));
    Seconds(1);  // the ground hit lasts 0.6 s
    EXPECT_FALSE(holder) << "the sound's object goes once it has played out";
    EXPECT_FALSE(engine::Mixer::Of(engine).IsPlaying(voice));
}

// A contact draws a new pitch in [0.9, 1.1] for the sound it plays.
TEST_F(ShellPenetrationTest, ContactsDrawThePitchRandomiserWithinTenPercent) {
    // Both start outside the allowed range, on the wrong side, so the first draw replaces them.
    float lowest = 2, highest = 0;
    for (int i = 0; i < 40; ++i) {
        ShellController& s = Shell(ShellType::AP, 45, 60);
        engine::GameObject& wall = scene().CreateObject("Wall");
        auto& collider = wall.AddComponent<engine::BoxCollider2D>();
        engine::Collision2D contact;
        contact.collider = &collider;
        // Goes through the collision handler and not HitGround, because this is the step that
        // draws the pitch. The contact needs only its collider filled in for a wall.
        s.OnCollisionEnter2D(contact);
        ASSERT_EQ(s.lastOutcome, ShellOutcome::HitGround);
        engine::AudioSource* a = s.AudioHitGround->GetComponent<engine::AudioSource>();
        EXPECT_FLOAT_EQ(a->pitch, s.pitchRandomizer);
        lowest = std::min(lowest, s.pitchRandomizer);
        highest = std::max(highest, s.pitchRandomizer);
        scene().Destroy(&s.gameObject());
        scene().Destroy(&wall);
    }
    EXPECT_GE(lowest, 0.9f);
    EXPECT_LE(highest, 1.1f);
    // Guards against a constant: a pitch stuck at 1 would pass both range checks. Forty draws make
    // a spread this small very unlikely.
    EXPECT_GT(highest - lowest, 0.05f) << "the pitch varies from shell to shell";
}

// The starting height decides the case: z = 0 counts as fired from the hull, z = -1 does not. The
// first shell changes layer only once it has gone far enough, so it is checked on both sides of
// the two units.
TEST_F(ShellPenetrationTest, ShellFromTheHullOnlyBecomesHullLevelTwoUnitsOut) {
    ShellController& s = Shell(ShellType::AP, 45, 60);
    EXPECT_TRUE(s.shootOnHullLayer);
    EXPECT_EQ(s.gameObject().layer, engine.physicsSettings().LayerByName("Shell"));  // 1.5 units out
    Frames(1);
    EXPECT_EQ(s.gameObject().layer, engine.physicsSettings().LayerByName("ShellHull"));
    engine::GameObject* o = scene().Instantiate("2D Tank Controller/Shells/AP45", {0, -50, -1}, 0);
    Frames(1);
    EXPECT_FALSE(o->GetComponent<ShellController>()->shootOnHullLayer);
    // These frames take the second shell well past two units, so the unchanged layer shows that
    // distance alone does not switch it.
    Frames(5);
    EXPECT_EQ(o->layer, engine.physicsSettings().LayerByName("Shell"));
}

// The line that explains a shot names only what the contact knows: no thickness along the path
// of a contact that has none, no penetration the shell no longer had or never rolled.
TEST(ShotLine, ListsOnlyTheFiguresTheContactKnows) {
    struct Case {
        ShellOutcome outcome;
        int angle, armor, effective, penetration, damage;
        const char* line;
    } cases[] = {
        {ShellOutcome::Penetrated, 32, 45, 53, 98, 112,
         "Вы → Цель: угол 32°, броня 45 мм, приведённая 53 мм, пробитие 98 мм — пробитие, урон 112"},
        {ShellOutcome::Bounced, 89, 45, ShotReport::ENDLESS_ARMOR, 98, 0, "Вы → Цель: угол 89°, броня 45 мм, пробитие 98 мм — не пробил"},
        {ShellOutcome::Bounced, 10, 60, 61, 0, 0, "Вы → Цель: угол 10°, броня 60 мм, приведённая 61 мм — не пробил"},
        {ShellOutcome::TrackHit, 0, 20, 20, 90, 0, "Вы → Цель: попадание в гусеницу"},
    };
    for (const Case& c : cases) {
        ShotReport r;
        r.shooter = "Я";
        r.target = "Цель";
        r.outcome = c.outcome;
        r.angle = c.angle;
        r.armor = c.armor;
        r.effectiveArmor = c.effective;
        r.penetration = c.penetration;
        r.damage = c.damage;
        // The flag asks for the shooter's own view, so the line begins with "Вы" and the name set
        // in the report does not appear.
        EXPECT_EQ(r.Describe(true), c.line);
    }
}

}  // namespace

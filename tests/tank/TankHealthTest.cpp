// Hits through the master, the master checks, tracks, ramming, bonuses and the explosion.

#include "TankFixture.h"
#include "tank/ShellController.h"
#include "platform/engine/Log.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/Collision2D.h"

namespace {

class TankHealthTest : public TankFixture {
protected:
    // A blue shooter and a red target with their own names.
    void Duel() {
        shooter = &Spawn("T-50", {0, 0}, 0, "Player");
        target = &Spawn("Panzer III", {0, 12}, 180, "Enemy");
        shooter->team = Team::blue;
        target->team = Team::red;
    }
    mp::MessageInfo From(TankController& tank, int32_t actor) {
        mp::MessageInfo info;
        info.view = tank.networkView();
        info.senderActor = actor;
        info.sender = client.GetPlayer(actor);
        return info;
    }
    TankController* shooter = nullptr;
    TankController* target = nullptr;
};

TEST_F(TankHealthTest, RealShellPenetratesAndTheMasterAppliesTheDamage) {
    shooter = &Spawn("M24", {0, 0}, 0, "Player");  // 92 penetration against the front's 50 at 20 degrees
    target = &Spawn("Panzer III", {0, 12}, 180, "Enemy");
    shooter->team = Team::blue;
    target->team = Team::red;
    shooter->DispersionAngle = 0;
    shooter->TryFire();
    Seconds(0.6f);
    EXPECT_LT(target->Health, target->MaxHealth);
    EXPECT_EQ(target->previousHp, target->MaxHealth);
    EXPECT_EQ(shooter->Health, shooter->MaxHealth);
}

TEST_F(TankHealthTest, HitsRegisterOnlyInTheSendersOwnName) {
    Duel();
    const mp::Player* me = client.LocalPlayer();
    ASSERT_NE(me, nullptr);
    engine::LogCapture log;
    auto args = [](const std::string& src, const std::string& dst, int32_t damage) {
        return protocol::ValueArray{protocol::Value(src), protocol::Value(dst), protocol::Value(damage)};
    };
    // Local player "Player" claims a hit for somebody else: dropped.
    target->networkView()->DispatchRpc("RegisterHit", args("Somebody", "Enemy", 100), From(*target, me->actorNumber));
    EXPECT_EQ(target->Health, target->MaxHealth);
    EXPECT_TRUE(log.Contains("RegisterHit dropped")) << log.Text();
    // Its own hit counts.
    target->networkView()->DispatchRpc("RegisterHit", args("Player", "Enemy", 100), From(*target, me->actorNumber));
    EXPECT_EQ(target->Health, target->MaxHealth - 100);
    EXPECT_TRUE(log.Contains("HIt ok True"));
}

TEST_F(TankHealthTest, HitPointsAndTracksComeOnlyFromTheMaster) {
    Duel();
    engine::LogCapture log;
    const int32_t master = client.LocalPlayer()->actorNumber, stranger = master + 41;
    auto hp = [](int32_t health, int32_t damage) { return protocol::ValueArray{protocol::Value(protocol::IntArray{health, damage})}; };
    auto track = [] { return protocol::ValueArray{protocol::Value(std::string("l")), protocol::Value(std::string("fl"))}; };
    target->networkView()->DispatchRpc("SetHpFromMaster", hp(1, 599), From(*target, stranger));
    target->networkView()->DispatchRpc("SetTrackRPC", track(), From(*target, stranger));
    EXPECT_EQ(target->Health, target->MaxHealth);
    EXPECT_FALSE(target->lTrackTracked);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2) << log.Text();
    target->networkView()->DispatchRpc("SetHpFromMaster", hp(77, 10), From(*target, master));
    target->networkView()->DispatchRpc("SetTrackRPC", track(), From(*target, master));
    EXPECT_EQ(target->Health, 77);
    EXPECT_TRUE(target->lTrackTracked);
    EXPECT_TRUE(target->tracked);
}

TEST_F(TankHealthTest, SameTeamAndShieldedTargetsTakeNoDamage) {
    Duel();
    playground->HitRegistered("Player", "Enemy", 50, 0);
    EXPECT_EQ(target->Health, target->MaxHealth - 50);
    target->team = Team::blue;
    playground->HitRegistered("Player", "Enemy", 50, 0);
    EXPECT_EQ(target->Health, target->MaxHealth - 50);
    target->team = Team::red;
    target->shield = &scene().CreateObject("Shield");
    playground->HitRegistered("Player", "Enemy", 50, 0);
    EXPECT_EQ(target->Health, target->MaxHealth - 50);
}

TEST_F(TankHealthTest, TrackDestroyedSuppressesMovementAndRepairsByTimer) {
    Duel();
    // The shooter's copy counts track damage; the left side breaks at 0.
    target->DamageTrack(target->MaxTrackHealth, "l", "fl");
    EXPECT_TRUE(target->lTrackTracked);
    EXPECT_TRUE(target->tracked);
    // A hit on the healthy side of a tank with one side down breaks that side too.
    target->DamageTrack(1, "r", "rr");
    EXPECT_TRUE(target->rTrackTracked);
    Script(*target).vertical = 1;
    Seconds(1);
    EXPECT_LT(std::fabs(target->currentSpeed), 0.05f);
    Seconds(static_cast<float>(target->TrackRepairTime));
    EXPECT_FALSE(target->tracked);
    EXPECT_EQ(target->lTrackHp, target->MaxTrackHealth);
    Seconds(1);
    EXPECT_GT(target->currentSpeed, 0.5f);
}

TEST_F(TankHealthTest, RammingDealsEachTankItsShareOnceIn2Seconds) {
    Duel();
    MakeRemote(*target);  // rammed tank owned elsewhere: this client, the master, decides its damage
    target->Rigidbody()->mass = 30000;
    shooter->Rigidbody()->mass = 20000;
    // Drive masses through the real bodies (mass is applied on change of the body).
    target->Rigidbody()->SetBodyType(engine::RigidbodyType::Dynamic);
    shooter->Rigidbody()->SetBodyType(engine::RigidbodyType::Dynamic);
    ASSERT_NEAR(target->Rigidbody()->Mass(), 30000, 1);
    engine::Collision2D hit;
    hit.otherCollider = target->gameObject().GetComponent<engine::Collider2D>();
    hit.collider = shooter->gameObject().GetComponent<engine::Collider2D>();
    hit.gameObject = &shooter->gameObject();
    hit.rigidbody = shooter->Rigidbody();
    hit.relativeVelocity = {0, 5};
    int before = target->Health;
    target->OnCollisionEnter2D(hit);
    EXPECT_NEAR(target->collisionForce, 25, 1e-3);
    // The 30000 tank's share: 25 x 20000 / 50000 = 10, times 0.8 to 1.2, truncated.
    EXPECT_GE(before - target->Health, 8);
    EXPECT_LE(before - target->Health, 12);
    int after = target->Health;
    target->OnCollisionEnter2D(hit);  // the same pair again at once: nothing
    EXPECT_EQ(target->Health, after);
    Seconds(2.1f);
    target->OnCollisionEnter2D(hit);  // the cool-down ran out on this copy too
    EXPECT_LT(target->Health, after);
    // Slow contact: nothing dealt.
    int now = target->Health;
    Seconds(2.1f);
    hit.relativeVelocity = {0, 2};
    target->OnCollisionEnter2D(hit);
    EXPECT_EQ(target->Health, now);
    // The master decides the ram for its own tank too: the 20000 tank's share of 25 is 15.
    int own = shooter->Health;
    hit.otherCollider = shooter->gameObject().GetComponent<engine::Collider2D>();
    hit.collider = target->gameObject().GetComponent<engine::Collider2D>();
    hit.gameObject = &target->gameObject();
    hit.rigidbody = target->Rigidbody();
    hit.relativeVelocity = {0, 5};
    shooter->OnCollisionEnter2D(hit);
    EXPECT_GE(own - shooter->Health, 12);
    EXPECT_LE(own - shooter->Health, 18);
}

TEST_F(TankHealthTest, BonusesHealCappedOrNotAndShield) {
    Duel();
    auto take = [&](const char* bonus, TankController& tank) {
        engine::GameObject* b = scene().Instantiate(std::string("Map/") + bonus, tank.transform().position(), 0);
        tank.OnTriggerEnter2D(*b->GetComponent<engine::Collider2D>());
        return b;
    };
    shooter->Health = shooter->MaxHealth - 30;
    take("MedicalBonusMini", *shooter);
    EXPECT_EQ(shooter->Health, shooter->MaxHealth);  // the mini bonus never overheals
    take("MedicalBonusBig", *shooter);
    EXPECT_EQ(shooter->Health, shooter->MaxHealth + playground->medicalBonusBigDeltaHealth);
    take("ShieldBonus", *shooter);
    ASSERT_TRUE(shooter->shield);
    EXPECT_EQ(shooter->shield->name, "Shield");  // level below 4
    Frames(1);
    Seconds(static_cast<float>(playground->shieldTime) + 0.1f);
    EXPECT_FALSE(shooter->shield);
    // A bonus with no tank near it stays.
    engine::GameObject* far = scene().Instantiate("Map/MedicalBonusBig", {100, 100, 0}, 0);
    int health = shooter->Health;
    shooter->OnTriggerEnter2D(*far->GetComponent<engine::Collider2D>());
    Frames(1);
    EXPECT_EQ(shooter->Health, health);
    EXPECT_FALSE(far->pendingDestroy());
}

// A mini bonus heals the tank it picks (the first tank near it, whichever tank touched it) up to
// that tank's own maximum, never to the maximum of a bigger tank that touched it.
TEST_F(TankHealthTest, MiniBonusHealsUpToTheHealedTanksOwnMaximum) {
    Duel();  // the T-50 (480) is first in the list; the Panzer III (600) second, 12 units away
    struct Case {
        const char* what;
        bool panzerTouches;
        int t50Health, expected;
    } cases[] = {
        {"touched by the bigger tank", true, 470, 480},
        {"touched by the bigger tank, far down", true, 200, 300},
        {"touched by the healed tank", false, 470, 480},
        {"at full health", true, 480, 480},
    };
    for (const Case& c : cases) {
        shooter->Health = c.t50Health;
        target->Health = target->MaxHealth - 10;
        engine::GameObject* bonus = scene().Instantiate("Map/MedicalBonusMini", {0, 6, 0}, 0);  // near both
        (c.panzerTouches ? target : shooter)->OnTriggerEnter2D(*bonus->GetComponent<engine::Collider2D>());
        Frames(1);
        EXPECT_EQ(shooter->Health, c.expected) << c.what;
        EXPECT_EQ(target->Health, target->MaxHealth - 10) << c.what << ": only the first tank near it is healed";
    }
}

// Damage only takes hit points away, and only the master's own: a loss of hit points from
// another client is forged whatever its size, and a negative amount, from the master too,
// would heal the tank past its maximum. Each is dropped with a log line.
TEST_F(TankHealthTest, MasterTakesHitPointsOnlyByItsOwnDecision) {
    Duel();
    engine::LogCapture log;
    const int32_t master = client.LocalPlayer()->actorNumber, stranger = master + 41;
    auto damage = [](int32_t d) { return protocol::ValueArray{protocol::Value(d)}; };
    target->networkView()->DispatchRpc("OnHpChanged", damage(-300), From(*target, stranger));
    target->networkView()->DispatchRpc("OnHpChanged", damage(599), From(*target, stranger));
    target->networkView()->DispatchRpc("OnHpChanged", damage(-300), From(*target, master));
    target->ApplyDamage(-300, false);
    Frames(1);
    EXPECT_EQ(target->Health, target->MaxHealth);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 4) << log.Text();
    EXPECT_TRUE(log.Contains("sent by actor " + std::to_string(stranger) + ", not the master")) << log.Text();
    target->networkView()->DispatchRpc("OnHpChanged", damage(40), From(*target, master));
    target->ApplyDamage(15, false);
    Frames(1);
    EXPECT_EQ(target->Health, target->MaxHealth - 55) << "the master's own damage still counts";
}

TEST_F(TankHealthTest, ZeroHitPointsExplodeOnceIntoAWreck) {
    Duel();
    int destroyedBefore = 0;
    auto alive = playground->myTankAliveSubject.Value();
    EXPECT_TRUE(alive);
    engine::GameObject& wreck = target->gameObject();
    target->Health = 0;
    Frames(1);
    EXPECT_TRUE(target->IsExploded);
    target->Explode();  // a second call does nothing
    EXPECT_TRUE(target->IsExploded);
    (void)destroyedBefore;
    Seconds(1.1f);
    EXPECT_EQ(wreck.GetComponent<TankController>(), nullptr);  // the wreck stays, the controller goes
    EXPECT_FALSE(wreck.destroyed());
    shooter->Health = 0;
    Frames(1);
    EXPECT_FALSE(playground->myTankAliveSubject.Value());
}

}  // namespace

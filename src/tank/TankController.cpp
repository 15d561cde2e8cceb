// The tank's fields, start-up and per-frame skeleton.

#include "tank/TankController.h"

#include <algorithm>

#include "tank/ArmorController.h"
#include "tank/Battlefield.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Collider2D.h"
#include "platform/engine/physics/Rigidbody2D.h"
#include "platform/multiplayer/Client.h"
#include "platform/multiplayer/NetworkView.h"
#include "tank/KeyboardTankInput.h"
#include "tank/TouchTankInput.h"

using engine::GameObject;
using engine::Handle;

// Registers the tank's fields under string names, then takes the tank from spawn to removal. Awake
// and InitState run for all tanks, but a showcase model stops there, and the later hooks return
// early for it. A battle tank goes on to InitBattleLinks, which settles name, team and colour
// before building the parts that use them. From then on Update reads input, runs timers, checks
// for death, then drives and aims; FixedUpdate applies the hull turn and LateUpdate places what is
// drawn. The input object in tankInput_ is what these hooks drive and aim through, and they test
// for its absence.
TANKS_COMPONENT(TankController) {
    // The string is the key a field is found by, separate from the C++ member name, so renaming a
    // member leaves existing data valid while changing the string does not.
    fields.Add("InputEnabled", &TankController::InputEnabled);
    fields.Add("TurretInputMode", &TankController::TurretInputMode);
    fields.Add("InvertReverseSteering", &TankController::InvertReverseSteering);
    fields.Add("UseUI", &TankController::UseUI);
    fields.Add("UiColor", &TankController::UiColor);
    fields.Add("LimitUiPosition", &TankController::LimitUiPosition);
    fields.Add("UiXMax", &TankController::UiXMax);
    fields.Add("UiYMax", &TankController::UiYMax);
    fields.Add("HullLayerCheckMask", &TankController::HullLayerCheckMask);
    fields.Add("TurretLayerCheckMask", &TankController::TurretLayerCheckMask);
    fields.Add("ShellTargetRaycastDistance", &TankController::ShellTargetRaycastDistance);
    fields.Add("WallLayerIndex", &TankController::WallLayerIndex);
    fields.Add("UseTrackMarks", &TankController::UseTrackMarks);
    fields.Add("ReloadSoundLength", &TankController::ReloadSoundLength);
    fields.Add("tankID", &TankController::tankID);
    fields.Add("TankName", &TankController::TankName);
    fields.Add("ShortName", &TankController::ShortName);
    fields.Add("TankType", &TankController::TankType);
    fields.Add("MaxHealth", &TankController::MaxHealth);
    fields.Add("MaxTrackHealth", &TankController::MaxTrackHealth);
    fields.Add("TrackRepairTime", &TankController::TrackRepairTime);
    fields.Add("TopSpeed", &TankController::TopSpeed);
    fields.Add("ReverseSpeed", &TankController::ReverseSpeed);
    fields.Add("TraverseSpeed", &TankController::TraverseSpeed);
    fields.Add("TurretTraverseSpeed", &TankController::TurretTraverseSpeed);
    fields.Add("EnginePower", &TankController::EnginePower);
    fields.Add("BrakeForce", &TankController::BrakeForce);
    fields.Add("AccelerationForce", &TankController::AccelerationForce);
    fields.Add("HasNoTurret", &TankController::HasNoTurret);
    fields.Add("GunTraverseLimit", &TankController::GunTraverseLimit);
    fields.Add("ReloadTime", &TankController::ReloadTime);
    fields.Add("ShellCount", &TankController::ShellCount);
    fields.Add("ReloadTimeBetweenShoots", &TankController::ReloadTimeBetweenShoots);
    fields.Add("DispersionAngle", &TankController::DispersionAngle);
    fields.Add("ShellPath", &TankController::ShellPath);
    fields.Add("Turret", &TankController::Turret);
    fields.Add("TrackFL", &TankController::TrackFL);
    fields.Add("TrackFR", &TankController::TrackFR);
    fields.Add("TrackRL", &TankController::TrackRL);
    fields.Add("TrackRR", &TankController::TrackRR);
    fields.Add("AudioParent", &TankController::AudioParent);
    fields.Add("AudioEngineIdle", &TankController::AudioEngineIdle);
    fields.Add("AudioEngineRunning", &TankController::AudioEngineRunning);
    fields.Add("AudioTracks", &TankController::AudioTracks);
    fields.Add("AudioCrashSmall", &TankController::AudioCrashSmall);
    fields.Add("AudioCrashLarge", &TankController::AudioCrashLarge);
    fields.Add("AudioCrashTank", &TankController::AudioCrashTank);
    fields.Add("AudioGunShoot", &TankController::AudioGunShoot);
    fields.Add("AudioDestroyed", &TankController::AudioDestroyed);
    fields.Add("AudioReload", &TankController::AudioReload);
    fields.Add("ParticleParent", &TankController::ParticleParent);
    fields.Add("ShootParticleParent", &TankController::ShootParticleParent);
    fields.Add("ExhaustParticlePosition", &TankController::ExhaustParticlePosition);
    fields.Add("DustParticles", &TankController::DustParticles);
    fields.Add("ExhaustParticles", &TankController::ExhaustParticles);
    fields.Add("ShootParticles", &TankController::ShootParticles);
    fields.Add("ExplosionParticles", &TankController::ExplosionParticles);
    fields.Add("TrackMarkPath", &TankController::TrackMarkPath);
    fields.Add("Canvas", &TankController::Canvas);
    fields.Add("AimpointPath", &TankController::AimpointPath);
    fields.Add("DummyObjectParent", &TankController::DummyObjectParent);
    fields.Add("ShellOrigin", &TankController::ShellOrigin);
    fields.Add("UiTarget", &TankController::UiTarget);
    fields.Add("CapDetection", &TankController::CapDetection);
    fields.Add("PushingForce", &TankController::PushingForce);
    fields.Add("silver", &TankController::silver);
    fields.Add("gold", &TankController::gold);
    fields.Add("range_review", &TankController::range_review);
    fields.Add("level", &TankController::level);
    // Run-time values other parts (and tests) read by name.
    fields.Add("Health", &TankController::Health);
    fields.Add("turretTargetAngle", &TankController::turretTargetAngle);
}

TankController::TankController() = default;
TankController::~TankController() = default;

// There is no isPlaygroundTank test here, so showcase models look up a network view and register
// their remote calls as well.
void TankController::Awake() {
    lastUpdate = engine().UnixMillis();
    networkView_ = FindNetworkView();
    stateStream_.m_NetworkPosition = {0, 0};
    RegisterRemoteCalls();
}

void TankController::Start() {
    // This must come before InitBattleLinks: the overhead display built there prints Health as it
    // is created, and Health is set in InitState.
    InitState();
    if (!isPlaygroundTank) return;
    InitBattleLinks();
    ApplyViewRange();
}

// Can be null: CheckTemplate only reports a missing body and the tank carries on, so callers test
// the result, as FixedUpdate does with the handle.
engine::Rigidbody2D* TankController::Rigidbody() const { return rigidbody_.Get(); }
engine::Rigidbody2D* TankController::TurretRigidbody() const { return turretRigidbody_.Get(); }

// Takes ownership of the new input. The old one is released first, because the move assignment
// then deletes it. Passing null is allowed and leaves a tank that neither drives nor aims.
void TankController::SetInput(std::unique_ptr<ITankInput> input) {
    if (tankInput_) tankInput_->Release();
    tankInput_ = std::move(input);
}

void TankController::InitState() {
    reloadSoundPlayed_ = false;
    reloaded = true;
    hullOriginVector_ = {0, 0, 1};
    // The gun's length is the muzzle effect's local y offset, so a ShootParticleParent at local y
    // 1.5 gives 1.5. Without that object it is 0.
    gunLength = ShootParticleParent ? ShootParticleParent->transform().localPosition().y : 0.0f;
    // A hull-only tank gets an empty object as its gun. It is given the hull's world pose
    // explicitly, since DummyObjectParent may sit elsewhere or be unset.
    if (HasNoTurret) {
        GameObject& dummy = scene().CreateObject("Dummy Gun", DummyObjectParent ? &DummyObjectParent->transform() : nullptr);
        dummy.transform().SetPosition(transform().position());
        dummy.transform().SetRotation(transform().rotation());
        DummyGun = &dummy;
    }
    if (!healthFromMaster) Health = MaxHealth;
    IsExploded = tracked = lTrackTracked = rTrackTracked = false;
    lTrackHp = rTrackHp = MaxTrackHealth;
    // The loop goes over pointers to the four handles, and a missing track is still passed on as
    // an empty handle.
    for (auto* track : {&TrackFL, &TrackFR, &TrackRL, &TrackRR}) ShowTrackDestroyed(*track, false);
    InitPhysics();
    CreateTrackMarkAnchors();
    rammingDifferentTank = false;
    rammingTimeLimitRemaining = 0;
    // Has to follow InitPhysics, which fills rigidbody_; any earlier and every tank would be
    // reported as lacking its Rigidbody2D.
    CheckTemplate();
}

void TankController::InitPhysics() {
    turretRigidbody_ = Turret ? Turret->GetComponent<engine::Rigidbody2D>() : nullptr;
    rigidbody_ = gameObject().GetComponent<engine::Rigidbody2D>();
    accelerationMultiplier = 0.5f;
    invertReverseMultiplier = 1;
    // The target starts at the present heading. FixedUpdate rotates the body to this value
    // whenever the input is turning, so a stale 0 could swing a tank spawned at 90 degrees round
    // to 0.
    targetHullRotation = transform().rotation();
    turning = false;
    previousRotation_ = transform().up();
}

// A template that lacks a part the tank needs is reported once, with its name; the tank still
// spawns and the operations that need the part do nothing.
void TankController::CheckTemplate() {
    // Names are gathered first so that one log line lists them all, for example: lacks Turret
    // TrackFL.
    std::vector<std::string> missing;
    if (!Turret) missing.push_back("Turret");
    if (!ShellOrigin) missing.push_back("ShellOrigin");
    if (!TrackFL) missing.push_back("TrackFL");
    if (!TrackFR) missing.push_back("TrackFR");
    if (!TrackRL) missing.push_back("TrackRL");
    if (!TrackRR) missing.push_back("TrackRR");
    if (!rigidbody_) missing.push_back("Rigidbody2D");
    if (!missing.empty()) {
        std::string line = "tank template \"" + gameObject().name + "\" lacks";
        for (auto& m : missing) line += " " + m;
        engine::Log::Error(line);
    }
    // Checked for battle tanks only. An empty ShellPath is not reported here; a path that fails to
    // load also sets shellTemplateMissing_.
    if (isPlaygroundTank && !ShellPath.empty() &&
        !engine().resources().TryLoadTemplate(RESOURCE_FOLDER + ShellPath)) {
        shellTemplateMissing_ = true;
        engine::Log::Error("tank template \"" + gameObject().name + "\": shell template \"" +
                           RESOURCE_FOLDER + ShellPath + "\" not found");
    }
    const auto& settings = engine().physicsSettings();
    int hullArmor = settings.LayerByName("HullArmor"), turretArmor = settings.LayerByName("TurretArmor");
    std::vector<std::string> bare;
    // The ArmorController must sit on the same object as the armour collider; one on a parent does
    // not count. An object with two such colliders is listed twice.
    for (engine::Collider2D* c : gameObject().GetComponentsInChildren<engine::Collider2D>(true)) {
        int layer = c->gameObject().layer;
        if ((layer == hullArmor || layer == turretArmor) && !c->gameObject().GetComponent<ArmorController>())
            bare.push_back(c->gameObject().Path());
    }
    if (!bare.empty()) {
        std::string line = "tank template \"" + gameObject().name + "\": armour collider without ArmorController:";
        for (auto& b : bare) line += " " + b;
        engine::Log::Error(line);
    }
}

void TankController::InitBattleLinks() {
    playground = scene().FindObjectOfType<Battlefield>();
    // Order matters from here on: the team is looked up by nickname, PickUiColor compares that
    // team with the local one, and the marker and display below use the results.
    nickName = OwnerNickName();
    team = TeamOfPlayer(nickName);
    PickUiColor();
    // The marker takes the team colour as it is created (Marker::Start). A spectator sees no
    // side's secrets: every side's tanks are marked, each in its colour.
    mp::Client* client = mp::Client::Of(engine());
    const bool spectating = client && client->IsSpectator();
    // A tank without a team gets no marker, even for a spectator.
    if (team != Team::none && (team == LocalTeam() || spectating)) {
        marker = scene().Instantiate("Marker", transform().position(), transform().rotation(), &transform());
    }
    if (UseUI) CreateOverheadDisplay();
    if (playground) playground->RegisterTank(this);
    CreateParticles();
    CreateShotAndExplosionEffects();
    StartEngineSounds();
    CreateInput();
}

void TankController::CreateInput() {
    // Only the touch input is told whether the player uses the second control scheme; every other
    // platform gets the keyboard input.
    if (engine().PlatformName() == "Android")
        SetInput(std::make_unique<TouchTankInput>(*this, IsSecondControl()));
    else
        SetInput(std::make_unique<KeyboardTankInput>(*this));
}

void TankController::ApplyViewRange() {
    // Without this test each tank that starts would overwrite the camera's size, and the last one
    // spawned would decide the local player's view.
    if (!IsLocallyOwned()) return;
    if (engine::Camera* camera = engine::Camera::main(scene())) camera->orthographicSize = ViewSize();
}

// The range is clamped to 160..500 before scaling, so the result stays between about 9.6 and 30.
// The default range_review of 333 gives about 19.98.
float TankController::ViewSize() const { return std::clamp(range_review, 160.0f, 500.0f) / 16.66666f; }

void TankController::Update() {
    if (!isPlaygroundTank) return;
    // Repeated on each frame while the tank is exploded or its input is disabled, so helpers made
    // in the meantime are removed too.
    if (IsExploded || !InputEnabled) DestroyAimHelpers();
    bool owned = IsLocallyOwned();
    if (owned) {
        if (tankInput_) tankInput_->ReadInput();
        UpdateReload();
    }
    // The cool-down runs on every copy: the master decides the rams of tanks it does not own,
    // so its copies of them must open the next ram too.
    if (rammingTimeLimitRemaining > 0) rammingTimeLimitRemaining -= DeltaTime();
    // Each copy of the tank decides this from its own Health, not just the owner's. A tank already
    // marked as exploded is skipped.
    if (Health <= 0 && !IsExploded) Explode();
    // Stands after Explode so that a component destroyed by this point does not go on to touch its
    // display, tracks or input.
    if (destroyed()) return;
    UpdateTrackRepair();
    if (UseUI) UpdateOverheadDisplay();
    UpdateTrackMarks();
    if (tankInput_) tankInput_->UpdateEffects();
    // Only the owner's copy measures speed and drives. Other copies still call Aim below, but
    // never Drive.
    if (owned) {
        MeasureSpeed();
        if (tankInput_) {
            tankInput_->Drive();
            tankInput_->Aim();
        }
    } else if (tankInput_) {
        tankInput_->Aim();
    }
    UpdateAimHelpers();
}

void TankController::FixedUpdate() {
    if (!isPlaygroundTank) return;
    // The turn is applied in the physics step through the body, on any copy whose input reports
    // turning, and is skipped when the template has no body.
    if (tankInput_ && tankInput_->IsTurning() && rigidbody_) rigidbody_->MoveRotation(targetHullRotation);
    // OnCollisionStay2D only ever sets this flag. Without the reset at each step, one contact
    // would leave the tank marked as colliding for good.
    isColliding = false;
    SmoothRemote();
}

void TankController::LateUpdate() {
    if (!isPlaygroundTank) return;
    PlaceAimHelpers();
    // Placed from the pose the physics step has just given the tank, the one that is drawn, so
    // the display does not trail a moving tank by a step.
    if (TankUI) {
        // PlaceDisplay computes UiPos, so it must run before the position is applied. It also
        // feeds the old UiPos back in, for the cases where the placement rules keep the previous
        // spot.
        PlaceDisplay();
        TankUI->transform().SetPosition(UiPos);
    }
}

void TankController::OnDestroy() {
    // Release only ends the input's work; the object itself is freed later with tankInput_, when
    // the component is deleted.
    if (tankInput_) tankInput_->Release();
}

// Contacts reach this component for every collider of the hull's body (armour plates too);
// only the hull's own collider on the tank's object counts for crashes and ramming.
void TankController::OnCollisionStay2D(const engine::Collision2D& collision) {
    // The null test guards the dereference after it. Objects are compared by address, so a plate
    // on a child object does not match.
    if (collision.otherCollider && &collision.otherCollider->gameObject() == &gameObject()) isColliding = true;
}

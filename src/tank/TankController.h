#pragma once
// One tank: its model parameters (set per tank model in the tank's object template), its
// run-time state, start-up and the per-frame skeleton. The work is split by concern:
//   TankController.cpp  fields, start-up, frame order, contacts
//   TankDriving.cpp     throttle, braking, steering, engine force, speed limits
//   TankAiming.cpp      turret traverse, hull-only gun limit, aim point and aim line
//   TankGun.cpp         reload and clip, dispersion, the aiming rays, shells and recoil
//   TankHealth.cpp      hits, hit points, tracks, ramming, bonuses, explosion
//   TankNetwork.cpp     the remote calls through the tank's network view
// The same templates serve as showcase models in the hangar: there `isPlaygroundTank` is false
// and the component only initialises its state.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/LayerMask.h"
#include "platform/engine/Math.h"
#include "platform/engine/physics/Collision2D.h"
#include "net/TankStateStream.h"
#include "tank/ITankInput.h"
#include "tank/ShotReport.h"
#include "tank/TankTypes.h"

namespace engine {
class GameObject;
class Rigidbody2D;
class Collider2D;
class Slider;
class Image;
class Text;
class CanvasGroup;
}  // namespace engine
namespace mp {
class NetworkView;
struct MessageInfo;
}  // namespace mp
class Battlefield;

class TankController : public engine::Component {
public:
    static constexpr const char* AimLinePath = "Textures/UI/LineAttack";
    static constexpr const char* RESOURCE_FOLDER = "2D Tank Controller/";

    TankController();
    ~TankController() override;

    // --- template parameters ---
    bool InputEnabled = true;
    TurretInput TurretInputMode = TurretInput::Mouse;
    bool InvertReverseSteering = false;
    bool UseUI = true;
    engine::Color UiColor;
    bool LimitUiPosition = false;
    float UiXMax = 0, UiYMax = 0;
    engine::LayerMask HullLayerCheckMask, TurretLayerCheckMask;
    int ShellTargetRaycastDistance = 100;
    int WallLayerIndex = 0;
    bool UseTrackMarks = false;
    float ReloadSoundLength = 0;
    int tankID = 0;
    std::string TankName, ShortName;
    TankClass TankType = TankClass::LT;
    int MaxHealth = 0;
    int MaxTrackHealth = 0;
    int TrackRepairTime = 0;
    int TopSpeed = 0, ReverseSpeed = 0;
    int TraverseSpeed = 0;
    int TurretTraverseSpeed = 0;
    int EnginePower = 0;
    float BrakeForce = 0;
    float AccelerationForce = 0;
    bool HasNoTurret = false;
    int GunTraverseLimit = 0;
    float ReloadTime = 0;
    int ShellCount = 1;
    float ReloadTimeBetweenShoots = 0;
    float DispersionAngle = 0;
    std::string ShellPath;
    engine::Handle<engine::GameObject> Turret;
    engine::Handle<engine::GameObject> TrackFL, TrackFR, TrackRL, TrackRR;
    engine::Handle<engine::GameObject> AudioParent;
    // Sound sources, by the objects that hold them.
    engine::Handle<engine::GameObject> AudioEngineIdle, AudioEngineRunning, AudioTracks, AudioCrashSmall,
        AudioCrashLarge, AudioCrashTank, AudioGunShoot, AudioDestroyed, AudioReload;
    engine::Handle<engine::GameObject> ParticleParent, ShootParticleParent;
    std::vector<engine::Handle<engine::GameObject>> ExhaustParticlePosition;
    std::string DustParticles, ExhaustParticles;
    std::vector<std::string> ShootParticles, ExplosionParticles;
    std::string TrackMarkPath;
    engine::Handle<engine::GameObject> Canvas;
    std::string AimpointPath;
    engine::Handle<engine::GameObject> DummyObjectParent;
    engine::Handle<engine::GameObject> ShellOrigin;
    engine::Handle<engine::GameObject> UiTarget;
    engine::Handle<engine::GameObject> CapDetection;
    float PushingForce = 0;
    int silver = 1000, gold = 0;
    float range_review = 333;
    int level = 1;

    // --- run-time state other parts read or write ---
    int Health = 0;
    // The master set the hit points before the tank started (a seat's tank taken over in the
    // running round): the start keeps them.
    bool healthFromMaster = false;
    float turretTargetAngle = 0;
    engine::Handle<engine::GameObject> TankUI;
    engine::Handle<Battlefield> playground;
    bool isPlaygroundTank = true;
    std::string nickName;
    int64_t lastUpdate = 0;
    Team team = Team::none;
    engine::Handle<engine::GameObject> shield;

    // --- operations of the input layer (driving, aiming, firing) ---
    void TryFire();
    void DriveForward(float input);
    void DriveBackward(float input);
    void Coast();
    // The keyboard's way of driving, shared by every axis-driven input (keys, scripts, bots):
    // the throttle from `vertical`, then steering and the engine force.
    void DriveWithAxes(float vertical, float horizontal);
    void Turn(float horizontal, float vertical);
    void TurnTowardHeading(float angle);
    void ApplyEngineForce(float input);
    void AimTurret(float angle);
    void KeepTurretOnTarget();
    bool IsLocallyOwned() const;

    int SellPrice() const { return silver / 2; }
    int EffectiveTopSpeed() const;
    int EffectiveReverseSpeed() const;

    // --- start-up ---
    void InitState();
    void InitBattleLinks();
    void ApplyViewRange();
    // Half the height of the battle camera's view that this tank's view range gives.
    float ViewSize() const;

    // --- aim helpers ---
    void CreateAimpoint();
    void CreateAimLine();
    void DestroyAimHelpers();

    // --- gun ---
    void Fire();
    void SpawnShell(float x, float y, float z, float angle, bool real, float lag);
    // The remote call's handler on the clients that did not fire.
    void InitFakeShell(float x, float y, float z, float angle, float lagSeconds);

    // --- health, tracks, ramming ---
    void ReportHit(int damage, bool isFake, Team shooterTeam, const std::string& shooterName);
    // `senderNick` is who sent the call; the master accepts only a client's own hits.
    void RegisterHit(const std::string& src, const std::string& dst, int damage, const std::string& senderNick);
    // A damage from the network: a negative one (it would heal) is refused; one past the
    // tank's hit points counts as all of them (an overkill, or a huge number that would
    // overflow what it is added to).
    bool DamageIsValid(int damage) const { return damage >= 0; }
    int BoundedDamage(int damage) const { return std::min(damage, std::max(0, MaxHealth)); }
    // The tank named `shooter` belongs to the player `senderNick`.
    bool ShooterOwnedBy(const std::string& shooter, const std::string& senderNick) const;
    // The player `senderNick` drives a tank of the other side than this one's.
    bool FightsAgainst(const std::string& senderNick) const;
    void ApplyDamage(int damage, bool skip);
    void OnHpChanged(int damage);
    // `fromMaster`: the call was sent by the room's master client (others are dropped).
    void SetHpFromMaster(const std::vector<int>& values, bool fromMaster);
    void DamageTrack(int damage, const std::string& side, const std::string& code);
    void OnTrackDestroyedRPC(const std::string& side, const std::string& code);
    void SetTrackRPC(const std::string& side, const std::string& code, bool fromMaster);
    void Explode();

    // --- overhead display (TankDisplay.cpp) ---
    // Widgets of the display, looked up by their names below the display root; a missing
    // child is logged once and its indicator left out.
    engine::Handle<engine::Slider> TankHpSlider;
    engine::Handle<engine::Image> TankHpSliderBG;
    engine::Handle<engine::Text> TankTypeText, TankNameText, TankHpText;
    engine::Handle<engine::CanvasGroup> TankReloadCG;
    engine::Handle<engine::Text> TankReloadText;
    engine::Handle<engine::Image> TankReloadImage;
    engine::Handle<engine::GameObject> TankDamageTextUI;
    engine::Handle<engine::CanvasGroup> TrackRepairCG, TrackImageCG;
    engine::Handle<engine::Text> TrackRepairText;
    engine::Handle<engine::Image> ShellImage;
    engine::Handle<engine::Text> ShellsCountText;
    engine::Handle<engine::Image> RankImage;
    engine::Color SliderBGColor;
    engine::Vector3 UiPos;
    float initialUiYMax = 0;
    bool tankUiHitHitting = false;
    float trackRepairTimeUiFloat = 0;
    int trackRepairTimeUi = 0;
    bool IsAlly = false;

    static constexpr const char* DISPLAY_PATH = "2D Tank Controller/UI/TankUI";
    static constexpr const char* RANK_SPRITE_FORMAT = "Ranks\\Ранг-{0}";
    static constexpr float BUSY_DROP = 1.7f;
    static constexpr float FADED_ALPHA = 0.4f;

    void PickUiColor();
    void CreateOverheadDisplay();
    void UpdateOverheadDisplay();
    // Where the display goes this frame (placement rules); `previous` is kept where no rule
    // applies. Pure, for tests.
    static engine::Vector3 PlaceUi(engine::Vector3 p, engine::Vector3 previous, bool limit, float xMax, float yMax,
                                   bool busy);
    // Text of the reload countdown: whole seconds of the reload minus whole seconds done.
    static std::string ReloadText(float actualReloadTime, float timeReloaded);
    // Seconds left until both tracks run again (the later break counts); negative when none.
    static float TrackRepairRemaining(bool left, bool right, float leftTimer, float rightTimer, int repairTime);
    void ShowDamageText(int damage);
    void SetReloadIndicatorShown(bool shown);
    void SetTrackRepairIndicatorShown(bool shown);
    void HideOverheadDisplay();

    // --- sounds (TankSounds.cpp) ---
    float pitchValue = 0, pitchRandomizer = 0, audioLerpSmoothValue = 0.01f;
    void StartEngineSounds();
    void UpdateEngineSound(float input);
    void PlayCrashSmall();
    void PlayCrashLarge();
    void PlayCrashTank();
    void PlaySound(const engine::Handle<engine::GameObject>& source);
    // Moves the running engine's volume a step toward `target` (throttle and steering).
    void MoveRunningVolume(float target);

    // --- effects (TankEffects.cpp) ---
    void CreateParticles();
    void UpdateEngineParticles(float input);
    const std::vector<engine::Handle<engine::GameObject>>& dustEffects() const { return dustEffects_; }
    const std::vector<engine::Handle<engine::GameObject>>& exhaustEffects() const { return exhaustEffects_; }

    // --- track marks (TankTrackMarks.cpp) ---
    int enableTrackMarks = 0;
    engine::Handle<engine::GameObject> leftTrackMarkPosition, rightTrackMarkPosition;
    float leftTrackMarkDistance = 0, rightTrackMarkDistance = 0;
    static constexpr float TRACK_MARK_SPACING = 0.64f;
    void CreateTrackMarkAnchors();
    void UpdateTrackMarks();

    // --- engine hooks ---
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnCollisionStay2D(const engine::Collision2D& collision) override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

    // --- read by tests and the network stream ---
    float currentSpeed = 0;
    float accelerationMultiplier = 0.5f;
    float speedRatio = 0.01f;
    float targetHullRotation = 0;
    float invertReverseMultiplier = 1;
    bool isDriving = false, isRotating = false, turning = false, isColliding = false;
    float deltaRotation = 0;
    bool aimOnTarget = false;
    bool reloaded = true;
    float timeReloaded = 0;
    float actualReloadTime = 0;
    int actualShellsCount = 0;
    float randomizedDispersion = 0;
    bool hullTargetBlocked = false, turretTargetAvailable = false;
    float targetDistance = 0;
    float gunLength = 0;
    engine::Vector3 shellPosition;
    bool IsExploded = false;
    bool tracked = false, lTrackTracked = false, rTrackTracked = false;
    int lTrackHp = 0, rTrackHp = 0;
    float timeLTracksRepaired = 0, timeRTracksRepaired = 0;
    int previousHp = 0;
    float rammingTimeLimitRemaining = 0;
    int lastRammingEnemyId = 0;
    bool rammingDifferentTank = false;
    float enemyMass = 0, collisionVelocity = 0, collisionForce = 0, rammingDamage = 0;
    engine::Handle<engine::GameObject> marker;
    engine::Handle<TankController> RammingEnemyController;
    engine::Handle<engine::GameObject> Aimpoint, AimLine, DummyGun;
    ITankInput* tankInput() const { return tankInput_.get(); }
    engine::Rigidbody2D* Rigidbody() const;
    engine::Rigidbody2D* TurretRigidbody() const;
    mp::NetworkView* networkView() const;
    // Replaces the input layer (tests, bots).
    void SetInput(std::unique_ptr<ITankInput> input);

    // The shooter's ray results of the last shot.
    engine::RaycastHit2D HullShellOriginHit, TurretShellOriginHit;

private:
    void InitPhysics();
    void CheckTemplate();
    void CreateInput();
    void RegisterRemoteCalls();
    void SmoothRemote();
    void MeasureSpeed();
    void DriveTail(float volumeTarget);
    void UpdateReload();
    void UpdateTrackRepair();
    void UpdateAimHelpers();
    void PlaceAimHelpers();
    void UpdateDeltaRotation();
    void ShowTrackDestroyed(const engine::Handle<engine::GameObject>& track, bool shown);
    void PickUpBonus(engine::Collider2D& bonus);
    TankController* BonusCandidate(engine::Vector2 bonusPosition) const;
    void PlayBonusEffect(engine::Vector2 position);
    void RemoveAfterDelay(float seconds);
    // The local tank died: the battle camera follows the first living teammate's marker.
    void HandCameraToTeammate();
    // Network view, owner and room (TankNetwork.cpp).
    mp::NetworkView* FindNetworkView() const;
    bool IsMasterClient() const;
    std::string OwnerNickName() const;
    std::string LocalNickName() const;
    Team TeamOfPlayer(const std::string& nick) const;
    Team LocalTeam() const;
    bool IsSecondControl() const;
    void SendInitFakeShell(engine::Vector3 position, float angle);
    void SendRegisterHit(const std::string& src, const std::string& dst, int damage);
public:
    // Tells this tank's player what a shell of `report.shooter` did to it.
    void SendShotExplained(const ShotReport& report);
    // Master only: the tank's hit points (and the damage that made them) to every client.
    void SendSetHpFromMaster(int health, int damage);
private:
    void SendOnTrackDestroyed(const std::string& side, const std::string& code);
    void SendSetTrack(const std::string& side, const std::string& code);
    void PlayEffects(const std::vector<engine::Handle<engine::GameObject>>& effects);
    void SetSpriteTint(engine::GameObject* object, engine::Color color);
    void CreateShotAndExplosionEffects();

    std::unique_ptr<ITankInput> tankInput_;
    engine::Handle<engine::Rigidbody2D> rigidbody_, turretRigidbody_;
    engine::Handle<mp::NetworkView> networkView_;
    engine::Vector2 previousRotation_{0, 1};
    float previousGunRotation_ = 0, deltaGunRotation_ = 0, correctedTurretRotation_ = 0;
    float turretTargetQuaternion_ = 0;
    bool reloadSoundPlayed_ = false;
    engine::Vector3 hullOriginVector_{0, 0, 1};
    bool shellTemplateMissing_ = false;
    std::vector<engine::Handle<engine::GameObject>> shootEffects_, explosionEffects_, exhaustEffects_, dustEffects_;
    // Display internals (TankDisplay.cpp).
    void LookUpDisplayChildren();
    void ApplyDisplayColours();
    void FadeOnOverlap();
    void PlaceDisplay();
    engine::Vector2 DisplayPoint() const;
    Team colouredFor_ = Team::none;
    std::string namedFor_;
    bool displayColoured_ = false;
    TankStateStream stateStream_;
    bool started_ = false;
};

#pragma once
// Names of the sounds synthesised at start-up; templates set an AudioSource's `clip` to one
// of these. A name not listed here (and not found) plays silence and is logged once.

namespace engine::clips {

inline constexpr const char* ENGINE_IDLE = "EngineIdle";          // loop: low idle rumble
inline constexpr const char* ENGINE_RUNNING = "EngineRunning";    // loop: engine under load
inline constexpr const char* TRACKS = "Tracks";                   // loop: clattering tracks
inline constexpr const char* CRASH_SMALL = "CrashSmall";          // hitting something light
inline constexpr const char* CRASH_LARGE = "CrashLarge";          // hitting a wall or building
inline constexpr const char* CRASH_TANK = "CrashTank";            // ramming another tank
inline constexpr const char* GUN_SHOT = "GunShot";
inline constexpr const char* RELOAD = "Reload";                   // breech closing
inline constexpr const char* EXPLOSION = "Explosion";
inline constexpr const char* RICOCHET = "Ricochet";
inline constexpr const char* BOUNCE = "Bounce";                   // shell bounced off armour
inline constexpr const char* PENETRATION = "Penetration";
inline constexpr const char* TRACK_HIT = "TrackHit";
inline constexpr const char* GROUND_HIT = "GroundHit";
inline constexpr const char* BUSH_RUSTLE = "BushRustle";
inline constexpr const char* CAPTURE_LOOP = "CaptureLoop";        // loop: base being captured
inline constexpr const char* BUILDING_COLLAPSE = "BuildingCollapse";
inline constexpr const char* CLICK = "Click";                     // interface button

inline constexpr const char* ALL[] = {
    ENGINE_IDLE, ENGINE_RUNNING, TRACKS, CRASH_SMALL, CRASH_LARGE, CRASH_TANK, GUN_SHOT, RELOAD,
    EXPLOSION, RICOCHET, BOUNCE, PENETRATION, TRACK_HIT, GROUND_HIT, BUSH_RUSTLE, CAPTURE_LOOP,
    BUILDING_COLLAPSE, CLICK,
};

}  // namespace engine::clips

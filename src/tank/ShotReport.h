#pragma once
// What one shell did on contact with a tank, as the player is told after each hit on or by
// their tank: the angle to the plate, its armour and effective armour, the shell's rolled
// penetration, the result and the damage. Made by the shell that decides (the shooter's own
// copy), and sent to the struck player, whose copy of the shell only shows the flight.

#include <optional>
#include <string>

#include "protocol/Value.h"

// What the last contact of a shell came to.
enum class ShellOutcome { None, Penetrated, ExplodedOnArmor, Bounced, Ricocheted, HitGround, TrackHit, FlewOn };

struct ShotReport {
    // The largest figure a report may carry (degrees, millimetres, hit points).
    static constexpr int MAX_FIGURE = 100000;
    // The thickness along the path of a contact that has none finite (a graze along the plate,
    // its back face).
    static constexpr int ENDLESS_ARMOR = 99999;

    std::string shooter;
    std::string target;
    ShellOutcome outcome = ShellOutcome::None;
    int angle = 0;           // compound angle to the plate's normal, degrees
    int armor = 0;           // plate thickness, mm
    int effectiveArmor = 0;  // thickness along the shell's path, mm
    int penetration = 0;     // the shell's rolled penetration, mm
    int damage = 0;          // hit points taken (0 when none)

    bool Penetrated() const { return outcome == ShellOutcome::Penetrated; }

    // "Вы → Цель 1: угол 32°, броня 45 мм, приведённая 53 мм, пробитие 98 мм — пробитие, урон 112"
    // for the shooter; "Бот 2 → вы: …" for the struck player. Only the figures the contact
    // knows are listed: no thickness along the path of an endless one, no penetration the shell
    // no longer had or never rolled.
    std::string Describe(bool byMe) const;
    static const char* OutcomeText(ShellOutcome outcome);

    // The figures as sent: outcome, angle, armour, effective armour, penetration, damage.
    protocol::IntArray Figures() const;
    // A report from the figures received; none when they are not a report (wrong count, an
    // outcome that is no contact with a tank, a figure out of range).
    static std::optional<ShotReport> FromFigures(const std::string& shooter, const std::string& target,
                                                 const protocol::IntArray& figures);
};

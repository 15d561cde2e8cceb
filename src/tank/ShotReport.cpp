/*
 * Turns a shell's report into a Russian line for the player and into six numbers for sending, and
 * rebuilds it from them. The names are not among the numbers, so FromFigures takes them
 * separately. Both directions must keep the same order of figures.
 */
#include "tank/ShotReport.h"

const char* ShotReport::OutcomeText(ShellOutcome outcome) {
    switch (outcome) {
        case ShellOutcome::Penetrated: return "пробитие";
        case ShellOutcome::ExplodedOnArmor: return "разрыв на броне";
        case ShellOutcome::Bounced: return "не пробил";
        case ShellOutcome::Ricocheted: return "рикошет";
        case ShellOutcome::TrackHit: return "попадание в гусеницу";
        case ShellOutcome::FlewOn: return "без эффекта";
        // These two have no wording and give the empty string.
        case ShellOutcome::HitGround:
        case ShellOutcome::None: break;
    }
    return "";
}

std::string ShotReport::Describe(bool byMe) const {
    std::string line = byMe ? "Вы → " + target : shooter + " → вы";
    line += ": ";
    // A track hit lists no plate figures, since the track branch of the shell works out no angle
    // or armour.
    if (outcome == ShellOutcome::TrackHit) {
        line += OutcomeText(outcome);
    } else {
        line += "угол " + std::to_string(angle) + "°";
        if (armor > 0) line += ", броня " + std::to_string(armor) + " мм";
        if (effectiveArmor > 0 && effectiveArmor < ENDLESS_ARMOR) line += ", приведённая " + std::to_string(effectiveArmor) + " мм";
        if (penetration > 0) line += ", пробитие " + std::to_string(penetration) + " мм";
        line += std::string(" — ") + OutcomeText(outcome);
    }
    if (damage > 0) line += ", урон " + std::to_string(damage);
    return line;
}

protocol::IntArray ShotReport::Figures() const {
    // The outcome travels as its enumerator's position, so reordering ShellOutcome changes what is
    // sent.
    return {static_cast<int32_t>(outcome), angle, armor, effectiveArmor, penetration, damage};
}

std::optional<ShotReport> ShotReport::FromFigures(const std::string& shooter, const std::string& target,
                                                  const protocol::IntArray& figures) {
    // The count comes first because positions 0 to 5 are read below.
    if (figures.size() != 6) return std::nullopt;
    for (int32_t figure : figures)
        if (figure < 0 || figure > MAX_FIGURE) return std::nullopt;
    const auto outcome = static_cast<ShellOutcome>(figures[0]);
    // The range check lets through numbers that name no outcome; 0 (None), 5 (HitGround) and 8
    // upward are refused here.
    switch (outcome) {
        case ShellOutcome::Penetrated:
        case ShellOutcome::ExplodedOnArmor:
        case ShellOutcome::Bounced:
        case ShellOutcome::Ricocheted:
        case ShellOutcome::TrackHit:
        case ShellOutcome::FlewOn: break;
        default: return std::nullopt;
    }
    ShotReport report;
    report.shooter = shooter;
    report.target = target;
    report.outcome = outcome;
    report.angle = figures[1];
    report.armor = figures[2];
    report.effectiveArmor = figures[3];
    report.penetration = figures[4];
    report.damage = figures[5];
    return report;
}

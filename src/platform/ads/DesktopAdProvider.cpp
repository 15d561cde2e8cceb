/*
 * Answers each load or show with a failure event, raised on the caller's thread before the call
 * returns.
 */
#include "platform/ads/DesktopAdProvider.h"

namespace ads {

void DesktopAdProvider::Load(AdFormat format, const std::string& unitId) {
    if (sink_) sink_({format, AdEventType::FailedToLoad, unitId, NO_ADS});
}

void DesktopAdProvider::Show(AdFormat format) {
    if (sink_) sink_({format, AdEventType::FailedToShow, "", NO_ADS});
}

}  // namespace ads

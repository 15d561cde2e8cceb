#pragma once
// The desktop has no advertising platform: every load fails and nothing can be shown, so the
// shop's advertisement button stays off and the exit button's interstitial answers false at
// once.

#include "platform/ads/AdProvider.h"

namespace ads {

class DesktopAdProvider : public AdProvider {
public:
    static constexpr const char* NO_ADS = "no advertisements on this platform";

    void Attach(Sink sink) override { sink_ = std::move(sink); }
    void Load(AdFormat format, const std::string& unitId) override;
    void Show(AdFormat format) override;

private:
    Sink sink_;
};

}  // namespace ads

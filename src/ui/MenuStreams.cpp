#include "ui/MenuStreams.h"

#include "platform/engine/Engine.h"
#include "platform/engine/audio/Mixer.h"

MenuStreams& MenuStreams::Of(engine::Engine& engine) {
    return engine.Context<MenuStreams>();
}

void MenuStreams::SetMusicVolume(engine::Engine& engine, float level) {
    const float volume = level / 100.0f;
    MenuStreams& self = Of(engine);
    if (self.volumeSetter)
        self.volumeSetter(volume);
    else
        engine::Mixer::Of(engine).SetGlobalVolume(volume);
}

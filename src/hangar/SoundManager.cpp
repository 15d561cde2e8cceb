#include "hangar/SoundManager.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "ui/MenuStreams.h"

TANKS_COMPONENT(SoundManager) {}

void SoundManager::Start() {
    const float music = MenuStreams::StoredLevel(engine().preferences(), MenuStreams::MUSIC_KEY);
    const float transparent =
        MenuStreams::StoredLevel(engine().preferences(), MenuStreams::TRANSPARENT_KEY);
    MenuStreams& streams = MenuStreams::Of(engine());
    streams.musicSubject.OnNext(music);
    streams.transparentSubject.OnNext(transparent);
    MenuStreams::SetMusicVolume(engine(), music);
}

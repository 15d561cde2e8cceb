/*
 * Opens fonts on demand and keeps one handle for each pair of size and weight. Get looks in the
 * cache first, then searches the folders and opens the file. The handles belong to this object and
 * are closed in its destructor, so callers must not close them or use them afterwards.
 */
#include "platform/engine/render/FontLibrary.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>

#include "platform/engine/Log.h"

namespace engine {

FontLibrary::FontLibrary() {
    if (TTF_WasInit() || TTF_Init() == 0) initialised_ = true;
    else Log::Error(std::string("SDL_ttf cannot start: ") + TTF_GetError());
}

FontLibrary::~FontLibrary() {
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    // TTF_Quit is left to process exit: other font libraries (a second renderer) may share it.
}

std::optional<std::filesystem::path> FontLibrary::FindFontFile(bool bold) {
    const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::vector<std::filesystem::path> dirs;
    if (const char* env = std::getenv("TANKS_FONT_DIR")) dirs.emplace_back(env);
    for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                          "/usr/local/share/fonts", "/usr/share/fonts/dejavu-sans-fonts"})
        dirs.emplace_back(d);
    for (auto& d : dirs) {
        // The error_code overload keeps an unreadable folder from throwing, so the search moves on
        // to the next one.
        std::error_code ec;
        if (std::filesystem::exists(d / name, ec)) return d / name;
    }
    return std::nullopt;
}

bool FontLibrary::available() { return Get(16, false) != nullptr; }

TTF_Font* FontLibrary::Get(int pixelSize, bool bold) {
    // Sizes 1 and 4 share one entry, as do 256 and 1000.
    pixelSize = std::clamp(pixelSize, 4, 256);
    auto key = std::make_pair(pixelSize, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = nullptr;
    if (initialised_) {
        auto file = FindFontFile(bold);
        if (!file && bold) file = FindFontFile(false);  // regular is better than nothing
        if (file) {
            font = TTF_OpenFont(file->string().c_str(), pixelSize);
            if (!font && !reported_) {
                reported_ = true;
                Log::Error("Font " + file->string() + " cannot be opened: " + TTF_GetError());
            }
        } else if (!reported_) {
            reported_ = true;
            Log::Error("Font DejaVu Sans not found (install the fonts-dejavu-core package or set TANKS_FONT_DIR); "
                       "texts are drawn as placeholder boxes");
        }
    }
    if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // Failures are cached as null too, so a missing font costs one search per size and weight, and
    // a font installed later is not noticed for those entries.
    fonts_[key] = font;
    return font;
}

}  // namespace engine

#pragma once
// DejaVu Sans (regular and bold) at any pixel size, through SDL_ttf. The font is looked for in
// $TANKS_FONT_DIR, then in the usual Debian and other distributions' font folders. When it is
// missing, one clear error names the package to install and text draws as placeholder boxes.

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

struct _TTF_Font;

namespace engine {

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Null when the font is unavailable (logged once).
    _TTF_Font* Get(int pixelSize, bool bold);
    bool available();

    static std::optional<std::filesystem::path> FindFontFile(bool bold);

private:
    std::map<std::pair<int, bool>, _TTF_Font*> fonts_;
    bool initialised_ = false;
    bool reported_ = false;
};

}  // namespace engine

// cTexture: one image held as three GL textures that differ only in filtering (nearest,
// linear, mipmapped), one of which is bound before drawing. Reads BMP, TGA and RAW files.
// Every GL call goes to the context current on the calling thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "texture/image.h"

namespace mVermicor {

// What a long load (an image of several megabytes) does so that the window stays responsive:
// between steps of a few megabytes read or decoded and between its uploads it calls `deliver`
// (the window's pending events: Escape, the close button) and then `wanted`; a load that is no
// longer wanted (the window closed, Escape down) stops there, builds nothing and says nothing,
// and later loads do not start. Without hooks every load runs to its end.
struct LoadHooks {
    std::function<void()> deliver;
    std::function<bool()> wanted;
};
void setLoadHooks(LoadHooks hooks);

class cTexture {
public:
    cTexture() = default;
    ~cTexture();  // runs unloadTexture
    cTexture(const cTexture&) = delete;
    cTexture& operator=(const cTexture&) = delete;

    // File types: 0 BMP, 1 TGA, 2 RAW (Width x Height RGBA bytes, no header); any other value
    // reads nothing. Always selects the mipmapped texture afterwards.
    static constexpr std::int32_t kBmp = 0, kTga = 1, kRaw = 2;

    void useTexture();
    void loadTexture(const std::string& Filename, std::int32_t FileType, std::int32_t Width = 0,
                     std::int32_t Height = 0);
    void setFilter(std::int32_t Filter);
    std::int32_t getFilter() const;
    void unloadTexture();

    const std::array<std::uint32_t, 3>& textureNames() const { return textures; }

private:
    void loadRawTexture(const std::string& Filename, std::int32_t Width, std::int32_t Height);
    void loadBmpTexture(const std::string& Filename);
    void loadTgaTexture(const std::string& Filename);
    // Hands a reader's outcome on: the image to createTextures (its note, if any, to stderr), a
    // message to a message box, a refusal to stderr. `fileRead` is false when the file could
    // not be read and the user has been told so already.
    void accept(const std::string& Filename, const Decoded& decoded, bool fileRead);
    // noRoom when the GL had no room for the image, stopped when the load was given up while
    // it uploaded: its three textures are then left empty.
    enum class Upload : std::uint8_t { done, noRoom, stopped };
    Upload createTextures(const Image& image);

    std::array<std::uint32_t, 3> textures{};  // 0 nearest, 1 linear, 2 mipmapped
    std::int16_t filter = 0;
};

}  // namespace mVermicor

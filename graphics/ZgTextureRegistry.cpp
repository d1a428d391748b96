/*
 * Keeps one process-wide map from texture key to owned texture, next to a list of listeners told
 * of its events. A request searches the map by the key's order; a hit comes back as it is, while a
 * miss makes the object, loads it and enters it only if the status chain then ends without an
 * error. Removal builds a key from the image alone, so it reaches the entry without an alpha
 * image.
 */
#include "ZgTextureRegistry.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "ZgExtensions.h"
#include "ZgTexture.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

// The textures are not deleted at process exit; only the map and its keys go.
std::map<ZgTextureKey, ZgTexture*> registry;
// Called in the order they were added. These are plain pointers, so a listener must be removed
// before it is destroyed.
std::vector<ZgTextureRegistryListener*> listeners;

// -1, 0 or 1 as a is before, with or after b: paths byte-wise, then times (signed).
int comparePaths(const ZtPath& a, const ZtPath& b)
{
    // The time only decides between equal paths: /a.png at time 5 comes before /a.png at time 9,
    // so both versions can be registered at once.
    if (a.path() != b.path() || a.time() != b.time()) {
        if (a.path() < b.path())
            return -1;
        if (b.path() < a.path())
            return 1;
        return a.time() < b.time() ? -1 : 1;
    }
    return 0;
}

// Gives null when the allocation fails. The default case stands for type 2, since the caller has
// already refused values outside 0 to 2.
std::unique_ptr<ZgTexture> newTexture(int type)
{
    switch (type) {
    case 0:
        return std::unique_ptr<ZgTexture>(new (std::nothrow) ZgTexture2d);
    case 1:
        return std::unique_ptr<ZgTexture>(new (std::nothrow) ZgTextureSphere);
    default:
        return std::unique_ptr<ZgTexture>(new (std::nothrow) ZgTextureCube);
    }
}

ZtPath keyPath(const char* path)
{
    // Expansion comes first because the time must be that of the expanded file.
    ZtPath p(ZtExpandPathVars(ZtStr(path)));
    p.updateTime(false);
    return p;
}

}  // namespace

ZgTextureKey::ZgTextureKey(const char* path) : image_(keyPath(path))
{
}

ZgTextureKey::ZgTextureKey(const char* path, const char* alphaPath)
    : image_(keyPath(path))
{
    if (alphaPath)
        alphaImage_ = keyPath(alphaPath);
}

ZgTextureKey::ZgTextureKey(const ZtPath& image) : image_(image)
{
}

ZgTextureKey::~ZgTextureKey()
{
}

bool ZgTextureKey::operator<(const ZgTextureKey& other) const
{
    int byImage = comparePaths(image_, other.image_);
    if (byImage != 0)
        return byImage < 0;
    // A key without an alpha image sorts before one with it; two without are equal, so neither is
    // less, as the map's order requires.
    const bool nullA = alphaImage_.path().isNull();
    const bool nullB = other.alphaImage_.path().isNull();
    if (nullA != nullB)
        return nullA;
    if (nullA)
        return false;
    return comparePaths(alphaImage_, other.alphaImage_) < 0;
}

ZgTexture* ZgTextureKey::findOrCreateTexture(int type) const
{
    auto found = registry.find(*this);
    if (found != registry.end()) {
        for (ZgTextureRegistryListener* listener : listeners)
            listener->textureFound(*this);
        return found->second;
    }
    // Checked only after the search, so a registered key is answered whatever type is asked for.
    if (type < 0 || type > 2) {
        ZtError("Not a valid texture type: %d", type);
        return nullptr;
    }
    if (type == 2 && !ZgHasExtension(0)) {
        ZtError("System does not support cube mapping");
        return nullptr;
    }
    std::unique_ptr<ZgTexture> texture = newTexture(type);
    if (!texture) {
        ZtError("Insufficient memory to load texture.");
        return nullptr;
    }
    const ZtStr& alpha = alphaImage_.path();
    texture->load(image_.path().chars(), type == 0 && !alpha.isNull() ? alpha.chars() : nullptr);
    // An error newest after the load, its own or one it found there, keeps it out.
    if (ZtLastStatusIsError())
        return nullptr;
    // Until here the unique_ptr deletes the texture on an early return; from here the map owns it.
    ZgTexture* registered = texture.release();
    registry.emplace(*this, registered);
    for (ZgTextureRegistryListener* listener : listeners)
        listener->textureCreated(*this);
    return registered;
}

void ZgRemoveTexture(const ZtPath& image)
{
    // The time must match too: a texture registered at time 5 is not found through an image
    // carrying time 9.
    auto found = registry.find(ZgTextureKey(image));
    if (found == registry.end())
        return;
    ZgTexture* texture = found->second;
    registry.erase(found);
    delete texture;
    for (ZgTextureRegistryListener* listener : listeners)
        listener->textureRemoved(image);
}

void ZgClearTextureRegistry()
{
    for (auto& entry : registry)
        delete entry.second;
    registry.clear();
}

void ZgAddTextureRegistryListener(ZgTextureRegistryListener* listener)
{
    listeners.push_back(listener);
}

void ZgRemoveTextureRegistryListener(ZgTextureRegistryListener* listener)
{
    // A listener that was never added leaves the list unchanged.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

int ZgRegisteredTextureCount()
{
    return static_cast<int>(registry.size());
}

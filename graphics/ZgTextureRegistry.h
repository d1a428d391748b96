// The process-wide texture registry: every texture is obtained through a key of its image
// file (and optional alpha-override file), each with the modification time it had when
// the key was built, so that materials naming one file share one texture and a file
// changed on disk gets a texture of its own. The registry owns the textures; only
// ZgRemoveTexture and ZgClearTextureRegistry delete them. Use it from the thread that
// owns the OpenGL context (deleting a texture releases its OpenGL name).
#ifndef ZGTEXTUREREGISTRY_H
#define ZGTEXTUREREGISTRY_H

#include "ZtFile.h"

class ZgTexture;

class ZgTextureKey
{
public:
    // The path's environment references expanded, its modification time taken (0 when it
    // cannot be opened); no alpha-override image (a null path, time 0).
    explicit ZgTextureKey(const char* path);
    ZgTextureKey(const char* path, const char* alphaPath);
    // A key of the path and time as they stand, without an alpha-override image.
    explicit ZgTextureKey(const ZtPath& image);
    ~ZgTextureKey();

    // The registered texture (any listener is told textureFound; the type is not
    // compared), else a new one of the type (0 two-dimensional, 1 sphere, 2 cube), loaded
    // from the key's paths and registered. Null after an error in the global chain; a
    // load that fails is deleted and not registered, so the next request tries again.
    ZgTexture* findOrCreateTexture(int type) const;

    bool operator<(const ZgTextureKey& other) const;

    const ZtPath& image() const { return image_; }
    const ZtPath& alphaImage() const { return alphaImage_; }

private:
    ZtPath image_;
    ZtPath alphaImage_;
};

// Told of every registry event; the registry neither owns nor deletes listeners.
class ZgTextureRegistryListener
{
public:
    virtual ~ZgTextureRegistryListener() {}
    virtual void textureCreated(const ZgTextureKey& key) = 0;
    virtual void textureFound(const ZgTextureKey& key) = 0;
    virtual void textureRemoved(const ZtPath& image) = 0;
};

// Forgets and deletes the texture of (image, no alpha-override image), then tells the
// listeners; nothing when none is registered.
void ZgRemoveTexture(const ZtPath& image);
// Deletes every registered texture in key order and empties the registry (no listener
// is told).
void ZgClearTextureRegistry();
// Appends a listener (duplicates allowed); removal takes out every occurrence.
void ZgAddTextureRegistryListener(ZgTextureRegistryListener* listener);
void ZgRemoveTextureRegistryListener(ZgTextureRegistryListener* listener);
// The number of registered textures.
int ZgRegisteredTextureCount();

#endif

/*
 * Loads shared libraries that decode image files and routes each question about a file to the
 * first one that claims it. A manager query scans the plug-in directory if that is still to be
 * done, asks the loaded plug-ins in turn, then calls the claimant's entry points through its
 * wrapper object. Failures travel as messages on the caller's status chain; for pixels, sizes and
 * times that chain is what separates a failed claimant from an unclaimed file. The facades at the
 * end fall back to the file system when nothing claims the path.
 */
#include "ZgImageReaderPlugin.h"

#include <dlfcn.h>

#include "ZtDirectory.h"
#include "ZtFile.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

const char* const ReleaseName = "orvan_release_image_reader_plugin";

// The symbol's address, or null when the library lacks it (dlerror tells).
void* lookUp(void* library, const char* name)
{
    // Clears any error left by an earlier dl call, so the test after dlsym sees only this lookup's
    // outcome. A null address alone would not prove failure, since a symbol may legally have that
    // value.
    dlerror();
    void* symbol = dlsym(library, name);
    if (dlerror() != nullptr)
        return nullptr;
    return symbol;
}

template <class F>
bool lookUp(void* library, const char* name, F& entry)
{
    // dlsym yields an object pointer, hence the cast to the entry's function type. The caller must
    // name the right type, as nothing here can check it; a null address counts as missing.
    entry = reinterpret_cast<F>(lookUp(library, name));
    return entry != nullptr;
}

// As above; a missing symbol's name goes to missing.
template <class F>
bool lookUp(void* library, const char* name, F& entry, const char*& missing)
{
    if (lookUp(library, name, entry))
        return true;
    missing = name;
    return false;
}

void recordLoadFailure(ZtStatusChain& chain, const ZtStr& path)
{
    chain.error("Error loading image reading plugin: %s", path.chars());
}

// Built before the entry point runs, destroyed at exit (releasing every plug-in).
ZgImageReaderPluginManager theManager;

}  // namespace

// ---------------------------------------------------------------------------------------
// One plug-in

ZgImageReaderPlugin::ZgImageReaderPlugin(void* library, const ZtStr& path)
    : library_(library),
      path_(path),
      isSupported_(nullptr),
      checkReadAccess_(nullptr),
      openImage_(nullptr),
      timestamp_(nullptr),
      width_(nullptr),
      height_(nullptr),
      fill_(nullptr),
      close_(nullptr),
      release_(nullptr),
      errorMessage_(nullptr)
{
}

ZgImageReaderPlugin::~ZgImageReaderPlugin()
{
    // The release code lives inside the library, so it has to run before dlclose unmaps it.
    // release_ is still null for an object abandoned halfway through load, which then only closes
    // the library.
    if (release_)
        release_();
    if (library_)
        dlclose(library_);
}

std::unique_ptr<ZgImageReaderPlugin> ZgImageReaderPlugin::open(const ZtStr& path, ZtStatusChain& chain)
{
    ZtStatusMark mark(chain);
    std::unique_ptr<ZgImageReaderPlugin> plugin = load(path, chain);
    // Only the newest message is downgraded. An unreadable file, for example, records two errors:
    // "No read permission." stays an error and the "Error loading plugin" after it becomes a
    // warning. That is enough for callers, which test lastIsError. The mark keeps a message older
    // than this load from being changed.
    if (mark.failed() && chain.lastIsError())
        chain.latest()->setWarning();
    return plugin;
}

std::unique_ptr<ZgImageReaderPlugin> ZgImageReaderPlugin::load(const ZtStr& path, ZtStatusChain& chain)
{
    if (!ZtIsReadable(path.chars())) {
        chain.error("No read permission.");
        chain.error("Error loading plugin: %s", path.chars());
        return nullptr;
    }

    // Same pattern as in lookUp: a stale error must not be taken for a failure of this dlopen.
    dlerror();
    void* library = dlopen(path.chars(), RTLD_LAZY);
    if (dlerror() != nullptr || library == nullptr) {
        if (library)
            dlclose(library);
        return nullptr;
    }

    ZgPluginInitFunc init = nullptr;
    // The init entry is what identifies a plug-in. A library without it is closed and passed over
    // with nothing recorded, whereas the failures after this point leave messages.
    if (!lookUp(library, "orvan_init_image_reader_plugin", init)) {
        dlclose(library);
        return nullptr;
    }
    ZgPluginReleaseFunc release = nullptr;
    if (!lookUp(library, ReleaseName, release)) {
        chain.error("Plugin does not contain the function: %s.", ReleaseName);
        recordLoadFailure(chain, path);
        dlclose(library);
        return nullptr;
    }
    // A failed init means release must not be called, so the library is just closed.
    if (init() == 0) {
        chain.error("Failure status received from orvan_init_image_reader_plugin.");
        recordLoadFailure(chain, path);
        dlclose(library);
        return nullptr;
    }

    // From here the object owns the library, and returning null closes it through the destructor.
    // The earlier exits have to call dlclose themselves.
    std::unique_ptr<ZgImageReaderPlugin> plugin(new ZgImageReaderPlugin(library, path));
    ZgImageReaderPlugin& p = *plugin;
    const char* missing = nullptr;
    // The && chain stops at the first entry that is not found, so missing names exactly that one.
    const bool complete =
        lookUp(library, "orvan_image_reader_image_is_supported", p.isSupported_, missing) &&
        lookUp(library, "orvan_image_reader_check_image_read_access", p.checkReadAccess_, missing) &&
        lookUp(library, "orvan_image_reader_open_image", p.openImage_, missing) &&
        lookUp(library, "orvan_image_reader_get_image_timestamp", p.timestamp_, missing) &&
        lookUp(library, "orvan_image_reader_get_image_width", p.width_, missing) &&
        lookUp(library, "orvan_image_reader_get_image_height", p.height_, missing) &&
        lookUp(library, "orvan_image_reader_fill_image_pixel_buffer", p.fill_, missing) &&
        lookUp(library, "orvan_image_reader_close_image", p.close_, missing) &&
        lookUp(library, "orvan_image_reader_get_error_message", p.errorMessage_, missing);
    if (!complete) {
        chain.error("Plugin does not contain the function: %s.", missing);
        recordLoadFailure(chain, path);
        // Its init succeeded: it is released before its library is closed.
        release();
        return nullptr;
    }
    // Set last, so that the incomplete case above, which calls release by hand, does not release a
    // second time in the destructor.
    p.release_ = release;
    return plugin;
}

// This and the following wrappers call their entry without a null test, because load hands out a
// plug-in only when all of the entries were found.
bool ZgImageReaderPlugin::isSupported(const ZtStr& path) const
{
    return isSupported_(path.chars()) != 0;
}

bool ZgImageReaderPlugin::checkReadAccess(const ZtStr& path) const
{
    return checkReadAccess_(path.chars()) != 0;
}

int ZgImageReaderPlugin::openImage(const ZtStr& path) const
{
    return openImage_(path.chars());
}

int64_t ZgImageReaderPlugin::timestamp(const ZtStr& path) const
{
    return timestamp_(path.chars());
}

int ZgImageReaderPlugin::width(int handle) const
{
    return width_(handle);
}

int ZgImageReaderPlugin::height(int handle) const
{
    return height_(handle);
}

bool ZgImageReaderPlugin::fill(int handle, uint32_t* buffer, int64_t count) const
{
    return fill_(handle, buffer, count) != 0;
}

void ZgImageReaderPlugin::closeImage(int handle) const
{
    close_(handle);
}

ZtStr ZgImageReaderPlugin::errorMessage() const
{
    const char* text = errorMessage_();
    return ZtStr(text ? text : "");
}

// Accepts the null plug-in that the manager's openImage returns for an unclaimed file, so the
// caller can close without testing.
void ZgCloseImage(const ZgImageReaderPlugin* plugin, int handle)
{
    if (plugin)
        plugin->closeImage(handle);
}

// ---------------------------------------------------------------------------------------
// The manager

ZgImageReaderPluginManager& ZgImageReaderPluginManager::instance()
{
    return theManager;
}

ZgImageReaderPluginManager::ZgImageReaderPluginManager() : scanned_(false) {}

ZgImageReaderPluginManager::~ZgImageReaderPluginManager()
{
    unloadAll();
}

void ZgImageReaderPluginManager::scan(ZtStatusChain& chain)
{
    ZtStr directory = ZtPluginDirectory();
    // A null directory leaves scanned_ false, so a later query tries again once a directory is
    // known.
    if (directory.isNull() || scanned_)
        return;
    if (ZtIsDirectory(directory.chars(), true)) {
        // The order of this list becomes the load order, which decides who wins when two plug-ins
        // claim the same file.
        ZtDArray<ZtStr> names = ZtListDirectory(directory.chars(), 0, 0, "*.so");
        for (int i = 0; i < names.count(); ++i) {
            std::unique_ptr<ZgImageReaderPlugin> plugin =
                ZgImageReaderPlugin::open(ZtJoinPath(directory, names[i]), chain);
            // A library that failed to load is dropped and not tried again until unloadAll resets
            // the scan.
            if (plugin)
                plugins_.push_back(std::move(plugin));
        }
    }
    scanned_ = true;
}

ZgImageReaderPlugin* ZgImageReaderPluginManager::findPlugin(const ZtStr& path) const
{
    for (const std::unique_ptr<ZgImageReaderPlugin>& plugin : plugins_)
        if (plugin->isSupported(path))
            return plugin.get();
    return nullptr;
}

ZgImageReaderPlugin* ZgImageReaderPluginManager::claimant(const ZtStr& path, ZtStatusChain& chain)
{
    scan(chain);
    return findPlugin(path);
}

// Output sizes are written only on success, and the handle is closed on every path after a
// successful open.
uint32_t* ZgImageReaderPluginManager::readImage(const ZtStr& path, int& width, int& height,
                                                ZgPixelBufferAllocator allocator, void* context,
                                                ZtStatusChain& chain)
{
    ZgImageReaderPlugin* plugin = claimant(path, chain);
    if (!plugin)
        return nullptr;
    int handle = plugin->openImage(path);
    if (handle < 0) {
        chain.error(plugin->errorMessage());
        return nullptr;
    }

    int w = plugin->width(handle);
    // The height is not asked for once the width has failed, so the message fetched below still
    // belongs to the width call.
    int h = w > 0 ? plugin->height(handle) : 0;
    uint32_t* buffer = nullptr;
    bool filled = false;
    if (w > 0 && h > 0) {
        // Widened before multiplying: 70000 x 70000 is 4,900,000,000, too large for a 32-bit int.
        // The limit is inclusive, so 16384 x 16384, exactly 1 << 28, is still allocated.
        int64_t count = int64_t(w) * h;
        if (count <= ZgMaxPluginImagePixels)
            buffer = allocator(count, context);
        // Reached both for an image above the limit and for an allocator that returned null.
        // Either way there is no buffer to give back.
        if (!buffer) {
            chain.error("Unable to read values from image file.");
            plugin->closeImage(handle);
            return nullptr;
        }
        filled = plugin->fill(handle, buffer, count);
    }
    if (filled) {
        width = w;
        height = h;
        plugin->closeImage(handle);
        return buffer;
    }
    // Covers bad sizes and a failed fill. The text is fetched before closeImage, since the plug-in
    // keeps only its last failure and closing could replace it.
    chain.error(plugin->errorMessage());
    plugin->closeImage(handle);
    if (buffer)
        allocator(0, context);
    return nullptr;
}

// The return value says whether a plug-in claimed the file, and readable carries its verdict. A
// refusal therefore returns true with readable false, which stops the facade from trying the file
// system.
bool ZgImageReaderPluginManager::checkReadAccess(const ZtStr& path, bool& readable, ZtStatusChain& chain)
{
    readable = false;
    ZgImageReaderPlugin* plugin = claimant(path, chain);
    if (!plugin)
        return false;
    if (plugin->checkReadAccess(path)) {
        readable = true;
    } else {
        chain.error(plugin->errorMessage());
        chain.error("Unable to open \"%s\".", path.chars());
    }
    return true;
}

bool ZgImageReaderPluginManager::imageTimestamp(const ZtStr& path, int64_t& time, ZtStatusChain& chain)
{
    ZgImageReaderPlugin* plugin = claimant(path, chain);
    if (!plugin)
        return false;
    // 0 is the entry's failure value; time is left untouched then.
    int64_t t = plugin->timestamp(path);
    if (t == 0) {
        chain.error(plugin->errorMessage());
        return false;
    }
    time = t;
    return true;
}

bool ZgImageReaderPluginManager::imageSize(const ZtStr& path, int& width, int& height, ZtStatusChain& chain)
{
    ZgImageReaderPlugin* plugin = claimant(path, chain);
    if (!plugin)
        return false;
    int handle = plugin->openImage(path);
    if (handle < 0) {
        chain.error(plugin->errorMessage());
        return false;
    }
    int w = plugin->width(handle);
    int h = w > 0 ? plugin->height(handle) : 0;
    bool known = w > 0 && h > 0;
    if (known) {
        width = w;
        height = h;
    } else {
        // Recorded before the close below, for the same reason as in readImage.
        chain.error(plugin->errorMessage());
    }
    plugin->closeImage(handle);
    return known;
}

std::pair<ZgImageReaderPlugin*, int> ZgImageReaderPluginManager::openImage(const ZtStr& path,
                                                                          ZtStatusChain& chain)
{
    ZgImageReaderPlugin* plugin = claimant(path, chain);
    if (!plugin)
        return std::make_pair(static_cast<ZgImageReaderPlugin*>(nullptr), -1);
    // The handle is passed on untested, and a failed open records nothing here; a negative handle
    // is the sign of it.
    return std::make_pair(plugin, plugin->openImage(path));
}

void ZgImageReaderPluginManager::unloadAll()
{
    // Resetting front to back guarantees release in load order, an order vector::clear does not
    // promise. Plug-in pointers obtained earlier dangle afterwards, and the next query loads
    // everything anew.
    for (std::unique_ptr<ZgImageReaderPlugin>& plugin : plugins_)
        plugin.reset();
    plugins_.clear();
    scanned_ = false;
}

// ---------------------------------------------------------------------------------------
// Facades

bool ZgCheckImageReadable(const char* path, ZtStatusChain& chain)
{
    bool readable = false;
    if (ZgImageReaderPluginManager::instance().checkReadAccess(ZtStr(path), readable, chain))
        return readable;
    // An error newest on the chain, the scan's or one left before, answers unreadable.
    if (chain.lastIsError())
        return false;
    return ZtCheckRegularFile(path, chain);
}

int64_t ZgImageTimestamp(const char* path)
{
    // A private chain, so an error already on the caller's or the global chain cannot be mistaken
    // for a plug-in failure. Load failures met during the scan end as warnings and so do not block
    // the fallback to the file's own time.
    ZtStatusChain chain;
    int64_t time = 0;
    if (ZgImageReaderPluginManager::instance().imageTimestamp(ZtStr(path), time, chain))
        return time;
    if (chain.lastIsError()) {
        chain.report();
        return 0;
    }
    return ZtFileModificationTime(path, false);
}

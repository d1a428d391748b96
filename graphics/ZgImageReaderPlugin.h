// Image-reader plug-ins: one loaded library each, and the process-wide manager that finds
// them in the plug-in directory (ZtPluginDirectory), loads them once and asks the first
// one that claims a file to answer for it. The facades serve the texture loads.
#ifndef ZGIMAGEREADERPLUGIN_H
#define ZGIMAGEREADERPLUGIN_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ZgImageReaderPluginInterface.h"
#include "ZtStr.h"

class ZtStatusChain;

// Hands out a buffer of count 32-bit words for a plug-in to fill, or null (count 0 frees
// what an earlier call handed out). The context is the caller's.
typedef uint32_t* (*ZgPixelBufferAllocator)(int64_t count, void* context);

// The largest image, in pixels, whose buffer a plug-in is asked to fill.
constexpr int64_t ZgMaxPluginImagePixels = int64_t(1) << 28;

// One loaded plug-in library; owned by the manager. The destructor calls the release
// entry (once loading succeeded) and closes the library.
class ZgImageReaderPlugin
{
public:
    // Loads one library; null when it is no usable plug-in. Failures of a library that is
    // a plug-in are recorded in the chain; the newest one this load recorded is then
    // turned into a warning, so a broken plug-in never fails the query that loaded it.
    static std::unique_ptr<ZgImageReaderPlugin> open(const ZtStr& path, ZtStatusChain& chain);
    ~ZgImageReaderPlugin();

    ZgImageReaderPlugin(const ZgImageReaderPlugin&) = delete;
    ZgImageReaderPlugin& operator=(const ZgImageReaderPlugin&) = delete;

    const ZtStr& path() const { return path_; }

    bool isSupported(const ZtStr& path) const;
    bool checkReadAccess(const ZtStr& path) const;
    int openImage(const ZtStr& path) const;       // negative on failure
    int64_t timestamp(const ZtStr& path) const;   // 0 on failure
    int width(int handle) const;
    int height(int handle) const;
    bool fill(int handle, uint32_t* buffer, int64_t count) const;
    void closeImage(int handle) const;
    // The plug-in's last failure as text ("" when it gives none).
    ZtStr errorMessage() const;

private:
    ZgImageReaderPlugin(void* library, const ZtStr& path);
    static std::unique_ptr<ZgImageReaderPlugin> load(const ZtStr& path, ZtStatusChain& chain);

    void* library_;
    ZtStr path_;
    ZgPluginPathFunc isSupported_;
    ZgPluginPathFunc checkReadAccess_;
    ZgPluginPathFunc openImage_;
    ZgPluginTimestampFunc timestamp_;
    ZgPluginSizeFunc width_;
    ZgPluginSizeFunc height_;
    ZgPluginFillFunc fill_;
    ZgPluginCloseFunc close_;
    ZgPluginReleaseFunc release_;   // set only once loading succeeded
    ZgPluginMessageFunc errorMessage_;
};

// close-image on the handle when the plug-in is not null.
void ZgCloseImage(const ZgImageReaderPlugin* plugin, int handle);

// The plug-ins of the plug-in directory, loaded at the first query and kept until
// unloadAll or the end of the process. Every query scans first (with the chain it is
// given), then asks the first plug-in, in load order, that claims the path.
class ZgImageReaderPluginManager
{
public:
    static ZgImageReaderPluginManager& instance();

    ZgImageReaderPluginManager();
    ~ZgImageReaderPluginManager();   // unloadAll
    ZgImageReaderPluginManager(const ZgImageReaderPluginManager&) = delete;
    ZgImageReaderPluginManager& operator=(const ZgImageReaderPluginManager&) = delete;

    // Loads the "*.so" files of the plug-in directory, once; a missing directory counts
    // as scanned too. Nothing happens while the directory is null.
    void scan(ZtStatusChain& chain);
    ZgImageReaderPlugin* findPlugin(const ZtStr& path) const;

    // The claiming plug-in's pixels in a buffer from the allocator (see the interface
    // header for the layout), the sizes stored; null when no plug-in claims the file
    // (nothing recorded) or the claimant failed (its message recorded as an error).
    // Images above ZgMaxPluginImagePixels are refused with
    // "Unable to read values from image file." before anything is allocated.
    uint32_t* readImage(const ZtStr& path, int& width, int& height,
                        ZgPixelBufferAllocator allocator, void* context, ZtStatusChain& chain);
    // False when no plug-in claims the file (readable then false); true with the
    // claimant's answer otherwise (a refusal records its message and the open message).
    bool checkReadAccess(const ZtStr& path, bool& readable, ZtStatusChain& chain);
    // True with the claimant's time; false when none claims the file or it failed.
    bool imageTimestamp(const ZtStr& path, int64_t& time, ZtStatusChain& chain);
    // True with both sizes above 0 stored; false when none claims the file or it failed.
    bool imageSize(const ZtStr& path, int& width, int& height, ZtStatusChain& chain);
    // The claimant and its open handle, or (null, -1); the caller closes the handle
    // (ZgCloseImage).
    std::pair<ZgImageReaderPlugin*, int> openImage(const ZtStr& path, ZtStatusChain& chain);

    // Releases and closes every plug-in in load order and forgets the scan.
    void unloadAll();

    bool isScanned() const { return scanned_; }
    int pluginCount() const { return static_cast<int>(plugins_.size()); }
    ZgImageReaderPlugin* plugin(int i) const { return plugins_[static_cast<size_t>(i)].get(); }

private:
    ZgImageReaderPlugin* claimant(const ZtStr& path, ZtStatusChain& chain);

    bool scanned_;
    std::vector<std::unique_ptr<ZgImageReaderPlugin>> plugins_;
};

// Whether a texture file can be read: the claiming plug-in's answer; without one, false
// when the chain's newest message is an error (nothing is added), else ZtCheckRegularFile
// (a readable regular file, tested without waiting on anything else).
bool ZgCheckImageReadable(const char* path, ZtStatusChain& chain);
// The file's modification time in seconds: the claiming plug-in's answer; 0 when it
// failed (its messages are reported to standard error); without a claimant the file's
// own time (0 when it cannot be opened).
int64_t ZgImageTimestamp(const char* path);

#endif

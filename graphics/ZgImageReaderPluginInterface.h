/* The interface an image-reader plug-in exports: a shared library (a file ending in ".so"
 * in the plug-in directory) built against this header and loaded at run time. Every
 * entry point below is required and has C linkage.
 *
 * Call order: init once after loading; per file image_is_supported, then one of
 * check_image_read_access, get_image_timestamp, or open_image followed by get_image_width,
 * get_image_height, fill_image_pixel_buffer and always close_image; release once before
 * the library is closed (only after init succeeded). get_error_message gives the text of
 * the last failure.
 *
 * Pixels: width * height 32-bit words, the first row being the image's bottom row; each
 * word's bytes in memory order are alpha, blue, green, red (8 bits each). */
#ifndef ZGIMAGEREADERPLUGININTERFACE_H
#define ZGIMAGEREADERPLUGININTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Nonzero when ready, 0 on failure (the library is then closed without release). */
int orvan_init_image_reader_plugin(void);
void orvan_release_image_reader_plugin(void);
/* Nonzero when this plug-in reads the file. */
int orvan_image_reader_image_is_supported(const char* path);
/* Nonzero when the file can be read. */
int orvan_image_reader_check_image_read_access(const char* path);
/* An image handle, 0 or more; negative on failure. */
int orvan_image_reader_open_image(const char* path);
/* Modification time in seconds; 0 on failure. */
int64_t orvan_image_reader_get_image_timestamp(const char* path);
/* Sizes in pixels; 0 or less on failure. */
int orvan_image_reader_get_image_width(int handle);
int orvan_image_reader_get_image_height(int handle);
/* Fills count words (width * height); nonzero when filled. */
int orvan_image_reader_fill_image_pixel_buffer(int handle, uint32_t* buffer, int64_t count);
void orvan_image_reader_close_image(int handle);
/* The last failure's text; may be null. */
const char* orvan_image_reader_get_error_message(void);

typedef int (*ZgPluginInitFunc)(void);
typedef void (*ZgPluginReleaseFunc)(void);
typedef int (*ZgPluginPathFunc)(const char* path);
typedef int64_t (*ZgPluginTimestampFunc)(const char* path);
typedef int (*ZgPluginSizeFunc)(int handle);
typedef int (*ZgPluginFillFunc)(int handle, uint32_t* buffer, int64_t count);
typedef void (*ZgPluginCloseFunc)(int handle);
typedef const char* (*ZgPluginMessageFunc)(void);

#ifdef __cplusplus
}
#endif

#endif

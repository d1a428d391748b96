/* A test image-reader plug-in. It claims files ending in ".tplug" and logs every call as
 * "<library file> <entry>" lines to the file named by ZG_TEST_PLUGIN_LOG.
 *
 * Built in variants: ZG_TEST_NO_CLOSE leaves out the close-image entry, ZG_TEST_INIT_FAILS
 * makes init answer 0. What an image gives depends on its name: "w0" width 0, "h0" height
 * 0, "huge" 65536 x 65536, "fillfail" a failed fill, "nullmsg" a null error message, a
 * missing file an open failure; otherwise 3 x 2 pixels (see fill). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ZgImageReaderPluginInterface.h"

static const char* lastMessage = NULL;
static char openPath[4096];

static const char* libraryName(void)
{
    Dl_info info;
    if (dladdr((void*)&libraryName, &info) == 0 || info.dli_fname == NULL)
        return "?";
    const char* slash = strrchr(info.dli_fname, '/');
    return slash ? slash + 1 : info.dli_fname;
}

static void logCall(const char* entry)
{
    const char* log = getenv("ZG_TEST_PLUGIN_LOG");
    if (log == NULL)
        return;
    FILE* file = fopen(log, "a");
    if (file == NULL)
        return;
    fprintf(file, "%s %s\n", libraryName(), entry);
    fclose(file);
}

static int named(const char* word)
{
    const char* slash = strrchr(openPath, '/');
    return strstr(slash ? slash + 1 : openPath, word) != NULL;
}

static void fail(const char* message)
{
    lastMessage = named("nullmsg") ? NULL : message;
}

int orvan_init_image_reader_plugin(void)
{
    logCall("init");
#ifdef ZG_TEST_INIT_FAILS
    return 0;
#else
    return 1;
#endif
}

void orvan_release_image_reader_plugin(void)
{
    logCall("release");
}

int orvan_image_reader_image_is_supported(const char* path)
{
    size_t n = strlen(path);
    logCall("is_supported");
    return n >= 6 && strcmp(path + n - 6, ".tplug") == 0;
}

int orvan_image_reader_check_image_read_access(const char* path)
{
    FILE* file = fopen(path, "rb");
    logCall("check_read_access");
    if (file == NULL) {
        lastMessage = "test plug-in: no access";
        return 0;
    }
    fclose(file);
    return 1;
}

int orvan_image_reader_open_image(const char* path)
{
    FILE* file = fopen(path, "rb");
    logCall("open");
    snprintf(openPath, sizeof openPath, "%s", path);
    if (file == NULL) {
        fail("test plug-in: cannot open");
        return -1;
    }
    fclose(file);
    return 7;
}

int64_t orvan_image_reader_get_image_timestamp(const char* path)
{
    FILE* file = fopen(path, "rb");
    logCall("timestamp");
    if (file == NULL) {
        lastMessage = "test plug-in: no time";
        return 0;
    }
    fclose(file);
    return 1234567;
}

int orvan_image_reader_get_image_width(int handle)
{
    logCall("width");
    if (handle != 7 || named("w0")) {
        fail("test plug-in: no width");
        return 0;
    }
    return named("huge") ? 65536 : 3;
}

int orvan_image_reader_get_image_height(int handle)
{
    logCall("height");
    if (handle != 7 || named("h0")) {
        fail("test plug-in: no height");
        return 0;
    }
    return named("huge") ? 65536 : 2;
}

/* Word i (bottom row first) holds the bytes alpha, blue, green, red =
 * (i == 4 ? 128 : 255), 30 + i, 20 + i, 10 + i. */
int orvan_image_reader_fill_image_pixel_buffer(int handle, uint32_t* buffer, int64_t count)
{
    logCall("fill");
    if (handle != 7 || named("fillfail") || count != 6) {
        fail("test plug-in: fill failed");
        return 0;
    }
    for (int64_t i = 0; i < count; ++i) {
        unsigned char* bytes = (unsigned char*)(buffer + i);
        bytes[0] = (unsigned char)(i == 4 ? 128 : 255);
        bytes[1] = (unsigned char)(30 + i);
        bytes[2] = (unsigned char)(20 + i);
        bytes[3] = (unsigned char)(10 + i);
    }
    return 1;
}

#ifndef ZG_TEST_NO_CLOSE
void orvan_image_reader_close_image(int handle)
{
    logCall("close");
}
#endif

const char* orvan_image_reader_get_error_message(void)
{
    logCall("error_message");
    return lastMessage;
}

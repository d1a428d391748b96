// Fuzz target of the graphic-model-file reader: a model file in either form read from
// memory into a drawable model, which must then be valid and write itself without a crash.
//
// The file's INCLUDE and texture names are paths the reader opens. So that no input reaches
// a file outside the run (a device, a pipe, a file of the machine), inputs with a path
// separator other than the '/' between two digits of a textured index pair, or with a '$'
// (an environment reference), are skipped; the remaining INCLUDE and texture names of the
// keyword form resolve inside an empty scratch directory, those of the record form are
// plain names of the working directory.
#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtCharClass.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"
#include "fuzz_support.h"

namespace {

std::string directory;

void removeScratch() { rmdir(directory.c_str()); }

const std::string& scratchDirectory()
{
    if (directory.empty()) {
        directory = fuzzScratchDirectory("graphic_model_fuzzer");
        atexit(removeScratch);
        ZtSetPluginDirectory(ZtStr((directory + "/no-plugins").c_str()));
        setenv("MAGICK_THREAD_LIMIT", "1", 1);
    }
    return directory;
}

bool namesOnlyScratchFiles(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '$' || c == '\\' || c == '~')
            return false;
        if (c != '/')
            continue;
        const bool digitBefore = i > 0 && ZtIsDigitByte(static_cast<unsigned char>(text[i - 1]));
        const bool digitAfter = i + 1 < text.size() && ZtIsDigitByte(static_cast<unsigned char>(text[i + 1]));
        if (!digitBefore || !digitAfter)
            return false;
    }
    return true;
}

bool plainKeywordText(const std::string& text)
{
    if (text.find("\nv2.00\n") == std::string::npos)
        return false;
    for (char c : text)
        if (!(c == '\n' || c == '\t' || (c >= ' ' && c <= '~')))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzzText(data, size);
    if (!namesOnlyScratchFiles(text))
        return 0;
    const std::string& dir = scratchDirectory();
    FuzzStatusScope scope;
    ZagModel model;
    {
        std::istringstream in(text);
        model.read(in, ZtStr(dir.c_str()));
    }
    fuzzCheck(model.isValid(), "the model is not valid");
    fuzzCheck(model.materialsValid(), "a material is not valid");
    // Every body reaches the reference body through parents that list it; nothing loops.
    for (int i = 1; i < model.bodies.count(); ++i) {
        const ZagBody* b = model.bodies[i];
        if (!b)
            continue;
        fuzzCheck(b->checkWord.isValid() && b->id() == i, "a body is not valid or not in its slot");
        const ZagBody* at = b;
        for (int steps = 0; at->id() != 0; ++steps) {
            const ZagBody* parent = at->parent();
            fuzzCheck(parent && steps < model.bodies.count(), "a parent chain breaks or loops");
            fuzzCheck(parent->hasChild(at->id()) && model.body(parent->id()) == parent, "a parent does not list its child");
            at = parent;
        }
        for (int v = 0; v < b->vertices.count(); ++v)
            fuzzCheck(b->vertices[v] && b->vertices[v]->effectsValid(), "a vertex is not valid");
    }
    int stored = 0;
    for (int i = 1; i < model.bodies.count(); ++i)
        stored += model.bodies[i] ? 1 : 0;
    fuzzCheck(model.bodyCount == stored, "bodyCount does not count the bodies");
    const bool loaded = !ZtLastStatusIsError();
    ZtGlobalStatus().clear();
    std::ostringstream out;
    model.write(out);
    if (!loaded || ZtLastStatusIsError() || !plainKeywordText(text))
        return 0;
    // A keyword-form file of plain text that reads without an error writes a file that
    // reads again to the same bodies. (The record form holds names that the keyword form
    // cannot carry, such as one holding a '{'.)
    ZagModel again;
    {
        std::istringstream in(out.str());
        again.read(in, ZtStr(dir.c_str()));
    }
    if (ZtLastStatusIsError())
        fuzzFail("the written model does not read again", out.str(), ZtStatusText(*ZtGlobalStatus().latest()).chars());
    fuzzCheck(again.bodyCount == model.bodyCount, "the written model reads to other bodies");
    return 0;
}

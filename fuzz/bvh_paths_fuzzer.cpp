// Differential fuzz target of the BVH reader and writer: the reader scans the stream's
// buffer in place and reads through the stream where a token runs past what the buffer
// holds; the writer builds its text itself for a stream of the default format. On any
// input, reading through the stream alone (a stream with another locale), from a string
// stream, from a buffer that shows a few bytes at a time and from one that holds nothing
// must give the same messages, values, stream state and position, and writing the read
// document through both writer paths the same text.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "DocumentDump.h"
#include "ZaBVHDocument.h"
#include "ZtStatus.h"
#include "fuzz_support.h"
#include "stream_buffers.h"

namespace {

struct Outcome : StreamReading
{
    ZaBVHDocument doc;
};

void readInto(Outcome& o, std::istream& in)
{
    ZtGlobalStatus().clear();
    o.doc.read(in);
    o.messages = messagesOf(ZtGlobalStatus());
    ZtGlobalStatus().clear();
    o.values = dump::dumpBVH(o.doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);

    Outcome reference;
    compareStreamReadings(text, seedOf(data, size), reference, readInto);
    compareWriterPaths([&](std::ostream& out) {
        ZtGlobalStatus().clear();
        reference.doc.write(out);
        std::string messages = messagesOf(ZtGlobalStatus());
        ZtGlobalStatus().clear();
        return messages;
    });
    return 0;
}

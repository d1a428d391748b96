// Differential fuzz target of the Wavefront OBJ reader and writer: the reader scans the
// stream's buffer in place for its common statements and reads through the stream where a
// line runs past what the buffer holds; the writer builds its text itself for a stream of
// the default format. On any input, reading through the stream alone (a stream with
// another locale), from a string stream, from a buffer that shows a few bytes at a time and
// from one that holds nothing must give the same messages, values, stream state and
// position (normals read and skipped), and writing the read document through both writer
// paths the same text.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "DocumentDump.h"
#include "ZaWFObject.h"
#include "ZtStatus.h"
#include "fuzz_support.h"
#include "stream_buffers.h"

namespace {

struct Outcome : StreamReading
{
    ZaWFObject doc;
};

void compareReads(const std::string& text, uint32_t seed, bool skipNormals)
{
    Outcome reference;
    compareStreamReadings(text, seed, reference, [skipNormals](Outcome& o, std::istream& in) {
        ZtStatusChain status;
        o.doc.read(in, status, skipNormals);
        o.messages = messagesOf(status) + messagesOf(ZtGlobalStatus());
        ZtGlobalStatus().clear();
        o.values = dump::dumpOBJ(o.doc);
    });
    if (!skipNormals)
        compareWriterPaths([&](std::ostream& out) {
            reference.doc.write(out);
            return std::string();
        });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    const uint32_t seed = seedOf(data, size);
    compareReads(text, seed, false);
    compareReads(text, seed ^ 0x5a5a5a5au, true);
    return 0;
}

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

struct Outcome
{
    std::string messages;
    std::string values;
    std::string state;
    size_t taken;
    ZaWFObject doc;
};

template <class Taken>
void readInto(Outcome& o, std::istream& in, bool skipNormals, Taken taken)
{
    ZtStatusChain status;
    o.doc.read(in, status, skipNormals);
    o.messages = messagesOf(status) + messagesOf(ZtGlobalStatus());
    ZtGlobalStatus().clear();
    o.values = dump::dumpOBJ(o.doc);
    o.state = stateOf(in);
    o.taken = taken();
}

void expectSame(const Outcome& expected, const Outcome& got, const char* what)
{
    fuzzCheckEqual(expected.messages, got.messages, what);
    fuzzCheckEqual(expected.values, got.values, what);
    fuzzCheckEqual(expected.state, got.state, what);
    fuzzCheckEqual(std::to_string(expected.taken), std::to_string(got.taken), what);
}

std::string written(const ZaWFObject& doc, bool streamOnly)
{
    std::ostringstream out;
    if (streamOnly)
        out.imbue(streamOnlyLocale());
    doc.write(out);
    return out.str();
}

void compareReads(const std::string& text, uint32_t seed, bool skipNormals)
{
    Outcome reference;
    std::istringstream plain(text);
    plain.imbue(streamOnlyLocale());
    readInto(reference, plain, skipNormals, [&] { return takenFrom(plain); });

    Outcome scanned;
    std::istringstream whole(text);
    readInto(scanned, whole, skipNormals, [&] { return takenFrom(whole); });
    expectSame(reference, scanned, "a string stream read otherwise");

    Outcome pieces;
    PieceBuffer pieceBuffer(text, seed);
    std::istream pieceStream(&pieceBuffer);
    readInto(pieces, pieceStream, skipNormals, [&] { return pieceBuffer.position(); });
    expectSame(reference, pieces, "a stream shown in pieces read otherwise");

    Outcome bytes;
    ByteBuffer byteBuffer(text);
    std::istream byteStream(&byteBuffer);
    readInto(bytes, byteStream, skipNormals, [&] { return byteBuffer.position(); });
    expectSame(reference, bytes, "a stream without a buffer read otherwise");

    if (!skipNormals)
        fuzzCheckEqual(written(reference.doc, true), written(reference.doc, false),
                       "the writer's two paths wrote otherwise");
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

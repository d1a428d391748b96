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

struct Outcome
{
    std::string messages;
    std::string values;
    std::string state;
    size_t taken;
    ZaBVHDocument doc;
};

template <class Taken>
void readInto(Outcome& o, std::istream& in, Taken taken)
{
    ZtGlobalStatus().clear();
    o.doc.read(in);
    o.messages = messagesOf(ZtGlobalStatus());
    ZtGlobalStatus().clear();
    o.values = dump::dumpBVH(o.doc);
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

std::string written(const ZaBVHDocument& doc, bool streamOnly)
{
    std::ostringstream out;
    if (streamOnly)
        out.imbue(streamOnlyLocale());
    ZtGlobalStatus().clear();
    doc.write(out);
    std::string text = messagesOf(ZtGlobalStatus()) + out.str();
    ZtGlobalStatus().clear();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);

    Outcome reference;
    std::istringstream plain(text);
    plain.imbue(streamOnlyLocale());
    readInto(reference, plain, [&] { return takenFrom(plain); });

    Outcome scanned;
    std::istringstream whole(text);
    readInto(scanned, whole, [&] { return takenFrom(whole); });
    expectSame(reference, scanned, "a string stream read otherwise");

    Outcome pieces;
    PieceBuffer pieceBuffer(text, seedOf(data, size));
    std::istream pieceStream(&pieceBuffer);
    readInto(pieces, pieceStream, [&] { return pieceBuffer.position(); });
    expectSame(reference, pieces, "a stream shown in pieces read otherwise");

    Outcome bytes;
    ByteBuffer byteBuffer(text);
    std::istream byteStream(&byteBuffer);
    readInto(bytes, byteStream, [&] { return byteBuffer.position(); });
    expectSame(reference, bytes, "a stream without a buffer read otherwise");

    fuzzCheckEqual(written(reference.doc, true), written(reference.doc, false),
                   "the writer's two paths wrote otherwise");
    return 0;
}

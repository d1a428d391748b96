// Fuzz target of the Wavefront OBJ reader, with the write fixpoint
// write(read(write(read(x)))) == write(read(x)). Whatever the reader keeps of a damaged file
// is written too, and the written text must read back without an error.
//
// Known exclusions, skipped on purpose:
// - a document without vertices, texture coordinates, normals or elements: the writer
//   writes no statement of the rest (groups alone, parameter-space vertices, curves and
//   surfaces), so the written text reads as empty, which is an error.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaWFObject.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

std::string writeText(const ZaWFObject& object)
{
    std::ostringstream out;
    object.write(out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    ZtStatusChain status;
    ZaWFObject first;
    {
        std::istringstream in(fuzzText(data, size));
        first.read(in, status, false);
    }
    if (first.vertices.empty() && first.textureCoords.empty() && first.normals.empty() &&
        first.elements.empty())
        return 0;
    std::string once = writeText(first);

    status.clear();
    ZaWFObject second;
    {
        std::istringstream in(once);
        second.read(in, status, false);
    }
    if (status.hasMessages())
        fuzzFail("the written file does not read back", once, status.latest()->message().chars());
    fuzzCheck(!ZtGlobalStatus().hasMessages(), "the reader wrote to the global chain");
    std::string twice = writeText(second);
    fuzzCheckEqual(once, twice, "write(read(x)) is not a fixpoint");
    return 0;
}

// Fuzz target of the HTR reader, all frames and first frames only. A file that reads
// without error is written; the text must read back without error into the same
// hierarchy, base positions and motions.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaHTRDocument.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

std::string shape(const ZaHTRDocument& doc)
{
    std::ostringstream out;
    out << doc.header.numSegments << " " << doc.header.numFrames << " h" << doc.hierarchy.count() << " b"
        << doc.basePositions.count();
    for (int i = 0; i < doc.segMotions.count(); ++i) {
        const ZaHTRSegMotion& m = doc.segMotions[i];
        int real = 0;
        for (int f = 0; f < m.frames.count(); ++f)
            real += m.frames[f].frame > 0;
        out << " [" << (m.name.isNull() ? "-" : m.name.chars()) << " " << real << "]";
    }
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    for (int maxFrames : {0, 1}) {
        ZtGlobalStatus().clear();
        ZtStatusMark mark;
        ZaHTRDocument doc;
        std::istringstream in(text);
        doc.read(in, maxFrames);
        if (mark.failed())
            continue;
        fuzzCheck(doc.segMotions.count() == doc.header.numSegments, "segment motions unlike NumSegments");
        std::ostringstream out;
        doc.write(out);
        fuzzCheck(!mark.failed(), "writing a document that read without error failed");
        ZaHTRDocument back;
        std::istringstream again(out.str());
        back.read(again, 0);
        if (mark.failed())
            fuzzFail("the written text does not read back", text, out.str());
        fuzzCheckEqual(shape(doc), shape(back), "the written text reads back differently");
    }
    return 0;
}

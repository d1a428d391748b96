// Fuzz target of the BVH reader. A file that reads without error is written; the text
// must read back without error into the same joints, channels and frames, and a failed
// read must leave the document as it was.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaBVHDocument.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

void shapeOf(const ZaBVHJoint& joint, std::ostringstream& out)
{
    out << "[" << joint.name.chars() << " " << joint.channels.count() << (joint.endSite ? " E" : "");
    for (int i = 0; i < joint.children.count(); ++i)
        shapeOf(joint.children[i], out);
    out << "]";
}

std::string shape(const ZaBVHDocument& doc)
{
    std::ostringstream out;
    for (int i = 0; i < doc.roots.count(); ++i)
        shapeOf(doc.roots[i], out);
    out << " frames " << doc.frames.count();
    for (int i = 0; i < doc.frames.count(); ++i)
        out << " " << doc.frames[i].values.count();
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    ZaBVHDocument doc;
    std::istringstream seed("HIERARCHY\nROOT a\n{\nOFFSET 0 0 0\nCHANNELS 1 Xrotation\n}\n"
                            "MOTION\nFrames: 1\nFrame Time: 0.5\n1\n");
    doc.read(seed);
    const std::string before = shape(doc);

    ZtStatusMark mark;
    std::istringstream in(text);
    doc.read(in);
    if (mark.failed()) {
        fuzzCheckEqual(before, shape(doc), "a failed read changed the document");
        return 0;
    }
    std::ostringstream out;
    doc.write(out);
    fuzzCheck(!mark.failed(), "writing a document that read without error failed");
    ZaBVHDocument back;
    std::istringstream again(out.str());
    back.read(again);
    if (mark.failed())
        fuzzFail("the written text does not read back", text, out.str());
    fuzzCheckEqual(shape(doc), shape(back), "the written text reads back differently");
    return 0;
}

// Fuzz target of the BVH conversions. A file that reads without error imports and exports
// without error into the same joints, channels and rows; when every number (offsets, end
// sites, values) is finite, the written export reads and imports again into the same mapping.
#include <stddef.h>
#include <stdint.h>

#include <cmath>
#include <sstream>
#include <string>

#include "ZaBVHConvert.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

void shapeOf(const ZaBVHJoint& joint, std::ostringstream& out, bool& finite)
{
    out << "[" << joint.channels.count();
    for (int i = 0; i < joint.channels.count(); ++i)
        out << " " << joint.channels[i];
    const ZtPoint points[2] = {joint.offset, joint.endSite ? *joint.endSite : ZtPoint(0, 0, 0)};
    for (const ZtPoint& p : points)
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    for (int i = 0; i < joint.children.count(); ++i)
        shapeOf(joint.children[i], out, finite);
    out << "]";
}

std::string shape(const ZaBVHDocument& doc, bool& finite)
{
    std::ostringstream out;
    for (int i = 0; i < doc.roots.count(); ++i)
        shapeOf(doc.roots[i], out, finite);
    out << " rows " << doc.frames.count();
    for (int f = 0; f < doc.frames.count(); ++f)
        for (int v = 0; v < doc.frames[f].values.count(); ++v)
            finite = finite && std::isfinite(doc.frames[f].values[v]);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    ZtStatusMark mark;
    ZaBVHDocument doc;
    std::istringstream in(text);
    doc.read(in);
    if (mark.failed())
        return 0;

    ZaModel model;
    ZaMapping mapping;
    ZaMotion motion;
    ZaImportBVH(model, mapping, motion, doc, true, 1.0f);
    fuzzCheck(!mark.failed(), "importing a document that read without error failed");
    ZaBVHDocument exported;
    ZaBuildBVHDocument(exported, model, mapping, motion, false, false, doc.frameTime, 1.0f, true, nullptr);
    fuzzCheck(!mark.failed(), "exporting an imported document failed");
    bool finite = true;
    const std::string before = shape(doc, finite);
    // Rows of a document without channels are empty, so rows without values match too.
    fuzzCheckEqual(before, shape(exported, finite), "the export differs in joints, channels or rows");
    if (!finite)
        return 0;

    std::ostringstream out;
    exported.write(out);
    ZaBVHDocument back;
    std::istringstream again(out.str());
    back.read(again);
    if (mark.failed())
        fuzzFail("the written export does not read back", text, out.str());
    ZaModel model2;
    ZaMapping mapping2;
    ZaMotion motion2;
    ZaImportBVH(model2, mapping2, motion2, back, true, 1.0f);
    fuzzCheck(!mark.failed(), "importing the written export failed");
    fuzzCheck(mapping2 == mapping, "the written export imports into another mapping");
    return 0;
}

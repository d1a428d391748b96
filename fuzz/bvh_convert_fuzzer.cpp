// Fuzz target of the BVH conversions. A file that reads without error imports and exports
// without error into the same joints, channels and rows. When every number (offsets, end
// sites, frame time, values) is finite, the written export reads back, and a second
// conversion of what was read gives the first again: the writer rounds to six decimals
// once, so the first and the second read-back agree exactly in joints, offsets, end sites
// (one at the origin is not exported), channels and frame time, and import into the same
// mapping. Their row values agree within that rounding and the float error of one import
// and export (degrees to radians and back, a position less its offset and plus it again).
#include <stddef.h>
#include <stdint.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ZaBVHConvert.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

void exact(std::ostringstream& out, float value)
{
    char text[32];
    std::snprintf(text, sizeof text, " %.9g", static_cast<double>(value));
    out << text;
}

void exact(std::ostringstream& out, const ZtPoint& p)
{
    exact(out, p.x);
    exact(out, p.y);
    exact(out, p.z);
}

// The joint's channels and children; with numbers, its offset and end site too.
void shapeOf(const ZaBVHJoint& joint, std::ostringstream& out, bool numbers, bool& finite)
{
    out << "[" << joint.channels.count();
    for (int i = 0; i < joint.channels.count(); ++i)
        out << " " << joint.channels[i];
    const ZtPoint points[2] = {joint.offset, joint.endSite ? *joint.endSite : ZtPoint(0, 0, 0)};
    for (const ZtPoint& p : points)
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    if (numbers) {
        out << " offset";
        exact(out, joint.offset);
        // The export leaves out an end site at the origin, which a rounded one may become.
        if (joint.endSite && !(*joint.endSite == ZtPoint(0, 0, 0))) {
            out << " end";
            exact(out, *joint.endSite);
        }
    }
    for (int i = 0; i < joint.children.count(); ++i)
        shapeOf(joint.children[i], out, numbers, finite);
    out << "]";
}

// Joints, channels and the row count; with numbers, offsets, end sites and the frame time
// as well, each exactly. finite turns false at a number that is not.
std::string shape(const ZaBVHDocument& doc, bool numbers, bool& finite)
{
    std::ostringstream out;
    for (int i = 0; i < doc.roots.count(); ++i)
        shapeOf(doc.roots[i], out, numbers, finite);
    out << " rows " << doc.frames.count();
    finite = finite && std::isfinite(doc.frameTime);
    if (numbers) {
        out << " time";
        exact(out, doc.frameTime);
    }
    for (int f = 0; f < doc.frames.count(); ++f)
        for (int v = 0; v < doc.frames[f].values.count(); ++v)
            finite = finite && std::isfinite(doc.frames[f].values[v]);
    return out.str();
}

// For each value of a row, in channel order, the size of the offset a conversion takes
// off and adds back: the joint's offset for a position channel, 0 for a rotation.
void offsetSizes(const ZaBVHJoint& joint, std::vector<float>& sizes)
{
    for (int i = 0; i < joint.channels.count(); ++i) {
        const int channel = joint.channels[i];
        sizes.push_back(channel <= ZaBVHJoint::Zposition ? std::fabs(joint.offset[channel]) : 0.0f);
    }
    for (int i = 0; i < joint.children.count(); ++i)
        offsetSizes(joint.children[i], sizes);
}

// The first row value of second that lies further from first's than one six-decimal
// rounding and the float error of a conversion allow, as a text; empty when none does.
// The documents have the same shape.
std::string rowDifference(const ZaBVHDocument& first, const ZaBVHDocument& second)
{
    std::vector<float> sizes;
    for (int i = 0; i < first.roots.count(); ++i)
        offsetSizes(first.roots[i], sizes);
    for (int f = 0; f < first.frames.count(); ++f) {
        const ZtDArray<float>& a = first.frames[f].values;
        const ZtDArray<float>& b = second.frames[f].values;
        for (int v = 0; v < a.count() && v < b.count(); ++v) {
            const float size = std::fabs(a[v]) + (v < static_cast<int>(sizes.size()) ? sizes[v] : 0.0f);
            const double allowed = 1e-6 + 4.0 * FLT_EPSILON * static_cast<double>(size);
            if (std::fabs(static_cast<double>(a[v]) - static_cast<double>(b[v])) > allowed) {
                std::ostringstream out;
                out << "row " << f << " value " << v << ":";
                exact(out, a[v]);
                out << " against";
                exact(out, b[v]);
                return out.str();
            }
        }
    }
    return std::string();
}

// One conversion: the document imported (positions with the offsets, scale 1) and the
// import exported again.
struct Conversion
{
    ZaModel model;
    ZaMapping mapping;
    ZaMotion motion;
    ZaBVHDocument exported;
};

std::unique_ptr<Conversion> convert(const ZaBVHDocument& doc, const char* importFailed, const char* exportFailed)
{
    ZtStatusMark mark;
    std::unique_ptr<Conversion> c(new Conversion);
    ZaImportBVH(c->model, c->mapping, c->motion, doc, true, 1.0f);
    fuzzCheck(!mark.failed(), importFailed);
    ZaBuildBVHDocument(c->exported, c->model, c->mapping, c->motion, false, false, doc.frameTime, 1.0f, true,
                       nullptr);
    fuzzCheck(!mark.failed(), exportFailed);
    return c;
}

std::string written(const ZaBVHDocument& doc)
{
    std::ostringstream out;
    doc.write(out);
    return out.str();
}

// The text read into doc; a failure stops the run with the input and the text.
void readBack(ZaBVHDocument& doc, const std::string& text, const std::string& input, const char* what)
{
    ZtStatusMark mark;
    std::istringstream in(text);
    doc.read(in);
    if (mark.failed())
        fuzzFail(what, input, text);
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

    const std::unique_ptr<Conversion> converted =
        convert(doc, "importing a document that read without error failed", "exporting an imported document failed");
    bool finite = true;
    const std::string before = shape(doc, false, finite);
    // Rows of a document without channels are empty, so rows without values match too.
    fuzzCheckEqual(before, shape(converted->exported, false, finite), "the export differs in joints, channels or rows");
    if (!finite)
        return 0;

    const std::string firstText = written(converted->exported);
    ZaBVHDocument first;
    readBack(first, firstText, text, "the written export does not read back");
    const std::unique_ptr<Conversion> again =
        convert(first, "importing the written export failed", "exporting the written export failed");
    // A value at the edge of the float range may overflow on this second conversion.
    shape(again->exported, false, finite);
    if (!finite)
        return 0;
    const std::string secondText = written(again->exported);
    ZaBVHDocument second;
    readBack(second, secondText, firstText, "the second written export does not read back");
    const std::unique_ptr<Conversion> third =
        convert(second, "importing the second written export failed", "exporting the second written export failed");

    fuzzCheckEqual(shape(first, true, finite), shape(second, true, finite),
                   "the second written export reads back into other joints, offsets, channels or rows than the first");
    fuzzCheck(third->mapping == again->mapping, "the second written export imports into another mapping than the first");
    const std::string difference = rowDifference(first, second);
    if (!difference.empty())
        fuzzFail("the second written export reads back into other row values than the first", firstText,
                 difference);
    return 0;
}

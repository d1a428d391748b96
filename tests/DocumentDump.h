// Every value of a read BVH, OBJ or MTL document as text (numbers as hexadecimal floating
// point, so that every bit shows), for comparing two readers: the identity check's
// rigsmith-readers and the fuzz targets that compare the readers' two paths.
#ifndef DOCUMENTDUMP_H
#define DOCUMENTDUMP_H

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ZaBVHDocument.h"
#include "ZaWFMaterialLibrary.h"
#include "ZaWFObject.h"

namespace dump {

// Values as hexadecimal floating point: every bit shows.
inline void number(std::string& out, double value)
{
    // Ample room: the longest finite double takes about 24 characters. A float argument widens to
    // double without loss, so 0.5f and 0.5 both typically give " 0x1p-1", while 0.0 and -0.0 stay
    // different. The decimal point follows the C locale, so two dumps compare only when made under
    // the same one.
    char text[64];
    std::snprintf(text, sizeof text, " %a", value);
    out += text;
}

inline void integer(std::string& out, long value)
{
    // Each value brings its own leading space, so callers write no separators.
    out += ' ';
    out += std::to_string(value);
}

inline void text(std::string& out, const ZtStr& s)
{
    // A null string and an empty one give different text, <null> against a pair of quotes, so
    // readers that differ only in this are told apart.
    out += s.isNull() ? " <null>" : " \"" + std::string(s.chars()) + "\"";
}

inline void dumpJoint(std::string& out, const ZaBVHJoint& joint, int depth)
{
    // One line per joint, parent before children, indented one space per level. The indentation
    // alone records the parentage: a root starts with "joint", its child with " joint".
    out += std::string(static_cast<size_t>(depth), ' ') + "joint";
    text(out, joint.name);
    number(out, joint.offset.x);
    number(out, joint.offset.y);
    number(out, joint.offset.z);
    out += " channels";
    for (int i = 0; i < joint.channels.count(); ++i)
        integer(out, joint.channels[i]);
    // The word is written only when an end site exists, so a missing one differs from one at
    // offset zero.
    if (joint.endSite) {
        out += " end";
        number(out, joint.endSite->x);
        number(out, joint.endSite->y);
        number(out, joint.endSite->z);
    }
    out += '\n';
    // The children follow the parent's finished line; the recursion goes as deep as the joint
    // hierarchy.
    for (int i = 0; i < joint.children.count(); ++i)
        dumpJoint(out, joint.children[i], depth + 1);
}

inline std::string dumpBVH(const ZaBVHDocument& doc)
{
    std::string out;
    for (int i = 0; i < doc.roots.count(); ++i)
        dumpJoint(out, doc.roots[i], 0);
    out += "frame time";
    number(out, doc.frameTime);
    out += "\nframes";
    integer(out, doc.frames.count());
    out += '\n';
    // Each frame has its own line and its own value count, so a frame with too few or too many
    // values shows even when the frame count agrees.
    for (int f = 0; f < doc.frames.count(); ++f) {
        const ZtDArray<float>& v = doc.frames[f].values;
        out += "f";
        for (int i = 0; i < v.count(); ++i)
            number(out, v[i]);
        out += '\n';
    }
    return out;
}

inline long groupIndex(const ZaWFObject& doc, const ZaWFGroup* group)
{
    // Groups are held by pointer, and addresses differ from one read to the next, so the position
    // in the document's list stands for the group. The first match wins, and -1 marks a pointer
    // the list does not hold. The search is linear for every reference written.
    for (size_t i = 0; i < doc.groups.size(); ++i)
        if (doc.groups[i] == group)
            return static_cast<long>(i);
    return -1;
}

inline void dumpGroups(std::string& out, const ZaWFObject& doc, const std::vector<ZaWFGroup*>& groups)
{
    // Keeps the order in which the vertex or element holds its groups, so the same groups in
    // another order count as a difference.
    out += " groups";
    for (const ZaWFGroup* group : groups)
        integer(out, groupIndex(doc, group));
}

inline void dumpVertex(std::string& out, const ZaWFObject& doc, const char* kind, const ZaWFVertex& v)
{
    out += kind;
    number(out, v.x);
    number(out, v.y);
    number(out, v.z);
    dumpGroups(out, doc, v.groups);
    out += '\n';
}

inline void dumpInts(std::string& out, const char* name, const ZtDArray<int>& values)
{
    out += ' ';
    // The name is written for an empty array too, which keeps neighbouring arrays apart: indices 1
    // and 2 without texture or normal indices give " v 1 2 t n".
    out += name;
    for (int i = 0; i < values.count(); ++i)
        integer(out, values[i]);
}

inline void dumpFloats(std::string& out, const char* name, const ZtDArray<float>& values)
{
    out += ' ';
    out += name;
    for (int i = 0; i < values.count(); ++i)
        number(out, values[i]);
}

// An element's count and index arrays, whether the element holds them as members or gives
// them by member functions (the better match, int over long, where the element has them).
#define DUMP_ELEMENT_FIELD(Name, Type)                                              \
    template <class Element>                                                        \
    auto Name##Of(const Element& e, int)->decltype(static_cast<Type>(e.Name()))     \
    {                                                                               \
        return static_cast<Type>(e.Name());                                         \
    }                                                                               \
    template <class Element>                                                        \
    Type Name##Of(const Element& e, long)                                           \
    {                                                                               \
        return static_cast<Type>(e.Name);                                           \
    }
// Each use makes a pair of function templates, here countOf. Where e.count() does not compile, the
// decltype return type drops the int version from overload resolution and the long one reads the
// member instead. Both convert to the given type, so the callers see no difference.
DUMP_ELEMENT_FIELD(count, long)
DUMP_ELEMENT_FIELD(vertexIndices, ZtDArray<int>)
DUMP_ELEMENT_FIELD(textureIndices, ZtDArray<int>)
DUMP_ELEMENT_FIELD(normalIndices, ZtDArray<int>)
#undef DUMP_ELEMENT_FIELD

inline void dumpElement(std::string& out, const ZaWFObject& doc, const ZaWFElement& e)
{
    integer(out, e.kind);
    text(out, e.material);
    // The argument must be a plain int 0: it fits the int version exactly and the long one only by
    // conversion. A long would pick the member version even for an element that has member
    // functions.
    integer(out, countOf(e, 0));
    dumpInts(out, "v", vertexIndicesOf(e, 0));
    dumpInts(out, "t", textureIndicesOf(e, 0));
    dumpInts(out, "n", normalIndicesOf(e, 0));
    dumpGroups(out, doc, e.groups);
}

inline void dumpCurves(std::string& out, const ZaWFObject& doc, const char* kind, const std::vector<ZaWFCurve*>& curves)
{
    // The kind at the start of the line is the only thing that tells Bezier curves from B-spline
    // curves, as both lists pass through here with the same fields.
    for (const ZaWFCurve* c : curves) {
        out += kind;
        integer(out, c->degree);
        integer(out, c->rational);
        integer(out, c->is2D);
        number(out, c->uStart);
        number(out, c->uEnd);
        dumpFloats(out, "u", c->parmU);
        dumpInts(out, "sp", c->specialPoints);
        dumpElement(out, doc, c->element);
        out += '\n';
    }
}

inline std::string dumpOBJ(const ZaWFObject& doc)
{
    std::string out = "library";
    text(out, doc.materialLibrary);
    out += "\nmaterials";
    for (int i = 0; i < doc.materialNames.count(); ++i)
        text(out, doc.materialNames[i]);
    out += "\ngroups";
    // A null entry still takes its place in the list, so the names line up with the numbers from
    // groupIndex: the name at position 2 belongs to index 2.
    for (const ZaWFGroup* g : doc.groups)
        text(out, g ? g->name : ZtStr());
    out += '\n';
    for (const ZaWFVertex& v : doc.vertices)
        dumpVertex(out, doc, "v", v);
    for (const ZaWFVertex& v : doc.textureCoords)
        dumpVertex(out, doc, "vt", v);
    for (const ZaWFVertex& v : doc.normals)
        dumpVertex(out, doc, "vn", v);
    for (const ZaWFParamVertex* v : doc.paramVertices) {
        // The count goes before the kind, so a parameter vertex with count 2 starts its line with
        // " 2 vp".
        integer(out, v->count);
        dumpVertex(out, doc, " vp", *v);
    }
    for (const ZaWFElement* e : doc.elements) {
        out += "e";
        dumpElement(out, doc, *e);
        out += '\n';
    }
    for (const ZaWFSurface* s : doc.bsplineSurfaces) {
        out += "surf";
        integer(out, s->rational);
        integer(out, s->degreeU);
        integer(out, s->degreeV);
        number(out, s->uStart);
        number(out, s->uEnd);
        number(out, s->vStart);
        number(out, s->vEnd);
        // These labels name the parameter arrays of the two directions. The element at the end of
        // the line writes a "v" of its own for vertex indices; its place after the element's kind,
        // material and count tells the two apart.
        dumpFloats(out, "u", s->parmU);
        dumpFloats(out, "v", s->parmV);
        dumpInts(out, "sp", s->specialPoints);
        dumpInts(out, "trim", s->trims);
        dumpElement(out, doc, s->element);
        out += '\n';
    }
    dumpCurves(out, doc, "bezier", doc.bezierCurves);
    dumpCurves(out, doc, "bspline", doc.bsplineCurves);
    return out;
}

template <class T>
inline void optionalNumber(std::string& out, const char* name, const std::optional<T>& value)
{
    out += ' ';
    out += name;
    // A lone dash marks a value the file did not set, so an absent "d" differs from one given as
    // 0. No number is written as a bare dash.
    if (value)
        number(out, *value);
    else
        out += " -";
}

inline void optionalColour(std::string& out, const char* name, const std::optional<ZtFColor>& value)
{
    out += ' ';
    out += name;
    // One dash stands for the whole colour, since its three parts are present or absent together.
    if (!value) {
        out += " -";
        return;
    }
    number(out, value->red);
    number(out, value->green);
    number(out, value->blue);
}

inline std::string dumpMTL(const ZaWFMaterialLibrary& library)
{
    std::string out;
    for (int i = 0; i < library.materials.count(); ++i) {
        // The library holds its materials by pointer, and each must be non-null here.
        const ZaWFMaterial& m = *library.materials[i];
        out += "material";
        text(out, m.name);
        optionalColour(out, "Kd", m.diffuse);
        optionalColour(out, "Ks", m.specular);
        optionalColour(out, "Ka", m.ambient);
        optionalNumber(out, "d", m.alpha);
        optionalNumber(out, "Ns", m.shininess);
        // The three maps carry no labels; their fixed order identifies them. This works because a
        // null name still writes <null> and so keeps its place.
        text(out, m.textureMap);
        text(out, m.reflectionMap);
        text(out, m.dissolveMap);
        out += '\n';
    }
    return out;
}

}  // namespace dump

#endif

// Helpers shared by the model tests: the newest message, input streams, body sections and
// index lists of model data (message lists, fixtures, files and scratch directories:
// TestSupport.h).
#ifndef MODELTESTUTIL_H
#define MODELTESTUTIL_H

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaModelData.h"
#include "ZtStatus.h"

// The newest message's text, "" when the chain is empty.
inline std::string newestMessage()
{
    const ZtStatus* s = ZtGlobalStatus().latest();
    return s ? std::string(s->message().chars()) : std::string();
}

inline void clearStatus()
{
    ZtGlobalStatus().clear();
}

// An input stream over a copy of the text.
inline std::istringstream input(const std::string& text)
{
    return std::istringstream(text);
}

// A MATERIAL_GROUP naming the material, without elements.
inline ZaMDMaterialGroup group(const char* material)
{
    ZaMDMaterialGroup g;
    g.materialName = material;
    return g;
}

// A BODY section: name, id, parent name and translation.
inline ZaMDBody bodySection(const char* name, int id, const char* parent, ZtPoint translation = ZtPoint())
{
    ZaMDBody b;
    b.name = name;
    b.id.set(id);
    b.parentName = parent;
    b.coordinateSystem.translation = translation;
    return b;
}

// A MATERIAL section: name and a grey diffuse colour.
inline ZaMDMaterial materialSection(const char* name, float diffuse)
{
    ZaMDMaterial m;
    m.name = name;
    m.diffuse.set(ZaMDRGB(diffuse, diffuse, diffuse));
    return m;
}

// Vertices named so, with a BLEND effect of the slider group "gone", which the model data
// lacks, and a FLEX sibling of one weight (0.5 on the index) for the body.
inline ZaMDVertices verticesWithBlendOfMissingGroup(const char* name, const char* flexBody, int flexIndex)
{
    ZaMDVertices v;
    v.name = name;
    ZaMDBlendVEffects blend;
    blend.sliderGroupName = "gone";
    blend.sliderIndex = 0;
    blend.vectors.append(ZaMDBlendVEffects::Vector(1, 0, 0, 1));
    v.effects.addBlendEffect(blend);
    ZaMDFlexVEffects flex;
    flex.bodyName = flexBody;
    flex.weights.append(ZaMDFlexVEffects::Weight(0.5f, flexIndex));
    v.effects.addFlexEffect(flex);
    return v;
}

// Appends one list of vertex indices.
inline void addList(ZaMDIndexLists<int>& lists, std::initializer_list<int> items)
{
    std::vector<int> v(items);
    lists.appendList(v.data(), static_cast<int>(v.size()));
}

// All entries of the lists, back to back.
inline std::vector<int> listValues(const ZaMDIndexLists<int>& lists)
{
    return std::vector<int>(lists.values.items(), lists.values.items() + lists.values.count());
}

// Each list's vertex indices.
inline std::vector<std::vector<int>> listsOf(const ZaMDIndexLists<int>& lists)
{
    std::vector<std::vector<int>> out;
    for (int i = 0; i < lists.listCount(); ++i)
        out.emplace_back(lists.list(i), lists.list(i) + lists.listSize(i));
    return out;
}

// Each list's vertex and texture-coordinate indices, pair after pair.
inline std::vector<std::vector<int>> pairsOf(const ZaMDIndexLists<ZaMDTVertexIndex>& lists)
{
    std::vector<std::vector<int>> out;
    for (int i = 0; i < lists.listCount(); ++i) {
        std::vector<int> l;
        for (int k = 0; k < lists.listSize(i); ++k) {
            l.push_back(lists.list(i)[k].vertexIndex);
            l.push_back(lists.list(i)[k].textureCoordIndex);
        }
        out.push_back(l);
    }
    return out;
}

#endif

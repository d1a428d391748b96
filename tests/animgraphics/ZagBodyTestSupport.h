// Helpers of the body tests: bodies, vertices and elements built in memory, a vertex's
// position and flex weights, a labelled point comparison, and two-dimensional textures with
// chosen transparent texels.
#ifndef ZAGBODYTESTSUPPORT_H
#define ZAGBODYTESTSUPPORT_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ZagBody.h"
#include "ZagVertex.h"
#include "ZgTexture.h"

namespace zagtest {

// A vertex owned by the body, with a normal.
inline ZagVertex* addVertex(ZagBody& body, float x, float y, float z, ZtPoint normal = ZtPoint(0, 0, 1))
{
    auto* v = new ZagVertex;
    v->x = x;
    v->y = y;
    v->z = z;
    v->normal[0] = normal.x;
    v->normal[1] = normal.y;
    v->normal[2] = normal.z;
    body.vertices.append(v);
    return v;
}

inline ZagPolygon* addPolygon(ZagBody& body, const std::vector<ZagVertex*>& v, ZagMaterial* material)
{
    auto* p = new ZagPolygon;
    ZtDArray<ZagVertex*> list;
    for (ZagVertex* x : v)
        list.append(x);
    p->setVertices(list);
    p->material = material;
    p->computeNormal();
    body.addElement(p);
    return p;
}

inline ZagTexturedPolygon* addTexturedPolygon(ZagBody& body, const std::vector<ZagVertex*>& v,
                                              const std::vector<std::pair<float, float>>& st,
                                              ZagMaterial* material, bool transparentTexels = false)
{
    auto* p = new ZagTexturedPolygon;
    ZtDArray<ZagVertex*> list;
    for (ZagVertex* x : v)
        list.append(x);
    p->setVertices(list);
    ZtDArray<ZaTextureCoords> coords;
    for (auto& c : st)
        coords.append(ZaTextureCoords(c.first, c.second));
    p->setTextureCoords(coords);
    p->material = material;
    p->computeNormal();
    p->hasTransparentTexels = transparentTexels;
    body.addElement(p);
    return p;
}

// A strip, textured when coordinates are given.
inline ZagTMesh* addStrip(ZagBody& body, const std::vector<ZagVertex*>& v, ZagMaterial* material,
                          const std::vector<int>& swaps = {},
                          const std::vector<std::pair<float, float>>& st = {})
{
    ZagTMesh* m = st.empty() ? new ZagTMesh : new ZagTexturedTMesh;
    ZtDArray<ZagVertex*> list;
    ZtDArray<int> flags;
    for (size_t i = 0; i < v.size(); ++i) {
        list.append(v[i]);
        flags.append(i < swaps.size() ? swaps[i] : 0);
    }
    m->setStrip(list, flags);
    if (!st.empty()) {
        ZtDArray<ZaTextureCoords> coords;
        for (auto& c : st)
            coords.append(ZaTextureCoords(c.first, c.second));
        static_cast<ZagTexturedTMesh*>(m)->setTextureCoords(coords);
    }
    m->material = material;
    m->computeNormals();
    body.addElement(m);
    return m;
}

// A vertex's position.
inline ZtPoint at(const ZagVertex& v) { return ZtPoint(v.x, v.y, v.z); }

// Each coordinate within 1e-4, the failures labelled.
inline void expectNear(const ZtPoint& a, const ZtPoint& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// Flex weights of a vertex by body id: a flex effect under its owner's parent id, a flex2
// effect under its own id.
inline std::map<int, float> weightsOf(const ZagVertex& v, const ZagBody& owner)
{
    std::map<int, float> out;
    for (int i = 0; i < v.effects.count(); ++i) {
        const Zag_VertexEffect* e = v.effects[i];
        if (e->type == 2)
            out[owner.parentId()] += static_cast<const ZagVertexFlexEffect*>(e)->weight;
        else if (e->type == 3)
            out[static_cast<const ZagVertexFlex2Effect*>(e)->bodyId] +=
                static_cast<const ZagVertexFlex2Effect*>(e)->weight;
    }
    return out;
}

// A w x h RGBA texture, opaque white but for the listed texels, which get alpha 0.
inline std::unique_ptr<ZgTexture2d> texture(int w, int h, const std::vector<std::pair<int, int>>& clear = {})
{
    auto t = std::make_unique<ZgTexture2d>();
    t->allocatePixels(w, h, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = t->pixels + 4 * (y * w + x);
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    for (auto& c : clear)
        ZgSetPixelAlpha(t->pixels, w, h, 4, c.first, c.second, 0);
    return t;
}

} // namespace zagtest

#endif

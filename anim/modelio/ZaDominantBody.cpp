// Polygons moved to the body that dominates their vertices.
#include "ZaDominantBody.h"

#include "ZaBody.h"
#include "ZaModel.h"
#include "ZaPolygon.h"
#include "ZtCoordSystem.h"

// Keeps one running total per body over all the vertices. A single vertex with flex weight 0.3 and
// flex2 weight 0.5 toward body 7 gives the parent 0.3, body 7 0.5 and this body the remaining 0.2,
// so body 7 wins with 0.5. Without vertices there are no totals, hence -1 and 0.
int ZaDominantBodyId(const ZtArray<ZaVertex>& vertices, const ZaBody& body, float& weight)
{
    const int own = body.id();
    const int parent = body.parent() ? body.parent()->id() : -1;
    std::map<int, float> sums;
    for (int i = 0; i < vertices.count(); ++i) {
        const ZaVertex& v = vertices[i];
        float others = 0.0f;
        for (int j = 0; j < v.effects.count(); ++j) {
            const Za_VertexEffect* e = v.effects[j];
            if (!e)
                continue;
            int id;
            float w;
            if (e->type == Za_VertexEffect::Flex2) {
                id = static_cast<const ZaVertexFlex2Effect*>(e)->bodyId;
                w = static_cast<const ZaVertexFlex2Effect*>(e)->weight;
            } else if (e->type == Za_VertexEffect::Flex) {
                id = parent;
                w = static_cast<const ZaVertexFlexEffect*>(e)->weight;
            } else {
                continue;
            }
            // An effect naming this body, or a flex effect on a body without a parent, is passed
            // over; its weight stays in the remainder credited to this body below.
            if (id != -1 && id != own) {
                others += w;
                sums[id] += w;
            }
        }
        sums[own] += 1.0f - others;
    }
    int best = -1;
    float bestSum = 0.0f;
    // The map runs in ascending id order and the comparison is strict, so the smaller id keeps a
    // tie.
    for (const auto& s : sums)
        if (s.second > bestSum) {
            best = s.first;
            bestSum = s.second;
        }
    weight = bestSum;
    return best;
}

namespace {

ZtArray<ZaTextureCoords>* coordsOf(ZaPolygon&) { return nullptr; }
ZtArray<ZaTextureCoords>* coordsOf(ZaTexturedPolygon& p) { return &p.textureCoords; }

ZtCoordSystem restWorld(const ZaBody& body)
{
    ZtCoordSystem m;
    ZaAccumulateBodyTransform(m, &body);
    return m;
}

// One kind of element of body B, last to first.
template <class T>
void moveElements(ZaModel& model, ZaBody& from, std::vector<T*>& elements, ZaElementMapIndexer<T>& indexer,
                  const ZaBodyElementList<T>& (ZaBody::*list)() const, T* (ZaModel::*add)(int, const T&),
                  void (ZaModel::*remove)(int, int, ZaElementIndexer<T>&))
{
    const int b = from.id();
    for (int i = (from.*list)().count() - 1; i >= 0; --i) {
        T* element = (from.*list)()[i];
        if (!element || element->vertices.count() == 0)
            continue;
        float weight;
        const int d = ZaDominantBodyId(element->vertices, from, weight);
        if (d == -1 || d == b)
            continue;
        ZaBody* to = model.body(d);
        if (!to)
            continue;   // an id naming no body leaves the element where it is

        T copy(*element);
        copy.setBodyId(d);
        T* added = (model.*add)(d, copy);
        if (!added)
            continue;
        // The copy is found again when it is moved on or removed (the removal of the
        // original records it once more when it moves the copy into the hole).
        indexer.insert(added, static_cast<int>(elements.size()) - 1);
        (model.*remove)(b, i, indexer);

        // r takes coordinates from the old body through the world into the new body, so the
        // element keeps its place in the rest pose. With pure translations, the old body at x 5
        // and the new one at x 3, a vertex at x 1 becomes x 3.
        ZtCoordSystem inverse;
        inverse.setRigidInverse(restWorld(*to));
        ZtCoordSystem r;
        r.setProduct(restWorld(from), inverse);
        for (int j = 0; j < added->vertices.count(); ++j)
            added->vertices[j].transform(r);
        ZaDropRepeatedVertices(added->vertices, coordsOf(*added));
        added->vertexCount = added->vertices.count();
        // The element now belongs to d, whose share is the remainder left by the other effects, so
        // effects naming d are no longer needed.
        for (int j = 0; j < added->vertices.count(); ++j)
            added->vertices[j].removeFlex2EffectsForBody(d);
        // The copy is addressed as the last entry of d's list, which relies on the add having
        // appended it there.
        if (added->vertices.count() < 3)
            (model.*remove)(d, (to->*list)().count() - 1, indexer);
    }
}

}  // namespace

void ZaModel::movePolygonsToDominantBodies()
{
    // Both indexers serve the whole run, so every add and removal has to keep them in step with
    // the model's vectors.
    ZaElementMapIndexer<ZaPolygon> polygonIndexer(polygons);
    ZaElementMapIndexer<ZaTexturedPolygon> texturedIndexer(texturedPolygons);
    void (ZaModel::*removePlain)(int, int, ZaElementIndexer<ZaPolygon>&) = &ZaModel::removePolygon;
    void (ZaModel::*removeTextured)(int, int, ZaElementIndexer<ZaTexturedPolygon>&) =
        &ZaModel::removeTexturedPolygon;
    // A polygon moved to a body later in the array is examined again at that body's turn.
    for (int id = 0; id < bodies.count(); ++id) {
        ZaBody* b = bodies[id];
        if (!b)
            continue;
        moveElements<ZaPolygon>(*this, *b, polygons, polygonIndexer, &ZaBody::polygons, &ZaModel::addPolygon,
                                removePlain);
        moveElements<ZaTexturedPolygon>(*this, *b, texturedPolygons, texturedIndexer, &ZaBody::texturedPolygons,
                                        &ZaModel::addTexturedPolygon, removeTextured);
    }
}

// Moving polygons to the body that dominates their vertices' flex weights
// (ZaModel::movePolygonsToDominantBodies, ZaDominantBody.cpp), and the element indexer it
// removes elements through.
#ifndef ZADOMINANTBODY_H
#define ZADOMINANTBODY_H

#include <map>
#include <vector>

#include "ZaElementIndexer.h"
#include "ZaVertex.h"
#include "ZtArray.h"

class ZaBody;

// An element indexer holding each element's position in a map: removals at logarithmic
// cost. Owns no element.
template <class T>
class ZaElementMapIndexer : public ZaElementIndexer<T>
{
public:
    ZaElementMapIndexer() {}
    // Element i of the vector at i (an element listed twice keeps its last position).
    explicit ZaElementMapIndexer(const std::vector<T*>& elements)
    {
        for (size_t i = 0; i < elements.size(); ++i)
            positions_[elements[i]] = static_cast<int>(i);
    }

    int lookup(const T* element) const override
    {
        auto found = positions_.find(element);
        return found == positions_.end() ? -1 : found->second;
    }
    void remove(const T* element) override { positions_.erase(element); }
    void insert(const T* element, int position) override { positions_[element] = position; }

private:
    std::map<const T*, int> positions_;
};

// The id of the body dominating the vertices of an element of body: each flex2 effect
// counts its weight toward its body, each flex effect toward body's parent, a vertex's
// remaining weight (1 less the others) toward body itself; the largest positive sum wins,
// ties to the smaller id. -1 when no sum is positive. weight receives the winning sum
// (0 when none).
int ZaDominantBodyId(const ZtArray<ZaVertex>& vertices, const ZaBody& body, float& weight);

#endif

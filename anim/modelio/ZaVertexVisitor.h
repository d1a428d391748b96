// Visitors over the vertices of one body's geometry, the world transforms of a model's
// bodies at rest and posed for a frame, and the small helpers posing uses.
//
// Transforms act on row vectors: in a product a x b, a applies first. The world-transform
// arrays are indexed by body id and sized to the model's body-array count.
#ifndef ZAVERTEXVISITOR_H
#define ZAVERTEXVISITOR_H

#include "ZaModel.h"
#include "ZaVertex.h"
#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtPoint.h"

class ZaFrame;
class ZaMapping;

class ZaVertexVisitor
{
public:
    virtual ~ZaVertexVisitor() {}
    virtual void visit(ZaVertex& vertex) = 0;
};

class ZaConstVertexVisitor
{
public:
    virtual ~ZaConstVertexVisitor() {}
    virtual void visit(const ZaVertex& vertex) = 0;
};

// Passes every vertex on to a read-only visitor.
class ToConstVertexVisitor : public ZaVertexVisitor
{
public:
    explicit ToConstVertexVisitor(ZaConstVertexVisitor* held) : held_(held) {}
    void visit(ZaVertex& vertex) override { held_->visit(vertex); }

private:
    ZaConstVertexVisitor* held_;
};

// Moves a vertex from its parent-relative world position into its body's posed world
// position for the frame (flex effects applied when the flag is set). All pointers are
// the caller's; rest and posed are indexed by body id. A flex2 effect toward an id beyond
// the arrays, or (when the model is given) toward an id that holds no body, moves nothing.
class MoveVisitor : public ZaVertexVisitor
{
public:
    MoveVisitor(int bodyIndex, const ZtCoordSystem* world, const ZtCoordSystem* dof,
                const ZtArray<ZtCoordSystem>* rest, const ZtArray<ZtCoordSystem>* posed, bool flex,
                const ZaModel* model = nullptr)
        : bodyIndex_(bodyIndex), world_(world), dof_(dof), rest_(rest), posed_(posed), flex_(flex),
          model_(model)
    {
    }
    void visit(ZaVertex& vertex) override;

private:
    int bodyIndex_;
    const ZtCoordSystem* world_;
    const ZtCoordSystem* dof_;
    const ZtArray<ZtCoordSystem>* rest_;
    const ZtArray<ZtCoordSystem>* posed_;
    bool flex_;
    const ZaModel* model_;
};

// Widens a box (the caller's six floats); a NaN coordinate changes nothing.
class BoundingBoxVisitor : public ZaConstVertexVisitor
{
public:
    BoundingBoxVisitor(float* minX, float* maxX, float* minY, float* maxY, float* minZ, float* maxZ)
        : minX_(minX), maxX_(maxX), minY_(minY), maxY_(maxY), minZ_(minZ), maxZ_(maxZ)
    {
    }
    void visit(const ZaVertex& vertex) override;

private:
    float* minX_;
    float* maxX_;
    float* minY_;
    float* maxY_;
    float* minZ_;
    float* maxZ_;
};

// Raises the caller's result to the largest distance from the centre.
class FurthestDistanceVisitor : public ZaConstVertexVisitor
{
public:
    FurthestDistanceVisitor(float* result, const ZtPoint& centre) : result_(result), centre_(centre) {}
    void visit(const ZaVertex& vertex) override;

private:
    float* result_;
    ZtPoint centre_;
};

// From the body at bodyId down: a parentless body gets the identity, any other its
// placement from the root (ZaAccumulateBodyTransform). Ids beyond the array are skipped.
void ZaComputeRestWorldSystems(ZtArray<ZtCoordSystem>& world, const ZaModel& model, int bodyId);
// From the body down: (identity with the body map applied) x local, then x world[parent]
// when the body has a parent. mapping and frame may be null (no body map applied).
void ZaComputePosedWorldSystems(ZtArray<ZtCoordSystem>& world, const ZaModel& model,
                                const ZaMapping* mapping, const ZaFrame* frame, int bodyId);
// Applies the body map's DOF transforms for the frame to m, in list order; m is unchanged
// when the mapping (or the frame) is null or has no body map for the id.
void ZaApplyBodyMapTransforms(ZtCoordSystem& m, const ZaMapping* mapping, const ZaFrame* frame,
                              int bodyId);
// p = (p - t) against each of m's first three rows: the inverse of a rigid m.
void ZaUntransformRigid(ZtPoint& p, const ZtCoordSystem& m);

#endif

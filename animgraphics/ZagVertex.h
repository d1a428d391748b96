// Drawable vertices and the vertex effects that deform them: morph and bulge carried along,
// flex toward the parent body, flex2 toward a named body, blend by a slider-driven vector.
// The weight of the body that owns a vertex is implied (1 minus the other weights) and no
// effect stores it.
#ifndef ZAGVERTEX_H
#define ZAGVERTEX_H

#include <iosfwd>
#include <map>

#include "ZaVertex.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtPoint.h"

class ZtCoordSystem;
class ZagSliderGroup;
class ZagVertex;

// The base of drawable effects; type is the in-memory kind (0 morph .. 4 blend) and the
// check word is the model effect's. read and write do nothing.
class Zag_VertexEffect : public Za_VertexEffect
{
public:
    explicit Zag_VertexEffect(int kind) : Za_VertexEffect(kind) {}
    void read(std::istream&) override {}
    void write(std::ostream&) const override {}
    Za_VertexEffect* clone() const override { return cloneDrawable(); }
    // A new effect of the same class with the same values, owned by the caller.
    virtual Zag_VertexEffect* cloneDrawable() const = 0;
    // Deforms the vertex; only flex effects move it.
    virtual void applyToVertex(ZagVertex& vertex, const ZtCoordSystem& transform) = 0;
};

class ZagVertexMorphL1V2Effect : public Zag_VertexEffect
{
public:
    ZagVertexMorphL1V2Effect() : Zag_VertexEffect(0), vn(0), lv(0.0f), uv(0.0f) {}
    Zag_VertexEffect* cloneDrawable() const override { return new ZagVertexMorphL1V2Effect(*this); }
    void applyToVertex(ZagVertex&, const ZtCoordSystem&) override {}
    ZtPoint op;
    int vn;
    float lv;
    float uv;
};

class ZagVertexBulgeEffect : public Zag_VertexEffect
{
public:
    ZagVertexBulgeEffect() : Zag_VertexEffect(1), br(0.0f), vn(0), fv(0.0f) {}
    explicit ZagVertexBulgeEffect(const ZaVertexBulgeEffect& e)
        : Zag_VertexEffect(1), bo(e.bo), bc(e.bc), br(e.br), vn(e.vn), fv(e.fv) {}
    Zag_VertexEffect* cloneDrawable() const override { return new ZagVertexBulgeEffect(*this); }
    void applyToVertex(ZagVertex&, const ZtCoordSystem&) override {}
    ZtPoint bo;
    ZtPoint bc;
    float br;
    int vn;
    float fv;
};

// A weight toward the parent of the vertex's body.
class ZagVertexFlexEffect : public Zag_VertexEffect
{
public:
    explicit ZagVertexFlexEffect(float weight) : Zag_VertexEffect(2), weight(weight) {}
    Zag_VertexEffect* cloneDrawable() const override { return new ZagVertexFlexEffect(*this); }
    // The inverse of the rigid transform applied to the position, blended by the weight.
    void applyToVertex(ZagVertex& vertex, const ZtCoordSystem& transform) override;
    float weight;
};

// A weight toward the body bodyId.
class ZagVertexFlex2Effect : public Zag_VertexEffect
{
public:
    ZagVertexFlex2Effect(float weight, int bodyId) : Zag_VertexEffect(3), weight(weight), bodyId(bodyId) {}
    Zag_VertexEffect* cloneDrawable() const override { return new ZagVertexFlex2Effect(*this); }
    void applyToVertex(ZagVertex&, const ZtCoordSystem&) override {}
    float weight;
    int bodyId;
};

// A vector scaled by one slider of a slider group (not owned). Without a group (null,
// index -1) it contributes nothing.
class ZagVertexBlendEffect : public Zag_VertexEffect
{
public:
    ZagVertexBlendEffect() : Zag_VertexEffect(4), sliderIndex(-1), sliderGroup(nullptr) {}
    // The first group named like the effect's group, when it holds the slider; otherwise
    // no group.
    ZagVertexBlendEffect(const ZaVertexBlendEffect& e, const ZtDArray<ZagSliderGroup*>& groups);
    Zag_VertexEffect* cloneDrawable() const override { return new ZagVertexBlendEffect(*this); }
    void applyToVertex(ZagVertex&, const ZtCoordSystem&) override {}
    ZtPoint delta;
    int sliderIndex;
    ZagSliderGroup* sliderGroup;
};

class ZagVertex : public ZtPoint
{
public:
    ZagVertex() {}
    // A model vertex with its effects converted: flex and flex2 effects of weight 0 are
    // left out, a kind above 4 is reported on standard output and left out.
    ZagVertex(const ZaVertex& v, const ZtDArray<ZagSliderGroup*>& groups);
    // Position, normal and clones of the effects.
    ZagVertex(const ZagVertex& other);
    ZagVertex& operator=(const ZagVertex& other);
    virtual ~ZagVertex();

    bool isValid() const { return checkWord.isValid(); }
    bool effectsValid() const;
    bool hasEffects() const { return effects.count() > 0; }
    bool hasEffect(const Zag_VertexEffect* e) const;
    // The weights of all flex and flex2 effects.
    float flexWeightSum() const;

    // Takes ownership.
    void addEffect(Zag_VertexEffect* e);
    // Deletes e when the vertex holds it (the last effect moves into its place).
    void removeEffect(Zag_VertexEffect* e);
    // Position rest, then every effect in order.
    void applyEffects(const ZtPoint& rest, const ZtCoordSystem& transform);
    void renameFlexBody(int oldId, int newId);
    // Deletes the flex2 effects toward bodyId, and the flex effects when bodyId is the
    // parent. The order of the kept effects may change.
    void removeFlexEffectsOf(int bodyId, int parentBody);
    // Deletes every flex and flex2 effect; the others keep their order.
    void clearFlexEffects();

    // Adds the other bodies' weights into the map and sets the owner's entry to the
    // remainder, which is returned (1 for no weights; 0 leaves the owner's entry alone).
    float collectFlexWeights(std::map<int, float>& weights, int ownerBody, int parentBody) const;
    // Replaces the flex effects by the map's entries (the owner's skipped).
    void setFlexWeights(const std::map<int, float>& weights, int ownerBody, int parentBody);
    void moveFlexWeight(int fromBody, int toBody, int ownerBody, int parentBody, int newParentBody);

    // The model form: position, blend effects with a group, flex weights with the owner's
    // written out. Body ids go through bodyIdMap when given (beyond its count: -1); those
    // equal to skipBody are left out. The groups of blend effects are added to usedGroups.
    void toModelVertex(ZaVertex& out, int ownerBody, int skipBody, int parentBody, int newParentBody,
                       const ZtArray<int>* bodyIdMap, ZtDArray<ZagSliderGroup*>& usedGroups) const;
    // out[i] from vertices[i] for every i below out's count.
    static void toModelVertices(ZtArray<ZaVertex>& out, ZagVertex* const* vertices, int ownerBody,
                                int skipBody, int parentBody, int newParentBody,
                                const ZtArray<int>* bodyIdMap, ZtDArray<ZagSliderGroup*>& usedGroups);

    ZtDArray<Zag_VertexEffect*> effects;   // owned, applied in order
    ZtCheckWord<0x11937AULL> checkWord;
    float normal[3] = {0.0f, 0.0f, 0.0f};

private:
    void copyEffects(const ZagVertex& other);
    void deleteEffects();
};

class ZagFlexibleVertex : public ZagVertex
{
public:
    ZagFlexibleVertex() : mode(0) {}
    int mode;
};

// A new model flex effect toward the parent (body == parentBody) or flex2 effect toward body.
Za_VertexEffect* ZagMakeModelFlexEffect(int body, int parentBody, float weight);

// Unit Newell normal of the closed loop; (0, 0, 0) when the sum has length 0.
ZtPoint ZagFaceNormal(ZagVertex* const* vertices, int count);

// Orders two vertices (ZagVertex*) by z, then y, then x, exactly; for a ZtRedBlackTree.
int ZagCompareVertexPositions(void* a, void* b);

#endif

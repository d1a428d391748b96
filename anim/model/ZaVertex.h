// Model vertices and vertex effects, with the vertex part of the record-form model file.
//
// A vertex is a point in its body's coordinates with an owned list of effects. In memory an
// effect's type is 0 morph, 1 bulge, 2 flex, 3 flex2, 4 blend; in the record form morph is
// written as 1 and bulge as 0, and blend effects have no form at all.
#ifndef ZAVERTEX_H
#define ZAVERTEX_H

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtList.h"
#include "ZtPoint.h"
#include "ZtStr.h"

class ZtCoordSystem;
class ZaTextureCoords;

// The most vertices one record of the record-form model file may announce; readers refuse
// larger (and negative) counts before they drive an allocation.
const int ZaMaxRecordCount = 1000000;

class Za_VertexEffect
{
public:
    // type
    enum Type { MorphL1V2 = 0, Bulge = 1, Flex = 2, Flex2 = 3, Blend = 4 };
    explicit Za_VertexEffect(int type) : type(type) {}
    Za_VertexEffect(const Za_VertexEffect& other) = default;
    Za_VertexEffect& operator=(const Za_VertexEffect&) = delete;
    virtual ~Za_VertexEffect() = default;

    // The effect's data in the record form (after its type id). Failures are errors in the
    // global status chain.
    virtual void read(std::istream& in) = 0;
    virtual void write(std::ostream& out) const = 0;
    // A new effect of the same class with equal fields, owned by the caller.
    virtual Za_VertexEffect* clone() const = 0;

    bool isValid() const { return check_.isValid(); }

private:
    ZtCheckWord<8525588> check_;

public:
    const int type;
};

// type 0, written as 1.
class ZaVertexMorphL1V2Effect : public Za_VertexEffect
{
public:
    ZaVertexMorphL1V2Effect() : Za_VertexEffect(MorphL1V2), vn(0), lv(0.0f), uv(0.0f) {}
    void read(std::istream& in) override;
    void write(std::ostream& out) const override;
    Za_VertexEffect* clone() const override { return new ZaVertexMorphL1V2Effect(*this); }

    ZtPoint op;
    int vn;
    float lv;
    float uv;
};

// type 1, written as 0.
class ZaVertexBulgeEffect : public Za_VertexEffect
{
public:
    ZaVertexBulgeEffect() : Za_VertexEffect(Bulge), br(0.0f), vn(0), fv(0.0f) {}
    void read(std::istream& in) override;
    void write(std::ostream& out) const override;
    Za_VertexEffect* clone() const override { return new ZaVertexBulgeEffect(*this); }

    ZtPoint bo;
    ZtPoint bc;
    float br;
    int vn;
    float fv;
};

// type 2, written as 2.
class ZaVertexFlexEffect : public Za_VertexEffect
{
public:
    explicit ZaVertexFlexEffect(float weight = 0.0f) : Za_VertexEffect(Flex), weight(weight) {}
    void read(std::istream& in) override;
    void write(std::ostream& out) const override;
    Za_VertexEffect* clone() const override { return new ZaVertexFlexEffect(*this); }

    float weight;
};

// type 3, written as 3: a weight towards the body bodyId.
class ZaVertexFlex2Effect : public Za_VertexEffect
{
public:
    explicit ZaVertexFlex2Effect(float weight = 0.0f, int bodyId = 0)
        : Za_VertexEffect(Flex2), weight(weight), bodyId(bodyId) {}
    void read(std::istream& in) override;
    void write(std::ostream& out) const override;
    Za_VertexEffect* clone() const override { return new ZaVertexFlex2Effect(*this); }

    float weight;
    int bodyId;
};

// type 4: a vector driven by a named slider. Exists in memory and the keyword form only;
// read and write do nothing.
class ZaVertexBlendEffect : public Za_VertexEffect
{
public:
    ZaVertexBlendEffect() : Za_VertexEffect(Blend) {}
    void read(std::istream&) override {}
    void write(std::ostream&) const override {}
    Za_VertexEffect* clone() const override { return new ZaVertexBlendEffect(*this); }

    ZtPoint vector;
    ZtStr sliderGroup;
    ZtStr sliderName;
};

// The owning effect list of one vertex: copies clone, assignment deletes and clones, the
// destructor deletes.
class ZaVertexEffects : public ZtDArray<Za_VertexEffect*>
{
public:
    ZaVertexEffects() {}
    ZaVertexEffects(const ZaVertexEffects& other);
    ZaVertexEffects& operator=(const ZaVertexEffects& other);
    ~ZaVertexEffects() override;

    // Deletes every non-null effect; the count becomes 0.
    void deleteAll();
    // Keeps the first pointers (new entries null); equal count: nothing; 0 frees the block.
    // Pointers cut off are not deleted.
    void setSize(int n) { resize(n, nullptr); }
};

class ZaVertex : public ZtPoint
{
public:
    ZaVertex() {}
    ZaVertex(float x, float y, float z) : ZtPoint(x, y, z) {}
    explicit ZaVertex(const ZtPoint& p) : ZtPoint(p) {}
    ZaVertex(const ZaVertex& other) = default;
    ZaVertex& operator=(const ZaVertex& other) = default;
    virtual ~ZaVertex();

    void setPosition(const ZtPoint& p) { x = p.x; y = p.y; z = p.z; }
    // Row vector times the transform (translation in the last row); effects unchanged.
    void transform(const ZtCoordSystem& m);
    // Takes ownership.
    void addEffect(Za_VertexEffect* effect);
    // Appends a clone of every effect of the list, in order (ZaModelDataToModel.cpp).
    void addEffectClones(const ZtList<Za_VertexEffect*>& effects);
    // Adds the weight to the first flex effect and returns false (the effect stays the
    // caller's), or appends the effect (owned from then on) and returns true.
    bool mergeFlexEffect(ZaVertexFlexEffect* effect);
    // The same, matching a flex2 effect with the same body id.
    bool mergeFlex2Effect(ZaVertexFlex2Effect* effect);
    // Takes the effect out (the last entry moves into its place); the caller owns it then.
    void removeEffect(const Za_VertexEffect* effect);
    // Position (0, 0, 0), effects deleted.
    void clear();
    void renameFlex2Body(int from, int to);
    // Deletes the flex2 effects toward the body (defined in the model-import layer).
    void removeFlex2EffectsForBody(int bodyId);
    // Appends each flex2 body id not in the list yet, in effect order.
    void collectFlex2Bodies(ZtList<int>& bodies) const;
    // Scales the flex2 weights by 1/sum when their sum is above 1.
    void normalizeFlex2Weights();
    bool hasDistinctFlex2Bodies() const;

    // The record form: x, y, z, then each effect's written id and data, then -1. mergedCount,
    // when given, counts the flex and flex2 entries merged into earlier ones.
    // Blend effects are left out of the record (see ZaBlendEffectScope).
    void read(std::istream& in, int* mergedCount);
    void write(std::ostream& out) const;

    ZaVertexEffects effects;
};

// Blend effects have no record form, so the vertex writer leaves them out. While a scope
// lives the vertex writers only count them, and the scope's owner reports once (report():
// one warning, or the count handed to an enclosing scope). The element writers and the
// model writer each open one, so every write records at most one warning; a vertex
// written outside any scope records its own.
class ZaBlendEffectScope
{
public:
    ZaBlendEffectScope();
    ~ZaBlendEffectScope();
    ZaBlendEffectScope(const ZaBlendEffectScope&) = delete;
    ZaBlendEffectScope& operator=(const ZaBlendEffectScope&) = delete;

    int dropped() const { return dropped_; }
    // Records the warning (or hands the count to the enclosing scope) when any blend effect
    // was left out, and starts counting again.
    void report();

    // Called by the vertex writer.
    static void noteDropped(int count);

private:
    int dropped_;
    ZaBlendEffectScope* outer_;
};

// Newell normal of the positions (ZtPolygonNormal).
ZtPoint ZaVertexArrayNormal(const ZtArray<ZaVertex>& vertices);
// Removes consecutive repeats (each removal skips the vertex that moved in) and a last
// vertex equal to the first; coords, when given, loses the same entries. True when any
// vertex went.
bool ZaDropRepeatedVertices(ZtArray<ZaVertex>& vertices, ZtArray<ZaTextureCoords>* coords);

#endif

// DOF transforms: one degree of freedom of a body driven by one system variable (the
// simple kinds) or by a linear combination of them (the combination kinds).
//
// Codes: kind 0 translation, 1 combination translation, 2 rotation, 3 combination
// rotation; axis 0 X, 1 Y, 2 Z; DOF code 1 tx, 2 ty, 3 tz, 4 rx, 5 ry, 6 rz; channel index
// 0 rx, 1 ry, 2 rz, 3 tx, 4 ty, 5 tz (the toolkit's ZtDOFChannel). Translations are lengths
// in the model's units, rotations radians.
//
// applyTo carries a transform M (row vectors) to T·M, T the elementary move of the
// transform's amount, so a list t1 ... tn applied in order gives Tn·...·T1: the first
// transform of a list is nearest the parent.
//
// A simple transform with id 0 is locked: it neither reads nor writes the frame. A simple
// id that the frame does not hold (beyond its values) reads as 0 and writes nothing.
#ifndef ZAUNLOCKEDTRANSFORM_H
#define ZAUNLOCKEDTRANSFORM_H

#include <iosfwd>

#include "ZaSysVarComb.h"
#include "ZtArray.h"

class ZaFrame;
class ZtCoordSystem;

enum ZaTransformKind {
    ZaKindTranslation = 0,
    ZaKindCombTranslation = 1,
    ZaKindRotation = 2,
    ZaKindCombRotation = 3
};

// The hook behind kindHook, one per concrete kind; none is installed.
typedef bool (*ZaTransformKindHook)(void* argument);

class ZaUnlockedTransform
{
public:
    virtual ~ZaUnlockedTransform() {}

    // The answer of the kind's hook for the argument; false, calling nothing, when no hook
    // is installed.
    virtual bool kindHook(void* argument) = 0;
    virtual void applyTo(const ZaFrame& frame, ZtCoordSystem& cs) const = 0;
    virtual float value(const ZaFrame& frame) const = 0;
    virtual void setValue(ZaFrame& frame, float x) const = 0;
    virtual void printOn(std::ostream& out) const = 0;
    // Same kind and axis (the kinds compare their id or combination too).
    virtual bool operator==(const ZaUnlockedTransform& other) const;
    bool operator!=(const ZaUnlockedTransform& other) const { return !(*this == other); }

    int kind() const { return kind_; }
    int axis() const { return axis_; }
    bool isCombination() const { return kind_ == ZaKindCombTranslation || kind_ == ZaKindCombRotation; }
    bool isRotation() const { return kind_ == ZaKindRotation || kind_ == ZaKindCombRotation; }
    // The combination of a combination kind; null for the simple kinds.
    ZaSysVarComb* combination();
    const ZaSysVarComb* combination() const;

    // A simple kind: [id] when the id is above 0, else empty; a combination: its ids in
    // term order, repeats kept.
    ZtDArray<int> sysVarIds() const;
    bool usesSysVar(int id) const;
    // The id of a simple kind; nothing for a combination.
    void setSysVarId(int id);

    int dofCode() const;        // 1..6; an axis outside 0..2 counts as X
    int channelIndex() const;   // 0..5; 3 for an axis outside 0..2
    // "Translation", "Combination Translation", "Rotation", "Combination Rotation"
    // ("T", "CT", "R", "CR" abbreviated).
    const char* kindName(bool abbreviated) const;
    // "XAxis", "YAxis", "ZAxis" ("X", "Y", "Z" abbreviated); empty outside 0..2.
    const char* axisName(bool abbreviated) const;

protected:
    ZaUnlockedTransform(int kind, int axis) : kind_(kind), axis_(axis) {}
    ZaUnlockedTransform(const ZaUnlockedTransform&) = default;
    ZaUnlockedTransform& operator=(const ZaUnlockedTransform&) = default;

    // The elementary move of amount v along or about the axis, as M = T·M.
    void applyAmount(float v, ZtCoordSystem& cs) const;

private:
    int kind_;
    int axis_;
};

// The simple kinds: the amount is one system variable (none while the id is 0).
class ZaSimpleTransform : public ZaUnlockedTransform
{
public:
    void applyTo(const ZaFrame& frame, ZtCoordSystem& cs) const override;
    float value(const ZaFrame& frame) const override;
    void setValue(ZaFrame& frame, float x) const override;
    bool operator==(const ZaUnlockedTransform& other) const override;

    int sysVarId() const { return id_; }
    void setSysVarId(int id) { id_ = id; }

protected:
    ZaSimpleTransform(int kind, int axis, int id) : ZaUnlockedTransform(kind, axis), id_(id) {}
    ZaSimpleTransform(const ZaSimpleTransform& other) = default;
    // The kind's title, "  ", the axis, "  ", the id; no line break.
    void printTitled(std::ostream& out, const char* title) const;

private:
    int id_;
};

// Kind 0: a translation along the axis by one system variable.
class ZaTranslation : public ZaSimpleTransform
{
public:
    explicit ZaTranslation(int axis);   // locked (id 0)
    ZaTranslation(int axis, int id);
    ZaTranslation(const ZaTranslation& other) = default;

    bool kindHook(void* argument) override;
    // "Translation  ", the axis, "  ", the id; no line break.
    void printOn(std::ostream& out) const override;
};

// Kind 2: a rotation about the axis by one system variable.
class ZaRotation : public ZaSimpleTransform
{
public:
    ZaRotation(int axis, int id);
    ZaRotation(const ZaRotation& other) = default;

    bool kindHook(void* argument) override;
    // "Rotation  ", the axis, "  ", the id; no line break.
    void printOn(std::ostream& out) const override;
};

// The combination kinds: the amount is the value of a linear combination of system variables.
class ZaCombTransform : public ZaUnlockedTransform, public ZaSysVarComb
{
public:
    ZaSysVarComb& sysVarComb() { return *this; }
    const ZaSysVarComb& sysVarComb() const { return *this; }

    void applyTo(const ZaFrame& frame, ZtCoordSystem& cs) const override;
    float value(const ZaFrame& frame) const override;
    void setValue(ZaFrame& frame, float x) const override;
    bool operator==(const ZaUnlockedTransform& other) const override;
    using ZaUnlockedTransform::operator!=;

protected:
    ZaCombTransform(int kind, int axis, const ZtArray<float>& coefficients, const ZtArray<int>& ids,
                    float constant);
    ZaCombTransform(const ZaCombTransform& other) = default;
    // The kind's title, the axis, "  ", a line break, then the combination's text.
    void printTitled(std::ostream& out, const char* title) const;
};

// Kind 1: a translation along the axis by a linear combination.
class ZaCombTranslation : public ZaCombTransform
{
public:
    ZaCombTranslation(int axis, const ZtArray<float>& coefficients, const ZtArray<int>& ids,
                      float constant);
    ZaCombTranslation(const ZaCombTranslation& other) = default;

    bool kindHook(void* argument) override;
    // "CombTranslation  ", the axis, "  ", a line break, then the combination's text.
    void printOn(std::ostream& out) const override;
};

// Kind 3: a rotation about the axis by a linear combination.
class ZaCombRotation : public ZaCombTransform
{
public:
    ZaCombRotation(int axis, const ZtArray<float>& coefficients, const ZtArray<int>& ids,
                   float constant);
    ZaCombRotation(const ZaCombRotation& other) = default;

    bool kindHook(void* argument) override;
    // "CombRotation  ", the axis, "  ", a line break, then the combination's text.
    void printOn(std::ostream& out) const override;
};

// The kind's name as kindName gives it; empty for a kind outside 0..3.
const char* ZaTransformKindName(int kind, bool abbreviated);
// 1..6 for "tx" ... "rz" in any case; -1 for anything else (null included).
int ZaDOFCodeFromName(const char* name);
// "tx" ... "rz" for 1..6; empty otherwise.
const char* ZaDOFName(int code);

#endif

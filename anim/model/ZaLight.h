// Lights, light attributes and lighting models of a character model, with their records
// I (light) and G (lighting model) of the record-form model file.
//
// The values follow fixed-function lighting: colours, a position (w 0: a direction, w 1: a
// point), a spot direction, spot exponent and cutoff (degrees), attenuation and the
// local-viewer setting. Readers and writers report failures as errors in the global status
// chain and return; the object keeps what was read before the failure.
#ifndef ZALIGHT_H
#define ZALIGHT_H

#include <iosfwd>

#include "ZtColor.h"
#include "ZtHomogenCoord.h"
#include "ZtList.h"
#include "ZtPoint.h"

// Abstract light attribute; kind fixed by the subclass (0..7, see the subclasses).
class Za_LightAttr
{
public:
    explicit Za_LightAttr(int kind) : kind(kind) {}
    virtual ~Za_LightAttr();
    // The attribute's number in the record form and in pack.
    virtual int typeId() const = 0;
    // The type id as a float, then the values; returns the position after them.
    virtual float* pack(float* out) const = 0;

    int kind;
};

class Za_LightRGBAttr : public Za_LightAttr, public ZtFColor
{
public:
    Za_LightRGBAttr(int kind, float r, float g, float b) : Za_LightAttr(kind), ZtFColor(r, g, b) {}
    float* pack(float* out) const override;
};

class Za_LightVectorAttr : public Za_LightAttr, public ZtPoint
{
public:
    Za_LightVectorAttr(int kind, float x, float y, float z) : Za_LightAttr(kind), ZtPoint(x, y, z) {}
    float* pack(float* out) const override;
};

// kind 0, type id 101.
class ZaLightDiffuseAttr : public Za_LightRGBAttr
{
public:
    ZaLightDiffuseAttr(float r, float g, float b) : Za_LightRGBAttr(0, r, g, b) {}
    int typeId() const override { return 101; }
};

// kind 1, type id 2.
class ZaLightAmbientAttr : public Za_LightRGBAttr
{
public:
    ZaLightAmbientAttr(float r, float g, float b) : Za_LightRGBAttr(1, r, g, b) {}
    int typeId() const override { return 2; }
};

// kind 2; shares type id 101 with the diffuse colour and is never written.
class ZaLightSpecularAttr : public Za_LightRGBAttr
{
public:
    ZaLightSpecularAttr(float r, float g, float b) : Za_LightRGBAttr(2, r, g, b) {}
    int typeId() const override { return 101; }
};

// kind 3, type id 102.
class ZaLightPosAttr : public Za_LightAttr, public ZtHomogenCoord
{
public:
    ZaLightPosAttr(float x, float y, float z, float w) : Za_LightAttr(3), ZtHomogenCoord(x, y, z, w) {}
    int typeId() const override { return 102; }
    float* pack(float* out) const override;
};

// kind 4, type id 201 (lighting models only).
class ZaLightLocalViewerAttr : public Za_LightAttr
{
public:
    explicit ZaLightLocalViewerAttr(float value) : Za_LightAttr(4), value(value) {}
    int typeId() const override { return 201; }
    float* pack(float* out) const override;
    float value;
};

// kind 5, type id 202. quadratic is carried in memory only: neither pack nor the record
// form holds it.
class ZaLightAttenuationAttr : public Za_LightAttr
{
public:
    ZaLightAttenuationAttr(float constant, float linear, float quadratic)
        : Za_LightAttr(5), constant(constant), linear(linear), quadratic(quadratic) {}
    int typeId() const override { return 202; }
    float* pack(float* out) const override;
    float constant;
    float linear;
    float quadratic;
};

// kind 6, type id 103.
class ZaLightSpotDirectionAttr : public Za_LightVectorAttr
{
public:
    ZaLightSpotDirectionAttr(float x, float y, float z) : Za_LightVectorAttr(6, x, y, z) {}
    int typeId() const override { return 103; }
};

// kind 7, type id 104; cutoff in degrees.
class ZaLightSpotLightAttr : public Za_LightAttr
{
public:
    ZaLightSpotLightAttr(float exponent, float cutoff) : Za_LightAttr(7), exponent(exponent), cutoff(cutoff) {}
    int typeId() const override { return 104; }
    float* pack(float* out) const override;
    float exponent;
    float cutoff;
};

// A light source. Owns its attributes (in order of addition).
class ZaLight
{
public:
    ZaLight();
    // Copies id, on and positionFixed and the attributes of kinds 0, 1, 2, 3, 6 and 7 (the
    // local-viewer and attenuation attributes are not copied); the two shadow flags start false.
    ZaLight(const ZaLight& other);
    ZaLight& operator=(const ZaLight&) = delete;
    virtual ~ZaLight();

    // id 0, on and positionFixed false, every attribute deleted (the last first). The
    // shadow flags stay as they are.
    void clear();
    // Appends a new attribute of the class a's kind names, with a's values. Kind 4 and kinds
    // above 7 add nothing.
    void addAttribute(const Za_LightAttr& a);
    // The first attribute of that kind, or null.
    Za_LightAttr* findAttribute(int kind) const;
    ZaLightDiffuseAttr* diffuseAttr() const;
    ZaLightSpecularAttr* specularAttr() const;
    ZaLightPosAttr* positionAttr() const;
    ZaLightAttenuationAttr* attenuationAttr() const;
    ZaLightSpotDirectionAttr* spotDirectionAttr() const;
    ZaLightSpotLightAttr* spotLightAttr() const;

    // Ready-made sets; existing attributes stay in front of them.
    void addAmbientLightAttributes();
    void addSpotLightAttributes();
    void addDirectionalLightAttributes();
    void addPointLightAttributes();

    // Record I after its letter (read) or with it (write). The specular colour, local viewer
    // and attenuation are not written. A spot exponent outside 0..128 is clipped with a warning.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int id;
    bool on;
    bool castsShadows;      // not set by this system, not carried by files, not copied
    bool receivesShadows;   // read by the drawable layer's shadow code only
    bool positionFixed;     // the drawable layer uses the position untransformed
    ZtList<Za_LightAttr*> attributes;
};

// Global lighting settings: in practice ambient, local viewer and attenuation.
class ZaLightingModel
{
public:
    ZaLightingModel();
    // Copies id and on and the attributes of kinds 1, 4 and 5.
    ZaLightingModel(const ZaLightingModel& other);
    ZaLightingModel& operator=(const ZaLightingModel&) = delete;
    virtual ~ZaLightingModel();

    void clear();
    // As for a light, but every kind 0..7 is taken.
    void addAttribute(const Za_LightAttr& a);
    ZaLightAmbientAttr* ambientAttr() const;

    // Record G; writes the local viewer, attenuation (constant, linear) and ambient colour.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int id;
    bool on;
    ZtList<Za_LightAttr*> attributes;
};

// A new attribute of the class the kind names with the values of a; null for kinds above 7.
Za_LightAttr* ZaNewLightAttr(const Za_LightAttr& a);

#endif

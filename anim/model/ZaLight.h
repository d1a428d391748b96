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

// Abstract light attribute; kind fixed by the subclass.
class Za_LightAttr
{
public:
    // kind
    enum Kind {
        Diffuse = 0, Ambient = 1, Specular = 2, Position = 3, LocalViewer = 4, Attenuation = 5,
        SpotDirection = 6, SpotLight = 7,
        KindCount = 8
    };
    // The attribute numbers of the records I and G; End closes a record's attribute list.
    enum RecordType {
        End = 0, AmbientType = 2, ColorType = 101, PositionType = 102, SpotDirectionType = 103,
        SpotLightType = 104, LocalViewerType = 201, AttenuationType = 202
    };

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

// Diffuse, written as ColorType.
class ZaLightDiffuseAttr : public Za_LightRGBAttr
{
public:
    ZaLightDiffuseAttr(float r, float g, float b) : Za_LightRGBAttr(Diffuse, r, g, b) {}
    int typeId() const override { return ColorType; }
};

// Ambient, AmbientType.
class ZaLightAmbientAttr : public Za_LightRGBAttr
{
public:
    ZaLightAmbientAttr(float r, float g, float b) : Za_LightRGBAttr(Ambient, r, g, b) {}
    int typeId() const override { return AmbientType; }
};

// Specular; shares ColorType with the diffuse colour and is never written.
class ZaLightSpecularAttr : public Za_LightRGBAttr
{
public:
    ZaLightSpecularAttr(float r, float g, float b) : Za_LightRGBAttr(Specular, r, g, b) {}
    int typeId() const override { return ColorType; }
};

// Position, PositionType.
class ZaLightPosAttr : public Za_LightAttr, public ZtHomogenCoord
{
public:
    ZaLightPosAttr(float x, float y, float z, float w) : Za_LightAttr(Position), ZtHomogenCoord(x, y, z, w) {}
    int typeId() const override { return PositionType; }
    float* pack(float* out) const override;
};

// LocalViewer, LocalViewerType (lighting models only).
class ZaLightLocalViewerAttr : public Za_LightAttr
{
public:
    explicit ZaLightLocalViewerAttr(float value) : Za_LightAttr(LocalViewer), value(value) {}
    int typeId() const override { return LocalViewerType; }
    float* pack(float* out) const override;
    float value;
};

// Attenuation, AttenuationType. quadratic is carried in memory only: neither pack nor the record
// form holds it.
class ZaLightAttenuationAttr : public Za_LightAttr
{
public:
    ZaLightAttenuationAttr(float constant, float linear, float quadratic)
        : Za_LightAttr(Attenuation), constant(constant), linear(linear), quadratic(quadratic) {}
    int typeId() const override { return AttenuationType; }
    float* pack(float* out) const override;
    float constant;
    float linear;
    float quadratic;
};

// SpotDirection, SpotDirectionType.
class ZaLightSpotDirectionAttr : public Za_LightVectorAttr
{
public:
    ZaLightSpotDirectionAttr(float x, float y, float z) : Za_LightVectorAttr(SpotDirection, x, y, z) {}
    int typeId() const override { return SpotDirectionType; }
};

// SpotLight, SpotLightType; cutoff in degrees.
class ZaLightSpotLightAttr : public Za_LightAttr
{
public:
    ZaLightSpotLightAttr(float exponent, float cutoff) : Za_LightAttr(SpotLight), exponent(exponent), cutoff(cutoff) {}
    int typeId() const override { return SpotLightType; }
    float* pack(float* out) const override;
    float exponent;
    float cutoff;
};

// A light source. Owns its attributes (in order of addition).
class ZaLight
{
public:
    ZaLight();
    // Copies id, on and positionFixed and the attributes of every kind but LocalViewer and
    // Attenuation; the two shadow flags start false.
    ZaLight(const ZaLight& other);
    ZaLight& operator=(const ZaLight&) = delete;
    virtual ~ZaLight();

    // id 0, on and positionFixed false, every attribute deleted (the last first). The
    // shadow flags stay as they are.
    void clear();
    // Appends a new attribute of the class a's kind names, with a's values. LocalViewer and
    // kinds outside Kind add nothing.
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
    // Copies id and on and the Ambient, LocalViewer and Attenuation attributes.
    ZaLightingModel(const ZaLightingModel& other);
    ZaLightingModel& operator=(const ZaLightingModel&) = delete;
    virtual ~ZaLightingModel();

    void clear();
    // As for a light, but every kind is taken.
    void addAttribute(const Za_LightAttr& a);
    ZaLightAmbientAttr* ambientAttr() const;

    // Record G; writes the local viewer, attenuation (constant, linear) and ambient colour.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int id;
    bool on;
    ZtList<Za_LightAttr*> attributes;
};

// A new attribute of the class the kind names with the values of a; null for kinds outside Kind.
Za_LightAttr* ZaNewLightAttr(const Za_LightAttr& a);

#endif

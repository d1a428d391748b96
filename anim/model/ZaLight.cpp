/*
 * Holds the attributes of lights and of the lighting model in lists of owned pointers, copies them
 * by kind, and turns them into text records and packed float arrays. An attribute's kind selects
 * the class to cast to in memory, while a separate type id marks it in the records. Adding and
 * copying go through ZaNewLightAttr, so the lists never share an attribute; the readers construct
 * attributes directly. Lists are only appended to until clear deletes their contents, and lookups
 * return the first entry of a kind.
 */
#include "ZaLight.h"

#include <istream>
#include <ostream>

#include "ZaElementIndexer.h"
#include "ZtStatus.h"

Za_LightAttr::~Za_LightAttr() {}

// Writes the type id as a float and then the values, here four floats, and returns the place after
// the last one. The result can be passed as out to the next attribute's pack. The caller provides
// the room, since no size is checked.
float* Za_LightRGBAttr::pack(float* out) const
{
    *out++ = static_cast<float>(typeId());
    *out++ = red;
    *out++ = green;
    *out++ = blue;
    return out;
}

float* Za_LightVectorAttr::pack(float* out) const
{
    *out++ = static_cast<float>(typeId());
    *out++ = x;
    *out++ = y;
    *out++ = z;
    return out;
}

// Takes five floats, one more than the other vector-like attributes, because w is included.
float* ZaLightPosAttr::pack(float* out) const
{
    *out++ = static_cast<float>(typeId());
    *out++ = x;
    *out++ = y;
    *out++ = z;
    *out++ = w;
    return out;
}

float* ZaLightLocalViewerAttr::pack(float* out) const
{
    *out++ = static_cast<float>(typeId());
    *out++ = value;
    return out;
}

// Three floats: the quadratic term is not packed, just as the text record leaves it out.
float* ZaLightAttenuationAttr::pack(float* out) const
{
    *out++ = static_cast<float>(typeId());
    *out++ = constant;
    *out++ = linear;
    return out;
}

float* ZaLightSpotLightAttr::pack(float* out) const
{
    *out++ = static_cast<float>(typeId());
    *out++ = exponent;
    *out++ = cutoff;
    return out;
}

// Returns a new attribute that the caller owns, or null for a kind without a case. The casts rely
// on kind matching the object's real class. A new kind needs a case here, because addAttribute and
// copyKinds silently drop whatever comes back null.
Za_LightAttr* ZaNewLightAttr(const Za_LightAttr& a)
{
    switch (a.kind) {
    case Za_LightAttr::Diffuse: {
        const Za_LightRGBAttr& c = static_cast<const Za_LightRGBAttr&>(a);
        return new ZaLightDiffuseAttr(c.red, c.green, c.blue);
    }
    case Za_LightAttr::Ambient: {
        const Za_LightRGBAttr& c = static_cast<const Za_LightRGBAttr&>(a);
        return new ZaLightAmbientAttr(c.red, c.green, c.blue);
    }
    case Za_LightAttr::Specular: {
        const Za_LightRGBAttr& c = static_cast<const Za_LightRGBAttr&>(a);
        return new ZaLightSpecularAttr(c.red, c.green, c.blue);
    }
    case Za_LightAttr::Position: {
        const ZaLightPosAttr& p = static_cast<const ZaLightPosAttr&>(a);
        return new ZaLightPosAttr(p.x, p.y, p.z, p.w);
    }
    case Za_LightAttr::LocalViewer:
        return new ZaLightLocalViewerAttr(static_cast<const ZaLightLocalViewerAttr&>(a).value);
    case Za_LightAttr::Attenuation: {
        const ZaLightAttenuationAttr& t = static_cast<const ZaLightAttenuationAttr&>(a);
        return new ZaLightAttenuationAttr(t.constant, t.linear, t.quadratic);
    }
    case Za_LightAttr::SpotDirection: {
        const Za_LightVectorAttr& v = static_cast<const Za_LightVectorAttr&>(a);
        return new ZaLightSpotDirectionAttr(v.x, v.y, v.z);
    }
    case Za_LightAttr::SpotLight: {
        const ZaLightSpotLightAttr& s = static_cast<const ZaLightSpotLightAttr&>(a);
        return new ZaLightSpotLightAttr(s.exponent, s.cutoff);
    }
    default:
        return nullptr;
    }
}

namespace {

// Null entries are skipped and the first match wins, so a later attribute of the same kind stays
// hidden. The list keeps ownership of the result.
Za_LightAttr* findKind(const ZtList<Za_LightAttr*>& list, int kind)
{
    for (Za_LightAttr* a : list) {
        if (a && a->kind == kind)
            return a;
    }
    return nullptr;
}

// Kind 3, for example, gives 8. The kind must be at least 0 and below the width of unsigned, or
// the shift is undefined.
constexpr unsigned kindBit(int kind)
{
    return 1u << kind;
}

// Copies the attributes of other whose kind's bit is set in keep.
void copyKinds(ZtList<Za_LightAttr*>& list, const ZtList<Za_LightAttr*>& other, unsigned keep)
{
    for (const Za_LightAttr* a : other) {
        // The range tests stand before kindBit so that an out-of-range kind never reaches the
        // shift.
        if (a && a->kind >= 0 && a->kind < Za_LightAttr::KindCount && (keep & kindBit(a->kind)) != 0) {
            Za_LightAttr* copy = ZaNewLightAttr(*a);
            if (copy)
                list.append(copy);
        }
    }
}

// Fills values only once all n numbers have been read, so a failure leaves them untouched. n must
// not exceed 4, the size of the local array.
bool readFloats(std::istream& in, float* values, int n)
{
    double d[4];
    for (int i = 0; i < n; ++i)
        if (!(in >> d[i]))
            return false;
    for (int i = 0; i < n; ++i)
        values[i] = static_cast<float>(d[i]);
    return true;
}

// One attribute line: type id, three blanks, the values separated by three blanks.
void writeLine(std::ostream& out, int typeId, const float* values, int n)
{
    out << typeId << "   ";
    // Both callers have set fixed notation, so 6 counts the decimals: 0.5 is written as 0.500000.
    // The precision stays set on the stream afterwards.
    out.precision(6);
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out << "   ";
        out << static_cast<double>(values[i]);
    }
    out << "\n";
}

}  // namespace

// ---------------------------------------------------------------------------------------

ZaLight::ZaLight()
    : id(0), on(false), castsShadows(false), receivesShadows(false), positionFixed(false)
{
}

// The copy gets its own attributes, but its shadow flags start as false whatever other holds.
ZaLight::ZaLight(const ZaLight& other)
    : id(other.id), on(other.on), castsShadows(false), receivesShadows(false),
      positionFixed(other.positionFixed)
{
    // Every kind except these two is kept. A light set up by addPointLightAttributes has five
    // attributes, and its copy has four, without the attenuation.
    const unsigned keep = ~(kindBit(Za_LightAttr::LocalViewer) | kindBit(Za_LightAttr::Attenuation));
    copyKinds(attributes, other.attributes, keep);
}

ZaLight::~ZaLight()
{
    clear();
}

// Deletes the attributes, so pointers obtained earlier from findAttribute or the typed getters
// become invalid. The shadow flags keep their values.
void ZaLight::clear()
{
    id = 0;
    on = false;
    positionFixed = false;
    ZaDeleteListElements(attributes);
}

// Stores a copy, so a may be a temporary. Local viewer attributes are ignored here;
// ZaLightingModel accepts them. An attribute of a kind already present is appended behind the old
// one, and lookups go on returning the old one.
void ZaLight::addAttribute(const Za_LightAttr& a)
{
    if (a.kind == Za_LightAttr::LocalViewer)
        return;
    Za_LightAttr* copy = ZaNewLightAttr(a);
    if (copy)
        attributes.append(copy);
}

// The method is const, yet the attribute it returns can be changed in place. The result is null
// when the light has none of that kind.
Za_LightAttr* ZaLight::findAttribute(int kind) const
{
    return findKind(attributes, kind);
}

// The typed getters from here on cast what findAttribute returns, which holds as long as kind and
// class agree. A null result stays null through the cast, so callers must test for it.
ZaLightDiffuseAttr* ZaLight::diffuseAttr() const { return static_cast<ZaLightDiffuseAttr*>(findAttribute(Za_LightAttr::Diffuse)); }
ZaLightSpecularAttr* ZaLight::specularAttr() const { return static_cast<ZaLightSpecularAttr*>(findAttribute(Za_LightAttr::Specular)); }
ZaLightPosAttr* ZaLight::positionAttr() const { return static_cast<ZaLightPosAttr*>(findAttribute(Za_LightAttr::Position)); }
ZaLightAttenuationAttr* ZaLight::attenuationAttr() const { return static_cast<ZaLightAttenuationAttr*>(findAttribute(Za_LightAttr::Attenuation)); }
ZaLightSpotDirectionAttr* ZaLight::spotDirectionAttr() const { return static_cast<ZaLightSpotDirectionAttr*>(findAttribute(Za_LightAttr::SpotDirection)); }
ZaLightSpotLightAttr* ZaLight::spotLightAttr() const { return static_cast<ZaLightSpotLightAttr*>(findAttribute(Za_LightAttr::SpotLight)); }

// Only the ambient colour is non-zero. Like the other presets, this appends without clearing, so
// on a light that already has attributes the older ones still win in lookups.
void ZaLight::addAmbientLightAttributes()
{
    addAttribute(ZaLightAmbientAttr(1, 1, 1));
    addAttribute(ZaLightDiffuseAttr(0, 0, 0));
    addAttribute(ZaLightSpecularAttr(0, 0, 0));
}

// The light stands at (0,0,1) and points along (0,0,-1), towards the origin. The w of 1 marks the
// position as a place in the homogeneous sense.
void ZaLight::addSpotLightAttributes()
{
    addAttribute(ZaLightPosAttr(0, 0, 1, 1));
    addAttribute(ZaLightSpotDirectionAttr(0, 0, -1));
    addAttribute(ZaLightSpotLightAttr(0, 20));
    addAttribute(ZaLightAmbientAttr(0, 0, 0));
    addAttribute(ZaLightDiffuseAttr(1, 1, 1));
    addAttribute(ZaLightSpecularAttr(0, 0, 0));
    addAttribute(ZaLightAttenuationAttr(1, 0, 0));
}

// The w of 0 makes the position a direction, here along z, where the spot and point presets use 1
// for a place.
void ZaLight::addDirectionalLightAttributes()
{
    addAttribute(ZaLightAmbientAttr(0, 0, 0));
    addAttribute(ZaLightDiffuseAttr(1, 1, 1));
    addAttribute(ZaLightSpecularAttr(1, 1, 1));
    addAttribute(ZaLightAttenuationAttr(1, 0, 0));
    addAttribute(ZaLightPosAttr(0, 0, 1, 0));
}

void ZaLight::addPointLightAttributes()
{
    addAttribute(ZaLightPosAttr(0, 0, 1, 1));
    addAttribute(ZaLightAmbientAttr(0, 0, 0));
    addAttribute(ZaLightDiffuseAttr(1, 1, 1));
    addAttribute(ZaLightSpecularAttr(0, 0, 0));
    addAttribute(ZaLightAttenuationAttr(1, 0, 0));
}

// Writes a head line, one line per attribute and a closing 0. Light 2, switched on, starts with I,
// 2 and 1. A stream failure ends the method early, and the closing 0 is then not written.
void ZaLight::write(std::ostream& out) const
{
    out << "I   " << id << "   " << (on ? 1 : 0) << "\n";
    out.flush();
    if (out.fail()) {
        ZtError("Unable to write id and flag indicating whether the light is on or off.");
        return;
    }
    // Fixed notation is needed by writeLine and remains set on the stream after the return.
    out.setf(std::ios::fixed, std::ios::floatfield);
    for (const Za_LightAttr* a : attributes) {
        if (!a)
            continue;
        float v[4];
        const char* message = nullptr;
        switch (a->kind) {
        case Za_LightAttr::Diffuse:
        // The record calls the diffuse colour simply color; read turns that type back into a
        // diffuse attribute.
        case Za_LightAttr::Ambient: {
            const Za_LightRGBAttr* c = static_cast<const Za_LightRGBAttr*>(a);
            v[0] = c->red;
            v[1] = c->green;
            v[2] = c->blue;
            writeLine(out, a->kind == Za_LightAttr::Diffuse ? Za_LightAttr::ColorType : Za_LightAttr::AmbientType, v, 3);
            message = a->kind == Za_LightAttr::Diffuse ? "Unable to write color attribute data." : "Unable to write ambient attribute data.";
            break;
        }
        case Za_LightAttr::Position: {
            const ZaLightPosAttr* p = static_cast<const ZaLightPosAttr*>(a);
            v[0] = p->x;
            v[1] = p->y;
            v[2] = p->z;
            v[3] = p->w;
            writeLine(out, Za_LightAttr::PositionType, v, 4);
            message = "Unable to write position attribute data.";
            break;
        }
        case Za_LightAttr::SpotDirection: {
            const Za_LightVectorAttr* d = static_cast<const Za_LightVectorAttr*>(a);
            v[0] = d->x;
            v[1] = d->y;
            v[2] = d->z;
            writeLine(out, Za_LightAttr::SpotDirectionType, v, 3);
            message = "Unable to write spot direction attribute data.";
            break;
        }
        case Za_LightAttr::SpotLight: {
            const ZaLightSpotLightAttr* s = static_cast<const ZaLightSpotLightAttr*>(a);
            v[0] = s->exponent;
            v[1] = s->cutoff;
            writeLine(out, Za_LightAttr::SpotLightType, v, 2);
            message = "Unable to write spot light attribute data.";
            break;
        }
        default:
            break;   // the record form holds no specular colour, local viewer or attenuation
        }
        // message is set only when a line was written, so skipped kinds cause no check. The stream
        // is not flushed here, so a failure may show only at a later attribute.
        if (message && out.fail()) {
            ZtError("%s", message);
            return;
        }
    }
    out << "0\n";
}

// Expects the stream just after the record's letter. Attributes are added to those already in the
// list, and the ones read before an error remain, so a light to be replaced has to be cleared
// first.
void ZaLight::read(std::istream& in)
{
    if (!(in >> id)) {
        ZtError("Unable to read light id.");
        return;
    }
    if (!(in >> on)) {
        ZtError("Unable to read light on/off status.");
        return;
    }
    // Only the end type or an error leaves this loop; the number of attributes is not stored in
    // the record.
    for (;;) {
        int type;
        if (!(in >> type)) {
            ZtError("Unable to read light attribute status.");
            return;
        }
        float v[4];
        switch (type) {
        case Za_LightAttr::End:
            return;
        case Za_LightAttr::AmbientType:
            if (!readFloats(in, v, 3)) {
                ZtError("Unable to read light ambient attribute.");
                return;
            }
            attributes.append(new ZaLightAmbientAttr(v[0], v[1], v[2]));
            break;
        case Za_LightAttr::ColorType:
            if (!readFloats(in, v, 3)) {
                ZtError("Unable to read light color attribute.");
                return;
            }
            attributes.append(new ZaLightDiffuseAttr(v[0], v[1], v[2]));
            break;
        case Za_LightAttr::PositionType:
            if (!readFloats(in, v, 4)) {
                ZtError("Unable to read light position attribute.");
                return;
            }
            attributes.append(new ZaLightPosAttr(v[0], v[1], v[2], v[3]));
            break;
        case Za_LightAttr::SpotDirectionType:
            if (!readFloats(in, v, 3)) {
                ZtError("Unable to read light spot direction attribute.");
                return;
            }
            attributes.append(new ZaLightSpotDirectionAttr(v[0], v[1], v[2]));
            break;
        case Za_LightAttr::SpotLightType: {
            if (!readFloats(in, v, 2)) {
                ZtError("Unable to read light spot light attribute.");
                return;
            }
            float exponent = v[0];
            // An exponent of 200 becomes 128 and one of -3 becomes 0. This is a warning, so
            // reading goes on, and the cutoff is taken as it stands.
            if (exponent < 0.0f || exponent > 128.0f) {
                float clipped = exponent < 0.0f ? 0.0f : 128.0f;
                ZtWarning("Spot light exponent (%f) should be between 0.0 and 128.0.  Value clipped to %f.",
                          static_cast<double>(exponent), static_cast<double>(clipped));
                // Follows ZtWarning so that the light's id is added to that warning's status.
                ZtGlobalStatus().addContext("Warning while reading light id %i.", id);
                exponent = clipped;
            }
            attributes.append(new ZaLightSpotLightAttr(exponent, v[1]));
            break;
        }
        default:
            // How many values follow an unknown type cannot be known, so the reader stops instead
            // of skipping.
            ZtError("Invalid light attribute.");
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------

ZaLightingModel::ZaLightingModel() : id(0), on(false) {}

ZaLightingModel::ZaLightingModel(const ZaLightingModel& other) : id(other.id), on(other.on)
{
    // Names the kinds to keep, where the light's copy constructor names those to drop. Ambient is
    // the one kind both let through. A model holding ambient and diffuse attributes therefore
    // copies only the ambient one.
    const unsigned keep = kindBit(Za_LightAttr::Ambient) | kindBit(Za_LightAttr::LocalViewer) |
                          kindBit(Za_LightAttr::Attenuation);
    copyKinds(attributes, other.attributes, keep);
}

ZaLightingModel::~ZaLightingModel()
{
    clear();
}

void ZaLightingModel::clear()
{
    id = 0;
    on = false;
    ZaDeleteListElements(attributes);
}

// Unlike the light's method, this takes every kind ZaNewLightAttr can copy. Kinds other than
// ambient, local viewer and attenuation stay in this object only: write skips them and the copy
// constructor drops them.
void ZaLightingModel::addAttribute(const Za_LightAttr& a)
{
    Za_LightAttr* copy = ZaNewLightAttr(a);
    if (copy)
        attributes.append(copy);
}

// Null when the model has no ambient attribute, otherwise the first one, still owned by the list.
ZaLightAmbientAttr* ZaLightingModel::ambientAttr() const
{
    return static_cast<ZaLightAmbientAttr*>(findKind(attributes, Za_LightAttr::Ambient));
}

void ZaLightingModel::write(std::ostream& out) const
{
    out << "G   " << id << "   " << (on ? 1 : 0) << "\n";
    out.flush();
    if (out.fail()) {
        ZtError("Unable to write id and flag indicating whether the lighting model is on or off.");
        return;
    }
    out.setf(std::ios::fixed, std::ios::floatfield);
    for (const Za_LightAttr* a : attributes) {
        if (!a)
            continue;
        // Three values are enough, as the longest line here is the ambient colour.
        float v[3];
        const char* message = nullptr;
        if (a->kind == Za_LightAttr::LocalViewer) {
            v[0] = static_cast<const ZaLightLocalViewerAttr*>(a)->value;
            writeLine(out, Za_LightAttr::LocalViewerType, v, 1);
            message = "Unable to write local viewer attribute data.";
        } else if (a->kind == Za_LightAttr::Attenuation) {
            const ZaLightAttenuationAttr* t = static_cast<const ZaLightAttenuationAttr*>(a);
            // Only two terms go into the line, so a quadratic term of 0.5 comes back from read as
            // 0.
            v[0] = t->constant;
            v[1] = t->linear;
            writeLine(out, Za_LightAttr::AttenuationType, v, 2);
            message = "Unable to write attenuation attribute data.";
        } else if (a->kind == Za_LightAttr::Ambient) {
            const Za_LightRGBAttr* c = static_cast<const Za_LightRGBAttr*>(a);
            v[0] = c->red;
            v[1] = c->green;
            v[2] = c->blue;
            writeLine(out, Za_LightAttr::AmbientType, v, 3);
            message = "Unable to write ambient attribute data.";
        }
        if (message && out.fail()) {
            ZtError("%s", message);
            return;
        }
    }
    // The reader loops until it meets an end type, so this line is needed even when the model has
    // no attributes.
    out << "0\n";
}

// Works like the light's reader, with the same appending to the existing list, but accepts only
// the ambient, local viewer and attenuation types. A position line, valid in a light, is an error
// here.
void ZaLightingModel::read(std::istream& in)
{
    if (!(in >> id)) {
        ZtError("Unable to read lighting model id.");
        return;
    }
    if (!(in >> on)) {
        ZtError("Unable to read lighting model on/off status.");
        return;
    }
    for (;;) {
        int type;
        if (!(in >> type)) {
            ZtError("Unable to read lighting model attribute type.");
            return;
        }
        float v[3];
        switch (type) {
        case Za_LightAttr::End:
            return;
        case Za_LightAttr::AmbientType:
            if (!readFloats(in, v, 3)) {
                ZtError("Unable to read lighting model ambient attribute.");
                return;
            }
            attributes.append(new ZaLightAmbientAttr(v[0], v[1], v[2]));
            break;
        case Za_LightAttr::LocalViewerType:
            if (!readFloats(in, v, 1)) {
                ZtError("Unable to read lighting model local viewer attribute.");
                return;
            }
            attributes.append(new ZaLightLocalViewerAttr(v[0]));
            break;
        case Za_LightAttr::AttenuationType:
            if (!readFloats(in, v, 2)) {
                ZtError("Unable to read lighting model attenuation attribute.");
                return;
            }
            attributes.append(new ZaLightAttenuationAttr(v[0], v[1], 0.0f));
            break;
        default:
            ZtError("Unknown lighting model attribute type %d.", type);
            return;
        }
    }
}

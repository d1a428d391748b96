/*
 * Copies a model light and issues it to one fixed-function OpenGL light. The copying constructors
 * fill the inherited attribute list through copyModelLight; apply then walks that list and turns
 * the attributes into glLight calls by kind, so a later attribute of a kind overrides an earlier
 * one. Colours are scaled at the call, so a changed intensity shows at the next apply.
 */
#include "ZagLight.h"

#include <GL/gl.h>

#include "ZtFatal.h"

namespace {

// The attribute as the class its kind names; a mismatch is a broken promise of the caller.
template <class A>
const A& as(const Za_LightAttr& a)
{
    // The kind alone picks the target class, so the cast checks that the object really has it.
    const A* typed = dynamic_cast<const A*>(&a);
    if (!typed)
        ZtFatal("ZagLight::apply(): a light attribute of kind %d has the wrong class.", a.kind);
    return *typed;
}

void issueColour(GLenum light, GLenum name, const Za_LightAttr& a, float k)
{
    const Za_LightRGBAttr& c = as<Za_LightRGBAttr>(a);
    // Only red, green and blue are scaled: 0.8 at intensity 0.5 is sent as 0.4, while alpha stays
    // 1.
    const GLfloat v[4] = {c.red * k, c.green * k, c.blue * k, 1.0f};
    glLightfv(light, name, v);
}

} // namespace

ZagLight::ZagLight() : ZaLight(), glLight(-1), intensity(1.0f) {}

ZagLight::ZagLight(const ZaLight& light) : ZaLight(), glLight(-1), intensity(1.0f)
{
    copyModelLight(light);
}

ZagLight::ZagLight(const ZagLight& other) : ZaLight(), glLight(other.glLight), intensity(other.intensity)
{
    copyModelLight(other);
}

ZagLight::~ZagLight() {}

// ZaLight's own copy leaves out the local-viewer and attenuation attributes; this one
// takes every attribute.
void ZagLight::copyModelLight(const ZaLight& light)
{
    id = light.id;
    on = light.on;
    positionFixed = light.positionFixed;
    castsShadows = light.castsShadows;
    receivesShadows = light.receivesShadows;
    ZtList<Za_LightAttr*>::ReadRange r(light.attributes);
    for (; r.begin != r.end; r.begin.next()) {
        const Za_LightAttr* a = ZtList<Za_LightAttr*>::cell(r.begin);
        if (!a)
            continue;
        // An attribute for which no copy comes back is left out.
        if (Za_LightAttr* copy = ZaNewLightAttr(*a))
            attributes.append(copy);
    }
}

void ZagLight::apply(int index)
{
    // An off light returns before the index check and leaves the OpenGL light as it is.
    if (!on)
        return;
    if (index < 0 || index > 7)
        ZtFatal("ZagLight::apply(): light index %d is outside 0 to 7.", index);
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(index);
    ZtList<Za_LightAttr*>::ReadRange r(attributes);
    for (; r.begin != r.end; r.begin.next()) {
        const Za_LightAttr* a = ZtList<Za_LightAttr*>::cell(r.begin);
        if (!a)
            continue;
        switch (a->kind) {
        case 0: issueColour(light, GL_DIFFUSE, *a, intensity); break;
        case 1: issueColour(light, GL_AMBIENT, *a, intensity); break;
        case 2: issueColour(light, GL_SPECULAR, *a, intensity); break;
        case 3: {
            const ZaLightPosAttr& p = as<ZaLightPosAttr>(*a);
            // OpenGL transforms the position by the modelview matrix current at the call, so that
            // matrix must be set first; the spot direction below is treated likewise.
            const GLfloat v[4] = {p.x, p.y, p.z, p.w};
            glLightfv(light, GL_POSITION, v);
            break;
        }
        // Kind 4 is valid but sends nothing; without this case it would reach the fatal default.
        case 4:
            break;
        case 5: {
            const ZaLightAttenuationAttr& t = as<ZaLightAttenuationAttr>(*a);
            glLightf(light, GL_CONSTANT_ATTENUATION, t.constant);
            glLightf(light, GL_LINEAR_ATTENUATION, t.linear);
            break;
        }
        case 6: {
            const Za_LightVectorAttr& d = as<Za_LightVectorAttr>(*a);
            const GLfloat v[3] = {d.x, d.y, d.z};
            glLightfv(light, GL_SPOT_DIRECTION, v);
            break;
        }
        case 7: {
            const ZaLightSpotLightAttr& s = as<ZaLightSpotLightAttr>(*a);
            glLightf(light, GL_SPOT_EXPONENT, s.exponent);
            glLightf(light, GL_SPOT_CUTOFF, s.cutoff);
            break;
        }
        default:
            ZtFatal("ZagLight::apply(): unknown light attribute kind %d.", a->kind);
        }
    }
    glEnable(light);
    glLight = static_cast<int>(light);
}

/*
 * Holds a material's colours, alpha, override, tint and textures and turns them into OpenGL state.
 * Setters only change fields; prepare records the lit state in a display list and uploads the
 * enabled texture if needed, and apply replays that list and binds the texture, or sets a flat
 * colour when the material is unlit. A changed colour, alpha or tint of a lit material therefore
 * shows only after another compile. The static current points to the lit material applied last,
 * and release switches its state off.
 */
#include "ZagMaterial.h"

#include <GL/gl.h>

#include <cmath>

#include "ZaModelData.h"
#include "ZgGL.h"
#include "ZgTexture.h"
#include "ZgTextureRegistry.h"
#include "ZtStatus.h"

// Shared by all materials and not owned; null when no lit material has been applied since the last
// release.
ZagMaterial* ZagMaterial::current = nullptr;

Zag_ModelComponent::~Zag_ModelComponent() {}

namespace {

// The low 8 bits of the integer part of v; 0 for a value that is not finite.
unsigned char lowByte(double v)
{
    // Casting an out-of-range floating value to unsigned char is undefined, so the value is first
    // wrapped into 0..255: 258.7 gives 2 and -1.0 gives 255.
    if (!std::isfinite(v))
        return 0;
    double m = std::fmod(std::trunc(v), 256.0);
    if (m < 0.0)
        m += 256.0;
    return static_cast<unsigned char>(m);
}

// The alpha byte of an alpha in 0..1: alpha * 255 + 0.5 in double, truncated, low 8 bits.
unsigned char alphaByte(float alpha)
{
    // Adding 0.5 rounds to nearest: an alpha of 0.5 becomes 128.0, so 128, and 1.0 becomes 255.5,
    // so 255.
    return lowByte(static_cast<double>(alpha) * 255.0 + 0.5);
}

// Closes the gap by shifting the later elements down, so order is kept; index must lie inside the
// array, as nothing here checks it.
template <class T>
void removeAt(ZtDArray<T>& array, int index)
{
    const int n = array.count();
    for (int k = index; k + 1 < n; ++k)
        array[k] = array[k + 1];
    array.resize(n - 1);
}

void setRGB(ZaMDOptional<ZaMDRGB>& out, const Za_MatAttr& a)
{
    if (const Za_MatRGBAttr* c = dynamic_cast<const Za_MatRGBAttr*>(&a))
        out.set(ZaMDRGB(c->red, c->green, c->blue));
}

void setScalar(ZaMDOptional<float>& out, const Za_MatAttr& a)
{
    if (const Za_MatFAttr* f = dynamic_cast<const Za_MatFAttr*>(&a))
        out.set(f->value);
}

// The registry's key of a model reference: with the alpha-override image when it has one.
ZgTextureKey textureKey(const ZaTexture& t)
{
    if (t.alphaOverrideImage.isNull())
        return ZgTextureKey(t.fileName.chars());
    return ZgTextureKey(t.fileName.chars(), t.alphaOverrideImage.chars());
}

// Turns the errors added to the global chain since it counted `before` into warnings.
void demoteErrorsSince(unsigned long before)
{
    ZtStatusChain& chain = ZtGlobalStatus();
    // With 3 errors counted before and 5 now, 2 are left, and the walk from the newest status
    // turns just those two into warnings, passing over other statuses.
    unsigned long left = chain.errorsAdded() - before;
    for (ZtStatus* s = chain.latest(); s && left > 0; s = s->older()) {
        if (s->isError()) {
            s->setWarning();
            --left;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Construction

ZagMaterial::ZagMaterial()
    : Zag_ModelComponent(MaterialComponent),
      name(),
      displayList(0),
      attributes(),
      flatColor(0),
      lit(true),
      alphaOverride(0.0f),
      noAlphaOverride(true),
      tint(),
      tintWeight(0.0f),
      textures(),
      textureEnabled(),
      texturesOn(true),
      textureTransparent(false),
      transparent(false),
      id_(0)
{
}

ZagMaterial::ZagMaterial(const ZaMDMaterial& data, int id) : ZagMaterial()
{
    id_ = id;
    name = data.name;
    const ZaMDOptional<ZaMDRGB>* colours[4] = {&data.emission, &data.ambient, &data.diffuse, &data.specular};
    for (int kind = 0; kind < 4; ++kind) {
        if (!colours[kind]->present)
            continue;
        const ZaMDRGB& c = colours[kind]->value;
        Za_MatRGBAttr* a = nullptr;
        switch (kind) {
        case Za_MatAttr::Emission: a = addEmission(); break;
        case Za_MatAttr::Ambient: a = addAmbient(); break;
        case Za_MatAttr::Diffuse: a = addDiffuse(); break;
        default: a = addSpecular(); break;
        }
        a->set(c.red, c.green, c.blue);
    }
    if (data.shininess.present)
        addShininess()->value = data.shininess.value;
    if (data.alpha.present) {
        addAlpha()->value = data.alpha.value;
        transparent = computeTransparency();
    }
    // Textures are added disabled and the last one that could be created is enabled afterwards, so
    // at most one is on.
    for (int i = 0; i < data.textures.count(); ++i) {
        const ZaMDTexture& entry = data.textures[i];
        ZaTexture reference;
        reference.imageSource = ZaTexture::FromFile;
        reference.type = entry.type;
        reference.unit = entry.unit;
        reference.fileName = entry.name;
        reference.alphaOverrideImage = entry.alphaOverrideImage;
        createTexture(reference, false);
    }
    enableLastTexture();
    transparent = computeTransparency();
}

ZagMaterial::ZagMaterial(const ZaMaterial& material) : ZagMaterial()
{
    id_ = material.id;
    name = material.name;
    transparent = material.transparent;
    addAttributes(material.attributes);
    for (int i = 0; i < material.textures.count(); ++i)
        createTexture(material.textures[i], false);
    enableLastTexture();
}

ZagMaterial::~ZagMaterial()
{
    id_ = 0;
    deleteAttributes();
    // This must happen before the object goes, or current would keep pointing at freed memory.
    if (current == this)
        release();
    deleteDisplayList();
    textures.setSize(0);
    textureEnabled.setSize(0);
    lit = true;
    noAlphaOverride = true;
}

// Goes through ZaMDMaterial, so what toModelData does not record, such as tint, alpha override and
// flat colour, starts at the constructor's defaults. Only a present ambient colour is changed,
// each channel to the far extreme: 0.2, 0.5, 0.8 becomes 1, 0, 0. The caller receives a newly
// allocated object, and the pointer formerly in out is overwritten without being deleted.
void ZagMaterial::makeContrastCopy(ZagMaterial*& out, const ZagMaterial& source, int id, const ZtStr& name)
{
    ZaMDMaterial data;
    source.toModelData(data);
    data.name = name;
    if (data.ambient.present) {
        ZaMDRGB& c = data.ambient.value;
        c.red = c.red < 0.5f ? 1.0f : 0.0f;
        c.green = c.green < 0.5f ? 1.0f : 0.0f;
        c.blue = c.blue < 0.5f ? 1.0f : 0.0f;
    }
    out = new ZagMaterial(data, id);
}

// ---------------------------------------------------------------------------------------
// Attributes

Za_MatAttr* ZagMaterial::findAttribute(int kind) const
{
    ZtList<Za_MatAttr*>::ReadRange r(attributes);
    for (; r.begin != r.end; r.begin.next()) {
        Za_MatAttr* a = ZtList<Za_MatAttr*>::cell(r.begin);
        if (a && a->kind == kind)
            return a;
    }
    return nullptr;
}

template <class A>
A* ZagMaterial::append(A* attribute)
{
    // The list takes ownership; deleteAttributes deletes what is appended here.
    attributes.append(attribute);
    return attribute;
}

ZaMatEmissionAttr* ZagMaterial::addEmission() { return append(new ZaMatEmissionAttr()); }
ZaMatAmbientAttr* ZagMaterial::addAmbient() { return append(new ZaMatAmbientAttr()); }
ZaMatDiffuseAttr* ZagMaterial::addDiffuse() { return append(new ZaMatDiffuseAttr()); }
ZaMatSpecularAttr* ZagMaterial::addSpecular() { return append(new ZaMatSpecularAttr()); }
ZaMatShininessAttr* ZagMaterial::addShininess() { return append(new ZaMatShininessAttr()); }
ZaMatAlphaAttr* ZagMaterial::addAlpha() { return append(new ZaMatAlphaAttr()); }

// Copies into an existing attribute of the same kind, so none is duplicated; otherwise a clone is
// added. Either way the caller keeps a.
void ZagMaterial::setAttribute(const Za_MatAttr& a)
{
    if (Za_MatAttr* present = findAttribute(a.kind))
        present->copyValues(a);
    else
        attributes.append(a.clone());
}

void ZagMaterial::addAttributes(const ZtList<Za_MatAttr*>& list)
{
    ZtList<Za_MatAttr*>::ReadRange r(list);
    // Clones are appended without a search for the same kind, so a kind can then occur twice;
    // compile takes the later one.
    for (; r.begin != r.end; r.begin.next())
        if (const Za_MatAttr* a = ZtList<Za_MatAttr*>::cell(r.begin))
            attributes.append(a->clone());
    transparent = computeTransparency();
}

void ZagMaterial::clearAttributes()
{
    deleteAttributes();
    transparent = computeTransparency();
}

void ZagMaterial::deleteAttributes()
{
    {
        ZtList<Za_MatAttr*>::ReadRange r(attributes);
        for (; r.begin != r.end; r.begin.next())
            delete ZtList<Za_MatAttr*>::cell(r.begin);
    }
    attributes.clear();
}

// ---------------------------------------------------------------------------------------
// Alpha override and tint

bool ZagMaterial::setAlphaOverride(float alpha)
{
    // The flag is tested too because alphaOverride keeps its old value after clearAlphaOverride:
    // setting 0.5, clearing and setting 0.5 again counts as a change.
    if (!noAlphaOverride && alphaOverride == alpha)
        return false;
    alphaOverride = alpha;
    noAlphaOverride = false;
    transparent = computeTransparency();
    return true;
}

bool ZagMaterial::clearAlphaOverride()
{
    if (noAlphaOverride)
        return false;
    noAlphaOverride = true;
    transparent = computeTransparency();
    return true;
}

bool ZagMaterial::setTint(float r, float g, float b, float weight)
{
    // With weight 0 both before and after, the new colour is ignored: it is not stored and the
    // answer is false, whatever r, g and b are.
    if (weight == 0.0f && tintWeight == 0.0f)
        return false;
    if (weight == tintWeight && r == tint.red && g == tint.green && b == tint.blue)
        return false;
    tint.set(r, g, b);
    tintWeight = weight;
    return true;
}

// ---------------------------------------------------------------------------------------
// Textures

void ZagMaterial::addTexture(ZgTexture* texture, bool enable)
{
    if (!texture)
        return;
    // textures and textureEnabled run in parallel: both branches below append one flag for this
    // texture, and removeTexture takes from both arrays.
    textures.append(texture);
    // Enabling a texture switches all others off first, so only the new one is on.
    if (enable) {
        for (int i = 0; i < textureEnabled.count(); ++i)
            textureEnabled[i] = false;
        textureEnabled.append(true);
        textureTransparent = texture->isTransparent();
        transparent = computeTransparency();
    } else {
        textureEnabled.append(false);
    }
}

void ZagMaterial::createTexture(const ZaTexture& texture, bool enable)
{
    if (texture.fileName.isNull())
        return;
    const ZgTextureKey key = textureKey(texture);
    // An error left newest before the lookup is not ours to demote or to cover with a
    // warning: the material stops without the texture and the error stays newest.
    const bool pending = ZtLastStatusIsError();
    // The count taken here limits the demotion to errors that this lookup adds.
    const unsigned long before = ZtGlobalStatus().errorsAdded();
    ZgTexture* found = key.findOrCreateTexture(texture.type);
    if (ZtLastStatusIsError()) {
        if (pending)
            return;
        demoteErrorsSince(before);
        ZtWarning("Could not read texture.");
        return;
    }
    if (!found)
        return;
    found->imagePath = texture.fileName;
    found->alphaPath = texture.alphaOverrideImage;
    if (!found->isLoaded())
        found->unit = texture.unit;
    addTexture(found, enable);
}

void ZagMaterial::removeTexture(ZgTexture* texture)
{
    int i = 0;
    while (i < textures.count() && textures[i] != texture)
        ++i;
    if (i == textures.count())
        return;
    // The enabled state passes to a neighbour while the indices still match: the one before, or
    // for index 0 the one after. Removing an enabled index 2 of three enables 1; removing an
    // enabled 0 enables 1, which then moves to 0.
    const bool wasEnabled = textureEnabled[i];
    if (wasEnabled && textureEnabled.count() >= 2)
        textureEnabled[i == 0 ? 1 : i - 1] = true;
    removeAt(textures, i);
    removeAt(textureEnabled, i);
    // Also when the last texture went: no enabled texture is left to be transparent.
    if (wasEnabled)
        updateTextureTransparency();
}

// The answer is the new transparent flag, not whether anything was removed.
bool ZagMaterial::removeTextures()
{
    textures.setSize(0);
    textureEnabled.setSize(0);
    textureTransparent = false;
    transparent = computeTransparency();
    return transparent;
}

ZgTexture* ZagMaterial::enabledTexture() const
{
    for (int i = 0; i < textureEnabled.count() && i < textures.count(); ++i)
        if (textureEnabled[i])
            return textures[i];
    return nullptr;
}

void ZagMaterial::updateTextureTransparency()
{
    ZgTexture* t = enabledTexture();
    textureTransparent = t ? t->isTransparent() : false;
}

void ZagMaterial::setTextureFrame(int frame)
{
    if (ZgTexture* t = enabledTexture())
        t->setCurrentFrame(frame);
}

void ZagMaterial::enableLastTexture()
{
    // Other flags are not cleared, so this relies on the constructors having added their textures
    // disabled.
    if (textureEnabled.count() > 0)
        textureEnabled[textureEnabled.count() - 1] = true;
}

// ---------------------------------------------------------------------------------------
// Display list and drawing

void ZagMaterial::compile()
{
    // These are OpenGL's own initial material values, sent explicitly so that nothing of the
    // previously applied material shows through.
    static const ZaMatEmissionAttr defaultEmission(0.0f, 0.0f, 0.0f);
    static const ZaMatAmbientAttr defaultAmbient(0.2f, 0.2f, 0.2f);
    static const ZaMatDiffuseAttr defaultDiffuse(0.8f, 0.8f, 0.8f);
    static const ZaMatSpecularAttr defaultSpecular(0.0f, 0.0f, 0.0f);

    deleteDisplayList();
    displayList = ZagGenDisplayList();
    if (!lit)
        return;
    glNewList(static_cast<GLuint>(displayList), GL_COMPILE);
    glEnable(GL_LIGHTING);

    // Indexed by attribute kind, so the order must match Emission, Ambient, Diffuse, Specular as 0
    // to 3. In the walk below a later attribute of a kind replaces an earlier one.
    const Za_MatRGBAttr* colours[4] = {&defaultEmission, &defaultAmbient, &defaultDiffuse, &defaultSpecular};
    float shininess = 0.0f;
    float alpha = 1.0f;
    ZtList<Za_MatAttr*>::ReadRange r(attributes);
    for (; r.begin != r.end; r.begin.next()) {
        const Za_MatAttr* a = ZtList<Za_MatAttr*>::cell(r.begin);
        if (!a)
            continue;
        if (a->kind >= Za_MatAttr::Emission && a->kind <= Za_MatAttr::Specular) {
            if (const Za_MatRGBAttr* c = dynamic_cast<const Za_MatRGBAttr*>(a))
                colours[a->kind] = c;
        } else if (a->kind == Za_MatAttr::Shininess || a->kind == Za_MatAttr::Alpha) {
            const Za_MatFAttr* f = dynamic_cast<const Za_MatFAttr*>(a);
            if (!f)
                continue;
            // Shininess is clamped to OpenGL's range of 0 to 128: 200 gives 128 and -5 gives 0.
            // Alpha is passed on unclamped.
            if (a->kind == Za_MatAttr::Alpha)
                alpha = f->value;
            else
                shininess = f->value > 128.0f ? 128.0f : (f->value > 0.0f ? f->value : 0.0f);
        }
    }
    // Done after the walk so that the override beats any alpha attribute.
    if (!noAlphaOverride)
        alpha = alphaOverride;
    const ZtFColor diffuse(*colours[Za_MatAttr::Diffuse], tint, tintWeight);

    const Za_MatRGBAttr& e = *colours[Za_MatAttr::Emission];
    const Za_MatRGBAttr& am = *colours[Za_MatAttr::Ambient];
    const Za_MatRGBAttr& s = *colours[Za_MatAttr::Specular];
    const GLfloat emission[4] = {e.red, e.green, e.blue, 1.0f};
    const GLfloat ambient[4] = {am.red, am.green, am.blue, 1.0f};
    // With lighting on, OpenGL takes the vertex alpha from the diffuse colour, so alpha goes here
    // and the other colours stay at 1. The tint, too, enters the diffuse colour only.
    const GLfloat mixed[4] = {diffuse.red, diffuse.green, diffuse.blue, alpha};
    const GLfloat specular[4] = {s.red, s.green, s.blue, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, mixed);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    glEndList();
}

void ZagMaterial::deleteDisplayList()
{
    if (displayList > 0) {
        ZagDeleteDisplayList(displayList);
        displayList = 0;
    }
}

void ZagMaterial::loadTexture()
{
    ZgTexture* t = enabledTexture();
    if (!t)
        return;
    // Set before the upload and in place of the unit from the model reference, so the enabled
    // texture uses unit 0.
    t->unit = 0;
    if (!t->isLoaded())
        t->ensureUploaded();
}

// Run this before the first apply, with an OpenGL context current, and compile again after
// changing a value that the display list records.
void ZagMaterial::prepare()
{
    compile();
    loadTexture();
}

void ZagMaterial::apply()
{
    if (lit) {
        glCallList(static_cast<GLuint>(displayList));
        current = this;
        applyTexture();
    } else {
        // This call also releases the current material. The alpha attribute plays no part here:
        // without an override the flat colour is opaque.
        ZagSetFlatColor(flatColor, noAlphaOverride ? static_cast<unsigned char>(255) : alphaByte(alphaOverride));
    }
}

void ZagMaterial::applyTexture()
{
    // Unbinding comes first so that the previous material's texture does not stay bound when this
    // one has none or has its textures off.
    ZgUnbindAllTextures();
    if (!texturesOn)
        return;
    if (ZgTexture* t = enabledTexture())
        t->apply();
}

void ZagMaterial::release()
{
    // With no current material nothing is changed, so lighting switched on elsewhere stays on.
    if (!current)
        return;
    ZgUnbindAllTextures();
    current = nullptr;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
}

bool ZagMaterial::computeTransparency() const
{
    // The tests run in order of precedence. An override of 1 or more makes the material opaque
    // even with a transparent texture; next a transparent texture counts while textures are on,
    // then an alpha attribute below 1.
    if (!noAlphaOverride && alphaOverride >= 1.0f)
        return false;
    if (texturesOn && textureTransparent)
        return true;
    if (const Za_MatFAttr* a = dynamic_cast<const Za_MatFAttr*>(findAttribute(Za_MatAttr::Alpha)))
        if (a->value < 1.0f)
            return true;
    // An override that gets this far is below 1, so it alone makes the material transparent, say
    // 0.4 over an alpha attribute of 1.
    return !noAlphaOverride;
}

// ---------------------------------------------------------------------------------------
// Conversions

void ZagMaterial::toModelData(ZaMDMaterial& data) const
{
    data.name = name;
    ZtList<Za_MatAttr*>::ReadRange r(attributes);
    // Of two attributes of one kind the later one stays. Absent kinds leave their fields in data
    // untouched, and textures are appended to those already there.
    for (; r.begin != r.end; r.begin.next()) {
        const Za_MatAttr* a = ZtList<Za_MatAttr*>::cell(r.begin);
        if (!a)
            continue;
        switch (a->kind) {
        case Za_MatAttr::Emission: setRGB(data.emission, *a); break;
        case Za_MatAttr::Ambient: setRGB(data.ambient, *a); break;
        case Za_MatAttr::Diffuse: setRGB(data.diffuse, *a); break;
        case Za_MatAttr::Specular: setRGB(data.specular, *a); break;
        case Za_MatAttr::Shininess: setScalar(data.shininess, *a); break;
        case Za_MatAttr::Alpha: setScalar(data.alpha, *a); break;
        default: break;
        }
    }
    for (int i = 0; i < textures.count(); ++i) {
        const ZgTexture* t = textures[i];
        ZaMDTexture entry;
        entry.name = t->imagePath;
        entry.alphaOverrideImage = t->alphaPath;
        entry.type = t->textureType();
        entry.unit = t->unit;
        data.textures.append(entry);
    }
}

void ZagMaterial::toLegacyMaterial(ZaMaterial& material) const
{
    material.id = id_;
    material.name = name;
    ZtList<Za_MatAttr*>::ReadRange r(attributes);
    for (; r.begin != r.end; r.begin.next())
        if (const Za_MatAttr* a = ZtList<Za_MatAttr*>::cell(r.begin))
            material.addAttribute(*a);
    for (int i = 0; i < textures.count(); ++i) {
        const ZgTexture* t = textures[i];
        ZaTexture reference;
        reference.imageSource = ZaTexture::FromFile;
        reference.type = t->textureType();
        reference.unit = t->unit;
        reference.fileName = t->imagePath;
        material.textures.append(reference);
    }
    // Taken from this material rather than worked out from the copied attributes, so an alpha
    // override still counts in it.
    material.transparent = transparent;
}

// ---------------------------------------------------------------------------------------
// Free functions

int ZagGenDisplayList()
{
    // glGenLists gives 0 on failure, which deleteDisplayList treats as no list.
    return static_cast<int>(glGenLists(1));
}

void ZagDeleteDisplayList(int list)
{
    glDeleteLists(static_cast<GLuint>(list), 1);
}

void ZagSetFlatColor(unsigned packedColor, unsigned char alpha)
{
    // This turns lighting off after a lit material; with lighting on, OpenGL would normally
    // compute the colour from the material instead.
    ZagMaterial::release();
    ZgSetColor(packedColor, alpha);
}

void ZagSetFlatColor(float r, float g, float b, float alpha)
{
    ZagSetFlatColor(static_cast<unsigned>(ZtPackColor(r, g, b)), alphaByte(alpha));
}

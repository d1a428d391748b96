// The drawable material: a model material's attributes compiled into one OpenGL display
// list, an optional flat colour that replaces lighting, an optional alpha override, a
// tint mixed into the diffuse colour, and the material's textures (owned by the texture
// registry), one of them enabled. Also the base tag of model components, the display-list
// wrappers and the flat-colour functions.
//
// Everything that draws, compiles or deletes a list needs the thread's current OpenGL
// context; building, the attribute and texture bookkeeping and the conversions do not.
#ifndef ZAGMATERIAL_H
#define ZAGMATERIAL_H

#include "ZaMaterial.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtColor.h"
#include "ZtList.h"
#include "ZtStr.h"

class ZaMDMaterial;
class ZgTexture;

// The abstract base that tags the parts of a drawable model: materials (0), bodies (3).
class Zag_ModelComponent
{
public:
    enum { MaterialComponent = 0, BodyComponent = 3 };

    explicit Zag_ModelComponent(int type) : componentType(type) {}
    virtual ~Zag_ModelComponent() = 0;

    int componentType;
};

class ZagMaterial : public Zag_ModelComponent
{
public:
    ZagMaterial();
    // From a MATERIAL section of the model data; its textures come from the registry, the
    // last one enabled. An unreadable texture is left out with a warning.
    ZagMaterial(const ZaMDMaterial& data, int id);
    // From a material of the record form: id, name, transparency, attributes, textures.
    explicit ZagMaterial(const ZaMaterial& material);
    ZagMaterial(const ZagMaterial&) = delete;
    ZagMaterial& operator=(const ZagMaterial&) = delete;
    // Releases the material when it is current and deletes its display list (that needs
    // the context the list was made in); the textures stay in the registry.
    ~ZagMaterial() override;

    // A new material (owned by the caller): source through model data, named name, each
    // present ambient component below 0.5 turned to 1.0 and the others to 0.0, built with id.
    static void makeContrastCopy(ZagMaterial*& out, const ZagMaterial& source, int id, const ZtStr& name);

    bool isValid() const { return checkWord.isValid(); }
    int id() const { return id_; }
    void setId(int id) { id_ = id; }

    // Attributes. The first of a kind in list order, or null.
    Za_MatAttr* findAttribute(int kind) const;
    // New attributes appended and returned (colours black, scalars 0) for the caller to
    // set; transparent is not refreshed.
    ZaMatEmissionAttr* addEmission();
    ZaMatAmbientAttr* addAmbient();
    ZaMatDiffuseAttr* addDiffuse();
    ZaMatSpecularAttr* addSpecular();
    ZaMatShininessAttr* addShininess();
    ZaMatAlphaAttr* addAlpha();
    // The first attribute of a's kind takes a's values, else a clone of a is appended;
    // transparent is not refreshed.
    void setAttribute(const Za_MatAttr& a);
    // Clones of every attribute appended in order; transparent refreshed.
    void addAttributes(const ZtList<Za_MatAttr*>& list);
    // Every attribute deleted; transparent refreshed.
    void clearAttributes();

    // Alpha override and tint; each answers whether anything changed. The tint reaches the
    // display list at the next compile.
    bool setAlphaOverride(float alpha);
    bool clearAlphaOverride();
    bool setTint(float r, float g, float b, float weight);

    // Textures (not owned). addTexture ignores null; with enable the texture becomes the
    // only enabled one and transparent is refreshed.
    void addTexture(ZgTexture* texture, bool enable);
    // The registry's texture of a model reference, added; nothing for a reference without
    // image name. A texture that cannot be read: the registry's errors become warnings,
    // followed by the warning "Could not read texture.", and nothing is added. With an error
    // already newest the reference is skipped and the messages stay errors.
    void createTexture(const ZaTexture& texture, bool enable);
    // The first occurrence removed; an enabled one hands the flag to a neighbour.
    void removeTexture(ZgTexture* texture);
    // Both arrays emptied; answers the refreshed transparent.
    bool removeTextures();
    void updateTextureTransparency();
    // The frame of the first enabled texture; nothing without one.
    void setTextureFrame(int frame);
    // The first enabled texture, or null.
    ZgTexture* enabledTexture() const;

    // Display list and drawing.
    void compile();
    void deleteDisplayList();
    // The first enabled texture on unit 0, uploaded when not yet in OpenGL.
    void loadTexture();
    void prepare();   // compile, then loadTexture
    // Lit: the display list, the material becomes current, then its texture. Unlit: the
    // flat colour with lighting off; no material is current afterwards.
    void apply();
    void applyTexture();
    // With a current material: every texture unbound, none current, lighting and 2D
    // texturing off. Nothing otherwise.
    static void release();
    // Whether the material draws transparent (not stored; see transparent).
    bool computeTransparency() const;

    // Conversions back to the model forms. toModelData appends a TEXTURE per texture,
    // enabled or not, after those the data holds; toLegacyMaterial appends attributes and
    // textures (image name only) to those the material holds.
    void toModelData(ZaMDMaterial& data) const;
    void toLegacyMaterial(ZaMaterial& material) const;

    // The material whose display list was called last; null when none.
    static ZagMaterial* current;

    ZtCheckWord<0x12E2F1ULL> checkWord;
    ZtStr name;
    int displayList;                    // 0: none
    ZtList<Za_MatAttr*> attributes;     // owned
    unsigned flatColor;                 // 0xBBGGRR, drawn instead of lighting when !lit
    bool lit;
    float alphaOverride;                // counts while !noAlphaOverride
    bool noAlphaOverride;
    ZtFColor tint;
    float tintWeight;
    ZtDArray<ZgTexture*> textures;      // registry-owned
    ZtDArray<bool> textureEnabled;      // parallel to textures
    bool texturesOn;
    bool textureTransparent;
    bool transparent;                   // cached computeTransparency()

private:
    int id_;   // from 1 in a drawable model; 0 by default

    template <class A>
    A* append(A* attribute);
    void deleteAttributes();
    void enableLastTexture();
};

// One new display-list name; its deletion.
int ZagGenDisplayList();
void ZagDeleteDisplayList(int list);
// The current material released, then lighting off and the colour (0xBBGGRR) with alpha.
void ZagSetFlatColor(unsigned packedColor, unsigned char alpha);
// The same with components 0..1; the alpha byte is the low 8 bits of alpha * 255 + 0.5.
void ZagSetFlatColor(float r, float g, float b, float alpha);

#endif

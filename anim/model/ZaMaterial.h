// Materials of a character model: typed attributes (colours, shininess, alpha), texture
// references and the transparency flag; the texture-coordinate pair of textured surfaces;
// the search for an equal material; the material record "M" of the record-form model file.
//
// Failures of reading and writing are recorded in the global status chain; nothing is
// returned. Floats compare exactly everywhere (no tolerance, a NaN is never equal).
#ifndef ZAMATERIAL_H
#define ZAMATERIAL_H

#include <cstdint>
#include <iosfwd>

#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtColor.h"
#include "ZtList.h"
#include "ZtStr.h"

// One s, t pair of texture coordinates. Plain value type.
class ZaTextureCoords
{
public:
    enum : uint64_t { CheckWord = 620569 };

    ZaTextureCoords() : s(0.0f), t(0.0f) {}
    ZaTextureCoords(float ps, float pt) : s(ps), t(pt) {}

    bool isValid() const { return checkWord.isValid(); }

    ZtCheckWord<CheckWord> checkWord;
    float s;
    float t;
};

// A texture reference of a material.
class ZaTexture
{
public:
    enum : uint64_t { CheckWord = 623226 };
    // imageSource
    enum { FromFile = 0, ExplicitImage = 1 };
    // type (the keyword form's words in brackets)
    enum { Decal2D = 0 /* 2D_DECAL */, Environment2D = 1 /* 2D_ENV */, CubeEnvironment = 2 /* CUBE_ENV */ };

    ZaTexture();                                  // from a file, type 0, unit -1, null names

    // imageSource, type, unit and both names equal (null equals only null).
    bool operator==(const ZaTexture& other) const;
    bool operator!=(const ZaTexture& other) const { return !(*this == other); }
    bool isValid() const { return checkWord.isValid(); }

    // The texture entry of the material record; the stream stands after the type id 100.
    // The file name is taken between two delimiters, a backslash quoting the next character.
    void read(std::istream& in);
    // "100 ", then "1 " and the quoted file name (backslashes and double quotes escaped
    // with a backslash) or the explicit-image placeholder, then "-1". A file name holding
    // a line break cannot be written (an error).
    void write(std::ostream& out) const;

    ZtCheckWord<CheckWord> checkWord;
    int32_t imageSource;
    int32_t type;
    int32_t unit;               // -1: none; only the drawable layer sets it
    ZtStr fileName;             // image path
    ZtStr alphaOverrideImage;   // image replacing the alpha channel; null when none
};

// The abstract material attribute. kind is fixed by the concrete class.
class Za_MatAttr
{
public:
    // kind
    enum { Emission = 0, Ambient = 1, Diffuse = 2, Specular = 3, Shininess = 4, Alpha = 5 };
    // The entry numbers of the material record; End closes it.
    enum RecordType {
        End = 0, EmissionType = 1, AmbientType = 2, DiffuseType = 3, SpecularType = 4,
        ShininessType = 5, AlphaType = 7, TextureType = 100, TransparencyType = 101
    };

    explicit Za_MatAttr(int k) : kind(k) {}
    virtual ~Za_MatAttr();

    // The attribute's number in the record form (1 to 5 and 7).
    virtual int typeId() const = 0;
    // Writes the type id and the values as floats; returns the position after them.
    virtual float* pack(float* out) const = 0;
    // A new attribute of the same class and values, owned by the caller.
    virtual Za_MatAttr* clone() const = 0;
    // Takes over the values of an attribute of the same value class.
    virtual void copyValues(const Za_MatAttr& other) = 0;

    int32_t kind;
};

// A colour attribute (red, green, blue from ZtFColor).
class Za_MatRGBAttr : public Za_MatAttr, public ZtFColor
{
public:
    Za_MatRGBAttr(int kind, float r, float g, float b) : Za_MatAttr(kind), ZtFColor(r, g, b) {}
    explicit Za_MatRGBAttr(int kind) : Za_MatAttr(kind), ZtFColor() {}   // black
    Za_MatRGBAttr(int kind, const ZtFColor& c) : Za_MatAttr(kind), ZtFColor(c) {}

    float* pack(float* out) const override;        // 4 floats
    void copyValues(const Za_MatAttr& other) override;
};

// A scalar attribute.
class Za_MatFAttr : public Za_MatAttr
{
public:
    Za_MatFAttr(int kind, float v) : Za_MatAttr(kind), value(v) {}

    float* pack(float* out) const override;        // 2 floats
    void copyValues(const Za_MatAttr& other) override;

    float value;
};

class ZaMatEmissionAttr : public Za_MatRGBAttr
{
public:
    ZaMatEmissionAttr() : Za_MatRGBAttr(Emission) {}
    ZaMatEmissionAttr(float r, float g, float b) : Za_MatRGBAttr(Emission, r, g, b) {}
    int typeId() const override { return EmissionType; }
    Za_MatAttr* clone() const override { return new ZaMatEmissionAttr(*this); }
};

class ZaMatAmbientAttr : public Za_MatRGBAttr
{
public:
    ZaMatAmbientAttr() : Za_MatRGBAttr(Ambient) {}
    ZaMatAmbientAttr(float r, float g, float b) : Za_MatRGBAttr(Ambient, r, g, b) {}
    int typeId() const override { return AmbientType; }
    Za_MatAttr* clone() const override { return new ZaMatAmbientAttr(*this); }
};

class ZaMatDiffuseAttr : public Za_MatRGBAttr
{
public:
    ZaMatDiffuseAttr() : Za_MatRGBAttr(Diffuse) {}
    ZaMatDiffuseAttr(float r, float g, float b) : Za_MatRGBAttr(Diffuse, r, g, b) {}
    int typeId() const override { return DiffuseType; }
    Za_MatAttr* clone() const override { return new ZaMatDiffuseAttr(*this); }
};

class ZaMatSpecularAttr : public Za_MatRGBAttr
{
public:
    ZaMatSpecularAttr() : Za_MatRGBAttr(Specular) {}
    ZaMatSpecularAttr(float r, float g, float b) : Za_MatRGBAttr(Specular, r, g, b) {}
    int typeId() const override { return SpecularType; }
    Za_MatAttr* clone() const override { return new ZaMatSpecularAttr(*this); }
};

class ZaMatShininessAttr : public Za_MatFAttr
{
public:
    explicit ZaMatShininessAttr(float v = 0.0f) : Za_MatFAttr(Shininess, v) {}
    int typeId() const override { return ShininessType; }
    Za_MatAttr* clone() const override { return new ZaMatShininessAttr(*this); }
};

class ZaMatAlphaAttr : public Za_MatFAttr
{
public:
    explicit ZaMatAlphaAttr(float v = 0.0f) : Za_MatFAttr(Alpha, v) {}
    int typeId() const override { return AlphaType; }
    Za_MatAttr* clone() const override { return new ZaMatAlphaAttr(*this); }
};

// A material. Owns its attributes and its textures.
class ZaMaterial
{
public:
    enum : uint64_t { CheckWord = 16714098 };

    ZaMaterial();                              // id 0, null name, nothing else
    ZaMaterial(const ZaMaterial& other);       // default, then copyFrom
    ZaMaterial& operator=(const ZaMaterial& other);   // clear, then copyFrom
    ~ZaMaterial();

    bool isValid() const { return checkWord.isValid(); }

    // id 0, null name, every attribute deleted. textures, transparent and fileVersion stay.
    void clear();
    // Copies fileVersion, id, name and transparent, appends copies of the other's
    // attributes after the present ones and assigns the other's textures.
    void copyFrom(const ZaMaterial& other);

    // A new attribute of the class that a's kind names, with a's values, appended and
    // returned; null (nothing added) for a kind outside 0 to 5.
    Za_MatAttr* addAttribute(const Za_MatAttr& a);
    // New attributes appended and returned: colours black, scalars 0.
    ZaMatEmissionAttr* addEmissionAttr();
    ZaMatAmbientAttr* addAmbientAttr();
    ZaMatDiffuseAttr* addDiffuseAttr();
    ZaMatSpecularAttr* addSpecularAttr();
    ZaMatShininessAttr* addShininessAttr();
    ZaMatAlphaAttr* addAlphaAttr();
    // The standard materials' six attributes added, the id and the name set (defined in
    // the model-import layer).
    void makeDefaultMaterial(int id);
    void makeBoneMaterial(int id);

    // The material record after its letter M; fileVersion must be set first (textures
    // need 1.10 or later). Attributes read before a failure stay.
    void read(std::istream& in);
    // "M   ", the id, the name, the attributes in fixed notation with six decimals (the
    // stream stays fixed), the textures, the transparency entry and the end mark "0".
    void write(std::ostream& out) const;

    ZtCheckWord<CheckWord> checkWord;
    float fileVersion;
    int32_t id;
    ZtStr name;
    ZtList<Za_MatAttr*> attributes;   // owned, in order of addition
    ZtDArray<ZaTexture> textures;
    bool transparent;

private:
    Za_MatAttr* append(Za_MatAttr* a);
    void deleteAttributes();
};

// transparent equal, and equal attribute lists: same length, same kinds in the same order,
// exactly equal values. Ids, names and textures are not compared.
bool ZaMaterialAttributesEqual(const ZaMaterial& a, const ZaMaterial& b);
// The first material of the list (null entries skipped) whose attributes equal those of
// material and, with compareTextures, whose textures equal its textures position by
// position; null when none.
ZaMaterial* ZaFindEqualMaterial(const ZtList<ZaMaterial*>& materials, const ZaMaterial& material,
                                bool compareTextures);

#endif

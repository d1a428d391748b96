/*
 * Reads, writes, copies and compares materials kept as text records: an id and name line, then
 * entries that each start with a numeric type id, up to a closing 0. A material owns a list of
 * heap-allocated attributes and holds its textures by value. Copying, writing and comparing get an
 * attribute's numbers through pack, which puts the type id in front of them. Reading and writing
 * return nothing; failures go to the global status, which the loops test to stop. The file version
 * must be set before a material is read, because it decides whether textures are accepted.
 */
#include "ZaMaterial.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <string>

#include "ZaElementIndexer.h"
#include "ZtCharClass.h"
#include "ZtStatus.h"
#include "ZtTaggedBlockWriter.h"

namespace {

// The word of a kind in the record form's messages; null outside 0 to 5.
const char* kindWord(int kind)
{
    static const char* const words[] = {"emission", "ambient", "diffuse", "specular", "shininess", "alpha"};
    return kind >= 0 && kind <= 5 ? words[kind] : nullptr;
}

// The values of an attribute (without its type id) and their number.
int attributeValues(const Za_MatAttr& a, float values[3])
{
    // Room for the type id and three values, so a pack override must not write more. The count
    // comes from the returned end pointer: a colour gives 4 - 1 = 3, a single value 2 - 1 = 1.
    float packed[4];
    int n = static_cast<int>(a.pack(packed) - packed) - 1;
    for (int i = 0; i < n && i < 3; ++i)
        values[i] = packed[i + 1];
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------
// ZaTexture

ZaTexture::ZaTexture()
    : imageSource(FromFile), type(Decal2D), unit(-1), fileName(), alphaOverrideImage()
{
}

bool ZaTexture::operator==(const ZaTexture& other) const
{
    return imageSource == other.imageSource && type == other.type && unit == other.unit &&
           fileName == other.fileName && alphaOverrideImage == other.alphaOverrideImage;
}

void ZaTexture::write(std::ostream& out) const
{
    out << Za_MatAttr::TextureType << ' ';
    if (!out) {
        ZtError("Unable to write texture type id.");
        return;
    }
    if (imageSource == FromFile) {
        // The reader ends the name at a line break, so such a name cannot be stored.
        if (fileName.isNull() || fileName.find('\n')) {
            ZtError("Unable to write texture file name.");
            return;
        }
        out << "1 ";
        ZtWriteQuoted(out, fileName.chars());
        out << '\n';
        if (!out) {
            ZtError("Unable to write texture file name.");
            return;
        }
    } else if (imageSource == ExplicitImage) {
        out << "2\n[\n  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED\n]\n";
        if (!out) {
            ZtError("Unable to write explicit texture image data.");
            return;
        }
    }
    // Closes the parameter list, which is always empty here; read goes on taking parameter ids
    // until it meets this -1.
    out << "-1\n";
}

// Expects the texture type id to be consumed already, as ZaMaterial::read does. Stores only the
// image source and the file name, so type and unit keep what the constructor gave them.
void ZaTexture::read(std::istream& in)
{
    int dataType = 0;
    if (!(in >> dataType)) {
        ZtError("Unable to read texture data type.");
        return;
    }
    if (dataType == 2) {
        imageSource = ExplicitImage;
        ZtError("Explicit texture images not implemented.");
        return;
    }
    if (dataType != 1) {
        ZtError("Unknown texture image specification.");
        return;
    }
    imageSource = FromFile;

    // The name between two delimiters; a backslash takes the next character as it is.
    fileName = static_cast<const char*>(nullptr);
    std::string text;
    bool closed = false;
    bool unreadable = false;
    char c = 0;
    do {
        if (!in.get(c)) {
            ZtError("Unable to read character.");
            unreadable = true;
            break;
        }
    } while (ZtIsLocaleSpace(c));
    if (!unreadable) {
        // The first character that is not a space becomes the delimiter, whatever it is, and the
        // same one must end the name.
        const char delimiter = c;
        while (true) {
            if (!in.get(c)) {
                ZtError("Unable to read character.");
                break;
            }
            if (c == delimiter) {
                closed = true;
                break;
            }
            if (c == '\n')
                break;
            // The second get overwrites the backslash, and the new character is added without the
            // delimiter test: "a\"b" in the file becomes a"b. A backslash that belongs to the name
            // must therefore be doubled.
            if (c == '\\' && !in.get(c)) {
                ZtError("Unable to read character.");
                break;
            }
            text += c;
        }
    }
    if (closed)
        fileName = text.c_str();

    if (ZtLastStatusIsError()) {   // also an error pending before the entry
        ZtError("Unable to read texture file name.");
        return;
    }
    // The name was set to null before the scan and is assigned only after the closing delimiter,
    // so a name cut off by a line break is still null here.
    if (fileName.isNull()) {
        ZtError("Unterminated texture file name.");
        return;
    }

    // Parameter type ids up to -1; none is kept.
    int parameter = 0;
    do {
        if (!(in >> parameter)) {
            ZtError("Unable to read texture parameter type.");
            return;
        }
    } while (parameter != -1);
}

// ---------------------------------------------------------------------------------------
// Attributes

Za_MatAttr::~Za_MatAttr() {}

// The type id must come first and the result must point just past the last value; attributeValues
// relies on both.
float* Za_MatRGBAttr::pack(float* out) const
{
    *out++ = static_cast<float>(typeId());
    *out++ = red;
    *out++ = green;
    *out++ = blue;
    return out;
}

// The cast tests the shared colour base, not the kind, so a diffuse attribute can take the values
// of an ambient one. A source without colour leaves this one unchanged.
void Za_MatRGBAttr::copyValues(const Za_MatAttr& other)
{
    if (const Za_MatRGBAttr* c = dynamic_cast<const Za_MatRGBAttr*>(&other))
        set(c->red, c->green, c->blue);
}

float* Za_MatFAttr::pack(float* out) const
{
    *out++ = static_cast<float>(typeId());
    *out++ = value;
    return out;
}

void Za_MatFAttr::copyValues(const Za_MatAttr& other)
{
    if (const Za_MatFAttr* f = dynamic_cast<const Za_MatFAttr*>(&other))
        value = f->value;
}

// ---------------------------------------------------------------------------------------
// ZaMaterial

ZaMaterial::ZaMaterial()
    : fileVersion(0.0f), id(0), name(), attributes(), textures(), transparent(false)
{
}

// Delegating first gives copyFrom an empty list to append to, and if copying throws, the
// destructor still runs and frees what was added.
ZaMaterial::ZaMaterial(const ZaMaterial& other) : ZaMaterial()
{
    copyFrom(other);
}

ZaMaterial& ZaMaterial::operator=(const ZaMaterial& other)
{
    // Without this test, self-assignment would delete the attributes before copying them. The
    // clear is needed because copyFrom appends.
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

ZaMaterial::~ZaMaterial()
{
    clear();
}

void ZaMaterial::deleteAttributes()
{
    ZaDeleteListElements(attributes);
}

// Leaves the version, textures and transparency alone. Assignment is still complete, since
// copyFrom overwrites all three.
void ZaMaterial::clear()
{
    id = 0;
    name = static_cast<const char*>(nullptr);
    deleteAttributes();
}

// Makes a deep copy: every attribute is rebuilt by addAttribute, so the two materials never share
// one. Null cells are dropped.
void ZaMaterial::copyFrom(const ZaMaterial& other)
{
    fileVersion = other.fileVersion;
    id = other.id;
    name = other.name;
    transparent = other.transparent;
    const int n = other.attributes.count();
    {
        ZtDLListReadCursor c(other.attributes);
        for (int i = 0; i < n; ++i, c.next())
            if (const Za_MatAttr* a = ZtList<Za_MatAttr*>::cell(c))
                addAttribute(*a);
    }
    textures = other.textures;
}

// The list takes ownership. The pointer handed back is only borrowed and is dead once clear or
// deleteAttributes has run.
Za_MatAttr* ZaMaterial::append(Za_MatAttr* a)
{
    attributes.append(a);
    return a;
}

// Adds a new attribute with the same kind and values and does not keep the argument. The result is
// null, and nothing is added, for a kind not listed here.
Za_MatAttr* ZaMaterial::addAttribute(const Za_MatAttr& a)
{
    // Zeroed so that a component the attribute does not supply comes out as 0.
    float v[3] = {0.0f, 0.0f, 0.0f};
    int n = attributeValues(a, v);
    switch (a.kind) {
    case Za_MatAttr::Emission:
        return append(new ZaMatEmissionAttr(v[0], v[1], v[2]));
    case Za_MatAttr::Ambient:
        return append(new ZaMatAmbientAttr(v[0], v[1], v[2]));
    case Za_MatAttr::Diffuse:
        return append(new ZaMatDiffuseAttr(v[0], v[1], v[2]));
    case Za_MatAttr::Specular:
        return append(new ZaMatSpecularAttr(v[0], v[1], v[2]));
    case Za_MatAttr::Shininess:
        return append(new ZaMatShininessAttr(n > 0 ? v[0] : 0.0f));
    case Za_MatAttr::Alpha:
        return append(new ZaMatAlphaAttr(n > 0 ? v[0] : 0.0f));
    default:
        return nullptr;
    }
}

// The add methods append a default attribute that the caller then fills in, as read does. The
// local variable keeps the exact type, since append returns the base pointer.
ZaMatEmissionAttr* ZaMaterial::addEmissionAttr()
{
    ZaMatEmissionAttr* a = new ZaMatEmissionAttr();
    append(a);
    return a;
}

ZaMatAmbientAttr* ZaMaterial::addAmbientAttr()
{
    ZaMatAmbientAttr* a = new ZaMatAmbientAttr();
    append(a);
    return a;
}

ZaMatDiffuseAttr* ZaMaterial::addDiffuseAttr()
{
    ZaMatDiffuseAttr* a = new ZaMatDiffuseAttr();
    append(a);
    return a;
}

ZaMatSpecularAttr* ZaMaterial::addSpecularAttr()
{
    ZaMatSpecularAttr* a = new ZaMatSpecularAttr();
    append(a);
    return a;
}

ZaMatShininessAttr* ZaMaterial::addShininessAttr()
{
    ZaMatShininessAttr* a = new ZaMatShininessAttr();
    append(a);
    return a;
}

ZaMatAlphaAttr* ZaMaterial::addAlphaAttr()
{
    ZaMatAlphaAttr* a = new ZaMatAlphaAttr();
    append(a);
    return a;
}

// Writes the form that read takes back, except that read starts at the id: the leading M must be
// consumed before it is called.
void ZaMaterial::write(std::ostream& out) const
{
    out << "M   " << id;
    if (!out) {
        ZtError("Unable to write id.");
        return;
    }
    out << "  ";
    name.printOn(out);
    out << '\n';
    out.flush();
    if (!out) {
        ZtError("Unable to write material name.");
        return;
    }

    // Fixed notation with the precision of 6 set below turns 0.5 into 0.500000; values under
    // 0.0000005 are written as zero.
    out.setf(std::ios::fixed, std::ios::floatfield);
    {
        for (const Za_MatAttr* a : attributes) {
            // Null cells and kinds without a word are passed over silently, not reported.
            const char* word = a ? kindWord(a->kind) : nullptr;
            if (!word)
                continue;
            out << a->typeId() << "   ";
            if (!out) {
                ZtError("Unable to write %s attribute type.", word);
                return;
            }
            float v[3];
            int n = attributeValues(*a, v);
            for (int i = 0; i < n; ++i) {
                if (i > 0)
                    out << "   ";
                out.precision(6);
                out << v[i];
            }
            out << '\n';
            if (!out) {
                ZtError("Unable to write %s attribute data.", word);
                return;
            }
        }
    }

    for (int i = 0; i < textures.count(); ++i) {
        textures[i].write(out);
        // The texture's write returns nothing, so the global status is the only sign that it
        // failed.
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write texture data.");
            return;
        }
    }
    // Written only when set; a record without this entry reads back as not transparent in a new
    // material.
    if (transparent)
        out << Za_MatAttr::TransparencyType << " 1\n";
    out << "0\n";
}

// Adds to what the material already holds, since nothing is cleared first; start from a fresh or
// cleared one to get just the record's attributes.
void ZaMaterial::read(std::istream& in)
{
    if (!(in >> id)) {
        ZtError("Unable to read id.");
        return;
    }
    ZtStr line;
    line.readLine(in);
    // Null means that no line could be read, which is an error. A line that is merely blank goes
    // on and gets a generated name.
    if (line.isNull()) {
        ZtError("Unable to read material name.");
        return;
    }
    line.stripLeadingSpace();
    line.stripTrailingSpace();
    line.removeAllSpace();
    // Spaces inside the name are gone by now as well, so "dark red" is kept as "darkred". A blank
    // name with id 7 becomes material_7.
    if (line.length() == 0)
        line.format("material_%d", id);
    name = line;

    int typeId = 0;
    do {
        if (!(in >> typeId)) {
            ZtError("Unable to read material attribute type.");
            return;
        }
        switch (typeId) {
        case Za_MatAttr::End:
            break;
        case Za_MatAttr::EmissionType:
        case Za_MatAttr::AmbientType:
        case Za_MatAttr::DiffuseType:
        case Za_MatAttr::SpecularType: {
            double r = 0.0, g = 0.0, b = 0.0;
            if (!(in >> r >> g >> b)) {
                // The subtraction turns the type id into an index for kindWord, so the four colour
                // type ids must stay consecutive and in the order of its words.
                ZtError("Unable to read material %s attribute.", kindWord(typeId - Za_MatAttr::EmissionType));
                return;
            }
            // The casts give all branches of the conditional one common type; the four attribute
            // classes have no implicit conversion to each other.
            Za_MatRGBAttr* colour =
                typeId == Za_MatAttr::EmissionType  ? static_cast<Za_MatRGBAttr*>(addEmissionAttr())
                : typeId == Za_MatAttr::AmbientType ? static_cast<Za_MatRGBAttr*>(addAmbientAttr())
                : typeId == Za_MatAttr::DiffuseType ? static_cast<Za_MatRGBAttr*>(addDiffuseAttr())
                                                    : static_cast<Za_MatRGBAttr*>(addSpecularAttr());
            colour->set(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
            break;
        }
        case Za_MatAttr::ShininessType:
        case Za_MatAttr::AlphaType: {
            const int kind = typeId == Za_MatAttr::ShininessType ? Za_MatAttr::Shininess : Za_MatAttr::Alpha;
            double v = 0.0;
            if (!(in >> v)) {
                ZtError("Unable to read material %s attribute.", kindWord(kind));
                return;
            }
            if (kind == Za_MatAttr::Shininess)
                addShininessAttr()->value = static_cast<float>(v);
            else
                addAlphaAttr()->value = static_cast<float>(v);
            break;
        }
        case Za_MatAttr::TextureType: {
            // The float is widened before the test: 1.1f becomes about 1.10000002, which is not
            // below 1.1, so version 1.1 passes while 1.0 is refused. The break leaves only the
            // switch; the reported error then ends the loop.
            if (static_cast<double>(fileVersion) < 1.1) {
                ZtError("The data file version (%.2f) does not support textures. Support for textures "
                        "began with version 1.10.",
                        static_cast<double>(fileVersion));
                break;
            }
            ZaTexture texture;
            texture.read(in);
            textures.append(texture);
            if (ZtLastStatusIsError())
                ZtError("Unable to read texture data.");
            break;
        }
        case Za_MatAttr::TransparencyType: {
            int flag = 0;
            in >> flag;
            // A 0 leaves the flag as it was. Text that is not a number also leaves 0 but puts the
            // stream in a failed state, so the next pass reports an unreadable type id.
            if (flag != 0)
                transparent = true;
            break;
        }
        default:
            ZtError("Unknown material attribute %d.", typeId);
            break;
        }
    } while (typeId != Za_MatAttr::End && !ZtLastStatusIsError());
}

// ---------------------------------------------------------------------------------------
// Comparison

bool ZaMaterialAttributesEqual(const ZaMaterial& a, const ZaMaterial& b)
{
    // Id, name, version and textures play no part. The lists are compared position by position, so
    // the same attributes in another order count as different.
    if (a.transparent != b.transparent || a.attributes.count() != b.attributes.count())
        return false;
    ZtList<Za_MatAttr*>::ReadRange ra(a.attributes);
    ZtList<Za_MatAttr*>::ReadRange rb(b.attributes);
    for (; ra.begin != ra.end && rb.begin != rb.end; ra.begin.next(), rb.begin.next()) {
        const Za_MatAttr* x = ZtList<Za_MatAttr*>::cell(ra.begin);
        const Za_MatAttr* y = ZtList<Za_MatAttr*>::cell(rb.begin);
        // A null cell matches only another null cell.
        if (!x || !y) {
            if (x != y)
                return false;
            continue;
        }
        if (x->kind != y->kind)
            return false;
        float vx[3], vy[3];
        int nx = attributeValues(*x, vx);
        int ny = attributeValues(*y, vy);
        if (nx != ny)
            return false;
        // An exact comparison without tolerance: 0.5 and 0.500001 differ, and a NaN equals
        // nothing, not even itself.
        for (int i = 0; i < nx; ++i)
            if (!(vx[i] == vy[i]))
                return false;
    }
    return true;
}

// Returns the first match in list order, or null if there is none. The pointer still belongs to
// the list's owner.
ZaMaterial* ZaFindEqualMaterial(const ZtList<ZaMaterial*>& materials, const ZaMaterial& material,
                                bool compareTextures)
{
    for (ZaMaterial* m : materials) {
        if (!m || !ZaMaterialAttributesEqual(*m, material))
            continue;
        if (compareTextures) {
            // The counts must agree before the loop, which uses one index for both arrays.
            // Textures are then compared in order.
            if (m->textures.count() != material.textures.count())
                continue;
            bool same = true;
            for (int i = 0; i < m->textures.count() && same; ++i)
                same = m->textures[i] == material.textures[i];
            if (!same)
                continue;
        }
        return m;
    }
    return nullptr;
}

// Material look-ups of a skin import and the missing-material report.
#include <vector>

#include "ZaModelUtil.h"
#include "ZaSkinImport.h"
#include "ZtFile.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

// One list for the whole process: materialId adds to it and ZaReportMissingSkinMaterials empties
// it, so names held back while the report is suppressed wait for a later report. As a
// function-local static it is built on first use.
std::vector<ZtStr>& missingNames()
{
    static std::vector<ZtStr> names;
    return names;
}

int reportSuppressed = 0;

// Keeps each name once, in the order first met, so a material named by a thousand faces appears a
// single time in the warning.
void recordMissing(const ZtStr& name)
{
    for (const ZtStr& n : missingNames())
        if (n == name)
            return;
    missingNames().push_back(name);
}

// A new material into the model and a MATERIAL section made from it into the data.
int addToTarget(ZaSkinImportTarget& target, const ZaMaterial& material)
{
    // The model must hold the material before the next look-up, which searches the model by name
    // first.
    target.model.addMaterial(material);
    ZaMDMaterial section;
    section.setFromMaterial(material);
    target.modelData.addMaterial(section);
    return material.id;
}

}  // namespace

// Only ever sets the flag to true, so a caller that comes here directly must clear it beforehand;
// materialId does that itself.
int ZaSkinImportTarget::defaultMaterialId(bool* created)
{
    ZtStr name;
    ZaDefaultMaterialName(name);
    if (const ZaMaterial* m = model.findMaterial(name.chars()))
        return m->id;
    ZaMaterial m;
    m.makeDefaultMaterial(model.nextFreeMaterialId());
    addToTarget(*this, m);
    if (created)
        *created = true;
    return m.id;
}

// The model is asked before the library, so a material is converted once. With "skin" in the
// library only, the first call converts it and sets the flag; the second finds it in the model and
// leaves the flag false.
int ZaSkinImportTarget::materialId(const ZaWFMaterialLibrary& library, const ZtStr& name, bool* created)
{
    if (created)
        *created = false;
    if (!name.isNull()) {
        if (const ZaMaterial* m = model.findMaterial(name.chars()))
            return m->id;
        if (library.materials.count() != 0) {
            if (const ZaWFMaterial* source = library.find(name.chars())) {
                ZaMaterial m;
                ZaMaterialFromWFMaterial(m, *source, model.nextFreeMaterialId(), library.directory);
                addToTarget(*this, m);
                if (created)
                    *created = true;
                return m.id;
            }
            // Reached only when the library has materials but not this one. A null name or an
            // empty library goes to the default without being recorded.
            recordMissing(name);
        }
    }
    return defaultMaterialId(created);
}

ZtStr ZaResolveTexturePath(const ZtStr& path, const ZtStr& directory)
{
    if (path.isNull())
        return path;
    // Expansion comes first because a variable may itself hold an absolute path, which must not be
    // joined to the directory. For example "tex/a.rgb" against "/models" becomes
    // "/models/tex/a.rgb".
    const ZtStr expanded = ZtExpandPathVars(path);
    if (!directory.isNull() && expanded.comparePrefix("/") != 0) {
        const ZtStr absolute = ZtAbsolutePath(expanded.chars(), directory.chars());
        if (!absolute.isNull())
            return absolute;
    }
    return expanded;
}

void ZaMaterialFromWFMaterial(ZaMaterial& material, const ZaWFMaterial& source, int id, const ZtStr& directory)
{
    material.id = id;
    material.name = source.name;
    // Each optional value is dereferenced only when present, and an absent one adds no attribute,
    // so "not given" stays distinct from zero.
    if (source.diffuse)
        material.addAttribute(ZaMatDiffuseAttr(source.diffuse->red, source.diffuse->green, source.diffuse->blue));
    if (source.specular)
        material.addAttribute(ZaMatSpecularAttr(source.specular->red, source.specular->green, source.specular->blue));
    if (source.ambient)
        material.addAttribute(ZaMatAmbientAttr(source.ambient->red, source.ambient->green, source.ambient->blue));
    if (source.alpha)
        material.addAttribute(ZaMatAlphaAttr(*source.alpha));
    if (source.shininess)
        material.addAttribute(ZaMatShininessAttr(*source.shininess));

    ZaTexture texture;
    texture.imageSource = ZaTexture::FromFile;
    texture.unit = -1;
    if (!source.textureMap.isNull()) {
        if (!source.reflectionMap.isNull())
            ZtWarning("Material '%s' contains both a texture map and a reflection map.  "
                      "The reflection map will be ignored.",
                      source.name.isNull() ? "" : source.name.chars());
        texture.type = ZaTexture::Decal2D;
        texture.fileName = ZaResolveTexturePath(source.textureMap, directory);
        // The dissolve map is used only beside a texture map; with a reflection map alone it is
        // not read.
        if (!source.dissolveMap.isNull())
            texture.alphaOverrideImage = ZaResolveTexturePath(source.dissolveMap, directory);
        material.textures.append(texture);
    } else if (!source.reflectionMap.isNull()) {
        texture.type = ZaTexture::Environment2D;
        texture.fileName = ZaResolveTexturePath(source.reflectionMap, directory);
        material.textures.append(texture);
    }
}

void ZaReportMissingSkinMaterials(const ZaWFMaterialLibrary& library)
{
    std::vector<ZtStr>& names = missingNames();
    // Returning here keeps the names for a later call.
    if (reportSuppressed != 0 || library.materials.count() == 0 || library.path.path().isNull() || names.empty())
        return;
    ZtStr text("Material library ");
    text.appendFormat("\"%s\" does not contain the ", library.path.path().chars());
    if (names.size() == 1) {
        text.appendFormat("material named \"%s\".", names[0].chars());
    } else {
        text.append("following materials: ");
        for (size_t i = 0; i < names.size(); ++i) {
            if (i != 0)
                text.append(", ");
            text.append(names[i].chars());
        }
        text.append(".");
    }
    text.append("\nUsing material \"default_material\" (gray).");
    ZtWarning(text);
    // Emptied only after the warning is issued, so the next report starts afresh.
    names.clear();
}

void ZaSetMissingMaterialReportSuppressed(int on) { reportSuppressed = on; }

const std::vector<ZtStr>& ZaMissingSkinMaterials() { return missingNames(); }

// A character model's geometry written into an OBJ skin document: a group per body and per
// material, faces in both, positions and texture coordinates shared by exact value.
#ifndef ZAWFEXPORT_H
#define ZAWFEXPORT_H

#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "ZaModel.h"
#include "ZaSkinImport.h"

// Positions (unscaled) and texture coordinates (s, t, 0) to their 1-based OBJ indices.
typedef std::map<std::tuple<float, float, float>, int> ZaWFExportIndexMap;

// Fills the skin: with 1 <= bodyId below the body-array count naming a body, that body and
// its descendants; otherwise every body whose parent id is 0. Positions times scale.
// Elements whose material id names no model material get no material group.
void ZaExportModelToWavefront(ZaWFSkin& skin, const ZaModel& model, int bodyId, float scale);

void ZaExportBody(float scale, const ZaModel& model, const ZaGenericBody& body, ZaWFExportIndexMap& vertexMap,
                  ZaWFExportIndexMap& textureMap, const ZtArray<ZaWFGroup*>& groupsByMaterial, ZaWFSkin& skin);
int ZaExportVertex(float scale, ZaWFExportIndexMap& vertexMap, ZaWFSkin& skin, const ZaVertex& vertex);
int ZaExportTextureVertex(ZaWFExportIndexMap& textureMap, ZaWFSkin& skin, const ZaTextureCoords& coords);

// Reads a triangle strip as triangles: while c is below the vertex count, next gives
// (a, b, c) and moves on (swap flags reverse the slot replaced).
class ZaTriangleStripIterator
{
public:
    explicit ZaTriangleStripIterator(const ZaTMesh& mesh) : mesh_(mesh), alternate_(false), a(0), b(1), c(2) {}
    void next(int out[3]);

private:
    const ZaTMesh& mesh_;
    bool alternate_;

public:
    int a, b, c;
};

// Material groups take the material's name when no group bears it yet.
void ZaRenameExportMaterialGroups(ZaWFSkin& skin, const ZtList<ZaMaterial*>& materials);
void ZaAddExportMaterials(ZaWFMaterialLibrary& library,
                          const std::vector<std::pair<ZaWFGroup*, const ZaMaterial*>>& groupMaterials);
// Ambient, diffuse, specular, shininess and alpha; emission and textures are not taken.
void ZaWFMaterialFromMaterial(ZaWFMaterial& out, const ZaMaterial& material);

#endif

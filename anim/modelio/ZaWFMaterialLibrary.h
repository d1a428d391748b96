// The Wavefront MTL material library: materials with their colours, alpha, shininess and
// map names, read from and written to MTL text, and the default library's path.
#ifndef ZAWFMATERIALLIBRARY_H
#define ZAWFMATERIALLIBRARY_H

#include <iosfwd>
#include <optional>

#include "ZtArray.h"
#include "ZtColor.h"
#include "ZtFile.h"
#include "ZtStr.h"

class ZtStatusChain;

// One material. Optional values are unset until read or given; strings null.
class ZaWFMaterial
{
public:
    ZtStr name;
    std::optional<ZtFColor> diffuse;    // Kd
    std::optional<ZtFColor> specular;   // Ks
    std::optional<ZtFColor> ambient;    // Ka
    std::optional<float> alpha;         // d
    std::optional<float> shininess;     // Ns
    ZtStr textureMap;                   // map_Kd, as written in the file
    ZtStr reflectionMap;                // refl
    ZtStr dissolveMap;                  // map_d
};

// The materials of one MTL file, owned, in file order; look-ups find the first of a name.
class ZaWFMaterialLibrary
{
public:
    ZaWFMaterialLibrary() {}
    ZaWFMaterialLibrary(const ZaWFMaterialLibrary& other);
    ZaWFMaterialLibrary& operator=(const ZaWFMaterialLibrary& other);
    ~ZaWFMaterialLibrary();

    // Reads the plain file, a regular file only; path and its time are set afterwards,
    // also after a failed read (not when the file cannot be read or opened). Messages go
    // to status.
    void read(const char* path, ZtStatusChain& status);
    // Reads MTL text into this (empty) library; the materials read before a failure stay.
    // A colour that is not read ends the reading when an error is then newest on status,
    // an earlier one too; the path form then adds its own error.
    void read(std::istream& in, ZtStatusChain& status);
    // Names and colours, alpha and shininess; no map lines.
    void write(std::ostream& out) const;
    // Saves the plain file, replacing an existing one only by a complete new file. An error
    // already newest on status saves nothing ("Unable to write '%s'.").
    void write(const char* path, ZtStatusChain& status) const;

    ZaWFMaterial* find(const char* name) const;   // null when none
    void addMaterial(const ZaWFMaterial& material);
    // Deletes the materials; path null with time 0; directory stays.
    void clear();

    ZtPath path;
    ZtStr directory;   // against which relative map names are resolved
    ZtDArray<ZaWFMaterial*> materials;
};

// WF_MTL_LIB (a bare name taken in HOME); unset: HOME/default.mtl when that exists, else
// default.mtl in the base directory. Ends the program when HOME is needed and unset.
ZtStr ZaWFDefaultMaterialLibraryPath();

#endif

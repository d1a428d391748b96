// Readers of the keyword model file ("Zel Graphic Model File", v2.00): the header test and
// the section readers behind ZaModelData::readSections.
//
// Entry-form readers (UNITS, BODY, COORDINATE_SYSTEM, MATERIAL, TEXTURE, INCLUDE, FLEX)
// take the section's value as a stream of tagged entries, keywords in any case, and report
// into the global chain. Text-form readers (SLIDER_GROUP, VERTICES, GEOMETRY and the blocks
// inside them) scan the zero-terminated value text in place, keywords case-sensitive, and
// return where they stopped; their messages go to the chain given. Every reader ends at its
// first error; the caller tests the chain's newest message, adds its section message and
// deletes the record. The text-form readers stop, after an entry, on any error newest in
// the chain, also one pending before they started.
#ifndef ZAMODELDATAREADER_H
#define ZAMODELDATAREADER_H

#include <iosfwd>

#include "ZaModelData.h"

class ZtStatusChain;

// The title of the keyword form.
extern const char* const ZaModelDataFileTitle;   // "Zel Graphic Model File"
// The one version read and written.
const float ZaModelDataFileVersion = 2.0f;

// The title line (at most 79 characters) and the version line; only version 2.0 passes.
// The version is stored when the pointer is given. The rest of the version line stays.
bool ZaReadModelDataHeader(std::istream& in, float* version, ZtStatusChain& status);
// The file opens and its header passes; messages to the chain given.
bool ZaIsModelDataFile(const char* path, float* version, ZtStatusChain& status);

// Entry-form section readers.
void ZaMDReadBody(ZaMDBody& body, std::istream& in);
// "<text>." without a name yet, else "<text> for body \"<name>\".", to the global chain.
void ZaMDReportBodyError(const ZaMDBody& body, const char* text);
// True when TRANSLATION and ROTATION were both read completely.
bool ZaMDReadCoordinateSystem(ZaMDCoordinateSystem& system, std::istream& in);
// Relative TEXTURE paths are joined to directory unless it is null.
void ZaMDReadMaterial(ZaMDMaterial& material, std::istream& in, const ZtStr& directory);
void ZaMDReadTexture(ZaMDTexture& texture, std::istream& in, const ZtStr& directory);
void ZaMDReadInclude(ZaMDInclude& include, std::istream& in);
void ZaMDReadFlex(ZaMDFlexVEffects& flex, std::istream& in);

// Text-form section readers.
char* ZaMDReadSliderGroup(ZaMDSliderGroup& group, char* text, ZtStatusChain& status);
// sliders := names (sorted and unique), sortedIndex := 0, 1, 2, ...
void ZaMDSetSortedSliders(ZaMDSliderGroup& group, const ZtArray<ZtStr>& names);
// BLEND effects resolve against sliderGroups (those read before the section).
char* ZaMDReadVertices(ZaMDVertices& vertices, char* text,
                       const ZtArray<ZaMDSliderGroup*>& sliderGroups, ZtStatusChain& status);
char* ZaMDReadVertexEffects(ZaMDVertexEffects& effects, char* text,
                            const ZtArray<ZaMDSliderGroup*>& sliderGroups, ZtStatusChain& status);
// materials: the MATERIAL sections a MATERIAL_GROUP may name; null when they are external.
// Runs the section's own closing tests (VERTICES given for elements, texture-coordinate
// indices of textured polygons and strips in range).
char* ZaMDReadGeometry(ZaMDGeometry& geometry, char* text,
                       const ZtArray<ZaMDMaterial*>* materials, ZtStatusChain& status);
char* ZaMDReadMaterialGroup(ZaMDMaterialGroup& group, const ZtArray<ZaMDMaterial*>* materials,
                            char* text, ZtStatusChain& status);
// Element lines of a POLYGONS, TRIANGLE_STRIPS or LINES block. closed: a last index equal
// to the first is dropped; lines: at least 2 indices, else 3. Dropped indices and elements
// give warnings.
char* ZaMDReadIndexList(char* text, ZaMDIndexLists<int>& lists, bool closed, bool lines,
                        const ZtStr& kindWord, ZtStatusChain& status);
// The same for a textured block read from a stream ("v/t" pairs; any delimiter).
void ZaMDReadTexturedElements(std::istream& in, ZaMDIndexLists<ZaMDTVertexIndex>& lists,
                              bool closed, bool lines, const ZtStr& kindWord,
                              ZtStatusChain& status);

// One GEOMETRY against the VERTICES section it names, the first of that name (null when
// there is none): the vertex indices of every material group.
void ZaMDCheckGeometryVertices(const ZaMDGeometry& geometry, const ZaMDVertices* set,
                               ZtStatusChain& status);

// Text-form readers over the rest of a stream (copied into memory first).
void ZaMDReadSliderGroup(ZaMDSliderGroup& group, std::istream& in);
void ZaMDReadVertices(ZaMDVertices& vertices, std::istream& in,
                      const ZtArray<ZaMDSliderGroup*>& sliderGroups);
void ZaMDReadGeometry(ZaMDGeometry& geometry, std::istream& in,
                      const ZtArray<ZaMDMaterial*>* materials);

#endif

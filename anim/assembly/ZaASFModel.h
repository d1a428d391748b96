// ASF skeletons and character models, both ways. A skeleton becomes a model with one body
// and one bone per root and bone (under the reference body, ids and names kept), and its
// skins are imported onto it (ZaASFModel.cpp). A model with its mapping becomes skeleton
// documents, with dummy bones where a body's children do not start at the end of its bone
// (ZaModelToASF.cpp).
//
// Lengths stay in inches and angles in radians both ways. Failures go to the global
// status chain.
#ifndef ZAASFMODEL_H
#define ZAASFMODEL_H

#include "ZaASFDocument.h"
#include "ZaASFNode.h"
#include "ZaBody.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaSkinImport.h"
#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtPoint.h"
#include "ZtStr.h"

// --- Skeleton to model

// Adds the reference body, the bone material (the lowest free material id) and, for every
// root and the bones below it, a body and its bone. Stops at the first body the model
// refuses (an id below 0, above ZaMaxBodyId or taken), whose error stands; reports nothing
// itself.
void ZaBuildASFBodies(ZaModel& model, const ZaASFDocument& asf);

// Appends one entry per enabled skin. A version 1.1 skeleton gives its skin paths (or
// skinPath alone when it is not null) with a null link, empty filters and `scale`; any
// other gives its skin records, then the additional ones (null: none), each through
// ZaSkinFileParams::setFromASFSkin. The mask (null: all enabled) is indexed in that order;
// positions at or beyond its end are disabled.
void ZaCollectASFSkinFiles(ZtDArray<ZaSkinFileParams>& out, const ZaASFDocument& asf, const char* skinPath,
                           const ZtArray<ZaASFSkin>* additionalSkins, const ZtArray<bool>* enabledSkins,
                           float scale);

// The bodies, then the skins collected as above imported onto the model. A body that
// cannot be made, or any error newest after the bodies (one left there before the call
// too), adds "Unable to build model." and skips the skins; the bodies made so far stay.
void ZaBuildModelFromASF(ZaModel& model, const ZaASFDocument& asf, const char* skinPath,
                         const ZtArray<ZaASFSkin>* additionalSkins, const ZtArray<bool>* enabledSkins, float scale,
                         bool forceStrayBody);

// Reads the ASF file and, when no error is newest afterwards, builds the model from it
// with all its skins and the given skin scale.
void ZaBuildModelFromASFFile(ZaModel& model, const char* path, bool forceStrayBody, float scale);

// --- Model to skeleton

// Fills `documents` (its size set here): the root body named rootBodyName into one
// document, or (a null name) every child of body 0, into one document for versions 2 and
// 3 (2.1, 2.2) or one per root body otherwise. rootIds (may be null) receives the root
// body ids in child order when no name is given. A version of 0 is a caller's fault and
// aborts.
void ZaBuildASFFromModel(const ZaModel& model, const ZaMapping& mapping, const ZtStr& skeletonName,
                         const ZtStr& rootBodyName, const int& version, ZtDArray<ZaASFDocument>& documents,
                         ZtDArray<int>* rootIds);

// Empties the document and fills it: the header (inches and degrees, factor 1), then each
// root body with everything below it. The first error, or an error newest after a root's
// bones (one left there before the call too), ends it where it stands; otherwise
// the dummy bones are numbered after all other ids at the end.
void ZaBuildASFDocument(ZaASFDocument& document, const char* name, const ZaModel& model, const ZaMapping& mapping,
                        const ZtArray<int>& rootBodyIds, const int& version);
void ZaBuildASFDocument(ZaASFDocument& document, const char* name, const ZaModel& model, const ZaMapping& mapping,
                        int rootBodyId, const int& version);

// Appends the bones of the bodies below `body`, depth first: bodyWorld is body's transform
// relative to the reference body, boneEnd the end of its bone in its own coordinates,
// root the document's root node and parentBone the document's bone of `body` (null for a
// root body). Dummy bones get the negated id of the body they lead to.
void ZaAddASFBones(ZaASFDocument& document, const ZaModel& model, const ZaMapping& mapping, const ZaBody& body,
                   const ZtCoordSystem& bodyWorld, const ZtPoint& boneEnd, ZaASFRoot* root,
                   ZaASFBone* parentBone);

// Appends the body's driven DOFs from its body map, unlimited: the translations in map
// order, the rotations in reverse map order, then the scales. Nothing without a map.
void ZaASFDofListFromBodyMap(ZaASFDofList& dofs, const ZaMapping& mapping, const ZaBody& body);

#endif

// The readers of the :root and :bonedata sections of an ASF file, and the value forms
// they share (DOF lists, limits, axis orders, centres of mass, constant and attribute
// lines).
//
// Both readers start right after their section keyword and read up to the section end.
// They convert lengths to inches and angles to radians with the document's units, report
// the first problem as an error on the global status chain (with the tokenizer's line
// prefix, but for the few end-of-root messages) and stop there; the caller judges them by
// the newest message of the chain and adds its section message. The tokenizer's version tells which
// keywords exist (2.1 and 2.2 add ids, names, rotorder, constants and attributes to the
// root; 2.2 scale and the scale DOFs).
#ifndef ZAASFNODEREADER_H
#define ZAASFNODEREADER_H

#include "ZaASFDocument.h"
#include "ZaASFNode.h"
#include "ZtArray.h"

class ZtStreamTokenizer;

// The size of every token buffer of the skeleton readers.
const int ZaASFTokenSize = 1025;

// Fills root from the section; the root stays the caller's (deleted by it on error).
void ZaReadASFRoot(ZtStreamTokenizer& tokenizer, ZaASFDocument& document, ZaASFRoot& root);

// Reads bones between "begin" and "end" and appends each finished one to bones. roots are
// the roots read so far; names and ids must not repeat a root's or an earlier bone's of
// this section. On error the open bone is deleted; finished bones stay appended.
void ZaReadASFBoneData(ZtStreamTokenizer& tokenizer, ZtDArray<ZaASFRoot*>& roots,
                       ZtDArray<ZaASFBone*>& bones, const ZaASFDocument& document);

// DOF names (any case) up to the first other token, which is left in token (a buffer of
// ZaASFTokenSize bytes) for the caller to handle as the next keyword.
void ZaReadASFDofList(ZtStreamTokenizer& tokenizer, ZaASFDofList& list, char* token);

// Whether the rotation axis codes, in list order, appear in rotorder in the same order. A
// rotorder without three codes, or no rotation at all, always fits.
bool ZaASFRotationOrderFits(const ZtDArray<int>& rotationOrder, const ZtDArray<int>& rotorder);

#endif

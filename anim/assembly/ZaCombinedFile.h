// The combined file: a character's model data, mapping, motion and (when the scaling holds
// a body-scaling slot or an INCLUDE entry) body scaling, one after the other in their own
// file formats, each followed by an "END:" line but the last. Written only.
#ifndef ZACOMBINEDFILE_H
#define ZACOMBINEDFILE_H

class ZaMapping;
class ZaModelData;
class ZaMotion;
class ZaScaling;

// Writes the combined file at path, always uncompressed, through the checked replacing
// save: an existing file is replaced only by a complete new one, and a failed write
// leaves no file behind. Failures are errors in the global chain; after each part its
// newest message is tested, so an error already newest before the call saves nothing
// ("Unable to write model.").
void ZaWriteCombinedFile(const char* path, const ZaModelData& modelData, const ZaMapping& mapping,
                         const ZaMotion& motion, const ZaScaling& scaling);

#endif

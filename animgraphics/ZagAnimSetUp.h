// Building the drawable model of an ASF skeleton for an animation set-up.
#ifndef ZAGANIMSETUP_H
#define ZAGANIMSETUP_H

class ZaASFDocument;
class ZaAnimData;
class ZagModel;

// The drawable model of the skeleton with the skins the description enables (an
// ENABLED_SKINS list enables its indexes below the skin count, none given enables the
// first skin). True with a new model in model (owned by the caller); false after an
// error with model null. The skeleton stays with the caller.
bool ZagBuildASFModel(const ZaAnimData& description, const ZaASFDocument& asf, ZagModel*& model);

#endif

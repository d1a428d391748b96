// Fuzz target of the skeleton-to-model conversion and back: an ASF file read from memory
// becomes a model (bodies and bones; skins only collected, never opened) and the model a
// skeleton again. A build without error must give every root and bone its body, and the
// skeleton made from it must come without error and hold a bone of every body below a
// root. Inputs that import other files are left out, as imports open paths the input names.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaASFDocument.h"
#include "ZaASFModel.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    if (fuzzMentionsImport(text))
        return 0;
    std::istringstream in(text);
    ZaASFDocument asf;
    ZtStatusMark mark;
    asf.read(in, ZtStr("/nonexistent-base"));
    if (mark.failed())
        return 0;

    ZtDArray<ZaSkinFileParams> skins;
    ZaCollectASFSkinFiles(skins, asf, nullptr, nullptr, nullptr, 1.0f);
    const int expectedSkins = asf.header.version == ZaASFVersion11 ? asf.skinPaths.count() : asf.skins.count();
    fuzzCheck(skins.count() == expectedSkins, "an unmasked skin left out");

    ZaModel model;
    ZaBuildASFBodies(model, asf);
    if (mark.failed())
        return 0;
    fuzzCheck(model.bodyCount() >= asf.roots.count(), "a root without body after a good build");
    for (int i = 0; i < asf.bones.count(); ++i)
        fuzzCheck(!asf.bones[i]->root || model.body(asf.bones[i]->id) != nullptr,
                  "a rooted bone without body after a good build");
    if (asf.roots.count() == 0)
        return 0;

    ZtDArray<ZaASFDocument> docs;
    ZaBuildASFFromModel(model, ZaMapping(), ZtStr("fuzz"), ZtStr(), ZaASFVersion21, docs, nullptr);
    fuzzCheck(!mark.failed(), "a model built from a skeleton does not convert back");
    fuzzCheck(docs.count() == 1, "not one document for version 2.1");
    for (int id = 1; id < model.bodies.count(); ++id) {
        const ZaBody* body = model.body(id);
        if (body && body->parentId() != 0)
            fuzzCheck(docs[0].findBoneById(id) != nullptr, "a body below a root without its bone");
    }
    return 0;
}

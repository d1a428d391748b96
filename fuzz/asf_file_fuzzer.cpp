// Fuzz target of the ASF file reader: a whole file read from memory. A file that reads
// without error is written, and the text written must read back without error into the
// same roots, bones, links and skins; only skin names and paths the format cannot carry
// may refuse the write. Inputs that import other files are left out, as
// imports open paths the input names. The skeleton's mapping and body constants are
// built from every document that reads.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaASFDocument.h"
#include "ZaBodyConstant.h"
#include "ZaMapping.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

namespace {

std::string shape(const ZaASFDocument& doc)
{
    std::ostringstream out;
    out << doc.header.version << " roots";
    for (int i = 0; i < doc.roots.count(); ++i)
        out << " " << doc.roots[i]->nameOrNull().chars() << "#" << doc.roots[i]->id << "/"
            << doc.roots[i]->dofs.count();
    out << " bones";
    for (int i = 0; i < doc.bones.count(); ++i) {
        const ZaASFBone& b = *doc.bones[i];
        out << " " << b.nameOrNull().chars() << "#" << b.id << "/" << b.dofs.count() << "<"
            << (b.parent ? b.parent->nameOrNull().chars() : "-") << "<"
            << (b.root ? b.root->nameOrNull().chars() : "-");
    }
    out << " skins " << doc.skins.count() << " paths " << doc.skinPaths.count();
    return out.str();
}

// The mapping numbers at most one variable per DOF entry and attribute.
void checkDerived(const ZaASFDocument& doc)
{
    int channels = 0;
    for (int i = 0; i < doc.roots.count(); ++i)
        channels += doc.roots[i]->dofs.count() + doc.roots[i]->attrs.count();
    for (int i = 0; i < doc.bones.count(); ++i)
        channels += doc.bones[i]->dofs.count() + doc.bones[i]->attrs.count();
    ZaMapping mapping;
    mapping.addASFBodyMaps(doc, true);
    fuzzCheck(mapping.numSysVars() <= channels, "the mapping numbers more variables than channels");
    ZtList<ZaBodyConstant*> constants;
    ZaAddASFBodyConstants(constants, doc);
    ZaDeleteBodyConstants(constants);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    if (fuzzMentionsImport(text))
        return 0;
    std::istringstream in(text);
    ZaASFDocument doc;
    ZtStatusMark mark;
    doc.read(in, ZtStr("/nonexistent-base"));
    if (mark.failed())
        return 0;
    for (int i = 0; i < doc.bones.count(); ++i)
        fuzzCheck(doc.bones[i]->root != nullptr, "a bone without root after a good read");

    std::ostringstream out;
    doc.write(out);
    if (mark.failed()) {
        // Only a skin the format cannot carry may refuse the write, before any text.
        const ZtStatus* newest = ZtGlobalStatus().latest();
        fuzzCheck(newest && std::string(newest->message().chars()).find("cannot be written in an ASF file.") !=
                                std::string::npos,
                  "writing a document that read without error failed");
        fuzzCheck(out.str().empty(), "a refused write wrote text");
        return 0;
    }
    std::istringstream again(out.str());
    ZaASFDocument back;
    back.read(again, ZtStr("/nonexistent-base"));
    if (mark.failed())
        fuzzFail("the written text does not read back", text, out.str());
    fuzzCheckEqual(shape(doc), shape(back), "the written text reads back differently");
    checkDerived(doc);
    return 0;
}

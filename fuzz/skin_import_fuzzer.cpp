// Fuzz target of the skin import: an OBJ text, as the reader keeps it, imported onto a small
// model by its groups and whole onto one body. The import must not crash and must leave no
// error in the global chain.
#include <stddef.h>
#include <stdint.h>

#include <sstream>
#include <string>

#include "ZaSkinImport.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    ZtStatusChain status;
    ZaWFSkin skin;
    {
        std::istringstream in(fuzzText(data, size));
        skin.ZaWFObject::read(in, status, false);
    }
    ZaModel model;
    model.addReferenceBody();
    model.createBody(1, 0, "a", ZtIdentityCoordSystem);
    model.createBody(2, 1, "b", ZtIdentityCoordSystem);
    model.importSkinGroups(skin, ZtStr(), "", "", "", "", 1.0f, true, true, true, false);
    fuzzCheck(!ZtGlobalStatus().lastIsError(), "the group import left an error");
    ZtGlobalStatus().clear();
    model.importWavefrontObject(1, skin, true, true, 2.0f);
    fuzzCheck(!ZtGlobalStatus().lastIsError(), "the whole-document import left an error");
    return 0;
}

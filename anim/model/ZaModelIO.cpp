// Model files by path in both forms, the keyword form read into a model, and the body
// hierarchy of a model file.
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

// Loads and saves models by path, converting the keyword form through a temporary ZaModelData.
// readFile opens the stream with ZaOpenModelFile and passes it to read(), which comes back to
// readModelDataForm for version 2.0. Failures travel as global status errors, and readFile adds
// one that names the path.
void ZaModel::readModelDataForm(std::istream& in, const ZtStr& directory, const ZtStr& fileName)
{
    ZaModelData data;
    data.read(in, directory, true, fileName);
    if (ZtLastStatusIsError()) {
        clear();
        return;
    }
    data.toModel(*this);
}

bool ZaOpenModelFile(ZtCompIFStream& in, const char* path, const char* openMessage, ZtStr& directory)
{
    in.open(path, ZtGlobalStatus());
    if (ZtLastStatusIsError())   // the stream's own message, or one pending before
        return false;
    if (!in.good()) {
        ZtError(openMessage, path);
        return false;
    }
    directory = ZtDirName(path);
    // A path without a directory part is taken as relative to the current directory.
    if (directory.isNull())
        directory = ".";
    return true;
}

void ZaModel::readFile(const char* path)
{
    ZtCompIFStream in;
    ZtStr directory;
    if (!ZaOpenModelFile(in, path, "Unable to open '%s'.", directory))
        return;
    read(in, directory, ZtStr(path));
    if (ZtLastStatusIsError())
        ZtError("Unable to read '%s'.", path);
}

void ZaModel::writeFile(const char* path) const
{
    ZaModelData data;
    data.fromModel(*this, true);
    if (ZtLastStatusIsError()) {
        ZtError("Unable to convert to zel format v2.0.");
        return;
    }
    data.writeFile(path);
}

void ZaBodyHierarchy::read(std::istream& in)
{
    // The whole model is loaded into a temporary just to obtain its body tree; after an error the
    // hierarchy is left as it was.
    ZaModel model;
    model.read(in, ZtModelDataDirectory());
    if (!ZtLastStatusIsError())
        model.getBodyHierarchy(*this);
}

void ZaBodyHierarchy::readFile(const char* path)
{
    ZaModel model;
    model.readFile(path);
    if (!ZtLastStatusIsError())
        model.getBodyHierarchy(*this);
}

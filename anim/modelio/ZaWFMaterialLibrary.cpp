/*
 * Reads and writes the materials of Wavefront MTL text, keeps them in an owned array and works out
 * where the default library lies. The path form of read opens the file and passes the stream to
 * the other form, whose MtlReader takes one keyword at a time and stores its value in the newest
 * material. Problems are reported on the status chain. During a read the array may end in null
 * slots, which the reader's destructor cuts off, so find must not be called before then. Writing
 * emits just the values that are set and reaches a file through ZaWFSaveText.
 */
#include "ZaWFMaterialLibrary.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "ZaWFSave.h"
#include "ZaWFText.h"
#include "ZtCompStream.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

// The array grows this many slots at a time while a file is read.
const int GrowthStep = 25;

// The order must match the texts in lookUp, whose index is cast to this type. KwUnknown stays
// last, as it also bounds the search.
enum Keyword {
    KwNewMaterial, KwAmbient, KwDiffuse, KwSpecular, KwIllumination, KwShininess, KwAlpha,
    KwTextureMap, KwReflection, KwTransmission, KwRefraction, KwDissolveMap, KwUnknown
};

// The match is exact and case-sensitive: "map_Kd" stands at index 7 and gives KwTextureMap, while
// "kd" gives KwUnknown.
Keyword lookUp(const std::string& word)
{
    static const char* const texts[] = {"newmtl", "Ka", "Kd", "Ks", "illum", "Ns",
                                        "d", "map_Kd", "refl", "Tf", "Ni", "map_d"};
    for (int i = 0; i < KwUnknown; ++i)
        if (word == texts[i])
            return static_cast<Keyword>(i);
    return KwUnknown;
}

class MtlReader
{
public:
    MtlReader(ZaWFMaterialLibrary& library, std::istream& in, ZtStatusChain& status)
        : library_(library), in_(in), status_(status), count_(library.materials.count())
    {
    }
    // Ends with the array trimmed to the materials, however the reading ended.
    ~MtlReader() { library_.materials.resize(count_); }

    void read();

private:
    bool perform(Keyword keyword);
    bool readColour(std::optional<ZtFColor>& colour, const char* section);
    bool readNumber(std::optional<float>& value, const char* message);
    bool readMapName(ZtStr& name, const char* message);
    bool readReflection(ZtStr& name);
    ZaWFMaterial* current() const
    {
        return count_ > 0 ? library_.materials[count_ - 1] : nullptr;
    }

    ZaWFMaterialLibrary& library_;
    std::istream& in_;
    ZtStatusChain& status_;
    int count_;   // materials in the array; slots beyond are spare
};

void MtlReader::read()
{
    for (;;) {
        std::string word;
        ZaWFReadResult result = ZaWFReadKeyword(in_, word);
        if (result != ZaWFRead)
            return;
        Keyword keyword = lookUp(word);
        // Keywords that are known but not kept are skipped with the unknown ones. The last test
        // also means that perform has a current material for everything except newmtl.
        if (keyword == KwUnknown || keyword == KwIllumination || keyword == KwTransmission ||
            keyword == KwRefraction || (keyword != KwNewMaterial && !current())) {
            // Attributes before the first material have nothing to apply to.
            ZaWFSkipLine(in_);
            continue;
        }
        // A false without a new error, as for a spectral colour, lets the loop go on unless an
        // earlier error is still newest on status.
        if (!perform(keyword) && status_.lastIsError())
            return;
    }
}

// False when the attribute was not taken; the caller stops when that added an error.
bool MtlReader::perform(Keyword keyword)
{
    ZaWFMaterial* material = current();
    switch (keyword) {
    case KwNewMaterial: {
        // A word that begins with a zero byte names nothing.
        std::string name;
        if (!(in_ >> name) || name[0] == '\0') {
            status_.error("Unable to read material name.");
            return false;
        }
        std::unique_ptr<ZaWFMaterial> added(new ZaWFMaterial);
        added->name = name.c_str();
        // A full array grows by 25 null slots: the first material takes it from 0 to 25, the 26th
        // from 25 to 50, and a file of 26 ends trimmed to 26.
        if (count_ == library_.materials.count())
            library_.materials.resize(count_ + GrowthStep, nullptr);
        library_.materials[count_++] = added.release();
        return true;
    }
    case KwAmbient:
        return readColour(material->ambient, "ambient");
    case KwDiffuse:
        return readColour(material->diffuse, "diffuse");
    case KwSpecular:
        return readColour(material->specular, "specular");
    case KwShininess:
        return readNumber(material->shininess, "Unable to read shininess attribute.");
    case KwAlpha:
        return readNumber(material->alpha, "Unable to read alpha attribute.");
    case KwTextureMap:
        return readMapName(material->textureMap, "Unable to read texture attribute.");
    case KwReflection:
        return readReflection(material->reflectionMap);
    case KwDissolveMap:
        return readMapName(material->dissolveMap, "Unable to read dissolve attribute.");
    default:
        return true;
    }
}

// Reads the first value as a word because a name may stand in place of red. The colour is set only
// once all three numbers are in, so a failure leaves the earlier value.
bool MtlReader::readColour(std::optional<ZtFColor>& colour, const char* section)
{
    std::string word;
    if (!(in_ >> word)) {
        status_.error("Unable to read data from %s attribute section.", section);
        return false;
    }
    ZtStr first(word.c_str());
    if (first.compareNoCase("spectral") == 0 || first.compareNoCase("xyz") == 0)
        return false;   // not read, and no error
    double red;
    float values[3];
    // The text in first ends at a zero byte, so a word with one inside is refused before its front
    // part could pass as a number.
    if (word.find('\0') != std::string::npos || !first.toDouble(&red) ||
        !ZaWFStoredFloat(red, &values[0])) {
        status_.error("Unknown keyword '%s' in the %s attribute section.", first.chars(), section);
        return false;
    }
    for (int i = 1; i < 3; ++i) {
        if (!ZaWFExtractFloat(in_, &values[i])) {
            status_.error("Unable to read data from %s attribute section.", section);
            return false;
        }
    }
    colour = ZtFColor(values[0], values[1], values[2]);
    return true;
}

bool MtlReader::readNumber(std::optional<float>& value, const char* message)
{
    float number;
    if (!ZaWFExtractFloat(in_, &number)) {
        status_.error("%s", message);
        return false;
    }
    value = number;
    return true;
}

// A name, or one option with its numbers and then the name.
bool MtlReader::readMapName(ZtStr& name, const char* message)
{
    struct Option
    {
        const char* text;
        int numbers;
    };
    // How many numbers follow each option before the name: "-o 0 0 0 skin.rgb" reads three and
    // then takes skin.rgb. A first word that is not in the table is itself the name.
    static const Option options[] = {{"-s", 2}, {"-o", 3}, {"-bm", 1}, {"-mm", 2}};
    std::string word;
    bool good = static_cast<bool>(in_ >> word);
    for (const Option& option : options) {
        if (!good || word != option.text)
            continue;
        for (int i = 0; i < option.numbers && good; ++i) {
            double number;
            good = static_cast<bool>(in_ >> number);
        }
        good = good && static_cast<bool>(in_ >> word);
        break;
    }
    if (!good) {
        status_.error("%s", message);
        return false;
    }
    name = word.c_str();
    return true;
}

// The text after the last blank of the rest of the line.
bool MtlReader::readReflection(ZtStr& name)
{
    std::string line;
    if (!std::getline(in_, line)) {
        status_.error("Unable to read reflection attribute.");
        return false;
    }
    // Trailing blanks and a carriage return go first, or the last space could lie behind the name.
    // The text " -type sphere chrome.rgb " gives "chrome.rgb"; a line with no space left is an
    // error.
    size_t end = line.find_last_not_of(" \t\r\n\v\f");
    line.erase(end == std::string::npos ? 0 : end + 1);
    size_t blank = line.rfind(' ');
    if (blank == std::string::npos) {
        status_.error("Invalid reflection parameters.");
        return false;
    }
    name = line.substr(blank + 1).c_str();
    return true;
}

}  // namespace

ZaWFMaterialLibrary::ZaWFMaterialLibrary(const ZaWFMaterialLibrary& other)
    : path(other.path), directory(other.directory)
{
    for (int i = 0; i < other.materials.count(); ++i)
        addMaterial(*other.materials[i]);
}

ZaWFMaterialLibrary& ZaWFMaterialLibrary::operator=(const ZaWFMaterialLibrary& other)
{
    if (this == &other)
        return *this;
    // Clearing comes before the copying because it also resets path; the test above keeps
    // self-assignment from deleting its own source.
    clear();
    path = other.path;
    directory = other.directory;
    for (int i = 0; i < other.materials.count(); ++i)
        addMaterial(*other.materials[i]);
    return *this;
}

ZaWFMaterialLibrary::~ZaWFMaterialLibrary()
{
    clear();
}

void ZaWFMaterialLibrary::clear()
{
    for (int i = 0; i < materials.count(); ++i)
        delete materials[i];
    materials.setSize(0);
    path = ZtPath();
}

ZaWFMaterial* ZaWFMaterialLibrary::find(const char* name) const
{
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i]->name == name)
            return materials[i];
    return nullptr;
}

// The library owns the copy, so later changes to the caller's material do not reach it.
void ZaWFMaterialLibrary::addMaterial(const ZaWFMaterial& material)
{
    std::unique_ptr<ZaWFMaterial> copy(new ZaWFMaterial(material));
    materials.append(copy.release());
}

void ZaWFMaterialLibrary::read(std::istream& in, ZtStatusChain& status)
{
    MtlReader reader(*this, in, status);
    reader.read();
}

void ZaWFMaterialLibrary::read(const char* file, ZtStatusChain& status)
{
    const char* name = file ? file : "";
    ZtCompIFStream in;
    in.openPlain(name, status);   // "Unable to open \"%s\"." when it cannot
    if (!in.is_open())
        return;
    read(in, status);
    // The reader ends without a message when no further keyword comes, so bad() tells a broken
    // stream from a plain end of file.
    if (status.lastIsError() || in.bad())
        status.error(ZtStr().format("Unable to read \"%s\".", name));
    path = ZtPath(ZtStr(name));
    path.updateTime(false);
}

// Unset values give no line, and a blank line parts the materials. Numbers follow the format the
// stream already has.
void ZaWFMaterialLibrary::write(std::ostream& out) const
{
    auto colour = [&out](const char* keyword, const std::optional<ZtFColor>& value) {
        if (value)
            out << keyword << ' ' << value->red << ' ' << value->green << ' ' << value->blue
                << '\n';
    };
    for (int i = 0; i < materials.count(); ++i) {
        const ZaWFMaterial& material = *materials[i];
        if (i > 0)
            out << '\n';
        out << "newmtl " << material.name.chars() << '\n';
        colour("Ka", material.ambient);
        colour("Kd", material.diffuse);
        colour("Ks", material.specular);
        if (material.shininess)
            out << "Ns " << *material.shininess << '\n';
        if (material.alpha)
            out << "d " << *material.alpha << '\n';
    }
}

void ZaWFMaterialLibrary::write(const char* file, ZtStatusChain& status) const
{
    ZaWFSaveText(ZtStr(file ? file : ""), status, false, false,
                 [this](std::ostream& out) { write(out); });
}

// A value with a slash is returned as it stands, while a bare "my.mtl" becomes HOME/my.mtl.
ZtStr ZaWFDefaultMaterialLibraryPath()
{
    ZtStr value = ZtGetEnv(ZtMaterialLibraryVariableName().chars());
    if (value.isNull()) {
        // HOME is asked for before either default is tried, so it must be set even when the base
        // directory's file is the one returned. That file is not tested for existence.
        ZtStr home = ZtRequireEnv("HOME") + "/default.mtl";
        if (ZtFileExists(home.chars()))
            return home;
        return ZtJoinPath(ZtBaseDirectory(), ZtStr("default.mtl"));
    }
    if (!value.find('/'))
        return ZtRequireEnv("HOME") + "/" + value;
    return value;
}

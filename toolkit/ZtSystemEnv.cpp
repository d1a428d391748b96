/*
 * Finds and remembers the program's base, data and plugin directories, and swaps variable
 * references in paths for their values and back. The values sit in one ProcessState;
 * ZtProcessDirContext holds pointers to it, and the ZtDirContext methods work out a null value on
 * request and keep it. Data and plugin directories fall back on the base directory, and that on
 * the home directory. Lookups go through a ZtAbstractEnv, so the same code can run against another
 * environment. Once a value is kept, a change of its variable goes unseen until the value is null
 * again.
 */
#include "ZtSystemEnv.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include <unistd.h>

#include "ZtFile.h"
#include "ZtStatus.h"

namespace {

std::string textOf(const ZtStr& s)
{
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

ZtStr strOf(const std::string& s)
{
    return ZtStr(s.c_str(), static_cast<int>(s.size()));
}

// A null directory stays null, because callers read null as unset and a lone "/" would pass for a
// real path. "/a" and "/a/" both give "/a/", so repeated use does no harm.
ZtStr withSlash(const ZtStr& directory)
{
    if (directory.isNull())
        return directory;
    int n = directory.length();
    if (n > 0 && directory.chars()[n - 1] == '/')
        return directory;
    return directory + "/";
}

void addSlash(ZtStr& directory)
{
    directory = withSlash(directory);
}

// Takes off one slash at most: "/a/" gives "/a", "/a//" gives "/a/", and the root "/" gives an
// empty text.
std::string withoutTrailingSlash(const ZtStr& directory)
{
    std::string text = textOf(directory);
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

// Takes over a malloc'ed text, as the strdup in lookup makes it, and frees it once copied. Null
// passes through for an undefined variable, since free accepts null.
ZtStr copyToStr(char* value)
{
    ZtStr result(value);
    std::free(value);
    return result;
}

// The process-wide directory state. Built on first use, and forced at start-up by the
// object below, so that the start-up values are those of the process environment.
struct ProcessState
{
    // The two data values are null when their variable was unset at start-up; activeData chooses
    // between them.
    ZtStr primaryData;
    ZtStr secondaryData;
    // The path dataDirectory worked out itself. It is kept apart from the value in use, so after
    // ZtResetDataDirectory it is reused and not built again.
    ZtStr derivedData;
    ZtStr base;
    ZtStr plugin;
    ZtStr defaultBase;
    // Makes VX_DIR a candidate for the base directory and changes the variable names reported
    // below.
    bool siblingMode;
    ZtStr siblingProductName;
    ZtSystemEnv env;

    ProcessState()
        : primaryData(std::getenv("ORVAN_DATA_DIR")),
          secondaryData(std::getenv("ZEL_DATA_DIR")),
          derivedData(),
          base(),
          plugin(std::getenv("ORVAN_PLUGINS")),
          defaultBase(),
          siblingMode(false),
          siblingProductName("Undefined")
    {
    }
};

ProcessState& processState()
{
    // Being local to the function, the state is built by whichever call comes first, even one from
    // another source file's static initialisers.
    static ProcessState state;
    return state;
}

const struct StartupCapture
{
    StartupCapture() { processState(); }
} startupCapture;

ZtStr dataSubdirectory(const char* subdirectory)
{
    // Relies on the slash that ZtDataDirectory ends with: "/w/" and "anim" give "/w/anim/".
    return ZtDataDirectory() + subdirectory + "/";
}

bool isNameEnd(char c)
{
    // Dots, dashes and a further '$' belong to the name, so "$A.txt" asks for the variable
    // "A.txt".
    return c == '/' || c == ' ' || c == '\t' || c == '\f' || c == '\n';
}

// An expansion stops, failed, once its result or the references it has replaced exceed
// the system's path limit.
const size_t ExpansionLimit = PATH_MAX;

// Expands the references of text into out. active holds the variables whose values are
// being expanded further out; a reference to one of them stays as written. False when the
// expansion went past the limit (references counts those replaced so far).
bool expandInto(const std::string& text, bool strip, const ZtAbstractEnv& env,
                std::set<std::string>& active, std::string& out, size_t& references)
{
    // The recursive call appends to the same out, so the limit covers the whole result. With A as
    // "$B/x/" and B as "/r", stripping on, "$A/y" becomes "$B/x" inside, then "/r/x", and "/r/x/y"
    // at the end.
    size_t i = 0;
    while (i < text.size()) {
        // Counting references matters for values that expand to nothing: out stays short while the
        // replacements can double with each level of nesting.
        if (out.size() > ExpansionLimit || references > ExpansionLimit)
            return false;
        size_t dollar = text.find('$', i);
        if (dollar == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        out.append(text, i, dollar - i);
        size_t end = dollar + 1;
        while (end < text.size() && !isNameEnd(text[end]))
            ++end;
        std::string name = text.substr(dollar + 1, end - dollar - 1);
        // A variable already being expanded is not looked up again: if A is "$A", the result is
        // the plain text "$A" and the recursion ends.
        char* value = active.count(name) ? nullptr : env.lookup(name.c_str());
        // "$A$B" is first tried as the single name "A$B". If that is undefined, the scan resumes
        // behind the first '$' and still finds $B.
        if (!value) {
            // Undefined, or a cycle: keep the '$' and scan on from the next character.
            out += '$';
            i = dollar + 1;
            continue;
        }
        std::string replacement = value;
        std::free(value);
        // Without stripping, "$D/x" with D as "/d/" would give "/d//x". A value of "/" becomes
        // empty, so "$D/x" gives "/x".
        if (strip) {
            while (!replacement.empty() && replacement.back() == '/')
                replacement.pop_back();
        }
        ++references;
        active.insert(name);
        const bool expanded = expandInto(replacement, strip, env, active, out, references);
        // The name is barred only inside its own value; in "$A/$A" both references are replaced.
        active.erase(name);
        if (!expanded)
            return false;
        i = end;
    }
    // The test at the top of the loop does not see what the last round appended, so the size is
    // checked once more.
    return out.size() <= ExpansionLimit;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Environments

char* ZtSystemEnv::lookup(const char* name) const
{
    // The caller gets its own copy to free, because the text from getenv may change or vanish with
    // a later setenv or unsetenv.
    const char* value = std::getenv(name);
    return value ? ::strdup(value) : nullptr;
}

int ZtSystemEnv::set(const char* name, const char* value)
{
    return ::setenv(name, value, 1);
}

int ZtSystemEnv::unset(const char* name)
{
    return ::unsetenv(name);
}

char* VirtualEnv::lookup(const char* name) const
{
    // These two names are answered from the context, so a directory set through a setter wins over
    // the process environment. The context's own env must not be this object: with no base known,
    // baseDirectory looks up ORVAN_DIR there, and the two would call each other without end.
    if (std::strcmp(name, "ORVAN_DATA_DIR") == 0)
        return ::strdup(withoutTrailingSlash(context_->dataDirectory()).c_str());
    if (std::strcmp(name, "ORVAN_DIR") == 0)
        return ::strdup(withoutTrailingSlash(context_->baseDirectory()).c_str());
    return context_->env->lookup(name);
}

int VirtualEnv::set(const char*, const char*)
{
    // The change is dropped, yet 0 is returned, which is what setenv returns on success.
    return 0;
}

int VirtualEnv::unset(const char*)
{
    return 0;
}

ZtStr ZtEnvLookup(const char* name, const ZtAbstractEnv& env)
{
    return copyToStr(env.lookup(name));
}

// Does not return for an undefined variable: std::exit ends the process with status 1, and
// destructors of the callers' local objects do not run. Otherwise the caller must free the copy.
char* ZtEnvRequireCopy(const char* name, const ZtAbstractEnv& env)
{
    char* value = env.lookup(name);
    if (!value) {
        std::cerr << "Environment variable '" << name << "' not defined.\n";
        std::cerr.flush();
        std::exit(1);
    }
    return value;
}

ZtStr ZtEnvRequire(const char* name, const ZtAbstractEnv& env)
{
    return copyToStr(ZtEnvRequireCopy(name, env));
}

ZtStr ZtGetEnv(const char* name)
{
    return ZtEnvLookup(name, ZtSystemEnv());
}

ZtStr ZtRequireEnv(const char* name)
{
    return ZtEnvRequire(name, ZtSystemEnv());
}

char* ZtGetEnvCopy(const char* name)
{
    return ZtSystemEnv().lookup(name);
}

char* ZtRequireEnvCopy(const char* name)
{
    return ZtEnvRequireCopy(name, ZtSystemEnv());
}

bool ZtEnvIsSet(const char* name)
{
    return std::getenv(name) != nullptr;
}

int ZtSetEnv(const char* name, const char* value)
{
    return ::setenv(name, value, 1);
}

int ZtUnsetEnv(const char* name)
{
    return ::unsetenv(name);
}

void ZtEnsureLocale()
{
    static bool done = false;
    if (done)
        return;
    // Set before the checks, so a missing LANG is reported once and not at every comparison.
    done = true;
    const char* lang = std::getenv("LANG");
    if (!lang) {
        std::cerr << "LANG environment variable is not defined!\n";
        return;
    }
    // At most 31 characters are looked at, and the encoding is cut off: "en_US.UTF-8" leaves
    // "en_US", while ".UTF-8" leaves nothing and the locale stays as it was.
    std::string name(lang, std::min<size_t>(std::strlen(lang), 31));
    size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (name.empty())
        return;
    const char* chosen = std::setlocale(LC_ALL, "POSIX");
    if (chosen)
        ::setenv("LANG", chosen, 1);
}

int ZtCompareLocale(const char* a, const char* b)
{
    // strcoll orders by the locale in force, so the locale must be settled before the first
    // comparison.
    ZtEnsureLocale();
    return std::strcoll(a, b);
}

// Tries the PATH entries in order and stops at the first hit. Empty entries are passed over, and
// fullPath is written only on success.
bool ZtFindCommand(const char* name, ZtStr* fullPath)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string entries = path;
    size_t i = 0;
    while (i < entries.size()) {
        if (entries[i] == ':') {
            ++i;
            continue;
        }
        size_t end = entries.find(':', i);
        if (end == std::string::npos)
            end = entries.size();
        std::string candidate = entries.substr(i, end - i);
        // The entry holds at least one character, since a ':' at i was skipped above, so back() is
        // valid.
        if (candidate.back() != '/')
            candidate += '/';
        candidate += name;
        if (::access(candidate.c_str(), F_OK) == 0 && ::access(candidate.c_str(), X_OK) == 0) {
            if (fullPath)
                *fullPath = strOf(candidate);
            return true;
        }
        // This leaves i on the ':' or at the end; the next round steps over the colon.
        i = end;
    }
    return false;
}

ZtStr ZtFindInPath(const ZtStr& name)
{
    ZtStr path = ZtGetEnv("PATH");
    if (path.isNull())
        return ZtStr();
    std::string entries = textOf(path);
    size_t i = 0;
    // Each round moves i past the colon, and the last entry moves it past the size: for "/a:/b", i
    // is 0, 3, then 6, which ends the loop. An i equal to the size stands for an empty last entry.
    while (i <= entries.size()) {
        size_t end = entries.find(':', i);
        if (end == std::string::npos)
            end = entries.size();
        if (end > i) {
            std::string candidate = entries.substr(i, end - i) + "/" + textOf(name);
            if (ZtIsExecutableFile(candidate.c_str()))
                return strOf(candidate);
        }
        i = end + 1;
    }
    return ZtStr();
}

// ---------------------------------------------------------------------------------------
// ZtDirContext

ZtStr& ZtDirContext::activeData()
{
    // The primary value wins. When both are null the secondary is returned, so a write through
    // this reference lands there. Ask again after changing the primary, as the answer may then be
    // the other value.
    return primaryData->isNull() ? *secondaryData : *primaryData;
}

ZtStr ZtDirContext::baseDirectory()
{
    // The order is ORVAN_DIR, then VX_DIR in sibling mode, then ZEL_DIR, then "orvan" under
    // Documents in the home directory. The first one found is kept with a slash, and later calls
    // do no lookup.
    if (base->isNull()) {
        ZtStr value = ZtEnvLookup("ORVAN_DIR", *env);
        if (value.isNull() && isSiblingMode())
            value = ZtEnvLookup("VX_DIR", *env);
        if (value.isNull())
            value = ZtEnvLookup("ZEL_DIR", *env);
        if (value.isNull()) {
            if (defaultBase->isNull())
                *defaultBase = ZtJoinPath(ZtJoinPath(homeDirectory(), "Documents"), "orvan");
            value = *defaultBase;
        }
        *base = withSlash(value);
    }
    return *base;
}

ZtStr ZtDirContext::dataDirectory()
{
    ZtStr& active = activeData();
    if (active.isNull()) {
        if (derivedData->isNull())
            *derivedData = ZtJoinPath(ZtJoinPath(baseDirectory(), "workspace"), "default");
        ZtStr& target = activeData();   // both are null: the secondary value
        target = *derivedData;
        // Only a directory worked out here is exported. One that came from a variable or a setter
        // leaves the environment as it is.
        env->set("ZEL_DATA_DIR", derivedData->chars());
        env->set("ORVAN_DATA_DIR", derivedData->chars());
        env->set("VX_DATA_DIR", derivedData->chars());
    }
    ZtStr& value = activeData();
    // The slash goes onto the stored value itself, so a path captured without one at start-up is
    // completed at the first request, and further calls leave it unchanged.
    addSlash(value);
    return value;
}

ZtStr ZtDirContext::pluginDirectory()
{
    if (plugin->isNull()) {
        ZtStr value = ZtEnvLookup("ORVAN_PLUGINS", *env);
        // Falling back also settles the base directory: with base "/o/" the plugins are looked for
        // in "/o/lib/plugins/".
        if (value.isNull())
            value = ZtJoinPath(ZtJoinPath(baseDirectory(), "lib"), "plugins");
        *plugin = withSlash(value);
    }
    return *plugin;
}

ZtStr ZtDirContext::homeDirectory()
{
    // Nothing is kept here: each call reads HOME again, and the root stands in when it is
    // undefined.
    ZtStr home = ZtEnvLookup("HOME", *env);
    if (home.isNull())
        return ZtStr("/");
    return withSlash(home);
}

ZtStr ZtDirContext::directoryFromVariable(const char* name, const char* subdirectory)
{
    // The variable is read at every call. Only when it is undefined is dataDirectory asked, which
    // may itself derive and export the data directory. With data in "/w/" and "volume", the result
    // is "/w/volume/".
    ZtStr value = ZtEnvLookup(name, *env);
    if (value.isNull())
        value = dataDirectory() + subdirectory;
    return withSlash(value);
}

ZtDirContext& ZtProcessDirContext()
{
    // The context holds addresses inside the process state, so setters that write to
    // processState() directly and the context's methods see the same values. The initialisers go
    // by position and must keep the order of the members.
    static ZtDirContext context = [] {
        ProcessState& s = processState();
        return ZtDirContext{&s.primaryData, &s.secondaryData, &s.derivedData, &s.base,
                            &s.plugin, &s.env, &s.siblingMode, &s.defaultBase};
    }();
    return context;
}

// ---------------------------------------------------------------------------------------
// Directories of the process state

ZtStr ZtBaseDirectory()
{
    return ZtProcessDirContext().baseDirectory();
}

const char* ZtBaseDirectoryText()
{
    // Called for its effect of filling the stored base. The text then comes from that stored
    // string, not from the returned temporary, and should not be held across a change of the base
    // directory.
    ZtBaseDirectory();
    return processState().base.chars();
}

bool ZtHasBaseDirectory()
{
    return !ZtBaseDirectory().isNull();
}

bool ZtCheckBaseDirectory()
{
    return ZtHasBaseDirectory();
}

bool ZtAnyBaseVariableSet()
{
    // Reads the variables as they are now, so a base directory given through a setter does not
    // count. VX_DIR counts only in sibling mode, as in baseDirectory.
    return ZtEnvIsSet("ORVAN_DIR") || ZtEnvIsSet("ZEL_DIR") || (ZtIsSiblingMode() && ZtEnvIsSet("VX_DIR"));
}

ZtStr ZtDataDirectory()
{
    return ZtProcessDirContext().dataDirectory();
}

bool ZtHasDataDirectory()
{
    // Looks without deriving: with neither variable set at start-up and no setter used, this is
    // false until ZtDataDirectory has been called.
    return !ZtProcessDirContext().activeData().isNull();
}

ZtStr ZtPluginDirectory()
{
    return ZtProcessDirContext().pluginDirectory();
}

ZtStr ZtHomeDirectory()
{
    return ZtProcessDirContext().homeDirectory();
}

ZtStr ZtConfigDirectory()
{
    return ZtProcessDirContext().directoryFromVariable("O_CONFIG_DIR", "default");
}

ZtStr ZtVolumeDirectory()
{
    return ZtProcessDirContext().directoryFromVariable("O_VOLUME_DIR", "volume");
}

ZtStr ZtBinDirectory()
{
    return ZtBaseDirectory() + "bin/";
}

ZtStr ZtTclLibDirectory()
{
    return ZtBaseDirectory() + "tcllib/";
}

ZtStr ZtTclLibraryFromExecutable(const ZtStr& executablePath)
{
    if (executablePath.isNull()) {
        std::cerr << "Could not get path of executable\n";
        return ZtStr();
    }
    // Goes up two levels: "/opt/o/bin/app" gives "/opt/o/bin", then "/opt/o", and the result is
    // "/opt/o/lib/tcl/". Whether that directory exists is not checked here.
    ZtStr binDirectory = ZtDirName(executablePath.chars());
    ZtStr top = binDirectory.isNull() ? ZtStr() : ZtDirName(binDirectory.chars());
    if (top.isNull())
        return ZtStr();
    return withSlash(ZtJoinPath(ZtJoinPath(top, "lib"), "tcl"));
}

ZtStr ZtTclLibraryDirectory()
{
    ZtStr beside = ZtJoinPath(ZtJoinPath(ZtBaseDirectory(), "lib"), "tcl");
    // The copy under the base directory is used only if it exists; otherwise the place is worked
    // out from the executable, and may be null.
    if (ZtIsDirectory(beside.chars(), true))
        return withSlash(beside);
    return ZtTclLibraryFromExecutable(ZtExecutablePath());
}

// These functions only build names and create no directories. As they go through ZtDataDirectory,
// the first call can derive the data directory and export its variables.
ZtStr ZtAnimDataDirectory() { return dataSubdirectory("anim"); }
ZtStr ZtWorkspaceDirectory() { return dataSubdirectory(".workspace"); }
// Names a file, so unlike its neighbours it gets no slash at the end.
ZtStr ZtDirHistoryFile() { return ZtDataDirectory() + ".workspace/dir_history"; }
ZtStr ZtCaptureDataDirectory() { return dataSubdirectory("capture"); }
ZtStr ZtProbSpecDataDirectory() { return dataSubdirectory("probspec"); }
ZtStr ZtSubjectDataDirectory() { return dataSubdirectory("subject"); }
ZtStr ZtCalibDataDirectory() { return dataSubdirectory("calib"); }
ZtStr ZtModelDataDirectory() { return dataSubdirectory("model"); }
ZtStr ZtDofDataDirectory() { return dataSubdirectory("dof"); }
ZtStr ZtScalingDataDirectory() { return dataSubdirectory("scaling"); }
ZtStr ZtHtrDataDirectory() { return dataSubdirectory("htr"); }
ZtStr ZtBvhDataDirectory() { return dataSubdirectory("bvh"); }
ZtStr ZtMotionDataDirectory() { return dataSubdirectory("motion"); }
ZtStr ZtViewpointDataDirectory() { return dataSubdirectory("viewpoint"); }
ZtStr ZtFlipbookDataDirectory() { return dataSubdirectory("flipbook"); }
ZtStr ZtAudioDataDirectory() { return dataSubdirectory("audio"); }
ZtStr ZtCameraDataDirectory() { return dataSubdirectory("camera"); }
ZtStr ZtThresholdsDataDirectory() { return dataSubdirectory("thresholds"); }
ZtStr ZtMasksDataDirectory() { return dataSubdirectory("masks"); }
ZtStr ZtCdfDataDirectory() { return dataSubdirectory("cdf"); }
ZtStr ZtCharacterMapDataDirectory() { return dataSubdirectory("rigplan"); }
ZtStr ZtSliderProjectDataDirectory() { return dataSubdirectory("sliderproject"); }
ZtStr ZtCspDataDirectory() { return dataSubdirectory("csp"); }
ZtStr ZtFfdDataDirectory() { return dataSubdirectory("ffd"); }
ZtStr ZtMarkerDataDirectory() { return dataSubdirectory("marker"); }

// ---------------------------------------------------------------------------------------
// Variable names

ZtStr ZtPrimaryDirVariableName() { return ZtStr("ORVAN_DIR"); }
// A bare name without '$', the form ZtCollapseEnvVar takes, which puts the '$' in front itself.
ZtStr ZtSecondaryDirVariableName() { return ZtStr("ZEL_DIR"); }
ZtStr ZtSiblingDirVariableName() { return ZtStr("VX_DIR"); }
ZtStr ZtPrimaryDataDirVariableName() { return ZtStr("ORVAN_DATA_DIR"); }
ZtStr ZtSecondaryDataDirVariableName() { return ZtStr("ZEL_DATA_DIR"); }
ZtStr ZtSiblingDataDirVariableName() { return ZtStr("VX_DATA_DIR"); }
ZtStr ZtPluginsVariableName() { return ZtStr("ORVAN_PLUGINS"); }

ZtStr ZtBaseDirVariableName()
{
    if (ZtIsSiblingMode())
        return ZtStr("VX_DIR");
    return ZtStr(ZtEnvIsSet("ZEL_DIR") ? "ZEL_DIR" : "ORVAN_DIR");
}

ZtStr ZtDataDirVariableName()
{
    if (ZtIsSiblingMode())
        return ZtStr("VX_DATA_DIR");
    // ZEL_DATA_DIR is named only when it alone is set. With both or neither the answer is
    // ORVAN_DATA_DIR, in line with activeData, which prefers the primary value.
    if (ZtEnvIsSet("ORVAN_DATA_DIR") || !ZtEnvIsSet("ZEL_DATA_DIR"))
        return ZtStr("ORVAN_DATA_DIR");
    return ZtStr("ZEL_DATA_DIR");
}

ZtStr ZtMaterialLibraryVariableName()
{
    return ZtStr(ZtIsSiblingMode() ? "VX_MTL_LIB" : "WF_MTL_LIB");
}

// ---------------------------------------------------------------------------------------
// Setters

void ZtSetBaseDirectory(const ZtStr& directory)
{
    // A null directory makes the next request search the variables again. Data and plugin
    // directories already worked out from the old base stay as they are.
    processState().base = withSlash(directory);
}

void ZtSetBaseDirectory(const char* directory)
{
    ZtSetBaseDirectory(ZtStr(directory));
}

void ZtSetDataDirectory(const ZtStr& directory)
{
    // Overwrites whichever value is active now and leaves the environment alone. The slash is
    // added here so that the stored form matches what dataDirectory returns.
    ZtProcessDirContext().activeData() = withSlash(directory);
}

void ZtResetDataDirectory()
{
    // Clears only the active value. If both variables were set at start-up, the secondary takes
    // over; a second call clears that too, and the directory is then derived.
    ZtProcessDirContext().activeData() = ZtStr();
}

void ZtSetPluginDirectory(const ZtStr& directory)
{
    processState().plugin = withSlash(directory);
}

void ZtResetPluginDirectory()
{
    // The next request reads ORVAN_PLUGINS afresh instead of using the start-up value.
    processState().plugin = ZtStr();
}

void ZtSetEnvDirectory(const char* name, const ZtStr& directory, ZtAbstractEnv& env)
{
    // Directories are held with a slash but exported without: "/t/posecap/" is stored as
    // "/t/posecap".
    env.set(name, withoutTrailingSlash(directory).c_str());
}

void ZtExportSiblingAppDirectory(const ZtStr& directory, ZtAbstractEnv& env)
{
    ZtSetEnvDirectory("ORVAN_POSECAP_DIR", directory, env);
    ZtSetEnvDirectory("ZEL_POSECAP_DIR", directory, env);
}

void ZtExportSiblingAppDirectory(const ZtStr& directory)
{
    // A local object is enough, because the methods of ZtSystemEnv act on the process environment
    // itself.
    ZtSystemEnv env;
    ZtExportSiblingAppDirectory(directory, env);
}

ZtStr ZtSetUpSiblingAppDirectory(ZtAbstractEnv& env)
{
    // Looks at both names before falling back on "posecap" in the temporary directory. The outcome
    // is written back under both, so they agree afterwards and a later call finds the same place.
    ZtStr directory = ZtEnvLookup("ORVAN_POSECAP_DIR", env);
    if (directory.isNull())
        directory = ZtEnvLookup("ZEL_POSECAP_DIR", env);
    if (directory.isNull())
        directory = ZtJoinPath(ZtTempDirectory(), "posecap");
    ZtExportSiblingAppDirectory(directory, env);
    return directory;
}

ZtStr ZtSetUpSiblingAppDirectory()
{
    ZtSystemEnv env;
    return ZtSetUpSiblingAppDirectory(env);
}

void ZtEnableSiblingMode()
{
    // Must come before the base directory is first asked for: a base already kept is not looked up
    // again, and VX_DIR would go unused.
    processState().siblingMode = true;
    // Replaces a name given earlier, so ZtSetSiblingProductName has to be called after this to
    // take effect.
    processState().siblingProductName = "Vexano";
}

bool ZtIsSiblingMode()
{
    return processState().siblingMode;
}

void ZtSetSiblingProductName(const ZtStr& name)
{
    processState().siblingProductName = name;
}

ZtStr ZtSiblingProductName()
{
    return processState().siblingProductName;
}

// ---------------------------------------------------------------------------------------
// Expansion and shortening

ZtStr ZtExpandVars(const ZtStr& text, bool stripTrailingSlashes, const ZtAbstractEnv& env)
{
    if (text.isNull())
        return text;
    std::set<std::string> active;
    std::string out;
    size_t references = 0;
    // On failure the half-built result is thrown away and the text comes back unexpanded. The
    // return value alone does not show this; the error message does.
    if (!expandInto(textOf(text), stripTrailingSlashes, env, active, out, references)) {
        ZtError("Path too long after expanding variables: \"%s\".", text.chars());
        return text;
    }
    return strOf(out);
}

ZtStr ZtExpandVars(const ZtStr& text, const ZtAbstractEnv& env)
{
    return ZtExpandVars(text, false, env);
}

ZtStr ZtExpandVars(const ZtStr& text)
{
    return ZtExpandVars(text, false, ZtSystemEnv());
}

ZtStr ZtExpandPathVars(const ZtStr& text, const ZtAbstractEnv& env)
{
    return ZtExpandVars(text, true, env);
}

ZtStr ZtExpandPathVars(const ZtStr& text)
{
    return ZtExpandVars(text, true, ZtSystemEnv());
}

bool ZtPathReadsBackAs(const ZtStr& written, const ZtStr& stored)
{
    // Null matches only null, and is settled here before the texts are compared.
    if (written.isNull() || stored.isNull())
        return written.isNull() && stored.isNull();
    std::set<std::string> active;
    std::string out;
    size_t references = 0;
    // Expands as ZtExpandPathVars does, but reports no error: a text that grows too long simply
    // does not match. The comparison is exact, so "/a/" and "/a" differ.
    return expandInto(textOf(written), true, ZtSystemEnv(), active, out, references) && out == textOf(stored);
}

ZtStr ZtCollapseEnvVar(const ZtStr& path, const ZtStr& name, const ZtAbstractEnv& env, bool* changed)
{
    if (changed)
        *changed = false;
    ZtStr found = ZtEnvLookup(name.chars(), env);
    if (found.isNull())
        return path;
    std::string value = textOf(found);
    // Without its closing slashes, a value of "/o/" matches the path "/o" as well as "/o/x". The
    // root becomes empty and matches any path that begins with '/'.
    while (!value.empty() && value.back() == '/')
        value.pop_back();
    std::string text = textOf(path);
    if (text.size() < value.size() || text.compare(0, value.size(), value) != 0)
        return path;
    // Only whole path components count: with the value "/opt/o", the path "/opt/orvan" is returned
    // unchanged.
    if (text.size() > value.size() && text[value.size()] != '/')
        return path;
    // Skips the whole run of slashes, so "/opt/o//x" becomes the reference joined with "x".
    size_t restStart = value.size();
    while (restStart < text.size() && text[restStart] == '/')
        ++restStart;
    std::string rest = text.substr(restStart);
    ZtStr reference = ZtStr("$") + name;
    if (changed)
        *changed = true;
    // A path that is the directory itself, with or without closing slashes, becomes the bare
    // reference.
    return rest.empty() ? reference : ZtJoinPath(reference, strOf(rest));
}

ZtStr ZtCollapseEnvVar(const ZtStr& path, const ZtStr& name, bool* changed)
{
    return ZtCollapseEnvVar(path, name, ZtSystemEnv(), changed);
}

// ZtStr members that consult the environment.

ZtStr& ZtStr::expandVars(const ZtAbstractEnv& env)
{
    // The expansion is built in full before it is assigned, so this string can be its source; if
    // it grows too long, the old text is assigned back.
    return *this = ZtExpandVars(*this, env);
}

ZtStr& ZtStr::expandVars()
{
    return *this = ZtExpandVars(*this);
}

ZtStr& ZtStr::expandPathVars(const ZtAbstractEnv& env)
{
    return *this = ZtExpandPathVars(*this, env);
}

ZtStr& ZtStr::expandPathVars()
{
    return *this = ZtExpandPathVars(*this);
}

bool ZtStr::collapseEnvVar(const ZtStr& name, const ZtAbstractEnv& env)
{
    bool changed = false;
    ZtStr collapsed = ZtCollapseEnvVar(*this, name, env, &changed);
    // The flag tells whether a reference was put in; without one the string is not assigned at
    // all.
    if (changed)
        *this = collapsed;
    return changed;
}

bool ZtStr::collapseEnvVar(const ZtStr& name)
{
    bool changed = false;
    ZtStr collapsed = ZtCollapseEnvVar(*this, name, &changed);
    if (changed)
        *this = collapsed;
    return changed;
}

int ZtStr::compareLocale(const char* text) const
{
    // The first comparison in a process may also change the locale, through ZtEnsureLocale.
    return ZtCompareLocale(chars(), text);
}

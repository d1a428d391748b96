// The environment interface, the process-wide directory state, variable expansion and
// path shortening, command search and the locale set-up.
//
// Every directory answer ends in '/', except ZtDirHistoryFile and a plug-in directory
// taken unchanged from ORVAN_PLUGINS at start-up. A variable counts as set when it is
// present, also with an empty value.
#ifndef ZTSYSTEMENV_H
#define ZTSYSTEMENV_H

#include "ZtStr.h"

// Variable lookup, set and unset. Implementations are small objects on the stack or held
// by value; they are never deleted through this interface.
class ZtAbstractEnv
{
public:
    // A heap copy of the value (release with free), or null when unset.
    virtual char* lookup(const char* name) const = 0;
    virtual int set(const char* name, const char* value) = 0;   // 0 on success
    virtual int unset(const char* name) = 0;                    // 0 on success

protected:
    ZtAbstractEnv() = default;
    ZtAbstractEnv(const ZtAbstractEnv&) = default;
    ZtAbstractEnv& operator=(const ZtAbstractEnv&) = default;
    ~ZtAbstractEnv() = default;
};

// The process environment.
class ZtSystemEnv final : public ZtAbstractEnv
{
public:
    char* lookup(const char* name) const override;
    int set(const char* name, const char* value) override;
    int unset(const char* name) override;
};

// The records through which the directory algorithms work, so that they can run against
// any environment. Nothing is owned. The active data-directory value is *primaryData
// when that is not null, else *secondaryData.
struct ZtDirContext
{
    ZtStr* primaryData;
    ZtStr* secondaryData;
    ZtStr* derivedData;
    ZtStr* base;
    ZtStr* plugin;
    ZtAbstractEnv* env;
    bool* siblingMode;       // may be null: off
    ZtStr* defaultBase;

    // ORVAN_DIR, then VX_DIR in sibling mode, then ZEL_DIR, else HOME/Documents/orvan;
    // cached.
    ZtStr baseDirectory();
    // The active value; when null, base/workspace/default (derived once) becomes the
    // active value and is exported as ZEL_DATA_DIR, ORVAN_DATA_DIR and VX_DATA_DIR.
    ZtStr dataDirectory();
    // The cache; when null ORVAN_PLUGINS, else base/lib/plugins; cached with a '/'.
    ZtStr pluginDirectory();
    // HOME with a '/' added; "/" when HOME is unset.
    ZtStr homeDirectory();
    // The variable's value when set, else the data directory + subdirectory; not cached.
    ZtStr directoryFromVariable(const char* name, const char* subdirectory);

    ZtStr& activeData();
    bool isSiblingMode() const { return siblingMode && *siblingMode; }
};

// An environment over a directory context: ORVAN_DATA_DIR answers the context's data
// directory and ORVAN_DIR its base directory (each without the trailing '/'); other
// names go to the context's own environment. set and unset do nothing.
class VirtualEnv final : public ZtAbstractEnv
{
public:
    explicit VirtualEnv(ZtDirContext* context) : context_(context) {}
    char* lookup(const char* name) const override;
    int set(const char* name, const char* value) override;
    int unset(const char* name) override;

private:
    ZtDirContext* context_;
};

// The context over the process-wide state and the process environment.
ZtDirContext& ZtProcessDirContext();

// Environment access.
ZtStr ZtEnvLookup(const char* name, const ZtAbstractEnv& env);   // null when unset
// The value; an unset variable writes "Environment variable '<name>' not defined." on
// standard error and ends the process with status 1.
ZtStr ZtEnvRequire(const char* name, const ZtAbstractEnv& env);
char* ZtEnvRequireCopy(const char* name, const ZtAbstractEnv& env);   // free the result
ZtStr ZtGetEnv(const char* name);
ZtStr ZtRequireEnv(const char* name);
char* ZtGetEnvCopy(const char* name);       // free the result; null when unset
char* ZtRequireEnvCopy(const char* name);   // free the result
bool ZtEnvIsSet(const char* name);
int ZtSetEnv(const char* name, const char* value);
int ZtUnsetEnv(const char* name);

// Once per process: sets the locale to "POSIX" when LANG names one, and rewrites LANG to
// the C library's name for it; without LANG a warning on standard error.
void ZtEnsureLocale();
// strcoll after ZtEnsureLocale.
int ZtCompareLocale(const char* a, const char* b);

// The first PATH entry holding name that exists and is executable (directories too);
// the full path is stored when the pointer is not null.
bool ZtFindCommand(const char* name, ZtStr* fullPath);
// The first PATH directory holding name as an executable regular file; null if none.
ZtStr ZtFindInPath(const ZtStr& name);

// Directories of the process state.
ZtStr ZtBaseDirectory();
const char* ZtBaseDirectoryText();
bool ZtHasBaseDirectory();
bool ZtCheckBaseDirectory();
bool ZtAnyBaseVariableSet();
ZtStr ZtDataDirectory();
bool ZtHasDataDirectory();
ZtStr ZtPluginDirectory();
ZtStr ZtHomeDirectory();
ZtStr ZtConfigDirectory();    // O_CONFIG_DIR, else data + "default"
ZtStr ZtVolumeDirectory();    // O_VOLUME_DIR, else data + "volume"
ZtStr ZtBinDirectory();       // base + "bin"
ZtStr ZtTclLibDirectory();    // base + "tcllib"
// base/lib/tcl when that is a directory, else the one beside the running program.
ZtStr ZtTclLibraryDirectory();
// The directory above the program's directory, joined with lib and tcl; a null program
// path writes "Could not get path of executable" on standard error and gives null.
ZtStr ZtTclLibraryFromExecutable(const ZtStr& executablePath);

// Subdirectories of the data directory.
ZtStr ZtAnimDataDirectory();
ZtStr ZtWorkspaceDirectory();
ZtStr ZtDirHistoryFile();     // .workspace/dir_history, no '/'
ZtStr ZtCaptureDataDirectory();
ZtStr ZtProbSpecDataDirectory();
ZtStr ZtSubjectDataDirectory();
ZtStr ZtCalibDataDirectory();
ZtStr ZtModelDataDirectory();
ZtStr ZtDofDataDirectory();
ZtStr ZtScalingDataDirectory();
ZtStr ZtHtrDataDirectory();
ZtStr ZtBvhDataDirectory();
ZtStr ZtMotionDataDirectory();
ZtStr ZtViewpointDataDirectory();
ZtStr ZtFlipbookDataDirectory();
ZtStr ZtAudioDataDirectory();
ZtStr ZtCameraDataDirectory();
ZtStr ZtThresholdsDataDirectory();
ZtStr ZtMasksDataDirectory();
ZtStr ZtCdfDataDirectory();
ZtStr ZtCharacterMapDataDirectory();
ZtStr ZtSliderProjectDataDirectory();
ZtStr ZtCspDataDirectory();
ZtStr ZtFfdDataDirectory();
ZtStr ZtMarkerDataDirectory();

// Variable names.
ZtStr ZtPrimaryDirVariableName();        // ORVAN_DIR
ZtStr ZtSecondaryDirVariableName();      // ZEL_DIR
ZtStr ZtSiblingDirVariableName();        // VX_DIR
ZtStr ZtPrimaryDataDirVariableName();    // ORVAN_DATA_DIR
ZtStr ZtSecondaryDataDirVariableName();  // ZEL_DATA_DIR
ZtStr ZtSiblingDataDirVariableName();    // VX_DATA_DIR
ZtStr ZtPluginsVariableName();           // ORVAN_PLUGINS
// Sibling mode: VX_DIR; else ZEL_DIR when set in the process; else ORVAN_DIR.
ZtStr ZtBaseDirVariableName();
// Sibling mode: VX_DATA_DIR; else ORVAN_DATA_DIR when that is set or ZEL_DATA_DIR is
// not; else ZEL_DATA_DIR.
ZtStr ZtDataDirVariableName();
ZtStr ZtMaterialLibraryVariableName();   // VX_MTL_LIB in sibling mode, else WF_MTL_LIB

// Setters; each adds a '/' when the value lacks one.
void ZtSetBaseDirectory(const ZtStr& directory);
void ZtSetBaseDirectory(const char* directory);
void ZtSetDataDirectory(const ZtStr& directory);   // the active value
void ZtResetDataDirectory();                       // derived again at the next query
void ZtSetPluginDirectory(const ZtStr& directory);
void ZtResetPluginDirectory();

// The sibling application's directory: ORVAN_POSECAP_DIR, else ZEL_POSECAP_DIR, else
// /var/tmp/posecap; exported into both variables without a trailing '/' and returned.
ZtStr ZtSetUpSiblingAppDirectory(ZtAbstractEnv& env);
ZtStr ZtSetUpSiblingAppDirectory();
void ZtExportSiblingAppDirectory(const ZtStr& directory, ZtAbstractEnv& env);
void ZtExportSiblingAppDirectory(const ZtStr& directory);
// Sets name to the directory without its trailing '/'.
void ZtSetEnvDirectory(const char* name, const ZtStr& directory, ZtAbstractEnv& env);

// Sibling-product mode, off unless switched on.
void ZtEnableSiblingMode();   // also names the product "Vexano"
bool ZtIsSiblingMode();
void ZtSetSiblingProductName(const ZtStr& name);
ZtStr ZtSiblingProductName();

// Variable references: each "$NAME" (the name ends at '/', blank, tab, form feed, line
// feed or the end) is replaced by the variable's value, and references inside values
// are expanded in turn. A reference to an undefined variable, or to one already being
// expanded further out (a cycle), stays as written. The path forms strip trailing '/'
// from each value. A result longer than PATH_MAX (or more references than that replaced)
// adds "Path too long after expanding variables: \"%s\"." (the text as given) to the
// global chain and answers the text unchanged.
ZtStr ZtExpandVars(const ZtStr& text, bool stripTrailingSlashes, const ZtAbstractEnv& env);
ZtStr ZtExpandVars(const ZtStr& text, const ZtAbstractEnv& env);
ZtStr ZtExpandVars(const ZtStr& text);
ZtStr ZtExpandPathVars(const ZtStr& text, const ZtAbstractEnv& env);
ZtStr ZtExpandPathVars(const ZtStr& text);
// True when the written path reads back as stored: ZtExpandPathVars of written gives
// stored exactly (a '$' that would start another reference does not). Reports nothing.
bool ZtPathReadsBackAs(const ZtStr& written, const ZtStr& stored);

// A path that starts with the variable's value (trailing '/' dropped) at a path boundary
// becomes "$NAME" joined with the rest; the flag (when given) tells whether it changed.
ZtStr ZtCollapseEnvVar(const ZtStr& path, const ZtStr& name, const ZtAbstractEnv& env, bool* changed);
ZtStr ZtCollapseEnvVar(const ZtStr& path, const ZtStr& name, bool* changed);

#endif

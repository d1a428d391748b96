// The function-curve file: a keyword text file of its own ("Orvan Studios FCurve File",
// version 1.00) holding an optional NAME, KEY blocks in file order and any other
// top-level entries as user tags.
//
//   Orvan Studios FCurve File
//   v1.00
//   NAME: walk
//   KEY {
//     TIME: 1
//     VALUE: 2
//     TANGENTS {
//       TYPE: spline
//     }
//   }
//   <user tags>
//
// Every message of the writers and readers goes to the global status chain; callers look
// at its newest message afterwards (and clear or report it before reading: an error
// already at its head counts as the reader's own failure).
#ifndef ZTFCURVEFILE_H
#define ZTFCURVEFILE_H

#include <iosfwd>
#include <vector>

#include "ZtKeyTangents.h"
#include "ZtStr.h"

class ZtStatusChain;
class ZtTaggedBlock;

// The content of a function-curve file. A handle owning its record; copies are deep.
class ZtFCurveData
{
public:
    struct Key
    {
        float time = 0.0f;
        float value = 0.0f;
        ZtFCurveKeyTangents tangents;   // tied spline, values 0
    };

    ZtFCurveData();   // null name, no keys, empty tag tree
    ZtFCurveData(const ZtFCurveData& other);
    ZtFCurveData& operator=(const ZtFCurveData& other);
    ~ZtFCurveData();

    // Null when the file has none.
    const ZtStr& name() const;
    void setName(const ZtStr& name);

    // The keys in file order (not necessarily rising in time).
    std::vector<Key>& keys();
    const std::vector<Key>& keys() const;
    void setKeys(const std::vector<Key>& keys);
    void clearKeys();

    // The user tags: every top-level entry that is neither NAME nor KEY.
    ZtTaggedBlock& tags();
    const ZtTaggedBlock& tags() const;
    // Dotted path; an empty value removes the node.
    void setTag(const ZtStr& path, const ZtStr& value);
    void setTagBlock(const ZtStr& path, const ZtTaggedBlock& block);
    // The node at the path; null when absent or when it has neither a value nor children.
    const ZtTaggedBlock* findTag(const ZtStr& path) const;

    // Keys pairwise (time, value, tied, types, and the values of fixed sides only) and the
    // tag trees; names are not compared.
    bool operator==(const ZtFCurveData& other) const;
    bool operator!=(const ZtFCurveData& other) const { return !(*this == other); }

private:
    struct Impl;
    Impl* impl_;
};

// The data-file header with the title and version 1.00.
void ZtWriteFCurveHeader(std::ostream& out);
// Everything after the header, at an indent level of two blanks per level. Stops after
// the current line group when the stream fails.
void ZtWriteFCurveBody(const ZtFCurveData& data, std::ostream& out, unsigned short level);
// Header and body: "Unable to write header." / "Unable to write fcurve data." when the
// stream fails.
void ZtWriteFCurveFile(const ZtFCurveData& data, std::ostream& out);
// True when everything the writer emits reads back unchanged: the name on its NAME line and
// every user tag, which holds a value or a block but not both. Otherwise false after
// "Unable to write the %s \"%s\" of the function curve: it would not read back unchanged."
// (the name, or the tag by its name).
bool ZtCheckFCurveWritable(const ZtFCurveData& data);
// Checks the path is writable and the data with ZtCheckFCurveWritable (nothing is written
// when either fails), then saves through the checked replacing save (compressed by its
// name's ending): a failed save leaves an existing file as it was and adds
// "Unable to save \"%s\"." above the save's own messages. An error pending on the global
// chain fails it the same way once the path is found writable: nothing is written.
void ZtSaveFCurveFile(const ZtFCurveData& data, const char* path);

// Checks the header into the chain; true when the chain then holds no error at its head.
bool ZtReadFCurveHeader(std::istream& in, ZtStatusChain& status);
// False, without a message, when the path cannot be opened, and false with the opening's
// messages when it names no regular file; else the header check.
bool ZtIsFCurveFile(const ZtStr& path, ZtStatusChain& status);
// Reads the entries to the end of the stream. The name and the keys replace the record's
// only when the end is reached without a failure (an error newest there, one left before
// the call included, is one); user tags enter the tag tree as they are read. Messages: "Unable to read KEY section." (after "No TIME specified.",
// "No VALUE specified.", "Unable to read value for %s.", "Unable to read %s section."),
// "Expecting tag name before ':' character.", "Unable to read value for <tag>.".
void ZtReadFCurveBody(ZtFCurveData& data, std::istream& in);
// Header check (global chain), then the body when it passed.
void ZtReadFCurveFile(ZtFCurveData& data, std::istream& in);
// Checks the path is readable, then reads it: "Unable to open \"%s\".",
// "Unable to read \"%s\"." (also over an error pending before the call, which fails the
// header check, so the record is left as it was).
void ZtLoadFCurveFile(ZtFCurveData& data, const char* path);

#endif

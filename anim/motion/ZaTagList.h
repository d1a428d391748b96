// Tag lists: the ordered (name, value) text pairs of a frame or a motion-capture sample,
// the owner-level functions that create and drop an owner's list, the text form
// `:name "value"` and its two parsers.
//
// Owners keep a ZaTagList* that is null while they have no tags; the owner-level functions
// take that pointer by reference, create the list on the first tag and delete it when it
// becomes empty, so an owner never keeps an empty list. Names are compared exactly. Names
// that begin with "$$" are the library's own; "$$tc_<stream>" holds a frame's named
// timecode (ZaFrame) and the copies below can leave those out.
#ifndef ZATAGLIST_H
#define ZATAGLIST_H

#include "ZtDoubleLinkedList.h"
#include "ZtStr.h"

class ZtStatusChain;

// The prefix of the tags that hold a frame's named timecodes.
extern const char* const ZaTimecodeTagPrefix;   // "$$tc_"

// One tag. The value is null only when it was copied so from another list.
struct ZaTagPair
{
    ZaTagPair() {}
    ZaTagPair(const ZtStr& n, const ZtStr& v) : name(n), value(v) {}

    ZtStr name;
    ZtStr value;
};

class ZaTagList
{
public:
    // The list and two read cursors: begin on the first live pair, end past the end.
    // for (ZaTagList::ReadRange r(list); r.begin != r.end; r.begin.next())
    //     use(ZaTagList::pair(r.begin));
    // Pairs removed during the walk are skipped; the range must go before the list.
    struct ReadRange
    {
        explicit ReadRange(const ZaTagList& l);
        ~ReadRange();

        const ZaTagList* list;
        ZtDLListReadCursor begin;
        ZtDLListReadCursor end;
    };
    // The pair a cursor of this list stands on.
    static const ZaTagPair& pair(const Zt_DLListCursor& cursor);

    ZaTagList();
    ZaTagList(const ZaTagList& other);                         // every pair
    ZaTagList(const ZaTagList& other, bool withTimecodeTags);  // without: no "$$tc_" pairs
    ZaTagList& operator=(const ZaTagList& other) = delete;     // assign() says what is copied
    ~ZaTagList();

    int count() const { return pairs_.count(); }

    // Removes and deletes every pair, from the last to the first.
    void clear();
    // Nothing when other is this list; else this list becomes a copy of other's pairs in
    // order (without the flag, other's timecode tags are left out).
    void assign(const ZaTagList& other, bool withTimecodeTags);
    // Appends copies of every live pair of other, in order, removing nothing. Other may be
    // this list (its pairs are then appended once).
    void appendCopies(const ZaTagList& other);
    void appendPair(const ZaTagPair& pair);
    void removeLast();   // nothing on an empty list

    // A null value removes the tag of that name; any other value (the empty text
    // included) replaces the value of an existing tag in its place, or appends a new tag.
    void setTag(const ZtStr& name, const ZtStr& value);
    // The value of the first tag of that name; null when there is none.
    ZtStr findTag(const ZtStr& name) const;
    bool hasTag(const ZtStr& name) const;

    // setTag of every pair of other, in order.
    void merge(const ZaTagList& other);
    // setTag of every pair of other whose name this list lacks; existing tags keep their
    // values. Without the flag other's timecode tags are left out.
    void mergeMissing(const ZaTagList& other, bool withTimecodeTags);

    // Same pairs in the same order (a null text equals only a null text).
    bool operator==(const ZaTagList& other) const;
    bool operator!=(const ZaTagList& other) const { return !(*this == other); }

    // The pairs as `name "value"` (with withColon `:name "value"`), two blanks apart. In the
    // value backslashes are doubled, then quotes escaped; a null value is written empty.
    ZtStr toString(bool withColon) const;

private:
    void appendCopy(const ZtStr& name, const ZtStr& value);

    ZtDoubleLinkedList pairs_;   // of ZaTagPair*, owned
};

// True for a name that the text form can carry back: not null or empty, not beginning with
// "$$", and one token (no blank, tab, line feed or carriage return).
bool ZaIsValidTagName(const ZtStr& name);
// The name begins with "$$tc_".
bool ZaIsTimecodeTagName(const ZtStr& name);

// Owner-level functions; mine is the owner's list pointer, theirs another owner's.
// mine becomes a copy of theirs (null when theirs is null).
void ZaAssignTags(ZaTagList*& mine, ZaTagList* const& theirs, bool withTimecodeTags);
// theirs' tags set into mine (created when needed).
void ZaMergeTags(ZaTagList*& mine, ZaTagList* const& theirs);
// theirs' tags that mine lacks set into mine (created when needed).
void ZaMergeMissingTags(ZaTagList*& mine, ZaTagList* const& theirs, bool withTimecodeTags);
// setTag on the owner's list, creating it for a new tag and deleting it when it empties.
void ZaSetTag(ZaTagList*& mine, const ZtStr& name, const ZtStr& value);
// The empty string for a null list.
ZtStr ZaTagsToString(const ZaTagList* tags, bool withColon);
// Both null, the same list, or equal lists.
bool ZaTagListsEqual(const ZaTagList* a, const ZaTagList* b);

// The parsers read tags from the front of text and set them into the owner's list; on
// return text holds what was not read (null when all of it was). ZaParseTags reads the
// colon form `:name "value" :name value ...`, ZaParseTagPairs the form without colons.
// Problems go to status; tags read before a problem stay set. A parse that stops short of
// the end with an error newest on status, an older one too, reports its failure.
void ZaParseTags(ZtStr& text, ZaTagList*& tags, ZtStatusChain& status);
void ZaParseTagPairs(ZtStr& text, ZaTagList*& tags, ZtStatusChain& status);

#endif

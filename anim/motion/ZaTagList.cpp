/*
 * Stores, copies, merges, compares, prints and parses ordered name-value tags. Pairs live on the
 * heap and are reached through pairs_, so dropping one takes two steps: unlink its node, then
 * delete the pair that remove() hands back. The owner-level functions wrap the list methods for
 * owners whose pointer may be null. Parsed text runs from parseTags through readOneTag, which
 * passes one name and value at a time to ZaSetTag and so to setTag, where the name is looked up by
 * a linear walk. The append methods skip that lookup, so a list can hold a name twice.
 */
#include "ZaTagList.h"

#include "ZtStatus.h"

const char* const ZaTimecodeTagPrefix = "$$tc_";

namespace {

// A text of its own with the same characters; null stays null.
ZtStr freshCopy(const ZtStr& text)
{
    return text.isNull() ? ZtStr() : ZtStr(text.chars());
}

ZaTagPair* pairAt(const Zt_DLListCursor& cursor)
{
    // The cast is unchecked: it holds because the appends to pairs_ put in nothing but ZaTagPair
    // objects.
    return static_cast<ZaTagPair*>(cursor.data());
}

}  // namespace

// ---------------------------------------------------------------- walking

ZaTagList::ReadRange::ReadRange(const ZaTagList& l) : list(&l), begin(l.pairs_), end(l.pairs_)
{
    // Positions count from 0, so with 3 pairs position 3 lies just past the last one.
    end.goTo(l.pairs_.count());
}

ZaTagList::ReadRange::~ReadRange() {}

const ZaTagPair& ZaTagList::pair(const Zt_DLListCursor& cursor)
{
    return *pairAt(cursor);
}

// ---------------------------------------------------------------- construction

ZaTagList::ZaTagList() {}

ZaTagList::ZaTagList(const ZaTagList& other)
{
    assign(other, true);
}

ZaTagList::ZaTagList(const ZaTagList& other, bool withTimecodeTags)
{
    assign(other, withTimecodeTags);
}

ZaTagList::~ZaTagList()
{
    clear();
}

void ZaTagList::clear()
{
    while (ZtDLListNode* last = pairs_.lastNode())
        delete static_cast<ZaTagPair*>(pairs_.remove(last));
}

void ZaTagList::appendCopy(const ZtStr& name, const ZtStr& value)
{
    pairs_.append(new ZaTagPair(freshCopy(name), freshCopy(value)));
}

void ZaTagList::assign(const ZaTagList& other, bool withTimecodeTags)
{
    // Without this test clear() would delete the source pairs before they were copied.
    if (&other == this)
        return;
    clear();
    for (ReadRange r(other); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& p = pair(r.begin);
        // This appends directly instead of through setTag, so null values and repeated names come
        // across unchanged.
        if (withTimecodeTags)
            appendCopy(p.name, p.value);
        else if (!ZaIsTimecodeTagName(p.name))
            pairs_.append(new ZaTagPair(p.name, p.value));   // texts shared
    }
}

void ZaTagList::appendCopies(const ZaTagList& other)
{
    // Counted first: appending a list to itself copies its pairs once.
    const int n = other.count();
    ZtDLListReadCursor c(other.pairs_);
    // The bound n matters when other is this list: each append puts a new pair ahead of the
    // cursor, so atEnd() alone would not stop the walk. A list of 2 pairs ends with 4.
    for (int i = 0; i < n && !c.atEnd(); ++i, c.next())
        appendPair(*pairAt(c));
}

void ZaTagList::appendPair(const ZaTagPair& p)
{
    appendCopy(p.name, p.value);
}

void ZaTagList::removeLast()
{
    if (ZtDLListNode* last = pairs_.lastNode())
        delete static_cast<ZaTagPair*>(pairs_.remove(last));
}

// ---------------------------------------------------------------- tags

void ZaTagList::setTag(const ZtStr& name, const ZtStr& value)
{
    // Only the first pair of that name is touched. If the name occurs twice, removing it leaves
    // the second pair, which findTag then returns.
    for (ZtDLListCursor c(pairs_); !c.atEnd(); c.next()) {
        ZaTagPair* p = pairAt(c);
        if (p->name != name)
            continue;
        if (value.isNull())
            delete static_cast<ZaTagPair*>(c.remove());
        else
            p->value = value;
        // Leaving at once also means the cursor is not used again after its pair was removed.
        return;
    }
    if (!value.isNull())
        appendCopy(name, value);
}

ZtStr ZaTagList::findTag(const ZtStr& name) const
{
    for (ReadRange r(*this); r.begin != r.end; r.begin.next())
        if (pair(r.begin).name == name)
            return pair(r.begin).value;
    // A null result can also come from a pair whose stored value is null; hasTag tells the two
    // cases apart.
    return ZtStr();
}

bool ZaTagList::hasTag(const ZtStr& name) const
{
    for (ReadRange r(*this); r.begin != r.end; r.begin.next())
        if (pair(r.begin).name == name)
            return true;
    return false;
}

void ZaTagList::merge(const ZaTagList& other)
{
    // Going through setTag means a null value in other removes this list's tag, and of a repeated
    // name in other the last value wins.
    for (ReadRange r(other); r.begin != r.end; r.begin.next())
        setTag(pair(r.begin).name, pair(r.begin).value);
}

void ZaTagList::mergeMissing(const ZaTagList& other, bool withTimecodeTags)
{
    for (ReadRange r(other); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& p = pair(r.begin);
        if (!withTimecodeTags && ZaIsTimecodeTagName(p.name))
            continue;
        // The test sees tags added earlier in this same walk, so of a repeated name in other the
        // first non-null value wins, the reverse of merge.
        if (!hasTag(p.name))
            setTag(p.name, p.value);
    }
}

bool ZaTagList::operator==(const ZaTagList& other) const
{
    // With equal counts both walks end together, so reaching the end means that no pair was left
    // uncompared.
    if (count() != other.count())
        return false;
    ReadRange a(*this);
    ReadRange b(other);
    for (; a.begin != a.end && b.begin != b.end; a.begin.next(), b.begin.next()) {
        const ZaTagPair& p = pair(a.begin);
        const ZaTagPair& q = pair(b.begin);
        if (p.name != q.name || p.value != q.value)
            return false;
    }
    return true;
}

ZtStr ZaTagList::toString(bool withColon) const
{
    ZtStr text("");
    bool first = true;
    for (ReadRange r(*this); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& p = pair(r.begin);
        ZtStr value(p.value.chars());
        // Backslashes go first, or those added for quotes would be doubled too: a"b must become
        // a\"b, while the other order would give a\\"b.
        value.replaceAll("\\", "\\\\");
        value.replaceAll("\"", "\\\"");
        if (!first)
            text.append("  ");
        first = false;
        if (withColon)
            text.append(":");
        text.append(p.name.chars());
        text.append(" \"");
        text.append(value.chars());
        text.append("\"");
    }
    return text;
}

// ---------------------------------------------------------------- names

bool ZaIsTimecodeTagName(const ZtStr& name)
{
    return !name.isNull() && name.comparePrefix(ZaTimecodeTagPrefix) == 0;
}

bool ZaIsValidTagName(const ZtStr& name)
{
    if (name.isNull() || name.length() == 0 || name.comparePrefix("$$") == 0)
        return false;
    // A blank inside the name cuts the token short: "my tag" yields "my", which differs from the
    // name.
    return name.firstToken(" \t\n\r") == name;
}

// ---------------------------------------------------------------- owner-level functions

void ZaAssignTags(ZaTagList*& mine, ZaTagList* const& theirs, bool withTimecodeTags)
{
    if (&mine == &theirs)
        return;
    if (!theirs) {
        delete mine;
        mine = nullptr;
    } else if (!mine) {
        mine = new ZaTagList(*theirs, withTimecodeTags);
    } else {
        mine->assign(*theirs, withTimecodeTags);
    }
}

void ZaMergeTags(ZaTagList*& mine, ZaTagList* const& theirs)
{
    if (!theirs)
        return;
    // An existing list is merged tag by tag; a null one takes a whole copy, where null values are
    // kept instead of acting as removals.
    if (mine)
        mine->merge(*theirs);
    else
        ZaAssignTags(mine, theirs, true);
}

void ZaMergeMissingTags(ZaTagList*& mine, ZaTagList* const& theirs, bool withTimecodeTags)
{
    if (!theirs)
        return;
    if (mine)
        mine->mergeMissing(*theirs, withTimecodeTags);
    else
        ZaAssignTags(mine, theirs, withTimecodeTags);
}

void ZaSetTag(ZaTagList*& mine, const ZtStr& name, const ZtStr& value)
{
    // Removing a tag from an owner without a list must not create one.
    if (!mine) {
        if (value.isNull())
            return;
        mine = new ZaTagList;
    }
    mine->setTag(name, value);
    // Removing the last tag drops the list as well, so the owner's pointer is null again.
    if (mine->count() == 0) {
        delete mine;
        mine = nullptr;
    }
}

ZtStr ZaTagsToString(const ZaTagList* tags, bool withColon)
{
    return tags ? tags->toString(withColon) : ZtStr("");
}

bool ZaTagListsEqual(const ZaTagList* a, const ZaTagList* b)
{
    if (a == b)
        return true;
    // A null list and an existing but empty one count as different here.
    if (!a || !b)
        return false;
    return *a == *b;
}

// ---------------------------------------------------------------- parsers

namespace {

const char* const kTagDelimiters = " \t\n\r";

enum class TagStep { Read, Done, Stopped };

// Strips leading space from the caller's text as a side effect; readOneTag relies on that when it
// then tests the first character of the value.
bool isEmptyRest(ZtStr& text)
{
    return text.isNull() || text.stripLeadingSpace().length() == 0;
}

bool beginsWith(const ZtStr& text, char c)
{
    return text.length() > 0 && text.chars()[0] == c;
}

// Reads one tag off the front of text: Read after setting it, Done at the end of the text,
// Stopped when the parse ends anywhere else.
TagStep readOneTag(ZtStr& text, ZaTagList*& tags, ZtStatusChain& status, bool colonForm)
{
    if (text.isNull() || text.length() == 0)
        return TagStep::Done;
    text.stripLeadingSpace();
    if (colonForm) {
        // Stops without an error of its own, so text after the tags can stay in place for the
        // caller.
        if (!beginsWith(text, ':'))
            return TagStep::Stopped;
        text = text.from(1);
    }
    ZtStr name;
    if (!text.readToken(kTagDelimiters, name, status)) {
        status.error("Unable to read tag.");
        return TagStep::Stopped;
    }
    if (beginsWith(name, '"')) {
        status.error(ZtStr("Invalid tag: \"") + name + "\"");
        return TagStep::Stopped;
    }
    // A name at the very end sets no tag; only the form without colons reports it as an error.
    if (isEmptyRest(text)) {
        if (!colonForm)
            status.error(ZtStr("No value exists for tag: \"") + name + "\"");
        return TagStep::Stopped;
    }
    // For ":a :b 1" the parse ends here with ":b 1" left in text and neither tag set. A value that
    // starts with a colon therefore has to be quoted in this form.
    if (colonForm && beginsWith(text, ':'))
        return TagStep::Stopped;   // a name without a value before the next tag
    ZtStr value;
    bool read = beginsWith(text, '"') ? text.readQuoted(value, status)
                                      : text.readToken(kTagDelimiters, value, status);
    if (!read) {
        status.error(ZtStr("Unable to read value for tag \"") + name + "\".");
        return TagStep::Stopped;
    }
    // Set at once, so a later failure does not undo it; ":a 1 :a 2" leaves one tag a with value 2.
    ZaSetTag(tags, name, value);
    return TagStep::Read;
}

void parseTags(ZtStr& text, ZaTagList*& tags, ZtStatusChain& status, bool colonForm)
{
    TagStep step;
    // The body is empty because the condition does the work: each Read has taken a name and a
    // value off text, which moves the loop toward its end.
    while ((step = readOneTag(text, tags, status, colonForm)) == TagStep::Read) {
    }
    // Whatever error is newest when the parse stops, an older one too.
    if (step == TagStep::Stopped && status.lastIsError())
        status.error("Unable to read tag value pair.");
}

}  // namespace

void ZaParseTags(ZtStr& text, ZaTagList*& tags, ZtStatusChain& status)
{
    parseTags(text, tags, status, true);
}

void ZaParseTagPairs(ZtStr& text, ZaTagList*& tags, ZtStatusChain& status)
{
    parseTags(text, tags, status, false);
}

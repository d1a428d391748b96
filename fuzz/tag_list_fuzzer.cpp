// Fuzz target of the two tag parsers. Whatever a parse reads is a list of distinct names
// that do not begin with a quote, and its text form, in either form, parses back to the
// same list without a message and with nothing left over (in the form without colons only
// when no name begins with white space that leading-space removal takes, such as a form
// feed: there the name would lose it).
#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>

#include "ZaTagList.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "fuzz_support.h"

namespace {

std::string textOf(const ZtStr& s)
{
    return std::string(s.chars(), static_cast<size_t>(s.length()));
}

void checkList(const ZaTagList& tags)
{
    std::set<std::string> names;
    for (ZaTagList::ReadRange r(tags); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& p = ZaTagList::pair(r.begin);
        fuzzCheck(!p.name.isNull() && p.name.length() > 0, "an empty tag name");
        fuzzCheck(p.name.chars()[0] != '"', "a tag name that begins with a quote");
        fuzzCheck(!p.value.isNull(), "a parsed tag without a value");
        fuzzCheck(names.insert(textOf(p.name)).second, "two tags of one name");
    }
}

bool namesKeepTheirStart(const ZaTagList& tags)
{
    for (ZaTagList::ReadRange r(tags); r.begin != r.end; r.begin.next()) {
        ZtStr name(ZaTagList::pair(r.begin).name.chars());
        if (name.stripLeadingSpace().length() != ZaTagList::pair(r.begin).name.length())
            return false;
    }
    return true;
}

void parse(ZtStr& text, ZaTagList*& tags, ZtStatusChain& status, bool colonForm)
{
    if (colonForm)
        ZaParseTags(text, tags, status);
    else
        ZaParseTagPairs(text, tags, status);
}

void checkRoundTrip(const ZaTagList& tags, bool colonForm)
{
    const ZtStr written = tags.toString(colonForm);
    ZtStr text = written;
    ZaTagList* again = nullptr;
    ZtStatusChain status;
    parse(text, again, status, colonForm);
    if (status.hasMessages())
        fuzzFail("the text form of a list does not parse cleanly", textOf(written),
                 textOf(status.latest()->message()));
    fuzzCheck(text.isNull() || text.length() == 0, "the text form of a list is not read to its end");
    fuzzCheck(again != nullptr, "the text form of a list parses to no tags");
    if (!(*again == tags))
        fuzzFail("the text form of a list parses to another list", textOf(written),
                 textOf(again->toString(colonForm)));
    delete again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string input = fuzzCString(data, size);
    for (bool colonForm : {true, false}) {
        ZtStr text(input.c_str());
        ZaTagList* tags = nullptr;
        ZtStatusChain status;
        ZtStatusMark mark(status);
        parse(text, tags, status, colonForm);
        fuzzCheck(!ZtGlobalStatus().hasMessages(), "a parser reported to the global chain");
        fuzzCheck(!mark.failed() || status.lastIsError(), "a parser left a warning newest");
        fuzzCheck(text.length() <= static_cast<int>(input.size()), "a parser grew its text");
        if (!tags)
            continue;
        fuzzCheck(tags->count() > 0, "a parser left an empty list");
        checkList(*tags);
        checkRoundTrip(*tags, true);
        if (namesKeepTheirStart(*tags))
            checkRoundTrip(*tags, false);
        delete tags;
    }
    return 0;
}

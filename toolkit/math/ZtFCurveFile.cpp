/*
 * Turns a function-curve record into keyword text and back, and decides beforehand whether a
 * record can survive that trip. Saving checks the path, then the data, then writes header and body
 * through a replacing save; loading checks the header first and goes on to the body only when it
 * passes. Most functions return nothing and report through the global status chain, so callers
 * steer by its newest message, and an error left pending there counts as a failure of the current
 * step. Readers build name and keys apart from the record, while user tags go straight into its
 * tree.
 */
#include "ZtFCurveFile.h"

#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "ZtCompStream.h"
#include "ZtDataFileHeader.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"
#include "ZtTaggedBlockWriter.h"
#include "ZtTokenReader.h"

namespace {

const char kTitle[] = "Orvan Studios FCurve File";
const float kVersion = 1.0f;

bool streamFailed(const std::ostream& out)
{
    return out.fail();   // failed or bad
}

// The TANGENTS block through the keyword-text writer.
void writeTangentBlock(ZtTaggedBlockWriter& writer, const ZtFCurveKeyTangents& tangents)
{
    writer.openBlock("TANGENTS");
    // Tied tangents are written once, directly in the block, from the in side; untied ones need
    // the IN and OUT blocks to tell the sides apart.
    if (tangents.tied) {
        ZtWriteFCurveTangent(writer, tangents.inType, tangents.inValue);
    } else {
        writer.openBlock("IN");
        ZtWriteFCurveTangent(writer, tangents.inType, tangents.inValue);
        writer.closeBlock();
        writer.openBlock("OUT");
        ZtWriteFCurveTangent(writer, tangents.outType, tangents.outValue);
        writer.closeBlock();
    }
    writer.closeBlock();
}

// One KEY block's text; false with the message on the global chain when it fails.
bool readKey(const ZtStr& text, ZtFCurveData::Key& key)
{
    ZtISStream in(text.chars());
    ZtShapedTextScope inShape(in.rdbuf(), text.chars());
    // Starting from a fresh key means that a KEY without TANGENTS ends up with the default
    // tangents, whatever the caller passed in.
    key = ZtFCurveData::Key();
    bool haveTime = false;
    bool haveValue = false;
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isValue, ZtGlobalStatus()))
            return false;
        // A successful call that leaves the stream no longer good marks the end of the block; tag
        // and value of that round are not looked at.
        if (!in.good())
            break;

        // Entries may come in any order, and a repeated one overwrites the earlier. Names other
        // than TIME, VALUE and TANGENTS are passed over without a message.
        if (tag == "TIME" || tag == "VALUE") {
            float number = 0.0f;
            ZtReadFloat(value, &number);
            // The result of the conversion is judged by the newest message on the global chain, so
            // an error already at its head also ends the key here.
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read value for %s.", tag.chars());
                return false;
            }
            if (tag == "TIME") {
                key.time = number;
                haveTime = true;
            } else {
                key.value = number;
                haveValue = true;
            }
        } else if (tag == "TANGENTS") {
            ZtISStream body(value.chars());
            ZtShapedTextScope bodyShape(body.rdbuf(), value.chars());
            ZtReadFCurveTangents(body, key.tangents, 3);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read %s section.", tag.chars());
                return false;
            }
        }
    }
    // Absence can be judged only after the whole block is read, because the order of entries is
    // free. The flags are needed since 0 is a valid time and value.
    if (!haveTime) {
        ZtError("No TIME specified.");
        return false;
    }
    if (!haveValue) {
        ZtError("No VALUE specified.");
        return false;
    }
    return true;
}

void reportUnwritable(const char* what, const ZtStr& text)
{
    ZtError("Unable to write the %s \"%s\" of the function curve: it would not read back unchanged.", what,
            text.isNull() ? "" : text.chars());
}

// The entry writer drops empty lines.
bool holdsEmptyLine(const ZtStr& value)
{
    // Two adjacent line ends betray an empty line: "a\n\nb" is caught, "a\nb" is not.
    return std::string(value.chars(), static_cast<size_t>(value.length())).find("\n\n") != std::string::npos;
}

// A top-level entry line is read on its own, so a brace in its value opens nothing; every
// other rule of an entry line holds.
bool topLevelLineCarries(const ZtStr& value)
{
    if (holdsEmptyLine(value))
        return false;
    std::string text(value.chars(), static_cast<size_t>(value.length()));
    // Only the copy under test is changed: "a{b" is judged as "axb", while the text to be written
    // keeps its brace.
    for (char& c : text)
        if (c == '{')
            c = 'x';
    return ZtLineCarriesValue(ZtStr(text.data(), static_cast<int>(text.size())), ZtValuePlace::EntryLine);
}

// A value line inside a block: the value, and the whole line, whose name could open a block.
bool nestedLineCarries(const ZtStr& name, const ZtStr& value)
{
    // An empty value skips the first test, but the line made of name, colon and blank is still
    // checked. With name "a{" and value "b" the value alone passes for harmless, so the joined
    // "a{: b" has to be judged as well.
    return (value.length() == 0 || ZtLineCarriesValue(value, ZtValuePlace::EntryLine)) && !holdsEmptyLine(value) &&
           ZtLineCarriesValue(name + ": " + value, ZtValuePlace::EntryLine);
}

// Walks the tree depth first and stops at the first tag that would not survive, after reporting it
// by its own name, not its path. Only the direct children of the root count as top level; the
// recursion passes false for everything deeper.
bool tagsCarry(const ZtTaggedBlock& node, bool topLevel)
{
    // Siblings of one name read back as one node when either holds a value.
    std::map<std::string, int> named;
    for (const ZtTaggedBlock& child : node.children())
        ++named[child.name().chars()];
    for (const ZtTaggedBlock& child : node.children()) {
        const ZtStr& value = child.value();
        // Two siblings "a" that both hold blocks pass this test; as soon as one of them holds a
        // value, that one is refused.
        if (!value.isNull() && named[child.name().chars()] > 1) {
            reportUnwritable("tag", child.name());
            return false;
        }
        if (!value.isNull()) {
            // A node with a value must have no children, since an entry is either a line or a
            // block. The line rule then depends on depth, as braces matter only inside blocks.
            const bool carried =
                child.childCount() == 0 && (topLevel ? value.length() == 0 || topLevelLineCarries(value)
                                                     : nestedLineCarries(child.name(), value));
            if (!carried) {
                reportUnwritable("tag", child.name());
                return false;
            }
        }
        if (!tagsCarry(child, false))
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// ZtFCurveData

struct ZtFCurveData::Impl
{
    ZtStr name;
    std::vector<Key> keys;
    ZtTaggedBlock tags;
};

// Each handle allocates a record of its own that no other handle shares, and the destructor frees
// it; impl_ is therefore never null in the other methods.
ZtFCurveData::ZtFCurveData() : impl_(new Impl) {}

ZtFCurveData::ZtFCurveData(const ZtFCurveData& other) : impl_(new Impl(*other.impl_)) {}

ZtFCurveData& ZtFCurveData::operator=(const ZtFCurveData& other)
{
    // Assigns into the existing record instead of replacing it, so references handed out earlier
    // by name(), keys() or tags() still refer to this object's members, now with the new content.
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}

ZtFCurveData::~ZtFCurveData()
{
    delete impl_;
}

const ZtStr& ZtFCurveData::name() const
{
    return impl_->name;
}

void ZtFCurveData::setName(const ZtStr& name)
{
    impl_->name = name;
}

std::vector<ZtFCurveData::Key>& ZtFCurveData::keys()
{
    return impl_->keys;
}

const std::vector<ZtFCurveData::Key>& ZtFCurveData::keys() const
{
    return impl_->keys;
}

void ZtFCurveData::setKeys(const std::vector<Key>& keys)
{
    impl_->keys = keys;
}

void ZtFCurveData::clearKeys()
{
    impl_->keys.clear();
}

ZtTaggedBlock& ZtFCurveData::tags()
{
    return impl_->tags;
}

const ZtTaggedBlock& ZtFCurveData::tags() const
{
    return impl_->tags;
}

void ZtFCurveData::setTag(const ZtStr& path, const ZtStr& value)
{
    impl_->tags.setValue(path, value);
}

void ZtFCurveData::setTagBlock(const ZtStr& path, const ZtTaggedBlock& block)
{
    impl_->tags.setBlock(path, block);
}

const ZtTaggedBlock* ZtFCurveData::findTag(const ZtStr& path) const
{
    const ZtTaggedBlock* node = impl_->tags.find(path);
    // A node that exists but holds nothing is reported as absent, so callers need not tell the two
    // cases apart.
    if (node && node->value().isNull() && node->childCount() == 0)
        return nullptr;
    return node;
}

bool ZtFCurveData::operator==(const ZtFCurveData& other) const
{
    const std::vector<Key>& a = impl_->keys;
    const std::vector<Key>& b = other.impl_->keys;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const ZtFCurveKeyTangents& ta = a[i].tangents;
        const ZtFCurveKeyTangents& tb = b[i].tangents;
        // Floats are compared exactly, without a tolerance, and keys by position: the same keys in
        // another order make the records differ.
        if (a[i].time != b[i].time || a[i].value != b[i].value || ta.tied != tb.tied ||
            ta.inType != tb.inType || ta.outType != tb.outType)
            return false;
        // The types were found equal above, so testing one record's type is enough. Two spline
        // sides with values 0 and 5 still count as equal.
        if (ta.inType == ZtTangentFixed && ta.inValue != tb.inValue)
            return false;
        if (ta.outType == ZtTangentFixed && ta.outValue != tb.outValue)
            return false;
    }
    return impl_->tags == other.impl_->tags;
}

// ---------------------------------------------------------------------------------------
// Writing

void ZtWriteFCurveHeader(std::ostream& out)
{
    ZtWriteDataFileHeader(out, kTitle, kVersion);
}

void ZtWriteFCurveBody(const ZtFCurveData& data, std::ostream& out, unsigned short level)
{
    ZtTaggedBlockWriter writer(out, level);

    // Null means no NAME line at all; an empty but non-null name still gets one.
    if (!data.name().isNull()) {
        // A blank keeps the reader from taking a final backslash for a continuation.
        const ZtStr& name = data.name();
        // The length test must come first, or an empty name would index position -1.
        const bool backslash = name.length() > 0 && name.chars()[name.length() - 1] == '\\';
        // The padded string is a temporary that lives until the call ends, which keeps its chars()
        // pointer valid; storing that pointer for later use would leave it dangling.
        writer.writeEntry("NAME", backslash ? (name + " ").chars() : name.chars());
        if (streamFailed(out))
            return;
    }
    for (const ZtFCurveData::Key& key : data.keys()) {
        writer.openBlock("KEY");
        // These two lines bypass the writer's own entry call, so they must fetch the current
        // indentation themselves to line up inside the KEY block.
        out << writer.indentation() << "TIME: " << key.time << '\n';
        out << writer.indentation() << "VALUE: " << key.value << '\n';
        writeTangentBlock(writer, key.tangents);
        writer.closeBlock();
        if (streamFailed(out))
            return;
    }
    data.tags().write(out, &writer.indentation());   // back at the body's level
}

void ZtWriteFCurveFile(const ZtFCurveData& data, std::ostream& out)
{
    ZtWriteFCurveHeader(out);
    if (streamFailed(out)) {
        ZtError("Unable to write header.");
        return;
    }
    ZtWriteFCurveBody(data, out, 0);
    if (streamFailed(out))
        ZtError("Unable to write fcurve data.");
}

bool ZtCheckFCurveWritable(const ZtFCurveData& data)
{
    const ZtStr& name = data.name();
    // A null name produces no line and so needs no check.
    if (!name.isNull() && !topLevelLineCarries(name)) {
        reportUnwritable("name", name);
        return false;
    }
    // A tag path without a name leaves its value on the tree's root, which is not written.
    if (!data.tags().value().isNull()) {
        reportUnwritable("tag", ZtStr(""));
        return false;
    }
    return tagsCarry(data.tags(), true);
}

void ZtSaveFCurveFile(const ZtFCurveData& data, const char* path)
{
    // An unwritable path returns here without the "Unable to save" message that the later failures
    // add.
    if (!ZtCheckWritable(path))
        return;
    // A pending error fails the save before the file is touched.
    if (ZtLastStatusIsError() || !ZtCheckFCurveWritable(data)) {
        ZtError("Unable to save \"%s\".", path);
        return;
    }
    // The callback must write to the file name it is given, not to path, because the replacing
    // save decides where the new content goes.
    const bool saved = ZtReplaceFile(ZtStr(path), [&data](const char* file) {
        return ZtWriteCheckedFile(file, [&data](std::ostream& out) { ZtWriteFCurveFile(data, out); });
    });
    // ZtWriteFCurveFile returns nothing, so a failure may show in the returned flag or only in the
    // chain; both are looked at.
    if (!saved || ZtLastStatusIsError())
        ZtError("Unable to save \"%s\".", path);
}

// ---------------------------------------------------------------------------------------
// Reading

bool ZtReadFCurveHeader(std::istream& in, ZtStatusChain& status)
{
    ZtReadDataFileHeader(in, kTitle, status, kVersion);
    // Looks at the newest message of the chain passed in, so an error that was there before the
    // call can make a good header count as failed.
    return !status.lastIsError();
}

bool ZtIsFCurveFile(const ZtStr& path, ZtStatusChain& status)
{
    // Takes up the messages of the readability check and is dropped on return, so that the
    // caller's chain hears only from the opening and the header check.
    ZtStatusChain quiet;
    if (!ZtCheckReadable(path.chars(), quiet))
        return false;
    ZtCompIFStream in;
    in.openPlain(path.chars(), status);
    if (!in.is_open())
        return false;
    return ZtReadFCurveHeader(in, status);
}

void ZtReadFCurveBody(ZtFCurveData& data, std::istream& in)
{
    // Name and keys are collected here and handed over only at a clean end, so a failure halfway
    // leaves the record's own untouched.
    ZtStr name;
    std::vector<ZtFCurveData::Key> keys;
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isValue, ZtGlobalStatus()))
            return;
        if (!in.good()) {
            // An error newest at the end, one left before the call included, fails the read:
            // the record keeps its name and keys.
            if (ZtLastStatusIsError())
                return;
            data.setName(name);
            // The swap hands the keys over without copying them, and the record's former keys die
            // with the local vector. A file without NAME likewise resets the name to null.
            data.keys().swap(keys);
            return;
        }

        if (tag == "NAME") {
            name = value;
        } else if (tag == "KEY") {
            ZtFCurveData::Key key;
            if (!readKey(value, key)) {
                // Lands above readKey's own message, so the chain tells both the cause, such as
                // "No TIME specified.", and the section.
                ZtError("Unable to read KEY section.");
                return;
            }
            keys.push_back(key);
        } else if (isValue) {
            if (tag.length() == 0) {
                ZtError("Expecting tag name before ':' character.");
                return;
            }
            // Only a path the tree refuses stops here.
            ZtStatusMark mark;
            // The tag is used as a path into the tree. The mark set just before limits the test
            // below to this call, so an older pending error does not stop the reading at this
            // point.
            data.tags().setValue(tag, value);
            if (mark.failed())
                return;
        } else {
            // The node joins the tree before its content is parsed, so a block that fails below
            // stays there with whatever was read.
            ZtTaggedBlock* node = data.tags().add(tag);
            if (!node)
                return;
            ZtISStream body(value.chars());
            ZtShapedTextScope bodyShape(body.rdbuf(), value.chars());
            node->read(body);
            if (ZtLastStatusIsError()) {
                ZtError(ZtStr("Unable to read value for ") + ZtMessageQuote(tag) + ".");
                return;
            }
        }
    }
}

void ZtReadFCurveFile(ZtFCurveData& data, std::istream& in)
{
    // A failed header ends the reading before data is touched.
    if (ZtReadFCurveHeader(in, ZtGlobalStatus()))
        ZtReadFCurveBody(data, in);
}

void ZtLoadFCurveFile(ZtFCurveData& data, const char* path)
{
    if (!ZtCheckReadable(path))
        return;
    // Compressed by its name's ending, as the save writes it.
    ZtCompIFStream in;
    in.open(path, ZtGlobalStatus());
    if (in.fail()) {
        ZtError("Unable to open \"%s\".", path);
        return;
    }
    ZtReadFCurveFile(data, in);
    in.close();
    // The readers return nothing, so the chain is the only sign of a failed header or body.
    if (ZtLastStatusIsError())
        ZtError("Unable to read \"%s\".", path);
}

/*
 * Turns BVH text into joints and frames and writes them back as text. ZaBVHReader works top down:
 * readDocument dispatches on section words, readJoint recurses through the hierarchy, and
 * readMotion fills the frames, all drawing tokens from one scanner. A step that fails posts a
 * message and returns false, and its callers may add broader messages on the way out, so the
 * newest message is often the most general. Results gather in locals and reach the document in a
 * final step. Writing first checks the numbers, then emits the hierarchy and the motion.
 */
#include "ZaBVHDocument.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ZaTextFileSave.h"
#include "ZtCharClass.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtNumberText.h"
#include "ZtStatus.h"
#include "ZtTextBlock.h"
#include "ZtTokenReader.h"

namespace {

// Indexed by ZaBVHJoint::Channel. readChannels casts an index found here straight to the enum, so
// the order here and there must stay the same.
const char* const kChannelNames[] = {"Xposition", "Yposition", "Zposition", "Xrotation", "Yrotation", "Zrotation"};

// The bytes up to the first zero byte among them, as a string.
ZtStr textOf(const char* text, size_t length)
{
    length = strnlen(text, length);
    if (length <= static_cast<size_t>(INT_MAX))
        return ZtStr(text, static_cast<int>(length));
    // A length beyond int cannot go to the counted constructor. The bytes need not end in a zero,
    // so a std::string copy supplies the terminator that c_str() needs.
    return ZtStr(std::string(text, length).c_str());
}

// The text of a name line: up to its first zero byte, without white space at either end.
ZtStr trimmedName(const char* text, size_t length)
{
    // Cutting at the zero byte comes before the trimming, so that blanks in front of it go too:
    // "ab", a blank, a zero byte and "cd" give "ab".
    size_t last = strnlen(text, length);
    size_t first = 0;
    while (first < last && ZtIsSpaceByte(static_cast<unsigned char>(text[first])))
        ++first;
    // Stopping at first keeps a line of nothing but white space from running backwards; it gives
    // an empty name.
    while (last > first && ZtIsSpaceByte(static_cast<unsigned char>(text[last - 1])))
        --last;
    return textOf(text + first, last - first);
}

void tabs(std::ostream& out, int n)
{
    for (int i = 0; i < n; ++i)
        out << '\t';
}

// Six decimals with tabs between the values and nothing after the last, so the caller ends the
// line.
void writePoint(std::ostream& out, const ZtPoint& p)
{
    ZtWriteFixed(out, 6, p.x);
    out << '\t';
    ZtWriteFixed(out, 6, p.y);
    out << '\t';
    ZtWriteFixed(out, 6, p.z);
}

// Recurses together with ZaBVHJoint::channelCount, which calls back here for the children. A root
// with 6 channels and two leaf children of 3 each counts 6 + 3 + 3 = 12.
int channelsOf(const ZtDArray<ZaBVHJoint>& joints)
{
    int n = 0;
    for (int i = 0; i < joints.count(); ++i)
        n += joints[i].channelCount();
    return n;
}

}  // namespace

const char* ZaBVHChannelName(int channel)
{
    return channel >= 0 && channel < 6 ? kChannelNames[channel] : nullptr;
}

// ---------------------------------------------------------------------------------------
// Joints

int ZaBVHJoint::channelCount() const
{
    return channels.count() + channelsOf(children);
}

bool ZaBVHJoint::hasChannel(Channel channel) const
{
    for (int i = 0; i < channels.count(); ++i)
        if (channels[i] == channel)
            return true;
    return false;
}

// Starts with the name because the caller has already written "ROOT " or "JOINT " on the line. The
// block follows the order readJoint demands: offset, channels, then children or an end site.
void ZaBVHJoint::write(std::ostream& out, int depth) const
{
    out << (name.isNull() ? "" : name.chars()) << "\n";
    tabs(out, depth);
    out << "{\n";
    tabs(out, depth + 1);
    out << "OFFSET\t";
    writePoint(out, offset);
    out << "\n";
    tabs(out, depth + 1);
    // Written even for a joint without channels, as "CHANNELS 0", because readChannels insists on
    // the keyword.
    out << "CHANNELS " << channels.count();
    for (int i = 0; i < channels.count(); ++i) {
        const char* n = ZaBVHChannelName(channels[i]);
        out << ' ' << (n ? n : "");
    }
    out << "\n";
    if (children.count() > 0) {
        for (int i = 0; i < children.count(); ++i) {
            tabs(out, depth + 1);
            out << "JOINT ";
            // The same depth as the tabs before "JOINT", so the child's braces line up under that
            // word.
            children[i].write(out, depth + 1);
        }
    } else if (endSite) {
        tabs(out, depth + 1);
        out << "End Site\n";
        tabs(out, depth + 1);
        out << "{\n";
        tabs(out, depth + 2);
        out << "OFFSET\t";
        writePoint(out, *endSite);
        out << "\n";
        tabs(out, depth + 1);
        out << "}\n";
    }
    tabs(out, depth);
    out << "}\n";
}

// ---------------------------------------------------------------------------------------
// Reading primitives

void ZaBVHReader::reportEnd()
{
    atEnd_ = true;
    // The flag is false only while readDocument waits for the next section word. An input that
    // stops there ends quietly; one that stops inside a section is an error. atEnd_ is set in both
    // cases.
    if (endIsError_)
        ZtError("Unexpected end of file.");
}

bool ZaBVHReader::tokenMissing()
{
    // A failed read is told apart from the end and leaves atEnd_ alone, which is how readDocument
    // knows not to accept the input as complete. The result is false in either case, so callers
    // can return it directly.
    if (in_.bad())
        ZtError("Error reading file.");
    else
        reportEnd();
    return false;
}

bool ZaBVHReader::readWord(ZtStr& word, const char* format, const char* argument)
{
    ZtScanToken token;
    if (scan_.word(token)) {
        word = textOf(token.first, token.size());
        return true;
    }
    tokenMissing();
    // The quiet end between sections adds no message here unless an error is already newest. If
    // the input ends where OFFSET is due, the chain gets "Unexpected end of file." and then the
    // message naming "OFFSET".
    if (format && ZtLastStatusIsError())
        ZtError(ZtStr().format(format, argument ? argument : ""));
    return false;
}

// The word is consumed even when it does not match, so a caller cannot go on to try another
// keyword. The comparison is exact, case included.
bool ZaBVHReader::expectKeyword(const char* keyword)
{
    ZtStr word;
    if (!readWord(word, "Expecting \"%s\" keyword.", keyword))
        return false;
    // A word read is never null.
    if (std::strcmp(word.chars(), keyword) != 0) {
        ZtError("Unexpected keyword \"%s\".  Expecting \"%s\".", word.chars(), keyword ? keyword : "");
        return false;
    }
    return true;
}

// Handles both layouts of a joint's opening. "Hips {" stops at the brace and gives "Hips" with
// *braceSeen true; "Hips" with the brace on the next line stops at the line break, and readJoint
// then reads the brace as a word.
bool ZaBVHReader::readLine(ZtStr& line, bool* braceSeen)
{
    *braceSeen = false;
    ZtScanToken token;
    if (!scan_.line("\n\r{", token))
        return tokenMissing();
    *braceSeen = token.stop == '{';
    line = trimmedName(token.first, token.size());
    return true;
}

template <typename T>
bool ZaBVHReader::readNumber(T& number, const char* failed)
{
    switch (scan_.number(&number)) {
    case ZtStreamScanner::Read:
        return true;
    case ZtStreamScanner::Bad:
        ZtError("%s", failed);
        return false;
    case ZtStreamScanner::NoInput:
        break;
    }
    // At the end of the input two messages go out, the general one from reportEnd and then the one
    // for this number, unless the end is allowed here.
    const bool report = endIsError_;
    reportEnd();
    if (report)
        ZtError("%s", failed);
    return false;
}

bool ZaBVHReader::readFloat(float* value)
{
    // Read as a double so that the range can be tested before narrowing. 1e39 is a valid double
    // but lies above the largest float, about 3.4e38, and is refused.
    double d = 0.0;
    if (!readNumber(d, "Unable to read floating point value."))
        return false;
    // A number beyond the float range could not be stored, nor written and read again.
    if (!ZtFitsFloat(d)) {
        ZtError("Unable to read floating point value.");
        return false;
    }
    *value = static_cast<float>(d);
    return true;
}

bool ZaBVHReader::readEmptyFrameLine()
{
    switch (scan_.lineEnd()) {
    case ZtStreamScanner::Taken:
        return true;
    case ZtStreamScanner::AtEnd:
        return tokenMissing();
    // Something other than a line break comes next. No message is posted here; readMotion reports
    // the failure with the frame's number.
    case ZtStreamScanner::Other:
        break;
    }
    return false;
}

bool ZaBVHReader::readInt(int* value)
{
    int n = 0;
    if (!readNumber(n, "Unable to read integer value."))
        return false;
    *value = n;
    return true;
}

// All three numbers are read before offset is assigned, so a failure at the third leaves the
// caller's point as it was.
bool ZaBVHReader::readOffset(ZtPoint& offset)
{
    if (!expectKeyword("OFFSET"))
        return false;
    float v[3];
    for (float& x : v)
        if (!readFloat(&x))
            return false;
    offset = ZtPoint(v[0], v[1], v[2]);
    return true;
}

// Entered after readJoint has consumed "End" and "Site". The block must hold exactly one OFFSET
// between its braces; unlike in a joint, no other words are skipped.
bool ZaBVHReader::readEndSite(ZtPoint& offset)
{
    if (!expectKeyword("{"))
        return false;
    ZtPoint point;
    if (!readOffset(point)) {
        ZtError("Unable to read offset section.");
        return false;
    }
    if (!expectKeyword("}"))
        return false;
    offset = point;
    return true;
}

bool ZaBVHReader::readChannels(ZtDArray<ZaBVHJoint::Channel>& channels)
{
    if (!expectKeyword("CHANNELS"))
        return false;
    int n = 0;
    if (!readInt(&n))
        return false;
    // Tested before the resize, so that a wild count in the input never sets the size of the
    // array.
    if (n < 0 || n > MaxChannels) {
        ZtError("Invalid channel count %d.", n);
        return false;
    }
    ZtDArray<ZaBVHJoint::Channel> read;
    read.resize(n);
    for (int i = 0; i < n; ++i) {
        ZtStr word;
        if (!readWord(word, "Expecting channel value."))
            return false;
        int found = -1;
        // Names must match exactly, case included. A name listed twice is kept twice, and each
        // entry takes its own value in a frame.
        for (int k = 0; k < 6; ++k)
            if (word == kChannelNames[k])
                found = k;
        if (found < 0) {
            ZtError("Invalid value \"%s\" for channel.", word.chars());
            return false;
        }
        read[i] = static_cast<ZaBVHJoint::Channel>(found);
    }
    channels = read;
    return true;
}

// Entered with ROOT or JOINT already consumed, and reads through the closing brace. The joint is
// built in a local and assigned at the very end, so the early returns need no clean-up.
bool ZaBVHReader::readJoint(ZaBVHJoint& joint, bool isRoot, int depth)
{
    ZaBVHJoint read;
    bool brace = false;
    if (!readLine(read.name, &brace))
        return false;
    // Bounds the recursion, and with it the stack a nested input can use. With the root at depth
    // 1, level 256 is accepted and level 257 refused. The test follows the name line so that the
    // message can name the joint.
    if (depth > ZaBVHJoint::MaxDepth) {
        ZtError("Joint \"%s\" is nested too deeply (more than %d levels).", read.name.chars(),
                int(ZaBVHJoint::MaxDepth));
        return false;
    }
    if (!brace && !expectKeyword("{"))
        return false;
    if (!readOffset(read.offset)) {
        ZtError("Unable to read offset section.");
        return false;
    }
    if (!readChannels(read.channels)) {
        ZtError("Unable to read channels section.");
        return false;
    }
    for (;;) {
        ZtStr word;
        if (!readWord(word))
            return false;
        if (word == "}")
            break;
        // Inside a joint, ROOT opens a child just as JOINT does.
        if (word == "JOINT" || word == "ROOT") {
            // Children and an end site exclude each other in either order. This test catches an
            // end site followed by a child; the one under "End" catches the reverse.
            if (read.endSite) {
                ZtError("%s \"%s\" has both child joints and an end site.", isRoot ? "Root" : "Joint",
                        read.name.chars());
                return false;
            }
            ZaBVHJoint child;
            if (!readJoint(child, false, depth + 1)) {
                ZtError("Unable to read joint section.");
                return false;
            }
            read.children.append(child);
        } else if (word == "End") {
            if (read.endSite) {
                ZtError("Mutliple end sites specified for %s \"%s\".", isRoot ? "root" : "joint", read.name.chars());
                return false;
            }
            if (read.children.count() > 0) {
                ZtError("%s \"%s\" has both child joints and an end site.", isRoot ? "Root" : "Joint",
                        read.name.chars());
                return false;
            }
            ZtStr site;
            if (!readWord(site))
                return false;
            if (site != "Site") {
                ZtError("Unexpected keyword \"%s %s\".", "End", site.chars());
                return false;
            }
            ZtPoint point;
            if (!readEndSite(point)) {
                ZtError("Unable to read end site section.");
                return false;
            }
            read.endSite = point;
        }
        // other words are skipped
    }
    // Reached only through the closing brace, the one way out of the loop that is not an error.
    joint = read;
    return true;
}

bool ZaBVHReader::readMotion(int channelCount, float& frameTime, ZaBVHFrames& frames)
{
    if (!expectKeyword("Frames:"))
        return false;
    int count = 0;
    if (!readInt(&count))
        return false;
    // Only the upper bound is refused. A negative count passes here and is taken as zero frames
    // further down.
    if (count > MaxFrames) {
        ZtError("Invalid frame count %d.", count);
        return false;
    }
    // Words split at white space, so the keyword arrives as two. Any spacing between them is
    // accepted, but "Time:0.1" without a blank would be one word and is refused.
    ZtStr frameWord, timeWord;
    if (!readWord(frameWord, "Expecting \"Frame Time:\" keyword."))
        return false;
    if (frameWord != "Frame") {
        ZtError("Expecting \"Frame Time:\" keyword.");
        return false;
    }
    if (!readWord(timeWord, "Expecting \"Frame Time:\" keyword."))
        return false;
    if (timeWord != "Time:") {
        ZtError("Expecting \"Frame Time:\" keyword.");
        return false;
    }
    float time = 0.0f;
    if (!readFloat(&time))
        return false;

    // Each frame's values go straight into its own array. The frame array grows by doubling
    // up to the stated count, so that its size follows the frames the input really holds.
    const int frameCount = count > 0 ? count : 0;
    if (channelCount == 0) {
        // A frame without values is its line (the first one the line of the frame time),
        // so that the frames a file holds never outnumber its lines; only counted.
        for (int f = 0; f < frameCount; ++f) {
            if (!readEmptyFrameLine()) {
                ZtError("Unable to read frame %d.", f + 1);
                return false;
            }
        }
        // Set only after every stated line has been found, so a short input leaves the caller's
        // values untouched.
        frameTime = time;
        frames.setEmpty(frameCount);
        return true;
    }
    ZtDArray<ZaBVHFrame> read;
    for (int f = 0; f < frameCount; ++f) {
        // For 5000 frames the sizes are 1024, 2048, 4096 and 5000. Past half the count the next
        // size is the count itself, so doubling never overshoots and the array ends at exactly
        // frameCount entries.
        if (f == read.count())
            read.resize(f == 0 ? std::min(1024, frameCount) : f > frameCount / 2 ? frameCount : 2 * f);
        // Taken after the resize, which may move the frames; a reference from before it could
        // dangle.
        ZtDArray<float>& values = read[f].values;
        values.resizeStorage(channelCount);
        float* value = values.items();
        // readFloat skips white space, line breaks included, so here a frame is a number of values
        // and not a line. With 6 channels, two lines of three values make one frame.
        for (int i = 0; i < channelCount; ++i) {
            if (!readFloat(value + i)) {
                ZtError("Unable to read frame %d.", f + 1);
                return false;
            }
        }
    }
    frameTime = time;
    // Hands the storage over by swapping, so a long motion is not copied.
    frames.take(read);
    return true;
}

// A different word gives false without a message of its own, which leaves the reporting to the
// caller.
bool ZaBVHReader::readHierarchyKeyword()
{
    ZtStr word;
    if (!readWord(word) || word != "HIERARCHY")
        return false;
    return true;
}

bool ZaBVHReader::readDocument(ZaBVHDocument& doc)
{
    // Until the first word is in, an end is an error, so an empty input is reported as not being a
    // BVH file.
    endIsError_ = true;
    ZtStr word;
    if (!readWord(word) || word != "HIERARCHY") {
        ZtError("Expecting \"HIERARCHY\" keyword.");
        ZtError("Not a valid BVH file.");
        return false;
    }
    ZtDArray<ZaBVHJoint> roots;
    ZaBVHFrames frames;
    float frameTime = 0.0f;
    for (;;) {
        // Only here, between sections, may the input end. The flag goes back to true as soon as
        // the word is read or missed, so every section body treats an end as an error.
        endIsError_ = false;
        if (!readWord(word)) {
            endIsError_ = true;
            // An error newest at the end, left there before or by a read, keeps the document.
            if (!atEnd_ || ZtLastStatusIsError())
                return false;
            break;
        }
        endIsError_ = true;
        // At the top level JOINT opens a root as well. Depth starts at 1 here.
        if (word == "ROOT" || word == "JOINT") {
            ZaBVHJoint joint;
            if (!readJoint(joint, true, 1)) {
                ZtError("Unable to read ROOT section.");
                return false;
            }
            roots.append(joint);
        } else if (word == "MOTION") {
            if (frames.count() > 0) {
                ZtError("MOTION specified more than once.");
                return false;
            }
            // The number of values per frame comes from the roots read up to this point.
            if (!readMotion(channelsOf(roots), frameTime, frames))
                return false;
        } else {
            ZtError("Unexpected keyword \"%s\".", word.chars());
            return false;
        }
    }
    // The first change to the document; each failure above has already returned. The swap leaves
    // the old frames in the local, which frees them on return.
    doc.roots = roots;
    doc.frameTime = frameTime;
    doc.frames.swap(frames);
    return true;
}

// ---------------------------------------------------------------------------------------
// Frames

const ZaBVHFrame& ZaBVHFrames::emptyFrame()
{
    // One shared object with static lifetime, so the reference that the const operator[] returns
    // for a frame not stored stays valid after the call.
    static const ZaBVHFrame empty;
    return empty;
}

void ZaBVHFrames::store()
{
    // Makes every counted frame real, keeping stored_.count() at or below count_. The non-const
    // operator[] comes through here, so a single write access stores all the frames.
    if (stored_.count() < count_)
        stored_.resize(count_);
}

void ZaBVHFrames::resize(int n)
{
    if (n < 0)
        n = 0;
    // Growing changes the count alone. With 3 stored of 5, resize(4) leaves the 3 stored and one
    // implied, while resize(2) cuts the stored ones to 2.
    if (n < stored_.count())
        stored_.resize(n);
    count_ = n;
}

void ZaBVHFrames::append(const ZaBVHFrame& frame)
{
    if (frame.values.count() == 0) {
        ++count_;
        return;
    }
    // The implied frames must become real first, or the new one would land too early. With 2
    // stored of 5, store() makes 5 and the frame goes in at index 5.
    store();
    stored_.append(frame);
    ++count_;
}

void ZaBVHFrames::setEmpty(int n)
{
    stored_.resize(0);
    count_ = n > 0 ? n : 0;
}

// The count is taken from the storage, so frames held only as a count before the call are gone.
void ZaBVHFrames::take(ZtDArray<ZaBVHFrame>& frames)
{
    stored_.swap(frames);
    count_ = stored_.count();
}

void ZaBVHFrames::swap(ZaBVHFrames& other)
{
    stored_.swap(other.stored_);
    std::swap(count_, other.count_);
}

// ---------------------------------------------------------------------------------------
// Document

int ZaBVHDocument::channelCount() const
{
    return channelsOf(roots);
}

void ZaBVHDocument::read(std::istream& in)
{
    // The reader's result is dropped: success or failure shows on the status chain, which is where
    // readFile looks.
    ZaBVHReader reader(in);
    reader.readDocument(*this);
}

void ZaBVHDocument::readFile(const char* path)
{
    const char* shown = path ? path : "";
    ZtStatusMark mark;
    ZtCompIFStream in;
    in.open(shown, ZtGlobalStatus());
    if (in.wasRefused())
        return;
    if (in.fail() || mark.failed()) {
        ZtError("Unable to open file \"%s\".", shown);
        return;
    }
    read(in);
    in.close();
    // read() returns nothing, so the newest message decides whether the path is reported too. The
    // test comes after close() and so covers messages from closing as well.
    if (ZtLastStatusIsError())
        ZtError("Unable to read file \"%s\".", shown);
}

// Both branches must produce the same text, so a change to one belongs in the other. The line
// break comes before each frame and one more ends the section. Two frames without values thus give
// three breaks after the frame time, of which readEmptyFrameLine takes the first two.
void ZaBVHDocument::writeMotion(std::ostream& out) const
{
    if (ZtHasDefaultFormat(out)) {
        // What the stream writes below, built in blocks.
        ZtTextBlock text(out);
        text.add("MOTION\nFrames: ");
        text.addInteger(frames.count());
        text.add("\nFrame Time: ");
        text.addFixed(frameTime, 6);
        for (int f = 0; f < frames.count(); ++f) {
            text.add('\n');
            const ZtDArray<float>& v = frames[f].values;
            for (int i = 0; i < v.count(); ++i) {
                if (i > 0)
                    text.add('\t');
                text.addFixed(v[i], 6);
            }
        }
        text.add('\n');
        return;
    }
    out << "MOTION\n";
    out << "Frames: " << frames.count() << "\n";
    out << "Frame Time: ";
    ZtWriteFixed(out, 6, frameTime);
    for (int f = 0; f < frames.count(); ++f) {
        out << "\n";
        const ZtDArray<float>& v = frames[f].values;
        for (int i = 0; i < v.count(); ++i) {
            if (i > 0)
                out << '\t';
            ZtWriteFixed(out, 6, v[i]);
        }
    }
    out << "\n";
}

namespace {

bool isFinitePoint(const ZtPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The first joint (depth first) whose offset or end site the reader could not take back.
const ZaBVHJoint* jointWithInfiniteNumber(const ZtDArray<ZaBVHJoint>& roots)
{
    // An explicit stack replaces recursion. Roots and children are pushed last to first, so they
    // are popped in document order and the joint reported is the first one a reader of the file
    // would meet.
    std::vector<const ZaBVHJoint*> stack;
    for (int i = roots.count() - 1; i >= 0; --i)
        stack.push_back(&roots[i]);
    while (!stack.empty()) {
        const ZaBVHJoint* joint = stack.back();
        stack.pop_back();
        if (!isFinitePoint(joint->offset) || (joint->endSite && !isFinitePoint(*joint->endSite)))
            return joint;
        for (int i = joint->children.count() - 1; i >= 0; --i)
            stack.push_back(&joint->children[i]);
    }
    return nullptr;
}

}  // namespace

void ZaBVHDocument::write(std::ostream& out) const
{
    // The reader takes no "inf" or "nan": refuse before writing anything.
    if (const ZaBVHJoint* joint = jointWithInfiniteNumber(roots)) {
        ZtError("Unable to write joint \"" + joint->name + "\": its offset is not a finite number.");
        return;
    }
    if (!std::isfinite(frameTime)) {
        ZtError("Unable to write motion section: the frame time is not a finite number.");
        return;
    }
    // In this const method the indexing stores nothing, and frames held only as a count have no
    // values to test. The message counts from one: index 0 of frame index 2 is reported as value 1
    // of frame 3.
    for (int f = 0; f < frames.count(); ++f)
        for (int i = 0; i < frames[f].values.count(); ++i)
            if (!std::isfinite(frames[f].values[i])) {
                ZtError("Unable to write motion section: value %d of frame %d is not a finite number.", i + 1, f + 1);
                return;
            }
    out << "HIERARCHY\n";
    for (int i = 0; i < roots.count(); ++i) {
        out << "ROOT ";
        roots[i].write(out, 0);
        // Writing a joint returns nothing, so the newest message on the chain is what stops the
        // output here.
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write hierarchy section.");
            return;
        }
    }
    writeMotion(out);
    if (ZtLastStatusIsError())
        ZtError("Unable to write motion section.");
}

void ZaBVHDocument::writeFile(const char* path) const
{
    // The callback runs the whole of write(), finiteness tests included, so a refusal such as a
    // NaN offset is on the chain when the save judges the result.
    ZaSaveTextFile(path, "Unable to open file \"%s\".", "Unable to write file \"%s\".",
                   [&](std::ostream& out) { write(out); });
}

bool ZaIsBVHFile(const char* path)
{
    if (!path)
        return false;
    // The open gets a chain of its own, so a file that cannot be opened gives false without
    // touching the global chain.
    ZtStatusChain quiet;
    ZtCompIFStream in;
    in.open(path, quiet);
    if (in.fail() || quiet.lastIsError())
        return false;
    std::string word;
    // Only the first word is looked at, after any leading white space. True says nothing about
    // whether the rest of the file can be read.
    const bool is = static_cast<bool>(in >> word) && word == "HIERARCHY";
    in.close();
    return is;
}

/*
 * Writes and reads the tangent entries of curve keys as indented keyword text, for single floats
 * and for 3-vectors. On the way out a line is put together in a fixed buffer and handed to the
 * stream in one call; where that is impossible the same text goes out through the stream's own
 * operators. On the way in a loop takes one tagged entry after another and runs itself again on
 * the body of an IN or OUT block, the side number telling which fields to fill. The function-curve
 * reader is a separate loop that treats tied keys differently and reports to the global status
 * chain.
 */
#include "ZtKeyTangents.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "ZtFatal.h"
#include "ZtNumberText.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"
#include "ZtTaggedBlockWriter.h"
#include "ZtTextBlock.h"
#include "ZtTokenReader.h"

namespace {


// The keyword's type, or 0; compared exactly, in the order of the file format.
int typeOfKeyword(const ZtStr& keyword)
{
    if (keyword == "spline")
        return ZtTangentSpline;
    if (keyword == "flat")
        return ZtTangentFlat;
    if (keyword == "fixed")
        return ZtTangentFixed;
    if (keyword == "linear")
        return ZtTangentLinear;
    return 0;
}

void writeValue(std::ostream& out, const float& value)
{
    out << value;
}

void writeValue(std::ostream& out, const ZtPoint& value)
{
    out << value.x << ' ' << value.y << ' ' << value.z;
}

// A line built in a local buffer: the indent's bytes, then the pieces; written with one
// call. Only for a stream that pads nothing; a line that does not fit is not written.
class Line
{
public:
    // A pending field width would make the stream operators pad the next item, which a buffer
    // written in one go does not imitate. Such a stream, like a null indent, is turned down here
    // and the caller falls back to the operators.
    Line(std::ostream& out, const ZtStr& indent) : out_(out), used_(0), ok_(out.width() == 0 && !indent.isNull())
    {
        if (ok_)
            add(indent.chars(), static_cast<size_t>(indent.length()));
    }
    void add(const char* text, size_t n)
    {
        // used_ stays at or below 512, so the subtraction cannot wrap. One piece that does not fit
        // spoils the whole line, or a shorter piece could slip in behind the gap. With an indent
        // of 499 blanks, "TYPE: spline" and its newline (13 bytes) just fill the buffer; with 500
        // the newline no longer fits.
        if (!ok_ || n > sizeof text_ - used_) {
            ok_ = false;
            return;
        }
        std::memcpy(text_ + used_, text, n);
        used_ += n;
    }
    void add(const char* text) { add(text, std::strlen(text)); }
    // The value as out << value writes it, while the stream is in its default format.
    void addValue(float value)
    {
        char text[ZtGeneralTextRoom];
        // A line already given up skips the conversion, and its -1 takes the same path as a
        // negative result from ZtStreamDoubleText.
        const int n = ok_ ? ZtStreamDoubleText(out_, static_cast<double>(value), text) : -1;
        if (n < 0)
            ok_ = false;
        else
            add(text, static_cast<size_t>(n));
    }
    void addValue(const ZtPoint& value)
    {
        addValue(value.x);
        add(" ", 1);
        addValue(value.y);
        add(" ", 1);
        addValue(value.z);
    }
    // Writes the line; false (nothing written) when it could not be built.
    bool write()
    {
        if (ok_)
            ZtPutText(out_, text_, used_);
        return ok_;
    }

private:
    std::ostream& out_;
    char text_[512];
    size_t used_;
    bool ok_;
};

void writeIndentedText(std::ostream& out, const ZtStr& indent, const char* text)
{
    Line line(out, indent);
    line.add(text);
    if (!line.write())
        out << indent << text;
}

// A type without a keyword ends the call before any output, so in a split key such a side comes
// out as an IN or OUT block with nothing in it.
template <class T>
void writeTangent(std::ostream& out, int type, const T& value, const ZtStr& indent)
{
    const char* keyword = ZtTangentTypeKeyword(type);
    if (!keyword)
        return;
    Line typeLine(out, indent);
    // The count beside a literal has to match its length, since add() copies that many bytes
    // without looking for the terminator.
    typeLine.add("TYPE: ", 6);
    typeLine.add(keyword);
    typeLine.add("\n", 1);
    // Nothing has reached the stream when write() returns false, so the fallback can start again
    // from the indent. Both branches must spell the same text; a change to one belongs in the
    // other.
    if (!typeLine.write())
        out << indent << "TYPE: " << keyword << '\n';
    if (type == ZtTangentFixed) {
        Line valueLine(out, indent);
        valueLine.add("VALUE: ", 7);
        valueLine.addValue(value);
        valueLine.add("\n", 1);
        if (valueLine.write())
            return;
        // Reached only when the buffered line failed. writeValue puts the same single blanks
        // between x, y and z as addValue does.
        out << indent << "VALUE: ";
        writeValue(out, value);
        out << '\n';
    }
}

// Two blanks are added per level: with the block at column 0, IN and OUT stand at column 2 and
// their TYPE lines at column 4. A tied key writes its in side directly at column 2, and its out
// fields are not looked at.
template <class T>
void writeTangents(std::ostream& out, const ZtFCurveKeyTangentsT<T>& tangents, ZtStr& indent)
{
    writeIndentedText(out, indent, "TANGENTS {\n");
    indent.append("  ");
    if (tangents.tied) {
        writeTangent(out, tangents.inType, tangents.inValue, indent);
    } else {
        writeIndentedText(out, indent, "IN {\n");
        indent.append("  ");
        writeTangent(out, tangents.inType, tangents.inValue, indent);
        // The blanks were added at the end and are taken off the front, which gives the former
        // indent back as long as it consists of blanks.
        indent.remove(0, 2);
        writeIndentedText(out, indent, "}\n");
        writeIndentedText(out, indent, "OUT {\n");
        indent.append("  ");
        writeTangent(out, tangents.outType, tangents.outValue, indent);
        indent.remove(0, 2);
        writeIndentedText(out, indent, "}\n");
    }
    indent.remove(0, 2);
    writeIndentedText(out, indent, "}\n");
}

bool readValue(ZtStr& text, float& value, ZtStatusChain& status)
{
    return ZtReadFloat(text, &value, status);
}

bool readValue(ZtStr& text, ZtPoint& value, ZtStatusChain& status)
{
    value = ZtPoint();
    return ZtReadPoint(text, value, status);
}

// Applies entries in the order they come, so a later entry for the same field wins. Tags it does
// not know are passed over without a message.
template <class T>
void readTangents(std::istream& in, ZtKeyTangentsT<T>& tangents, int side, ZtStatusChain& status)
{
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isValue, status))
            return;
        // An entry after which the stream is no longer good is dropped, not applied.
        if (!in.good())
            return;

        if (tag == "TYPE") {
            if (side == 0)
                ZtFatal("ZtReadKeyTangents(): side 0 is no side.");
            int type = typeOfKeyword(value);
            if (type == 0) {
                status.error("Unexpected value of %s for %s.", value.chars(), tag.chars());
                return;
            }
            if (side == 3) {
                // A TYPE at the block's own level ties the key again, even after an IN or OUT
                // block has untied it. A VALUE at this level leaves the flag alone.
                tangents.tiedType = type;
                tangents.tied = true;
            } else if (side == 1) {
                tangents.tied = false;
                tangents.inType = type;
            } else if (side == 2) {
                tangents.tied = false;
                tangents.outType = type;
            }
        } else if (tag == "VALUE") {
            if (side == 0)
                ZtFatal("ZtReadKeyTangents(): side 0 is no side.");
            T number = T();
            readValue(value, number, status);
            // The chain's newest message decides, not the result of readValue. The number goes
            // into the record only after this test, so a failed read leaves the old value
            // standing.
            if (status.lastIsError()) {
                status.error("Unable to read value for %s.", tag.chars());
                return;
            }
            if (side == 3) {
                tangents.tiedValue = number;
            } else if (side == 1) {
                tangents.tied = false;
                tangents.inValue = number;
            } else if (side == 2) {
                tangents.tied = false;
                tangents.outValue = number;
            }
        } else if (side == 3 && (tag == "IN" || tag == "OUT")) {
            ZtISStream body(value.chars());
            ZtShapedTextScope bodyShape(body.rdbuf(), value.chars());
            // Side 1 or 2 fails the test for side 3 above, so an IN or OUT inside the body is
            // passed over and the recursion goes one level deep.
            readTangents(body, tangents, tag == "IN" ? 1 : 2, status);
            if (status.lastIsError()) {
                // Adds the outer place to the inner message: a bad keyword in an IN body gives
                // first "Unexpected value of ... for TYPE." and then "Unable to read IN section."
                status.error("Unable to read %s section.", tag.chars());
                return;
            }
        }
    }
}

} // namespace

const char* ZtTangentTypeKeyword(int type)
{
    // The reverse of typeOfKeyword. A keyword changed in one of the two must be changed in the
    // other, or written blocks can no longer be read back.
    switch (type) {
    case ZtTangentSpline:
        return "spline";
    case ZtTangentFixed:
        return "fixed";
    case ZtTangentFlat:
        return "flat";
    case ZtTangentLinear:
        return "linear";
    default:
        return nullptr;
    }
}

void ZtWriteKeyTangent(std::ostream& out, int type, const float& value, ZtStr& indent)
{
    writeTangent(out, type, value, indent);
}

void ZtWriteKeyTangent(std::ostream& out, int type, const ZtPoint& value, ZtStr& indent)
{
    writeTangent(out, type, value, indent);
}

void ZtWriteKeyTangents(std::ostream& out, const ZtFCurveKeyTangents& tangents, ZtStr& indent)
{
    writeTangents(out, tangents, indent);
}

void ZtWriteKeyTangents(std::ostream& out, const ZtFCurveVectorKeyTangents& tangents,
                        ZtStr& indent)
{
    writeTangents(out, tangents, indent);
}

void ZtReadKeyTangents(std::istream& in, ZtKeyTangents& tangents, int side,
                       ZtStatusChain& status)
{
    readTangents(in, tangents, side, status);
}

void ZtReadKeyTangents(std::istream& in, ZtVectorKeyTangents& tangents, int side,
                       ZtStatusChain& status)
{
    readTangents(in, tangents, side, status);
}

void ZtWriteFCurveTangent(ZtTaggedBlockWriter& writer, int type, float value)
{
    if (type == 0)
        ZtFatal("ZtWriteFCurveTangent(): tangent type 0 is no type.");
    const char* keyword = ZtTangentTypeKeyword(type);
    if (!keyword)
        return;
    writer.writeEntry("TYPE", keyword);
    // The value line bypasses writeEntry and goes to the writer's stream, so the number takes that
    // stream's current format; the indentation has to be put in by hand.
    if (type == ZtTangentFixed)
        writer.stream() << writer.indentation() << "VALUE" << ": " << value << '\n';
}

// Differs from readTangents in the record it fills: there are no tied fields, so an entry at side
// 3 is copied to both sides. The tied flag is left as found there, which makes the caller's preset
// count.
void ZtReadFCurveTangents(std::istream& in, ZtFCurveKeyTangents& tangents, int side)
{
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isValue, ZtGlobalStatus()))
            return;
        if (!in.good())
            return;

        if (tag == "TYPE") {
            if (side == 0)
                ZtFatal("ZtReadFCurveTangents(): side 0 is no side.");
            int type = typeOfKeyword(value);
            if (type == 0) {
                ZtError("Unexpected value of %s for %s.", value.chars(), tag.chars());
                return;
            }
            if (side == 3) {
                tangents.inType = type;
                tangents.outType = type;
            } else if (side == 1) {
                tangents.tied = false;
                tangents.inType = type;
            } else if (side == 2) {
                tangents.tied = false;
                tangents.outType = type;
            }
        } else if (tag == "VALUE") {
            if (side == 0)
                ZtFatal("ZtReadFCurveTangents(): side 0 is no side.");
            float number = 0.0f;
            ZtReadFloat(value, &number);
            // As in readTangents the newest message decides, here that of the global chain, and
            // the record is changed only after the test.
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read value for %s.", tag.chars());
                return;
            }
            if (side == 3) {
                tangents.inValue = number;
                tangents.outValue = number;
            } else if (side == 1) {
                tangents.tied = false;
                tangents.inValue = number;
            } else if (side == 2) {
                tangents.tied = false;
                tangents.outValue = number;
            }
        } else if (side == 3 && (tag == "IN" || tag == "OUT")) {
            ZtISStream body(value.chars());
            ZtShapedTextScope bodyShape(body.rdbuf(), value.chars());
            ZtReadFCurveTangents(body, tangents, tag == "IN" ? 1 : 2);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read %s section.", tag.chars());
                return;
            }
        }
    }
}

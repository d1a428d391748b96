// Differential fuzz target of the HTR reader's two ways with a frame line and the motion
// writer's two paths. Each line of the input (its carriage return and trailing white space
// removed, as the reader hands it on) that the plain-decimal path takes must read through
// the token readers without a message to the same frame number and the same bits of every
// value; the frames read are then written through both writer paths, which must agree.
#include <stddef.h>
#include <stdint.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>

#include "ZaHTRDocument.h"
#include "ZaHTRFrameLine.h"
#include "ZtCharClass.h"
#include "ZtStatus.h"
#include "fuzz_support.h"
#include "stream_buffers.h"

namespace {

std::string bitsOf(const ZaHTRFrame& frame)
{
    const float values[7] = {frame.tx, frame.ty, frame.tz, frame.rx, frame.ry, frame.rz, frame.sf};
    std::string text = std::to_string(frame.frame);
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        text += ' ' + std::to_string(bits);
    }
    return text;
}

// The line as the reader's section scan leaves it.
std::string trimmed(std::string line)
{
    while (!line.empty() && ZtIsLocaleSpace(line.back()))
        line.pop_back();
    return line;
}

void checkLine(const std::string& line, ZaHTRSegMotion& motion)
{
    ZaHTRFrame plain;
    if (!ZaHTRReadPlainFrameLine(line.c_str(), plain))
        return;
    ZtGlobalStatus().clear();
    ZaHTRFrame token;
    ZtStr rest(line.c_str());
    const bool read = ZaHTRReadFrameNumber(rest, &token.frame) && ZaHTRReadFrameValues(rest, token);
    fuzzCheckEqual("", messagesOf(ZtGlobalStatus()), "the token readers refused a plain line");
    fuzzCheckEqual("1", read ? "1" : "0", "the token readers refused a plain line");
    fuzzCheckEqual(bitsOf(token), bitsOf(plain), "the token readers read a plain line otherwise");
    motion.frames.append(plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    std::istringstream in(fuzzText(data, size));
    ZaHTRSegMotion motion;
    motion.name = ZtStr("Hips");
    std::string line;
    while (std::getline(in, line))
        checkLine(trimmed(line), motion);
    ZtGlobalStatus().clear();
    compareWriterPaths([&](std::ostream& out) {
        motion.write(out);
        return std::string();
    });
    return 0;
}

// Differential fuzz target of the motion-capture sample file reader and writer: the reader
// scans sample blocks in the stream's buffer and reads through the stream where a line runs
// past what the buffer holds; the writer builds sample blocks itself for a stream of the
// default format. On any input, reading through the stream alone (a stream with another
// locale), from a string stream, from a buffer that shows a few bytes at a time and from one
// that holds nothing must give the same messages, values (every number with all its bits),
// stream state and position, and writing the read document through both writer paths the
// same text. The first byte chooses whether every second sample is dropped. Inputs that
// mention imports, '/' or '$' are left out, as they could name any file of the machine.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "ZaAMCDocument.h"
#include "ZaTagList.h"
#include "ZtStatus.h"
#include "amc_check.h"
#include "fuzz_support.h"
#include "stream_buffers.h"

namespace {

struct Outcome : StreamReading
{
    ZaAMCDocument doc;
};

std::string bits(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// Every sample's number, tags, timecodes and values, the numbers with all their bits.
std::string valuesOf(const ZaAMCDocument& doc)
{
    std::string out;
    for (int i = 0; i < doc.nodeNames.count(); ++i)
        out += "node " + doc.nodeNames.names[static_cast<size_t>(i)].text() + "\n";
    for (int s = 0; s < doc.samples.count(); ++s) {
        const ZaAMCSample& sample = doc.samples[s];
        out += "sample " + std::to_string(sample.number) + "\n";
        if (sample.tags) {
            const ZtStr tags = ZaTagsToString(sample.tags, false);
            out += std::string("tags ") + (tags.isNull() ? "(null)" : tags.chars()) + "\n";
        }
        for (int t = 0; t < sample.timecodes.count(); ++t) {
            const ZaAMCSampleTimecode& tc = *sample.timecodes[t];
            out += "tc " + std::to_string(tc.unset) + " " + std::to_string(tc.timecode) + " " +
                   bits(static_cast<double>(tc.fraction)) + " " + std::to_string(tc.semicolon) + "\n";
        }
        for (int g = 0; g < sample.dofGroups.count(); ++g) {
            const ZaAMCDOFGroup& group = sample.dofGroups[g];
            out += std::string(group.nameText()) + " omitted " + std::to_string(group.omittedValues) + ":";
            for (const ZaAMCChannelValue& v : group.values)
                out += " " + std::string(v.channel.isSet() ? v.channel.text() + "=" : "") + std::to_string(v.type) +
                       (v.unknown ? "?" : "") + "," + bits(v.number) + "," +
                       (v.text().isNull() ? std::string("(null)") : "\"" + std::string(v.text().chars()) + "\"");
            out += "\n";
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    if (amcMayNameFiles(text))
        return 0;
    const float dropFraction = size > 0 && (data[0] & 1) ? 0.5f : 0.0f;

    Outcome reference;
    compareStreamReadings(text, seedOf(data, size), reference, [dropFraction](Outcome& o, std::istream& in) {
        ZtGlobalStatus().clear();
        o.doc.read(in, ZtStr("/nonexistent-base"), dropFraction);
        o.messages = messagesOf(ZtGlobalStatus());
        ZtGlobalStatus().clear();
        o.values = valuesOf(o.doc);
    });
    compareWriterPaths([&](std::ostream& out) {
        ZtGlobalStatus().clear();
        ZtStatusChain status;
        reference.doc.write(out, status);
        std::string messages = messagesOf(status) + messagesOf(ZtGlobalStatus());
        ZtGlobalStatus().clear();
        return messages;
    });
    return 0;
}

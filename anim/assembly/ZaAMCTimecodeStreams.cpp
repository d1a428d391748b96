// The timecode streams an animation takes from a motion-capture document.
#include "ZaAMCMotion.h"

#include <cmath>
#include <cstdio>

#include "ZaAMCDocument.h"
#include "ZtFrameRate.h"
#include "ZtStatus.h"
#include "ZtTimecodeStream.h"

// Appends one timecode stream per spec of the document, then marks those whose samples carry
// fractions. Marking comes second because it looks streams up by name in the finished array, which
// includes those present before the call.
void ZaAddAMCTimecodeStreams(ZtArray<ZtTimecodeStream>& streams, const ZaAMCDocument& amc)
{
    for (const ZaAMCTimecodeSpec& spec : amc.timecodeSpecs) {
        ZtTimecodeStream stream;
        stream.name = spec.name;
        for (const ZtStr& body : spec.bodies)
            stream.bodies.append(body);
        if (!spec.rateUnknown) {
            const bool drop = spec.dropFrame;
            stream.rate = ZtSupportedFrameRate(drop, spec.rate);
            // The tolerance absorbs rounding: 29.97 against 29.97003 differs by 0.00003 and gives
            // no warning.
            if (std::fabs(stream.rate - spec.rate) > 0.0001f) {
                const char* suffix = drop ? "df" : "";
                ZtStr message;
                message.format("An unsupported timecode rate of %.3f%s was specified for \"%s\", using a "
                               "timecode rate of %.3f%s instead.",
                               static_cast<double>(spec.rate), suffix, spec.name.isNull() ? "" : spec.name.chars(),
                               static_cast<double>(stream.rate), suffix);
                ZtGlobalStatus().warning(message);
            }
            // -1 stands for an unstated drop-frame setting. With an unknown rate this is skipped,
            // and the stream keeps its default rate and drop setting.
            stream.dropFrame = spec.dropFrameUnknown ? -1 : (drop ? 1 : 0);
        }
        // Arrays hold exactly their count: grow by one, keeping the streams before.
        const int n = streams.count();
        ZtArray<ZtTimecodeStream> grown;
        grown.setSize(n + 1);
        for (int i = 0; i < n; ++i)
            grown[i] = streams[i];
        grown[n] = stream;
        streams = grown;
    }

    ZtDArray<ZtStr> fractional;
    amc.fractionalTimecodeStreams(fractional);
    for (int f = 0; f < fractional.count(); ++f)
        for (int i = 0; i < streams.count(); ++i)
            if (streams[i].name == fractional[f]) {
                streams[i].auxFlag2 = 1;
                // Only the first stream of that name is marked, so a later duplicate stays
                // unmarked.
                break;
            }
}

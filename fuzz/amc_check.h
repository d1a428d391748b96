// Checks shared by the motion-capture sample fuzz targets: two documents hold the same
// samples (numbers, node names, value kinds and texts, numbers to within the written
// precision, and timecodes).
#ifndef AMC_CHECK_H
#define AMC_CHECK_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ZaAMCDocument.h"
#include "fuzz_support.h"

// True when the text may name another file of the machine (an import, a '/' or '$'), so
// that a target leaves it out.
inline bool amcMayNameFiles(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.find("import") != std::string::npos || lower.find_first_of("/$") != std::string::npos;
}

inline bool amcCloseEnough(double a, double b)
{
    return a == b || std::fabs(a - b) <= 1e-14 * std::max(std::fabs(a), std::fabs(b));
}

// a was read from text and b from what was written of a.
inline void amcCompareSamples(const ZaAMCDocument& a, const ZaAMCDocument& b, const std::string& text)
{
    if (a.samples.count() != b.samples.count() || a.nodeNames.count() != b.nodeNames.count())
        fuzzFail("written samples read back to another count", text, "");
    for (int n = 0; n < a.nodeNames.count(); ++n)
        fuzzCheckEqual(a.nodeNames.names[static_cast<size_t>(n)].text(),
                       b.nodeNames.names[static_cast<size_t>(n)].text(), "a node name changed");
    for (int s = 0; s < a.samples.count(); ++s) {
        const ZaAMCSample& x = a.samples[s];
        const ZaAMCSample& y = b.samples[s];
        fuzzCheck(x.number == y.number, "a sample number changed");
        fuzzCheck(x.dofGroups.count() == y.dofGroups.count(), "a sample's group count changed");
        fuzzCheck(x.timecodes.count() == y.timecodes.count() || a.version < 2.1f, "a timecode went missing");
        if (a.version >= 2.1f)
            for (int t = 0; t < x.timecodes.count(); ++t) {
                const ZaAMCSampleTimecode& p = *x.timecodes[t];
                const ZaAMCSampleTimecode& q = *y.timecodes[t];
                fuzzCheck(p.unset == q.unset && p.semicolon == q.semicolon, "a timecode's form changed");
                fuzzCheck(p.unset || p.timecode == q.timecode, "a timecode changed");
                // The written fraction has four decimals; 0.99995 and above print as .0000.
                if (p.fraction > 0.0f && p.fraction < 0.9999f)
                    fuzzCheck(std::fabs(p.fraction - q.fraction) <= 0.00006f, "a timecode fraction changed");
            }
        for (int g = 0; g < x.dofGroups.count(); ++g) {
            const ZaAMCValueList& u = x.dofGroups[g].values;
            const ZaAMCValueList& v = y.dofGroups[g].values;
            if (u.size() != v.size())
                fuzzFail("a node line read back to another value count", text, x.dofGroups[g].nameText());
            for (size_t i = 0; i < u.size(); ++i) {
                fuzzCheck(u[i].unknown == v[i].unknown && u[i].type == v[i].type, "a value's kind changed");
                fuzzCheckEqual(u[i].channel.text(), v[i].channel.text(), "a channel name changed");
                if (u[i].type == ZaAMCChannelValue::Quoted || u[i].type == ZaAMCChannelValue::Word)
                    fuzzCheckEqual(u[i].text().isNull() ? "" : u[i].text().chars(),
                                   v[i].text().isNull() ? "" : v[i].text().chars(), "a text value changed");
                else if (!u[i].unknown)
                    fuzzCheck(amcCloseEnough(u[i].number, v[i].number), "a number changed");
            }
        }
    }
}

#endif

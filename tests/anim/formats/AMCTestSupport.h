// Helpers of the motion-capture sample file tests: documents read from text, the samples
// of two documents compared, the messages of the global chain tagged by severity.
#ifndef AMCTESTSUPPORT_H
#define AMCTESTSUPPORT_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"
#include "ZaAMCDocument.h"
#include "ZaTagList.h"

// Reads a document from text with the given base directory (null: none).
inline void readAMC(ZaAMCDocument& doc, const std::string& text, float dropFraction = 0.0f,
                    const ZtStr& base = ZtStr())
{
    std::istringstream in(text);
    doc.read(in, base, dropFraction);
}

inline std::vector<int> sampleNumbers(const ZaAMCDocument& doc)
{
    std::vector<int> out;
    for (int i = 0; i < doc.samples.count(); ++i)
        out.push_back(doc.samples[i].number);
    return out;
}

// One value as text: channel=, kind and content, for comparisons and messages.
inline std::string valueText(const ZaAMCChannelValue& v)
{
    std::ostringstream out;
    if (v.channel.isSet())
        out << v.channel.text() << "=";
    out << "t" << v.type << (v.unknown ? "?" : "");
    if (v.type != ZaAMCChannelValue::Quoted && v.type != ZaAMCChannelValue::Word)
        out << ":" << v.number;
    if (!v.text().isNull())
        out << "'" << v.text().chars() << "'";
    else if (v.type == ZaAMCChannelValue::Quoted || v.type == ZaAMCChannelValue::Word)
        out << "<null>";
    return out.str();
}

// A sample as one line of text: number, timecodes, tags and every group's values.
inline std::string sampleText(const ZaAMCSample& s)
{
    std::ostringstream out;
    out << s.number;
    for (int t = 0; t < s.timecodes.count(); ++t) {
        ZtStr tc;
        s.timecodes[t]->toString(tc);
        out << " " << tc.chars();
    }
    if (s.tags)
        out << " {" << ZaTagsToString(s.tags, false).chars() << "}";
    for (int g = 0; g < s.dofGroups.count(); ++g) {
        out << " | " << s.dofGroups[g].nameText();
        for (const ZaAMCChannelValue& v : s.dofGroups[g].values)
            out << " " << valueText(v);
    }
    return out.str();
}

inline std::vector<std::string> samplesText(const ZaAMCDocument& doc)
{
    std::vector<std::string> out;
    for (int i = 0; i < doc.samples.count(); ++i)
        out.push_back(sampleText(doc.samples[i]));
    return out;
}

// The header differences as numbers.
inline std::vector<int> headerDifferences(const ZaAMCHeader& a, const ZaAMCHeader& b)
{
    ZtDArray<ZaAMCHeader::Difference> found;
    a.differences(b, found);
    std::vector<int> out;
    for (int i = 0; i < found.count(); ++i)
        out.push_back(found[i]);
    return out;
}

// The last n texts of list (all of them when it is shorter).
inline std::vector<std::string> lastOf(const std::vector<std::string>& list, size_t n)
{
    return std::vector<std::string>(list.size() > n ? list.end() - static_cast<long>(n) : list.begin(), list.end());
}

// The global chain's messages oldest first, "E: " or "W: " in front.
inline std::vector<std::string> taggedOldestFirst()
{
    std::vector<std::string> out = taggedMessageTexts();
    return std::vector<std::string>(out.rbegin(), out.rend());
}

#endif

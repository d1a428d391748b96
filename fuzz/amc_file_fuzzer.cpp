// Fuzz target of the motion-capture sample file reader: a whole file read from memory,
// with its header keywords and sections, embedded skeleton, samples and the checks after
// them, as readFile reads it against a scratch directory that holds the skeleton of the
// seeds. A file that reads without an error is copied (the copy must hold the same
// samples), written, and what was written must read back without an error to the same
// samples and, but for the numbers the header writes with fewer digits, the same header;
// its header, read and written once more, gives the same text. Read again and written before
// any of its groups is looked at, the document gives the same text as well. The first
// sample alone, a read that drops half the samples and a read for a skeleton (which keeps a
// prefix of each node line's values and the same messages) run over the same text. Inputs
// that mention imports, '/' or '$' are left out, as they could name any file of the machine.
#include <stddef.h>
#include <stdint.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZtStatus.h"
#include "amc_check.h"
#include "fuzz_support.h"

namespace {

// The skeleton that the :asf line of the seeds names.
const char* const kSkeleton =
    ":version 2.10\n:units\n  mass kg\n  length in\n  angle deg\n"
    ":root\n  id 1\n  name hips\n  axis XYZ\n  order tx ty tz rx ry rz\n  position 0 0 0\n  orientation 0 0 0\n"
    ":bonedata\n  begin\n    id 2\n    name lfemur\n    direction 0 -1 0\n    length 10\n    axis 0 0 0 XYZ\n"
    "    dof rx ry rz\n    const weight 1.5 color \"red\" weight.overridable \"true\"\n    attr stiffness\n  end\n"
    "  begin\n    id 3\n    name ltibia\n    direction 0 -1 0\n    length 9\n    axis 0 0 0 XYZ\n    dof rx\n  end\n"
    ":hierarchy\n  begin\n    hips lfemur\n    lfemur ltibia\n  end\n";

const std::string& scratch()
{
    static const std::string dir = [] {
        const std::string d = fuzzScratchDirectory("amc_file");
        FILE* f = fopen((d + "/amc_reference21.asf").c_str(), "w");
        if (!f || fputs(kSkeleton, f) < 0 || fclose(f) != 0)
            fuzzFail("the scratch skeleton cannot be written", d, "");
        return d;
    }();
    return dir;
}

// A line of text loses one carriage return at its end when read, so comment and
// documentation lines that end in two (or in one before a zero byte, which ends a text)
// lose one per save; such inputs are left out as well.
bool leftOut(const std::string& text)
{
    return amcMayNameFiles(text) || text.find("\r\r") != std::string::npos ||
           text.find(std::string("\r\0", 2)) != std::string::npos;
}

bool read(ZaAMCDocument& doc, const std::string& text, float dropFraction = 0.0f)
{
    ZtGlobalStatus().clear();
    std::istringstream in(text);
    ZtStatusMark mark;
    doc.read(in, ZtStr(scratch().c_str()), dropFraction);
    return !mark.failed();
}

// The document's text, or its header's; problem gets the newest message of a write that
// reported one.
std::string write(const ZaAMCDocument& doc, bool headerOnly, std::string& problem)
{
    std::ostringstream out;
    ZtStatusChain status;
    ZtGlobalStatus().clear();
    if (headerOnly)
        doc.ZaAMCHeader::write(out, status);
    else
        const_cast<ZaAMCDocument&>(doc).write(out, status);
    problem.clear();
    if (status.hasMessages())
        problem = status.latest()->message().chars();
    else if (ZtGlobalStatus().hasMessages())
        problem = ZtGlobalStatus().latest()->message().chars();
    ZtGlobalStatus().clear();
    return out.str();
}

std::string write(const ZaAMCDocument& doc, bool headerOnly)
{
    std::string problem;
    const std::string text = write(doc, headerOnly, problem);
    if (!problem.empty())
        fuzzFail("writing a document that was written before reported a problem", text, problem);
    return text;
}

// The text with the lines of its reference skeleton left out.
std::string withoutReference(const std::string& text)
{
    const size_t begin = text.find(":asf-reference-begin\n");
    const size_t end = text.find(":asf-reference-end\n");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return text;
    return text.substr(0, begin) + text.substr(end);
}

// The constants as (name, node, value) texts, in no order.
std::multiset<std::string> constantSet(const ZaAMCConstantList& list)
{
    std::multiset<std::string> out;
    for (const ZaAMCConstant* c : list) {
        std::ostringstream entry;
        entry << c->name.chars() << '\n' << (c->node.isNull() ? "<none>" : c->node.chars()) << '\n';
        if (c->isString())
            entry << "s" << static_cast<const ZaAMCStrConstant*>(c)->value.chars();
        else
            entry << "f" << static_cast<const ZaAMCFloatConstant*>(c)->value;
        out.insert(entry.str());
    }
    return out;
}

std::string messageOf(const ZtStatusChain& chain)
{
    return chain.latest() ? chain.latest()->message().chars() : "";
}

std::vector<std::string> messagesOf(const ZtStatusChain& chain)
{
    std::vector<std::string> out;
    for (const ZtStatus* s = chain.latest(); s; s = s->older())
        out.push_back(std::string(s->isWarning() ? "W: " : "") + s->message().chars());
    return out;
}

// kept was read for a skeleton: the same samples, each node line's values a prefix of
// those of full, and as many of them counted.
void compareKeptValues(const ZaAMCDocument& full, const ZaAMCDocument& kept)
{
    fuzzCheck(full.samples.count() == kept.samples.count(), "a read for a skeleton has another sample count");
    for (int s = 0; s < full.samples.count(); ++s) {
        const ZaAMCSample& x = full.samples[s];
        const ZaAMCSample& y = kept.samples[s];
        fuzzCheck(x.number == y.number && x.dofGroups.count() == y.dofGroups.count(),
                  "a read for a skeleton has another sample");
        for (int g = 0; g < x.dofGroups.count(); ++g) {
            const ZaAMCDOFGroup& u = x.dofGroups[g];
            const ZaAMCDOFGroup& v = y.dofGroups[g];
            fuzzCheck(u.omittedValues == 0, "a full read left values out");
            fuzzCheck(u.valueCount() == v.valueCount() && v.values.size() <= u.values.size(),
                      "a read for a skeleton counts other values");
            for (size_t i = 0; i < v.values.size(); ++i) {
                const ZaAMCChannelValue& a = u.values[i];
                const ZaAMCChannelValue& b = v.values[i];
                fuzzCheck(a.type == b.type && a.unknown == b.unknown && a.channel == b.channel &&
                              a.text() == b.text() && (a.number == b.number || (a.number != a.number && b.number != b.number)),
                          "a read for a skeleton keeps another value");
            }
        }
    }
}

// A header that went back to version 1.1 after keywords of later versions keeps their
// values, which a version 1.1 file does not carry.
bool laterKeywordsInOlderHeader(const ZaAMCHeader& h)
{
    return h.version < 2.1f &&
           (h.name.isSet() || h.asfPath.isSet() || h.documentation.isSet() || h.asfReferenceText.isSet() ||
            h.sampleOffset != 0 || h.framesPerSecond != 0.0f || !h.startUnknown || !h.endUnknown ||
            h.massUnits.unit != 0 || h.lengthUnits.unit != 0 || !h.timecodeSpecs.empty() ||
            h.scaleFactors.count() > 0 || h.rotateOffsets.count() > 0 || h.translateOffsets.count() > 0 ||
            !h.constants.empty() || !h.constantOverrides.empty() ||
            (h.angleUnits.unit != 0 && h.angleUnits.factor != 1.0f));
}

// Node lines of every sample are one group per node name when the first sample gave them.
bool sameGroupCounts(const ZaAMCDocument& doc)
{
    for (int i = 1; i < doc.samples.count(); ++i)
        if (doc.samples[i].dofGroups.count() != doc.samples[i - 1].dofGroups.count())
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    const std::string text = fuzzText(data, size);
    if (leftOut(text))
        return 0;

    ZaAMCDocument doc;
    const bool ok = read(doc, text);
    {
        const std::vector<std::string> reported = messagesOf(ZtGlobalStatus());
        ZaAMCDocument kept;
        kept.keepOnlyValuesFor(nullptr);
        fuzzCheck(read(kept, text) == ok, "a read for a skeleton succeeds where the full read fails, or the reverse");
        fuzzCheck(messagesOf(ZtGlobalStatus()) == reported, "a read for a skeleton reports otherwise");
        compareKeptValues(doc, kept);
        // Skipping follows no continuations, so a dropping read may meet other blocks.
        ZaAMCDocument dropped;
        read(dropped, text, 0.5f);
        ZaAMCDocument first;
        ZtGlobalStatus().clear();
        std::istringstream in(text);
        ZtStatusMark mark;
        first.readFirstSample(in, ZtStr(scratch().c_str()));
        if (ok) {
            fuzzCheck(!mark.failed(), "the first sample of a file that reads does not read");
            fuzzCheck(first.samples.count() == (doc.samples.count() > 0 ? 1 : 0), "not one first sample");
            if (first.samples.count() == 1)
                fuzzCheck(first.samples[0].number == doc.samples[0].number, "another first sample");
        }
    }
    if (!ok)
        return 0;

    std::set<int> numbers;
    for (int i = 0; i < doc.samples.count(); ++i) {
        fuzzCheck(doc.samples[i].number >= 1, "a sample numbered below 1");
        fuzzCheck(numbers.insert(doc.samples[i].number).second, "a sample number read twice");
        fuzzCheck(doc.samples[i].nodeNames == &doc.nodeNames, "a sample not linked to the node names");
    }

    ZaAMCDocument copy(doc);
    amcCompareSamples(doc, copy, text);
    fuzzCheck(copy.samples.count() == 0 || copy.samples[0].nodeNames == &copy.nodeNames, "a copy not relinked");

    ZtStatusChain check;
    if (!doc.checkWritableTexts(check) || laterKeywordsInOlderHeader(doc))
        return 0;
    if (!sameGroupCounts(doc)) {
        // The node names came from a later sample than the first: the writer refuses.
        std::ostringstream out;
        ZtStatusChain status;
        ZtGlobalStatus().clear();
        doc.write(out, status);
        fuzzCheck(status.lastIsError() || ZtLastStatusIsError(), "samples of different node counts were written");
        return 0;
    }
    std::string problem;
    const std::string written = write(doc, false, problem);
    if (!problem.empty()) {
        // Only a reference skeleton the ASF format cannot carry may refuse the write.
        fuzzCheck(problem.find("cannot be written in an ASF file.") != std::string::npos,
                  "writing a document that read without error failed");
        return 0;
    }
    // Read again and written before any group is looked at, packed samples go out as
    // their records do.
    {
        ZaAMCDocument untouched;
        read(untouched, text);
        std::string untouchedProblem;
        const std::string untouchedText = write(untouched, false, untouchedProblem);
        fuzzCheck(untouchedProblem.empty(), "a document written as read reported a problem");
        if (untouchedText != written)
            fuzzFail("a document written as read gives another text than its groups as records", untouchedText,
                     written);
    }
    ZaAMCDocument again;
    if (!read(again, written))
        fuzzFail("the written text does not read back", written, messageOf(ZtGlobalStatus()));
    amcCompareSamples(doc, again, written);

    // The header writes some numbers with fewer digits; written once, they stay.
    ZtDArray<ZaAMCHeader::Difference> found;
    doc.differences(again, found);
    for (int i = 0; i < found.count(); ++i) {
        const ZaAMCHeader::Difference d = found[i];
        // Constants that share a written line come back next to each other.
        if (d == ZaAMCHeader::ConstantsDiffer && constantSet(doc.constants) == constantSet(again.constants))
            continue;
        if (d == ZaAMCHeader::ConstantOverridesDiffer &&
            constantSet(doc.constantOverrides) == constantSet(again.constantOverrides))
            continue;
        if (d != ZaAMCHeader::SamplesPerSecondDiffers && d != ZaAMCHeader::FrameRangeDiffers &&
            d != ZaAMCHeader::TimecodeSpecsDiffer && d != ZaAMCHeader::ASFScaleDiffers &&
            d != ZaAMCHeader::ScaleFactorsDiffer && d != ZaAMCHeader::ScaleFactorDefaultsDiffer &&
            d != ZaAMCHeader::ASFReferenceTextDiffers)
            fuzzFail("the written header reads back differently", text, written);
    }
    const std::string rewritten = write(again, false);
    ZaAMCDocument fourth;
    if (!read(fourth, rewritten))
        fuzzFail("the rewritten text does not read back", rewritten, messageOf(ZtGlobalStatus()));
    amcCompareSamples(again, fourth, rewritten);
    // The reference skeleton's numbers are the skeleton writer's to keep.
    fuzzCheckEqual(withoutReference(write(again, true)), withoutReference(write(fourth, true)),
                   "the rewritten header is not stable");

    // The checks against the skeleton run on the copy, which they may change.
    const ZaASFDocument* asf = copy.referenceASF ? copy.referenceASF.get() : copy.asfDocument.get();
    if (asf) {
        ZtGlobalStatus().clear();
        copy.checkChannels(*asf, true);
        copy.checkChannels(*asf, false);
        ZtGlobalStatus().clear();
        copy.validateASFScale(*asf);
        fuzzCheck(copy.resolvedUnits != nullptr, "no units in force after validation");
        ZtGlobalStatus().clear();
    }
    return 0;
}

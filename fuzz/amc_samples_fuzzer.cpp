// Fuzz target of the motion-capture sample readers: sample blocks with their timecodes,
// node lines by position and by channel, and skipping. The first byte chooses the
// version (1.1 or 2.1), the data mode and the number of timecode streams; the rest is the
// sample text. Whatever reads without an error is written, read again and must give the
// same samples: numbers, node names, value kinds and texts, numbers to within rounding,
// and timecodes. Skipping runs over the same text (it follows no continuations, so its
// sample numbers may differ from the reader's). With the top bit of the first byte set, the
// text is read instead as one :const, :const-override or :asf-scale section (chosen by the
// next bits), whose entries are checked and written.
#include <stddef.h>
#include <stdint.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ZaAMCConstant.h"
#include "ZaAMCDocument.h"
#include "ZtStreamTokenizer.h"
#include "ZtStatus.h"
#include "amc_check.h"
#include "fuzz_support.h"

namespace {

const int kMaxSamples = 64;

void setUp(ZaAMCDocument& doc, uint8_t mode)
{
    doc.version = (mode & 1) ? 2.1f : 1.1f;
    doc.dataMode = (mode & 2) ? 1 : 0;
    const int streams = (mode >> 2) % 3;
    for (int i = 0; i < streams; ++i) {
        ZaAMCTimecodeSpec stream;
        stream.name = i == 0 ? "vitc" : "ltc";
        stream.rateUnknown = (mode & 0x10) != 0;
        stream.rate = i == 0 ? 30.0f : 23.976f;
        doc.timecodeSpecs.push_back(stream);
    }
}

// Reads the samples of text; false after an error. numbers gets every sample number met.
bool readAll(ZaAMCDocument& doc, const std::string& text, std::vector<int>& numbers)
{
    std::istringstream in(text);
    int next = INT_MIN;
    for (int n = 0; n < kMaxSamples; ++n) {
        ZaAMCSample sample;
        ZtStatusMark mark;
        const bool got = sample.read(in, doc.nodeNames, doc, n == 0, next);
        if (mark.failed())
            return false;
        fuzzCheck(ZtGlobalStatus().latest() == nullptr || !ZtGlobalStatus().lastIsError(),
                  "a sample read left an error without failing");
        if (!got)
            break;
        fuzzCheck(sample.number >= 1, "a sample numbered below 1 was read");
        if (n > 0)
            fuzzCheck(sample.dofGroups.count() == doc.nodeNames.count(), "a later sample lacks groups");
        if (doc.version >= 2.1f)
            fuzzCheck(sample.timecodes.count() == static_cast<int>(doc.timecodeSpecs.size()),
                      "a sample has the wrong number of timecodes");
        numbers.push_back(sample.number);
        doc.samples.append(sample);
        if (next == INT_MIN)
            break;
    }
    for (int i = 0; i < doc.samples.count(); ++i)
        doc.samples[i].bindNodeNames(doc.nodeNames);
    return true;
}

std::string writeAll(ZaAMCDocument& doc)
{
    std::ostringstream out;
    ZtStatusChain status;
    for (int i = 0; i < doc.samples.count(); ++i)
        doc.samples[i].write(out, doc, status);
    fuzzCheck(!status.hasMessages(), "writing read samples reported a problem");
    return out.str();
}

void sections(uint8_t mode, const std::string& text)
{
    std::istringstream in(text);
    ZtStreamTokenizer tokenizer(in);
    tokenizer.noLineNumbers = true;
    tokenizer.inKeyword = true;   // as after the section keyword
    const int kind = (mode >> 5) & 3;
    if (kind < 2) {
        ZaAMCConstantList list;
        ZaAMCReadConstantEntries(tokenizer, list, kind == 1);
        for (const ZaAMCConstant* c : list) {
            fuzzCheck(!c->name.isNull() && c->name.length() > 0, "a constant without a name");
            fuzzCheck(c->isFloat() != c->isString(), "a constant of no kind");
            fuzzCheck(kind == 0 || !c->node.isNull(), "an override without a node");
        }
        std::ostringstream out;
        ZaAMCWriteConstants(out, list);
        ZaAMCDeleteConstants(list);
        return;
    }
    ZtStr value;
    tokenizer.readRestOfLine(value, false);
    ZaAMCASFScaleSection section;
    ZtStatusMark mark;
    const bool ok = ZaAMCReadASFScaleSection(tokenizer, ZtStr("asf-scale"), value, section);
    fuzzCheck(ok != mark.failed(), "the group reader's result disagrees with its messages");
    if (!ok)
        return;
    fuzzCheck(section.factor > 0.0f, "a group factor not above 0");
    for (const ZaAMCASFScale& e : section.entries) {
        fuzzCheck(!e.operations.empty() && !e.name.isNull(), "an entry without name or operation");
        ZtMatrix3 m;
        m.setIdentity(1.0f);
        e.scaleMatrix(m);
    }
    std::ostringstream out;
    section.printOn(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzStatusScope scope;
    const uint8_t mode = data[0];
    const std::string text = fuzzText(data + 1, size - 1);
    if (mode & 0x80) {
        sections(mode, text);
        return 0;
    }

    ZaAMCDocument doc;
    setUp(doc, mode);
    std::vector<int> numbers;
    const bool ok = readAll(doc, text, numbers);

    {
        ZtGlobalStatus().clear();
        std::istringstream in(text);
        int number = INT_MIN;
        std::vector<int> skipped;
        for (int n = 0; n < kMaxSamples; ++n) {
            int next = INT_MIN;
            ZtStatusMark mark;
            if (number == INT_MIN) {
                std::string word;
                if (!(in >> word))
                    break;
                if (!ZaAMCIsSampleNumber(ZtStr(word.c_str()), &number))
                    break;
            }
            skipped.push_back(number);
            ZaAMCSkipSample(in, number, &next);
            if (mark.failed() || next == INT_MIN)
                break;
            number = next;
        }
        for (int n : skipped)
            fuzzCheck(n != INT_MIN, "skipping handed back no number as a number");
    }
    ZtGlobalStatus().clear();
    if (!ok || doc.samples.count() == 0)
        return 0;

    const std::string written = writeAll(doc);
    ZaAMCDocument again;
    setUp(again, mode);
    std::vector<int> numbersAgain;
    ZtGlobalStatus().clear();
    if (!readAll(again, written, numbersAgain))
        fuzzFail("written samples do not read back", written,
                 ZtGlobalStatus().latest() ? ZtGlobalStatus().latest()->message().chars() : "");
    amcCompareSamples(doc, again, written);
    ZtStatusChain status;
    doc.checkFiniteValues(status);
    fuzzCheck(!status.hasMessages(), "read values are not finite");
    return 0;
}

// Checks shared by the system-variable file fuzz targets: what a read gives is sorted,
// within the file's id range and sized as declared, and what the writer makes of it reads
// back to the same file.
#ifndef SYSVAR_CHECK_H
#define SYSVAR_CHECK_H

#include <sstream>
#include <string>

#include "ZaMotion.h"
#include "ZtStatus.h"
#include "fuzz_support.h"

inline void checkReadMotion(const ZaMotion& m, bool oneFrame)
{
    for (int i = 0; i < m.frameCount(); ++i) {
        const ZaFrame& f = *m.frames[i];
        fuzzCheck(f.id >= 1 && f.id <= 10000000, "a frame id outside the file's range was read");
        fuzzCheck(i == 0 || f.id > m.frames[i - 1]->id, "frame ids that do not rise were read");
        fuzzCheck(oneFrame || f.count() == m.numSysVars, "a frame holds another value count");
    }
    fuzzCheck(!oneFrame || m.frameCount() == 1, "a prediction read gave no single frame");
}

// Writes m in its kind; when the writer takes it, the file reads back and writes again
// to the same bytes.
inline void checkRoundTrip(const ZaMotion& m)
{
    std::ostringstream first;
    ZtStatusChain status;
    if (!m.write(first, status))
        return;
    ZtGlobalStatus().clear();
    std::istringstream in(first.str());
    ZaMotion back;
    const bool read = back.read(in);
    std::string messages;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        messages += std::string(s->message().chars()) + "\n";
    if (!read)
        fuzzFail("a written motion does not read back", first.str(), messages);
    std::ostringstream second;
    fuzzCheck(back.write(second, status), "a motion read back does not write");
    fuzzCheckEqual(first.str(), second.str(), "a motion read back writes other bytes");
}

#endif

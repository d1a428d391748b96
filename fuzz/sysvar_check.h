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

// The written text of m read back, written again; false when the writer refuses m.
inline bool writeReadBack(const ZaMotion& m, std::string& text, ZaMotion& back)
{
    std::ostringstream out;
    ZtStatusChain status;
    if (!m.write(out, status))
        return false;
    text = out.str();
    ZtGlobalStatus().clear();
    std::istringstream in(text);
    const bool read = back.read(in);
    std::string messages;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        messages += std::string(s->message().chars()) + "\n";
    if (!read)
        fuzzFail("a written motion does not read back", text, messages);
    return true;
}

// Writes m in its kind; when the writer takes it, the file reads back, and from the first
// file read back on the text is fixed (the text form writes values with 8 significant
// digits, so a value read from outside may come back as its nearest 8-digit number once).
inline void checkRoundTrip(const ZaMotion& m)
{
    std::string first, second, third;
    ZaMotion back, again, last;
    if (!writeReadBack(m, first, back))
        return;
    fuzzCheck(writeReadBack(back, second, again), "a motion read back does not write");
    fuzzCheck(writeReadBack(again, third, last), "a motion read back does not write");
    fuzzCheckEqual(second, third, "a motion read back writes other bytes");
}

#endif

// The tool's operations that edit one character-map file and write the result to another.
//
// Each loads the input with its includes merged (so the output holds no INCLUDE section),
// reports and clears the global status chain to out, edits, saves, and reports again.
// Loading and saving say how they went only through the global chain. A warning is printed
// but never stops an operation. Each returns the exit status: 0 on success, 1 on failure;
// on a failure while loading nothing is written.
#ifndef CHARACTERMAPOPERATIONS_H
#define CHARACTERMAPOPERATIONS_H

#include <iosfwd>

#include "ZtStr.h"

// Removes the first pass, in list order, whose name equals passName exactly; on success
// a "Saved" line follows the reports. With no such pass nothing is saved.
int removePass(const ZtStr& inputPath, const ZtStr& passName, const ZtStr& outputPath, std::ostream& out);

// Removes every pass that holds nothing and saves, also when none was removed; on success
// a "Saved" line follows the reports.
int removeEmptyPasses(const ZtStr& inputPath, const ZtStr& outputPath, std::ostream& out);

// Appends suffix to every source-body name the map uses (target names unchanged) and
// saves. Writes only the two reports; no "Saved" line.
int addSourceSuffix(const ZtStr& suffix, const ZtStr& inputPath, const ZtStr& outputPath, std::ostream& out);

// The process ends after the operation: each operation's map is then left for the exit
// to reclaim instead of being freed record by record (the tool's optimised build only;
// sanitizer and fuzz builds free everything so that leak checks stay meaningful).
void leaveMapsToProcessExit();

#endif

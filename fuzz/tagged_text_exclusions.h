// Trees of tagged data that the keyword text cannot carry through a write and a read:
// the format's own behaviour, which the fixpoint checks skip on purpose.
//
// - A node whose name begins with '#' is written as a line that the reader takes for a
//   comment.
// - Inside a block, a node whose name begins with '}' is written as a line that the block
//   scanner takes for a closing brace (the entry reader strips form feeds and vertical
//   tabs before a tag, the scanner only blanks and tabs, so such a name can be read).
// - A name that begins or ends with white space (a dotted user-tag path keeps the blanks
//   after a '.') is written as a line whose tag the reader trims.
// - A name or value holding a carriage return: the line reader ends a line at one that
//   follows a full 255-character read block and drops one that ends such a block, and
//   the block scanner takes every one for a line break, so the text splits differently
//   once it is written with other line lengths.
// - A block node whose name holds a '{' or a ':' (a value's tag can hold a '{', and a
//   dotted user-tag path turns its components into block names) is written as a line
//   whose first '{' or ':' the reader takes for the separator.
// - Inside a block, a value node whose first written line ("name: " and the value's first
//   line) holds a '{' followed by nothing but blanks and tabs (and maybe a '#' comment)
//   is written as a line that the block scanner takes for the opening of a nested block.
#ifndef TAGGED_TEXT_EXCLUSIONS_H
#define TAGGED_TEXT_EXCLUSIONS_H

#include <ctype.h>
#include <string.h>

#include <string>

#include "ZtStr.h"
#include "ZtTaggedBlock.h"

// A '{' with only blanks, tabs and at most a '#' comment after it on the line.
inline bool looksLikeBlockOpening(const ZtStr& line)
{
    const char* text = line.chars();
    for (const char* brace = strchr(text, '{'); brace; brace = strchr(brace + 1, '{')) {
        const char* rest = brace + 1;
        while (*rest == ' ' || *rest == '\t')
            ++rest;
        if (*rest == '\0' || *rest == '#')
            return true;
    }
    return false;
}

// The first line that the writer gives a value node: the name, ": ", the value's first
// non-empty line and, when more lines follow, the continuation backslash.
inline ZtStr firstWrittenLine(const ZtTaggedBlock& node)
{
    const char* p = node.value().chars();
    while (*p == '\n')
        ++p;
    const char* end = strchr(p, '\n');
    ZtStr line = node.name() + ": ";
    if (!end)
        return line + p;
    line = line + ZtStr(p, static_cast<int>(end - p));
    while (*end == '\n')
        ++end;
    return *end ? line + "\\" : line;
}

// True when some node below this one falls under an exclusion above; insideBlock tells
// whether this node's children are written inside a block.
inline bool hasUnwritableNode(const ZtTaggedBlock& node, bool insideBlock)
{
    for (const ZtTaggedBlock& child : node.children()) {
        const char first = child.name().length() > 0 ? child.name().chars()[0] : '\0';
        if (first == '#' || (insideBlock && first == '}'))
            return true;
        const ZtStr& name = child.name();
        if (name.length() > 0 && (isspace(static_cast<unsigned char>(name.chars()[0])) ||
                                  isspace(static_cast<unsigned char>(name.chars()[name.length() - 1]))))
            return true;
        const ZtStr& value = child.value();
        if (strchr(name.chars(), '\r') || strchr(value.chars(), '\r'))
            return true;
        if (value.isNull() && strpbrk(child.name().chars(), "{:") != nullptr)
            return true;
        if (insideBlock && !value.isNull() && looksLikeBlockOpening(firstWrittenLine(child)))
            return true;
        if (hasUnwritableNode(child, true))
            return true;
    }
    return false;
}

// The same exclusions judged on written text, for writers that do not go through a tree:
// true when a written line (not a continuation line) would read back as something else:
// a line whose first non-blank character is '#', a '}' line with more text after it, a
// value line whose '{' looks like the opening of a block, or any carriage return.
inline bool writtenTextIsAmbiguous(const std::string& text)
{
    bool joined = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t feed = text.find('\n', start);
        if (feed == std::string::npos)
            feed = text.size();
        const std::string line = text.substr(start, feed - start);
        start = feed + 1;
        if (line.find('\r') != std::string::npos)
            return true;
        const bool continued = joined;
        joined = !line.empty() && line.back() == '\\';
        if (continued)
            continue;
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        if (line[first] == '#')
            return true;
        if (line[first] == '}') {
            size_t rest = line.find_first_not_of(" \t", first + 1);
            if (rest != std::string::npos && line[rest] != '#')
                return true;
        }
        if (line.find(':') != std::string::npos && looksLikeBlockOpening(ZtStr(line.c_str())))
            return true;
    }
    return false;
}

#endif

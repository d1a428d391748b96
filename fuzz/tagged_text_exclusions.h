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
// - Inside a block, a value node whose written line ("name: " and the value) the entry
//   line does not carry back (ZtLineCarriesValue), such as one whose first line holds a
//   '{' that the block scanner takes for the opening of a nested block.
#ifndef TAGGED_TEXT_EXCLUSIONS_H
#define TAGGED_TEXT_EXCLUSIONS_H

#include <ctype.h>
#include <string.h>

#include "ZtCharClass.h"
#include "ZtStr.h"
#include "ZtTaggedBlock.h"
#include "ZtTaggedBlockWriter.h"

// True when some node below this one falls under an exclusion above; insideBlock tells
// whether this node's children are written inside a block.
inline bool hasUnwritableNode(const ZtTaggedBlock& node, bool insideBlock)
{
    for (const ZtTaggedBlock& child : node.children()) {
        const char first = child.name().length() > 0 ? child.name().chars()[0] : '\0';
        if (first == '#' || (insideBlock && first == '}'))
            return true;
        const ZtStr& name = child.name();
        if (name.length() > 0 && (ZtIsLocaleSpace(name.chars()[0]) ||
                                  ZtIsLocaleSpace(name.chars()[name.length() - 1])))
            return true;
        const ZtStr& value = child.value();
        if (strchr(name.chars(), '\r'))
            return true;
        if (value.isNull() && strpbrk(child.name().chars(), "{:") != nullptr)
            return true;
        // Inside a block the whole written line counts ("name: value"): a '{' of the name
        // can open a block too. A value line at the top level opens no block; only its
        // carriage returns matter.
        if (!value.isNull() &&
            (insideBlock ? !ZtLineCarriesValue(name + ": " + value, ZtValuePlace::EntryLine)
                         : strchr(value.chars(), '\r') != nullptr))
            return true;
        if (hasUnwritableNode(child, true))
            return true;
    }
    return false;
}

#endif

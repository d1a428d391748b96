/*
 * Reads and writes the indented free text of a documentation section and converts axis orders
 * between letters and the codes 1 to 3. Both readers work on local copies and hand over a result
 * only when the whole input was accepted, and they report failures on the status chain.
 */
#include "ZaASFText.h"

#include <cctype>
#include <cstring>
#include <ostream>

#include "ZtCharClass.h"
#include "ZtStatus.h"
#include "ZtStreamTokenizer.h"

namespace {

}  // namespace

void ZaReadDocumentation(ZtStreamTokenizer& tokenizer, ZtStr& text)
{
    if (!tokenizer.atLineStart && !tokenizer.skipBlanks(true)) {
        // Not at a line break: either the end of input or a word on the keyword's line.
        char token[1025];
        tokenizer.nextToken(token, sizeof token);
        if (token[0] != '\0') {
            ZtError("Unexpected \"%s\" encountered.", token);
            tokenizer.prefixLineNumber(0);
            return;
        }
    }

    ZtStr collected("");
    ZtStr line;
    bool first = true;
    bool failed = false;
    while (tokenizer.readRestOfLine(line, true)) {
        if (!first)
            collected.append("\n");
        first = false;
        // An empty line is exempt, so paragraphs may be separated by one.
        if (tokenizer.version >= 2.1f && line.length() > 0 && !ZtIsLocaleSpace(line.chars()[0])) {
            ZtError("Expecting white-space at the beginning of document line.");
            // The refused line has already been read, so its number is one back.
            tokenizer.prefixLineNumber(-1);
            failed = true;
            break;
        }
        collected.append(line.chars());
    }
    // Set before the test of failed, so the tokenizer is left in the same state either way.
    tokenizer.atLineStart = true;
    tokenizer.inKeyword = false;
    if (failed)
        return;
    collected.removeCommonIndent();
    text = collected;
}

void ZaWriteDocumentation(std::ostream& out, const ZtStr& text)
{
    out << ":documentation\n";
    ZtDArray<ZtStr> lines = text.split('\n');
    // One unindented line is enough to shift all lines by two blanks, which keeps their
    // indentation relative to each other.
    bool indented = true;
    for (int i = 0; i < lines.count(); ++i)
        if (lines[i].length() > 0 && !ZtIsLocaleSpace(lines[i].chars()[0]))
            indented = false;
    for (int i = 0; i < lines.count(); ++i) {
        if (!indented)
            out << "  ";
        out << lines[i].chars() << '\n';
    }
}

ZtArray<int> ZaParseAxisOrder(const char* value, const char* what)
{
    ZtArray<int> order;
    if (!value || std::strlen(value) != 3) {
        ZtError("Invalid value for %s.", what);
        return order;
    }
    int codes[3];
    // Indexed by the codes 1 to 3; entry 0 is not used, as code 0 is refused first.
    bool used[4] = {false, false, false, false};
    for (int i = 0; i < 3; ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(value[i])));
        const int code = c == 'x' ? 1 : c == 'y' ? 2 : c == 'z' ? 3 : 0;
        if (code == 0) {
            ZtError("Invalid axis specification.");
            return order;
        }
        if (used[code]) {
            ZtError("Duplicate %c axis specified in value for %s.", c, what);
            return order;
        }
        used[code] = true;
        codes[i] = code;
    }
    // Sized only after all three letters have passed, so the early returns above give an empty
    // order.
    order.setSize(3);
    for (int i = 0; i < 3; ++i)
        order[i] = codes[i];
    return order;
}

void ZaWriteAxisOrder(std::ostream& out, const ZtArray<int>& order)
{
    for (int i = 0; i < order.count(); ++i)
        if (order[i] >= 1 && order[i] <= 3)
            out << "xyz"[order[i] - 1];
}

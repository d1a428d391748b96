// A character-level tokenizer for the line-oriented keyword formats of skeleton and
// motion files, and the names and numbering of the six degree-of-freedom channels.
//
// Sections open with a ':' keyword at the start of a line; blanks, tabs, carriage
// returns, '(', ')' and ',' separate tokens; '#' starts a comment to the end of the
// line. A file gives its words with one line-break token after each line that held a
// token, and an end-of-section token in front of every ':' keyword at the start of a
// line except the first; at the end of input the token is empty.
#ifndef ZTSTREAMTOKENIZER_H
#define ZTSTREAMTOKENIZER_H

#include <cstdint>
#include <iosfwd>

#include "ZtStr.h"

class ZtStreamTokenizer
{
public:
    // The line-break token "\n" and the end-of-section token, the single byte 0x01.
    static const ZtStr lineBreakToken;
    static const ZtStr endOfSectionToken;

    explicit ZtStreamTokenizer(std::istream& input);   // the stream is not owned
    ~ZtStreamTokenizer() {}

    // Skips blanks, tabs, carriage returns, '(', ')' and ','; a line feed or a comment
    // counts as a line break (the line counter goes up). With stopAfterLineBreak the
    // first line break ends the skipping. True when a line break was passed.
    bool skipBlanks(bool stopAfterLineBreak);
    // A word: a '<' or '>' alone, or characters up to white space, '(', ')', ',', '<',
    // '#', '>' (and '/' or '*' with operatorChars), at most size - 1 of them. The
    // character that ends the word stays in the stream.
    void readWord(char* buffer, int size);
    // The next token, zero-terminated, at most size - 1 characters. A quoted token
    // keeps its quotes; a quote right after a backslash does not close it, and a line
    // feed (left in the stream) or the end of input does.
    void nextToken(char* buffer, int size);
    void nextTokenSkippingNewlines(char* buffer, int size);
    // The rest of the current line, cut at a '#' with its trailing white space removed.
    // False, reading nothing, when a ':' keyword line or the end of input follows. With
    // countLine the line is counted now; otherwise its line feed is put back so that the
    // next token is the line-break token.
    bool readRestOfLine(ZtStr& text, bool countLine);
    // Unless noLineNumbers is set, puts "Line <line + offset>:  " in front of the
    // newest message of the global status chain; nothing when the chain is empty.
    void prefixLineNumber(int offset);
    void tagErrorWithLine(int offset) { prefixLineNumber(offset); }

    int32_t line;          // the current line, from 1
    bool atLineStart;      // a line break was passed and no token read since
    bool inKeyword;        // a ':' keyword was delivered; the next gets an end-of-section token first
    bool operatorChars;    // '/' and '*' are tokens of their own
    bool noLineNumbers;    // messages get no line prefix
    float version;         // the file version, for the reader that owns the tokenizer

private:
    std::istream* input_;
};

// A channel index: the rotations, then the translations.
enum ZtDOFChannel : unsigned {
    ZtDOF_RX = 0,
    ZtDOF_RY = 1,
    ZtDOF_RZ = 2,
    ZtDOF_TX = 3,
    ZtDOF_TY = 4,
    ZtDOF_TZ = 5
};

// "RX" ... "TZ" ("rx" ... "tz" with lowerCase); null for an index outside 0 to 5.
const char* ZtDOFChannelName(const int& index, bool lowerCase);
// The upper-case name; an index out of range sets the stream's bad state.
std::ostream& operator<<(std::ostream& out, const ZtDOFChannel& channel);
// The one-based numbering TX 1, TY 2, TZ 3, RX 4, RY 5, RZ 6; -1 for another index.
int ZtDOFChannelToNumber(unsigned channel);
// The reverse; any other number gives TX.
ZtDOFChannel ZtDOFChannelFromNumber(unsigned number);

#endif

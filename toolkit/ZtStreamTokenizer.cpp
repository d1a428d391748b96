/*
 * Cuts a character stream into words, quoted strings, line breaks and section marks, and names and
 * numbers six channels. nextToken drives the work: skipBlanks passes separators and counts lines,
 * then atLineStart and inKeyword decide whether a line-break or end-of-section token goes out
 * before the quote loop or readWord takes characters. Decisions rest on one character of
 * lookahead, so the stream is left right behind the token and readRestOfLine can carry on from
 * there.
 */
#include "ZtStreamTokenizer.h"

#include <istream>
#include <ostream>
#include <string>

#include "ZtStatus.h"

const ZtStr ZtStreamTokenizer::lineBreakToken("\n");
const ZtStr ZtStreamTokenizer::endOfSectionToken("\x01");

namespace {

const int kEnd = std::char_traits<char>::eof();

// Copies at most size - 1 characters and always terminates, so with a size of 1 even the
// line-break token comes out empty.
void setToken(char* buffer, int size, const char* text)
{
    if (size <= 0)
        return;
    int n = 0;
    while (n < size - 1 && text[n]) {
        buffer[n] = text[n];
        ++n;
    }
    buffer[n] = '\0';
}

bool isSeparator(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '(' || c == ')' || c == ',';
}

}  // namespace

// atLineStart begins true, so blank lines at the top give no line-break token and a ':' there
// opens a section.
ZtStreamTokenizer::ZtStreamTokenizer(std::istream& input)
    : line(1), atLineStart(true), inKeyword(false), operatorChars(false), noLineNumbers(false),
      version(1.1f), input_(&input)
{
}

bool ZtStreamTokenizer::skipBlanks(bool stopAfterLineBreak)
{
    std::istream& in = *input_;
    bool passed = false;
    for (;;) {
        int c = in.get();
        if (c == kEnd)
            return passed;
        if (isSeparator(c))
            continue;
        if (c == '#') {
            do
                c = in.get();
            while (c != kEnd && c != '\n');
            // A comment cut off by the end of input is also counted as a line; the next get() then
            // reports the end.
            c = '\n';
        }
        if (c == '\n') {
            ++line;
            if (stopAfterLineBreak)
                return true;
            passed = true;
            continue;
        }
        in.putback(static_cast<char>(c));
        return passed;
    }
}

void ZtStreamTokenizer::readWord(char* buffer, int size)
{
    if (size <= 0)
        return;
    buffer[0] = '\0';
    if (size == 1)
        return;
    std::istream& in = *input_;
    int c = in.get();
    if (c == kEnd)
        return;
    int n = 0;
    // The first character is taken whatever it is, so the call always moves on, even on a
    // character that would end a word further along.
    buffer[n++] = static_cast<char>(c);
    if (c != '<' && c != '>') {
        // A word too long for the buffer is split, not dropped: with size 4, "abcdef" gives "abc"
        // and the next call "def".
        while (n < size - 1) {
            c = in.peek();
            if (c == kEnd || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
                c == '\v' || c == '(' || c == ')' || c == ',' || c == '<' || c == '#' || c == '>')
                break;
            if (operatorChars && (c == '/' || c == '*'))
                break;
            buffer[n++] = static_cast<char>(in.get());
        }
    }
    buffer[n] = '\0';
}

void ZtStreamTokenizer::nextToken(char* buffer, int size)
{
    if (size <= 0)
        return;
    buffer[0] = '\0';
    std::istream& in = *input_;
    bool passed = skipBlanks(false);
    // Several breaks in a row give one token: "a", two blank lines and "b" come out as "a", "\n",
    // "b".
    if (passed && !atLineStart) {
        atLineStart = true;
        setToken(buffer, size, lineBreakToken.chars());
        return;
    }
    if (atLineStart && in.peek() == ':') {
        // The ':' stays in the stream and inKeyword is cleared, so the next call delivers the
        // keyword itself. Lines ":A" and ":B" give ":A", "\n", the end-of-section token, ":B".
        if (inKeyword) {
            inKeyword = false;
            setToken(buffer, size, endOfSectionToken.chars());
            return;
        }
        inKeyword = true;
    }

    int c = in.peek();
    if (c == kEnd)
        return;   // the empty token; atLineStart is left as it is
    atLineStart = false;
    if (operatorChars && (c == '/' || c == '*')) {
        char op[2] = {static_cast<char>(in.get()), '\0'};
        setToken(buffer, size, op);
        return;
    }
    if (c == '"') {
        int n = 0;
        if (n < size - 1)
            buffer[n++] = static_cast<char>(in.get());
        // Starting from the opening quote, not a backslash, lets a second quote close at once, so
        // an empty string is a token of two quotes.
        int previous = '"';
        while (n < size - 1) {
            c = in.peek();
            if (c == kEnd || c == '\n')
                break;
            buffer[n++] = static_cast<char>(in.get());
            if (c == '"' && previous != '\\')
                break;
            previous = c;
        }
        buffer[n] = '\0';
        return;
    }
    readWord(buffer, size);
}

void ZtStreamTokenizer::nextTokenSkippingNewlines(char* buffer, int size)
{
    // The size test comes first because nextToken leaves the buffer unwritten when size is not
    // positive. The empty token at the end of input also ends the loop.
    do
        nextToken(buffer, size);
    while (size > 0 && lineBreakToken == buffer);
}

bool ZtStreamTokenizer::readRestOfLine(ZtStr& text, bool countLine)
{
    std::istream& in = *input_;
    int c = in.peek();
    if (c == kEnd || c == ':')
        return false;
    // As ZtStr::readLine (a final carriage return dropped), but telling whether the
    // line ended with a line feed.
    std::string read;
    std::getline(in, read);
    // getline sets the end-of-input flag only when no line feed closed the line, and only a line
    // feed that was really read may be put back.
    bool endedWithLineFeed = !in.eof();
    if (!read.empty() && read.back() == '\r')
        read.pop_back();
    text = read.c_str();
    int hash;
    if (text.find('#', &hash)) {
        text = text.substring(0, hash);
        text.stripTrailingSpace();
    }
    // A line feed put back is counted later by skipBlanks, so counting it here too would count the
    // line twice.
    if (countLine) {
        ++line;
    } else if (endedWithLineFeed) {
        in.putback('\n');
    }
    return true;
}

void ZtStreamTokenizer::prefixLineNumber(int offset)
{
    if (noLineNumbers)
        return;
    ZtStatus* newest = ZtGlobalStatus().latest();
    if (!newest)
        return;
    ZtStr text;
    text.format("Line %d:  ", line + offset);
    text.append(newest->message().chars());
    // The message keeps its severity and its older messages, which are not copied.
    newest->setMessage(text);
}

// ---------------------------------------------------------------------------------------
// Channels

namespace {

const char* const kUpperNames[] = {"RX", "RY", "RZ", "TX", "TY", "TZ"};
const char* const kLowerNames[] = {"rx", "ry", "rz", "tx", "ty", "tz"};

}  // namespace

const char* ZtDOFChannelName(const int& index, bool lowerCase)
{
    if (index < 0 || index > 5)
        return nullptr;
    return lowerCase ? kLowerNames[index] : kUpperNames[index];
}

std::ostream& operator<<(std::ostream& out, const ZtDOFChannel& channel)
{
    // As an unsigned value, a channel cast from a negative number is also above 5.
    unsigned index = channel;
    if (index > 5) {
        out.setstate(std::ios::badbit);
        return out;
    }
    return out << kUpperNames[index];
}

int ZtDOFChannelToNumber(unsigned channel)
{
    // The index puts rotations first and the numbering translations first: RX, index 0, is 4 and
    // TX, index 3, is 1.
    static const int numbers[] = {4, 5, 6, 1, 2, 3};
    return channel <= 5 ? numbers[channel] : -1;
}

ZtDOFChannel ZtDOFChannelFromNumber(unsigned number)
{
    switch (number) {
    case 2: return ZtDOF_TY;
    case 3: return ZtDOF_TZ;
    case 4: return ZtDOF_RX;
    case 5: return ZtDOF_RY;
    case 6: return ZtDOF_RZ;
    // 1 arrives here together with invalid numbers, so the -1 of ZtDOFChannelToNumber comes back
    // as TX.
    default: return ZtDOF_TX;
    }
}

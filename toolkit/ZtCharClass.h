// Byte and character tests, each meaning once.
//
// The byte tests answer as the "C" locale does, whatever locale the process has set; they take
// a byte value (0 to 255) or EOF, which is never in a class. The character tests answer with
// the current locale's classes of the C library, for the text that follows them.
#ifndef ZTCHARCLASS_H
#define ZTCHARCLASS_H

#include <cctype>

// A space or a tab.
inline bool ZtIsBlankByte(int c)
{
    return c == ' ' || c == '\t';
}

// White space of the "C" locale: space, tab, line feed, vertical tab, form feed, carriage return.
// Six compares, which the compiler folds into one mask test.
inline bool ZtIsSpaceByte(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline bool ZtIsDigitByte(int c)
{
    return c >= '0' && c <= '9';
}

// The letters of the "C" locale.
inline bool ZtIsLetterByte(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A letter or digit of the "C" locale, or '_'.
inline bool ZtIsWordByte(int c)
{
    return ZtIsLetterByte(c) || ZtIsDigitByte(c) || c == '_';
}

// White space of the current locale. Every locale of the C library classes the ASCII bytes as
// the "C" locale does, so only the others ask it.
inline bool ZtIsLocaleSpace(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80)
        return ZtIsSpaceByte(u);
    return std::isspace(u) != 0;
}

inline bool ZtIsLocaleDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

inline bool ZtIsLocaleAlpha(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

inline bool ZtIsLocaleAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

inline bool ZtIsLocaleHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

inline bool ZtIsLocalePunct(char c)
{
    return std::ispunct(static_cast<unsigned char>(c)) != 0;
}

// The first character of a name (a letter or '_') and any other (a letter, a digit or '_').
inline bool ZtIsLocaleNameStart(char c)
{
    return ZtIsLocaleAlpha(c) || c == '_';
}

inline bool ZtIsLocaleNameChar(char c)
{
    return ZtIsLocaleAlnum(c) || c == '_';
}

#endif

// A record's check word: set on construction, never copied, zeroed on destruction, so a
// record can tell a live object of its kind from freed or foreign memory.
#ifndef ZTCHECKWORD_H
#define ZTCHECKWORD_H

#include <cstdint>

// Word is the stored type (64 bits unless a record's layout keeps a narrower one).
template <uint64_t Value, class Word = uint64_t>
class ZtCheckWord
{
public:
    static_assert(static_cast<Word>(Value) == Value, "the value fits the word");

    ZtCheckWord() : word_(Value) {}
    // noexcept, so that containers move the records that hold a check word.
    ZtCheckWord(const ZtCheckWord&) noexcept : word_(Value) {}
    ZtCheckWord& operator=(const ZtCheckWord&) { return *this; }  // a live record stays live
    ~ZtCheckWord() { word_ = 0; }

    bool isValid() const { return word_ == Value; }
    Word value() const { return word_; }
    operator Word() const { return word_; }   // compares as the number it holds
    // Sets the word itself (a test that stands for corrupted memory); a record copied or
    // assigned later still keeps its own.
    ZtCheckWord& operator=(Word word)
    {
        word_ = word;
        return *this;
    }
    static constexpr Word expected = Value;

private:
    volatile Word word_;   // volatile: the zeroing store is not optimised away
};

#endif

// A record's check word: set on construction, never copied, zeroed on destruction, so a
// record can tell a live object of its kind from freed or foreign memory.
#ifndef ZTCHECKWORD_H
#define ZTCHECKWORD_H

#include <cstdint>

template <uint64_t Value>
class ZtCheckWord
{
public:
    ZtCheckWord() : word_(Value) {}
    ZtCheckWord(const ZtCheckWord&) : word_(Value) {}
    ZtCheckWord& operator=(const ZtCheckWord&) { return *this; }  // a live record stays live
    ~ZtCheckWord() { word_ = 0; }

    bool isValid() const { return word_ == Value; }
    uint64_t value() const { return word_; }
    operator uint64_t() const { return word_; }   // compares as the number it holds
    // Sets the word itself (a test that stands for corrupted memory); a record copied or
    // assigned later still keeps its own.
    ZtCheckWord& operator=(uint64_t word)
    {
        word_ = word;
        return *this;
    }
    static constexpr uint64_t expected = Value;

private:
    volatile uint64_t word_;   // volatile: the zeroing store is not optimised away
};

#endif

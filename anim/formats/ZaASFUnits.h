// Skeleton units: the unit record of mass, length and angle with its conversions, the
// readers of a ":units" section (the version 2 form with unit names and factors, and the
// version 1.1 form with plain numbers) and its writers.
//
// Readers take a tokenizer set up by the caller, report every problem as an error on the
// global status chain (with the tokenizer's "Line %d:  " prefix) and stop at the first.
// The caller judges the step by the newest message of the chain and adds its own section
// message.
#ifndef ZAASFUNITS_H
#define ZAASFUNITS_H

#include <iosfwd>
#include <optional>

#include "ZtStr.h"

class ZtStreamTokenizer;

// One unit with its scale factor. Conversions are single precision; the effective multiplier m is
// factor, or 1 / factor when multiply is false.
class ZaASFUnits
{
public:
    // Unit codes by quantity; 0 means not given.
    enum MassUnit { Milligrams = 1, Grams = 2, Kilograms = 3 };
    enum LengthUnit { Millimetres = 1, Centimetres = 2, Metres = 3, Inches = 4, Feet = 5, Yards = 6 };
    enum AngleUnit { Degrees = 1, Radians = 2 };

    ZaASFUnits() : factor(1.0f), multiply(true), unit(0) {}
    ZaASFUnits(float factor, bool multiply, int unit) : factor(factor), multiply(multiply), unit(unit) {}

    float multiplier() const { return multiply ? factor : 1.0f / factor; }

    // A value in the file's length unit to inches and back; 0 for a code outside 1..6.
    float lengthToInches(float value) const;
    float inchesToLength(float inches) const;
    // A mass in the file's unit to kilograms and back; 0 for a code outside 1..3.
    float massToKilograms(float value) const;
    float kilogramsToMass(float kilograms) const;

    // "mm" .. "yd" (exact, case-sensitive) give 1..6; anything else, null included, 0.
    static int lengthUnitFromName(const ZtStr& name);
    // "mm" .. "yd" for codes 1..6, a null string for any other code.
    ZtStr lengthUnitName() const;

    // "*" or "/" and the factor in the stream's current number format.
    void writeFactor(std::ostream& out) const;
    // writeFactor unless the factor is exactly 1.
    void writeFactorIfNotOne(std::ostream& out) const;
    // "mass kg*2" and so on, without a line break; an unknown code writes no unit name.
    void writeMass(std::ostream& out) const;
    // The label (or "length" when null), a blank, the unit name and the factor suffix.
    void writeLength(std::ostream& out, const char* label = nullptr) const;
    void writeAngle(std::ostream& out) const;

    float factor;    // > 0 when read from a file
    bool multiply;   // file values are multiplied by factor ("*"), else divided ("/")
    int unit;        // code by quantity, 0 = not given
};

// The rest of one units entry after its keyword: a unit name, then optionally "*" or "/"
// and a factor. quantity ("mass", "length", "angle") is for the messages. The name is
// not examined here. Operator tokens are on while the entry is read.
void ZaReadUnitsEntry(ZtStreamTokenizer& tokenizer, const ZtStr& quantity, ZtStr& unitName,
                      bool& multiply, float& factor);

// The entries of a version 2 ":units" section up to its end; each keyword at most once.
// A record is set only when its entry reads without error; the others keep what the
// caller preset. The end of input ends the section like the next section keyword.
void ZaReadUnitsSection(ZtStreamTokenizer& tokenizer, ZaASFUnits& mass, ZaASFUnits& length,
                        ZaASFUnits& angle);

// One length entry without a keyword (the "units" value of a skin); unit names in any
// case. The record is changed only on success.
void ZaReadLengthUnits(ZtStreamTokenizer& tokenizer, ZaASFUnits& length);

// The version 1.1 ":units" section: "mass x" (kilograms, factor 1 / x), "length x"
// (inches, factor 1 / x) and "angle deg|rad". Each quantity read without error is set;
// the others are left as they are. x must be a finite number above 0 for length.
void ZaReadVersion1UnitsSection(ZtStreamTokenizer& tokenizer, std::optional<ZaASFUnits>& mass,
                                std::optional<ZaASFUnits>& length,
                                std::optional<ZaASFUnits>& angle);

// ":units\n" and one line per non-null record, each indented by two blanks. The version 2
// form writes mass, length, angle by their writers; the version 1.1 form writes "angle deg"
// or "angle rad", then kilogramsToMass(1) and inchesToLength(1) with 5 decimals. The stream
// is checked after the ":units" line ("Unable to write units.") and, in the 1.1 form, after
// the angle and mass lines; false after such a failure (reported to the global chain).
bool ZaWriteUnitsSection(std::ostream& out, bool version1Form, const ZaASFUnits* mass,
                         const ZaASFUnits* length, const ZaASFUnits* angle);

#endif

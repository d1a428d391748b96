/*
 * Converts lengths to and from inches and masses to and from kilograms, and reads and writes the
 * ":units" text that fixes those conversions. A section reader matches a keyword, takes the name
 * and factor from ZaReadUnitsEntry or a plain number from readVersion1Factor, and then builds a
 * ZaASFUnits record. The name tables tie text to unit codes for readers and writers alike.
 * Failures travel on the global status chain, so the section readers test the newest status after
 * ZaReadUnitsEntry and stop at the first error, leaving records set before it in place.
 */
#include "ZaASFUnits.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "ZaASFNumbers.h"
#include "ZtNumberText.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"
#include "ZtStreamTokenizer.h"

namespace {

// Size in bytes of the readers' token buffers. It reaches the tokenizer as sizeof token, so those
// buffers have to stay arrays; a pointer there would pass the pointer's size.
const int kWordSize = 81;

// The order of the three tables is tied to the unit enums: index plus one is the code. "cm" at
// index 1 gives 2, which is Centimetres, so a new name needs its enum value at the same place.
const char* const kLengthNames[] = {"mm", "cm", "m", "in", "ft", "yd"};
const char* const kMassNames[] = {"mg", "g", "kg"};
const char* const kAngleNames[] = {"deg", "rad"};

// The name of unit code 1..N, null for any other code.
template <int N>
const char* unitName(const char* const (&names)[N], int unit)
{
    // The range test comes before the subtraction is used as an index, so code 0 (not given) gives
    // null and does not read in front of the table.
    return unit >= 1 && unit <= N ? names[unit - 1] : nullptr;
}

// One units entry without its line break: the label, a blank, the unit name if any and the
// factor unless it is 1.
void writeEntry(const ZaASFUnits& units, std::ostream& out, const char* label, const char* name)
{
    out << label << ' ';
    if (name)
        out << name;
    // The factor follows the name without a blank, as in "length cm*2".
    units.writeFactorIfNotOne(out);
}

// An older form's indented conversion line: the label, a blank and the factor to 5 places.
void writeFactorLine(std::ostream& out, const char* label, float factor)
{
    out << "  " << label << ' ';
    ZtWriteFixed(out, 5, factor);
    out << '\n';
}

// An empty token is the end of the input, the other one the start of the next section; both finish
// a section without an error.
bool isEnd(const char* token)
{
    return token[0] == '\0' || ZtStreamTokenizer::endOfSectionToken == token;
}

// The code (1-based) of a name in a table, compared without case; 0 when absent.
int codeNoCase(const ZtStr& name, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (name.compareNoCase(names[i]) == 0)
            return i + 1;
    return 0;
}

void errorWithLine(ZtStreamTokenizer& tokenizer, const ZtStr& text)
{
    // The message has to be on the chain first, because the line number is then put in front of
    // it.
    ZtError(text);
    tokenizer.prefixLineNumber(0);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Conversions

float ZaASFUnits::lengthToInches(float value) const
{
    // The scale factor is applied before the unit: 5 with "cm*2" becomes 10 cm and then about
    // 3.937 inches.
    const float v = value * multiplier();
    switch (unit) {
    case Millimetres: return v / 10.0f / 2.54f;
    case Centimetres: return v / 2.54f;
    case Metres: return v / 0.0254f;
    case Inches: return v;
    case Feet: return v * 12.0f;
    case Yards: return v * 36.0f;
    default: return 0.0f;
    }
}

// Undoes lengthToInches by dividing by the multiplier first. With "ft*2", 48 inches become 24 and
// then 2, and reading 2 gives 2 * 2 * 12 = 48 again.
float ZaASFUnits::inchesToLength(float inches) const
{
    const float v = inches / multiplier();
    switch (unit) {
    case Millimetres: return v * 2.54f * 10.0f;
    case Centimetres: return v * 2.54f;
    case Metres: return v * 0.0254f;
    case Inches: return v;
    case Feet: return v / 12.0f;
    case Yards: return v / 36.0f;
    default: return 0.0f;
    }
}

float ZaASFUnits::massToKilograms(float value) const
{
    // With "g*10" a value of 250 becomes 2500 g and then 2.5 kg.
    const float v = value * multiplier();
    switch (unit) {
    case Milligrams: return v / 1000000.0f;
    case Grams: return v / 1000.0f;
    case Kilograms: return v;
    default: return 0.0f;
    }
}

// For a record read from "mass x" the factor is 1 / x, so a mass of 1 gives x back, apart from
// rounding. The version 1.1 writer relies on this.
float ZaASFUnits::kilogramsToMass(float kilograms) const
{
    const float v = kilograms / multiplier();
    switch (unit) {
    case Milligrams: return v * 1000000.0f;
    case Grams: return v * 1000.0f;
    case Kilograms: return v;
    default: return 0.0f;
    }
}

int ZaASFUnits::lengthUnitFromName(const ZtStr& name)
{
    // Compares the exact case, unlike codeNoCase, which the readers use: "CM" gives 0 here and 2
    // there.
    for (int i = 0; i < 6; ++i)
        if (name == kLengthNames[i])
            return i + 1;
    return 0;
}

ZtStr ZaASFUnits::lengthUnitName() const
{
    const char* name = unitName(kLengthNames, unit);
    return name ? ZtStr(name) : ZtStr();
}

// ---------------------------------------------------------------------------------------
// Writers

void ZaASFUnits::writeFactor(std::ostream& out) const
{
    out << (multiply ? "*" : "/") << static_cast<double>(factor);
}

void ZaASFUnits::writeFactorIfNotOne(std::ostream& out) const
{
    // Leaving out the suffix loses nothing even when multiply is false, since dividing by 1 equals
    // multiplying by 1 and a missing suffix reads as "*1".
    if (!(factor == 1.0f))
        writeFactor(out);
}

void ZaASFUnits::writeMass(std::ostream& out) const
{
    writeEntry(*this, out, "mass", unitName(kMassNames, unit));
}

void ZaASFUnits::writeLength(std::ostream& out, const char* label) const
{
    writeEntry(*this, out, label ? label : "length", unitName(kLengthNames, unit));
}

void ZaASFUnits::writeAngle(std::ostream& out) const
{
    writeEntry(*this, out, "angle", unitName(kAngleNames, unit));
}

bool ZaWriteUnitsSection(std::ostream& out, bool version1Form, const ZaASFUnits* mass,
                         const ZaASFUnits* length, const ZaASFUnits* angle)
{
    out << ":units\n";
    if (!out) {
        ZtError("Unable to write units.");
        return false;
    }
    if (version1Form) {
        if (angle) {
            // This form has no place for an angle factor, so the line carries the unit name alone,
            // and a code other than Radians is written as degrees.
            out << (angle->unit == ZaASFUnits::Radians ? "  angle rad\n" : "  angle deg\n");
            if (!out) {
                ZtError("Unable to write angle units.");
                return false;
            }
        }
        if (mass) {
            // The file holds how many file units make one kilogram. A record with factor 0.5 in
            // kilograms gives 1 / 0.5 = 2, and reading "mass 2" restores the factor 0.5.
            writeFactorLine(out, "mass", mass->kilogramsToMass(1.0f));
            if (!out) {
                ZtError("Unable to write mass conversion factor.");
                return false;
            }
        }
        if (length) {
            writeFactorLine(out, "length", length->inchesToLength(1.0f));
        }
        return true;
    }
    // Each given quantity on its own indented line.
    auto entryLine = [&out](const ZaASFUnits* units, auto write) {
        // A null record means the quantity is left out, line and all.
        if (units) {
            out << "  ";
            write(*units);
            out << '\n';
        }
    };
    entryLine(mass, [&out](const ZaASFUnits& u) { u.writeMass(out); });
    entryLine(length, [&out](const ZaASFUnits& u) { u.writeLength(out); });
    entryLine(angle, [&out](const ZaASFUnits& u) { u.writeAngle(out); });
    return true;
}

// ---------------------------------------------------------------------------------------
// Readers

void ZaReadUnitsEntry(ZtStreamTokenizer& tokenizer, const ZtStr& quantity, ZtStr& unitName,
                      bool& multiply, float& factor)
{
    // These defaults stand when the entry has no operator, so "mass kg" reads as a factor of 1.
    multiply = true;
    factor = 1.0f;
    char token[kWordSize];
    const bool operatorsBefore = tokenizer.operatorChars;
    // With operators as tokens of their own, "kg*2" comes apart into "kg", "*" and "2".
    tokenizer.operatorChars = true;
    tokenizer.nextTokenSkippingNewlines(token, sizeof token);
    unitName = token;
    // Line breaks are not skipped here, because one after the unit name means that no factor
    // follows. The name before it and the factor after an operator may stand on a later line.
    tokenizer.nextToken(token, sizeof token);
    // The caller's setting is put back before the first return, so it is restored on each way out.
    tokenizer.operatorChars = operatorsBefore;

    // The end of input ends the entry as a line break does.
    if (token[0] == '\0' || ZtStreamTokenizer::lineBreakToken == token)
        return;
    // The operator has to be a token of one character; anything longer falls through to the error,
    // with multiply and factor still at their defaults.
    if (token[0] == '*' && token[1] == '\0') {
        multiply = true;
    } else if (token[0] == '/' && token[1] == '\0') {
        multiply = false;
    } else {
        ZtStr text;
        text.format("Invalid operator \"%s\" for %s in :units section..", token, quantity.chars());
        errorWithLine(tokenizer, text);
        return;
    }

    tokenizer.nextTokenSkippingNewlines(token, sizeof token);
    float value = 0.0f;
    // sscanf takes its decimal point from the C locale, so this object has to be in place before
    // the conversion and stay alive through it.
    ZtClassicLocaleScope classic;
    if (std::sscanf(token, "%g", &value) != 1) {
        ZtError("Invalid number.");
        value = 0.0f;
    }
    // Stored before the checks below, so after an error factor may hold a rejected value. Callers
    // have to test the status before using it.
    factor = value;
    if (ZtLastStatusIsError()) {
        ZtStr text;
        text.format("Unable to read scale factor for %s in :units section.", quantity.chars());
        errorWithLine(tokenizer, text);
        return;
    }
    // A NaN or an infinite factor would turn every converted value into NaN or 0.
    if (!std::isfinite(value)) {
        ZtStr what;
        what.format("%s in :units section", quantity.chars());
        // Zero is refused because "*0" would turn each value into 0 and "/0" would give an
        // infinite multiplier; a negative factor would flip signs.
        errorWithLine(tokenizer, ZaNotFiniteMessage(token, what.chars()));
    } else if (!(value > 0.0f)) {
        ZtStr text;
        text.format("Invalid scale factor for %s in :units section.", quantity.chars());
        errorWithLine(tokenizer, text);
    }
}

namespace {

// One row per keyword of the section. word serves both for matching and for the messages, names
// and count are the table whose position gives the code, and record points at the caller's object.
struct Quantity
{
    const char* word;
    const char* const* names;
    int count;
    ZaASFUnits* record;
    bool seen;
};

}  // namespace

void ZaReadUnitsSection(ZtStreamTokenizer& tokenizer, ZaASFUnits& mass, ZaASFUnits& length,
                        ZaASFUnits& angle)
{
    Quantity quantities[3] = {{"mass", kMassNames, 3, &mass, false},
                              {"length", kLengthNames, 6, &length, false},
                              {"angle", kAngleNames, 2, &angle, false}};
    char token[kWordSize];
    for (;;) {
        tokenizer.nextTokenSkippingNewlines(token, sizeof token);
        if (isEnd(token))
            return;
        ZtStr word(token);
        Quantity* q = nullptr;
        for (Quantity& candidate : quantities)
            if (word.compareNoCase(candidate.word) == 0)
                q = &candidate;
        ZtStr text;
        if (!q) {
            text.format("Unexpected '%s' in :units section.", token);
            errorWithLine(tokenizer, text);
            return;
        }
        if (q->seen) {
            text.format("Duplicate %s specification in :units section.", q->word);
            errorWithLine(tokenizer, text);
            return;
        }
        // Marked as soon as the keyword is accepted, so a second "mass" is refused before its
        // entry is read and cannot replace the first.
        q->seen = true;

        ZtStr name;
        bool multiply = true;
        float factor = 1.0f;
        ZaReadUnitsEntry(tokenizer, q->word, name, multiply, factor);
        // The entry reader has already reported the reason, so nothing is added here.
        if (ZtLastStatusIsError())
            return;
        // A keyword at the very end of the input leaves the name empty, which matches no table
        // entry and is reported as an invalid unit type.
        int code = codeNoCase(name, q->names, q->count);
        if (code == 0) {
            text.format("Invalid %s unit type \"%s\" in :units section.", q->word, name.chars());
            errorWithLine(tokenizer, text);
            return;
        }
        *q->record = ZaASFUnits(factor, multiply, code);
    }
}

void ZaReadLengthUnits(ZtStreamTokenizer& tokenizer, ZaASFUnits& length)
{
    ZtStr name;
    bool multiply = true;
    float factor = 1.0f;
    // Everything is read into locals and the record is assigned last, which keeps the caller's
    // value on an error.
    ZaReadUnitsEntry(tokenizer, "length", name, multiply, factor);
    if (ZtLastStatusIsError())
        return;
    int code = codeNoCase(name, kLengthNames, 6);
    if (code == 0) {
        ZtStr text;
        text.format("Invalid length unit type \"%s\".", name.chars());
        errorWithLine(tokenizer, text);
        return;
    }
    length = ZaASFUnits(factor, multiply, code);
}

namespace {

// "mass x" and "length x": the value's reciprocal as the factor, or false after the
// messages.
bool readVersion1Factor(ZtStreamTokenizer& tokenizer, const char* quantity, bool checkRange,
                        float* factor)
{
    char token[kWordSize];
    tokenizer.nextTokenSkippingNewlines(token, sizeof token);
    float value = 0.0f;
    ZtStr text;
    if (!ZaReadLeadingFloat(token, &value)) {
        text.format("Unable to read %s data in :units section.", quantity);
        errorWithLine(tokenizer, text);
        return false;
    }
    // A NaN or an infinity as the value or as its reciprocal (0) would make every
    // converted value NaN, infinite or 0; a negative length would turn lengths round.
    if (!std::isfinite(value)) {
        text.format("%s in :units section", quantity);
        errorWithLine(tokenizer, ZaNotFiniteMessage(token, text.chars()));
        text.format("Unable to read %s data in :units section.", quantity);
        errorWithLine(tokenizer, text);
        return false;
    }
    // Zero fails for both quantities, as 1 / 0 is infinite, and so does a tiny value such as
    // 1e-39, whose reciprocal exceeds the float range. The sign is tested for length, where
    // checkRange is set, and not for mass.
    if ((checkRange && !(value > 0.0f)) || !std::isfinite(1.0f / value)) {
        text.format("Invalid scale factor for %s in :units section.", quantity);
        errorWithLine(tokenizer, text);
        text.format("Unable to read %s data in :units section.", quantity);
        errorWithLine(tokenizer, text);
        return false;
    }
    *factor = 1.0f / value;
    return true;
}

}  // namespace

void ZaReadVersion1UnitsSection(ZtStreamTokenizer& tokenizer, std::optional<ZaASFUnits>& mass,
                                std::optional<ZaASFUnits>& length,
                                std::optional<ZaASFUnits>& angle)
{
    bool seen[3] = {false, false, false};
    const char* const words[3] = {"mass", "length", "angle"};
    char token[kWordSize];
    for (;;) {
        tokenizer.nextTokenSkippingNewlines(token, sizeof token);
        if (isEnd(token))
            return;
        ZtStr word(token);
        // Index into both words and seen; -1 means that the word is no keyword.
        int which = -1;
        for (int i = 0; i < 3; ++i)
            if (word.compareNoCase(words[i]) == 0)
                which = i;
        ZtStr text;
        if (which < 0) {
            text.format("Unexpected '%s' in :units section.", token);
            errorWithLine(tokenizer, text);
            return;
        }
        if (seen[which]) {
            text.format("Duplicate %s specification in :units section.", words[which]);
            errorWithLine(tokenizer, text);
            return;
        }
        seen[which] = true;

        float factor = 1.0f;
        if (which == 0) {
            if (!readVersion1Factor(tokenizer, "mass", false, &factor))
                return;
            mass = ZaASFUnits(factor, true, ZaASFUnits::Kilograms);
        } else if (which == 1) {
            if (!readVersion1Factor(tokenizer, "length", true, &factor))
                return;
            // The number counts file units per inch. "length 0.5" gives the factor 2, so a file
            // length of 10 becomes 20 inches.
            length = ZaASFUnits(factor, true, ZaASFUnits::Inches);
        } else {
            tokenizer.nextTokenSkippingNewlines(token, sizeof token);
            int code = codeNoCase(ZtStr(token), kAngleNames, 2);
            if (code == 0) {
                errorWithLine(tokenizer, "Illegal value for angle.");
                return;
            }
            // The table position is the code here too: "deg" gives 1 and "rad" gives 2, with a
            // factor of 1.
            angle = ZaASFUnits(1.0f, true, code);
        }
    }
}

/*
 * Checks how unit records are read from a :units section, converted to and from inches and
 * kilograms, and written in the 1.x and later forms. readSection() and readVersion1() wrap entry
 * lines in a section, run the matching reader and gather the records and errors. A record holds a
 * unit code, a factor and whether to multiply or divide by it. The code has meaning only together
 * with a quantity: 2 is cm for length, g for mass and rad for angle.
 */
#include "ZaASFUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "FormatsTestSupport.h"

namespace {

struct SectionResult
{
    ZaASFUnits mass, length, angle;
    std::string errors;
    std::string after;   // the token after the section
};

SectionResult readSection(const std::string& body)
{
    SectionInput in(":units\n" + body + ":root\n");
    SectionResult r;
    ZaReadUnitsSection(in.tokenizer, r.mass, r.length, r.angle);
    r.errors = errorText();
    r.after = in.next();
    return r;
}

TEST(ZaASFUnitsTest, LengthEntries)
{
    struct Case
    {
        const char* entry;
        int unit;
        bool multiply;
        float factor;
        float inchesOfOne;
    };
    // A value is scaled first and then converted: with mm*2.54, 1 becomes 2.54 mm, or 0.1 inch;
    // with ft/3 it becomes a third of a foot, or 4 inches. An entry without an operator gets
    // multiply and factor 1, which changes nothing. Names match in upper or lower case.
    const Case cases[] = {
        {"length mm*2.54", 1, true, 2.54f, 0.1f},
        {"length mm * 2.54", 1, true, 2.54f, 0.1f},
        {"length MM*2.54", 1, true, 2.54f, 0.1f},
        {"LENGTH Mm *\n   2.54", 1, true, 2.54f, 0.1f},   // the factor may stand on a later line
        {"length in/2", 4, false, 2.0f, 0.5f},
        {"length cm", 2, true, 1.0f, 1.0f / 2.54f},
        {"length m", 3, true, 1.0f, 1.0f / 0.0254f},
        {"length ft/3", 5, false, 3.0f, 4.0f},
        {"length yd", 6, true, 1.0f, 36.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SectionResult r = readSection(std::string("  ") + c.entry + "\n");
        EXPECT_EQ(r.errors, "");
        EXPECT_EQ(r.length.unit, c.unit);
        EXPECT_EQ(r.length.multiply, c.multiply);
        EXPECT_FLOAT_EQ(r.length.factor, c.factor);
        EXPECT_FLOAT_EQ(r.length.lengthToInches(1.0f), c.inchesOfOne);
        EXPECT_EQ(r.after, ":root");
        // Untouched quantities keep the caller's preset.
        EXPECT_EQ(r.mass.unit, 0);
    }
    // Going back from inches undoes the scaling: 0.5 inch times 2 is 1.
    SectionResult half = readSection("  length in/2\n");
    EXPECT_FLOAT_EQ(half.length.inchesToLength(0.5f), 1.0f);
}

TEST(ZaASFUnitsTest, SectionErrors)
{
    struct Case
    {
        const char* body;
        const char* errors;
    };
    // A factor has to be a finite number above zero that fits a float: 1e39 exceeds the largest
    // float, about 3.4e38, and is refused like inf. A word that is no number gives two messages,
    // the number parser's and then the section's, joined by " | ".
    const Case cases[] = {
        {"  mass kg\n  length mm 2.54\n",
         "Line 3:  Invalid operator \"2.54\" for length in :units section.."},
        {"  length mm*0\n", "Line 2:  Invalid scale factor for length in :units section."},
        {"  length mm*-1\n", "Line 2:  Invalid scale factor for length in :units section."},
        {"  length mm*nan\n", "Line 2:  Invalid value of nan for length in :units section."},
        {"  length mm/inf\n", "Line 2:  Invalid value of inf for length in :units section."},
        {"  mass kg/-INF\n", "Line 2:  Invalid value of -INF for mass in :units section."},
        {"  angle deg*1e39\n", "Line 2:  Invalid value of 1e39 for angle in :units section."},
        {"  angle deg*x\n",
         "Invalid number. | Line 2:  Unable to read scale factor for angle in :units section."},
        {"  length in\n  length cm\n", "Line 3:  Duplicate length specification in :units section."},
        {"  mass kg\n  mass g\n", "Line 3:  Duplicate mass specification in :units section."},
        {"  time s\n", "Line 2:  Unexpected 'time' in :units section."},
        // The entry has read its line break: the tokenizer already counts the next line.
        {"  mass lb\n", "Line 3:  Invalid mass unit type \"lb\" in :units section."},
        {"  length furlong\n", "Line 3:  Invalid length unit type \"furlong\" in :units section."},
        {"  angle grad*2\n", "Line 2:  Invalid angle unit type \"grad\" in :units section."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(readSection(c.body).errors, c.errors);
    }
}

TEST(ZaASFUnitsTest, RecordsReadBeforeAnErrorKeepTheirValues)
{
    // The failed entry stores neither unit nor factor, and reading stops there, so the valid angle
    // line after it is not taken up.
    SectionResult r = readSection("  mass g\n  length cm*nan\n  angle rad\n");
    EXPECT_EQ(r.mass.unit, 2);
    EXPECT_EQ(r.length.unit, 0);
    EXPECT_EQ(r.length.factor, 1.0f);
    EXPECT_EQ(r.angle.unit, 0);
}

TEST(ZaASFUnitsTest, SectionEndsAtEndOfInput)
{
    // The last entry has neither a line break nor a following keyword, so the end of input has to
    // finish both the entry and the section.
    SectionInput in(":units\n  mass kg\n  length in\n  angle rad");
    ZaASFUnits mass, length, angle;
    ZaReadUnitsSection(in.tokenizer, mass, length, angle);
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(angle.unit, 2);
}

TEST(ZaASFUnitsTest, LengthUnitsOfASkin)
{
    {
        SectionInput in("units CM*2\n");
        // The preset is inches, code 4. A successful read replaces it, while the unknown name in
        // the second block leaves it as it was.
        ZaASFUnits length(1.0f, true, 4);
        ZaReadLengthUnits(in.tokenizer, length);
        EXPECT_EQ(errorText(), "");
        EXPECT_EQ(length.unit, 2);
        EXPECT_EQ(length.factor, 2.0f);
    }
    {
        SectionInput in("units furlong\n");
        ZaASFUnits length(1.0f, true, 4);
        ZaReadLengthUnits(in.tokenizer, length);
        EXPECT_EQ(errorText(), "Line 2:  Invalid length unit type \"furlong\".");
        EXPECT_EQ(length.unit, 4);
    }
}

TEST(ZaASFUnitsTest, NamesAreCaseSensitiveOutsideSections)
{
    EXPECT_EQ(ZaASFUnits::lengthUnitFromName("mm"), 1);
    EXPECT_EQ(ZaASFUnits::lengthUnitFromName("yd"), 6);
    // An unknown name gives 0, and capitals count as unknown here although the section reader
    // accepts MM.
    EXPECT_EQ(ZaASFUnits::lengthUnitFromName("MM"), 0);
    EXPECT_EQ(ZaASFUnits::lengthUnitFromName(ZtStr()), 0);
    EXPECT_TRUE(ZaASFUnits(1, true, 7).lengthUnitName().isNull());
    // Code 7 names no length unit, and on the next line code 4 is inches, which is no mass unit.
    // Converting with such a code gives 0, not the unscaled value.
    EXPECT_EQ(ZaASFUnits(1, true, 7).lengthToInches(3.0f), 0.0f);
    EXPECT_EQ(ZaASFUnits(1, true, 4).massToKilograms(3.0f), 0.0f);
}

TEST(ZaASFUnitsTest, MassConversions)
{
    EXPECT_FLOAT_EQ(ZaASFUnits(2.0f, true, 1).massToKilograms(500.0f), 0.001f);
    EXPECT_FLOAT_EQ(ZaASFUnits(2.0f, false, 2).massToKilograms(500.0f), 0.25f);
    EXPECT_FLOAT_EQ(ZaASFUnits(1.0f, true, 3).kilogramsToMass(4.0f), 4.0f);
    EXPECT_FLOAT_EQ(ZaASFUnits(1.0f, true, 2).kilogramsToMass(0.25f), 250.0f);
}

TEST(ZaASFUnitsTest, EntryWriters)
{
    struct Case
    {
        ZaASFUnits units;
        int which;   // 0 mass, 1 length, 2 angle, 3 length labelled "units"
        const char* text;
    };
    // The factor is left out when the record multiplies by 1. A code without a name leaves just
    // the label and its blank, and a NaN factor is written out, since NaN does not equal 1.
    const Case cases[] = {
        {ZaASFUnits(1.0f, true, 2), 1, "length cm"},
        {ZaASFUnits(10.0f, false, 2), 1, "length cm/10"},
        {ZaASFUnits(2.54f, true, 1), 1, "length mm*2.54"},
        {ZaASFUnits(1.0f, true, 3), 0, "mass kg"},
        {ZaASFUnits(0.5f, false, 1), 0, "mass mg/0.5"},
        {ZaASFUnits(1.0f, true, 2), 2, "angle rad"},
        {ZaASFUnits(1.0f, true, 9), 2, "angle "},
        {ZaASFUnits(NAN, true, 1), 2, "angle deg*nan"},
        {ZaASFUnits(1.0f, true, 2), 3, "units cm"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        if (c.which == 0)
            c.units.writeMass(out);
        else if (c.which == 1)
            c.units.writeLength(out);
        else if (c.which == 2)
            c.units.writeAngle(out);
        else
            c.units.writeLength(out, "units");
        EXPECT_EQ(out.str(), c.text);
    }
}

TEST(ZaASFUnitsTest, WrittenEntriesReadBack)
{
    // These factors are exact in binary and print in full, so the checks after reading can ask for
    // equality.
    const ZaASFUnits mass(0.5f, false, 2), length(10.0f, false, 2), angle(2.0f, true, 1);
    std::ostringstream out;
    // false asks for the later form, with units by name; true gives the 1.x form, which writes
    // plain numbers for mass and length.
    ASSERT_TRUE(ZaWriteUnitsSection(out, false, &mass, &length, &angle));
    EXPECT_EQ(out.str(), ":units\n  mass g/0.5\n  length cm/10\n  angle deg*2\n");
    // The seven characters cut off are ":units\n", which readSection() adds again.
    SectionResult r = readSection(out.str().substr(7));
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.mass.unit, 2);
    EXPECT_FALSE(r.mass.multiply);
    EXPECT_EQ(r.mass.factor, 0.5f);
    EXPECT_EQ(r.length.factor, 10.0f);
    EXPECT_EQ(r.angle.factor, 2.0f);
}

struct Version1Result
{
    std::optional<ZaASFUnits> mass, length, angle;
    std::string errors;
    std::string written;
};

Version1Result readVersion1(const std::string& body)
{
    SectionInput in(":units\n" + body + ":root\n", 1.1f);
    Version1Result r;
    ZaReadVersion1UnitsSection(in.tokenizer, r.mass, r.length, r.angle);
    r.errors = errorText();
    // Quantities the section left out are written from these defaults. Writing runs even after a
    // read error, so written means something only when errors is empty.
    const ZaASFUnits kg(1.0f, true, 3), in4(1.0f, true, 4), deg(1.0f, true, 1);
    std::ostringstream out;
    ZaWriteUnitsSection(out, true, r.mass ? &*r.mass : &kg, r.length ? &*r.length : &in4,
                        r.angle ? &*r.angle : &deg);
    r.written = out.str();
    return r;
}

TEST(ZaASFUnitsTest, Version1Section)
{
    // Numbers are kept as reciprocals: mass 2 becomes kg with factor 1 / 2 = 0.5, and the writer
    // turns it back into 2.00000. The entries come out as angle, mass, length although they were
    // read as mass, length, angle.
    Version1Result r = readVersion1("  mass 2\n  length 0.45\n  angle RAD\n");
    EXPECT_EQ(r.errors, "");
    ASSERT_TRUE(r.mass && r.length && r.angle);
    EXPECT_EQ(r.mass->unit, 3);
    EXPECT_FLOAT_EQ(r.mass->factor, 0.5f);
    EXPECT_EQ(r.length->unit, 4);
    EXPECT_EQ(r.length->factor, 1.0f / 0.45f);
    EXPECT_EQ(r.angle->unit, 2);
    EXPECT_EQ(r.written, ":units\n  angle rad\n  mass 2.00000\n  length 0.45000\n");

    Version1Result defaults = readVersion1("  mass 70\n");
    EXPECT_FALSE(defaults.length);
    EXPECT_FALSE(defaults.angle);
    EXPECT_EQ(defaults.written, ":units\n  angle deg\n  mass 70.00000\n  length 1.00000\n");
}

TEST(ZaASFUnitsTest, Version1Errors)
{
    struct Case
    {
        const char* body;
        const char* errors;
    };
    // The reciprocal has to fit a float as well: 1e-40 is above zero, but 1 / 1e-40 = 1e40 is too
    // large, so it gets the same error as 0. A refused number reports its cause first, then the
    // entry that failed.
    const Case cases[] = {
        {"  length 0\n",
         "Line 2:  Invalid scale factor for length in :units section. | "
         "Line 2:  Unable to read length data in :units section."},
        {"  length -2\n",
         "Line 2:  Invalid scale factor for length in :units section. | "
         "Line 2:  Unable to read length data in :units section."},
        {"  length inf\n",
         "Line 2:  Invalid value of inf for length in :units section. | "
         "Line 2:  Unable to read length data in :units section."},
        {"  length 1e-40\n",
         "Line 2:  Invalid scale factor for length in :units section. | "
         "Line 2:  Unable to read length data in :units section."},
        // Nor may a mass be NaN or infinite, as read or as its reciprocal.
        {"  mass nan\n",
         "Line 2:  Invalid value of nan for mass in :units section. | "
         "Line 2:  Unable to read mass data in :units section."},
        {"  mass -inf\n",
         "Line 2:  Invalid value of -inf for mass in :units section. | "
         "Line 2:  Unable to read mass data in :units section."},
        {"  mass 0\n",
         "Line 2:  Invalid scale factor for mass in :units section. | "
         "Line 2:  Unable to read mass data in :units section."},
        {"  mass heavy\n", "Invalid number. | Line 2:  Unable to read mass data in :units section."},
        {"  length x\n", "Invalid number. | Line 2:  Unable to read length data in :units section."},
        {"  angle grad\n", "Line 2:  Illegal value for angle."},
        {"  angle deg\n  angle rad\n", "Line 3:  Duplicate angle specification in :units section."},
        {"  time 3\n", "Line 2:  Unexpected 'time' in :units section."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(readVersion1(c.body).errors, c.errors);
    }
}

TEST(ZaASFUnitsTest, WriteFailuresAreReported)
{
    const ZaASFUnits kg(1.0f, true, 3);
    std::ostringstream out;
    // With badbit set, insertions fail without a device being involved. The same record can serve
    // for the three quantities, since no text gets out.
    out.setstate(std::ios::badbit);
    ZtGlobalStatus().clear();
    EXPECT_FALSE(ZaWriteUnitsSection(out, true, &kg, &kg, &kg));
    EXPECT_EQ(errorText(), "Unable to write units.");
    ZtGlobalStatus().clear();
}

}  // namespace

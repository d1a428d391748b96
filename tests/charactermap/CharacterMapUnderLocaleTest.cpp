// Character maps loaded and saved by path while the process has a locale whose decimal point
// is ',' (set with setlocale, or as the C++ global locale): the messages and the saved bytes
// are those of the "C" locale.
#include <gtest/gtest.h>

#include <string>

#include "CommaLocale.h"
#include "TestSupport.h"
#include "ZaCharacterMap.h"
#include "ZtStatus.h"

namespace {

const char* const Header = "Zel Character Map File\nv1.00\n";

std::string loadAndSave(const std::string& dir)
{
    ZaCharacterMap map;
    map.load(ZtStr((dir + "/in.cm").c_str()), false);
    map.save(ZtStr((dir + "/out.cm").c_str()));
    return messagesAndSaved(dir + "/out.cm");
}

TEST(CharacterMapUnderLocaleTest, MapsLoadAndSaveAsInTheCLocale)
{
    const CommaLocale& comma = CommaLocale::get();
    if (comma.name().empty())
        GTEST_SKIP() << "No locale with ',' as decimal point: " << comma.why();
    struct Case
    {
        const char* name;
        std::string text;
        const char* expected;   // in the "C" locale's result
    };
    const Case cases[] = {
        {"rules", readFile(fixture("rules.cm")), "119.88"},
        {"rename", readFile(fixture("rename_map.cm")), "0.5"},
        {"variable and expression",
         std::string(Header) + "VARIABLE {\n  NAME: w\n  TYPE: SCALAR\n  VALUE: 2.5\n}\n"
                               "COPY_MOTION {\n  BODY {\n    TARGET: hip\n    EXPR {\n      EXPLICIT {\n"
                               "        VALUE: \"rx = w * 0.5 * src_hip.rx + 1.25e-1\"\n      }\n    }\n  }\n}\n",
         "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("map-locale");
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(writeFile(dir.path() + "/in.cm", c.text));
        ZtGlobalStatus().clear();
        const std::string inC = loadAndSave(dir.path());
        EXPECT_NE(inC.find(c.expected), std::string::npos) << inC;
        for (LocaleWay way : {LocaleWay::CLibrary, LocaleWay::Global}) {
            SCOPED_TRACE(localeWayName(way));
            std::string underComma;
            {
                LocaleScope scope(way, comma.name());
                underComma = loadAndSave(dir.path());
            }
            EXPECT_EQ(underComma, inC);
        }
    }
}

}  // namespace

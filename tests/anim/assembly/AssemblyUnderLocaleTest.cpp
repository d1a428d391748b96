// Scaling files and motion-capture documents applied onto a skeleton, read and saved by path
// while the process has a locale whose decimal point is ',' (set with setlocale, or as the
// C++ global locale): the messages and the saved bytes are those of the "C" locale.
#include <gtest/gtest.h>

#include <string>

#include "CommaLocale.h"
#include "TestSupport.h"
#include "ZaASFDocument.h"
#include "ZaAMCHeader.h"
#include "ZaMotion.h"
#include "ZaScaling.h"
#include "ZtStatus.h"
#include "ZtTimecodeStream.h"

namespace {

std::string scaling(const std::string& dir, const char* name)
{
    ZaScaling set;
    set.load(fixture(name).c_str(), false);
    set.save((dir + "/out.scl").c_str());
    return messagesAndSaved(dir + "/out.scl");
}

std::string amcMotion(const std::string& dir, const char* name)
{
    ZaASFDocument asf;
    asf.readFile(fixture("body22.asf").c_str());
    ZaMotion motion;
    ZaAMCHeader header;
    ZtArray<ZtTimecodeStream> streams;
    motion.readAMCFile(fixture(name).c_str(), &asf, &header, &streams, 0.0f);
    motion.save((dir + "/out.zsv").c_str(), ZtGlobalStatus());
    return messagesAndSaved(dir + "/out.zsv");
}

TEST(AssemblyUnderLocaleTest, ReadAndSavedAsInTheCLocale)
{
    const CommaLocale& comma = CommaLocale::get();
    if (comma.name().empty())
        GTEST_SKIP() << "No locale with ',' as decimal point: " << comma.why();
    struct Case
    {
        const char* name;
        std::string (*run)(const std::string& dir, const char* file);
        const char* file;
        const char* expected;   // in the "C" locale's result
    };
    const Case cases[] = {
        {"scaling file", scaling, "scaling/arm.scl", "1.000000"},
        {"AMC by channel onto a skeleton", amcMotion, "walk_channel.amc", "0.5"},
        {"AMC in DOF order onto a skeleton", amcMotion, "walk_order.amc", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("assembly-locale");
        ASSERT_FALSE(dir.path().empty());
        ZtGlobalStatus().clear();
        const std::string inC = c.run(dir.path(), c.file);
        EXPECT_NE(inC.find(c.expected), std::string::npos) << inC;
        for (LocaleWay way : {LocaleWay::CLibrary, LocaleWay::Global}) {
            SCOPED_TRACE(localeWayName(way));
            std::string underComma;
            {
                LocaleScope scope(way, comma.name());
                underComma = c.run(dir.path(), c.file);
            }
            EXPECT_EQ(underComma, inC);
        }
    }
}

}  // namespace

// ASCII case folding touches the 26 letters only, whatever the locale, and keeps every
// other byte; BaseName is what follows the last '/'.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "os/ascii.h"

namespace {

TEST(OsAscii, FoldsTheLettersOnlyWhateverTheLocale) {
    const char* before = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = before ? before : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");  // a locale whose toupper could touch other bytes
    const std::string mixed = "cust_1.Dbf \xE9\xC9\xFF@[`{";
    EXPECT_EQ(os::UpperAscii(mixed), "CUST_1.DBF \xE9\xC9\xFF@[`{");
    EXPECT_EQ(os::LowerAscii(mixed), "cust_1.dbf \xE9\xC9\xFF@[`{");
    EXPECT_EQ(os::UpperAscii('z'), 'Z');
    EXPECT_EQ(os::UpperAscii('\xE9'), '\xE9');
    std::setlocale(LC_CTYPE, saved.c_str());

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    for (const Case& c : {Case{"Cust.DBF", "CUST.dbf", true}, Case{"CUST", "CUST1", false},
                          Case{"\xE9", "\xC9", false}, Case{"", "", true}, Case{"@", "`", false}}) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(os::EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
    }
}

TEST(OsAscii, BaseNameFollowsTheLastSlash) {
    EXPECT_EQ(os::BaseName("/srv/app/CUST.dbf"), "CUST.dbf");
    EXPECT_EQ(os::BaseName("CUST.dbf"), "CUST.dbf");
    EXPECT_EQ(os::BaseName("/srv/app/"), "");
}

}  // namespace

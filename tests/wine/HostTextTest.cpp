// Parameter names and labels reach a Windows host in its ANSI code page: a layout's legend
// such as "Ö" must arrive as the code page's byte, not as two UTF-8 bytes shown as "Ã–".
#include "platform/HostText.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

TEST(HostTextTest, LegendsReachTheHostInTheAnsiCodePage) {
    ASSERT_EQ(GetACP(), 1252u) << "the cases below are those of Windows-1252";
    struct Case {
        const char* utf8;
        const char* host;
    };
    const Case cases[] = {
        {"", ""},
        {"A", "A"},
        {"back", "back"},
        {"\xC3\x96", "\xD6"},     // Ö (German)
        {"\xC3\x9F", "\xDF"},     // ß
        {"\xC3\xA9", "\xE9"},     // é (French)
        {"\xC2\xB2", "\xB2"},     // ²
        {"\xC2\xA7", "\xA7"},     // §
        {"\xE2\x82\xAC", "\x80"}, // €
        {"\xC5\x82", "l"},        // ł: not in the code page, its nearest letter
    };
    for (const Case& c : cases) {
        char host[33] = "unchanged";
        platform::toHostText(c.utf8, host, sizeof host);
        EXPECT_EQ(std::string(host), c.host) << c.utf8;
    }
    char cut[3];
    platform::toHostText("abcdef", cut, sizeof cut);
    EXPECT_EQ(std::string(cut), "ab");
}

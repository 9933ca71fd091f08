#include "services/player_address.h"

#include <gtest/gtest.h>

namespace {

struct Accepted {
    const char* text;
    const char* plain;
};

TEST(PlayerAddress, AcceptsFourDecimalGroupsAndDropsLeadingZeros)
{
    const Accepted cases[] = {
        {"192.168.1.20", "192.168.1.20"},
        {"010.001.001.001", "10.1.1.1"},  // decimal, not octal (8.1.1.1)
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"127.000.000.001", "127.0.0.1"},
        {"008.009.000.099", "8.9.0.99"},  // digits that octal would reject
    };
    for (const Accepted& c : cases)
        EXPECT_EQ(normalizePlayerAddress(QString::fromUtf8(c.text)), QString::fromUtf8(c.plain)) << c.text;
}

TEST(PlayerAddress, RefusesEverythingElse)
{
    const char* const cases[] = {
        "",
        "127.1",
        "1.2.3",
        "1.2.3.4.5",
        "0x7f.0.0.1",
        "1.2.3.4/evil",
        "1.2.3.4:8090",
        "256.1.1.1",
        "1.2.3.999",
        "0001.2.3.4",
        " 1.2.3.4",
        "1.2.3.4 ",
        "1.2.3.4\n",
        "1..3.4",
        ".1.2.3.4",
        "1.2.3.4.",
        "+1.2.3.4",
        "-1.2.3.4",
        "1.2.3.a",
        "localhost",
        "::1",
        "\xd9\xa1.2.3.4",   // Arabic-Indic digit one
        "\xef\xbc\x91.2.3.4",  // full-width digit one
    };
    for (const char* text : cases)
        EXPECT_EQ(normalizePlayerAddress(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(PlayerAddress, PortsFromOneTo65535)
{
    EXPECT_TRUE(isValidPlayerPort(1));
    EXPECT_TRUE(isValidPlayerPort(8090));
    EXPECT_TRUE(isValidPlayerPort(65535));
    EXPECT_FALSE(isValidPlayerPort(0));
    EXPECT_FALSE(isValidPlayerPort(-1));
    EXPECT_FALSE(isValidPlayerPort(65536));
}

}  // namespace

/*
 * Checks the mapping from 32-bit result codes to names: sample codes, the text given for codes
 * without a name, then the table itself. The first two tests go through DirectXResultName, while
 * the last walks DirectXResultTable, so a bad row fails there even if no sample covers it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/graphics/dx_result_names.hpp"

TEST(DirectXResultName, KnownCodesGiveTheirNames)
{
    // The codes stay unsigned because these literals exceed the int32_t range; the loop casts each
    // one for the call.
    struct Case {
        uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0x887601C2u, "DDERR_SURFACELOST"},
        {0x88760005u, "DDERR_ALREADYINITIALIZED"},
        {0x80004005u, "DSERR_GENERIC"},  // shared COM value: the sound name is kept
        {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x80004002u, "DSERR_NOINTERFACE"},
        {0x80040110u, "DSERR_NOAGGREGATION"},
        {0x800401F0u, "DDERR_NOTINITIALIZED"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x8876021Cu, "DDERR_WASSTILLDRAWING"},
        {0x88760800u, "D3DERR_INVALIDVERTEXFORMAT"},
        {0x88780096u, "DSERR_BUFFERLOST"},
        {0x8878000Au, "DSERR_ALLOCATED"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectXResultName(int32_t(c.code)), c.name);
}

TEST(DirectXResultName, UnknownCodesPrintAsBareLowerCaseHex)
{
    EXPECT_EQ(DirectXResultName(0x12345678), "12345678");
    EXPECT_EQ(DirectXResultName(int32_t(0x8876FFFFu)), "8876ffff");
    // Zero gives a single digit, so the hex is not padded to eight places.
    EXPECT_EQ(DirectXResultName(0), "0");
    EXPECT_EQ(DirectXResultName(0xABC), "abc");
}

TEST(DirectXResultName, TableHoldsEachCodeAndNameOnce)
{
    std::set<uint32_t> codes;
    std::set<std::string> names;
    for (const DirectXResultEntry& entry : DirectXResultTable()) {
        // insert().second is false when the value is already in the set, so a repeated code or
        // name fails and prints its entry.
        EXPECT_TRUE(codes.insert(entry.code).second) << entry.name;
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        std::string name = entry.name;
        bool drawing = name.starts_with("DDERR_") || name.starts_with("D3DERR_");
        bool sound = name.starts_with("DSERR_");
        // Codes of their own lie in their interface's facility; the rest are
        // standard COM results.
        uint32_t facility = (entry.code >> 16) & 0x1FFF;
        // For 0x887601C2 the shift leaves 0x8876 and the mask drops the top three bits, giving
        // 0x876.
        if (facility == 0x876)
            EXPECT_TRUE(drawing) << name;
        else if (facility == 0x878)
            EXPECT_TRUE(sound) << name;
        else
            EXPECT_TRUE(facility == 0 || facility == 4 || facility == 7) << name;
        // The top bit marks failure, which makes the code negative as an int32_t.
        EXPECT_TRUE(entry.code & 0x80000000u) << name << " is a failure code";
    }
}

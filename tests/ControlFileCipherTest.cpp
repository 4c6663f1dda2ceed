#include <gtest/gtest.h>

#include "app/RunKey.h"
#include "model/ControlFileCipher.h"

TEST(ControlFileCipher, BlocksAreLittleEndianWordPairsAndTailStaysPlain)
{
    auto cipher = RunKey::makeCipher("0123abcd");
    uint8_t data[19];
    for (int i = 0; i < 19; ++i)
        data[i] = (uint8_t) (i * 7 + 1);
    uint8_t original[19];
    memcpy(original, data, sizeof(data));

    ControlFileCipher::encipher(*cipher, data, sizeof(data));

    // Computed once with OpenSSL's Blowfish (ECB, key "0123abcd" given twice,
    // which the key schedule treats the same as once): each 4-byte word of the
    // plain blocks byte-reversed, enciphered, and reversed back. The last three
    // bytes are no whole block and stay plain.
    const uint8_t expected[19] = { 0xB3, 0x6B, 0xEC, 0xD6, 0x33, 0xEB, 0x56, 0x12, 0xE1, 0x21,
                                   0xA3, 0x5D, 0x73, 0x31, 0x8C, 0x63, 0x71, 0x78, 0x7F };
    EXPECT_EQ(memcmp(data, expected, sizeof(data)), 0);

    ControlFileCipher::decipher(*cipher, data, sizeof(data));
    EXPECT_EQ(memcmp(data, original, sizeof(data)), 0);
}

TEST(ControlFileCipher, ControlFileNames)
{
    for (auto name : { "DDPID", "ddpms", "PqDescr" })
        EXPECT_TRUE(ControlFileCipher::isControlFileName(name)) << name;
    for (auto name : { "IMAGE.DAT", "CDTEXT.BIN", "MD5-Checksum.md5", "DDPID.bak" })
        EXPECT_FALSE(ControlFileCipher::isControlFileName(name)) << name;
}

TEST(RunKey, RecipeGivesEightLowerCaseHexDigits)
{
    // The recipe on a known integer: "12" as 32-bit code points is 31 00 00 00 32 00 00 00.
    const uint8_t bytes[] = { '1', 0, 0, 0, '2', 0, 0, 0 };
    EXPECT_EQ(RunKey::fromInteger(12), juce::MD5(bytes, sizeof(bytes)).toHexString().substring(0, 8));
    EXPECT_EQ(RunKey::fromInteger(-5).length(), 8);

    const auto a = RunKey::make(), b = RunKey::make();
    EXPECT_EQ(a.length(), 8);
    EXPECT_TRUE(a.containsOnly("0123456789abcdef"));
    EXPECT_NE(a, b);
}

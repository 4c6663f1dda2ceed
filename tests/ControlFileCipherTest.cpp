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

    // The first block by hand: two little-endian words through encrypt.
    uint32_t l = juce::ByteOrder::littleEndianInt(original), r = juce::ByteOrder::littleEndianInt(original + 4);
    cipher->encrypt(l, r);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(data), l);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(data + 4), r);
    EXPECT_EQ(memcmp(data + 16, original + 16, 3), 0);  // tail plain
    EXPECT_NE(memcmp(data + 8, original + 8, 8), 0);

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

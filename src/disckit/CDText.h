/*
 * Declares the CD-TEXT object: code page, language, items per (pack type, track) and optional raw
 * packs, which CDTextEncoder uses in place of the items when present.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ICDText.h"
#include "RefCounted.h"

namespace disckit
{
class CDText : public RefCounted<ICDText>
{
public:
    void SetCodePage(int page) override { codePage = page; }
    int GetCodePage() const override { return codePage; }
    void SetLanguage(int code) override { language = code; }
    int GetLanguage() const override { return language; }
    bool SetItem(int packType, int track, const char16_t* text) override;
    const char16_t* GetItem(int packType, int track) const override;
    bool SetPacks(const unsigned char* packs, int bytes) override;
    int GetPacks(const unsigned char** packs) const override;

    // Every item set, by (pack type, track).
    const std::map<std::pair<int, int>, std::u16string>& items() const { return itemMap; }

private:
    // Code page 1 by default; CDTextEncoder accepts only 0 and 1.
    int codePage = 1;
    int language = 9;   // English
    // std::map keeps the items ordered by pack type, then by track.
    std::map<std::pair<int, int>, std::u16string> itemMap;
    std::vector<uint8_t> packBytes;   // SetPacks; empty: the items
};
} // namespace disckit

/*
 * Stores CD-TEXT either as items keyed by pack type and track or as raw lead-in packs that the
 * project codec has checked.
 */
#include "CDText.h"

#include "model/CDTextCodec.h"

namespace disckit
{
bool CDText::SetItem(int packType, int track, const char16_t* text)
{
    // Accepted are pack types 0x80 to 0x8E apart from 0x88 and 0x89, for tracks 0 to 99: (0x80, 0)
    // is stored, while (0x88, 1) or (0x80, 100) gives false.
    if (packType < 0x80 || packType > 0x8F || packType == 0x88 || packType == 0x89
        || packType == 0x8F || track < 0 || track > 99)
        return false;
    itemMap[{ packType, track }] = text != nullptr ? std::u16string(text) : std::u16string();
    return true;
}

const char16_t* CDText::GetItem(int packType, int track) const
{
    // An item never set reads as this empty string rather than null.
    static const char16_t empty[1] = { 0 };
    auto it = itemMap.find({ packType, track });
    return it != itemMap.end() ? it->second.c_str() : empty;
}

bool CDText::SetPacks(const unsigned char* packs, int bytes)
{
    // Null or no bytes drop any given packs, so the items are used again.
    if (packs == nullptr || bytes <= 0)
    {
        packBytes.clear();
        return true;
    }
    // Only packs as a lead-in takes them: no header, no closing byte.
    if (bytes % CDTextCodec::packSize != 0)
        return false;
    // The packs are replaced only when the codec accepts them; a refused call keeps the earlier
    // ones.
    CDTextCodec::Bytes checked;
    std::string reason;
    if (! CDTextCodec::fileLeadInPacks(packs, (size_t) bytes, checked, reason))
        return false;
    packBytes = std::move(checked);
    return true;
}

int CDText::GetPacks(const unsigned char** packs) const
{
    if (packs != nullptr)
        *packs = packBytes.empty() ? nullptr : packBytes.data();
    return (int) packBytes.size();
}
} // namespace disckit

#include "CDText.h"

namespace disckit
{
bool CDText::SetItem(int packType, int track, const char16_t* text)
{
    if (packType < 0x80 || packType > 0x8F || packType == 0x88 || packType == 0x89
        || packType == 0x8F || track < 0 || track > 99)
        return false;
    itemMap[{ packType, track }] = text != nullptr ? std::u16string(text) : std::u16string();
    return true;
}

const char16_t* CDText::GetItem(int packType, int track) const
{
    static const char16_t empty[1] = { 0 };
    auto it = itemMap.find({ packType, track });
    return it != itemMap.end() ? it->second.c_str() : empty;
}
} // namespace disckit

/*
 * Given packs come first: when the object holds any, they are copied unchanged and the items are
 * ignored; otherwise the codec encodes the items up to lastTrack.
 */
#include "CDTextEncoder.h"

#include "CDText.h"
#include "model/CDTextCodec.h"

namespace disckit
{
bool CDTextEncoder::build(const CDText& text, int lastTrack, std::vector<uint8_t>& packs, std::string& reason)
{
    const unsigned char* given = nullptr;
    if (const int bytes = text.GetPacks(&given); bytes > 0)
    {
        packs.assign(given, given + bytes);
        return true;
    }
    return CDTextCodec::leadInPacks(text.items(), text.GetCodePage(), text.GetLanguage(), lastTrack, packs, reason);
}
} // namespace disckit

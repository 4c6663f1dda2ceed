#include "KitText.h"

#include <juce_core/juce_core.h>

namespace disckit
{
std::u16string KitText::fromUtf8(const std::string& utf8)
{
    std::u16string out;
    const auto s = juce::String::fromUTF8(utf8.c_str(), (int) utf8.size());
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = (uint32_t) *p;
        if (c >= 0x10000)
        {
            out.push_back((char16_t) (0xD800 + ((c - 0x10000) >> 10)));
            out.push_back((char16_t) (0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
        {
            out.push_back((char16_t) c);
        }
    }
    return out;
}

std::string KitText::toUtf8(const char16_t* utf16)
{
    if (utf16 == nullptr)
        return {};
    juce::String s;
    for (auto* p = utf16; *p != 0; ++p)
    {
        uint32_t c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t) (p[1] - 0xDC00);
            ++p;
        }
        s += juce::String::charToString((juce::juce_wchar) c);
    }
    return s.toStdString();
}

void KitText::copy(const std::u16string& text, char16_t* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return;
    int i = 0;
    for (; i < size - 1 && i < (int) text.size(); ++i)
        buffer[i] = text[(std::size_t) i];
    buffer[i] = 0;
}
} // namespace disckit

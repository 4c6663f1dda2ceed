#include "KitText.h"

#include <juce_core/juce_core.h>

namespace disckit
{
std::u16string KitText::fromUtf8(const std::string& utf8)
{
    // Decoded here rather than trusted to the framework: a name from the
    // file system or a sheet may be any bytes. A byte that does not start a
    // well-formed sequence (an overlong form, a surrogate, a code past
    // U+10FFFF, a cut sequence) becomes U+FFFD, and decoding goes on at the
    // next byte.
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n)
    {
        const unsigned char b = p[i];
        uint32_t c = 0;
        size_t extra = 0;
        uint32_t least = 0;
        if (b < 0x80)
            c = b;
        else if (b >= 0xC2 && b <= 0xDF)
            c = b & 0x1Fu, extra = 1, least = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            c = b & 0x0Fu, extra = 2, least = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            c = b & 0x07u, extra = 3, least = 0x10000;
        else
        {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool whole = i + extra < n;
        for (size_t k = 1; whole && k <= extra; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                whole = false;
            else
                c = (c << 6) | (p[i + k] & 0x3Fu);
        }
        if (extra > 0 && (! whole || c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)))
        {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += extra + 1;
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

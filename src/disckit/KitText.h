#pragma once

#include <string>

namespace disckit
{
// Conversions between the interface's UTF-16 texts and UTF-8.
class KitText
{
public:
    // Any bytes: a malformed sequence gives U+FFFD, one per byte.
    static std::u16string fromUtf8(const std::string& utf8);
    static std::string toUtf8(const char16_t* utf16);
    // Copies `text` into a zero-terminated buffer of `size` units.
    static void copy(const std::u16string& text, char16_t* buffer, int size);
};
} // namespace disckit

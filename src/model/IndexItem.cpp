/*
 * Character tests: ASCII accepts 32–126, and Latin-1 also accepts 160–255.
 */
#include "IndexItem.h"

bool isLatin1Char(wchar_t c)
{
    return (c >= 32 && c <= 126) || (c >= 160 && c <= 255);
}

bool isASCIIChar(wchar_t c)
{
    return c >= 32 && c <= 126;
}

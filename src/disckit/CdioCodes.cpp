/*
 * Copies codes read through libcdio into std::string and frees libcdio's buffer; a null result
 * gives an empty string.
 */
#include "CdioCodes.h"

#include <cstring>

#include <cdio/cdio.h>

namespace disckit
{
namespace
{
std::string take(char* text, size_t maxLength)
{
    if (text == nullptr)
        return {};
    // At most 13 characters for an MCN and 12 for an ISRC, even when no terminator comes sooner.
    std::string s(text, strnlen(text, maxLength));
    cdio_free(text);
    return s;
}
}

std::string CdioCodes::mcn(CdIo_t* cdio)
{
    return take(cdio_get_mcn(cdio), 13);
}

std::string CdioCodes::isrc(CdIo_t* cdio, int track)
{
    return take(cdio_get_track_isrc(cdio, (track_t) track), 12);
}
}

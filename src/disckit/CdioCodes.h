#pragma once

#include <string>

typedef struct _CdIo CdIo_t;

namespace disckit
{
// The disc's catalogue number and a track's ISRC as libcdio reads them (from
// a drive's sub-channel or an image's cue sheet); empty when there is none.
class CdioCodes
{
public:
    static std::string mcn(CdIo_t* cdio);
    static std::string isrc(CdIo_t* cdio, int track);
};
}

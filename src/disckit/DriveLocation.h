#pragma once

#include <string>

namespace disckit
{
// Where a drive is: a real drive's device path or a virtual recorder's folder,
// and the character the layer names it by.
struct DriveLocation
{
    bool isVirtual = false;
    std::string path;
    char letter = '?';
};
} // namespace disckit

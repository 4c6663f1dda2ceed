#pragma once

#include "IReference.h"

namespace disckit
{
class IDevice;

// The drives known when the list was made: real drives first, then the
// virtual recorders in the order they were configured.
class IDeviceEnum : public IReference
{
public:
    virtual int GetCount() const = 0;
    // A new device object (one reference), or null for a bad index or a
    // drive that cannot be opened (exclusively: in use by someone else).
    virtual IDevice* GetItem(int index, bool exclusive) = 0;
};
} // namespace disckit

#pragma once

#include "IReference.h"

namespace disckit
{
class IDeviceEnum;

class IEngine : public IReference
{
public:
    // True when the engine can be used.
    virtual bool Initialize() = 0;
    virtual void Shutdown() = 0;
    // A new device list (one reference), null before Initialize.
    virtual IDeviceEnum* GetDevices() = 0;
};
} // namespace disckit

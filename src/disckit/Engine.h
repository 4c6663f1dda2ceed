/*
 * A reference-counted engine that lists drives only between Initialize and Shutdown; otherwise
 * GetDevices gives null.
 */
#pragma once

#include "IEngine.h"
#include "RefCounted.h"

namespace disckit
{
class Engine : public RefCounted<IEngine>
{
public:
    bool Initialize() override;
    void Shutdown() override;
    IDeviceEnum* GetDevices() override;

private:
    bool initialized = false;
};
} // namespace disckit

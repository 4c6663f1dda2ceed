#pragma once

namespace disckit
{
// Progress of a device's session-layout scan, called on the reading thread.
class IDeviceCallback
{
public:
    virtual ~IDeviceCallback() = default;
    // first: the session's first address; last: its lead-out; current: the
    // address now scanned; blocks: blocks just read.
    virtual void OnRead(int first, int last, int current, unsigned blocks) {}
    // False ends the scan.
    virtual bool OnContinueReading() { return true; }
};
} // namespace disckit

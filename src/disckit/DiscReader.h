#pragma once

#include <string>

#include "ReadBuffer.h"

namespace disckit
{
class ICDSession;
class ICDText;
class IDeviceCallback;

// The reading side of a drive: the session information, the session layout
// with index points, ISRCs and MCN, audio blocks and CD-TEXT. A device's
// reading operations forward to it one to one.
class DiscReader
{
public:
    struct Source
    {
        bool isVirtual = false;
        std::string path;   // "/dev/sr0", or the virtual recorder's folder
    };

    explicit DiscReader(Source source);
    ~DiscReader();

    bool ReadSessionInfo(unsigned char* info16);
    // A new layout (one reference) or null.
    ICDSession* ReadCDSessionLayout(int session, bool indexScan, bool fastScan,
                                    int fastScanBlocks, IDeviceCallback* callback);
    bool ReadAudioBlocks(ReadBuffer* record);
    bool ReadCDText(ICDText** out);
    bool GetCDTextSupport() const;
    int GetLastError() const;
    int GetLastSystemError() const;

private:
    Source source;
    int lastError = 0;
    int lastSystemError = 0;
};
} // namespace disckit

#pragma once

#include <memory>
#include <string>

#include "DiscToc.h"
#include "ReadBuffer.h"

namespace disckit
{
class DiscMedium;
class ICDSession;
class ICDText;
class IDeviceCallback;

// The reading side of a drive: the session information, the session layout
// with index points, ISRCs and MCN, audio blocks and CD-TEXT. A device's
// reading operations forward to it one to one.
//
// A real drive and a virtual recorder are read by the same code: the
// layout's pregaps and index points come from a bisection over the Q
// sub-channel, which a real drive reads from the disc and a virtual one
// answers from its cue sheet and manifest.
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
    // A callback that says it would not go on reading also ends a wait the
    // drive holds the read in.
    bool ReadAudioBlocks(ReadBuffer* record, IDeviceCallback* callback = nullptr);
    bool ReadCDText(ICDText** out);
    bool GetCDTextSupport() const;
    int GetLastError() const;
    int GetLastSystemError() const;
    // What exactly the last error refused, when the medium said ("disc.cue,
    // line 3: ..."); empty otherwise.
    const std::string& GetLastErrorDetail() const;

private:
    DiscMedium& medium() const;
    bool readToc();
    void takeFailure();
    void setError(int code)
    {
        lastError = code;
        lastSystemError = 0;
        lastDetail.clear();
    }

    Source source;
    mutable std::unique_ptr<DiscMedium> disc;
    DiscToc toc;
    bool haveToc = false;
    int lastError = 0;
    int lastSystemError = 0;
    std::string lastDetail;
};
} // namespace disckit

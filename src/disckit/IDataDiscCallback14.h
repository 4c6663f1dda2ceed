#pragma once

#include <cstdint>

namespace disckit
{
enum EDataDiscStatus : int
{
    DataDiscStatusBuildingImageHeader = 0,
    DataDiscStatusWritingImageHeader = 1,
    DataDiscStatusWritingImage = 2,
    DataDiscStatusCachingSmallFiles = 3,
    DataDiscStatusCachingNetworkFiles = 4,
    DataDiscStatusCachingCDRomFiles = 5,
    DataDiscStatusInitializingDevice = 6,   // initializing and writing lead-in
    DataDiscStatusWriting = 7,
    DataDiscStatusWritingLeadOut = 8,       // writing lead-out and flushing cache
};

// Reports of IDataDisc::WriteImageToDisc, called synchronously on the thread
// that called it.
class IDataDiscCallback14
{
public:
    virtual ~IDataDiscCallback14() = default;
    // Bytes written so far of all bytes of the session.
    virtual void OnProgress(uint64_t position, uint64_t all) {}
    virtual void OnStatus(EDataDiscStatus status) {}
    virtual void OnFileStatus(int fileNumber, const char16_t* fileName, int percent) {}
    // False abandons the write (ErrorInterrupted).
    virtual bool OnContinueBurn() { return true; }
};
} // namespace disckit

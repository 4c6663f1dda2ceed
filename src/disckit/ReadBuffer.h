#pragma once

#include <cstdint>

namespace disckit
{
// The record of a block read (IDevice::ReadCreateBuffer11): seven 32-bit
// fields, then the data area right behind them.
struct ReadBuffer
{
    int32_t firstAddress;   // first LBA to read; set by the caller
    int32_t blocks;         // blocks to read; set by the caller, the device leaves the number read
    int32_t dataSize;       // size of the data area in bytes; set by the device
    int32_t bytesRead;      // set by the device
    int32_t status1;        // device status words
    int32_t status2;
    int32_t blockSize;      // bytes per block; set by the device

    unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(this + 1); }
};

static_assert(sizeof(ReadBuffer) == 28, "seven 32-bit fields");
} // namespace disckit

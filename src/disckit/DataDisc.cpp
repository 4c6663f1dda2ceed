/*
 * Writes a prepared image of 2048-byte blocks to the medium of a device as one session, through
 * that device's back end. WriteImageToDisc checks its preconditions in a fixed order: the device,
 * exclusive hold, write method, the image file, the medium, the start address and the free space.
 * Only then does it write and compare the written block count with the image's. Every refusal goes
 * through fail, which keeps the code, the system error and a detail text. GetErrorMessage adds
 * that detail to the message for the code that failed last.
 */
#include "DataDisc.h"

#include <sys/stat.h>

#include "Device.h"
#include "ErrorText.h"
#include "IDataDiscCallback14.h"
#include "JobMonitor.h"
#include "KitText.h"
#include "KitTypes.h"

namespace disckit
{
// Only TAO is accepted, and only on a Device whose back end can do TAO; on refusal writeMethod
// keeps its old value.
bool DataDisc::SetWriteMethod(int method)
{
    auto* dev = dynamic_cast<Device*>(device);
    if (method != WriteMethodTAO || dev == nullptr || ! dev->backend().canTAO())
        return false;
    writeMethod = method;
    return true;
}

// Always returns false, so each refusal is a single "return fail(...)"; the detail appears only
// through GetErrorMessage for this same code.
bool DataDisc::fail(int code, int system, std::string why)
{
    lastError = code;
    lastSystemError = system;
    detail = std::move(why);
    return false;
}

bool DataDisc::WriteImageToDisc(const char16_t* imagePath, bool)
{
    // Clears the previous call's error first, so a successful write leaves GetLastError at 0 and
    // no stale detail.
    lastError = lastSystemError = 0;
    detail.clear();
    auto* dev = dynamic_cast<Device*>(device);
    if (dev == nullptr)
        return fail(ErrorNoDevice);
    if (! dev->isExclusive())
        return fail(ErrorNotExclusive);
    // The write needs an earlier successful SetWriteMethod(WriteMethodTAO); simulation is refused
    // outright.
    if (writeMethod != WriteMethodTAO || simulate)
        return fail(ErrorWriteMethod);

    const std::string path = KitText::toUtf8(imagePath);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || ! S_ISREG(st.st_mode))
        return fail(ErrorImageFile, 0, path);
    // An image of 4096 bytes gives 2 blocks; an empty file or one of 3000 bytes is refused.
    if (st.st_size <= 0 || st.st_size % dataBlockBytes != 0)
        return fail(ErrorImageFile, 0, path + " is not made of whole 2048-byte blocks");
    const int64_t blocks = st.st_size / dataBlockBytes;

    const auto medium = dev->backend().medium();
    if (! medium.present)
    {
        // The missing medium is put on the Device as SenseNoMedium, while this object reports
        // ErrorDataDiscDevice.
        dev->setError(SenseNoMedium, 0);
        return fail(ErrorDataDiscDevice);
    }
    if (! medium.blank && ! medium.appendable)
        return fail(ErrorNotBlank);
    // The image's addresses were made for this start: anywhere else would
    // make a session whose file system points at the wrong blocks.
    if (startAddress < 0 || startAddress != medium.nextSessionStart)
        return fail(ErrorStartAddress, 0,
                    "start " + std::to_string(startAddress) + ", next writable address "
                        + std::to_string(medium.nextSessionStart));
    // A freeBlocks of 0 skips this check; otherwise the image's block count must fit.
    if (medium.freeBlocks > 0 && (uint64_t) blocks > medium.freeBlocks)
        return fail(ErrorNoSpace);

    if (callback != nullptr)
        callback->OnStatus(DataDiscStatusWritingImage);
    JobMonitor monitor(callback);
    const Outcome o = dev->backend().writeData(path, startAddress, closeDisc, monitor);
    // A device error is split: the sense and system codes go to the Device, and this object keeps
    // ErrorDataDiscDevice with the outcome's detail.
    if (o.job == Outcome::deviceError)
    {
        dev->setError(o.device, o.system);
        return fail(ErrorDataDiscDevice, 0, o.detail);
    }
    // Clears the device's error on any other outcome, so an earlier write's sense code does not
    // linger.
    dev->setError(0, 0);
    if (! o.ok())
        return fail(o.job, o.system, o.detail);
    // A write reported as ok can still fall short: 998 blocks written of a 1000-block image fails
    // with "998 of 1000 blocks written".
    const auto written = dev->backend().lastWrittenBlocks();
    if (written < blocks)
        return fail(ErrorIncompleteWrite, 0,
                    std::to_string(written) + " of " + std::to_string(blocks) + " blocks written");
    return true;
}

const char16_t* DataDisc::GetErrorMessage(int code)
{
    // The detail is added only for the code that failed last, so a message asked for another code
    // stays plain.
    message = ErrorText::forJob(code);
    if (code == lastError && ! detail.empty() && code != ErrorNone)
        message += u" (" + KitText::fromUtf8(detail) + u")";
    return message.c_str();
}
} // namespace disckit

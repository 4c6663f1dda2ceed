// ISO 9660 relocation: what the DDP writer and the burner do with the data
// session's image. The input is the image from sector 16 on (the primary
// volume descriptor first); the system area before it is zeros.
//
// getPrimVDpos and getISOoffset on the image, writeISO of its volume into a
// second file, then modifyISOoffset to move it to another start, and the
// offset read back.
#include "FuzzSupport.h"
#include "model/ISOfile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto folder = FuzzSupport::scratch("iso");
    const auto image = folder.getChildFile("IMAGE02.DAT");
    const auto copy = folder.getChildFile("copy.iso");
    {
        std::vector<uint8_t> bytes(32768 + size, 0);
        std::copy(data, data + size, bytes.begin() + 32768);
        FuzzSupport::writeFile(image, bytes.data(), bytes.size());
    }
    copy.deleteFile();

    ISOfile iso(image.getFullPathName());
    const auto pvd = iso.getPrimVDpos();
    const auto authored = iso.getISOoffset();
    if (pvd < 32768)
        return 0;
    FuzzSupport::writeFile(copy, nullptr, 0);
    ISOfile(image.getFullPathName()).writeISO(copy.getFullPathName(), pvd - 32768);

    // A start chosen by the input, as the data session's start on the disc.
    const juce::int64 targetSector = 11400 + (size > 0 ? data[size - 1] : 0) * 300;
    if (authored >= 0 && authored != targetSector * 2048)
    {
        ISOfile moved(image.getFullPathName());
        if (moved.modifyISOoffset(authored - targetSector * 2048))
            ISOfile(image.getFullPathName()).getISOoffset();
    }
    return 0;
}

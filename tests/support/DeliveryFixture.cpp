/*
 * Builds a working folder of a finished master for the upload tests and checks a server folder
 * against it. makeWorkingFolder writes three control files of printable random bytes enciphered
 * with the given cipher, a random IMAGE.DAT and CDTEXT.BIN, and an MD5 list whose sums are taken
 * over the plain control text. expectedContent turns a working file into the bytes the server
 * should hold, deciphering control files. compare walks the working folder through
 * expectedContent, either demanding every file whole or accepting missing files and shorter
 * prefixes.
 */
#include "DeliveryFixture.h"

#include "TestEnvironment.h"
#include "model/ControlFileCipher.h"

void DeliveryFixture::writeRandomFile(const juce::File& file, int bytes, int seed)
{
    // A fixed seed gives the same bytes on every run, so a rebuilt file matches the earlier one.
    juce::Random r(seed);
    juce::MemoryBlock data((size_t) bytes);
    r.fillBitsRandomly(data.getData(), data.getSize());
    // Creating the parent first lets a nested path be written in one call.
    file.getParentDirectory().createDirectory();
    file.replaceWithData(data.getData(), data.getSize());
}

juce::File DeliveryFixture::makeWorkingFolder(const juce::String& name, const juce::BlowFish& cipher, int imageBytes)
{
    auto folder = TestEnvironment::freshFolder(name);
    juce::String md5;
    // Each MD5 line is taken over the plain bytes before enciphering, so the list matches what the
    // server holds after deciphering, not the bytes lying in the folder.
    auto addControl = [&](const juce::String& n, int size, int seed) {
        juce::Random r(seed);
        juce::MemoryBlock plain((size_t) size);
        for (size_t i = 0; i < plain.getSize(); ++i)
            plain[i] = (char) (' ' + r.nextInt(94));  // printable, like the DDP records
        md5 << juce::MD5(plain).toHexString() << " *" << n << "\r\n";
        juce::MemoryBlock enciphered(plain);
        ControlFileCipher::encipher(cipher, enciphered.getData(), enciphered.getSize());
        folder.getChildFile(n).replaceWithData(enciphered.getData(), enciphered.getSize());
    };
    addControl("DDPID", 128, 1);
    addControl("DDPMS", 203, 2);
    addControl("PQDESCR", 197, 3);
    writeRandomFile(folder.getChildFile("IMAGE.DAT"), imageBytes, 4);
    md5 << juce::MD5(folder.getChildFile("IMAGE.DAT")).toHexString() << " *IMAGE.DAT\r\n";
    writeRandomFile(folder.getChildFile("CDTEXT.BIN"), 18 * 7 + 1, 5);
    md5 << juce::MD5(folder.getChildFile("CDTEXT.BIN")).toHexString() << " *CDTEXT.BIN\r\n";
    folder.getChildFile("MD5-Checksum.md5").replaceWithText(md5, false, false, nullptr);
    folder.getChildFile("Filetype.txt").replaceWithText("DDP\r\n", false, false, nullptr);
    return folder;
}

juce::MemoryBlock DeliveryFixture::expectedContent(const juce::File& file, const juce::BlowFish& cipher)
{
    juce::MemoryBlock data;
    // Only control-file names go through the cipher; every other file is expected byte for byte as
    // it lies.
    if (ControlFileCipher::isControlFileName(file.getFileName()))
        ControlFileCipher::readPlain(cipher, file, data);
    else
        file.loadFileAsData(data);
    return data;
}

namespace
{
::testing::AssertionResult compare(const juce::File& working, const juce::File& remote,
                                   const juce::BlowFish& cipher, bool prefixOnly)
{
    // Walks working recursively without following links; files that exist only on the server are
    // never looked at.
    for (const auto& f : working.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
    {
        const auto rel = f.getRelativePathFrom(working);
        const auto r = remote.getChildFile(rel);
        if (! r.existsAsFile())
        {
            // In prefix mode a file the upload has not reached yet is no failure.
            if (prefixOnly)
                continue;
            return ::testing::AssertionFailure() << "missing on the server: " << rel;
        }
        const auto expected = DeliveryFixture::expectedContent(f, cipher);
        juce::MemoryBlock got;
        r.loadFileAsData(got);
        // In prefix mode a shorter remote file passes and only its first got.getSize() bytes are
        // compared, e.g. 100 bytes held of DDPMS's 203; a longer one fails.
        const bool sizeOk = prefixOnly ? got.getSize() <= expected.getSize() : got.getSize() == expected.getSize();
        if (! sizeOk || memcmp(got.getData(), expected.getData(), got.getSize()) != 0)
            return ::testing::AssertionFailure() << rel << ": server holds " << got.getSize() << " bytes, expected "
                                                 << expected.getSize() << (sizeOk ? " (content differs)" : "");
    }
    return ::testing::AssertionSuccess();
}
}

::testing::AssertionResult DeliveryFixture::serverHoldsFolder(const juce::File& working, const juce::File& remote,
                                                              const juce::BlowFish& cipher)
{
    return compare(working, remote, cipher, false);
}

::testing::AssertionResult DeliveryFixture::serverHoldsPrefix(const juce::File& working, const juce::File& remote,
                                                              const juce::BlowFish& cipher)
{
    return compare(working, remote, cipher, true);
}

/*
 * Builds ISO 9660 images with genisoimage and xorriso from a seeded source tree, then tests
 * ISOfile against them: its number codecs, whole-range file reads and writes, descriptor lookup,
 * in-place address shifting with modifyISOoffset and volume copying with writeISO. The source tree
 * is built once per suite, while each fixture test makes its images in a fresh folder of its own.
 * A moved or copied image is checked by extracting it with xorriso and isoinfo at its new sector
 * and comparing every file byte for byte. Failure tests damage one field of a copy, then expect
 * false, a specific getLastError message and an unchanged MD5.
 */
#include <gtest/gtest.h>

#include "model/ISOfile.h"
#include <juce_cryptography/juce_cryptography.h>
#include "support/TestEnvironment.h"

#include <functional>

// ISO 9660 images made in the tests by genisoimage and xorriso (Rock Ridge,
// Joliet, El Torito, a directory of several sectors, nested and deep
// directories), moved with ISOfile and read back with xorriso and isoinfo as
// if the image began at its new sector.

namespace
{
// ISO 9660 logical sector size; every address the tests read or poke is a sector number times
// this.
constexpr juce::int64 sector = 2048;

struct Run
{
    int exitCode;
    juce::String output;
};

// Captures stdout and stderr, reads output until the process closes its streams, then waits up to
// 60 s. A command that can't start returns -1, so callers' EXPECT_EQ against 0 fails with the
// reason as output.
Run run(const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start(arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "can't start " + arguments[0] };
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    return { (int) process.getExitCode(), output };
}

juce::String path(const juce::File& f)
{
    return f.getFullPathName();
}

juce::MemoryBlock bytesOf(const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData(block);
    return block;
}

// Reads count bytes at position into a zero-filled block. A failed read is recorded, but the zeros
// are still returned, so later comparisons fail instead of reading garbage.
juce::MemoryBlock bytesAt(const juce::File& f, juce::int64 position, int count)
{
    juce::MemoryBlock block((size_t) count, true);
    EXPECT_TRUE(ISOfile::openReadClose(f, position, count, static_cast<unsigned char*>(block.getData())));
    return block;
}

// ASSERT_TRUE inside this void helper returns only from the helper; the calling test records the
// failure and goes on.
void putBytes(const juce::File& f, juce::int64 position, const void* data, int count)
{
    ASSERT_TRUE(ISOfile::openWriteClose(f, position, count, (unsigned char*) data));
}

// Decodes four bytes as the little-endian 731 form; be32At below reads the big-endian 732 form,
// used for the big-endian halves of both-endian fields.
uint32_t le32At(const juce::File& f, juce::int64 position)
{
    return (uint32_t) ISOfile::hex2int731((unsigned char*) bytesAt(f, position, 4).getData());
}

uint32_t be32At(const juce::File& f, juce::int64 position)
{
    return (uint32_t) ISOfile::hex2int732((unsigned char*) bytesAt(f, position, 4).getData());
}

juce::String digest(const juce::File& f)
{
    return juce::MD5(f).toHexString();
}

// The source tree every image is made of.
juce::File makeTree(const juce::File& root)
{
    // A fixed seed gives identical file contents in every run, so images of the tree are
    // reproducible.
    juce::Random random(4711);
    auto put = [&](const juce::String& relative, int size) {
        auto file = root.getChildFile(relative);
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock data((size_t) size);
        random.fillBitsRandomly(data.getData(), data.getSize());
        file.replaceWithData(data.getData(), data.getSize());
    };
    // With these two, the 150 names below, nested, deep, two boot images and big.bin, the tree
    // holds 157 files, which expectSameFiles counts.
    root.getChildFile("readme.txt").replaceWithText("Enhanced CD data session\n");
    root.getChildFile("empty.txt").create();
    // Long names make this directory span several sectors in both trees.
    for (int i = 0; i < 150; ++i)
        put("many/a rather long file name number " + juce::String(i).paddedLeft('0', 3) + ".txt", 100 + i * 37);
    put("a/b/c/nested.bin", 5000);
    // Deeper than eight levels: Rock Ridge relocates it and links it back.
    put("a/b/c/d/e/f/g/h/i/deep.bin", 3000);
    // boot.img is exactly one sector and efi.img two: the byte counts expectReadableAt compares at
    // each boot entry's load address.
    put("boot/boot.img", 2048);
    put("boot/efi.img", 4096);
    // Over 512 sectors in all, so a copy takes more than one chunk.
    put("big.bin", 1600 * 1000);
    return root;
}

// genisoimage1999 adds an ISO 9660:1999 enhanced descriptor that shares the
// primary descriptor's path tables and directories.
enum class Maker { genisoimage, genisoimage1999, xorriso };

// Makes an image of the tree with Rock Ridge, Joliet and an El Torito boot
// image, authored for the disc's start or for a later session.
juce::File makeImage(const juce::File& tree, const juce::File& image, Maker maker, int sessionStart = 0)
{
    juce::StringArray args;
    if (maker == Maker::genisoimage)
        args = { "genisoimage", "-quiet" };
    else if (maker == Maker::genisoimage1999)
        args = { "genisoimage", "-quiet", "-iso-level", "4" };
    else
        args = { "xorriso", "-as", "mkisofs", "-quiet" };
    // Every maker gets Rock Ridge, Joliet and a no-emulation El Torito entry, so each image has
    // two directory trees and a boot catalog whose addresses a move must change.
    args.addArray({ "-R", "-J", "-b", "boot/boot.img", "-no-emul-boot", "-boot-load-size", "4" });
    if (maker == Maker::xorriso)  // a second boot image in a catalog section of its own
        args.addArray({ "-eltorito-alt-boot", "-e", "boot/efi.img", "-no-emul-boot" });
    // -C 0,N tells mkisofs the last session began at 0 and the next writable sector is N, so every
    // recorded address counts from N.
    if (sessionStart > 0)
        args.addArray({ "-C", "0," + juce::String(sessionStart) });
    args.addArray({ "-o", path(image), path(tree) });
    const auto result = run(args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(image.existsAsFile());
    return image;
}

// Every file of the tree must read back byte for byte from the image.
void expectSameFiles(const juce::File& tree, const juce::File& extracted, const juce::String& what)
{
    // Must exceed 150, so a wrong tree path that iterates nothing cannot pass.
    int compared = 0;
    for (const auto& entry : juce::RangedDirectoryIterator(tree, true, "*", juce::File::findFiles))
    {
        const auto original = entry.getFile();
        const auto copy = extracted.getChildFile(original.getRelativePathFrom(tree));
        EXPECT_TRUE(copy.existsAsFile()) << what << ": " << copy.getFullPathName();
        EXPECT_TRUE(copy.existsAsFile() && copy.hasIdenticalContentTo(original))
            << what << ": " << original.getRelativePathFrom(tree);
        ++compared;
    }
    EXPECT_GT(compared, 150);
}

// Reads the image as if it began at sector `start` of the disc: both directory
// trees with xorriso, a few files with isoinfo, the El Torito boot image by its
// catalog.
void expectReadableAt(const juce::File& image, juce::int64 start, const juce::File& tree, const juce::File& work)
{
    // any lets xorriso choose the tree to read, norock makes it read without Rock Ridge, so the
    // two passes go through different directory records.
    for (auto fs : { "any", "norock" })
    {
        auto out = work.getChildFile(juce::String("extract-") + fs);
        out.deleteRecursively();
        // -displacement tells xorriso the recorded addresses are displaced by start sectors from
        // the file's first byte; -return_with SORRY 32 turns problems of severity SORRY into a
        // nonzero exit.
        const auto result = run({ "xorriso", "-return_with", "SORRY", "32", "-displacement",
                                  "-" + juce::String(start), "-indev", path(image), "-read_fs", fs, "-osirrox",
                                  "on", "-extract", "/", path(out) });
        EXPECT_EQ(result.exitCode, 0) << result.output;
        expectSameFiles(tree, out, juce::String("xorriso -read_fs ") + fs);
    }

    // isoinfo as a second reader, through the Joliet and the Rock Ridge names
    // (isoinfo does not follow Rock Ridge links to relocated deep directories).
    for (auto name : { "/a/b/c/d/e/f/g/h/i/deep.bin", "/many/a rather long file name number 149.txt", "/big.bin" })
        for (auto tree_ : { "-J", "-R" })
        {
            if (juce::String(tree_) == "-R" && juce::String(name).contains("/i/"))
                continue;
            auto out = work.getChildFile("isoinfo.out");
            // Goes through sh so isoinfo's extracted bytes land in a file; the values travel as
            // positional parameters, which keeps the spaced name one argument. -N gives isoinfo
            // the session's start sector.
            const auto result = run({ "sh", "-c", "isoinfo -i \"$1\" -N \"$2\" $3 -x \"$4\" > \"$5\"", "sh",
                                      path(image), juce::String(start), tree_, name, path(out) });
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_TRUE(out.hasIdenticalContentTo(tree.getChildFile(juce::String(name).substring(1))))
                << "isoinfo " << tree_ << " " << name;
        }
    // The Rock Ridge listing must contain the last long name of the multi-sector directory, so
    // that directory was read past its first sector.
    const auto listing = run({ "isoinfo", "-i", path(image), "-N", juce::String(start), "-R", "-l" });
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_TRUE(listing.output.contains("a rather long file name number 149.txt")) << listing.output;

    // El Torito: the boot record names the catalog, the catalog the boot image.
    bool foundBootRecord = false;
    // Walks the descriptors after the primary one at sector 16 and stops at the terminator (type
    // 255); a boot record is type 0 with the El Torito identifier at byte 7.
    for (juce::int64 position = 17 * sector; position < 32 * sector; position += sector)
    {
        const auto head = bytesAt(image, position, 40);
        const auto* d = static_cast<const char*>(head.getData());
        if ((uint8_t) d[0] == 255)
            break;
        if (d[0] != 0 || memcmp(d + 7, "EL TORITO SPECIFICATION", 23) != 0)
            continue;
        foundBootRecord = true;
        // Byte 71 holds the catalog sector as recorded for the disc; subtracting start gives its
        // place in the file, e.g. catalog 5034 at start 5000 lies at (5034 - 5000) * 2048 = 69632.
        const juce::int64 catalog = le32At(image, position + 71);
        ASSERT_GE(catalog, start);
        const juce::int64 catalogAt = (catalog - start) * sector;
        // The initial entry follows the 32-byte validation entry; its load sector sits 8 bytes
        // into it.
        const juce::int64 load = le32At(image, catalogAt + 32 + 8);
        ASSERT_GE(load, start);
        EXPECT_EQ(bytesAt(image, (load - start) * sector, 2048), bytesOf(tree.getChildFile("boot/boot.img")));
        // A section header at byte 64 marks the extra catalog section xorriso adds; its first
        // entry at byte 96 points to efi.img.
        if (bytesAt(image, catalogAt + 64, 1)[0] == (char) 0x91)
        {
            const juce::int64 efi = le32At(image, catalogAt + 96 + 8);
            ASSERT_GE(efi, start);
            EXPECT_EQ(bytesAt(image, (efi - start) * sector, 4096), bytesOf(tree.getChildFile("boot/efi.img")));
        }
        const auto info = run({ "isoinfo", "-d", "-i", path(image), "-N", juce::String(start) });
        // isoinfo prints the catalog sector as recorded, so it must equal the recorded value, not
        // the file position.
        EXPECT_TRUE(info.output.contains("boot catalog is in sector " + juce::String(catalog))) << info.output;
    }
    EXPECT_TRUE(foundBootRecord);
}

class ISOfileTest : public ::testing::Test
{
protected:
    // Set once in SetUpTestSuite and shared by every test of the fixture.
    static inline juce::File folder, tree;

    static void SetUpTestSuite()
    {
        folder = TestEnvironment::freshFolder("iso");
        tree = makeTree(folder.getChildFile("tree"));
    }

    // Named after the running test, so images and extraction folders of different tests do not
    // collide.
    juce::File work = TestEnvironment::freshFolder(
        juce::String("iso-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());

    juce::File image(const juce::String& name, Maker maker = Maker::genisoimage, int sessionStart = 0)
    {
        return makeImage(tree, work.getChildFile(name), maker, sessionStart);
    }
};
}  // namespace

TEST(ISOfileFields, NumberFormats)
{
    unsigned char b[8];
    // 731 writes little-endian, 732 big-endian, and 733 both: the little-endian half first, then
    // the big-endian half, as the 0xfffffffe case shows.
    ISOfile::int2hex731(b, 0x12345678);
    EXPECT_EQ(juce::String::toHexString(b, 4, 0), "78563412");
    ISOfile::int2hex732(b, 0x12345678);
    EXPECT_EQ(juce::String::toHexString(b, 4, 0), "12345678");
    ISOfile::int2hex733(b, 0xfffffffeLL);
    EXPECT_EQ(juce::String::toHexString(b, 8, 0), "fefffffffffffffe");

    unsigned char both[8] = { 0, 0, 0, 0, 0, 0, 1, 0 };
    EXPECT_EQ(ISOfile::hex2int733(both), 256);  // only the big-endian half counts
    unsigned char le[4] = { 0x00, 0x01, 0x00, 0x00 };
    EXPECT_EQ(ISOfile::hex2int731(le), 256);
    // The same bytes read big-endian: 00 01 00 00 is 0x10000 = 65536.
    EXPECT_EQ(ISOfile::hex2int732(le), 65536);
    unsigned char high[4] = { 0xff, 0xff, 0xff, 0xff };
    EXPECT_EQ(ISOfile::hex2int731(high), -1);  // a signed 32-bit value
}

TEST(ISOfileFields, ReadAndWriteWholeRangesOnly)
{
    auto file = TestEnvironment::freshFolder("iso-fields").getChildFile("f.bin");
    // Ten bytes, so offsets 0 to 9 exist.
    file.replaceWithText("0123456789");

    unsigned char buffer[6] = { 'x', 'x', 'x', 'x', 'x', 'x' };
    EXPECT_TRUE(ISOfile::openReadClose(file, 2, 3, buffer));
    EXPECT_EQ(memcmp(buffer, "234xxx", 6), 0);
    // A short read fails and leaves the buffer as it was.
    EXPECT_FALSE(ISOfile::openReadClose(file, 8, 4, buffer));
    EXPECT_FALSE(ISOfile::openReadClose(file.getSiblingFile("missing"), 0, 1, buffer));
    EXPECT_EQ(memcmp(buffer, "234xxx", 6), 0);

    unsigned char ab[2] = { 'a', 'b' };
    // Bytes 8 and 9 are the last two, so this write fits exactly; starting at 9 it would need byte
    // 10, and the file is neither extended nor, for the missing sibling, created.
    EXPECT_TRUE(ISOfile::openWriteClose(file, 8, 2, ab));
    EXPECT_FALSE(ISOfile::openWriteClose(file, 9, 2, ab));  // never past the end
    EXPECT_FALSE(ISOfile::openWriteClose(file.getSiblingFile("missing"), 0, 2, ab));
    EXPECT_EQ(file.loadFileAsString(), "01234567ab");
    EXPECT_FALSE(file.getSiblingFile("missing").exists());
}

TEST_F(ISOfileTest, FindsThePrimaryDescriptorAndTheAuthoredOffset)
{
    auto plain = image("plain.iso");
    ISOfile iso(path(plain));
    // 32768 is sector 16, where the primary descriptor sits in an image that starts at byte 0.
    EXPECT_EQ(iso.getPrimVDpos(), 32768);
    EXPECT_EQ(iso.getISOoffset(), 0);

    // Behind a header of five sectors the offset stays 0.
    auto headed = work.getChildFile("headed.iso");
    {
        juce::FileOutputStream out(headed);
        juce::MemoryBlock zeros(5 * sector, true);
        out.write(zeros.getData(), zeros.getSize());
        juce::FileInputStream in(plain);
        out.writeFromInputStream(in, -1);
    }
    ISOfile behind(path(headed));
    // The descriptor is found 10240 bytes (five sectors) later, but the offset, read from the
    // image's own addresses, stays unchanged.
    EXPECT_EQ(behind.getPrimVDpos(), 32768 + 10240);
    EXPECT_EQ(behind.getISOoffset(), 0);
    // Moved where it lies, behind its header.
    ASSERT_TRUE(behind.modifyISOoffset(-50 * sector)) << behind.getLastError();
    EXPECT_EQ(behind.getISOoffset(), 50 * sector);
    auto volume = work.getChildFile("volume.iso");
    // Copies the volume that starts at byte 5 * 2048 of the headed file, leaving the header
    // behind.
    ASSERT_TRUE(behind.writeISO(path(volume), 5 * sector));
    expectReadableAt(volume, 50, tree, work);

    ISOfile session(path(image("session.iso", Maker::genisoimage, 20000)));
    // The offset reports the sector the image was authored for, not where its descriptor lies in
    // the file.
    EXPECT_EQ(session.getISOoffset(), 20000 * sector);

    auto nothing = work.getChildFile("nothing.bin");
    juce::MemoryBlock zeros(100000, true);
    nothing.replaceWithData(zeros.getData(), zeros.getSize());
    ISOfile none(path(nothing));
    // Without any descriptor, both getters return -1 and getLastError names the cause; a missing
    // file gives the same -1s.
    EXPECT_EQ(none.getPrimVDpos(), -1);
    EXPECT_EQ(none.getISOoffset(), -1);
    EXPECT_TRUE(none.getLastError().contains("no ISO 9660 primary volume descriptor")) << none.getLastError();
    ISOfile missing(path(work.getChildFile("missing.iso")));
    EXPECT_EQ(missing.getPrimVDpos(), -1);
    EXPECT_EQ(missing.getISOoffset(), -1);
}

TEST_F(ISOfileTest, MovedImagesReadBackAtTheirNewSector)
{
    struct Case
    {
        const char* name;
        Maker maker;
        int authoredAt, movedTo;
    };
    for (const auto& c : { Case { "genisoimage to a later session", Maker::genisoimage, 0, 30000 },
                           Case { "xorriso to a later session", Maker::xorriso, 0, 12345 },
                           Case { "enhanced descriptor to a later session", Maker::genisoimage1999, 0, 4000 },
                           Case { "later session moved on", Maker::genisoimage, 20000, 30000 },
                           Case { "later session moved to the start", Maker::genisoimage, 20000, 0 } })
    {
        SCOPED_TRACE(c.name);
        auto original = image(juce::String(c.name).replaceCharacter(' ', '_') + ".iso", c.maker, c.authoredAt);
        auto moved = work.getChildFile("moved.iso");
        ASSERT_TRUE(original.copyFileTo(moved));
        const auto before = bytesAt(original, 16 * sector, 2048);

        ISOfile iso(path(moved));
        // delta is the old offset minus the target: authored at 0 and moved to 30000 gives -30000
        // * 2048, while a later session moved to the start gives +20000 * 2048.
        const auto delta = iso.getISOoffset() - (juce::int64) c.movedTo * sector;
        EXPECT_EQ(iso.getISOoffset(), (juce::int64) c.authoredAt * sector);
        ASSERT_TRUE(iso.modifyISOoffset(delta)) << iso.getLastError();
        // The move is made in place, so the size stays the same and a fresh ISOfile on the result
        // reports the target offset.
        EXPECT_EQ(moved.getSize(), original.getSize());
        EXPECT_EQ(ISOfile(path(moved)).getISOoffset(), (juce::int64) c.movedTo * sector);

        // Absent optional path tables stay absent.
        for (int field : { 144, 152 })
            if (be32At(original, 16 * sector + field) == 0)
                EXPECT_EQ(be32At(moved, 16 * sector + field), 0u);
        // The primary descriptor holds the root directory record and the path table sectors, so
        // its bytes must change.
        EXPECT_NE(bytesAt(moved, 16 * sector, 2048), before);

        expectReadableAt(moved, c.movedTo, tree, work);

        // Moving back gives the original bytes: only addresses changed, each once.
        ASSERT_TRUE(ISOfile(path(moved)).modifyISOoffset(-delta));
        // Equal digests prove that only addresses changed and that each was changed exactly once.
        EXPECT_EQ(digest(moved), digest(original));
    }
}

TEST_F(ISOfileTest, CopiesTheVolumeOutOfALargerFile)
{
    auto original = image("plain.iso");
    ASSERT_GT(original.getSize(), 512 * sector);  // more than one chunk

    // Source: a header of three sectors, the volume, then trailing bytes that are not copied.
    auto source = work.getChildFile("source.bin");
    {
        juce::FileOutputStream out(source);
        juce::MemoryBlock header(3 * sector, true);
        out.write(header.getData(), header.getSize());
        juce::FileInputStream in(original);
        out.writeFromInputStream(in, -1);
        out.writeText("trailing bytes", false, false, nullptr);
    }
    // The destination already holds something; the volume is appended after it.
    auto destination = work.getChildFile("data.img");
    destination.replaceWithText("HEAD");

    ISOfile iso(path(source));
    // The descriptor lies three sectors further in, after the header written above.
    EXPECT_EQ(iso.getPrimVDpos(), 3 * sector + 32768);
    // Starting at byte 3 * 2048, only the bytes the volume spans are appended after HEAD, so the
    // trailing text is left out.
    ASSERT_TRUE(iso.writeISO(path(destination), 3 * sector)) << iso.getLastError();
    ASSERT_EQ(destination.getSize(), 4 + original.getSize());
    EXPECT_EQ(bytesAt(destination, 0, 4), juce::MemoryBlock("HEAD", 4));
    EXPECT_EQ(bytesAt(destination, 4, (int) original.getSize()), bytesOf(original));

    // Copy into a fresh file, move it, and read it where it now lies.
    auto fresh = work.getChildFile("fresh.iso");
    // Into a file that does not yet exist, the copy equals the image byte for byte.
    ASSERT_TRUE(ISOfile(path(source)).writeISO(path(fresh), 3 * sector));
    EXPECT_EQ(digest(fresh), digest(original));
    // Moving by -777 sectors makes the copy's addresses count from sector 777.
    ASSERT_TRUE(ISOfile(path(fresh)).modifyISOoffset(-777 * sector));
    expectReadableAt(fresh, 777, tree, work);
}

TEST_F(ISOfileTest, CopiesASessionImageWhoseVolumeSizeCountsFromTheDiscStart)
{
    // Some tools record the volume space size from sector 0 of the disc; the
    // file then holds only the session's part of it.
    auto original = image("session.iso", Maker::genisoimage, 20000);
    // The file holds only the session's sectors; descriptor byte 80 is the both-endian volume
    // space size, set here to 20000 plus that count, as if counted from the disc's sector 0.
    const auto sectors = (uint32_t) (original.getSize() / sector);
    unsigned char size[8];
    ISOfile::int2hex733(size, 20000 + sectors);
    putBytes(original, 16 * sector + 80, size, 8);

    auto copy = work.getChildFile("copy.iso");
    ISOfile iso(path(original));
    // The copy must still hold exactly the file's sectors, poked size included, so the digests
    // match.
    ASSERT_TRUE(iso.writeISO(path(copy), 0)) << iso.getLastError();
    EXPECT_EQ(digest(copy), digest(original));
}

TEST_F(ISOfileTest, FailedCopiesLeaveTheDestinationAsItWas)
{
    auto original = image("plain.iso");
    auto truncated = work.getChildFile("truncated.iso");
    {
        juce::FileOutputStream out(truncated);
        juce::FileInputStream in(original);
        // Keeps only the first half of the image.
        out.writeFromInputStream(in, original.getSize() / 2);
    }
    auto destination = work.getChildFile("data.img");
    destination.replaceWithText("HEAD");

    ISOfile shortImage(path(truncated));
    // Refused before anything is appended, since HEAD stays the whole content of the destination.
    EXPECT_FALSE(shortImage.writeISO(path(destination), 0));
    EXPECT_TRUE(shortImage.getLastError().contains("shorter than its volume")) << shortImage.getLastError();
    EXPECT_EQ(destination.loadFileAsString(), "HEAD");

    ISOfile iso(path(original));
    EXPECT_FALSE(iso.writeISO(path(destination), 5));  // no volume at that offset
    EXPECT_TRUE(iso.getLastError().contains("no ISO 9660 volume at byte 5")) << iso.getLastError();
    EXPECT_EQ(destination.loadFileAsString(), "HEAD");

    // Opening /dev/full succeeds, but every write fails for lack of space, so this failure comes
    // from the write itself.
    EXPECT_FALSE(iso.writeISO("/dev/full", 0));  // a full disk
    EXPECT_TRUE(iso.getLastError().contains("can't be written")) << iso.getLastError();

    auto nowhere = work.getChildFile("no such folder/data.img");
    // A destination in a missing folder is refused, and no file appears there.
    EXPECT_FALSE(iso.writeISO(path(nowhere), 0));
    EXPECT_FALSE(nowhere.exists());

    EXPECT_FALSE(iso.writeISO(path(original), 0));  // never onto itself
    // The refused self-copy leaves the image non-empty and still at offset 0.
    EXPECT_TRUE(original.getSize() > 0 && ISOfile(path(original)).getISOoffset() == 0);
}

TEST_F(ISOfileTest, WalkEndsAtThePathTableSize)
{
    // Non-zero bytes right after the type L path table's last record, in the
    // same sector: the walk must end at the table's recorded size.
    auto original = image("plain.iso");
    auto moved = work.getChildFile("moved.iso");
    ASSERT_TRUE(original.copyFileTo(moved));
    // Byte 136 is the big-endian half of the path table size; byte 140 is the type L table's
    // sector.
    const juce::int64 tableSize = be32At(moved, 16 * sector + 136);
    const juce::int64 table = le32At(moved, 16 * sector + 140);
    // The 16 bytes must fit in the same sector, right after the table's last record.
    ASSERT_LT(tableSize % sector, sector - 16);
    // A record-shaped entry whose directory address lies far beyond the file, so a walk that read
    // past the size would meet an address outside the image.
    const uint8_t garbage[16] = { 9, 0, 0xff, 0xff, 0xff, 0x7f, 1, 0, 'G', 'A', 'R', 'B', 'A', 'G', 'E', 0 };
    putBytes(moved, table * sector + tableSize, garbage, sizeof(garbage));

    ISOfile iso(path(moved));
    ASSERT_TRUE(iso.modifyISOoffset(-5000 * sector)) << iso.getLastError();
    expectReadableAt(moved, 5000, tree, work);
    // The bytes after the table are not part of it and stay untouched by the move.
    EXPECT_EQ(bytesAt(moved, table * sector + tableSize, 16), juce::MemoryBlock(garbage, sizeof(garbage)));
}

TEST_F(ISOfileTest, DamagedImagesAreRefusedUntouched)
{
    auto original = image("plain.iso");
    const juce::int64 pvd = 16 * sector;
    // Read from the undamaged image: type L path table sector, root directory sector (big-endian
    // half of the root record's extent), and volume space size in sectors.
    const juce::int64 table = le32At(original, pvd + 140);
    const juce::int64 root = be32At(original, pvd + 162);
    const juce::int64 volumeSize = be32At(original, pvd + 84);

    // Fills an 8-byte scratch buffer with fill and writes its first n bytes at position.
    auto pokeField = [](const juce::File& f, juce::int64 position, std::function<void(unsigned char*)> fill, int n) {
        unsigned char b[8];
        fill(b);
        putBytes(f, position, b, n);
    };
    struct Case
    {
        const char* name;
        std::function<void(const juce::File&)> damage;
        const char* message;
        juce::int64 delta;
    };
    // Every damaged image is checked with a move 1000 sectors later.
    const juce::int64 later = -1000 * sector;
    const std::vector<Case> cases {
        { "truncated to half", [&](const juce::File& f) {
              juce::FileOutputStream out(f);
              out.setPosition(volumeSize * sector / 2);
              out.truncate();
          }, "shorter than its volume", later },
        { "truncated inside the descriptors", [&](const juce::File& f) {
              juce::FileOutputStream out(f);
              // Cuts the file 3000 bytes after sector 16 begins, inside sector 17 and before any
              // terminator.
              out.setPosition(pvd + 3000);
              out.truncate();
          }, "ends before its terminator", later },
        { "no primary descriptor", [&](const juce::File& f) {
              juce::MemoryBlock zeros(sector, true);
              putBytes(f, pvd, zeros.getData(), (int) sector);
          }, "no ISO 9660 primary volume descriptor", later },
        { "garbage descriptor", [&](const juce::File& f) {
              juce::MemoryBlock junk(sector);
              juce::Random(3).fillBitsRandomly(junk.getData(), junk.getSize());
              // Random bytes over sector 17 take away its "CD001" identifier.
              putBytes(f, pvd + sector, junk.getData(), (int) sector);
          }, "sector 17 has no \"CD001\" identifier", later },
        { "no terminator", [&](const juce::File& f) {
              // Sectors 17 to 116 all get a type 3 descriptor header, so none of them is a
              // terminator.
              for (juce::int64 s = 17; s < 17 + 100; ++s)
                  putBytes(f, s * sector, "\3CD001\1", 7);
          }, "has no terminator", later },
        { "oversized path table", [&](const juce::File& f) {
              // Byte 132 holds the both-endian path table size; 0xfffffff0 is the 4294967280 that
              // the message quotes.
              pokeField(f, pvd + 132, [](unsigned char* b) { ISOfile::int2hex733(b, 0xfffffff0LL); }, 8);
          }, "claims 4294967280 bytes", later },
        { "path table past the end", [&](const juce::File& f) {
              // A 20000000-byte table would reach beyond the end of the image file.
              pokeField(f, pvd + 132, [](unsigned char* b) { ISOfile::int2hex733(b, 20000000); }, 8);
          }, "lies beyond the end of the file", later },
        { "path table record past the table's end", [&](const juce::File& f) {
              // The table must be under 264 bytes, because a first record with a 255-byte name
              // needs 8 + 255 + 1 padding = 264.
              EXPECT_LT(be32At(f, pvd + 136), 264u);
              const uint8_t longName = 255;
              putBytes(f, table * sector, &longName, 1);
          }, "runs past the table's end", later },
        { "directory outside the image", [&](const juce::File& f) {
              // Byte 2 of the first path table record is the root directory's sector in
              // little-endian form.
              pokeField(f, table * sector + 2, [](unsigned char* b) { ISOfile::int2hex731(b, 900000); }, 4);
          }, "the directory in sector 900000 lies beyond the end of the file", later },
        { "directory claiming a huge length", [&](const juce::File& f) {
              // Byte 10 of the root's first record is its both-endian data length; 0x7ffff800
              // bytes reaches far past the file.
              pokeField(f, root * sector + 10, [](unsigned char* b) { ISOfile::int2hex733(b, 0x7ffff800); }, 8);
          }, "runs past the end of the file", later },
        { "malformed directory record", [&](const juce::File& f) {
              const uint8_t tooShort = 5;
              // The root's first record is as long as its own first byte, so this sets the next
              // record's length to 5, shorter than a directory record's fixed part.
              putBytes(f, root * sector + (uint8_t) bytesAt(f, root * sector, 1)[0], &tooShort, 1);
          }, "is malformed", later },
        { "damaged boot catalog", [&](const juce::File& f) {
              // Byte 71 of the El Torito boot record in sector 17 gives the catalog sector;
              // zeroing its first 64 bytes removes the validation entry.
              const juce::int64 catalog = le32At(f, 17 * sector + 71);
              juce::MemoryBlock zeros(64, true);
              putBytes(f, catalog * sector, zeros.getData(), 64);
          }, "has no validation entry", later },
        { "delta of part of a sector", [](const juce::File&) {}, "not a whole number of sectors", 1000 },
        { "moved below sector 0", [](const juce::File&) {}, "would fall outside the disc", 100 * sector },
        { "moved beyond the last address", [](const juce::File&) {}, "would fall outside the disc",
          -0xffffff00LL * sector },
    };
    // For the last three cases: 1000 is no multiple of 2048, +100 sectors would put an offset of 0
    // at sector -100, and -0xffffff00 sectors would start the image at sector 0xffffff00, where
    // its later sectors exceed 32 bits.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto damaged = work.getChildFile("damaged.iso");
        ASSERT_TRUE(original.copyFileTo(damaged));
        c.damage(damaged);
        // The digest taken before the call shows that a refused move wrote nothing.
        const auto before = digest(damaged);

        ISOfile iso(path(damaged));
        EXPECT_FALSE(iso.modifyISOoffset(c.delta));
        EXPECT_TRUE(iso.getLastError().contains(c.message)) << iso.getLastError().toStdString();
        EXPECT_EQ(digest(damaged), before);
    }
}

TEST_F(ISOfileTest, RepeatedPathTableRecordsMoveEachDirectoryOnce)
{
    // Every record of the path table names the root directory: the root's
    // records are still moved once.
    auto original = image("plain.iso");
    auto moved = work.getChildFile("moved.iso");
    ASSERT_TRUE(original.copyFileTo(moved));
    const juce::int64 pvd = 16 * sector;
    const juce::int64 table = le32At(moved, pvd + 140);
    const juce::int64 tableSize = be32At(moved, pvd + 136);
    const auto root = bytesAt(moved, table * sector + 2, 4);
    auto bytes = bytesAt(moved, table * sector, (int) tableSize);
    auto* t = static_cast<uint8_t*>(bytes.getData());
    int records = 0;
    // Each record is 8 bytes plus its name, padded to even length; the loop overwrites every
    // record's directory sector with the root's and counts records until the size or a zero length
    // ends it.
    for (juce::int64 i = 0; i + 8 <= tableSize && t[i] != 0; i += 8 + t[i] + (t[i] & 1), ++records)
        memcpy(t + i + 2, root.getData(), 4);
    ASSERT_GT(records, 5);
    putBytes(moved, table * sector, t, (int) tableSize);

    ISOfile iso(path(moved));
    ASSERT_TRUE(iso.modifyISOoffset(-100 * sector)) << iso.getLastError();
    const juce::int64 rootSector = ISOfile::hex2int731((unsigned char*) root.getData());
    // Byte 6 of the root's first record is the big-endian half of its extent: it must grow by
    // exactly 100, not by 100 per repeated record.
    EXPECT_EQ(be32At(moved, rootSector * sector + 6), be32At(original, rootSector * sector + 6) + 100);
}

TEST_F(ISOfileTest, RockRidgeContinuationThatLeadsToItselfIsMovedOnce)
{
    auto moved = image("plain.iso");
    const juce::int64 root = be32At(moved, 16 * sector + 162);
    const auto dot = bytesAt(moved, root * sector, 255);
    const auto* d = static_cast<const uint8_t*>(dot.getData());
    int ce = -1;
    // The "." record's system use area starts at byte 34, after its one-byte name; a 28-byte CE
    // entry must end within the record length in byte 0, and the last match is kept.
    for (int i = 34; i + 28 <= d[0]; ++i)
        if (d[i] == 'C' && d[i + 1] == 'E' && d[i + 2] == 28)
            ce = i;
    ASSERT_GT(ce, 0) << "the root's \".\" record holds no continuation entry";
    // Bytes 8 and 16 of the CE entry are the big-endian halves of the continuation sector and its
    // byte offset.
    const juce::int64 area = be32At(moved, root * sector + ce + 8);
    const juce::int64 offset = be32At(moved, root * sector + ce + 16);

    // The continuation area's first entry continues in that same area.
    unsigned char entry[28] = { 'C', 'E', 28, 1 };
    // The new entry points to its own sector and offset with length 28, so following it leads
    // straight back to itself.
    ISOfile::int2hex733(entry + 4, area);
    ISOfile::int2hex733(entry + 12, offset);
    ISOfile::int2hex733(entry + 20, 28);
    putBytes(moved, area * sector + offset, entry, sizeof(entry));

    ISOfile iso(path(moved));
    ASSERT_TRUE(iso.modifyISOoffset(-100 * sector)) << iso.getLastError();
    // Both the root's CE and the self-referring one move by exactly 100 sectors, so the loop ended
    // and each entry was moved once.
    EXPECT_EQ(be32At(moved, root * sector + ce + 8), area + 100);
    EXPECT_EQ(be32At(moved, area * sector + offset + 8), area + 100);
}

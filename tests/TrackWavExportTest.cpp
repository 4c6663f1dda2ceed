#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/TrackWavExport.h"
#include "app/TrackWavExportJob.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "support/ProjectRows.h"
#include "support/TestEnvironment.h"
#include "support/ToneFiles.h"
#include "model/WavDataChunk.h"

namespace
{
constexpr int frameBytes = 2352;
using ProjectRows::row;

struct TrackWavExportTest : ::testing::Test
{
    juce::File work = TestEnvironment::freshFolder("track-wav-export");
    juce::File image = work.getChildFile("set").getChildFile("IMAGE.DAT");
    juce::File out = work.getChildFile("out");
    CDItem cd;

    void SetUp() override
    {
        out.createDirectory();
        image.getParentDirectory().createDirectory();
        juce::MemoryBlock bytes((size_t) 800 * frameBytes);
        juce::Random random(11);
        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = (char) random.nextInt(256);
        ASSERT_TRUE(image.replaceWithData(bytes.getData(), bytes.getSize()));
    }

    // A row that reads `frames` frames of the image from frame `offset` on.
    IndexItemPtr imageRow(int track, int index, int offset, int frames, const juce::String& title = {})
    {
        auto r = row(track, index, frames, 0, image);
        r->fileOffset = CDDuration(offset);
        r->title = title;
        return r;
    }

    // As an opened set: track 1 with an index 2, track 2 behind a pause
    // that holds audio, track 3 right behind track 2.
    void openedSet()
    {
        cd.items.add(imageRow(1, 1, 0, 300, "Intro: the \"Start\"/End"));
        cd.items.add(imageRow(1, 2, 300, 75));
        cd.items.add(imageRow(2, 0, 375, 40));
        cd.items.add(imageRow(2, 1, 415, 200, "   "));
        cd.items.add(imageRow(3, 1, 615, 100, "..Hidden"));
        CustomGridModel::renumberItems(cd);
    }

    juce::MemoryBlock imageFrames(int first, int count) const
    {
        juce::MemoryBlock all;
        image.loadFileAsData(all);
        return juce::MemoryBlock(static_cast<const char*>(all.getData()) + (size_t) first * frameBytes,
                                 (size_t) count * frameBytes);
    }

    // The samples of a written WAV file, after checking its header: RIFF,
    // "fmt " of 16-bit stereo 44.1 kHz PCM, any other chunks, then "data"
    // running to the end of the file.
    static juce::MemoryBlock wavSamples(const juce::File& file)
    {
        juce::MemoryBlock data;
        EXPECT_TRUE(file.loadFileAsData(data)) << file.getFullPathName();
        if (data.getSize() < 44)
            return {};
        const auto* h = static_cast<const uint8_t*>(data.getData());
        const auto le32 = [&](size_t at) { return (size_t) (h[at] | h[at + 1] << 8 | h[at + 2] << 16 | (size_t) h[at + 3] << 24); };
        EXPECT_EQ(0, memcmp(h, "RIFF", 4));
        EXPECT_EQ(le32(4) + 8, data.getSize());
        EXPECT_EQ(0, memcmp(h + 8, "WAVEfmt ", 8));
        EXPECT_EQ(1, h[20] | h[21] << 8);                                    // integer PCM
        EXPECT_EQ(2, h[22] | h[23] << 8);                                    // stereo
        EXPECT_EQ(44100u, le32(24));
        EXPECT_EQ(16, h[34] | h[35] << 8);
        size_t at = 36;
        while (at + 8 <= data.getSize() && memcmp(h + at, "data", 4) != 0)
            at += 8 + le32(at + 4);
        if (at + 8 > data.getSize())
        {
            ADD_FAILURE() << "no data chunk in " << file.getFullPathName();
            return {};
        }
        EXPECT_EQ(le32(at + 4) + at + 8, data.getSize());
        return juce::MemoryBlock(h + at + 8, data.getSize() - at - 8);
    }
};
}

// Names: the two-digit number and the title made safe as a file name, or
// the number alone when nothing of the title can stand in a name.
TEST(TrackWavExportNames, NumberAndSafeTitle)
{
    const struct
    {
        int track;
        const char* title;
        const char* name;
    } cases[] = {
        { 1, "Song", "01 Song.wav" },
        { 12, "", "12.wav" },
        { 3, "   ", "03.wav" },
        { 4, "a/b\\c:d*e?f\"g<h>i|j", "04 a b c d e f g h i j.wav" },
        { 5, "..", "05.wav" },
        { 6, ".hidden  name. ", "06 hidden name.wav" },
        { 7, "tab\there\nline", "07 tab here line.wav" },
        { 99, "Ünïcödé Tïtle", "99 Ünïcödé Tïtle.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrackWavExport::fileNameFor(c.track, juce::CharPointer_UTF8(c.title)), juce::CharPointer_UTF8(c.name))
            << c.title;
    EXPECT_EQ(TrackWavExport::safeTitle(juce::String::repeatedString("x", 300)).length(), 100);
}

// Each track runs from its index 1 to the next track's first index: the
// index points stay in, the pause before the next track does not, the last
// runs to the lead-out. Every byte is the image's.
TEST_F(TrackWavExportTest, WritesEachTrackFromItsIndexOneToTheNextTracksFirstIndex)
{
    openedSet();
    const auto tracks = TrackWavExport::plan(cd);
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].fileName, "01 Intro the Start End.wav");
    EXPECT_EQ(tracks[1].fileName, "02.wav");
    EXPECT_EQ(tracks[2].fileName, "03 Hidden.wav");

    TrackWavExport exporter(cd, out);
    double last = -1.0;
    bool ordered = true;
    exporter.onProgress = [&](double p, const juce::String&) {
        ordered = ordered && p >= last && p <= 1.0;
        last = p;
    };
    ASSERT_EQ(exporter.run(), TrackWavExport::Result::done) << exporter.errorText;
    EXPECT_TRUE(ordered);
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_EQ(exporter.written.joinIntoString("|"), "01 Intro the Start End.wav|02.wav|03 Hidden.wav");

    const struct
    {
        const char* name;
        int first, frames;
    } expected[] = { { "01 Intro the Start End.wav", 0, 375 }, { "02.wav", 415, 200 }, { "03 Hidden.wav", 615, 100 } };
    for (const auto& e : expected)
        EXPECT_TRUE(wavSamples(out.getChildFile(e.name)) == imageFrames(e.first, e.frames)) << e.name;

    // Nothing else: no temporary file left.
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 3);
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 3);
}

// A stop while a track is written: the tracks before stay whole, the one
// being written leaves nothing behind, and a file of its name already in
// the folder is not replaced.
TEST_F(TrackWavExportTest, StopLeavesNoHalfWrittenFileAndReplacesNothing)
{
    openedSet();
    ASSERT_TRUE(out.getChildFile("02.wav").replaceWithText("older"));
    TrackWavExport exporter(cd, out);
    int polls = 0;
    exporter.shouldStop = [&] { return exporter.written.size() == 1 && ++polls > 0; };
    EXPECT_EQ(exporter.run(), TrackWavExport::Result::stopped);
    EXPECT_EQ(exporter.written.joinIntoString("|"), "01 Intro the Start End.wav");
    EXPECT_TRUE(wavSamples(out.getChildFile("01 Intro the Start End.wav")) == imageFrames(0, 375));
    EXPECT_EQ(out.getChildFile("02.wav").loadFileAsString(), "older");
    EXPECT_FALSE(out.getChildFile("03 Hidden.wav").exists());
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 2);
}

// What lies under a temporary name beforehand is replaced, never written
// through or waited on: a link to a file outside the folder leaves that file
// as it was, a FIFO does not hold the export; both for a track copied from
// the image and for one rendered from a source file.
TEST_F(TrackWavExportTest, ALinkOrFIFOUnderATemporaryNameIsReplaced)
{
    openedSet();
    const auto a = ToneFiles::write(work.getChildFile("a.wav"), 300 * 588);
    cd.items.add(row(4, 1, 300, 0, a));
    CustomGridModel::renumberItems(cd);
    const auto outside = work.getChildFile("outside.bin");
    ASSERT_TRUE(outside.replaceWithText("33 bytes that must stay as they are"));
    const auto before = outside.loadFileAsString();
    ASSERT_TRUE(outside.createSymbolicLink(out.getChildFile(".01 Intro the Start End.wav.part"), true));
    ASSERT_EQ(::mkfifo(out.getChildFile(".02.wav.part").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE(outside.createSymbolicLink(out.getChildFile(".04.wav.part"), true));

    TrackWavExport exporter(cd, out);
    ASSERT_EQ(exporter.run(), TrackWavExport::Result::done) << exporter.errorText;
    EXPECT_EQ(outside.loadFileAsString(), before);
    EXPECT_TRUE(wavSamples(out.getChildFile("01 Intro the Start End.wav")) == imageFrames(0, 375));
    EXPECT_TRUE(wavSamples(out.getChildFile("02.wav")) == imageFrames(415, 200));
    EXPECT_FALSE(out.getChildFile("04.wav").isSymbolicLink());
    EXPECT_EQ(out.getChildFile("04.wav").getSize(), 44 + 300 * 2352);
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 4);
}

// A source that cannot be read fails the export with its name; no file of
// that track is left.
TEST_F(TrackWavExportTest, AnUnreadableSourceFailsWithoutAFile)
{
    openedSet();
    cd.items[3]->fileName = "GONE.DAT";
    TrackWavExport exporter(cd, out);
    EXPECT_EQ(exporter.run(), TrackWavExport::Result::failed);
    EXPECT_TRUE(exporter.errorText.contains("GONE.DAT")) << exporter.errorText;
    EXPECT_FALSE(exporter.errorText.contains("test CD")) << exporter.errorText;
    EXPECT_EQ(exporter.written.size(), 1);
    EXPECT_EQ(out.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

// The job: its own copy of the rows, the result on the message thread, a
// stop request honoured, its destruction while running never hanging.
TEST_F(TrackWavExportTest, JobWritesFromItsCopyAndStops)
{
    openedSet();
    {
        TrackWavExportJob job(cd, out);
        cd.items.clear();  // the open project changes; the job does not see it
        job.start();
        for (int i = 0; i < 6000 && ! job.isFinished(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        ASSERT_TRUE(job.isFinished());
        EXPECT_EQ(job.getResult(), TrackWavExportJob::Result::done) << job.getErrorText();
        EXPECT_EQ(job.getWritten().size(), 3);
        EXPECT_DOUBLE_EQ(job.getProgress(), 1.0);
    }
    openedSet();
    const auto again = work.getChildFile("again");
    again.createDirectory();
    {
        TrackWavExportJob job(cd, again);
        job.requestStop();
        job.start();
        for (int i = 0; i < 6000 && ! job.isFinished(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        ASSERT_TRUE(job.isFinished());
        EXPECT_EQ(job.getResult(), TrackWavExportJob::Result::stopped);
    }
    EXPECT_EQ(again.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 0);
    {
        TrackWavExportJob running(cd, again);
        running.start();
    }  // destroyed at once: stops and removes its unfinished file
    for (const auto& f : again.findChildFiles(juce::File::findFiles, false, "*"))
        EXPECT_FALSE(f.getFileName().endsWith(".part")) << f.getFileName();
}

// Tracks of loaded files go through the test CD's renderer: a 16-bit WAV
// source's samples unchanged, a pause between tracks left out, the last
// frame of a source that ends inside one filled with silence.
TEST_F(TrackWavExportTest, FileSourcesKeepTheirSamples)
{
    const juce::int64 firstSamples = 300 * 588, secondSamples = 200 * 588 + 100;
    const auto a = ToneFiles::write(work.getChildFile("a.wav"), firstSamples);
    const auto b = ToneFiles::write(work.getChildFile("b.wav"), secondSamples);
    cd.items.add(row(1, 1, 300, 0, a));
    cd.items.add(row(2, 0, 150));
    cd.items.add(row(2, 1, 200, 100, b));
    cd.items[2]->title = "B";
    CustomGridModel::renumberItems(cd);

    TrackWavExport exporter(cd, out);
    ASSERT_EQ(exporter.run(), TrackWavExport::Result::done) << exporter.errorText;
    const auto samplesOf = [](const juce::File& wav) {
        WavDataChunk chunk;
        EXPECT_TRUE(WavDataChunk::locate(wav, chunk));
        juce::MemoryBlock all;
        wav.loadFileAsData(all);
        return juce::MemoryBlock(static_cast<const char*>(all.getData()) + chunk.offset, (size_t) chunk.bytes);
    };
    EXPECT_TRUE(wavSamples(out.getChildFile("01.wav")) == samplesOf(a));
    auto second = samplesOf(b);
    second.append(juce::MemoryBlock((size_t) (588 - 100) * 4, true).getData(), (size_t) (588 - 100) * 4);
    EXPECT_TRUE(wavSamples(out.getChildFile("02 B.wav")) == second);
}

namespace
{
// A stand-in for the kernel's copy: the first call copies a third of what
// it is asked when `copyPartFirst` is set; every other call copies nothing,
// failing with `failWith` (0: returning 0, as some file systems do).
int failWith = 0;
bool copyPartFirst = false;
int kernelCalls = 0;

ssize_t failingKernelCopy(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t bytes, unsigned int flags)
{
    if (kernelCalls++ == 0 && copyPartFirst)
        return FileRangeCopy::kernelCopy(in, inOffset, out, outOffset, bytes / 3, flags);
    if (failWith == 0)
        return 0;
    errno = failWith;
    return -1;
}
}

// Where the kernel cannot copy from the image into the folder (another file
// system, an old kernel, a file system that refuses or fails), or stops
// part-way, the rest is read and written: the files are the kernel's byte
// for byte, and the kernel is not asked again. An image on another file
// system takes that way for real where the machine has one (/dev/shm).
TEST_F(TrackWavExportTest, WhereTheKernelCannotCopyTheBytesAreReadAndWritten)
{
    openedSet();
    const auto kernelOut = work.getChildFile("kernel");
    kernelOut.createDirectory();
    TrackWavExport byKernel(cd, kernelOut);
    ASSERT_EQ(byKernel.run(), TrackWavExport::Result::done) << byKernel.errorText;
    const auto sameFiles = [&](const juce::File& folder) {
        for (const auto& name : byKernel.written)
        {
            juce::MemoryBlock a, b;
            kernelOut.getChildFile(name).loadFileAsData(a);
            folder.getChildFile(name).loadFileAsData(b);
            EXPECT_TRUE(a.getSize() > 4096 && a == b) << name;
        }
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), byKernel.written.size());
    };
    EXPECT_TRUE(wavSamples(kernelOut.getChildFile("02.wav")) == imageFrames(415, 200));

    const struct
    {
        int error;
        bool part;
        const char* what;
    } cases[] = {
        { EXDEV, false, "EXDEV" },   { ENOSYS, false, "ENOSYS" }, { EINVAL, false, "EINVAL" },
        { EOPNOTSUPP, false, "EOPNOTSUPP" }, { EIO, false, "EIO" }, { 0, false, "nothing copied" },
        { EXDEV, true, "EXDEV after part of a block" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        failWith = c.error;
        copyPartFirst = c.part;
        kernelCalls = 0;
        const auto folder = work.getChildFile(juce::String("by-hand-") + juce::String(c.error) + (c.part ? "-part" : ""));
        folder.createDirectory();
        TrackWavExport exporter(cd, folder);
        exporter.kernelCopy = &failingKernelCopy;
        ASSERT_EQ(exporter.run(), TrackWavExport::Result::done) << exporter.errorText;
        sameFiles(folder);
        // Once a track: the first block, then never again within it.
        EXPECT_EQ(kernelCalls, c.part ? 4 : 3);
    }

    struct stat shm {}, here {};
    if (::stat("/dev/shm", &shm) == 0 && ::stat(work.getFullPathName().toRawUTF8(), &here) == 0
        && shm.st_dev != here.st_dev && ::access("/dev/shm", W_OK) == 0)
    {
        const auto elsewhere = juce::File("/dev/shm").getNonexistentChildFile("plindor-track-wav-export", {}, false);
        ASSERT_TRUE(elsewhere.createDirectory());
        ASSERT_TRUE(image.copyFileTo(elsewhere.getChildFile(image.getFileName())));
        for (auto& r : cd.items)
            r->fileDir = elsewhere.getFullPathName();
        const auto folder = work.getChildFile("other-file-system");
        folder.createDirectory();
        TrackWavExport exporter(cd, folder);
        const auto result = exporter.run();
        elsewhere.deleteRecursively();
        ASSERT_EQ(result, TrackWavExport::Result::done) << exporter.errorText;
        sameFiles(folder);
    }
}

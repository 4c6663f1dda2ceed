/*
 * Exercises the whole DDP export. The fixture builds a CDItem from WAV, FLAC or ISO sources in
 * fresh folders, times its rows as the table model does, and exports through
 * DDPExportWindow::exportSet or a DDPWriter directly, while a RecordingPrompter catches each
 * message box. Results are checked by deciphering the control files, comparing the images with
 * their sources sample by sample, running an independent Python parser, and reading the set back
 * with importDDP, DDPReader or DDPSetLoader. The failure tests (refusals, damaged FLAC, blocked
 * files, a full disk, a stop request) each require that the set folder is gone afterwards.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>

#include "app/DDPExportWindow.h"
#include "app/RunKey.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "model/ControlFileCipher.h"
#include "model/ISOfile.h"
#include "model/DDPReader.h"
#include "model/DDPSetLoader.h"
#include "model/DDPRecords.h"
#include "model/DDPWriter.h"
#include "support/FlacFiles.h"
#include "support/ProjectRows.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnvironment.h"

namespace
{
// Samples per CD frame: 2352 bytes hold 588 stereo 16-bit samples of 4 bytes each.
constexpr int spf = 588;

// A WAV source with a recognisable ramp in each channel (16 or 24 bits).
juce::File makeWav(const juce::File& folder, const juce::String& name, int samples, int bits = 16, int channels = 2,
                   int seed = 1)
{
    // Any older file of that name is deleted first, so a case can rewrite a source shorter than
    // before.
    auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, (unsigned) channels, bits, {}, 0));
    std::vector<int> l((size_t) samples), r((size_t) samples);
    juce::Random random(seed);
    for (int i = 0; i < samples; ++i)
    {
        // The left channel is random with the low 8 bits cleared, so a 24-bit file stores it
        // exactly. The right channel is a ramp shifted into the top 16 bits, so a 16-bit file
        // stores it exactly.
        l[(size_t) i] = random.nextInt() & ~0xff;
        r[(size_t) i] = (i * 977 + seed * 31) << 16;
    }
    // The writer reads as many pointers as the file has channels, so a mono file takes only the
    // left one.
    const int* chans[] = { l.data(), r.data(), nullptr };
    writer->write(chans, samples);
    return file;
}

using ProjectRows::row;

// Rows for a whole file after a row that left `carry` samples.
IndexItemPtr fileRow(int track, const juce::File& file, int samples, int carry, const juce::String& isrc = {})
{
    // Whole frames and the remainder go to row. For example, 100 * 588 + 100 samples with no carry
    // give 100 and 100.
    return row(track, 1, (samples + carry) / spf, (samples + carry) % spf, file, isrc);
}

// The disc timing of the table model.
void timeRows(CDItem& cd)
{
    CustomGridModel::renumberItems(cd);
}

std::string plainFile(const juce::BlowFish& cipher, const juce::File& f)
{
    juce::MemoryBlock b;
    // readPlain deciphers the stored file, so the checks see the text DDPRecords produced.
    EXPECT_TRUE(ControlFileCipher::readPlain(cipher, f, b)) << f.getFullPathName();
    return b.toString().toStdString();
}

void writePlainFile(const juce::BlowFish& cipher, const juce::File& f, std::string text)
{
    // Enciphers a spoilt plain text the way the writer does, so DDPReader accepts the file and
    // reaches the spoilt field.
    juce::MemoryBlock b(text.data(), text.size());
    ControlFileCipher::encipher(cipher, b.getData(), b.getSize());
    ASSERT_TRUE(f.replaceWithData(b.getData(), b.getSize()));
}

struct DDPSet : ::testing::Test
{
    RecordingPrompter prompter;
    std::unique_ptr<juce::BlowFish> cipher = RunKey::makeCipher("0123abcd");
    juce::File sources = TestEnvironment::freshFolder("ddp-sources");
    juce::File set = TestEnvironment::freshFolder("ddp-set");
    CDItem cd;

    // The rows are timed right before each export, so lengths a case has just changed take effect.
    bool exportSet(bool cdText = false)
    {
        timeRows(cd);
        return DDPExportWindow::exportSet(cd, set, cdText, cipher.get(), prompter);
    }

    juce::StringArray setNames() const
    {
        juce::StringArray names;
        for (auto& f : set.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            names.add(f.getFileName());
        // sort(false) sorts case-sensitively, which puts the expected lists in the order written
        // in the cases.
        names.sort(false);
        return names;
    }

    // Two tracks: track 1 with 150 frames of pregap, track 2 behind a pause.
    void twoTracks()
    {
        // a.wav is 100 frames and 100 samples long, so its row leaves 100 samples over. b.wav is a
        // mono file of 75 frames and 5 samples, written with a different seed.
        auto a = makeWav(sources, "a.wav", 100 * spf + 100);
        auto b = makeWav(sources, "b.wav", 75 * spf + 5, 16, 1, 2);
        cd.items.add(fileRow(1, a, 100 * spf + 100, 0, "GBAYE6700012"));
        cd.items.add(row(2, 0, 20, 0));  // absorbs the 100 leftover samples
        cd.items.add(fileRow(2, b, 75 * spf + 5, 0, "USRC17607839"));
    }

    // A data session: a 150-frame gap and an ISO volume made by genisoimage.
    void dataSession()
    {
        // genisoimage must be on the path. The volume holds one small text file.
        auto content = TestEnvironment::freshFolder("ddp-iso-content");
        content.getChildFile("readme.txt").replaceWithText("hello");
        auto iso = sources.getChildFile("data.iso");
        juce::ChildProcess mk;
        ASSERT_TRUE(mk.start(juce::StringArray { "genisoimage", "-quiet", "-J", "-o", iso.getFullPathName(),
                                                content.getFullPathName() }));
        mk.readAllProcessOutput();
        ASSERT_TRUE(iso.existsAsFile());
        cd.leadOutItem->length = CDDuration(11400);
        cd.dataLeadInItem->length = CDDuration(6750);
        // The data session is a 150-frame gap row without a file, followed by a row covering the
        // ISO in 2048-byte sectors.
        cd.dataItems.add(row(0, 0, 150));
        cd.dataItems.add(row(0, 1, (int) (iso.getSize() / 2048), 0, iso));
    }
};
}

TEST_F(DDPSet, OneTrackGivesTheSmallestSet)
{
    auto a = makeWav(sources, "a.wav", 10 * spf);
    cd.items.add(fileRow(1, a, 10 * spf, 0));
    // No CD-TEXT is asked for, so the set has no CDTEXT.BIN, and no box may appear.
    ASSERT_TRUE(exportSet());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(setNames(), juce::StringArray({ "DDPID", "DDPMS", "IMAGE.DAT", "MD5-Checksum.md5", "PQDESCR" }));

    // Five records: the lead-in, track 1's index 0 at 0, index 1 at 000200 (150 frames), and two
    // lead-outs at 000210 (160 frames). Each has control 01 and blank codes.
    const auto pq = plainFile(*cipher, set.getChildFile("PQDESCR"));
    ASSERT_EQ(pq.size(), 5u * 64);
    const std::string b12(12, ' '), b13(13, ' '), b19(19, ' ');
    EXPECT_EQ(pq.substr(0, 64), "VVVS0000  00000001  " + b12 + b13 + b19);
    EXPECT_EQ(pq.substr(64, 64), "VVVS0100  00000001  " + b12 + b13 + b19);
    EXPECT_EQ(pq.substr(128, 64), "VVVS0101  00020001  " + b12 + b13 + b19);
    EXPECT_EQ(pq.substr(192, 64), "VVVSAA01  00021001  " + b12 + b13 + b19);
    EXPECT_EQ(pq.substr(256, 64), "VVVSAA01  00021001  " + b12 + b13 + b19);

    const auto ms = plainFile(*cipher, set.getChildFile("DDPMS"));
    // Two 128-byte records: PQ with DSL 320 = 5 * 64 bytes, and the audio image with DSL 160
    // frames at DSS 0.
    ASSERT_EQ(ms.size(), 256u);
    EXPECT_EQ(ms.substr(0, 38), "VVVMS0        00000320        PQ DESCR");
    EXPECT_EQ(ms.substr(128, 30), "VVVMD0        0000016000000000");
    const auto id = plainFile(*cipher, set.getChildFile("DDPID"));
    ASSERT_EQ(id.size(), 128u);
    // Offset 86 of DDPID is the flag that becomes 'O' only with a data session.
    EXPECT_EQ(id[86], ' ');
    // 150 pregap frames plus 10 audio frames, at 2352 bytes each.
    EXPECT_EQ(set.getChildFile("IMAGE.DAT").getSize(), 160 * 2352);
}

TEST_F(DDPSet, EdgeCasesWriteExactlyAndReadBack)
{
    struct Case
    {
        const char* name;
        std::function<void(DDPSet&)> build;
        bool cdText;
        juce::StringArray files;
        int pqRecords;
    };
    // Two tracks give seven PQ records: the lead-in, an index-0 and an index-1 row per track, and
    // two lead-outs.
    const std::vector<Case> cases = {
        { "pauses and leftovers", [](DDPSet& t) { t.twoTracks(); }, false,
          { "DDPID", "DDPMS", "IMAGE.DAT", "MD5-Checksum.md5", "PQDESCR" }, 7 },
        { "13-digit MCN and CD-TEXT", [](DDPSet& t) {
              t.twoTracks();
              t.cd.mcn = "4006381333931";
              t.cd.discTitle = "Disc";
              t.cd.language = 9;
              t.cd.items.getLast()->title = "Second";
          }, true,
          { "CDTEXT.BIN", "DDPID", "DDPMS", "IMAGE.DAT", "MD5-Checksum.md5", "PQDESCR" }, 7 },
        { "12-digit UPC", [](DDPSet& t) { t.twoTracks(); t.cd.mcn = "036000291452"; }, false,
          { "DDPID", "DDPMS", "IMAGE.DAT", "MD5-Checksum.md5", "PQDESCR" }, 7 },
        { "longer first pause", [](DDPSet& t) {
              auto a = makeWav(t.sources, "c.wav", 30 * spf + 7, 24);
              t.cd.items.add(row(1, 0, 50));
              t.cd.items.add(fileRow(1, a, 30 * spf + 7, 0));
          }, false, { "DDPID", "DDPMS", "IMAGE.DAT", "MD5-Checksum.md5", "PQDESCR" }, 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty project, no set folder and no recorded boxes; the export
        // creates the folder.
        cd.reset();
        set.deleteRecursively();
        prompter.clear();
        c.build(*this);
        ASSERT_TRUE(exportSet(c.cdText)) << prompter.messages().joinIntoString("\n");
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_EQ(setNames(), c.files);

        const auto pq = plainFile(*cipher, set.getChildFile("PQDESCR"));
        EXPECT_EQ((int) pq.size(), c.pqRecords * 64);
        // paddedLeft gives the 13-character field both files hold: a 12-digit UPC gets one leading
        // blank, and a 13-digit MCN fills it.
        const juce::String upc = cd.mcn.paddedLeft(' ', 13);
        EXPECT_EQ(juce::String(pq.substr(32, 13)), upc);
        EXPECT_EQ(juce::String(plainFile(*cipher, set.getChildFile("DDPID")).substr(8, 13)), upc);
        // The image runs from disc frame 0 to the lead-out, at 2352 bytes a frame.
        EXPECT_EQ(set.getChildFile("IMAGE.DAT").getSize(), (juce::int64) cd.leadOutItem->start.getTimeInFrames() * 2352);

        // The MD5 list: control files by their plain text, the rest as stored.
        juce::StringArray expected;
        // The list holds the control files first, hashed over their deciphered text, then the
        // image and the CD-TEXT hashed over their stored bytes, each line ending in CRLF.
        for (auto name : { "DDPID", "DDPMS", "PQDESCR" })
        {
            const auto plain = plainFile(*cipher, set.getChildFile(name));
            expected.add(juce::MD5(plain.data(), plain.size()).toHexString() + " *" + name);
        }
        expected.add(juce::MD5(set.getChildFile("IMAGE.DAT")).toHexString() + " *IMAGE.DAT");
        if (c.cdText)
            expected.add(juce::MD5(set.getChildFile("CDTEXT.BIN")).toHexString() + " *CDTEXT.BIN");
        EXPECT_EQ(set.getChildFile("MD5-Checksum.md5").loadFileAsString(), expected.joinIntoString("\r\n") + "\r\n");

        // Read back: the same rows, codes and lengths.
        CDItem back;
        ASSERT_TRUE(back.importDDP(set, cipher.get(), prompter)) << prompter.messages().joinIntoString("|");
        EXPECT_TRUE(prompter.shown.empty()) << prompter.messages().joinIntoString("|");
        EXPECT_EQ(back.mcn, cd.mcn);
        EXPECT_EQ(back.discTitle, cd.discTitle);
        EXPECT_EQ(back.items.getLast()->title, cd.items.getLast()->title);
        EXPECT_EQ(back.pregapItem->isrc, cd.pregapItem->isrc);
        ASSERT_EQ(back.items.size(), cd.items.size());
        // Rows read back point into IMAGE.DAT, and the first one starts at frame 150, after the
        // pregap.
        int frame = 150;
        for (int i = 0; i < cd.items.size(); ++i)
        {
            auto& want = *cd.items[i];
            auto& got = *back.items[i];
            EXPECT_EQ(got.track, want.track);
            EXPECT_EQ(got.index, want.index);
            EXPECT_EQ(got.isrc, want.isrc);
            // When lastItemPadded() is true, the read-back last row is one frame longer than the
            // one written.
            const int len = want.length.getTimeInFrames() + (i == cd.items.size() - 1 && cd.lastItemPadded() ? 1 : 0);
            EXPECT_EQ(got.length.getTimeInFrames(), len);
            EXPECT_EQ(got.fileName, "IMAGE.DAT");
            EXPECT_EQ(got.fileDir, set.getFullPathName());
            EXPECT_EQ(got.fileOffset.getTimeInFrames(), frame);
            // Each row read back begins on a whole frame of the image, so none carries leftover
            // samples.
            EXPECT_EQ(got.leftoverSamples, 0);
            frame += len;
        }
    }
}

TEST_F(DDPSet, SixteenBitSourcesAppearByteForByteInTheImage)
{
    // Checked by an independent reader: Python parses the plain PQDESCR and
    // DDPMS, cuts each track out of the image and compares it with the WAV.
    twoTracks();
    ASSERT_TRUE(exportSet());
    // The Python check reads plain text, so the deciphered PQDESCR and DDPMS go to a folder of
    // their own.
    auto plain = TestEnvironment::freshFolder("ddp-plain");
    for (auto name : { "PQDESCR", "DDPMS" })
        ASSERT_TRUE(plain.getChildFile(name).replaceWithText(plainFile(*cipher, set.getChildFile(name))));
    // The script picks the audio record by its DA mode and checks the image length against DSL *
    // 2352. It collects each track's first index-1 time from PQDESCR, doubles each mono 16-bit
    // sample into both channels, and compares each WAV's data at start * 2352.
    const juce::String script = R"PY(
import sys, wave
plain, image, *sources = sys.argv[1:]
pq = open(plain + '/PQDESCR', 'rb').read()
ms = open(plain + '/DDPMS', 'rb').read()
assert len(ms) % 128 == 0
audio = [ms[i:i+128] for i in range(0, len(ms), 128) if ms[i+38:i+40] == b'DA'][0]
data = open(image + '/' + audio[74:91].decode().strip(), 'rb').read()
assert len(data) == int(audio[14:22]) * 2352, 'DSL'
starts = {}
for i in range(0, len(pq), 64):
    r = pq[i:i+64]
    assert r[:4] == b'VVVS'
    if r[4:6] not in (b'00', b'AA') and r[6:8] == b'01':
        starts.setdefault(int(r[4:6]), (int(r[10:12]) * 60 + int(r[12:14])) * 75 + int(r[14:16]))
for track, src in enumerate(sources, 1):
    w = wave.open(src)
    frames = w.readframes(w.getnframes())
    if w.getnchannels() == 1:
        frames = b''.join(frames[i:i+2] * 2 for i in range(0, len(frames), 2))
    at = starts[track] * 2352
    assert data[at:at + len(frames)] == frames, 'track %d differs' % track
print('ok', len(starts))
)PY";
    auto py = plain.getChildFile("check.py");
    ASSERT_TRUE(py.replaceWithText(script));
    juce::ChildProcess proc;
    // Needs /usr/bin/python3. The arguments are the plain folder, the set folder and the sources
    // in track order.
    ASSERT_TRUE(proc.start(juce::StringArray { "/usr/bin/python3", py.getFullPathName(), plain.getFullPathName(),
                                               set.getFullPathName(), sources.getChildFile("a.wav").getFullPathName(),
                                               sources.getChildFile("b.wav").getFullPathName() }));
    const auto out = proc.readAllProcessOutput();
    EXPECT_EQ(proc.getExitCode(), 0u) << out;
    // ok 2: two index-1 track starts were found and matched.
    EXPECT_EQ(out.trim(), "ok 2");
}

TEST_F(DDPSet, RefusalsBeforeAnythingIsWritten)
{
    struct Case
    {
        const char* name;
        std::function<void(DDPSet&)> spoil;
        const char* message;
    };
    // 100 * 4500 frames are 100 minutes at 75 frames a second. The inserted row pushes the later
    // rows past 99:59:74, and the first one past the limit is named.
    const std::vector<Case> cases = {
        { "100 minutes", [](DDPSet& t) { t.cd.items.insert(1, row(2, 0, 100 * 4500)); },
          "Track 3 index 0 lies at disc time 100:03:25, outside 00:00:00 to 99:59:74: a DDP image set cannot hold disc times of 100 minutes or more." },
        { "malformed ISRC", [](DDPSet& t) { t.cd.items.getLast()->isrc = "us-rc1-76-07839"; },
          "Track 2 index 1 has the malformed ISRC code \"us-rc1-76-07839\"; the master needs CCXXXYYNNNNN (2 upper-case letters, 3 upper-case letters or digits, 7 digits)." },
        { "malformed MCN", [](DDPSet& t) { t.cd.mcn = "12345"; },
          "The MCN/UPC \"12345\" is malformed; the master needs 13 digits (or a 12-digit UPC)." },
        { "missing source", [](DDPSet& t) { t.sources.getChildFile("b.wav").deleteFile(); },
          "Error opening file b.wav." },
        { "shortened source", [](DDPSet& t) { makeWav(t.sources, "b.wav", 70 * spf, 16, 1, 2); },
          "File b.wav no longer holds the audio of track 2 index 1: it is shorter than when it was added." },
        { "CD-TEXT beyond 256 packs", [](DDPSet& t) {
              // 6 tracks with four 160-character strings each: far beyond 256 packs.
              for (int i = 0; i < 4; ++i)
                  t.cd.items.add(row(3 + i, 1, 0));
              // Seven rows over six tracks, each with four 160-character texts, which cannot fit
              // into 256 CD-TEXT packs.
              const auto text = juce::String::repeatedString("z", 160);
              for (auto& r : t.cd.items)
                  r->title = r->performer = r->songwriter = r->composer = text;
          }, "" },
        { "stale disc times", [](DDPSet& t) { t.cd.items.getFirst()->length = CDDuration(90); },
          "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cd.reset();
        prompter.clear();
        twoTracks();
        // Rows are timed before the spoil and, except in the stale case, again after it. Only that
        // case reaches the export with lengths that no longer match the start times.
        timeRows(cd);
        c.spoil(*this);
        if (juce::String(c.name) != "stale disc times")
            timeRows(cd);
        // The one Error box is answered with OK.
        prompter.answer("OK");
        // Only the CD-TEXT case exports with CD-TEXT on.
        ASSERT_FALSE(DDPExportWindow::exportSet(cd, set, juce::String(c.name).startsWith("CD-TEXT"), cipher.get(), prompter));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, "Error");
        // An empty message accepts any text, as long as exactly one Error box appears.
        if (juce::String(c.message).isNotEmpty())
            EXPECT_EQ(prompter.shown[0].message, c.message);
        EXPECT_FALSE(set.exists()) << "no half-written set stays behind";
        // The set folder is recreated for the next case.
        set.createDirectory();
    }
}

// FLAC sources: 16-bit ones appear in the image unchanged; one that is cut
// short or damaged inside its audio is refused, naming the file, and leaves no
// set behind (the framework's reader would have given silence in its place).
TEST_F(DDPSet, FlacSourcesAreCopiedExactlyAndDamagedOnesRefused)
{
    const int la = 100 * spf + 100, lb = 75 * spf + 5;
    const auto makeSources = [&] {
        auto a = FlacFiles::write(sources.getChildFile("a.flac"), la, 16, 2, 5);
        auto b = FlacFiles::write(sources.getChildFile("b.flac"), lb, 16, 1, 6);
        cd.reset();
        cd.items.add(fileRow(1, a, la, 0));
        cd.items.add(row(2, 0, 20, 0));  // absorbs the 100 leftover samples
        cd.items.add(fileRow(2, b, lb, 0));
        timeRows(cd);
    };

    makeSources();
    ASSERT_TRUE(exportSet()) << prompter.messages().joinIntoString("\n");
    juce::MemoryBlock image;
    ASSERT_TRUE(set.getChildFile("IMAGE.DAT").loadFileAsData(image));
    const auto* bytes = static_cast<const char*>(image.getData());
    // Compares the top 16 bits of each decoded sample with the image's little-endian 16-bit
    // values: left then right, 4 bytes per sample position.
    const auto expectSource = [&](const juce::File& f, juce::int64 at, int n) {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatReader> r(flac.createReaderFor(f.createInputStream().release(), true));
        ASSERT_NE(r, nullptr);
        std::vector<int> l((size_t) n), rr((size_t) n);
        int* chans[] = { l.data(), rr.data() };
        // The last argument copies the left channel into the right for the mono b.flac, matching
        // the image, where mono appears on both channels.
        ASSERT_TRUE(r->read(chans, 2, 0, n, true));
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(juce::ByteOrder::littleEndianShort(bytes + (at + i) * 4) == (uint16_t) (l[(size_t) i] >> 16)
                        && juce::ByteOrder::littleEndianShort(bytes + (at + i) * 4 + 2) == (uint16_t) (rr[(size_t) i] >> 16))
                << f.getFileName() << " sample " << i;
    };
    // a.flac starts after the 150-frame pregap; b.flac starts at its row's start, 588 samples a
    // frame.
    expectSource(sources.getChildFile("a.flac"), 150 * spf, la);
    expectSource(sources.getChildFile("b.flac"), (juce::int64) cd.items[2]->start.getTimeInFrames() * spf, lb);

    struct Case
    {
        const char* name;
        const char* file;
        std::function<void(const juce::File&)> damage;
    };
    const std::vector<Case> cases = {
        { "cut in the middle", "b.flac", [](const juce::File& f) { FlacFiles::cut(f, f.getSize() / 2); } },
        { "byte flipped in a frame", "b.flac", [](const juce::File& f) { FlacFiles::spoil(f, f.getSize() / 2, 1); } },
        { "first frame damaged", "a.flac",
          [](const juce::File& f) { FlacFiles::spoil(f, FlacFiles::firstFrameOffset(f) + 100, 3); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        set.deleteRecursively();
        set.createDirectory();
        // Sources and rows are rebuilt for each case, so only the named file is damaged.
        makeSources();
        c.damage(sources.getChildFile(c.file));
        prompter.clear();
        prompter.answer("OK");
        ASSERT_FALSE(DDPExportWindow::exportSet(cd, set, false, cipher.get(), prompter));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, "Error");
        const auto message = prompter.shown[0].message;
        // The message names the damaged file, and the reader's own detail stands between these two
        // fixed parts.
        EXPECT_TRUE(message.startsWith(juce::String("File ") + c.file + " is damaged or incomplete: ")) << message;
        EXPECT_TRUE(message.endsWith(". The image cannot be written.")) << message;
        EXPECT_FALSE(set.exists()) << "no half-written set stays behind";
    }
}

TEST_F(DDPSet, AFailureAtEachWriteStepLeavesNoSetBehind)
{
    // A file that cannot be created at its step: a folder of its name appears
    // just before it is written. (The image's write failures are those of
    // AFullDiskWhileWritingTheImageIsAnError.)
    for (auto name : { "PQDESCR", "CDTEXT.BIN", "DDPMS", "DDPID", "MD5-Checksum.md5" })
    {
        SCOPED_TRACE(name);
        cd.reset();
        set.deleteRecursively();
        set.createDirectory();
        twoTracks();
        cd.discTitle = "Title";
        timeRows(cd);
        // CD-TEXT is on and a disc title set, so CDTEXT.BIN is one of the steps that can be
        // blocked.
        DDPWriter writer(cd, set, true, *cipher);
        // The MD5 list has no Writing status; it is blocked when Calculating MD5 is reported.
        const juce::String step = juce::String(name) == "MD5-Checksum.md5" ? "Calculating MD5" : "Writing " + juce::String(name);
        writer.onProgress = [&](double, const juce::String& status) {
            if (status.startsWith(step))   // a folder that holds a file stays in the way
                set.getChildFile(name).getChildFile("in the way").create();
        };
        EXPECT_FALSE(writer.write());
        EXPECT_TRUE(writer.errorText.isNotEmpty());
        EXPECT_FALSE(set.exists());
    }
}

// A link left under a name of the set is replaced, never followed: the
// file it points to stays as it was, the set's file is a file of its own.
TEST_F(DDPSet, ALinkUnderASetFileNameIsNotFollowed)
{
    // A data session makes the set write IMAGE01.DAT and IMAGE02.DAT, the names linked below.
    twoTracks();
    dataSession();
    set.createDirectory();
    const auto outside = sources.getChildFile("missing/x");
    // Each link points to a path in a folder that was never created. The second argument lets the
    // link replace anything already at the name.
    for (auto name : { "IMAGE01.DAT", "IMAGE02.DAT", "PQDESCR", "CDTEXT.BIN", "MD5-Checksum.md5" })
        ASSERT_TRUE(outside.createSymbolicLink(set.getChildFile(name), true));
    ASSERT_TRUE(exportSet(true)) << prompter.messages().joinIntoString("\n");
    for (auto name : { "IMAGE01.DAT", "IMAGE02.DAT", "PQDESCR", "CDTEXT.BIN", "MD5-Checksum.md5" })
    {
        EXPECT_FALSE(set.getChildFile(name).isSymbolicLink()) << name;
        EXPECT_TRUE(set.getChildFile(name).existsAsFile()) << name;
    }
    // The folder the links pointed into is still absent, so no write went through a link.
    EXPECT_FALSE(outside.getParentDirectory().exists());
}

TEST_F(DDPSet, AFullDiskWhileWritingTheImageIsAnError)
{
    // The process may write no file beyond 100,000 bytes: the image's writes
    // and its final flush fail as on a full disk.
    twoTracks();
    // The first limit stops the image early. The second lets it grow to 100 bytes short of 200
    // frames before a write fails.
    for (rlim_t limit : { (rlim_t) 100000, (rlim_t) (200 * 2352 - 100) })
    {
        cd.reset();
        twoTracks();
        prompter.clear();
        set.createDirectory();
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        auto old = signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = limit;
        prompter.answer("OK");
        // The limit holds only around the export and is restored before any check, so the test's
        // own file access is not affected.
        setrlimit(RLIMIT_FSIZE, &small);
        const bool ok = exportSet();
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, old);
        EXPECT_FALSE(ok);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].message, "Error writing data.");
        EXPECT_FALSE(set.exists());
    }
}

TEST_F(DDPSet, AStopRequestInterruptsAndRemovesTheSet)
{
    twoTracks();
    timeRows(cd);
    DDPWriter writer(cd, set, false, *cipher);
    int calls = 0;
    // shouldStop returns true from its fourth call on.
    writer.shouldStop = [&] { return ++calls > 3; };
    EXPECT_FALSE(writer.write());
    EXPECT_EQ(writer.errorText, "Process interrupted.");
    EXPECT_FALSE(set.exists());
}

TEST_F(DDPSet, DataSessionIsRelocatedAndReadBack)
{
    // An ISO volume authored for the disc's start, placed after the audio.
    auto content = TestEnvironment::freshFolder("ddp-iso-content");
    content.getChildFile("readme.txt").replaceWithText("hello");
    auto iso = sources.getChildFile("data.iso");
    juce::ChildProcess mk;
    ASSERT_TRUE(mk.start(juce::StringArray { "genisoimage", "-quiet", "-J", "-o", iso.getFullPathName(),
                                            content.getFullPathName() }));
    mk.readAllProcessOutput();
    ASSERT_TRUE(iso.existsAsFile());
    twoTracks();
    // The same data-session setup as dataSession(), kept here so that image's length can be
    // compared after reading back.
    cd.leadOutItem->length = CDDuration(11400);
    cd.dataLeadInItem->length = CDDuration(6750);
    auto gap = row(0, 0, 150);
    auto image = row(0, 1, (int) (iso.getSize() / 2048), 0, iso);
    cd.dataItems.add(gap);
    cd.dataItems.add(image);
    ASSERT_TRUE(exportSet()) << prompter.messages().joinIntoString("\n");
    EXPECT_EQ(setNames(), juce::StringArray({ "DDPID", "DDPMS", "IMAGE01.DAT", "IMAGE02.DAT", "MD5-Checksum.md5", "PQDESCR" }));
    const auto id = plainFile(*cipher, set.getChildFile("DDPID"));
    // 'O' marks a set with a data session.
    EXPECT_EQ(id[86], 'O');
    const auto pq = plainFile(*cipher, set.getChildFile("PQDESCR"));
    EXPECT_EQ((int) pq.size(), (cd.items.size() + 1 + 2 + 5) * 64);
    // The last record is the final lead-out, at the data session's end, with the data session's
    // control 41.
    EXPECT_EQ(pq.substr(pq.size() - 64, 18), "VVVSAA01  " + juce::String(cd.finalLeadOutItem->start.toString()).removeCharacters(":").toStdString() + "41");
    const auto ms = plainFile(*cipher, set.getChildFile("DDPMS"));
    // Three stream records: PQ, the audio image and the data image.
    ASSERT_EQ(ms.size(), 384u);
    EXPECT_EQ(ms[256 + 91], 'S');
    // The data record's DSS is the data session's start frame. The ISO inside is relocated so that
    // its offset equals that start times 2048.
    EXPECT_EQ(ms.substr(256 + 22, 8), juce::String::formatted("%08d", cd.dataItems[0]->start.getTimeInFrames()).toStdString());
    EXPECT_EQ(ISOfile(set.getChildFile("IMAGE02.DAT").getFullPathName()).getISOoffset(),
              (juce::int64) cd.dataItems[0]->start.getTimeInFrames() * 2048);
    const auto md5 = set.getChildFile("MD5-Checksum.md5").loadFileAsString();
    EXPECT_TRUE(md5.contains(juce::MD5(set.getChildFile("IMAGE02.DAT")).toHexString() + " *IMAGE02.DAT\r\n"));

    CDItem back;
    ASSERT_TRUE(back.importDDP(set, cipher.get(), prompter)) << prompter.messages().joinIntoString("|");
    ASSERT_EQ(back.dataItems.size(), 2);
    EXPECT_EQ(back.leadOutItem->length.getTimeInFrames(), 11400);
    EXPECT_EQ(back.dataLeadInItem->length.getTimeInFrames(), 6750);
    EXPECT_EQ(back.dataItems[1]->fileName, "IMAGE02.DAT");
    // The read-back image row starts 150 sectors into IMAGE02.DAT, after the gap row.
    EXPECT_EQ(back.dataItems[1]->fileOffset.getTimeInFrames(), 150);
    EXPECT_EQ(back.dataItems[1]->length, image->length);
    EXPECT_EQ(back.items.getFirst()->fileName, "IMAGE01.DAT");
}

TEST_F(DDPSet, StatusLinesStreamRecordsAndMD5OrderOfEveryKindOfSet)
{
    using Step = std::pair<double, juce::String>;
    const juce::String md5Status = "Calculating MD5 checksums...\r\n\r\n(this can take a while)";
    struct Case
    {
        const char* name;
        bool data, cdText;
        std::vector<Step> steps;
        juce::StringArray md5Names;
    };
    // The bar moves per track (and for the data image) and then stays where
    // it is while the control files are written.
    const std::vector<Case> cases = {
        { "audio only", false, false,
          { { 0.0, "Writing image..." }, { 0.5, "Writing image..." }, { 0.5, "Writing PQDESCR..." },
            { 0.5, "Writing DDPMS..." }, { 0.5, "Writing DDPID..." }, { -1.0, md5Status } },
          { "DDPID", "DDPMS", "PQDESCR", "IMAGE.DAT" } },
        { "data session and CD-TEXT", true, true,
          { { 0.0, "Writing image..." }, { 1.0 / 3, "Writing image..." }, { 2.0 / 3, "Writing IMAGE02.DAT..." },
            { 2.0 / 3, "Writing PQDESCR..." }, { 2.0 / 3, "Writing CDTEXT.BIN..." }, { 2.0 / 3, "Writing DDPMS..." },
            { 2.0 / 3, "Writing DDPID..." }, { -1.0, md5Status } },
          { "DDPID", "DDPMS", "PQDESCR", "IMAGE01.DAT", "IMAGE02.DAT", "CDTEXT.BIN" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cd.reset();
        set.deleteRecursively();
        twoTracks();
        cd.discTitle = "Disc";
        if (c.data)
            dataSession();
        timeRows(cd);

        DDPWriter writer(cd, set, c.cdText, *cipher);
        std::vector<Step> seen;
        // Every progress call is recorded in order, value and status together.
        writer.onProgress = [&](double v, const juce::String& s) { seen.emplace_back(v, s); };
        ASSERT_TRUE(writer.write()) << writer.errorText;
        ASSERT_EQ(seen.size(), c.steps.size());
        for (size_t i = 0; i < seen.size(); ++i)
        {
            EXPECT_EQ(seen[i].second, c.steps[i].second) << i;
            EXPECT_DOUBLE_EQ(seen[i].first, c.steps[i].first) << i;
        }

        // The MD5 list: one line per file in the fixed order, control files by their plain text.
        juce::String expected;
        for (auto& name : c.md5Names)
        {
            const auto f = set.getChildFile(name);
            // DDPID, DDPMS and PQDESCR are hashed over their deciphered text; the images and
            // CD-TEXT are hashed over their stored bytes.
            const auto digest = name.startsWith("DD") || name == "PQDESCR"
                                  ? juce::MD5(plainFile(*cipher, f).data(), plainFile(*cipher, f).size()).toHexString()
                                  : juce::MD5(f).toHexString();
            expected << digest << " *" << name << "\r\n";
        }
        EXPECT_EQ(set.getChildFile("MD5-Checksum.md5").loadFileAsString(), expected);

        // DDPMS: CD-TEXT record first, then PQ, audio and data, each with its DSL.
        const auto ms = plainFile(*cipher, set.getChildFile("DDPMS"));
        juce::StringArray subs, dsls, dsis;
        // Each 128-byte record gives SUB at 30, DSL at 14 and DSI at 74, with DSI's trailing
        // blanks dropped.
        for (size_t at = 0; at < ms.size(); at += 128)
        {
            subs.add(ms.substr(at + 30, 8));
            dsls.add(ms.substr(at + 14, 8));
            dsis.add(juce::String(ms.substr(at + 74, 17)).trimEnd());
        }
        auto eight = [](juce::int64 v) { return juce::String::formatted("%08lld", (long long) v); };
        const juce::String audioName = c.data ? "IMAGE01.DAT" : "IMAGE.DAT";
        juce::StringArray wantSubs, wantDsls, wantDsis;
        if (c.cdText)
        {
            wantSubs.add("CDTEXT  ");
            wantDsls.add(eight(set.getChildFile("CDTEXT.BIN").getSize()));
            wantDsis.add("CDTEXT.BIN");
        }
        wantSubs.add("PQ DESCR");
        wantDsls.add(eight(set.getChildFile("PQDESCR").getSize()));
        wantDsis.add("PQDESCR");
        // Image records leave SUB blank. Their DSL counts 2352-byte frames for audio and 2048-byte
        // sectors for data, while the CD-TEXT and PQ records count bytes.
        wantSubs.add("        ");
        wantDsls.add(eight(set.getChildFile(audioName).getSize() / 2352));
        wantDsis.add(audioName);
        if (c.data)
        {
            wantSubs.add("        ");
            wantDsls.add(eight(set.getChildFile("IMAGE02.DAT").getSize() / 2048));
            wantDsis.add("IMAGE02.DAT");
        }
        EXPECT_EQ(subs, wantSubs);
        EXPECT_EQ(dsls, wantDsls);
        EXPECT_EQ(dsis, wantDsis);
    }
}

TEST_F(DDPSet, AFolderHoldingAnOlderSetIsRefusedAndKeepsIt)
{
    twoTracks();
    set.createDirectory();
    // A plain file named PQDESCR in the target folder is enough for the export to refuse.
    ASSERT_TRUE(set.getChildFile("PQDESCR").replaceWithText("older set"));
    prompter.answer("OK");
    EXPECT_FALSE(exportSet());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message,
              "The folder " + set.getFullPathName() + " already holds PQDESCR of a DDP image set.");
    EXPECT_EQ(set.getChildFile("PQDESCR").loadFileAsString(), "older set");
    // The refusal comes before anything is written, so no image appears.
    EXPECT_FALSE(set.getChildFile("IMAGE.DAT").exists());
}

TEST_F(DDPSet, MalformedDataSessionsGiveTheirMessages)
{
    twoTracks();
    dataSession();
    ASSERT_TRUE(exportSet()) << prompter.messages().joinIntoString("\n");
    const auto pqFile = set.getChildFile("PQDESCR");
    const auto dataFile = set.getChildFile("IMAGE02.DAT");
    const auto pq = plainFile(*cipher, pqFile);
    juce::MemoryBlock data;
    ASSERT_TRUE(dataFile.loadFileAsData(data));
    const int records = (int) pq.size() / 64;
    // Finds the first lead-out record; the one right after it must be the data session's lead-in,
    // track 00.
    int leadOut = 0;
    while (pq.substr((size_t) leadOut * 64, 6) != "VVVSAA")
        ++leadOut;
    ASSERT_EQ(pq.substr((size_t) (leadOut + 1) * 64, 6), "VVVS00");

    struct Case
    {
        const char* name;
        std::function<void(std::string& pq, juce::MemoryBlock& data)> spoil;
        const char* message;
    };
    const std::vector<Case> cases = {
        { "no data lead-in", [&](std::string& p, juce::MemoryBlock&) { p.replace((size_t) (leadOut + 1) * 64 + 4, 2, "03"); },
          "No leadin (00) packet found in data session Enhanced CD." },
        { "no data lead-out", [&](std::string& p, juce::MemoryBlock&) {
              // Every record after the data lead-in becomes track 03, so no AA record remains in
              // the data session.
              for (int i = leadOut + 2; i < records; ++i)
                  p.replace((size_t) i * 64 + 4, 2, "03"); },
          "No leadout (AA) packet found in data session Enhanced CD." },
        { "data track not the next", [&](std::string& p, juce::MemoryBlock&) {
              // These records get track 05, which does not follow the audio tracks, so the data
              // track is not the next one.
              for (int i = leadOut + 2; i < records - 2; ++i)
                  p.replace((size_t) i * 64 + 4, 2, "05"); },
          "Invalid number of data tracks found in data session." },
        { "no ISO volume", [&](std::string&, juce::MemoryBlock& d) { d.fillWith(0); },
          "IMAGE02.DAT is not a valid ISO file." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the untouched copies, so spoils never add up. Both files are
        // rewritten before each read.
        auto spoilt = pq;
        juce::MemoryBlock spoiltData(data);
        c.spoil(spoilt, spoiltData);
        writePlainFile(*cipher, pqFile, spoilt);
        ASSERT_TRUE(dataFile.replaceWithData(spoiltData.getData(), spoiltData.getSize()));
        const auto r = DDPReader::read(set, *cipher);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorText(), c.message);
    }
}

TEST_F(DDPSet, IndexOffsetsGiveSilenceAfterTheMarkAndConvertedSourcesAreDithered)
{
    // Track 1: a 16-bit stereo source behind a 10-frame index offset; a pause
    // that absorbs its 100 leftover samples; track 2: a 24-bit mono source
    // behind 5 frames; track 3: a 24-bit stereo source.
    const int la = 100 * spf + 100, lb = 40 * spf, lc = 30 * spf;
    auto a = makeWav(sources, "a.wav", la);
    auto b = makeWav(sources, "b24.wav", lb, 24, 1, 3);
    auto c = makeWav(sources, "c24.wav", lc, 24, 2, 4);
    auto first = fileRow(1, a, la, 0);
    // The index mark stays at the row's start, and the source begins 10 frames later, with silence
    // in between.
    first->indexOffset = 10;
    auto second = fileRow(2, b, lb, 0);
    second->indexOffset = 5;
    cd.items.add(first);
    cd.items.add(row(2, 0, 20));
    cd.items.add(second);
    cd.items.add(row(3, 0, 10));
    cd.items.add(fileRow(3, c, lc, 0));
    ASSERT_TRUE(exportSet()) << prompter.messages().joinIntoString("\n");

    // The index marks lie before the offsets: track 1 at 150, track 2 at 150 + 10 + 100 + 20.
    const auto pq = plainFile(*cipher, set.getChildFile("PQDESCR"));
    // Track 1 index 1 at 150 frames is 000200. Track 2 at 150 + 10 + 100 + 20 = 280 frames is 3 *
    // 75 + 55, hence 000355.
    EXPECT_EQ(pq.substr(2 * 64, 16), "VVVS0101  000200");
    EXPECT_EQ(pq.substr(4 * 64, 16), "VVVS0201  000355");

    juce::MemoryBlock image;
    ASSERT_TRUE(set.getChildFile("IMAGE.DAT").loadFileAsData(image));
    // Reads one signed 16-bit sample at a sample position: 4 bytes per position, 2 per channel.
    auto sample = [&](juce::int64 frame, int channel) {
        return (int) (int16_t) juce::ByteOrder::littleEndianShort(static_cast<const char*>(image.getData()) + frame * 4 + channel * 2);
    };
    // Mono sources come back on both channels through the copy flag.
    auto source = [](const juce::File& f, int n) {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> r(wav.createReaderFor(f.createInputStream().release(), true));
        std::vector<int> l((size_t) n), rr((size_t) n);
        int* chans[] = { l.data(), rr.data() };
        r->read(chans, 2, 0, n, true);
        return std::make_pair(l, rr);
    };

    // Silence up to the end of track 1's index offset, then its samples unchanged.
    for (juce::int64 i = 0; i < 160 * spf; ++i)
        ASSERT_TRUE(sample(i, 0) == 0 && sample(i, 1) == 0) << i;
    const auto sa = source(a, la);
    for (int i = 0; i < la; ++i)
        ASSERT_TRUE(sample(160 * spf + i, 0) == (int16_t) (sa.first[(size_t) i] >> 16)
                    && sample(160 * spf + i, 1) == (int16_t) (sa.second[(size_t) i] >> 16)) << i;

    // The 24-bit sources: 16-bit samples within the dither's reach of the
    // source (less than 384 units of 2^-23), and not merely truncated.
    auto checkDithered = [&](juce::int64 at, const std::pair<std::vector<int>, std::vector<int>>& s, int n) {
        int truncated = 0;
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                // Shifting the 32-bit value right by 8 gives the 24-bit sample, and the image's
                // 16-bit sample times 256 puts it on the same scale. Plain truncation would give
                // the 24-bit value with its low 8 bits cleared.
                const juce::int64 want = (ch == 0 ? s.first : s.second)[(size_t) i] >> 8;  // 24-bit value
                const juce::int64 got = (juce::int64) (int16_t) sample(at + i, ch) * 256;
                ASSERT_LT(std::abs(got - want), 384) << i;
                truncated += got == (want & ~255) ? 1 : 0;
            }
        // If every sample equalled plain truncation, the count would reach 2 * n.
        EXPECT_LT(truncated, 2 * n);
    };
    // Track 2's audio starts 5 frames after its row's start, because of its index offset.
    const juce::int64 secondAt = (cd.items[2]->start.getTimeInFrames() + 5) * spf;
    // From the end of a.wav to track 2's audio there is only silence.
    for (juce::int64 i = (150 + 10) * spf + la; i < secondAt; ++i)
        ASSERT_TRUE(sample(i, 0) == 0 && sample(i, 1) == 0) << i;
    checkDithered(secondAt, source(b, lb), lb);
    checkDithered((juce::int64) cd.items[4]->start.getTimeInFrames() * spf, source(c, lc), lc);
    // The image ends exactly at the lead-out frame.
    EXPECT_EQ((juce::int64) image.getSize(), (juce::int64) cd.leadOutItem->start.getTimeInFrames() * 2352);
}

TEST_F(DDPSet, AnISOAuthoredForTheDataSessionStartIsCopiedUnchanged)
{
    twoTracks();
    dataSession();
    timeRows(cd);
    // The data session's start frame, counted in 2048-byte sectors, as a byte offset.
    const juce::int64 target = (juce::int64) cd.dataItems[0]->start.getTimeInFrames() * 2048;
    auto iso = sources.getChildFile("data.iso");
    // Relocates the ISO to that start beforehand, so the export finds nothing to change in it.
    ASSERT_TRUE(ISOfile(iso.getFullPathName()).modifyISOoffset(0 - target));
    ASSERT_EQ(ISOfile(iso.getFullPathName()).getISOoffset(), target);
    juce::MemoryBlock source, data;
    ASSERT_TRUE(iso.loadFileAsData(source));

    ASSERT_TRUE(exportSet()) << prompter.messages().joinIntoString("\n");
    ASSERT_TRUE(set.getChildFile("IMAGE02.DAT").loadFileAsData(data));
    // 150 zero sectors of gap come first, then the source bytes unchanged.
    ASSERT_EQ(data.getSize(), 150 * 2048 + source.getSize());
    EXPECT_TRUE(juce::MemoryBlock(data.getData(), 150 * 2048) == juce::MemoryBlock(150 * 2048, true));
    EXPECT_EQ(memcmp(static_cast<const char*>(data.getData()) + 150 * 2048, source.getData(), source.getSize()), 0);
}

TEST_F(DDPSet, ADataImageThatCannotBeCreatedLeavesNoSetBehind)
{
    twoTracks();
    dataSession();
    timeRows(cd);
    DDPWriter writer(cd, set, false, *cipher);
    writer.onProgress = [&](double, const juce::String& status) {
        if (status.startsWith("Writing IMAGE02.DAT"))
            set.getChildFile("IMAGE02.DAT").getChildFile("in the way").create();
    };
    EXPECT_FALSE(writer.write());
    // The folder in the way makes creating the data image fail, and the message names that file.
    EXPECT_EQ(writer.errorText, "Error creating IMAGE02.DAT.");
    EXPECT_FALSE(set.exists());
}

// A set of this program as the manufacturer receives it (control files
// deciphered by the upload) opens as a set made elsewhere: its own list
// verifies it, and the rows, data session, codes and CD-TEXT are those the
// program's own reader gives.
TEST_F(DDPSet, ASetAsDeliveredOpensAsASetMadeElsewhere)
{
    twoTracks();
    dataSession();
    cd.mcn = "4006381333931";
    cd.discTitle = "Delivered";
    cd.language = 9;
    ASSERT_TRUE(exportSet(true));
    CDItem own;
    ASSERT_TRUE(own.importDDP(set, cipher.get(), prompter)) << prompter.messages().joinIntoString("|");
    // The set now holds plain control files, so DDPSetLoader::load is called without a cipher.
    for (auto name : { "DDPID", "DDPMS", "PQDESCR" })
    {
        const auto text = plainFile(*cipher, set.getChildFile(name));
        ASSERT_TRUE(set.getChildFile(name).replaceWithData(text.data(), text.size()));
    }

    CDItem opened;
    const auto o = DDPSetLoader::load(set, opened);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.verification.outcome, DDPSetVerifier::Outcome::sound) << o.verification.describe();
    // The MD5 list names every file in the folder.
    EXPECT_TRUE(o.verification.unlistedFiles().isEmpty());
    EXPECT_TRUE(o.warnings.isEmpty()) << o.warnings.joinIntoString("|");
    auto same = [](const IndexItemList& a, const IndexItemList& b) {
        ASSERT_EQ(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i]->track, b[i]->track);
            EXPECT_EQ(a[i]->index, b[i]->index);
            EXPECT_EQ(a[i]->length, b[i]->length);
            EXPECT_EQ(a[i]->fileOffset, b[i]->fileOffset);
            EXPECT_EQ(a[i]->fileName, b[i]->fileName);
            EXPECT_EQ(a[i]->isrc, b[i]->isrc);
        }
    };
    // The set as delivered gives each ISRC on the row that holds it; opened
    // as a set made elsewhere, each track keeps it once, on its first row
    // (track 1: the pregap row; track 2: its pause).
    EXPECT_EQ(own.pregapItem->isrc, "");
    ASSERT_EQ(own.items.size(), 3);
    EXPECT_EQ(own.items[0]->isrc, "GBAYE6700012");
    EXPECT_EQ(own.items[2]->isrc, "USRC17607839");
    // Moves own's ISRCs to the first row of each track, where the loader puts them, so the
    // projects can be compared row for row.
    own.pregapItem->isrc = own.items[0]->isrc;
    own.items[0]->isrc = {};
    own.items[1]->isrc = own.items[2]->isrc;
    own.items[2]->isrc = {};
    EXPECT_EQ(opened.pregapItem->isrc, own.pregapItem->isrc);
    same(opened.items, own.items);
    same(opened.dataItems, own.dataItems);
    EXPECT_EQ(opened.mcn, "4006381333931");
    EXPECT_EQ(opened.leadOutItem->length, own.leadOutItem->length);
    EXPECT_EQ(opened.dataLeadInItem->length, own.dataLeadInItem->length);
    EXPECT_EQ(opened.discTitle, "Delivered");
    juce::MemoryBlock raw;
    set.getChildFile("CDTEXT.BIN").loadFileAsData(raw);
    // The CD-TEXT stream is kept byte for byte as originalCDText.
    EXPECT_EQ(opened.originalCDText, raw);
    EXPECT_EQ(o.summary.tracks, 2);
}

// Writes seed inputs for the fuzz targets from files the program itself
// writes: DDP sets (with and without CD-TEXT, one audio image or a data
// session), their CD-TEXT files and checksum lists, and WAV sources of the
// framework's writer. The seeds from outside tools (sox, flac, genisoimage,
// xorriso) are made by scripts/fuzz.sh.
//
//   make_seeds <seed folder> [ISO image for a data session]
#include <iostream>

#include <juce_audio_formats/juce_audio_formats.h>

#include "FuzzSupport.h"
#include "app/RunKey.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "model/ControlFileCipher.h"
#include "model/DDPWriter.h"
#include "support/ProjectRows.h"

namespace
{
constexpr int spf = 588;

juce::File makeWav(const juce::File& file, int samples, int bits, int channels)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, (unsigned) channels, bits, {}, 0));
    std::vector<int> l((size_t) samples), r((size_t) samples);
    for (int i = 0; i < samples; ++i)
    {
        l[(size_t) i] = (int) (((uint32_t) (i * 1031) & 0xFFFF) << 16);
        r[(size_t) i] = (int) (((uint32_t) (i * 977 + 31) & 0xFFFF) << 16);
    }
    const int* chans[] = { l.data(), r.data(), nullptr };
    writer->write(chans, samples);
    return file;
}

using ProjectRows::row;

std::string plain(const juce::BlowFish& cipher, const juce::File& f)
{
    juce::MemoryBlock b;
    if (ControlFileCipher::readPlain(cipher, f, b))
        return b.toString().toStdString();
    return {};
}

std::string bytes(const juce::File& f, size_t most = 1 << 20, size_t from = 0)
{
    juce::MemoryBlock b;
    f.loadFileAsData(b);
    if (from >= b.getSize())
        return {};
    return std::string(static_cast<const char*>(b.getData()) + from, std::min(most, b.getSize() - from));
}

void put(const juce::File& folder, const juce::String& name, const std::string& content)
{
    folder.createDirectory();
    folder.getChildFile(name).replaceWithData(content.data(), content.size());
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: make_seeds <seed folder> [iso image]\n";
        return 2;
    }
    FuzzSupport::initialise();
    const juce::File seeds(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const juce::File iso = argc > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]) : juce::File();
    const auto work = FuzzSupport::scratch("seeds");
    const auto cipher = RunKey::makeCipher("f00dcafe");

    const auto a = makeWav(work.getChildFile("a.wav"), 100 * spf + 100, 16, 2);
    const auto b = makeWav(work.getChildFile("b.wav"), 75 * spf + 5, 16, 1);
    const auto c = makeWav(work.getChildFile("c.wav"), 30 * spf, 24, 2);
    put(seeds.getChildFile("fuzz_audio_wav"), "program16.wav", bytes(a));
    put(seeds.getChildFile("fuzz_audio_wav"), "program16mono.wav", bytes(b));
    put(seeds.getChildFile("fuzz_audio_wav"), "program24.wav", bytes(c));

    struct SetKind
    {
        const char* name;
        bool cdText, dataSession, threeTracks;
    };
    const SetKind kinds[] = {
        { "plain", false, false, false },
        { "cdtext", true, false, true },
        { "data", true, true, false },
    };
    int n = 0;
    for (const auto& kind : kinds)
    {
        if (kind.dataSession && ! iso.existsAsFile())
            continue;
        CDItem cd;
        cd.items.add(row(1, 1, 100, 100, a));
        cd.items.add(row(2, 0, 20));
        cd.items.add(row(2, 1, 75, 5, b));
        if (kind.threeTracks)
        {
            cd.items.add(row(2, 2, 10));
            cd.items.add(row(3, 1, 30, 0, c));
        }
        cd.mcn = "4006381333931";
        cd.items[0]->isrc = "GBAYE6700012";
        if (kind.cdText)
        {
            cd.discTitle = "Disc Title";
            cd.discPerformer = "The Band";
            cd.discSongwriter = "Writer";
            cd.discMessage = "Message";
            cd.discID = "ID-0001";
            cd.genre = 14;
            cd.language = 9;
            cd.items[0]->title = "First";
            cd.items[2]->title = "Second, a longer title than twelve";
            cd.items[2]->performer = "Guest";
        }
        if (kind.dataSession)
        {
            cd.leadOutItem->length = CDDuration(11400);
            cd.dataLeadInItem->length = CDDuration(6750);
            cd.dataItems.add(row(0, 0, 150));
            cd.dataItems.add(row(0, 1, (int) (iso.getSize() / 2048), 0, iso));
        }
        CustomGridModel::renumberItems(cd);
        const auto set = work.getChildFile(kind.name);
        set.deleteRecursively();
        DDPWriter writer(cd, set, kind.cdText, *cipher);
        if (! writer.write())
        {
            std::cerr << "make_seeds: " << kind.name << ": " << writer.errorText << "\n";
            return 1;
        }
        const auto& sep = FuzzSupport::separator;
        // The data image from its track's ISO 9660 volume on (past the
        // pause), up to a few blocks beyond the volume descriptor.
        std::string dataPart;
        if (kind.dataSession)
        {
            const int gap = cd.dataItems[0]->length.getTimeInFrames();
            dataPart = "@" + std::to_string(gap) + "\n"
                     + bytes(set.getChildFile("IMAGE02.DAT"), (16 + 6) * 2048, (size_t) gap * 2048);
        }
        std::string input = plain(*cipher, set.getChildFile("DDPID")) + sep + plain(*cipher, set.getChildFile("DDPMS"))
                          + sep + plain(*cipher, set.getChildFile("PQDESCR")) + sep
                          + bytes(set.getChildFile("CDTEXT.BIN")) + sep
                          + dataPart;
        put(seeds.getChildFile("fuzz_ddp_import"), juce::String(kind.name) + ".ddp", input);
        put(seeds.getChildFile("fuzz_checksum_list"), juce::String(kind.name) + ".md5",
            bytes(set.getChildFile("MD5-Checksum.md5")));
        // The same set as another writer leaves it: plain control files in
        // lower case, a list in md5sum's text mode.
        put(seeds.getChildFile("fuzz_ddp_import"), juce::String(kind.name) + "-plain.ddp",
            input + sep + "lower\n" + juce::String(bytes(set.getChildFile("MD5-Checksum.md5"))).replace(" *", "  ").toStdString());
        if (kind.cdText)
            put(seeds.getChildFile("fuzz_cdtext"), juce::String(kind.name) + ".bin", bytes(set.getChildFile("CDTEXT.BIN")));
        // The sheet's reading of the set's folder: its list and CD-TEXT, the
        // stream in the folder, in the project, behind a FIFO and a device.
        for (const char* where : { "c", "p", "f", "z" })
            put(seeds.getChildFile("fuzz_pq_sheet"), juce::String(kind.name) + "-" + where + ".sheet",
                bytes(set.getChildFile("MD5-Checksum.md5")) + sep + bytes(set.getChildFile("CDTEXT.BIN")) + sep + where);
        // The levels of the image's first tracks: two tracks of the first
        // 20 frames of audio after the pregap.
        {
            const auto image = set.getChildFile(set.getChildFile("IMAGE.DAT").existsAsFile() ? "IMAGE.DAT" : "IMAGE01.DAT");
            const std::string layout { '\x01', '\x00', '\x0c', '\x0c', '\x08' };
            put(seeds.getChildFile("fuzz_level_meter"), juce::String(kind.name) + ".levels",
                layout + bytes(image, 20 * 2352, 150 * 2352));
        }
        put(seeds.getChildFile("fuzz_audio_raw"), juce::String(kind.name) + ".DAT",
            bytes(set.getChildFile(set.getChildFile("IMAGE.DAT").existsAsFile() ? "IMAGE.DAT" : "IMAGE01.DAT"), 4 * 2352));
        ++n;
    }

    // CD-TEXT of a project without any text, and of one with every field.
    {
        CDItem cd;
        for (int t = 1; t <= 4; ++t)
            cd.items.add(row(t, 1, 300));
        CustomGridModel::renumberItems(cd);
        const auto f = work.getChildFile("empty.bin");
        cd.exportCDText(f.getFullPathName());
        put(seeds.getChildFile("fuzz_cdtext"), "empty.bin", bytes(f));
        cd.discTitle = "T";
        cd.discComposer = "Composer";
        cd.discArranger = "Arranger";
        cd.genre = 1;
        cd.language = 0x1D;
        for (int t = 0; t < 4; ++t)
        {
            cd.items[t]->title = juce::String::repeatedString("x", 20 * t);
            cd.items[t]->songwriter = "S" + juce::String(t);
            cd.items[t]->message = juce::CharPointer_UTF8("caf\xc3\xa9");
        }
        cd.exportCDText(f.getFullPathName());
        put(seeds.getChildFile("fuzz_cdtext"), "full.bin", bytes(f));
    }
    // CRC32 lists in both orders, and the BSD form of MD5.
    put(seeds.getChildFile("fuzz_checksum_list"), "name-crc.sfv", "; sfv\r\nIMAGE.DAT 1A2B3C4D\r\nDDPID 00000000\r\n");
    put(seeds.getChildFile("fuzz_checksum_list"), "crc-name.crc", "1a2b3c4d IMAGE.DAT\npqdescr\t0badf00d\n");
    put(seeds.getChildFile("fuzz_checksum_list"), "bsd.md5", "MD5 (IMAGE.DAT) = 0123456789abcdef0123456789abcdef\n");
    std::cout << "make_seeds: " << n << " sets\n";
    return 0;
}

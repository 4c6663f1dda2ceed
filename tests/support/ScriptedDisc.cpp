/*
 * Builds a recorder folder for a disc laid out by its track list: the raw audio image, optional
 * CD-TEXT packs, a cue sheet, a JSON manifest of sessions and index points, and a JSON drive
 * description. Every position comes from startOf, index1Of and endOf, which add up the pregaps and
 * lengths of the tracks before the one asked for. The audio of each block depends only on its
 * address, so a test can compute the bytes it expects to read back with blockAudio.
 */
#include "ScriptedDisc.h"

#include <gtest/gtest.h>

#include <libburn/libburn.h>

namespace
{
// Converts a block address to minutes:seconds:frames at 75 blocks per second, so 4500 blocks make
// a minute. For example, 4575 gives "01:01:00".
juce::String msf(int lba)
{
    return juce::String::formatted("%02d:%02d:%02d", lba / 4500, (lba / 75) % 60, lba % 75);
}
}

void ScriptedDisc::blockAudio(int lba, unsigned char* out)
{
    // Seeded from the address, so each block gets its own bytes and the same address always gives
    // the same bytes. The 2352 bytes of a CD audio block are filled four bytes at a time.
    uint32_t x = (uint32_t) lba * 2654435761u + 12345u;
    for (int i = 0; i < 2352; i += 4)
    {
        x = x * 1664525u + 1013904223u;
        std::memcpy(out + i, &x, 4);
    }
}

int ScriptedDisc::startOf(size_t t) const
{
    // For example, with tracks {pregap 150, length 300} and {pregap 0, length 300}, startOf(1) is
    // 450, index1Of(0) is 150 and endOf(1) is 750.
    int at = 0;
    for (size_t i = 0; i < t; ++i)
        at += tracks[i].pregap + tracks[i].length;
    return at;
}

int ScriptedDisc::index1Of(size_t t) const { return startOf(t) + tracks[t].pregap; }

int ScriptedDisc::endOf(size_t t) const { return index1Of(t) + tracks[t].length; }

bool ScriptedDisc::write(const juce::File& folder)
{
    folder.createDirectory();

    // The audio: every block made up from its address.
    {
        juce::FileOutputStream bin(folder.getChildFile("disc.bin"));
        // Truncated after moving to the start, so an earlier, larger disc.bin leaves no tail
        // beyond the new leadout.
        bin.setPosition(0);
        bin.truncate();
        std::vector<unsigned char> block(2352);
        for (int lba = 0; lba < leadout(); ++lba)
        {
            blockAudio(lba, block.data());
            bin.write(block.data(), block.size());
        }
        if (bin.getStatus().failed())
        {
            ADD_FAILURE() << "disc.bin not written";
            return false;
        }
    }

    // The CD-TEXT packs, made by libburn from a v07t sheet.
    const auto cdt = folder.getChildFile("disc.cdt");
    // Deleted first, so a disc written without text never keeps the packs of an earlier write.
    cdt.deleteFile();
    bool anyText = ! albumTitle.empty() || ! albumPerformer.empty();
    for (const auto& t : tracks)
        anyText = anyText || ! t.title.empty() || ! t.performer.empty();
    // CD-TEXT is written only when it is asked for and at least one album or track string is set;
    // withText also decides the cue sheet's CDTEXTFILE line.
    const bool withText = cdText && anyText;
    if (withText)
    {
        juce::MemoryOutputStream sheet;
        auto line = [&](const std::string& key, const std::string& value) {
            sheet << key.c_str() << " = ";
            // The value's bytes are written as they are, so ISO 8859-1 text reaches the sheet
            // unchanged.
            sheet.write(value.data(), value.size());
            sheet << "\n";
        };
        line("Input Sheet Version", "0.7T");
        line("Text Code", "8859");
        line("Language Code", "English");
        line("Album Title", albumTitle);
        line("Artist Name", albumPerformer);
        line("Text Data Copy Protection", "OFF");
        line("First Track Number", "1");
        line("Last Track Number", std::to_string(tracks.size()));
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            const auto n = juce::String::formatted("%02d", (int) i + 1).toStdString();
            line("Track " + n + " Title", tracks[i].title);
            line("Track " + n + " Artist", tracks[i].performer);
        }
        const auto sheetFile = folder.getChildFile("disc.v07t");
        sheetFile.replaceWithData(sheet.getData(), sheet.getDataSize());

        burn::burn_initialize();
        // libburn queues none of its messages and prints those of severity SORRY or higher, with
        // this prefix.
        burn::burn_msgs_set_severities((char*) "NEVER", (char*) "SORRY", (char*) "scripted disc: ");
        auto* session = burn::burn_session_create();
        // One empty track is added per scripted track, so the sheet's per-track lines have tracks
        // to attach to.
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto* t = burn::burn_track_create();
            burn::burn_session_add_track(session, t, BURN_POS_END);
            // The session keeps the track it was given, so this reference to it is released.
            burn::burn_track_free(t);
        }
        const int blocks = burn::burn_session_input_sheet_v07t(
            session, (char*) sheetFile.getFullPathName().toRawUTF8(), 0, 1);
        unsigned char* packs = nullptr;
        int count = 0;
        // Packs are only asked for when the sheet was read, that is, when the block count is
        // positive.
        const int made = blocks > 0 ? burn::burn_cdtext_from_session(session, &packs, &count, 0) : 0;
        burn::burn_session_free(session);
        if (blocks <= 0 || made <= 0 || packs == nullptr || count <= 0)
        {
            ADD_FAILURE() << "libburn made no CD-TEXT packs (sheet " << blocks << ", packs " << made << ")";
            return false;
        }
        // Each CD-TEXT pack is 18 bytes. The buffer is copied, one zero byte is appended, and the
        // buffer from libburn is then released with free.
        juce::MemoryBlock data(packs, (size_t) count * 18);
        data.append("\0", 1);
        free(packs);
        cdt.replaceWithData(data.getData(), data.getSize());
    }

    // The cue sheet: one file, every pregap stored, INDEX 02+ for cdrdao-style readers.
    {
        juce::String cue;
        // A CATALOG line is written only when an MCN is set.
        if (! mcn.empty())
            cue << "CATALOG " << mcn << "\n";
        if (withText)
            cue << "CDTEXTFILE \"disc.cdt\"\n";
        cue << "FILE \"disc.bin\" BINARY\n";
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            const auto& t = tracks[i];
            cue << juce::String::formatted("  TRACK %02d AUDIO\n", (int) i + 1);
            if (! t.isrc.empty())
                cue << "    ISRC " << t.isrc << "\n";
            // An INDEX 00 line is written only for a track with a pregap; the track then starts
            // there, and index 1 follows after the pregap.
            if (t.pregap > 0)
                cue << "    INDEX 00 " << msf(startOf(i)) << "\n";
            cue << "    INDEX 01 " << msf(index1Of(i)) << "\n";
            for (size_t k = 0; k < t.indexes.size(); ++k)
                cue << juce::String::formatted("    INDEX %02d ", (int) k + 2) << msf(index1Of(i) + t.indexes[k]) << "\n";
        }
        // Written with "\n" line endings and no byte-order mark, whatever the platform.
        folder.getChildFile("disc.cue").replaceWithText(cue, false, false, "\n");
    }

    // The manifest: what the sub-channel and a multi-session TOC would say.
    {
        juce::Array<juce::var> trackList;
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto* t = new juce::DynamicObject();
            t->setProperty("number", (int) i + 1);
            t->setProperty("start", startOf(i));
            t->setProperty("index1", index1Of(i));
            juce::Array<juce::var> idx;
            for (int v : tracks[i].indexes)
                idx.add(index1Of(i) + v);
            t->setProperty("indexes", idx);
            // endOf is exclusive, so the manifest's end is the track's last block.
            t->setProperty("end", endOf(i) - 1);
            t->setProperty("isrc", juce::String(tracks[i].isrc));
            trackList.add(juce::var(t));
        }
        juce::Array<juce::var> sessions;
        auto* s1 = new juce::DynamicObject();
        s1->setProperty("number", 1);
        s1->setProperty("type", "audio");
        s1->setProperty("start", 0);
        s1->setProperty("leadout", leadout());
        s1->setProperty("closed", true);
        s1->setProperty("tracks", trackList);
        sessions.add(juce::var(s1));
        // The data session starts a fixed gap after the audio leadout and holds a single track,
        // numbered after the audio tracks.
        if (dataSessionBlocks > 0)
        {
            auto* s2 = new juce::DynamicObject();
            const int start = leadout() + 11400;
            s2->setProperty("number", 2);
            s2->setProperty("type", "data");
            s2->setProperty("start", start);
            s2->setProperty("leadout", start + dataSessionBlocks);
            s2->setProperty("closed", true);
            juce::Array<juce::var> dataTracks;
            auto* t = new juce::DynamicObject();
            t->setProperty("number", (int) tracks.size() + 1);
            t->setProperty("start", start);
            t->setProperty("index1", start);
            t->setProperty("indexes", juce::Array<juce::var>());
            t->setProperty("end", start + dataSessionBlocks - 1);
            t->setProperty("isrc", "");
            dataTracks.add(juce::var(t));
            s2->setProperty("tracks", dataTracks);
            sessions.add(juce::var(s2));
            // The data session's image is zero-filled, at 2048 bytes per data block.
            juce::MemoryBlock iso((size_t) dataSessionBlocks * 2048, true);
            folder.getChildFile("session2.iso").replaceWithData(iso.getData(), iso.getSize());
        }
        auto* root = new juce::DynamicObject();
        root->setProperty("sessions", sessions);
        root->setProperty("mcn", juce::String(mcn));
        root->setProperty("speedKB", 7056);
        folder.getChildFile("manifest.json").replaceWithText(juce::JSON::toString(juce::var(root)));
    }

    // The drive: a reader with a pressed disc in it.
    {
        auto* medium = new juce::DynamicObject();
        medium->setProperty("kind", "cd-rom");
        medium->setProperty("blocks", leadout());
        medium->setProperty("state", "closed");
        auto* drive = new juce::DynamicObject();
        drive->setProperty("name", "Scripted Reader");
        drive->setProperty("write", false);
        drive->setProperty("read", true);
        drive->setProperty("cdtext", true);
        drive->setProperty("sao", false);
        drive->setProperty("tao", false);
        drive->setProperty("medium", juce::var(medium));
        drive->setProperty("maxReadKB", 7056);
        drive->setProperty("tray", "closed");
        // Extra keys are set last, so a key with the same name replaces the default above.
        if (auto* extras = driveExtras.getDynamicObject())
            for (const auto& p : extras->getProperties())
                drive->setProperty(p.name, p.value);
        folder.getChildFile("drive.json").replaceWithText(juce::JSON::toString(juce::var(drive)));
    }
    return true;
}

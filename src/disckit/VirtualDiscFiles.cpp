/*
 * Writes the files that sit beside a virtual disc's audio: a cue sheet and a cdrdao table of
 * contents built from a SessionPlan, and a JSON manifest of sessions. The cue sheet gives absolute
 * positions in the one bin file. The table of contents gives each track as a slice of that file,
 * with its pregap and index points counted within the track. The manifest helpers read, write and
 * query manifest.json in the drive folder, and audioManifest fills the fields that
 * VirtualDiscManifest::parse checks.
 */
#include "VirtualDiscFiles.h"

#include "JsonFile.h"

#include <cstdio>

#include "SessionPlan.h"
#include "VirtualDiscManifest.h"

namespace disckit
{
namespace
{
// Pack type 0x8E has no fixed word here; tocText names it by whether the item belongs to the disc
// or to a track.
const char* tocWord(int type)
{
    switch (type)
    {
        case 0x80: return "TITLE";
        case 0x81: return "PERFORMER";
        case 0x82: return "SONGWRITER";
        case 0x83: return "COMPOSER";
        case 0x84: return "ARRANGER";
        case 0x85: return "MESSAGE";
        case 0x86: return "DISC_ID";
        case 0x8E: return nullptr;   // UPC_EAN or ISRC, by track
        default: return nullptr;
    }
}

// A cdrdao string: quotes and backslashes escaped, bytes outside ASCII as octal.
std::string tocString(const std::string& s)
{
    // Control characters and non-ASCII bytes become three octal digits, so byte 0xE9 is written as
    // \351.
    std::string out = "\"";
    for (unsigned char c : s)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += (char) c;
        }
        else if (c < 32 || c > 126)
        {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
        else
        {
            out += (char) c;
        }
    }
    return out + "\"";
}

// Items come out in map order, so within a track they follow ascending pack type. Empty texts and
// pack types without a word are skipped. Track 0 is the disc block, and only that block declares
// the language map.
void tocText(std::string& out, const SessionPlan& plan, int track, const char* indent)
{
    std::string body;
    for (const auto& [key, text] : plan.cdTextItems)
    {
        if (key.second != track || text.empty())
            continue;
        const char* word = tocWord(key.first);
        if (key.first == 0x8E)
            word = track == 0 ? "UPC_EAN" : "ISRC";
        if (word == nullptr)
            continue;
        body += std::string(indent) + "    " + word + " " + tocString(text) + "\n";
    }
    if (track == 0)
    {
        out += "CD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n  LANGUAGE 0 {\n" + body + "  }\n}\n";
        return;
    }
    out += "CD_TEXT {\n  LANGUAGE 0 {\n" + body + "  }\n}\n";
}
} // namespace

std::string VirtualDiscFiles::msf(int blocks)
{
    char buf[16];
    // 75 frames make a second and 4500 make a minute: 4650 blocks give 01:02:00.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", blocks / 4500, (blocks / 75) % 60, blocks % 75);
    return buf;
}

std::string VirtualDiscFiles::cueSheet(const SessionPlan& plan)
{
    std::string out;
    if (! plan.mcn.empty())
        out += "CATALOG " + plan.mcn + "\n";
    if (! plan.cdText.empty())
        out += "CDTEXTFILE \"disc.cdt\"\n";
    out += "FILE \"disc.bin\" BINARY\n";
    char buf[64];
    for (const auto& t : plan.tracks)
    {
        std::snprintf(buf, sizeof buf, "  TRACK %02d AUDIO\n", t.number);
        out += buf;
        if (! t.isrc.empty())
            out += "    ISRC " + t.isrc + "\n";
        // INDEX 00 appears only when the track has a pregap before index 1.
        if (t.start < t.index1)
            out += "    INDEX 00 " + msf(t.start) + "\n";
        out += "    INDEX 01 " + msf(t.index1) + "\n";
        for (std::size_t i = 0; i < t.indexes.size(); ++i)
        {
            // Further index points are numbered from 2, in the order they are stored.
            std::snprintf(buf, sizeof buf, "    INDEX %02d ", (int) i + 2);
            out += buf + msf(t.indexes[i]) + "\n";
        }
    }
    return out;
}

std::string VirtualDiscFiles::tocFile(const SessionPlan& plan, const juce::File& bin)
{
    std::string out = "CD_DA\n";
    if (! plan.mcn.empty())
        out += "CATALOG \"" + plan.mcn + "\"\n";
    const bool text = ! plan.cdText.empty();
    if (text)
        tocText(out, plan, 0, "");
    const std::string path = bin.getFullPathName().toStdString();
    for (const auto& t : plan.tracks)
    {
        out += "\nTRACK AUDIO\n";
        if (! t.isrc.empty())
            out += "ISRC \"" + t.isrc + "\"\n";
        if (text)
            tocText(out, plan, t.number, "");
        // The track is a slice of the bin, given as an offset and then a length. A track from
        // 15000 to 29999 with index 1 at 15150 gives 03:20:00 for both, followed by START
        // 00:02:00, the length of the pregap.
        out += "FILE " + tocString(path) + " " + msf(t.start) + " " + msf(t.end - t.start + 1) + "\n";
        if (t.index1 > t.start)
            out += "START " + msf(t.index1 - t.start) + "\n";
        // INDEX positions count from index 1, not from the start of the file.
        for (int i : t.indexes)
            out += "INDEX " + msf(i - t.index1) + "\n";
    }
    return out;
}

juce::var VirtualDiscFiles::audioManifest(const SessionPlan& plan, int speedKB)
{
    juce::Array<juce::var> tracks;
    for (const auto& t : plan.tracks)
    {
        // Each DynamicObject is owned by the var that wraps it, which frees it when the last
        // reference goes.
        auto* o = new juce::DynamicObject();
        o->setProperty("number", t.number);
        o->setProperty("start", t.start);
        o->setProperty("index1", t.index1);
        juce::Array<juce::var> idx;
        for (int i : t.indexes)
            idx.add(i);
        o->setProperty("indexes", idx);
        o->setProperty("end", t.end);
        o->setProperty("isrc", juce::String(t.isrc));
        tracks.add(juce::var(o));
    }
    auto* session = new juce::DynamicObject();
    // Always a single audio session that starts at 0, with its lead-out one block past the last
    // track's end.
    session->setProperty("number", 1);
    session->setProperty("type", "audio");
    session->setProperty("start", 0);
    session->setProperty("leadout", plan.blocks());
    session->setProperty("closed", plan.closeDisc);
    session->setProperty("tracks", tracks);
    juce::Array<juce::var> sessions;
    sessions.add(juce::var(session));
    auto* root = new juce::DynamicObject();
    root->setProperty("sessions", sessions);
    root->setProperty("mcn", juce::String(plan.mcn));
    root->setProperty("speedKB", speedKB);
    return juce::var(root);
}

juce::var VirtualDiscFiles::readManifest(const juce::File& folder)
{
    const auto f = folder.getChildFile("manifest.json");
    juce::var v = JsonFile::load(f);
    // Anything that does not load as a JSON object reads as an empty one, so callers can index it
    // without checking.
    if (! v.isObject())
        v = juce::var(new juce::DynamicObject());
    return v;
}

bool VirtualDiscFiles::writeManifest(const juce::File& folder, const juce::var& manifest)
{
    // Written with no byte-order mark and with "\n" line endings; returns false when the file
    // cannot be replaced.
    return folder.getChildFile("manifest.json").replaceWithText(juce::JSON::toString(manifest) + "\n", false, false, "\n");
}

int VirtualDiscFiles::sessionCount(const juce::var& manifest)
{
    const auto* s = manifest["sessions"].getArray();
    return s != nullptr ? s->size() : 0;
}

int VirtualDiscFiles::nextSessionStart(const juce::var& manifest)
{
    const auto* s = manifest["sessions"].getArray();
    if (s == nullptr || s->isEmpty())
        return -1;
    // The lead-out is outside input: a value no disc can have gives no
    // next session (and is never converted).
    juce::int64 leadout = 0;
    // The range check keeps the cast below from overflowing; a lead-out of 30000 gives 41400.
    if (! JsonFile::wholeNumber(s->getLast()["leadout"], 0, VirtualDiscManifest::maxBlocks, leadout))
        return -1;
    return (int) leadout + 11400;
}
} // namespace disckit

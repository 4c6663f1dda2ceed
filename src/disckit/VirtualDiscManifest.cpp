/*
 * Reads manifest.json into sessions and tracks, and refuses a manifest whose addresses could not
 * lie on a disc. parse checks the sessions in order, each one through readTracks and each track
 * through readIndexes. It carries the last lead-out and the last track number forward, so sessions
 * and tracks keep ascending across the whole disc. The first check that fails ends the parse, with
 * its reason in error.
 */
#include "VirtualDiscManifest.h"

#include "JsonFile.h"

namespace disckit
{
namespace
{
// out is set only when the value is a whole number in lo..hi; otherwise out keeps its old value
// and the function returns false.
bool readInt(const juce::var& object, const char* name, int& out, int lo, int hi)
{
    juce::int64 n = 0;
    if (! JsonFile::wholeNumber(object.getProperty(name, juce::var()), lo, hi, n))
        return false;
    out = (int) n;
    return true;
}

using Track = VirtualDiscManifest::Track;
using Session = VirtualDiscManifest::Session;
constexpr int maxBlocks = VirtualDiscManifest::maxBlocks;

// Index points 2 and up of a track: each after the one before, inside the
// track, at most 98 of them.
bool readIndexes(const juce::var& t, Track& track, juce::String& error)
{
    // A track without an indexes array has only index 1.
    const auto* idx = t.getProperty("indexes", juce::var()).getArray();
    if (idx == nullptr)
        return true;
    int prev = track.index1;
    for (const auto& v : *idx)
    {
        juce::int64 at = 0;
        // The lower bound prev + 1 keeps the points strictly ascending and after index 1. With
        // index 1 at 1000 and the end at 2000, [1075, 1150] passes, while [1075, 1075] fails on
        // the second point.
        if (track.indexes.size() >= 98 || ! JsonFile::wholeNumber(v, prev + 1, track.end, at))
        {
            error = "track " + juce::String(track.number) + " has bad index points";
            return false;
        }
        track.indexes.push_back((int) at);
        prev = (int) at;
    }
    return true;
}

// The tracks of a session, numbered after `lastTrack` (the last track of
// the sessions before, updated), each after the one before and inside the
// session.
bool readTracks(const juce::var& s, Session& session, int& lastTrack, juce::String& error)
{
    const auto* tracks = s.getProperty("tracks", juce::var()).getArray();
    // A session without a tracks array is accepted and has no tracks.
    if (tracks == nullptr)
        return true;
    if (tracks->size() > 99)
    {
        error = "too many tracks";
        return false;
    }
    int prevEnd = session.start - 1;
    for (const auto& t : *tracks)
    {
        Track track;
        // Track numbers need only rise, across sessions too, and may skip values. A track starts
        // after the previous one ends; the first starts at or after the session start. Every track
        // ends before the lead-out.
        if (! readInt(t, "number", track.number, 1, 99) || track.number <= lastTrack
            || ! readInt(t, "start", track.start, 0, maxBlocks) || ! readInt(t, "index1", track.index1, 0, maxBlocks)
            || ! readInt(t, "end", track.end, 0, maxBlocks) || track.start <= prevEnd
            || track.index1 < track.start || track.end < track.index1 || track.end >= session.leadout)
        {
            error = "track " + juce::String((int) session.tracks.size() + 1) + " of session "
                    + juce::String(session.number) + " has bad addresses";
            return false;
        }
        if (! readIndexes(t, track, error))
            return false;
        const auto isrc = t.getProperty("isrc", juce::var());
        // The ISRC is cut to 12 characters but not checked further.
        if (isrc.isString())
            track.isrc = isrc.toString().substring(0, 12).toStdString();
        prevEnd = track.end;
        lastTrack = track.number;
        session.tracks.push_back(std::move(track));
    }
    return true;
}
}

bool VirtualDiscManifest::load(const juce::File& file)
{
    if (! file.existsAsFile())
    {
        error = "missing";
        return false;
    }
    juce::String text;
    if (! JsonFile::readText(file, text))
    {
        error = "too large, or not UTF-8 text";
        return false;
    }
    return parse(text);
}

bool VirtualDiscManifest::parse(const juce::String& json)
{
    // Cleared first, so a failed parse leaves only the sessions accepted before the bad one.
    sessions.clear();
    mcn.clear();
    error.clear();

    auto refusal = JsonFile::Refusal::none;
    const juce::var root = JsonFile::parse(json, &refusal);
    switch (refusal)
    {
        case JsonFile::Refusal::longNumber: error = "a number too long"; return false;
        case JsonFile::Refusal::deepNesting: error = "nested too deeply"; return false;
        case JsonFile::Refusal::none: break;
    }
    if (! root.isObject())
    {
        error = "not a JSON object";
        return false;
    }
    const auto mcnVar = root.getProperty("mcn", juce::var());
    // Kept only when it is a string, cut to 13 characters.
    if (mcnVar.isString())
        mcn = mcnVar.toString().substring(0, 13).toStdString();

    const auto* list = root.getProperty("sessions", juce::var()).getArray();
    if (list == nullptr || list->isEmpty() || list->size() > 99)
    {
        error = "no sessions";
        return false;
    }
    // lastEnd at -1 lets session 1 start at block 0, and each later session must start after the
    // previous lead-out.
    int lastEnd = -1, lastTrack = 0;
    for (const auto& s : *list)
    {
        Session session;
        if (! readInt(s, "number", session.number, 1, 99) || session.number != (int) sessions.size() + 1
            || ! readInt(s, "start", session.start, 0, maxBlocks) || ! readInt(s, "leadout", session.leadout, 0, maxBlocks)
            || session.leadout < session.start || session.start <= lastEnd)
        {
            error = "session " + juce::String((int) sessions.size() + 1) + " has bad numbers";
            return false;
        }
        // A missing type reads as audio, and any type other than "data" counts as audio; closed
        // defaults to true.
        session.audio = s.getProperty("type", "audio").toString() != "data";
        session.closed = (bool) s.getProperty("closed", true);
        if (! readTracks(s, session, lastTrack, error))
            return false;
        lastEnd = session.leadout;
        sessions.push_back(std::move(session));
    }
    return true;
}

const VirtualDiscManifest::Track* VirtualDiscManifest::findTrack(int number) const
{
    // After parse, track numbers rise across the whole disc, so the first match is the only one.
    for (const auto& s : sessions)
        for (const auto& t : s.tracks)
            if (t.number == number)
                return &t;
    return nullptr;
}
}

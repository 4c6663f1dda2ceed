#pragma once

#include <juce_core/juce_core.h>

// The files of a DDP image set's folder, read under one set of rules wherever
// a set is read: "Open DDP", --check-ddp, --pq-sheet, the PQ sheet, the
// program's own working folders, the checksum lists and the audio readers'
// test for a set's image.
// - A name the set gives (DDPMS, a checksum list) names a file of this folder
//   only: not empty, not "." or "..", no '/' or '\\', no control character
//   (NUL included). It is joined to the folder as it stands: a leading '~'
//   is part of the name, not a home folder.
// - A file is looked up by its exact name, else ignoring case (the last of
//   the folder's entries in name order).
// - Only a regular file is opened; a link is followed when it leads to one.
//   A FIFO, a device, a socket or a folder is refused by name before it is
//   opened, and the open itself never waits (a FIFO put in its place between
//   the look and the open is refused too).
// - A whole file is read only after its size has been checked against the
//   caller's bound, and never more than that size.
class DDPSetFolder
{
public:
    explicit DDPSetFolder(const juce::File& folder);

    const juce::File& getFolder() const { return folder; }

    // The folder's entries that are not folders, in name order.
    const juce::Array<juce::File>& getEntries() const { return entries; }

    // The file a name of the set stands for; File() when the name is not a
    // plain name or the folder holds nothing of that name in any case.
    juce::File find(const juce::String& name) const;

    // The same for one name, without a DDPSetFolder: the exact name is tried
    // before the folder is listed.
    static juce::File lookUp(const juce::File& folder, const juce::String& name);

    static bool isPlainName(const juce::String& name);

    // The folder joined with a plain name, character for character.
    static juce::File childOf(const juce::File& folder, const juce::String& plainName);

    enum class Node { none, regular, other };

    // What a file leads to (links followed); for a regular file its size.
    static Node nodeOf(const juce::File& file, juce::int64* size = nullptr);

    enum class Status { ok, missing, notRegular, tooLarge, unreadable };

    // Reads a whole regular file of at most maxBytes bytes into `data`. The
    // size is taken before anything is read; `size` (when given) receives it.
    static Status readWhole(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data,
                            juce::int64* size = nullptr);

    // Reads `count` bytes at `position` of a regular file. False when the file
    // is not a regular file or ends before them.
    static bool readAt(const juce::File& file, juce::int64 position, void* buffer, size_t count);

    // A descriptor open for reading a regular file, -1 for anything else;
    // `size` receives its size. The caller closes it.
    static int openRegular(const juce::File& file, juce::int64* size = nullptr);

private:
    juce::File folder;
    juce::Array<juce::File> entries;
};

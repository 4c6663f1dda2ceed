#pragma once

#include <functional>

#include <juce_data_structures/juce_data_structures.h>

#include "model/CDItem.h"

class TableOwner;

// The track operations of the editor: adding audio files, deleting a track or
// the data session, adding a track's pause row, deleting one row. Each works
// on deep copies of the rows and records itself as one undo transaction; the
// main component calls them, tests drive them directly (owner may be null).
class TrackOperations
{
public:
    TrackOperations(CDItem& project, juce::UndoManager& undoManager, TableOwner* owner = nullptr,
                    std::function<void()> preparePlaylist = {});

    bool importTrack(int selectedRow);
    void deleteTrack(int row);
    // Gives the track that starts at row a pause row of pauseLength frames.
    void addPause(int row);
    void deleteIndex(int row);

    // File-name order of imports: lower-cased names, plain character order.
    struct FileNameElementComparator
    {
        static int compareElements(const juce::File& first, const juce::File& second);
    };

    // The CD-TEXT title made from a file name: the name without its final
    // extension, made a valid CD-TEXT string (at most 160 printable ISO 8859-1
    // characters; others become '_').
    static juce::String titleFromFileName(const juce::String& fileName);

    // After the first track was deleted or moved away: the new first track
    // follows the pregap row directly (its pause row goes, or is shortened
    // by the pregap's length when it carries audio) and its ISRC moves to
    // pregapCopy, the pregap row's new contents.
    static void normaliseFirstTrack(CDItem& project, IndexItem& pregapCopy);

    static constexpr int pauseLength = 150;  // frames of the pause row addPause inserts

    static const char* const sampleRateMessageStart;
    static const char* const sampleRateMessageEnd;

    // The box asked before files that need conversion are added ("Convert",
    // "Cancel"): each line a file's name and its format.
    static const char* const conversionTitle;
    static juce::String conversionMessage(const juce::StringArray& files);

private:
    bool perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction);
    static IndexItemList deepCopy(const IndexItemList& rows);
    // The steps of importTrack(): the row the files go before (after the
    // selected row's track, or at the end), and the titles taken from the
    // file names by the tracks that are not among oldRows.
    int importRow(int selectedRow) const;
    void titleNewTracks(const IndexItemList& oldRows);
    // The steps of deleteTrack(): an audio track (the one of the row; track 1
    // for the pregap row) or the data session's track, each after a question.
    void deleteAudioTrack(int row);
    void deleteDataTrack();
    // Removes the rows of one track (they stand together).
    static void removeTrackRows(IndexItemList& rows, int track);

    CDItem& project;
    juce::UndoManager& undoManager;
    TableOwner* owner;
    std::function<void()> preparePlaylist;
};

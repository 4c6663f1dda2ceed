#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_cryptography/juce_cryptography.h>

#include "IndexItem.h"
#include "TrackSource.h"
#include "base/ProjectSettings.h"

class Prompter;

// The project of one audio CD with an optional data session. Position 0 is
// the pregap row; positions 1..n are the rows of `items`. Plain data: the
// DDP export that writes it (DDPWriter) runs behind its progress window in the
// application, on a copy of the project.
class CDItem
{
public:
    CDItem();
    ~CDItem();

    // Disc CD-TEXT (track 0), genre, language, catalogue number.
    juce::String discTitle, discPerformer, discSongwriter, discComposer, discArranger, discMessage, discID;
    int genre = 0;
    int language = 0;
    juce::String mcn;

    // The CD-TEXT stream of a DDP image set made elsewhere, byte for byte as
    // it was opened (empty when none): delivered again unchanged while no
    // text is edited; whoever edits the texts clears it.
    juce::MemoryBlock originalCDText;

    // What each track of the finished master was made from, as the image
    // writer found it (empty until the project is finished): the source's
    // format and what its conversion to 44.1 kHz 16 bits lost.
    TrackSources trackSources;

    IndexItemPtr pregapItem;
    IndexItemList items;
    IndexItemPtr leadInItem;
    IndexItemPtr leadOutItem;
    IndexItemPtr dataLeadInItem;
    IndexItemPtr dataLeadOutItem;
    IndexItemPtr finalLeadOutItem;
    IndexItemList dataItems;

    // Why the last exportCDText failed.
    juce::String errorText;

    juce::AudioFormatManager formatManager;

    // Positions.
    int getItemSize() const;
    IndexItemPtr getItem(int p) const;
    IndexItemPtr getNextItem(int p) const;
    IndexItemPtr getPreviousItem(int p) const;
    void setItem(int p, IndexItemPtr row);
    void insertItem(int p, IndexItemPtr row);
    IndexItemPtr removeItem(int p);
    void setNextItem(int p, IndexItemPtr row);
    void setPreviousItem(int p, IndexItemPtr row);
    bool lastItemPadded() const;

    // Adds an audio file as rows at position (advanced behind them): a pause
    // row unless it becomes track 1, then the track's index-1 row. Returns the
    // track number given to the rows, or 0 when nothing was added; files with
    // a sample rate the disc cannot take (outside 8 to 384 kHz) are only
    // appended to wrongRateFiles. A file that needs conversion (another rate,
    // floating point: SourceFormat) is added only when `convert` says the
    // user agreed, with the length it has once converted; otherwise it is
    // left out without a word. An unusable file is reported through the
    // prompter; the settings give the pause row's length and the index
    // offset behind it.
    int addAudioFile(juce::File file, int& position, juce::String& wrongRateFiles, Prompter& prompter,
                     const ProjectSettings& settings, bool convert = false);

    // Per-track CD-TEXT and codes (t = 0: the disc).
    juce::String getTitle(int t) const;
    juce::String getPerformer(int t) const;
    juce::String getSongwriter(int t) const;
    juce::String getComposer(int t) const;
    juce::String getArranger(int t) const;
    juce::String getMessage(int t) const;
    juce::String getISRC(int t) const;

    // Empties the project: no rows, no disc text, English as language,
    // new fixed rows.
    void reset();

    // The CD-TEXT binary file. exportCDText is false (with the reason in
    // errorText) when the project has no rows, its CD-TEXT needs more packs
    // than a disc holds, or the file cannot be written. importCDText shows
    // its problems in boxes and is false when the file cannot be used.
    bool exportCDText(juce::String path);
    bool importCDText(juce::String path, Prompter& prompter);

    static juce::String getLanguageText(int code);
    static juce::String getGenreText(int code);

    // Copies every field and row of the other project into this one, the
    // rows (fixed ones included) as rows of their own.
    void copyFrom(const CDItem& other);

    // Reads a DDP image set written by this run into the (empty) project; its
    // problems are shown through the prompter.
    bool importDDP(juce::File folder, juce::BlowFish* cipher, Prompter& prompter);

private:
    void makeFixedRows();
    // The first row of track t (with index 1 when asked), the pregap row
    // first; null for a track after the last row's.
    const IndexItem* firstRowOfTrack(int t, bool indexOne) const;
    juce::String trackString(int t, juce::String IndexItem::*field, const juce::String& discValue) const;

    JUCE_DECLARE_NON_COPYABLE(CDItem)
};

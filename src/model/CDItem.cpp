/*
 * Holds the rows of one disc timeline and the disc's CD-TEXT. Accessors by position map 0 to the
 * pregap row and 1..n to items, and clamp or refuse positions past the end. The track text getters
 * read the first matching row of a track. File import adds a pause row and an index-1 row whose
 * length carries over the previous row's leftover samples. CD-TEXT files and DDP sets go through
 * helper classes, and copyFrom gives the project its own copies of every row.
 */
#include "CDItem.h"

#include "base/Prompter.h"
#include "CDTextFile.h"
#include "DDPReader.h"
#include "DDPSetLoader.h"
#include "RawAudioFormat.h"
#include "SourceFormat.h"
#include "SourceReader.h"

CDItem::CDItem()
{
    // The fixed rows exist from construction on, so getItem(0) and the track lookups can
    // dereference pregapItem.
    makeFixedRows();
    formatManager.registerBasicFormats();
    formatManager.registerFormat(new RawAudioFormat(), false);
}

CDItem::~CDItem()
{
    items.clear();
    dataItems.clear();
}

// Each call replaces the six fixed rows with new ones; the pregap row is track 1, index 0, 150
// frames long, which is 2 seconds at 75 frames a second.
void CDItem::makeFixedRows()
{
    pregapItem = makeIndexItem();
    pregapItem->track = 1;
    pregapItem->index = 0;
    pregapItem->length = CDDuration(150);
    leadInItem = makeIndexItem();
    leadOutItem = makeIndexItem();
    dataLeadInItem = makeIndexItem();
    dataLeadOutItem = makeIndexItem();
    finalLeadOutItem = makeIndexItem();
}

void CDItem::reset()
{
    items.clear();
    dataItems.clear();
    discTitle = discPerformer = discSongwriter = discComposer = discArranger = discMessage = discID = {};
    mcn = {};
    originalCDText.reset();
    trackSources.clear();
    genre = 0;
    language = 9;
    makeFixedRows();
}

int CDItem::getItemSize() const
{
    // Counts the pregap row as position 0, so a project with 3 rows has size 4.
    return items.size() + 1;
}

// Positions past the end clamp to the last row: with 3 rows, p = 2 gives items[1] and p = 7 gives
// items[2]. A p of 0 or less gives the pregap row.
IndexItemPtr CDItem::getItem(int p) const
{
    const int n = items.size();
    if (p <= 0)
        return pregapItem;
    if (p <= n)
        return items[p - 1];
    return n == 0 ? nullptr : items.getLast();
}

// Returns the row at position p + 1, or null when that is past the end; p = 0 gives the first row.
IndexItemPtr CDItem::getNextItem(int p) const
{
    const int n = items.size();
    if (p <= 0)
        return n == 0 ? nullptr : items[0];
    if (p < n)
        return items[p];
    return nullptr;
}

// Returns the row at position p - 1: p = 1 gives the pregap row and p = 3 gives items[1]. Past the
// end the last row stands in, and a p of 0 or less has none.
IndexItemPtr CDItem::getPreviousItem(int p) const
{
    const int n = items.size();
    if (p <= 0)
        return nullptr;
    if (p == 1)
        return pregapItem;
    if (p <= n)
        return items[p - 2];
    return n == 0 ? nullptr : items.getLast();
}

// A null row changes nothing. The pregap row itself is never replaced; only its ISRC is taken from
// the given row. A position past the end overwrites the last row when there is one.
void CDItem::setItem(int p, IndexItemPtr row)
{
    const int n = items.size();
    if (row == nullptr)
        return;
    if (p <= 0)
        pregapItem->isrc = row->isrc;
    else if (p <= n)
        items.set(p - 1, row);
    else if (n > 0)
        items.set(n - 1, row);
}

// Inserts so that the row ends up at position p; a p of 0 or less also goes to the front, and a p
// past the end appends.
void CDItem::insertItem(int p, IndexItemPtr row)
{
    const int n = items.size();
    if (p <= 0)
        items.insert(0, row);
    else if (p <= n)
        items.insert(p - 1, row);
    else
        items.add(row);
}

// Position 0 and positions past the end remove nothing and return null, so the pregap row cannot
// be taken out.
IndexItemPtr CDItem::removeItem(int p)
{
    if (p < 1 || p > items.size())
        return nullptr;
    return items.removeAndReturn(p - 1);
}

// Overwrites the row at position p + 1 only when it exists; it never appends.
void CDItem::setNextItem(int p, IndexItemPtr row)
{
    const int n = items.size();
    if (p <= 0)
    {
        if (n >= 1)
            items.set(0, row);
    }
    else if (p < n)
    {
        items.set(p, row);
    }
}

void CDItem::setPreviousItem(int p, IndexItemPtr row)
{
    if (p <= 0 || row == nullptr)
        return;
    if (p == 1)
    {
        pregapItem->isrc = row->isrc;
        return;
    }
    // When position p - 1 is past the end, the row is appended instead of overwriting one.
    if (p - 1 > items.size())
        items.add(row);
    else
        items.set(p - 2, row);
}

bool CDItem::lastItemPadded() const
{
    if (items.isEmpty())
        return false;
    const int left = items.getLast()->leftoverSamples;
    // A frame holds 588 samples, so a leftover of 1 to 587 means the last row ends in a partial
    // frame.
    return left >= 1 && left <= 587;
}

const IndexItem* CDItem::firstRowOfTrack(int t, bool indexOne) const
{
    // Rows are read in place: a getter asked for every track walks the
    // rows once per track, so each step stays a plain compare.
    if (t <= 0 || (items.isEmpty() ? pregapItem->track : items.getLast()->track) < t)
        return nullptr;
    // The pregap row is tried first, so track 1 without the index-1 requirement yields the pregap
    // row.
    if (pregapItem->track == t && (! indexOne || pregapItem->index == 1))
        return pregapItem.get();
    for (const auto& row : items)
        if (row->track == t && (! indexOne || row->index == 1))
            return row.get();
    return nullptr;
}

// Shared by the six text getters: the member pointer picks which field of the track's first
// index-1 row is read, and track 0 returns the disc value.
juce::String CDItem::trackString(int t, juce::String IndexItem::*field, const juce::String& discValue) const
{
    if (t == 0)
        return discValue;
    const auto* row = firstRowOfTrack(t, true);
    return row != nullptr ? row->*field : juce::String();
}

juce::String CDItem::getTitle(int t) const      { return trackString(t, &IndexItem::title, discTitle); }
juce::String CDItem::getPerformer(int t) const  { return trackString(t, &IndexItem::performer, discPerformer); }
juce::String CDItem::getSongwriter(int t) const { return trackString(t, &IndexItem::songwriter, discSongwriter); }
juce::String CDItem::getComposer(int t) const   { return trackString(t, &IndexItem::composer, discComposer); }
juce::String CDItem::getArranger(int t) const   { return trackString(t, &IndexItem::arranger, discArranger); }
juce::String CDItem::getMessage(int t) const    { return trackString(t, &IndexItem::message, discMessage); }

juce::String CDItem::getISRC(int t) const
{
    if (t == 0)
        return mcn;
    // Unlike the text getters, the ISRC comes from the track's first row of any index.
    const auto* row = firstRowOfTrack(t, false);
    return row != nullptr ? row->isrc : juce::String();
}

bool CDItem::exportCDText(juce::String path)
{
    if (items.isEmpty())
        return false;
    juce::String error;
    // A relative path is refused with its own message; otherwise CDTextFile::write supplies the
    // error text.
    if (! juce::File::isAbsolutePath(path))
        error = "Cannot write " + path + ".";
    else if (CDTextFile::write(*this, juce::File(path), error))
        return true;
    errorText = error;
    return false;
}

bool CDItem::importCDText(juce::String path, Prompter& prompter)
{
    return CDTextFile::read(*this,
                            juce::File::isAbsolutePath(path) ? juce::File(path)
                                                             : juce::File::getCurrentWorkingDirectory().getChildFile(path),
                            prompter);
}

juce::String CDItem::getLanguageText(int code)
{
    // Indexed directly by code: there are 128 names, so each code from 0 to 127 has one and any
    // other code gives an empty text.
    static const char* const names[] = {
        "Not used", "Albanian", "Breton", "Catalan", "Croatian", "Welsh", "Czech", "Danish",
        "German", "English", "Spanish", "Esperanto", "Estonian", "Basque", "Faroese", "French",
        "Frisian", "Irish", "Gaelic", "Galician", "Icelandic", "Italian", "Lappish", "Latin",
        "Latvian", "Luxembourgian", "Lithuanian", "Hungarian", "Maltese", "Dutch", "Norwegian", "Occitan",
        "Polish", "Portugese", "Romanian", "Romansh", "Serbian", "Slovak", "Slovene", "Finnish",
        "Swedish", "Turkish", "Flemish", "Walloon",
        // 0x2C to 0x44
        "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
        "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
        "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
        "Reserved",
        "Zulu", "Vietnamese", "Uzbek", "Urdu", "Ukrainian", "Thai", "Telugu", "Tatar",
        "Tamil", "Tadzhik", "Swahili", "Sranan_tongo", "Somali", "Sinhalese", "Shona", "Serbo_croatian",
        "Ruthenian", "Russian", "Quechua", "Pushtu", "Punjabi", "Persian", "Papamiento", "Oriya",
        "Nepali", "Ndebele", "Marathi", "Moldavian", "Malaysian", "Malagasay", "Macedonian", "Laotian",
        "Korean", "Khmer", "Kazakh", "Kannada", "Japanese", "Indonesian", "Hindi", "Hebrew",
        "Hausa", "Gurani", "Gujarati", "Greek", "Georgian", "Fulani", "Dari", "Churash",
        "Chinese", "Burmese", "Bulgarian", "Bengali", "Belorussian", "Bambora", "Azerbaijani", "Assamese",
        "Armenian", "Arabic", "Amharic"
    };
    static_assert(sizeof(names) / sizeof(names[0]) == 128, "one name per language code");
    if (code < 0 || code > 127)
        return {};
    return names[code];
}

juce::String CDItem::getGenreText(int code)
{
    // There are thirty names for codes 0 to 29; any other code gives an empty text.
    static const char* const names[] = {
        "Not used", "Not defined", "Adult Contemporary", "Alternative Rock", "Childrens Music",
        "Classical", "Contemporary Christian", "Country", "Dance", "Easy Listening",
        "Erotic", "Folk", "Gospel", "Hip Hop", "Jazz",
        "Latin", "Musical", "New Age", "Opera", "Operetta",
        "Pop Music", "RAP", "Reggae", "Rock Music", "Rhythm & Blues",
        "Sound Effects", "Sound Track", "Spoken Word", "World Music", "Reserved"
    };
    static_assert(sizeof(names) / sizeof(names[0]) == 30, "one name per genre code");
    if (code < 0 || code > 29)
        return {};
    return names[code];
}

void CDItem::copyFrom(const CDItem& other)
{
    discTitle = other.discTitle;
    discPerformer = other.discPerformer;
    discSongwriter = other.discSongwriter;
    discComposer = other.discComposer;
    discArranger = other.discArranger;
    discMessage = other.discMessage;
    discID = other.discID;
    genre = other.genre;
    language = other.language;
    mcn = other.mcn;
    // The framework's copy of an empty block passes a null pointer to memcpy.
    if (other.originalCDText.isEmpty())
        originalCDText.reset();
    else
        originalCDText = other.originalCDText;
    trackSources = other.trackSources;
    // Each row is copied into a new row, so editing one project never changes the other project's
    // rows.
    pregapItem = copyIndexItem(*other.pregapItem);
    leadInItem = copyIndexItem(*other.leadInItem);
    leadOutItem = copyIndexItem(*other.leadOutItem);
    dataLeadInItem = copyIndexItem(*other.dataLeadInItem);
    dataLeadOutItem = copyIndexItem(*other.dataLeadOutItem);
    finalLeadOutItem = copyIndexItem(*other.finalLeadOutItem);
    items.clearQuick();
    for (const auto& row : other.items)
        items.add(copyIndexItem(*row));
    dataItems.clearQuick();
    for (const auto& row : other.dataItems)
        dataItems.add(copyIndexItem(*row));
}

bool CDItem::importDDP(juce::File folder, juce::BlowFish* cipher, Prompter& prompter)
{
    if (cipher == nullptr)
    {
        prompter.error("No cipher was given for the control files.");
        return false;
    }
    const auto result = DDPReader::read(folder, *cipher);
    // Every message of the reader is shown, errors as errors and the rest as warnings, even when
    // the read then fails.
    for (auto& message : result.messages)
    {
        if (message.isError)
            prompter.error(message.text);
        else
            prompter.warning(message.text);
    }
    if (! result.ok)
        return false;

    // The rows, codes and CD-TEXT go in as they do for a set made elsewhere.
    juce::StringArray warnings;
    juce::String error;
    // DDPSetLoader fills the rows and codes from the read result; its warnings are shown together
    // in one box, separated by blank lines.
    if (! DDPSetLoader::fill(*this, result, warnings, error))
    {
        prompter.error(error);
        return false;
    }
    if (! warnings.isEmpty())
        prompter.warning(warnings.joinIntoString("\n\n"));
    // The program's own set: its CD-TEXT is the project's own, not a stream
    // to pass through.
    originalCDText.reset();
    return true;
}

int CDItem::addAudioFile(juce::File file, int& position, juce::String& wrongRateFiles, Prompter& prompter,
                         const ProjectSettings& settings, bool convert)
{
    const int n = items.size();
    // The track comes from the insertion point. At an existing position it is that row's track.
    // From position 2 past the end it is the track of row n plus one, so 4 rows ending in track 3
    // with position 5 give track 4.
    int t = 1;
    if (position <= n)
        t = getItem(position)->track;
    else if (position >= 2)
        t = getItem(n)->track + 1;

    const juce::String name = file.getFileName();
    const auto kind = SourceReader::kindOf(file);
    juce::String typeWord;
    switch (kind)
    {
        case SourceReader::Kind::wav:  typeWord = "wave"; break;
        case SourceReader::Kind::aiff: typeWord = "aif"; break;
        case SourceReader::Kind::flac: typeWord = "flac"; break;
        default: break;
    }

    // Only the five audio endings are sources; anything else (a DDP image
    // included) is refused like an unreadable file.
    juce::String error;
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (typeWord.isNotEmpty())
        reader = SourceReader::open(file, error);
    if (reader == nullptr)
    {
        prompter.error("Error opening file: " + name + ".");
        return 0;
    }
    const auto format = SourceFormat::of(*reader);
    reader.reset();
    switch (format.refusal())
    {
        case SourceFormat::Refusal::rate:
            // A wrong rate only adds the name on a new line of wrongRateFiles; nothing is shown
            // here.
            wrongRateFiles << "\r\n" << name;
            return 0;
        case SourceFormat::Refusal::channels:
            prompter.error("File " + name + " is not a valid " + typeWord + " file, invalid number of channels.");
            return 0;
        case SourceFormat::Refusal::sampleType:
            prompter.error("File " + name + " is not a valid " + typeWord + " file, invalid data type.");
            return 0;
        case SourceFormat::Refusal::none:
            break;
    }
    if (format.needsConversion() && ! convert)
        return 0;
    // The rows take the samples the disc gets: a converted file's length at 44.1 kHz.
    const juce::int64 samples = format.discSamples();

    const int pause = settings.defaultPause;
    const int offset = settings.indexOffset;

    // Track 1 never gets a pause row, and a pause of 0 frames makes none.
    if (pause > 0 && t != 1)
    {
        auto row = makeIndexItem();
        row->track = t;
        row->index = 0;
        row->length = CDDuration(pause);
        insertItem(position, row);
        ++position;
    }

    auto row = makeIndexItem();
    row->track = t;
    row->index = 1;
    // The index offset applies only when there is a pause; without one the row's offset is 0.
    row->indexOffset = pause != 0 ? offset : 0;
    row->fileDir = file.getParentDirectory().getFullPathName();
    row->fileName = name;
    const auto previous = getPreviousItem(position);
    // The previous row's leftover samples are carried in: 100 left over plus 1000 samples makes
    // 1100, which gives 1 frame of 588 samples and 512 samples left over.
    const juce::int64 total = (previous != nullptr ? previous->leftoverSamples : 0) + samples;
    row->length = CDDuration((int) (total / 588));
    row->leftoverSamples = (int) (total - (total / 588) * 588);
    insertItem(position, row);
    ++position;
    return t;
}

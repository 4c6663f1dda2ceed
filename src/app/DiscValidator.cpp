/*
 * Checks a project step by step before finishing, stopping at the first refusal or declined
 * question. check resets the record of accepted question kinds, runs the disc-wide checks, then
 * the MCN, every row and the disc's CD-TEXT, and counts the accepted kinds into its result. ask
 * shows a question only the first time its kind comes up in a run; refuse shows an error and
 * always yields false.
 */
#include "DiscValidator.h"

#include "base/Prompter.h"
#include "model/CDItem.h"
#include "model/CDTextCodec.h"
#include "model/CDTextFields.h"
#include "model/TextRules.h"

namespace
{
// 80 minutes at 75 frames per second: 360000 frames.
constexpr int maxFrames = 80 * 60 * 75;

juce::String trackName(const IndexItem& row)
{
    return "Track " + juce::String(row.track);
}
}

DiscValidator::DiscValidator(CDItem& project) : cd(project)
{
}

bool DiscValidator::refuse(const juce::String& message)
{
    Prompter::get().error(message);
    return false;
}

bool DiscValidator::ask(Kind kind, const juce::String& message, const juce::String& title)
{
    // An accepted kind passes with no box: after "Yes" to one zero-length row, a second such row
    // asks nothing.
    if (accepted[kind])
        return true;
    if (! Prompter::get().askYesNo(title, message))
        return false;
    accepted[kind] = true;
    return true;
}

int DiscValidator::check()
{
    // Reset so each run asks its questions afresh and counts only its own acceptances.
    for (auto& a : accepted)
        a = false;

    // 1. Rows at all.
    if (cd.items.isEmpty())
        return refuse("Empty project."), 0;

    // 2. Length to the end of the last row.
    const auto& last = *cd.items.getLast();
    // The end of the last row: its start plus its index offset plus its length, all in frames.
    const int length = last.start.getTimeInFrames() + last.indexOffset + last.length.getTimeInFrames();
    if (length > maxFrames && ! ask(projectLength, "Maximum length is 80 minutes!\n\nIgnore?"))
        return 0;

    // 3. Track count.
    if (last.track >= 100)
        return refuse("Maximum number of tracks is 99."), 0;

    // 4. Catalogue number; 5. every row; 6. disc text.
    if (! checkMCN() || ! checkRows() || ! checkDiscText())
        return 0;

    // 7. A project with CD-TEXT needs a language.
    if (CDTextCodec::hasCDText(cd) && cd.language == 0)
        cd.language = 9;

    // Accepting the MCN and zero-length questions gives 3; a run with no questions gives 1, so any
    // nonzero result passes.
    int result = 1;
    for (auto a : accepted)
        result += a ? 1 : 0;
    return result;
}

bool DiscValidator::checkMCN()
{
    if (cd.mcn.isEmpty())
        return true;
    if (! TextRules::hasMCNForm(cd.mcn))
        return ask(mcnKind, "MCN should be a 13 digit number!\n\nIgnore?");
    const int correct = TextRules::ean13CheckDigit(cd.mcn);
    // Only the 13th character is compared: for a well-formed MCN ending in 5 whose check digit is
    // 7, characters 12 to 13 are selected and the question shows "Found: 5" and "Correct value:
    // 7".
    if (cd.mcn.substring(12).getIntValue() == correct)
        return true;
    if (selectMcnCharacters)
        selectMcnCharacters({ 12, 13 });
    return ask(mcnKind, "Invalid MCN checksum digit found at position 13!\n\nFound: " + cd.mcn.substring(12, 13)
                            + "\nCorrect value: " + juce::String(correct) + "\n\nIgnore?");
}

bool DiscValidator::checkRows()
{
    // The audio session from the pregap row on, then the data rows.
    IndexItemList walk;
    // p runs from 0 up to size inclusive, one more than items holds; null rows are skipped in the
    // loop below.
    for (int p = 0; p <= cd.items.size(); ++p)
        walk.add(cd.getItem(p));
    walk.addArray(cd.dataItems);

    int previousTrack = 0;
    for (const auto& row : walk)
    {
        if (row == nullptr)
            continue;
        // For each row, counts the rows of its track across both sessions and sums their lengths,
        // so the work grows with the square of the row count.
        int count = 0, frames = 0;
        for (const auto& other : walk)
            if (other != nullptr && other->track == row->track)
            {
                ++count;
                frames += other->length.getTimeInFrames();
            }
        const auto T = trackName(*row);
        // A track with a single row must have it at index 1.
        if (count == 1 && row->index != 1)
            return refuse(T + " has no index point 1.");
        if (count >= 100)
            return refuse(T + " has more than 99 indexes.");
        // 300 frames is 4 seconds: a track of 299 frames or fewer over all its rows is refused.
        if (frames <= 299)
            return refuse(T + " is shorter than 4 seconds.");
        if (! checkRow(*row, previousTrack))
            return false;
        // The next row compares against this one, which is how checkRow tells a later index point
        // of the same track.
        previousTrack = row->track;
    }
    return true;
}

bool DiscValidator::checkDiscText()
{
    const auto& fields = CDTextFields::all();
    for (const auto& field : fields)
        if (! TextRules::hasOnlyLatin1Chars(field.get(cd)))
            return refuse("Disc has non ISO 8859-1 character(s) in CD text.");
    // Characters are checked before lengths, so a field with both faults is reported for its
    // characters.
    for (const auto& field : fields)
        if (field.get(cd).length() > field.maxChars)
            return refuse("Disc has more than 160 characters in a CD text field.");

    // A disc holds only so many CD-TEXT packs.
    const int packs = TextRules::cdTextPackCount(cd);
    if (packs > TextRules::maxCDTextPacks)
        return refuse(TextRules::tooManyPacksMessage(packs));
    return true;
}

bool DiscValidator::checkRow(const IndexItem& row, int previousTrack)
{
    const auto T = trackName(row);

    // Each question passes when its condition is false or its kind is accepted, now or earlier in
    // this run.
    if (row.index != 1 && CDTextFields::rowHasText(row)
        && ! ask(textOnIndex, T + " has CD Text data on an index point other than 1!\n\nIgnore?"))
        return false;

    if (row.length.getTimeInFrames() == 0
        && ! ask(zeroLength, T + " has an index point with a length of 0 seconds!\n\nIgnore?"))
        return false;

    // Relies on the walk order: a row whose track matches the previous row's is not that track's
    // first row.
    if (row.isrc.isNotEmpty() && previousTrack == row.track
        && ! ask(isrcOnIndex, T + " has an ISRC code on an index point other than the first!\n\nIgnore?\n\n", "Warning!"))
        return false;

    if (row.isrc.isNotEmpty() && ! TextRules::isValidISRC(row.isrc)
        && ! ask(isrcFormat, T + " has an ISRC code with an invalid format. Use CCXXXYYNNNNN, where CC is the "
                               "2-character country code (uppercase), XXX is the alphanumeric registrant code "
                               "(uppercase), YY are the last two digits of the year and NNNNN is a unique 5-digit "
                               "number\n\nIgnore?"))
        return false;

    // Only a row naming both a folder and a file is checked; the joined path must be absolute and
    // an existing file.
    if (row.fileDir.isNotEmpty() && row.fileName.isNotEmpty())
    {
        const auto path = row.fileDir + juce::File::getSeparatorString() + row.fileName;
        if (! juce::File::isAbsolutePath(path) || ! juce::File(path).existsAsFile())
            return refuse("File " + path + " does not exist.");
    }

    const auto& fields = CDTextFields::all();
    for (const auto& field : fields)
        if (! TextRules::hasOnlyLatin1Chars(field.get(row)))
            return refuse(T + " has non ISO 8859-1 character(s) in CD text.");
    for (const auto& field : fields)
        if (field.get(row).length() > field.maxChars)
            return refuse(T + " has more than 160 characters in a CD text field.");
    return true;
}

/*
 * Reads a DDP image set, verifies it and fills a project of the caller's with it. `load` runs the
 * reader on the control files, then the checksum verifier (the one pass over the audio), then
 * `fill`, then builds the summary. The first failure returns early. Wherever the verifier refuses
 * the set, its description is the error shown, in place of the reader's or fill's own message.
 * `fill` reads the CD-TEXT stream before it adds any row, so a stream that cannot be read fails
 * before the project has been touched.
 */
#include "DDPSetLoader.h"

#include "CDItem.h"
#include "CDTextCodec.h"
#include "DDPSetFolder.h"

bool DDPSetLoader::fill(CDItem& project, const DDPReader::Result& read, juce::StringArray& warnings,
                        juce::String& error)
{
    juce::MemoryBlock cdText;
    // A default File means the reader found no CD-TEXT file, and then there is nothing to read.
    if (read.cdTextFile != juce::File())
    {
        const auto& f = read.cdTextFile;
        juce::int64 size = 0;
        // `size` is filled as readWhole reports it, so the too-large message can give the stream's
        // actual byte count.
        switch (DDPSetFolder::readWhole(f, CDTextCodec::maxFileBytes, cdText, &size))
        {
            case DDPSetFolder::Status::ok: break;
            case DDPSetFolder::Status::tooLarge:
                error = "The CD-TEXT file " + f.getFileName() + " is " + juce::String(size)
                      + " bytes long, more than the 8 blocks of 256 packs a disc holds.";
                return false;
            case DDPSetFolder::Status::missing:
            case DDPSetFolder::Status::notRegular:
            // Every other refusal (no file, not a regular file, a read error) gets the same
            // message, and the project stays empty.
            case DDPSetFolder::Status::unreadable:
                error = "The CD-TEXT file " + f.getFileName() + " cannot be read.";
                return false;
        }
    }

    for (auto& row : read.items)
        project.items.add(row);
    for (auto& row : read.dataItems)
        project.dataItems.add(row);
    project.mcn = read.mcn;
    project.pregapItem->isrc = read.pregapISRC;
    // The lead-out and data lead-in lengths are copied only for a set with a data session;
    // otherwise the project keeps its own.
    if (read.hasDataSession)
    {
        project.leadOutItem->length = read.leadOutLength;
        project.dataLeadInItem->length = read.dataLeadInLength;
    }
    // An empty block (no CD-TEXT file, or a zero-byte one) skips decoding and leaves
    // originalCDText as it was.
    if (cdText.getSize() > 0)
    {
        const auto* bytes = static_cast<const uint8_t*>(cdText.getData());
        const CDTextCodec::Bytes data(bytes, bytes + cdText.getSize());
        juce::String textError;
        juce::StringArray textWarnings;
        // A stream the codec rejects is only a warning: fill still succeeds, and the raw bytes are
        // still kept below.
        if (! CDTextCodec::readProject(project, data, textError, textWarnings))
            warnings.add("The CD-TEXT file " + read.cdTextFile.getFileName() + " cannot be read: " + textError);
        warnings.addArray(textWarnings);
        project.originalCDText = cdText;
    }
    return true;
}

DDPSetLoader::Outcome DDPSetLoader::load(const juce::File& folder, CDItem& project,
                                         DDPSetVerifier::Progress* progress)
{
    Outcome outcome;
    DDPReader::Options options;
    options.cipher = nullptr;
    options.lengthMismatchIsError = true;
    outcome.read = DDPReader::read(folder, options);
    for (auto& m : outcome.read.messages)
        if (! m.isError)
            outcome.warnings.add(m.text);

    // The checksums first: a set whose control file is damaged is named by
    // the file that does not match, not by what the reader made of it.
    outcome.verification = DDPSetVerifier::verify(folder, outcome.read.ok ? outcome.read.setFiles
                                                                         : juce::StringArray(), progress);
    const auto& v = outcome.verification;
    // A stop returns before fill, so the project is left empty, as the header promises.
    if (v.outcome == DDPSetVerifier::Outcome::stopped)
    {
        outcome.stopped = true;
        outcome.error = "The verification was stopped.";
        return outcome;
    }
    outcome.warnings.addArray(v.notes);
    if (! outcome.read.ok)
    {
        // The reader failed, so verify was given no set files: any small file could be sniffed as
        // a list, and every non-list file counts as a set file. A refusing verdict names the
        // damage in place of the reader's error.
        outcome.error = v.refusesSet() ? v.describe() : outcome.read.errorText();
        return outcome;
    }
    juce::String fillError;
    if (! fill(project, outcome.read, outcome.warnings, fillError))
    {
        // Rows may already have been added before a failure, so the project is reset to keep the
        // "left empty" rule.
        project.reset();
        outcome.error = v.refusesSet() ? v.describe() : fillError;
        return outcome;
    }
    // The summary is built before the refusal check, so a set refused by a checksum list still has
    // its rows and summary.
    outcome.summary = DDPSetSummary::of(outcome.read, project.originalCDText);
    if (v.refusesSet())
    {
        outcome.error = v.describe();
        return outcome;
    }
    // The no-list sentence and the unlisted-files sentence are never both added.
    if (v.outcome == DDPSetVerifier::Outcome::noList)
        outcome.warnings.add(DDPSetVerifier::noListText);
    else if (! v.unlistedFiles().isEmpty())
        outcome.warnings.add("No checksum list covers " + v.unlistedFiles().joinIntoString(", ") + ".");
    outcome.ok = true;
    return outcome;
}

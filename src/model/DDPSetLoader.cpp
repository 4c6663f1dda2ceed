#include "DDPSetLoader.h"

#include <sys/stat.h>

#include "CDItem.h"
#include "CDTextCodec.h"

bool DDPSetLoader::fill(CDItem& project, const DDPReader::Result& read, juce::StringArray& warnings,
                        juce::String& error)
{
    juce::MemoryBlock cdText;
    if (read.cdTextFile != juce::File())
    {
        const auto& f = read.cdTextFile;
        struct stat st {};
        if (::stat(f.getFullPathName().toRawUTF8(), &st) != 0 || ! S_ISREG(st.st_mode))
        {
            error = "The CD-TEXT file " + f.getFileName() + " cannot be read.";
            return false;
        }
        if ((juce::int64) st.st_size > maxCDTextBytes)
        {
            error = "The CD-TEXT file " + f.getFileName() + " is " + juce::String((juce::int64) st.st_size)
                  + " bytes long, more than the 8 blocks of 256 packs a disc holds.";
            return false;
        }
        if (! f.loadFileAsData(cdText))
        {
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
    if (read.hasDataSession)
    {
        project.leadOutItem->length = read.leadOutLength;
        project.dataLeadInItem->length = read.dataLeadInLength;
    }
    if (cdText.getSize() > 0)
    {
        const auto* bytes = static_cast<const uint8_t*>(cdText.getData());
        const CDTextCodec::Bytes data(bytes, bytes + cdText.getSize());
        juce::String textError;
        juce::StringArray textWarnings;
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
    if (v.outcome == DDPSetVerifier::Outcome::stopped)
    {
        outcome.stopped = true;
        outcome.error = "The verification was stopped.";
        return outcome;
    }
    if (v.refusesSet())
    {
        outcome.error = v.describe();
        return outcome;
    }
    if (! outcome.read.ok)
    {
        outcome.error = outcome.read.errorText();
        return outcome;
    }
    if (v.outcome == DDPSetVerifier::Outcome::noList)
        outcome.warnings.add(DDPSetVerifier::noListText);
    else if (! v.unlistedFiles().isEmpty())
        outcome.warnings.add("No checksum list covers " + v.unlistedFiles().joinIntoString(", ") + ".");

    if (! fill(project, outcome.read, outcome.warnings, outcome.error))
    {
        project.reset();
        return outcome;
    }
    outcome.summary = DDPSetSummary::of(outcome.read, project.originalCDText);
    outcome.ok = true;
    return outcome;
}

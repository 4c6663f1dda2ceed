#include "CDTextFile.h"

#include "CDItem.h"
#include "CDTextCodec.h"
#include "NewFile.h"
#include "TextRules.h"
#include "base/Prompter.h"

uint16_t CDTextFile::packCRC(const uint8_t* pack)
{
    return CDTextCodec::packCRC(pack);
}

std::vector<uint8_t> CDTextFile::buildPacks(const CDItem& cd)
{
    return CDTextCodec::projectPacks(cd);
}

int CDTextFile::countPacks(const CDItem& cd)
{
    return (int) (buildPacks(cd).size() / packSize);
}

bool CDTextFile::write(const CDItem& cd, const juce::File& file, juce::String& error)
{
    if (cd.items.isEmpty())
    {
        error = "The project has no tracks.";
        return false;
    }
    auto packs = buildPacks(cd);
    const int count = (int) (packs.size() / packSize);
    if (count > maxPacks)
    {
        error = TextRules::tooManyPacksMessage(count);
        return false;
    }
    packs.push_back(0);

    // Written beside the target (made anew, never through a link) and moved
    // over it only when complete.
    juce::TemporaryFile temp(file);
    {
        NewFile out(temp.getFile());
        if (! out.openedOk() || ! out.write(packs.data(), packs.size()))
        {
            error = "Cannot write " + file.getFullPathName() + ".";
            return false;
        }
        if (! out.close())
        {
            error = "Cannot write " + file.getFullPathName() + ": " + out.getError();
            return false;
        }
    }
    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "Cannot write " + file.getFullPathName() + ".";
        return false;
    }
    return true;
}

bool CDTextFile::read(CDItem& cd, const juce::File& file, Prompter& prompter)
{
    if (! file.existsAsFile())
    {
        prompter.error("File not found: " + file.getFileName() + ".");
        return false;
    }

    // A disc holds 8 blocks of at most 256 packs; anything much larger is not
    // a CD-TEXT file.
    constexpr juce::int64 largest = 8 * maxPacks * packSize + 1;
    std::vector<uint8_t> data;
    {
        juce::FileInputStream in(file);
        if (in.failedToOpen())
        {
            prompter.error("Cannot read the CD-Text file " + file.getFileName() + ".");
            return false;
        }
        if (in.getTotalLength() > 0 && in.getTotalLength() <= largest)
        {
            data.resize((size_t) in.getTotalLength());
            if (in.read(data.data(), (int) data.size()) != (int) data.size())
            {
                prompter.error("Cannot read the CD-Text file " + file.getFileName() + ".");
                return false;
            }
        }
        else if (in.getTotalLength() > largest)
        {
            data.resize(1);
            in.read(data.data(), 1);
            if (data[0] == 0x80)
            {
                prompter.error(file.getFileName() + " is too large for a CD-Text file.");
                return false;
            }
        }
    }

    juce::String error;
    juce::StringArray warnings;
    if (! CDTextCodec::readProject(cd, data, error, warnings))
    {
        prompter.error(error);
        return false;
    }
    if (! warnings.isEmpty())
        prompter.warning(warnings.joinIntoString("\n\n"));
    return true;
}

/*
 * Adds file handling around the CD-TEXT codec. write builds the packs, checks their count, appends
 * the closing zero byte and replaces the target through a temporary file. read loads a bounded
 * regular file and turns each load failure into a Prompter error. It then hands the bytes to the
 * codec, which fills the project and may return warnings. packCRC, buildPacks and countPacks only
 * forward to the codec.
 */
#include "CDTextFile.h"

#include "CDItem.h"
#include "CDTextCodec.h"
#include "DDPSetFolder.h"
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
    // Builds every pack just to count them, for example 54 bytes of 18-byte packs gives 3.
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
    // Checked before anything is written, so a project that needs too many packs leaves an
    // existing file as it was.
    if (count > maxPacks)
    {
        error = TextRules::tooManyPacksMessage(count);
        return false;
    }
    // Appended after the count, so the closing byte is never taken as part of a pack.
    packs.push_back(0);

    // Written beside the target (made anew, never through a link) and moved
    // over it only when complete.
    juce::TemporaryFile temp(file);
    {
        // The inner scope destroys the writer before the temporary replaces the target. On any
        // early return, the TemporaryFile's destructor removes the partial file.
        NewFile out(temp.getFile());
        if (! out.openedOk() || ! out.write(packs.data(), packs.size()))
        {
            error = "Cannot write " + file.getFullPathName() + ".";
            return false;
        }
        // Checked separately because buffered data can still fail when flushed. The writer's own
        // error text is added to the message.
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
    // a CD-TEXT file. Only a regular file is read (a FIFO would wait for ever).
    juce::MemoryBlock bytes;
    std::vector<uint8_t> data;
    switch (DDPSetFolder::readWhole(file, CDTextCodec::maxFileBytes, bytes))
    {
        case DDPSetFolder::Status::ok:
            data.assign(static_cast<const uint8_t*>(bytes.getData()),
                        static_cast<const uint8_t*>(bytes.getData()) + bytes.getSize());
            break;
        case DDPSetFolder::Status::tooLarge:
        {
            // An oversized file that starts with 0x80, the title field's pack type, looks like
            // CD-TEXT and gets a size message. Any other oversized file continues with empty data,
            // and the codec's own error says it is not CD-TEXT.
            uint8_t first = 0;
            if (DDPSetFolder::readAt(file, 0, &first, 1) && first == 0x80)
            {
                prompter.error(file.getFileName() + " is too large for a CD-Text file.");
                return false;
            }
            break;   // not CD-TEXT at all: the codec says so
        }
        case DDPSetFolder::Status::notRegular:
            prompter.error(TextRules::escapeControlCharacters(file.getFileName())
                           + " is not a regular file (a FIFO, a device or a socket), so it is not read as a CD-Text file.");
            return false;
        case DDPSetFolder::Status::missing:
        case DDPSetFolder::Status::unreadable:
            prompter.error("Cannot read the CD-Text file " + file.getFileName() + ".");
            return false;
    }

    juce::String error;
    juce::StringArray warnings;
    // Warnings do not make the read fail. They are joined into one box after the project has been
    // filled.
    if (! CDTextCodec::readProject(cd, data, error, warnings))
    {
        prompter.error(error);
        return false;
    }
    if (! warnings.isEmpty())
        prompter.warning(warnings.joinIntoString("\n\n"));
    return true;
}

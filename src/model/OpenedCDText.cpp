/*
 * Keeps an opened set's CD-TEXT stream with a snapshot of the project's lead-in items and language
 * taken at open. matches recomputes the items and compares them with the snapshot, so an edit and
 * its undo switch whether streamFor returns the stream. UPC/ISRC items count only when the stream
 * itself held such packs. dropMessage uses the same test to build the warning listing the stream's
 * blocks.
 */
#include "OpenedCDText.h"

#include "CDItem.h"
#include "DDPSetSummary.h"

namespace
{
// Whether any pack of the stream is a UPC/ISRC pack. A stream may start
// with a 4-byte length header, as .cdt files do.
bool holdsCodes(const juce::MemoryBlock& stream)
{
    const auto* bytes = static_cast<const uint8_t*>(stream.getData());
    const size_t size = stream.getSize();
    // A size that is four more than a multiple of the pack size is taken as a header plus packs,
    // and the header is skipped. A trailing partial pack is never examined.
    const size_t start = size % CDTextCodec::packSize == 4 ? 4 : 0;
    for (size_t p = start; p + CDTextCodec::packSize <= size; p += CDTextCodec::packSize)
        if (bytes[p] == CDTextCodec::upcIsrcType)
            return true;
    return false;
}
}

CDTextCodec::Items OpenedCDText::itemsOf(const CDItem& project, bool codes)
{
    auto all = CDTextCodec::leadInItems(project);
    if (! codes)
        for (auto it = all.begin(); it != all.end();)
            it = it->first.first == CDTextCodec::upcIsrcType ? all.erase(it) : std::next(it);
    return all;
}

void OpenedCDText::open(const juce::MemoryBlock& s, const CDItem& project)
{
    stream = s;
    withCodes = holdsCodes(stream);
    items = itemsOf(project, withCodes);
    language = project.language;
}

void OpenedCDText::forget()
{
    stream.reset();
    items.clear();
    withCodes = false;
    language = 0;
}

bool OpenedCDText::matches(const CDItem& project) const
{
    // An empty stream never matches, so streamFor then returns an empty block.
    return ! isEmpty() && project.language == language && itemsOf(project, withCodes) == items;
}

juce::MemoryBlock OpenedCDText::streamFor(const CDItem& project) const
{
    return matches(project) ? stream : juce::MemoryBlock();
}

juce::StringArray OpenedCDText::describeBlocks(const juce::MemoryBlock& s)
{
    juce::StringArray names;
    for (const auto& block : DDPSetSummary::readTextBlocks(s))
        names.add(block.describe());
    return names;
}

juce::String OpenedCDText::dropMessage(const CDItem& project) const
{
    if (isEmpty() || matches(project))
        return {};
    auto blocks = describeBlocks(stream);
    // A stream whose blocks can't be listed is named as a whole.
    if (blocks.isEmpty())
        blocks.add("its CD-TEXT file");
    return "The CD-TEXT was edited, so the delivered set carries the program's own CD-TEXT (one block, "
           + CDItem::getLanguageText(project.language) + ") in place of the opened set's. "
           "These blocks of the opened set are not delivered:\r\n\r\n"
           + blocks.joinIntoString("\r\n");
}

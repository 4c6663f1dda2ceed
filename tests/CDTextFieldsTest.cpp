// Every CD-TEXT text field of the field table, through every user of the
// table: the codec's file and lead-in packs, the validation, the copy's
// clearing, the track table's cells and their commits. A field added to the
// table is checked here without a new test.
#include <gtest/gtest.h>

#include "app/DiscValidator.h"
#include "editor/CellCommit.h"
#include "editor/CustomGridModel.h"
#include "model/CDItem.h"
#include "model/CDTextCodec.h"
#include "model/CDTextFields.h"
#include "support/MainComponentFixture.h"
#include "support/ProjectRows.h"
#include "support/RecordingPrompter.h"

namespace
{
using ProjectRows::append;
using ProjectRows::threeTracks;

// Converts the codec's UTF-16 strings to juce::String so they compare with project fields;
// juceToU16 goes the other way, and together they carry values through the lead-in stage.
juce::String u16ToJuce(const std::u16string& s)
{
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(s.c_str())));
}

std::u16string juceToU16(const juce::String& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.toUTF16().getAddress()));
}
} // namespace

// Pack types must be unique, within 0x80 to 0x85 and found again by forPackType; fields shown as
// columns must also have unique ids above the ISRC column, a column name and an undo name.
TEST(CDTextFields, TheTableIsConsistent)
{
    juce::Array<int> types, columns;
    for (const auto& f : CDTextFields::all())
    {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(types.contains(f.packType));
        types.add(f.packType);
        EXPECT_GE(f.packType, 0x80);
        EXPECT_LE(f.packType, 0x85);
        EXPECT_EQ(CDTextFields::forPackType(f.packType), &f);
        EXPECT_GT(f.maxChars, 0);
        EXPECT_NE(juce::String(f.word), juce::String());
        if (f.columnId > 0)
        {
            EXPECT_FALSE(columns.contains(f.columnId));
            columns.add(f.columnId);
            EXPECT_EQ(CDTextFields::forColumn(f.columnId), &f);
            EXPECT_GT(f.columnId, CustomGridModel::isrcColumn);
            EXPECT_NE(juce::String(f.columnName), juce::String());
            EXPECT_NE(juce::String(f.undoName), juce::String());
        }
    }
    // Title and performer columns map onto their IndexItem members, while the ISRC column and id 0
    // belong to no text field.
    EXPECT_EQ(CDTextFields::forColumn(CustomGridModel::titleColumn)->row, &IndexItem::title);
    EXPECT_EQ(CDTextFields::forColumn(CustomGridModel::performerColumn)->row, &IndexItem::performer);
    EXPECT_EQ(CDTextFields::forColumn(CustomGridModel::isrcColumn), nullptr);
    EXPECT_EQ(CDTextFields::forColumn(0), nullptr);
}

TEST(CDTextFields, EachFieldGoesThroughTheFileAndTheLeadInAndBack)
{
    for (const auto& f : CDTextFields::all())
    {
        SCOPED_TRACE(f.name);
        CDItem cd;
        threeTracks(cd);
        EXPECT_FALSE(CDTextCodec::hasCDText(cd));
        // Text on a single track already makes hasCDText true; the disc value adds 0xE9 so a
        // character above ASCII goes through too.
        f.set(*cd.items[2], "Track two " + juce::String(f.name));
        EXPECT_TRUE(CDTextCodec::hasCDText(cd));
        f.set(cd, "Disc " + juce::String(f.name) + " " + juce::String::charToString(0xE9));

        // The file: the field's packs, read back into a project of the same rows.
        const auto packs = CDTextCodec::projectPacks(cd);
        int ofType = 0;
        // Each pack is packSize bytes with its type first, so counting first bytes gives how many
        // packs this field produced.
        for (size_t at = 0; at < packs.size(); at += CDTextCodec::packSize)
            ofType += packs[at] == f.packType ? 1 : 0;
        EXPECT_GT(ofType, 0);
        auto bytes = packs;
        // A zero byte is appended, matching the closing byte a written CD-TEXT file ends with.
        bytes.push_back(0);
        CDItem back;
        threeTracks(back);
        juce::String error;
        juce::StringArray warnings;
        ASSERT_TRUE(CDTextCodec::readProject(back, bytes, error, warnings)) << error;
        EXPECT_TRUE(warnings.isEmpty()) << warnings.joinIntoString("|");
        EXPECT_EQ(f.get(back), f.get(cd));
        for (int i = 0; i < cd.items.size(); ++i)
            EXPECT_EQ(f.get(*back.items[i]), f.get(*cd.items[i])) << i;

        // The lead-in: the same strings by pack type and track.
        CDTextCodec::Items items;
        // The lead-in path skips the project: its input is UTF-16 text keyed by pack type and
        // track number, track 0 being the disc.
        items[{ f.packType, 0 }] = juceToU16(f.get(cd));
        items[{ f.packType, 2 }] = juceToU16(f.get(*cd.items[2]));
        std::vector<uint8_t> leadIn;
        std::string why;
        ASSERT_TRUE(CDTextCodec::leadInPacks(items, 1, 9, 3, leadIn, why)) << why;
        const auto blocks = CDTextCodec::decodeLeadIn(leadIn.data(), leadIn.size());
        const auto* block = CDTextCodec::chooseLeadInBlock(blocks);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->texts.count(f.packType), 1u);
        const auto& texts = block->texts.at(f.packType);
        EXPECT_EQ(u16ToJuce(texts.at(0)), f.get(cd));
        EXPECT_EQ(u16ToJuce(texts.at(2)), f.get(*cd.items[2]));
        // Track 1 was given no text, so the decoded block holds no entry for it at all.
        EXPECT_EQ(texts.count(1), 0u);

        // The copy's clearing empties the field again.
        CDTextFields::clearRow(*cd.items[2]);
        CDTextFields::clearDisc(cd);
        EXPECT_FALSE(CDTextCodec::hasCDText(cd));
    }
}

TEST(CDTextFields, TheValidationChecksEachField)
{
    struct Case
    {
        const char* what;
        std::function<void(const CDTextFields::Field&, CDItem&)> setup;
        juce::String message;
        bool question;
    };
    // One character past the 160-character limit the messages name.
    const juce::String tooLong = juce::String::repeatedString("a", 161);
    // Each case makes one fault; text on items[1], the row before track 2's index 1, is the only
    // case raised as a question rather than an error.
    const Case cases[] = {
        { "disc too long", [&](auto& f, CDItem& cd) { f.set(cd, tooLong); },
          "Disc has more than 160 characters in a CD text field.", false },
        { "disc not Latin-1", [](auto& f, CDItem& cd) { f.set(cd, juce::String::charToString(0x2019)); },
          "Disc has non ISO 8859-1 character(s) in CD text.", false },
        { "track too long", [&](auto& f, CDItem& cd) { f.set(*cd.items[2], tooLong); },
          "Track 2 has more than 160 characters in a CD text field.", false },
        { "track not Latin-1", [](auto& f, CDItem& cd) { f.set(*cd.items[3], juce::String::charToString(0x80)); },
          "Track 3 has non ISO 8859-1 character(s) in CD text.", false },
        { "text on the pause", [](auto& f, CDItem& cd) { f.set(*cd.items[1], "x"); },
          "Track 2 has CD Text data on an index point other than 1!\n\nIgnore?", true },
    };
    for (const auto& f : CDTextFields::all())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(f.name) + ": " + c.what);
            CDItem cd;
            threeTracks(cd);
            // Language 0 matches the second loop, where text alone makes check() set 9 and return
            // 1; each case here makes check() return 0 after exactly one box.
            cd.language = 0;
            c.setup(f, cd);
            RecordingPrompter prompter;
            prompter.answer(c.question ? 1 : 0);   // "No" to a question, "OK" to an error
            EXPECT_EQ(DiscValidator(cd).check(), 0);
            ASSERT_EQ(prompter.shown.size(), 1u) << prompter.messages().joinIntoString("|");
            EXPECT_EQ(prompter.shown[0].message, c.message);
        }

    // A text field alone gives the project a language.
    for (const auto& f : CDTextFields::all())
    {
        CDItem cd;
        threeTracks(cd);
        cd.language = 0;
        f.set(*cd.items[3], "x");
        RecordingPrompter prompter;
        EXPECT_EQ(DiscValidator(cd).check(), 1) << f.name;
        EXPECT_EQ(cd.language, 9) << f.name;
    }
}

using CDTextFieldsInTable = MainComponentFixture;

TEST_F(CDTextFieldsInTable, EachColumnShowsAndCommitsItsField)
{
    ASSERT_TRUE(import({ tone("a.wav"), tone("b.wav") }));
    prompter.clear();
    auto& model = *main->gridModel;
    auto& header = model.getHeader();
    // CellCommit applies typed text through the main component's undo manager, so each commit can
    // be undone.
    CellCommit commit(cd(), main->getUndoManager(), main.get());
    for (const auto& f : CDTextFields::all())
    {
        if (f.columnId == 0)
            continue;
        SCOPED_TRACE(f.name);
        EXPECT_EQ(header.getColumnName(f.columnId), f.columnName);

        // The pregap row takes no text; an index-1 row does.
        EXPECT_FALSE(CustomGridModel::describeCell(cd(), 0, f.columnId).editable);
        // The pregap row's cell shows the field's empty tooltip instead of text.
        EXPECT_EQ(CustomGridModel::describeCell(cd(), 0, f.columnId).tooltipText, f.emptyTooltip);
        const int row = 3;   // track 2's index-1 row
        ASSERT_EQ(cd().getItem(row)->index, 1);
        EXPECT_TRUE(CustomGridModel::describeCell(cd(), row, f.columnId).editable);

        // A commit stores the text, the cell shows it, the undo step carries the field's own name,
        // and undoing restores the empty value.
        ASSERT_TRUE(commit.commit(row, f.columnId, "Typed " + juce::String(f.name)));
        EXPECT_EQ(f.get(*cd().getItem(row)), "Typed " + juce::String(f.name));
        EXPECT_EQ(CustomGridModel::describeCell(cd(), row, f.columnId).text, "Typed " + juce::String(f.name));
        EXPECT_EQ(main->getUndoManager().getUndoDescription(), f.undoName);
        main->getUndoManager().undo();
        EXPECT_EQ(f.get(*cd().getItem(row)), "");

        // acknowledge() answers the one box a too-long entry raises; the refused commit returns
        // false and leaves the row unchanged.
        prompter.acknowledge();
        EXPECT_FALSE(commit.commit(row, f.columnId, juce::String::repeatedString("b", f.maxChars + 1)));
        EXPECT_EQ(f.get(*cd().getItem(row)), "");
        prompter.clear();
    }
}

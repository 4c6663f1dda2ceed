#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "lookandfeel/KorvaneLookAndFeel.h"
#include "lookandfeel/ListFocusOutline.h"
#include "support/MessagePump.h"
#include "support/TestEnvironment.h"
#include "support/WindowFocus.h"

namespace
{
// Rows of plain text; with a row given, that row is a text field.
struct TextRows : juce::ListBoxModel
{
    int editorRow = -1;

    int getNumRows() override { return 12; }

    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (selected)
            g.fillAll(juce::Colours::lightblue);
        g.setColour(juce::Colours::black);
        g.drawText("Row " + juce::String(row), 4, 0, width - 8, height, juce::Justification::centredLeft);
    }

    juce::Component* refreshComponentForRow(int row, bool, juce::Component* existing) override
    {
        if (row != editorRow)
        {
            delete existing;
            return nullptr;
        }
        if (existing == nullptr)
            existing = new juce::TextEditor("cell");
        return existing;
    }
};

// Records where the framework last told the focus went.
struct FocusSeen : juce::FocusChangeListener
{
    juce::Component::SafePointer<juce::Component> last;

    FocusSeen() { juce::Desktop::getInstance().addFocusChangeListener(this); }
    ~FocusSeen() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }
    void globalFocusChanged(juce::Component* focused) override
    {
        last = focused;
    }
};

// A window as the program shows one: its look-and-feel, the lists' focus
// outline installed, a text field, a plain list, a list with a text field
// in its second row and the framework's list of files over a folder.
struct ListFocusOutlineInWindow : ::testing::Test
{
    ListFocusOutline listFocusOutline;
    FocusSeen seen;
    juce::TimeSliceThread scanner { "scanner" };
    juce::WildcardFileFilter filter { "*.wav", "*", "audio" };
    juce::DirectoryContentsList contents { &filter, scanner };
    TextRows plainRows, editorRows;
    juce::Component window;
    juce::TextEditor field;
    juce::ListBox plainList { "plain", &plainRows };
    juce::ListBox editorList { "with a text field", &editorRows };
    std::unique_ptr<juce::FileListComponent> fileList;
    const juce::Colour focusColour = juce::Colours::steelblue;

    void SetUp() override
    {
        const auto folder = TestEnvironment::freshFolder("list-focus");
        for (auto name : { "01 One.wav", "02 Two.wav", "03 Three.wav" })
            ASSERT_TRUE(folder.getChildFile(name).replaceWithText("not audio, only a name"));
        scanner.startThread();
        contents.setDirectory(folder, true, true);
        fileList = std::make_unique<juce::FileListComponent>(contents);
        editorRows.editorRow = 1;

        window.setLookAndFeel(KorvaneLookAndFeel::getInstance());
        ASSERT_EQ(window.findColour(juce::TextEditor::focusedOutlineColourId), focusColour);
        window.setSize(700, 300);
        field.setBounds(10, 10, 200, 24);
        plainList.setBounds(10, 60, 200, 200);
        editorList.setBounds(250, 60, 200, 200);
        fileList->setBounds(490, 60, 200, 200);
        for (juce::Component* c : { (juce::Component*) &field, (juce::Component*) &plainList,
                                    (juce::Component*) &editorList, (juce::Component*) fileList.get() })
            window.addAndMakeVisible(c);

        ASSERT_TRUE(WindowFocus::show(window));
        ASSERT_TRUE(MessagePump::until([&] { return ! contents.isStillLoading() && contents.getNumFiles() == 3; }));
        focus(field);
    }

    void TearDown() override
    {
        window.removeFromDesktop();
        window.removeAllChildren();
        window.setLookAndFeel(nullptr);
        fileList.reset();
        contents.clear();
        scanner.stopThread(2000);
    }

    // Gives the component the focus (again when the window manager's late
    // focus change takes it away) and waits until the framework has told its
    // focus listeners (and laid out the outline, which it does next).
    void focus(juce::Component& c)
    {
        ASSERT_TRUE(MessagePump::until([&] {
            if (! c.hasKeyboardFocus(false))
                c.grabKeyboardFocus();
            return c.hasKeyboardFocus(false) && seen.last == &c;
        })) << c.getName();
        ASSERT_TRUE(MessagePump::drain());
    }

    // The window as it is drawn, around the component and two pixels more.
    juce::Image pictureAround(juce::Component& c)
    {
        return window.createComponentSnapshot(c.getBoundsInParent().expanded(2), true, 1.0f);
    }

    // How many of the middles of the component's four edges show the focus
    // colour, inside the component (two pixels deep).
    int outlinedEdges(juce::Component& c)
    {
        const auto image = pictureAround(c);
        const int w = c.getWidth(), h = c.getHeight();
        const juce::Point<int> edges[] = { { 2, 2 + h / 2 },     { 3, 2 + h / 2 },     { 1 + w, 2 + h / 2 },
                                           { w, 2 + h / 2 },     { 2 + w / 2, 2 },     { 2 + w / 2, 3 },
                                           { 2 + w / 2, 1 + h }, { 2 + w / 2, h } };
        int count = 0;
        for (const auto& p : edges)
            count += image.getPixelAt(p.x, p.y) == focusColour ? 1 : 0;
        return count / 2;
    }

    // Pixels of the focus colour just outside the component and well inside it.
    int focusPixelsOffTheEdge(juce::Component& c)
    {
        const auto image = pictureAround(c);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const bool outside = x < 2 || y < 2 || x >= image.getWidth() - 2 || y >= image.getHeight() - 2;
                const bool deepInside = x >= 6 && y >= 6 && x < image.getWidth() - 6 && y < image.getHeight() - 6;
                if ((outside || deepInside) && image.getPixelAt(x, y) == focusColour)
                    ++count;
            }
        return count;
    }
};
}

// A list that takes the keyboard focus, however it is reached, is outlined
// in the focus colour over its own edge (nothing around or inside it), the
// mouse still reaches its rows through the outline, and the outline goes
// when the focus leaves for the text field.
TEST_F(ListFocusOutlineInWindow, ListWithTheFocusIsOutlinedUntilTheFocusLeaves)
{
    struct Case
    {
        const char* name;
        juce::ListBox* list;
        bool byTab;  // Tab from the text field, else the list is given the focus
    };
    const Case cases[] = {
        { "plain list", &plainList, false },
        { "plain list, by Tab", &plainList, true },
        { "list with a text field in a row", &editorList, false },
        { "list of files", fileList.get(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& list = *c.list;
        focus(field);
        ASSERT_TRUE(MessagePump::until([&] { return outlinedEdges(list) == 0; }));

        if (c.byTab)
        {
            window.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey));
            ASSERT_TRUE(MessagePump::until([&] { return seen.last == &list; }));
        }
        else
        {
            focus(list);
        }
        ASSERT_TRUE(list.hasKeyboardFocus(false));
        EXPECT_TRUE(MessagePump::until([&] { return outlinedEdges(list) == 4; }));
        EXPECT_EQ(focusPixelsOffTheEdge(list), 0);
        for (auto* other : { &plainList, &editorList, (juce::ListBox*) fileList.get() })
            if (other != &list)
                EXPECT_EQ(outlinedEdges(*other), 0);

        const auto edge = list.getBoundsInParent().getTopLeft() + juce::Point<int>(1, list.getHeight() / 2);
        auto* underMouse = window.getComponentAt(edge);
        EXPECT_TRUE(underMouse == &list || list.isParentOf(underMouse));

        focus(field);
        EXPECT_TRUE(MessagePump::until([&] { return outlinedEdges(list) == 0; }));
    }
}

// The text field in a row of a list draws its own outline: while it holds
// the focus, the list round it has none.
TEST_F(ListFocusOutlineInWindow, TextFieldInAListRowLeavesTheListUnoutlined)
{
    focus(editorList);
    ASSERT_TRUE(MessagePump::until([&] { return outlinedEdges(editorList) == 4; }));

    auto* cell = dynamic_cast<juce::TextEditor*>(editorList.getComponentForRowNumber(1));
    ASSERT_NE(cell, nullptr);
    focus(*cell);
    EXPECT_TRUE(MessagePump::until([&] { return outlinedEdges(editorList) == 0; }));
    EXPECT_TRUE(cell->hasKeyboardFocus(false));
}

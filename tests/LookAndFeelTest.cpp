/*
 * Checks the shared look-and-feel and the two information panels. Look-and-feel tests read its
 * colour table and fonts directly, or paint single widgets into off-screen images and sample
 * chosen pixels, so results depend on exact drawing coordinates. Panel tests build the start-up
 * and About panels without a window, find their children by type in child order, and compare
 * texts, bounds and link targets. Link clicks go through a replaceable launcher handler and, when
 * no browser can start, through the recording prompter. Tests that redirect the handler or the
 * PATH variable put them back before they end.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "lookandfeel/AboutDialog.h"
#include "lookandfeel/HyperlinkImage.h"
#include "lookandfeel/KorvaneLookAndFeel.h"
#include "lookandfeel/SplashDialog.h"
#include "lookandfeel/WebPageLauncher.h"
#include "support/RecordingPrompter.h"

using juce::Colour;

namespace
{
// Every test reaches the look-and-feel through here, so a missing instance is reported as a
// failure in the test that asked for it.
KorvaneLookAndFeel& lf()
{
    auto* instance = KorvaneLookAndFeel::getInstance();
    EXPECT_NE(instance, nullptr);
    return *instance;
}

// Paints with the look-and-feel into a transparent image of the given size.
template <typename Paint>
juce::Image render(int w, int h, Paint paint)
{
    // The image starts cleared (last argument true), so any pixel the paint leaves alone has alpha
    // 0; several tests use that to tell drawn pixels from untouched ones.
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    paint(g);
    return image;
}

// Returns only direct children that cast to T, in the parent's child order; tests index into the
// result by that order, e.g. the About panel's last label is its licence line.
template <typename T>
std::vector<T*> childrenOf(juce::Component& c)
{
    std::vector<T*> found;
    for (auto* child : c.getChildren())
        if (auto* t = dynamic_cast<T*>(child))
            found.push_back(t);
    return found;
}
}

// Components and tests all compare against one shared look-and-feel, so repeated calls must hand
// back the same object.
TEST(KorvaneLookAndFeel, OneInstance)
{
    EXPECT_EQ(KorvaneLookAndFeel::getInstance(), KorvaneLookAndFeel::getInstance());
}

TEST(KorvaneLookAndFeel, ColourTable)
{
    using namespace juce;
    // Each pair is a colour id and its expected value written as 0xAARRGGBB; several entries have
    // an alpha below FF, so the comparison also checks transparency.
    const std::pair<int, juce::uint32> table[] = {
        { PopupMenu::textColourId, 0xFF000000 },           { PopupMenu::backgroundColourId, 0xFFFFFFFF },
        { PopupMenu::highlightedTextColourId, 0xFFFFFFFF }, { PopupMenu::highlightedBackgroundColourId, 0xFF3875D7 },
        { ToggleButton::textColourId, 0xFF3C3C3C },        { TextButton::textColourOnId, 0xFFFFFFFF },
        { TextButton::textColourOffId, 0xB2FFFFFF },       { TextButton::buttonColourId, 0xFF285399 },
        { TextButton::buttonOnColourId, 0xFF5F90DF },      { TextEditor::textColourId, 0xFF545454 },
        { TextEditor::outlineColourId, 0xFFA0A0A0 },       { TextEditor::shadowColourId, 0xB2FFFFFF },
        { TextEditor::backgroundColourId, 0xFFFFFFFF },    { TextEditor::focusedOutlineColourId, 0xFF4682B4 },
        { TextEditor::highlightedTextColourId, 0xFFFFFFFF }, { TextEditor::highlightColourId, 0xFF3875D7 },
        { AlertWindow::backgroundColourId, 0xFFEDEDED },   { AlertWindow::textColourId, 0xFF000000 },
        { AlertWindow::outlineColourId, 0xFF666666 },      { Slider::thumbColourId, 0xFF285399 },
        { Slider::trackColourId, 0x7FFFFFFF },             { Slider::textBoxOutlineColourId, 0xB2808080 },
        { Slider::rotarySliderFillColourId, 0xFFFFFFFF },  { ProgressBar::backgroundColourId, 0xFFFFFFFF },
        { ProgressBar::foregroundColourId, 0xFFAAAAEE },   { ComboBox::textColourId, 0xFF545454 },
        { ComboBox::backgroundColourId, 0xFFFFFFFF },      { ComboBox::arrowColourId, 0xFF285399 },
        { Label::textColourId, 0xFF3C3C3C },               { Label::backgroundColourId, 0x00000000 },
        { ListBox::backgroundColourId, 0xFFD4D4FF },       { ListBox::outlineColourId, 0xB2808080 },
        { ListBox::textColourId, 0xFF000000 },
    };
    // On a mismatch the id is printed in hex, which names the colour id that differs.
    for (const auto& [id, argb] : table)
        EXPECT_EQ(lf().findColour(id).getARGB(), argb) << std::hex << id;
}

TEST(KorvaneLookAndFeel, FontsAndEmbeddedFaces)
{
    auto& l = lf();
    // The label asks for a 12-point bold font; the look-and-feel answers with the embedded face at
    // height 18 but keeps the bold flag, so face and size come from the look-and-feel and style
    // from the label.
    juce::Label label;
    label.setFont(juce::Font(12.0f, juce::Font::bold));
    const juce::Font labelFont = l.getLabelFont(label);
    EXPECT_EQ(labelFont.getTypefaceName(), "Source Sans Pro");
    EXPECT_FLOAT_EQ(labelFont.getHeight(), 18.0f);
    EXPECT_TRUE(labelFont.isBold());

    // Each style combination must map to the embedded face whose style name matches it.
    struct Case { int style; const char* face; };
    for (auto [style, face] : { Case { juce::Font::plain, "Regular" }, Case { juce::Font::bold, "Bold" },
                                Case { juce::Font::italic, "Italic" },
                                Case { juce::Font::bold | juce::Font::italic, "Bold Italic" } })
    {
        auto typeface = l.getTypefaceForFont(juce::Font("Source Sans Pro", 18.0f, style));
        ASSERT_NE(typeface, nullptr);
        EXPECT_EQ(typeface->getName(), "Source Sans Pro");
        EXPECT_EQ(typeface->getStyle(), face);
    }
    // The label font from above resolves to the embedded bold face, not to a framework lookup.
    EXPECT_EQ(l.getTypefaceForFont(labelFont)->getStyle(), "Bold");

    // Other names and the default font go through the framework's lookup.
    for (const juce::Font& other : { juce::Font("DejaVu Sans", 18.0f, juce::Font::bold), juce::Font(15.0f) })
    {
        auto typeface = l.getTypefaceForFont(other);
        // The values 0 to 3 are the plain, bold, italic and bold-italic flag combinations; no
        // other font may resolve to any of the embedded faces.
        for (int style : { 0, 1, 2, 3 })
            EXPECT_NE(typeface, l.getTypefaceForFont(juce::Font("Source Sans Pro", 18.0f, style)));
    }

    // The combo box font depends on the box height: 14 for a 20-pixel box and 8.5 for a 10-pixel
    // one.
    juce::ComboBox box;
    box.setSize(100, 20);
    EXPECT_FLOAT_EQ(l.getComboBoxFont(box).getHeight(), 14.0f);
    box.setSize(100, 10);
    EXPECT_FLOAT_EQ(l.getComboBoxFont(box).getHeight(), 8.5f);

    // Popup menus keep a framework face at height 15, while alert messages use the embedded face.
    EXPECT_NE(l.getPopupMenuFont().getTypefaceName(), "Source Sans Pro");
    EXPECT_FLOAT_EQ(l.getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_EQ(l.getAlertWindowMessageFont().getTypefaceName(), "Source Sans Pro");
    EXPECT_FLOAT_EQ(l.getAlertWindowMessageFont().getHeight(), 18.0f);
    EXPECT_FLOAT_EQ(l.getAlertWindowFont().getHeight(), 16.0f);
}

TEST(KorvaneLookAndFeel, ButtonStateColour)
{
    // With both flags false the colour passes unchanged; with both true its saturation is
    // multiplied by 0.9, with only the first true by 1.3.
    const Colour c(0xFF3875D7);
    EXPECT_EQ(KorvaneLookAndFeel::adjustColourForButtonState(c, false, false), c);
    EXPECT_EQ(KorvaneLookAndFeel::adjustColourForButtonState(c, true, true), c.withMultipliedSaturation(0.9f));
    EXPECT_EQ(KorvaneLookAndFeel::adjustColourForButtonState(c, true, false), c.withMultipliedSaturation(1.3f));
}

TEST(KorvaneLookAndFeel, GreenButtonsAreFlatOthersGetTheGradientAndPressedLooksPressedIn)
{
    // Sized to match the 100 by 30 render, so the background fills the whole image and edge pixels
    // land at known places.
    juce::TextButton button("b");
    button.setSize(100, 30);
    auto background = [&](Colour colour, bool down) {
        return render(100, 30, [&](juce::Graphics& g) { lf().drawButtonBackground(g, button, colour, false, down); });
    };

    // A flat fill gives the same pixel at the top and bottom of the middle column; only the exact
    // value here is flat, since a colour one step away in its last byte gets the gradient.
    const auto green = background(Colour(0xFF00863E), false);
    EXPECT_EQ(green.getPixelAt(50, 5), green.getPixelAt(50, 25));
    const auto nearlyGreen = background(Colour(0xFF00863F), false);
    EXPECT_NE(nearlyGreen.getPixelAt(50, 5), nearlyGreen.getPixelAt(50, 25));

    // Unpressed, the left edge is light grey and the bottom grey; pressed, the left and top edges
    // turn grey and the bottom light grey, so light and shade swap.
    const auto up = background(Colour(0xFF285399), false);
    const auto down = background(Colour(0xFF285399), true);
    EXPECT_EQ(up.getPixelAt(0, 15), juce::Colours::lightgrey);
    EXPECT_EQ(up.getPixelAt(50, 29), juce::Colours::grey);
    EXPECT_EQ(down.getPixelAt(0, 15), juce::Colours::grey);
    EXPECT_EQ(down.getPixelAt(50, 0), juce::Colours::grey);
    EXPECT_EQ(down.getPixelAt(50, 29), juce::Colours::lightgrey);

    // Pressed, the text box starts 2 pixels further up and left and keeps its
    // right and bottom edges, so the centred text moves by one pixel each way.
    button.setButtonText("I");
    auto text = [&](bool down) {
        return render(100, 30, [&](juce::Graphics& g) { lf().drawButtonText(g, button, false, down); });
    };
    // Scans rows top to bottom and each row left to right, returning the first clearly inked pixel
    // (alpha over 100), or (-1, -1) when the image is blank.
    auto firstInk = [](const juce::Image& image) {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getAlpha() > 100)
                    return juce::Point<int>(x, y);
        return juce::Point<int>(-1, -1);
    };
    EXPECT_EQ(firstInk(text(false)) - firstInk(text(true)), juce::Point<int>(1, 1));
}

TEST(KorvaneLookAndFeel, LabelsEmbossUnlessEditableAndUseTheTableColours)
{
    juce::Label label({}, "Title");
    label.setSize(120, 24);
    label.setColour(juce::Label::textColourId, juce::Colours::red);  // ignored: the table's colour draws
    auto paint = [&] { return render(120, 24, [&](juce::Graphics& g) { lf().drawLabel(g, label); }); };
    // Counts pixels exactly equal to the colour; blended edge pixels are not counted.
    auto count = [](const juce::Image& image, Colour colour) {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt(x, y) == colour ? 1 : 0;
        return n;
    };

    // A read-only label shows the extra colour, the table's text colour and no red, and leaves its
    // left edge transparent.
    const auto readOnly = paint();
    EXPECT_GT(count(readOnly, Colour(0xFFF0F0F0)), 0);
    EXPECT_GT(count(readOnly, Colour(0xFF3C3C3C)), 0);
    EXPECT_EQ(count(readOnly, juce::Colours::red), 0);
    EXPECT_EQ(readOnly.getPixelAt(0, 12).getAlpha(), 0);

    // Editable, the extra colour disappears and the left edge shows the same value as the table's
    // text editor outline colour.
    label.setEditable(true);
    const auto editable = paint();
    EXPECT_EQ(count(editable, Colour(0xFFF0F0F0)), 0);
    EXPECT_EQ(editable.getPixelAt(0, 12), Colour(0xFFA0A0A0));
}

TEST(KorvaneLookAndFeel, SortTriangleShowsTheDirection)
{
    // A default header is enough: the drawing call receives the column name, id, size and sort
    // flags as arguments.
    juce::TableHeaderComponent header;
    auto column = [&](int flags) {
        return render(100, 20, [&](juce::Graphics& g) {
            lf().drawTableHeaderColumn(g, header, "Title", 1, 100, 20, false, false, flags);
        });
    };
    // Triangle over x 83.5 to 93.5: backwards wide at the top, forwards at the bottom.
    const auto forwards = column(juce::TableHeaderComponent::sortedForwards);
    const auto backwards = column(juce::TableHeaderComponent::sortedBackwards);
    // Rows 8 and 12 sit above and below the triangle's middle at x 85, so exactly one of them is
    // inked depending on the direction.
    EXPECT_GT(forwards.getPixelAt(85, 12).getAlpha(), 100);
    EXPECT_EQ(forwards.getPixelAt(85, 8).getAlpha(), 0);
    EXPECT_GT(backwards.getPixelAt(85, 8).getAlpha(), 100);
    EXPECT_EQ(backwards.getPixelAt(85, 12).getAlpha(), 0);
    // Without sort flags no triangle is drawn, so its centre stays transparent.
    EXPECT_EQ(column(0).getPixelAt(88, 10).getAlpha(), 0);
}

TEST(KorvaneLookAndFeel, AlertBoxesShowTheirPictureIcon)
{
    struct Case { juce::MessageBoxIconType type; bool icon; };
    for (auto [type, hasIcon] : { Case { juce::MessageBoxIconType::InfoIcon, true },
                                  Case { juce::MessageBoxIconType::QuestionIcon, true },
                                  Case { juce::MessageBoxIconType::WarningIcon, true },
                                  Case { juce::MessageBoxIconType::NoIcon, false } })
    {
        // Each box is built with no associated component and given the look-and-feel before the
        // snapshot.
        juce::AlertWindow box("Title", "A message", type, nullptr);
        box.setLookAndFeel(&lf());
        box.setSize(400, 160);
        const auto image = box.createComponentSnapshot(box.getLocalBounds());
        // This pixel differs from the alert background exactly when an icon is expected, so the
        // no-icon case must leave it plain.
        const Colour centre = image.getPixelAt(40, 45);
        EXPECT_EQ(centre != Colour(0xFFEDEDED), hasIcon) << (int) type;
        // The pixel on the left edge shows the table's alert outline colour.
        EXPECT_EQ(image.getPixelAt(0, 80), Colour(0xFF666666));
        // The look-and-feel is removed before the box goes out of scope.
        box.setLookAndFeel(nullptr);
    }
}

TEST(Panels, SplashLayoutAndLinks)
{
    std::vector<juce::URL> opened;
    // Link opens are recorded instead of starting a browser; the handler is cleared at the end so
    // later tests do not push into this test's destroyed vector.
    WebPageLauncher::setHandler([&](const juce::URL& url) { opened.push_back(url); });

    SplashDialog splash;
    EXPECT_EQ(splash.getWidth(), 487);
    EXPECT_EQ(splash.getHeight(), 338);

    auto labels = childrenOf<juce::Label>(splash);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->getText(),
              "This software is presented to you by Quennick Dorrel Mastering and Zelvo Disc Manufacturing");
    EXPECT_EQ(labels[0]->getBounds(), juce::Rectangle<int>(12, 9, 463, 24));

    auto links = childrenOf<juce::HyperlinkButton>(splash);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->getButtonText(), "Quennick Dorrel Mastering");
    EXPECT_EQ(links[0]->getBounds(), juce::Rectangle<int>(12, 33, 463, 24));

    auto logos = childrenOf<HyperlinkImage>(splash);
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_EQ(logos[0]->getBounds(), juce::Rectangle<int>(93, 69, 300, 200));
    // The text link and the logo open the same address, and the logo's tooltip shows that address.
    EXPECT_EQ(links[0]->getURL(), logos[0]->getURL());
    EXPECT_EQ(logos[0]->getURL().getScheme(), "https");
    EXPECT_TRUE(logos[0]->getURL().toString(false).endsWith("/services/mastering.asp"));
    EXPECT_EQ(logos[0]->getTooltip(), logos[0]->getURL().toString(false));
    EXPECT_EQ(logos[0]->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    auto buttons = childrenOf<juce::TextButton>(splash);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->getButtonText(), "Continue");
    EXPECT_EQ(buttons[0]->getTooltip(), "Continue");
    EXPECT_EQ(buttons[0]->getBounds(), juce::Rectangle<int>(168, 292, 150, 24));

    // Clicking the logo opens the mastering page.
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, logos[0], logos[0], juce::Time::getCurrentTime(), {},
                                 juce::Time::getCurrentTime(), 1, false);
    // Only a mouse-down is delivered, so the logo opens its page on the press, without waiting for
    // a release.
    logos[0]->mouseDown(click);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], logos[0]->getURL());

    // "Continue" hides the hosting window; other buttons are ignored.
    juce::ResizableWindow window("Zelvo Plindor", juce::Colours::white, true);
    // The window shows the splash without owning it; buttonClicked with a button that is not the
    // splash's own must leave the window visible.
    window.setContentNonOwned(&splash, true);
    window.setVisible(true);
    juce::TextButton other;
    splash.buttonClicked(&other);
    EXPECT_TRUE(window.isVisible());
    buttons[0]->triggerClick();
    // triggerClick delivers the click asynchronously, so the message loop runs for 100 ms before
    // the window is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_FALSE(window.isVisible());
    // Detaches the non-owned splash before the window and the splash are destroyed.
    window.clearContentComponent();
    WebPageLauncher::setHandler({});
}

TEST(Panels, AboutLayoutAndYear)
{
    AboutDialog about;
    EXPECT_EQ(about.getWidth(), 680);
    EXPECT_EQ(about.getHeight(), 282);

    juce::StringArray texts;
    for (auto* label : childrenOf<juce::Label>(about))
    {
        texts.add(label->getText());
        // Every label shares one column: x 352, width 316.
        EXPECT_EQ(label->getX(), 352);
        EXPECT_EQ(label->getWidth(), 316);
    }
    const int year = juce::Time::getCurrentTime().getYear();
    const juce::StringArray expected("Zelvo Plindor Version " PLINDOR_VERSION, AboutDialog::copyrightLine(year), "Zelvo Plindor",
                                     "powered by", "Professional Mastering Software", AboutDialog::licenceLine());
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(texts[1].contains(juce::String(year)));
    // The box names the licence the program comes under (LICENSE), whole and
    // inside the panel, below the credit block.
    EXPECT_TRUE(texts[5].contains("GNU General Public License")) << texts[5];
    EXPECT_TRUE(texts[5].contains("version 3")) << texts[5];
    // The licence label is the last label child; it must lie inside the panel and its text, in the
    // label's own font, must fit within the width less twice the left border.
    const auto licence = childrenOf<juce::Label>(about).back();
    EXPECT_EQ(licence->getBounds(), juce::Rectangle<int>(352, 240, 316, 24));
    EXPECT_TRUE(about.getLocalBounds().contains(licence->getBounds()));
    const juce::Font licenceFont = licence->getLookAndFeel().getLabelFont(*licence);
    EXPECT_LE(licenceFont.getStringWidthFloat(licence->getText()), 316.0f - 2 * licence->getBorderSize().getLeft());

    auto links = childrenOf<juce::HyperlinkButton>(about);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->getBounds(), juce::Rectangle<int>(352, 168, 316, 24));
    EXPECT_EQ(links[0]->getButtonText(), AboutDialog::makerName());

    // The logo at (24, 41), the rest white.
    const auto image = about.createComponentSnapshot(about.getLocalBounds());
    // Every seventh pixel of the 300 by 200 logo is compared with the snapshot offset by (24, 41);
    // a single difference fails.
    const auto logo = juce::ImageCache::getFromMemory(BinaryData::logoKorvane_png, BinaryData::logoKorvane_pngSize);
    int differing = 0;
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 300; x += 7)
            differing += image.getPixelAt(24 + x, 41 + y) != logo.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(image.getPixelAt(10, 10), juce::Colours::white);
}

// Every link of the panels, and the logo, goes through the program's own
// launcher: with no browser to start, each click says so in a box.
TEST(Panels, LinksSayWhenNoBrowserCanBeStarted)
{
    // PATH is saved and pointed at a new, empty folder so no browser program can be found; it is
    // put back before the checks below.
    const juce::String path = juce::SystemStats::getEnvironmentVariable("PATH", {});
    const auto empty = juce::File::createTempFile("no-browser");
    ASSERT_TRUE(empty.createDirectory());
    ::setenv("PATH", empty.getFullPathName().toRawUTF8(), 1);

    RecordingPrompter prompts;
    SplashDialog splash;
    // The About panel gets its own address here, so its link's message must name that address
    // rather than the mastering page.
    AboutDialog about { juce::URL("https://www.korvane.example/") };
    auto splashLinks = childrenOf<juce::HyperlinkButton>(splash);
    auto aboutLinks = childrenOf<juce::HyperlinkButton>(about);
    auto logos = childrenOf<HyperlinkImage>(splash);
    ASSERT_EQ(splashLinks.size(), 1u);
    ASSERT_EQ(aboutLinks.size(), 1u);
    ASSERT_EQ(logos.size(), 1u);

    // Three acknowledgements, one per click; the messages are expected in click order: splash
    // link, About link, logo.
    prompts.acknowledge(3);
    splashLinks[0]->triggerClick();
    aboutLinks[0]->triggerClick();
    // The two link clicks arrive asynchronously, so the loop runs before the logo's direct
    // mouse-down.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, logos[0], logos[0], juce::Time::getCurrentTime(), {},
                                 juce::Time::getCurrentTime(), 1, false);
    logos[0]->mouseDown(click);

    ::setenv("PATH", path.toRawUTF8(), 1);
    empty.deleteRecursively();
    // The expected message ends with the page as text including its parameters.
    const auto page = SplashDialog::masteringPage().toString(true);
    const juce::String none = "No web browser could be started for this page:\n";
    EXPECT_EQ(prompts.titles(), juce::StringArray("Error!", "Error!", "Error!"));
    EXPECT_EQ(prompts.messages(), juce::StringArray(none + page, none + "https://www.korvane.example/", none + page));
}

// A tip on the screen goes when a menu opens (it would cover the menu's
// first items), when the start-up panel's "Continue" closes its window and
// when the About box closes: it would stay over what opens next.
TEST(Tooltips, GoBeforeAMenuAndWithTheirWindow)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        { "a menu opens",
          [] {
              // Only preparing a menu window, without showing a menu, must already take the tip
              // away.
              juce::Component menuWindow;
              lf().preparePopupMenuWindow(menuWindow);
          } },
        { "the start-up panel's Continue",
          [] {
              SplashDialog splash;
              juce::ResizableWindow window("Zelvo Plindor", juce::Colours::white, true);
              window.setContentNonOwned(&splash, true);
              window.setVisible(true);
              for (auto* button : childrenOf<juce::TextButton>(splash))
                  button->triggerClick();
              juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
              EXPECT_FALSE(window.isVisible());
              window.clearContentComponent();
          } },
        { "the About box closes", [] { AboutDialog about; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh tooltip window per case, with no parent and a 700 ms delay, shown at once so
        // each case starts with a visible tip on the desktop.
        juce::TooltipWindow tips { nullptr, 700 };
        tips.displayTip({ 200, 200 }, SplashDialog::masteringPage().toString(false));
        ASSERT_TRUE(tips.isVisible());
        ASSERT_TRUE(tips.isOnDesktop());
        c.act();
        EXPECT_FALSE(tips.isVisible());
        EXPECT_FALSE(tips.isOnDesktop());
    }
}

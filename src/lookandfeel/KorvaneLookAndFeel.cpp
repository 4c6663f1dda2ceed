/*
 * Paints the program's controls on top of LookAndFeel_V2. The constructor fills the colour table
 * and loads four embedded typefaces, and the draw and font overrides read those colours back
 * through findColour. Text goes through makeFont, which names the embedded family;
 * getTypefaceForFont then maps bold and italic requests for that family to the matching loaded
 * face and leaves any other font to the base class. getInstance hands out one instance under a
 * lock, and the destructor clears that pointer, so a later call builds a fresh one. Button, label,
 * header and slider painters work in whole pixels from the component's own width and height.
 */
#include "KorvaneLookAndFeel.h"

#include <BinaryData.h>

#include "FocusFrame.h"
#include "FontResource.h"
#include "TooltipHider.h"

using namespace juce;

// Read without the lock on the fast path of getInstance; written only under _singletonLock, by
// getInstance and by the destructor.
KorvaneLookAndFeel* KorvaneLookAndFeel::_singletonInstance = nullptr;
CriticalSection KorvaneLookAndFeel::_singletonLock;
// True only while getInstance is running the constructor, so a call made during construction gets
// null back instead of building a second instance.
bool KorvaneLookAndFeel::_creating = false;

namespace
{
// stepGreen is compared by exact ARGB in drawButtonBackground to choose a flat fill; a background
// that differs from it even slightly gets the gradient.
const Colour blue(0xFF3875D7);
const Colour stepGreen(0xFF00863E);
const Colour menuBarTop(0xFF5D5D5D);
const Colour menuBarBottom(0xFF414141);

// A button that toggles on click is drawn pressed while its toggle state is on, so it stays sunk
// after the mouse is released; any other button follows the live press.
bool isDown(Button& button, bool isButtonDown)
{
    return button.getClickingTogglesState() ? button.getToggleState() : isButtonDown;
}

// Fetches each icon through ImageCache, so repeated paints reuse the decoded image; NoIcon gives
// an invalid Image, which drawAlertBox reads as an icon width of zero.
Image alertIcon(MessageBoxIconType type)
{
    switch (type)
    {
        case MessageBoxIconType::InfoIcon:
            return ImageCache::getFromMemory(BinaryData::iconInformation_png, BinaryData::iconInformation_pngSize);
        case MessageBoxIconType::QuestionIcon:
            return ImageCache::getFromMemory(BinaryData::iconQuestion_png, BinaryData::iconQuestion_pngSize);
        case MessageBoxIconType::WarningIcon:
            return ImageCache::getFromMemory(BinaryData::iconWarning_png, BinaryData::iconWarning_pngSize);
        case MessageBoxIconType::NoIcon:
            break;
    }
    return {};
}
}

// Double-checked: the unlocked read returns an existing instance at once, and otherwise the check
// is repeated under the lock so two threads cannot both construct one.
KorvaneLookAndFeel* KorvaneLookAndFeel::getInstance()
{
    if (auto* existing = _singletonInstance)
        return existing;

    const ScopedLock sl(_singletonLock);
    if (_singletonInstance == nullptr && ! _creating)
    {
        _creating = true;
        // The pointer is set only after the constructor returns; until then a nested call on this
        // thread finds it null with _creating set, and gets null back.
        auto* made = new KorvaneLookAndFeel();
        _creating = false;
        _singletonInstance = made;
    }
    return _singletonInstance;
}

// Colours set here are the defaults a control falls back to when it sets none of its own.
KorvaneLookAndFeel::KorvaneLookAndFeel()
{
    setColour(PopupMenu::textColourId, Colour(0xFF000000));
    setColour(PopupMenu::backgroundColourId, Colours::white);
    setColour(PopupMenu::highlightedTextColourId, Colours::white);
    setColour(PopupMenu::highlightedBackgroundColourId, blue);
    setColour(ToggleButton::textColourId, Colour(0xFF545454).darker(0.4f));
    setColour(TextButton::textColourOnId, Colours::white);
    setColour(TextButton::textColourOffId, Colours::white.withMultipliedAlpha(0.7f));
    setColour(TextButton::buttonColourId, blue.darker(0.4f));
    setColour(TextButton::buttonOnColourId, blue.brighter(0.25f));
    setColour(TextEditor::textColourId, Colour(0xFF545454));
    setColour(TextEditor::outlineColourId, Colour(0xFFA0A0A0));
    setColour(TextEditor::shadowColourId, Colours::white.withMultipliedAlpha(0.7f));
    setColour(TextEditor::backgroundColourId, Colours::white);
    setColour(TextEditor::focusedOutlineColourId, Colours::steelblue);
    setColour(TextEditor::highlightedTextColourId, Colours::white);
    setColour(TextEditor::highlightColourId, blue);
    setColour(AlertWindow::backgroundColourId, Colour(0xFFEDEDED));
    setColour(AlertWindow::textColourId, Colour(0xFF000000));
    setColour(AlertWindow::outlineColourId, Colour(0xFF666666));
    // Reads the button colour set a few lines above, so the thumb gets the blue darkened by 0.4;
    // moving this line above that one would copy the base class's value instead.
    setColour(Slider::thumbColourId, findColour(TextButton::buttonColourId));
    setColour(Slider::trackColourId, Colour(0x7FFFFFFF));
    // ComboBox::outlineColourId is not set in this constructor, so this copies whatever value the
    // base class put in the table.
    setColour(Slider::textBoxOutlineColourId, findColour(ComboBox::outlineColourId));
    setColour(Slider::rotarySliderFillColourId, Colours::white);
    setColour(ProgressBar::backgroundColourId, Colours::white);
    setColour(ProgressBar::foregroundColourId, Colour(0xFFAAAAEE));
    setColour(ComboBox::textColourId, Colour(0xFF545454));
    setColour(ComboBox::backgroundColourId, Colours::white);
    setColour(ComboBox::arrowColourId, blue.darker(0.4f));
    setColour(Label::textColourId, Colour(0xFF545454).darker(0.4f));
    setColour(Label::backgroundColourId, Colour(0x00000000));
    setColour(ListBox::backgroundColourId, Colour(0xFFAAAAFF).brighter(1.0f));
    setColour(ListBox::outlineColourId, Colour(0xB2808080));
    setColour(ListBox::textColourId, Colour(0xFF000000));

    // Each embedded TrueType blob becomes a reference-counted typeface held for the object's life;
    // getTypefaceForFont uses them only when none of the four is null.
    regular = Typeface::createSystemTypefaceFor(FontResource::sourcesansproregular,
                                                (size_t) FontResource::sourcesansproregularSize);
    italic = Typeface::createSystemTypefaceFor(FontResource::sourcesansproit, (size_t) FontResource::sourcesansproitSize);
    bold = Typeface::createSystemTypefaceFor(FontResource::sourcesansprobold, (size_t) FontResource::sourcesansproboldSize);
    boldItalic = Typeface::createSystemTypefaceFor(FontResource::sourcesansproboldit,
                                                   (size_t) FontResource::sourcesansprobolditSize);
}

// Clears the shared pointer only if it still names this object, under the same lock getInstance
// takes, so an instance made directly with new leaves the shared one in place.
KorvaneLookAndFeel::~KorvaneLookAndFeel()
{
    {
        const ScopedLock sl(_singletonLock);
        if (_singletonInstance == this)
            _singletonInstance = nullptr;
    }
    regular = italic = bold = boldItalic = nullptr;
}

// Only saturation is scaled, so a grey (saturation zero) comes back unchanged whatever the state.
Colour KorvaneLookAndFeel::adjustColourForButtonState(Colour colour, bool mouseOver, bool down)
{
    if (down)
        return colour.withMultipliedSaturation(0.9f);
    if (mouseOver)
        return colour.withMultipliedSaturation(1.3f);
    return colour;
}

// Redirects only fonts whose typeface name equals the loaded regular face's name, and only when
// all four faces exist; an empty name is rejected first. The flags then pick the face: a bold,
// non-italic font of that family gets the bold face, a bold italic one gets boldItalic.
Typeface::Ptr KorvaneLookAndFeel::getTypefaceForFont(const Font& font)
{
    if (regular != nullptr && italic != nullptr && bold != nullptr && boldItalic != nullptr
        && font.getTypefaceName().isNotEmpty() && font.getTypefaceName() == regular->getName())
    {
        if (font.isBold() && font.isItalic())
            return boldItalic;
        if (font.isBold())
            return bold;
        if (font.isItalic())
            return italic;
        return regular;
    }
    return LookAndFeel::getTypefaceForFont(font);
}

//==============================================================================
// Fonts

Font KorvaneLookAndFeel::getPopupMenuFont() { return Font(15.0f); }

void KorvaneLookAndFeel::preparePopupMenuWindow(Component&)
{
    TooltipHider::hideAll();
}
Font KorvaneLookAndFeel::getSliderPopupFont(Slider&) { return makeFont(18.0f); }
// 85% of the box height, capped at 14: a 12-pixel box gets 10.2, a 20-pixel box gets 14.
Font KorvaneLookAndFeel::getComboBoxFont(ComboBox& box) { return makeFont(jmin(14.0f, (float) box.getHeight() * 0.85f)); }

// The base class paints the whole box first, and the 2-pixel focus frame is laid over its edge
// afterwards. Passing true counts focus held by a child of the box as well.
void KorvaneLookAndFeel::drawComboBox(Graphics& g, int w, int h, bool isButtonDown, int buttonX, int buttonY,
                                      int buttonW, int buttonH, ComboBox& box)
{
    LookAndFeel_V2::drawComboBox(g, w, h, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
    // Focused (with Tab): outlined as a focused text field is.
    if (box.hasKeyboardFocus(true))
    {
        g.setColour(box.findColour(TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, w, h, 2);
    }
}
Font KorvaneLookAndFeel::getAlertWindowFont() { return makeFont(16.0f); }
Font KorvaneLookAndFeel::getAlertWindowMessageFont() { return makeFont(18.0f); }
Font KorvaneLookAndFeel::getMenuBarFont(MenuBarComponent&, int, const String&) { return makeFont(18.0f); }
// Every text button gets 18 pixels whatever its height, so drawButtonText fits long text by
// squeezing it to as little as 70% width or by wrapping it onto two lines.
Font KorvaneLookAndFeel::getTextButtonFont(TextButton&, int) { return makeFont(18.0f); }

// Keeps the label's own style flags but forces the embedded family and an 18-pixel height, so the
// size set on the label does not change how its text is drawn.
Font KorvaneLookAndFeel::getLabelFont(Label& label)
{
    Font font = label.getFont();
    font.setTypefaceName(typefaceName);
    font.setHeight(18.0f);
    return font;
}

//==============================================================================
// Buttons

void KorvaneLookAndFeel::drawButtonBackground(Graphics& g, Button& button, const Colour& background,
                                              bool isMouseOver, bool isButtonDown)
{
    const bool down = isDown(button, isButtonDown);
    const int w = button.getWidth();
    const int h = button.getHeight();
    // The state tint is applied first and the half alpha for a disabled button after it, so hover
    // and press still tint a disabled button.
    const Colour base = adjustColourForButtonState(background, isMouseOver, down)
                            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);

    // An exact match with stepGreen gives a flat fill; every other colour gets a vertical gradient
    // from a brighter top at y 1 down to the base colour at the bottom row.
    if (background.getARGB() == stepGreen.getARGB())
        g.setColour(base);
    else
        g.setGradientFill(ColourGradient(base.brighter(1.0f), 1.0f, 1.0f, base, 1.0f, (float) (h - 1), false));
    g.fillAll();

    // A one-pixel highlight along the second row, from x 1 to x w - 4.
    g.setColour(base.brighter(0.75f));
    g.fillRect(1, 1, w - 4, 1);

    // Bevel: pressed puts grey on the top and left edges and light grey on the bottom and right,
    // so the button reads as sunk; unpressed swaps the two colours.
    if (down)
    {
        g.setColour(Colours::grey);
        g.fillRect(0, 0, 1, h);
        g.fillRect(0, 0, w, 1);
        g.setColour(Colours::lightgrey);
        g.fillRect(0, h - 1, w, 1);
        g.fillRect(w - 1, 0, 1, h);
    }
    else
    {
        g.setColour(Colours::lightgrey);
        g.fillRect(0, 0, 1, h);
        g.fillRect(0, 0, w, 1);
        g.setColour(Colours::grey);
        g.fillRect(1, h - 1, w, 1);
        g.fillRect(w - 1, 1, 1, h);
    }

    // A button reached with Tab shows it: the focus colour round it and a
    // white line inside, seen on the blue and the green buttons alike.
    if (button.hasKeyboardFocus(false))
        drawFocusRing(g, w, h);
}

// The colour comes from this look-and-feel's own table, not from the button. The white inner line
// sits at inset 3, one pixel inside the 2-pixel ring, and is drawn only when both sides exceed 8:
// a 100x30 button gets the ring on its outer 2 pixels and a white frame at (3,3) sized 94x24.
void KorvaneLookAndFeel::drawFocusRing(Graphics& g, int w, int h)
{
    g.setColour(LookAndFeel::findColour(TextEditor::focusedOutlineColourId));
    g.drawRect(0, 0, w, h, 2);
    if (w > 8 && h > 8)
    {
        g.setColour(Colours::white);
        g.drawRect(3, 3, w - 6, h - 6, 1);
    }
}

// Each call makes a new outline whose frame keeps the focused component's colour as it is at that
// moment; a later change to that colour does not reach an outline already made.
std::unique_ptr<FocusOutline> KorvaneLookAndFeel::createFocusOutlineForComponent(Component& focused)
{
    return std::make_unique<FocusOutline>(
        std::make_unique<FocusFrame>(focused.findColour(TextEditor::focusedOutlineColourId)));
}

// The on or off colour follows the toggle state, not the press, so a button that is not toggled
// keeps the dimmer off colour while held.
void KorvaneLookAndFeel::drawButtonText(Graphics& g, TextButton& button, bool, bool isButtonDown)
{
    const bool down = isDown(button, isButtonDown);
    const Font font(getTextButtonFont(button, button.getHeight()));
    g.setFont(font);
    g.setColour(button.findColour(button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId)
                    .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));

    const int w = button.getWidth();
    const int h = button.getHeight();
    // Worked example for a 100x30 button with the 18-pixel font: yIndent min(2, 9) = 2, cornerSize
    // 15, fontHeight 11, and both indents min(11, 2 + 7) = 9, giving a text box at (9,2) sized
    // 82x28. Pressed, it moves to (7,0) sized 84x30.
    const int yIndent = jmin(2, button.proportionOfHeight(0.3f));
    const int cornerSize = jmin(w, h) / 2;
    const int fontHeight = roundToInt(font.getHeight() * 0.6f);
    const int leftIndent = jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = jmin(fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));

    const int x = leftIndent - (down ? 2 : 0);
    const int y = yIndent - (down ? 2 : 0);
    g.drawFittedText(button.getButtonText(), x, y, w - rightIndent - x, h - y, Justification::centred, 2, 0.7f);
}

void KorvaneLookAndFeel::drawToggleButton(Graphics& g, ToggleButton& button, bool isMouseOver, bool isButtonDown)
{
    const int w = button.getWidth();
    const int h = button.getHeight();

    // Focus, including focus held by a child, shows as a 1-pixel frame round the whole button,
    // drawn before the box and the text.
    if (button.hasKeyboardFocus(true))
    {
        g.setColour(findColour(TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, w, h);
    }

    // The tick box is h - 4 pixels square, at most 20, at x 4 and centred vertically: a
    // 24-pixel-high button gets a 20-pixel box at y 2, and a 16-pixel one gets a 12-pixel box at y
    // 2.
    const float s = jmin((float) h - 4.0f, 20.0f);
    drawTickBox(g, button, 4.0f, ((float) h - s) * 0.5f, s, s, button.getToggleState(), button.isEnabled(),
                isMouseOver, isButtonDown);

    const float alpha = button.isEnabled() ? 1.0f : 0.5f;
    // The text starts one pixel right of the box (box from 4 to s + 4, text at s + 5) and ends 2
    // pixels short of the right edge.
    const int textX = (int) s + 5;
    const int textW = w - (int) s - 7;
    g.setFont(makeFont(18.0f));
    // A near-white copy one pixel lower is drawn first and the real colour on top of it, leaving a
    // light edge under the text.
    g.setColour(Colours::lightgrey.brighter(2.0f).withMultipliedAlpha(alpha));
    g.drawFittedText(button.getButtonText(), textX, 5, textW, h - 8, Justification::centredLeft, 10, 0.7f);
    g.setColour(findColour(ToggleButton::textColourId).withMultipliedAlpha(alpha));
    g.drawFittedText(button.getButtonText(), textX, 4, textW, h - 8, Justification::centredLeft, 10, 0.7f);
}

//==============================================================================
// Labels and text editors

void KorvaneLookAndFeel::drawLabel(Graphics& g, Label& label)
{
    const int w = label.getWidth();
    const int h = label.getHeight();
    // The table's label background is set fully transparent in the constructor, so by default
    // whatever lies behind the label shows through.
    g.fillAll(findColour(Label::backgroundColourId));

    // While the label is being edited only its outline is drawn here, and not even that when it is
    // disabled; its text is not painted in this state.
    if (label.isBeingEdited())
    {
        if (label.isEnabled())
        {
            g.setColour(findColour(Label::outlineColourId));
            g.drawRect(0, 0, w, h);
        }
        return;
    }

    // Alert windows carry an invisible label for screen readers, marked by a
    // fully transparent text colour of its own: it must stay invisible.
    if (label.isColourSpecified(Label::textColourId) && label.findColour(Label::textColourId).isTransparent())
        return;

    const Font font = getLabelFont(label);
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.setFont(font);

    const auto border = label.getBorderSize();
    // The right and bottom insets mirror the left and top ones: a 100x24 label with top border 1
    // and left border 5 gets a text box at (5,1) sized 90x22.
    const Rectangle<int> box(border.getLeft(), border.getTop(), w - 2 * border.getLeft(), h - 2 * border.getTop());
    // The line count comes from the label's own font height, not from the 18-pixel drawing font: a
    // 40-pixel label with a 15-pixel font allows 2 lines, and never fewer than 1.
    const int lines = jmax(1, (int) ((float) h / label.getFont().getHeight()));

    // Editable labels get a text-field look (outline plus a light shadow along the bottom and
    // right) with no embossed copy; static labels get the near-white copy one pixel lower instead.
    if (label.isEditableOnSingleClick() || label.isEditableOnDoubleClick())
    {
        g.setColour(findColour(TextEditor::outlineColourId));
        g.drawRect(0, 0, w, h);
        g.setColour(findColour(TextEditor::shadowColourId));
        g.fillRect(1, h - 1, w - 1, 1);
        g.fillRect(w - 1, 1, 1, h - 1);
    }
    else
    {
        g.setColour(Colours::lightgrey.brighter(2.0f));
        g.drawFittedText(label.getText(), box.translated(0, 1), label.getJustificationType(), lines,
                         label.getMinimumHorizontalScale());
    }

    // The text is drawn in its colour, at half alpha when the label is disabled, and the label
    // outline goes over everything for both kinds.
    g.setColour(findColour(Label::textColourId).withMultipliedAlpha(alpha));
    g.drawFittedText(label.getText(), box, label.getJustificationType(), lines, label.getMinimumHorizontalScale());

    g.setColour(findColour(Label::outlineColourId).withMultipliedAlpha(alpha));
    g.drawRect(0, 0, w, h);
}

void KorvaneLookAndFeel::fillTextEditorBackground(Graphics& g, int, int, TextEditor& editor)
{
    g.fillAll(editor.findColour(TextEditor::backgroundColourId));
}

void KorvaneLookAndFeel::drawTextEditorOutline(Graphics& g, int w, int h, TextEditor& editor)
{
    // A disabled editor gets no outline at all.
    if (! editor.isEnabled())
        return;

    // A focused read-only editor is drawn like an unfocused one; only an editable field shows the
    // 2-pixel focus frame.
    if (editor.hasKeyboardFocus(true) && ! editor.isReadOnly())
    {
        g.setColour(editor.findColour(TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, w, h, 2);
        return;
    }

    // Unfocused: a 1-pixel outline plus a light shadow along the inside of the bottom and right
    // edges, the same bevel editable labels use.
    g.setColour(editor.findColour(TextEditor::outlineColourId));
    g.drawRect(0, 0, w, h);
    g.setColour(editor.findColour(TextEditor::shadowColourId));
    g.fillRect(1, h - 1, w - 1, 1);
    g.fillRect(w - 1, 1, 1, h - 1);
}

//==============================================================================
// Menu bar and popup menus

void KorvaneLookAndFeel::drawMenuBarBackground(Graphics& g, int w, int h, bool, MenuBarComponent&)
{
    g.setGradientFill(ColourGradient(menuBarTop, 0.0f, 0.0f, menuBarBottom, 0.0f, (float) h, false));
    g.fillRect(0, 0, w, h);
}

void KorvaneLookAndFeel::drawMenuBarItem(Graphics& g, int w, int h, int itemIndex, const String& itemText,
                                         bool isMouseOverItem, bool isMenuOpen, bool, MenuBarComponent& menuBar)
{
    // A disabled bar gets no highlight, even under the mouse or with its menu open; the text is
    // always white on one centred line.
    if (menuBar.isEnabled() && (isMenuOpen || isMouseOverItem))
    {
        g.setGradientFill(ColourGradient(menuBarTop.brighter(0.4f), 0.0f, 0.0f, menuBarBottom.brighter(0.4f), 0.0f,
                                         (float) h, false));
        g.fillRect(0, 0, w, h);
    }
    g.setColour(Colours::white);
    g.setFont(getMenuBarFont(menuBar, itemIndex, itemText));
    g.drawFittedText(itemText, 0, 0, w, h, Justification::centred, 1, 0.7f);
}

void KorvaneLookAndFeel::drawPopupMenuBackground(Graphics& g, int, int)
{
    g.fillAll(findColour(PopupMenu::backgroundColourId));
}

// Over a window with the system's title bar, a menu in a window of its own
// closes as soon as it opens under many X window managers. The framework drops
// a window's back buffer after three seconds without painting; the next paint
// (the menu bar's highlight) moves the window onto its own position again, the
// window manager answers with a synthetic ConfigureNotify, and the framework
// takes any configure event of such a window for a drag of its title bar and
// dismisses every menu open over it. A menu drawn inside the window is not
// dismissed that way. Windows with a title bar of the framework's own get no
// such event, and their menus keep windows of their own, so that a list is
// not squeezed into a small dialog.
Component* KorvaneLookAndFeel::getParentComponentForMenuOptions(const PopupMenu::Options& options)
{
    // A parent given explicitly in the options always wins.
    if (auto* parent = options.getParentComponent())
        return parent;
    // Otherwise the target's top-level window is used only when its native peer carries the system
    // title-bar flag. With no target, no peer yet, or the framework's own title bar, the result is
    // null and the menu opens in a window of its own.
    if (auto* target = options.getTargetComponent())
    {
        auto* window = target->getTopLevelComponent();
        if (auto* peer = window->getPeer())
            if ((peer->getStyleFlags() & ComponentPeer::windowHasTitleBar) != 0)
                return window;
    }
    return nullptr;
}

void KorvaneLookAndFeel::drawPopupMenuItem(Graphics& g, int width, int height, bool isSeparator, bool isActive,
                                           bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                                           const String& shortcutKeyText, Image* image, const Colour* textColour)
{
    // A valid image is wrapped in a DrawableImage because the newer painter takes a Drawable; the
    // wrapper lives until this call returns, and a null or invalid image passes null.
    std::unique_ptr<Drawable> icon;
    if (image != nullptr && image->isValid())
    {
        auto d = std::make_unique<DrawableImage>();
        d->setImage(*image);
        icon = std::move(d);
    }
    LookAndFeel_V2::drawPopupMenuItem(g, { 0, 0, width, height }, isSeparator, isActive, isHighlighted, isTicked,
                                      hasSubMenu, text, shortcutKeyText, icon.get(), textColour);
}

//==============================================================================
// Table header

void KorvaneLookAndFeel::drawTableHeaderBackground(Graphics& g, TableHeaderComponent& header)
{
    const int w = header.getWidth();
    const int h = header.getHeight();
    const Colour middle(0xFFE8E8E8);

    // Two gradients meet in the middle: white at the top to light grey at h/2, then back to white
    // at the bottom. The white fill underneath covers the last row, which stays unfilled when h is
    // odd: for h 21 the halves cover rows 0-9 and 10-19.
    g.fillAll(Colours::white);
    g.setGradientFill(ColourGradient(Colours::white, 0.0f, 0.0f, middle, 0.0f, (float) (h / 2), false));
    g.fillRect(0, 0, w, h / 2);
    g.setGradientFill(ColourGradient(middle, 0.0f, (float) (h / 2), Colours::white, 0.0f, (float) h, false));
    g.fillRect(0, h / 2, w, h / 2);

    g.setColour(Colour(0xFFC0C0C0));
    g.fillRect(0, h - 1, w, 1);
    // A grey divider at the right edge of each visible column, stopping one pixel short of the
    // bottom line drawn above.
    for (int i = header.getNumColumns(true); --i >= 0;)
        g.fillRect(header.getColumnPosition(i).getRight() - 1, 0, 1, h - 1);
}

void KorvaneLookAndFeel::drawTableHeaderColumn(Graphics& g, TableHeaderComponent&, const String& columnName, int,
                                               int w, int h, bool isMouseOver, bool isMouseDown, int columnFlags)
{
    // A press takes precedence over hover; both use the same blue-grey tint at different alpha.
    if (isMouseDown)
        g.fillAll(Colour(0x8899AADD));
    else if (isMouseOver)
        g.fillAll(Colour(0x5599AADD));

    int rightOfText = w - 4;

    // For a header cell 100 wide and 20 high: a = 10 and x = 100 - 4 - 12.5 = 83.5. Forwards puts
    // the tip at y 7 over a base at y 13, so the triangle points up; backwards swaps them so it
    // points down. The text then ends at x 83.
    if ((columnFlags & (TableHeaderComponent::sortedForwards | TableHeaderComponent::sortedBackwards)) != 0)
    {
        const float a = (float) h / 2.0f;
        const float x = (float) w - 4.0f - a * 1.25f;
        const float top = (float) h * ((columnFlags & TableHeaderComponent::sortedForwards) != 0 ? 0.35f : 0.65f);
        const float bottom = (float) h - top;

        Path triangle;
        triangle.addTriangle(x, bottom, x + a * 0.5f, top, x + a, bottom);
        g.setColour(Colour(0x99000000));
        g.fillPath(triangle);
        rightOfText = (int) x;
    }

    g.setColour(Colours::black);
    g.setFont(makeFont(18.0f));
    g.drawFittedText(columnName, 4, 0, rightOfText - 4, h, Justification::centredLeft, 1, 0.7f);
}

//==============================================================================
// Linear sliders

void KorvaneLookAndFeel::drawLinearSliderBackground(Graphics& g, int x, int y, int w, int h, float, float, float,
                                                    const Slider::SliderStyle, Slider& slider)
{
    // The groove is thumb radius minus 2 thick and runs past each end of the track by about half
    // its thickness. With radius 7: t 5 and half 2, so a horizontal groove starts at x - 2, is w +
    // 5 long and is centred on y + h/2.
    const float r = (float) (getSliderThumbRadius(slider) - 2);
    const int t = (int) r;
    const int half = (int) (r / 2.0f);

    Rectangle<int> groove;
    if (slider.isHorizontal())
        groove = { x - half, y + h / 2 - half, w + t, t };
    else
        groove = { x + w / 2 - half, y - half, t, h + t };

    g.setColour(Colour(0xAAFFFFFF));
    g.fillRect(groove);
    g.setColour(Colour(0xFF999999));
    g.drawRect(groove);
    // White lines inside the grey frame along the bottom and right give the groove a sunken edge.
    g.setColour(Colours::white);
    g.fillRect(groove.getX() + 1, groove.getBottom() - 1, groove.getWidth() - 1, 1);
    g.fillRect(groove.getRight() - 1, groove.getY() + 1, 1, groove.getHeight() - 1);
}

void KorvaneLookAndFeel::drawLinearSliderThumb(Graphics& g, int x, int y, int w, int h, float sliderPos,
                                               float minSliderPos, float maxSliderPos,
                                               const Slider::SliderStyle style, Slider& slider)
{
    const float radius = (float) (getSliderThumbRadius(slider) - 2);
    const bool enabled = slider.isEnabled();
    // Hover and press tint the thumb only when the slider is enabled; a disabled thumb is drawn at
    // half alpha with a fainter outline, 0.3 instead of 0.8.
    const Colour knob = adjustColourForButtonState(slider.findColour(Slider::thumbColourId),
                                                   slider.isMouseOverOrDragging() && enabled,
                                                   slider.isMouseButtonDown() && enabled)
                            .withMultipliedAlpha(enabled ? 1.0f : 0.5f);
    const float outline = enabled ? 0.8f : 0.3f;
    const float cx = (float) x + (float) w * 0.5f;
    const float cy = (float) y + (float) h * 0.5f;

    // Single-value styles draw one sphere, centred on sliderPos along the track and on the middle
    // across it, then return.
    if (style == Slider::LinearHorizontal || style == Slider::LinearVertical)
    {
        const float kx = style == Slider::LinearVertical ? cx : sliderPos;
        const float ky = style == Slider::LinearVertical ? sliderPos : cy;
        drawGlassSphere(g, kx - radius, ky - radius, radius * 2.0f, knob, outline);
        return;
    }

    // Three-value styles draw the middle sphere here and then go on to the min and max pointers
    // below; two-value styles draw only the pointers.
    if (style == Slider::ThreeValueVertical)
        drawGlassSphere(g, cx - radius, sliderPos - radius, radius * 2.0f, knob, outline);
    else if (style == Slider::ThreeValueHorizontal)
        drawGlassSphere(g, sliderPos - radius, cy - radius, radius * 2.0f, knob, outline);

    if (style == Slider::TwoValueVertical || style == Slider::ThreeValueVertical)
    {
        // sr is the radius capped at 40% of the width (of the height in the horizontal branch): w
        // 10 with radius 6 gives 4. The two pointers sit on either side of the centre line, the
        // first kept at x 0 or more and the second kept from running past the slider's far edge.
        const float sr = jmin(radius, (float) w * 0.4f);
        drawGlassPointer(g, jmax(0.0f, cx - radius * 2.0f), minSliderPos - radius, radius * 2.0f, knob, outline, 1);
        drawGlassPointer(g, jmin((float) x + (float) w - radius * 2.0f, cx), maxSliderPos - sr, radius * 2.0f, knob,
                         outline, 3);
    }
    else if (style == Slider::TwoValueHorizontal || style == Slider::ThreeValueHorizontal)
    {
        const float sr = jmin(radius, (float) h * 0.4f);
        drawGlassPointer(g, minSliderPos - sr, jmax(0.0f, cy - radius * 2.0f), radius * 2.0f, knob, outline, 2);
        drawGlassPointer(g, maxSliderPos - radius, jmin((float) y + (float) h - radius * 2.0f, cy), radius * 2.0f,
                         knob, outline, 4);
    }
}

//==============================================================================
// Alert boxes

void KorvaneLookAndFeel::drawAlertBox(Graphics& g, AlertWindow& alert, const Rectangle<int>& textArea,
                                      TextLayout& textLayout)
{
    // An icon is drawn at (5,5) and pushes the text right by its width: a 64-pixel icon with a
    // text area at x 20, 300 wide moves the text to x 84, 236 wide. With no icon the whole text
    // area is used, and the outline is drawn last so nothing covers it.
    g.fillAll(alert.findColour(AlertWindow::backgroundColourId));

    int iconWidth = 0;
    const Image icon = alertIcon(alert.getAlertType());
    if (icon.isValid())
    {
        g.drawImageAt(icon, 5, 5);
        iconWidth = icon.getWidth();
    }

    g.setColour(alert.findColour(AlertWindow::textColourId));
    textLayout.draw(g, Rectangle<int>(textArea.getX() + iconWidth, textArea.getY(), textArea.getWidth() - iconWidth,
                                      textArea.getHeight())
                           .toFloat());

    g.setColour(alert.findColour(AlertWindow::outlineColourId));
    g.drawRect(0, 0, alert.getWidth(), alert.getHeight());
}

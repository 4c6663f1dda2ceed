#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's one look: light grey and white surfaces, blue selections, a
// dark menu bar, flat green workflow buttons and the embedded Source Sans Pro
// faces. One instance per process, made the default look-and-feel first
// thing at start-up and deleted by the framework at shutdown.
class KorvaneLookAndFeel : public juce::LookAndFeel_V2, private juce::DeletedAtShutdown
{
public:
    KorvaneLookAndFeel();
    ~KorvaneLookAndFeel() override;

    // The one instance, made on first use; null when asked from inside its
    // own construction.
    static KorvaneLookAndFeel* getInstance();

    static constexpr const char* typefaceName = "Source Sans Pro";
    static juce::Font makeFont(float height) { return juce::Font(typefaceName, height, juce::Font::plain); }

    // Saturation x 0.9 when down, else x 1.3 when the mouse is over it.
    static juce::Colour adjustColourForButtonState(juce::Colour colour, bool mouseOver, bool down);

    juce::Typeface::Ptr getTypefaceForFont(const juce::Font&) override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool isMouseOver, bool isButtonDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;

    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    // Menus over a window with the system's title bar open inside that window,
    // not as windows of their own; see the source for why.
    juce::Component* getParentComponentForMenuOptions(const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    // A menu opening takes every tooltip off the screen first: a tip shown
    // for what was clicked would cover the menu's first items.
    void preparePopupMenuWindow(juce::Component& menuWindow) override;

    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    juce::Font getMenuBarFont(juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem(juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                         bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                         juce::MenuBarComponent&) override;

    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;

    void drawLabel(juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont(juce::Label&) override;

    void drawLinearSliderBackground(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                    juce::Slider&) override;
    void drawLinearSliderThumb(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                               juce::Slider&) override;
    juce::Font getSliderPopupFont(juce::Slider&) override;

    void drawTableHeaderBackground(juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn(juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                               int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                               int columnFlags) override;

    // The older form of the popup-menu item painter; the framework paints
    // items through the newer one, this one only forwards to it.
    using juce::LookAndFeel_V2::drawPopupMenuItem;
    virtual void drawPopupMenuItem(juce::Graphics&, int width, int height, bool isSeparator, bool isActive,
                                   bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                   const juce::String& shortcutKeyText, juce::Image* image,
                                   const juce::Colour* textColour);

    // The keyboard focus of a button: a 2-pixel ring in the focus colour
    // with a white line inside it.
    void drawFocusRing(juce::Graphics&, int width, int height);

    // The outline the framework lays over a component marked as having one
    // (every list, see ListFocusOutline) while it holds the keyboard focus:
    // a 2-pixel frame in the focus colour over its edge.
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent(juce::Component&) override;

private:
    juce::Typeface::Ptr regular, italic, bold, boldItalic;

    static KorvaneLookAndFeel* _singletonInstance;
    static juce::CriticalSection _singletonLock;
    static bool _creating;

    JUCE_DECLARE_NON_COPYABLE(KorvaneLookAndFeel)
};

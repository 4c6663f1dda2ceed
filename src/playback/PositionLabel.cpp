/*
 * Paints the label as a lit display panel: a vertical gradient taken from the list background
 * colour, the text fitted inside the border, a one-pixel outline with white bottom and right edges
 * drawn over it, and a faint wash over the upper half.
 */
#include "PositionLabel.h"

PositionLabel::PositionLabel(const juce::String& name, const juce::String& text) : juce::Label(name, text) {}

PositionLabel::~PositionLabel() = default;

void PositionLabel::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const juce::Colour c = findColour(juce::ListBox::backgroundColourId);

    g.setGradientFill(juce::ColourGradient(c.darker(0.5f), 0.0f, 0.0f, c.brighter(1.0f), 0.0f, (float) h, false));
    g.fillRect(0, 0, w, h);

    const auto border = getBorderSize();
    const juce::Font font = getFont();
    g.setColour(findColour(juce::Label::textColourId));
    g.setFont(font);
    // The number of lines allowed is the height divided by the font height, at least one. The
    // right and bottom insets reuse the left and top border sizes.
    g.drawFittedText(getText(), border.getLeft(), border.getTop(), w - 2 * border.getLeft(),
                     h - 2 * border.getTop(), getJustificationType(),
                     juce::jmax(1, (int) ((float) h / font.getHeight())), getMinimumHorizontalScale());

    g.setColour(findColour(juce::Label::outlineColourId));
    g.drawRect(0, 0, w, h, 1);

    g.setColour(juce::Colours::white);
    g.fillRect(1, h - 1, w - 1, 1);
    g.fillRect(w - 1, 1, 1, h - 1);

    g.setColour(c.withMultipliedAlpha(0.3f));
    g.fillRect(1, 1, w - 2, h / 2 - 2);
}

/*
 * Draws transport buttons. The look-and-feel paints the background first. Then either the button's
 * own text is drawn, or a filled symbol outline that symbolPath builds around the button centre
 * and scales to the button height.
 */
#include "TransportButton.h"

TransportButton::TransportButton(const juce::String& name, int s, const juce::String& tooltip)
    : juce::TextButton(name, tooltip), symbol(s)
{
}

TransportButton::~TransportButton() = default;

juce::Path TransportButton::symbolPath(int symbol, float cx, float cy, float h)
{
    juce::Path p;
    switch (symbol)
    {
        case play:
        {
            // Play is a right-pointing triangle, 2.4s wide and 2s tall, where s is a quarter of
            // the height.
            const float s = h / 4.0f;
            p.addTriangle(cx - 1.2f * s, cy - s, cx - 1.2f * s, cy + s, cx + 1.2f * s, cy);
            break;
        }
        case pause:
        {
            const float s = h / 4.0f;
            // The two bars are always 5 pixels wide. Only their height (2.4 times a quarter of h)
            // and their spacing scale with the button.
            p.addRectangle(cx - s, cy - 1.2f * s, 5.0f, 2.4f * s);
            p.addRectangle(cx + s - 5.0f, cy - 1.2f * s, 5.0f, 2.4f * s);
            break;
        }
        case previous:
        case next:
        {
            const float s = h / 6.0f;
            // b is the base side and t the tip. For previous, the base lies right of the tip, so
            // both triangles point left. The two copies are shifted by +s and -s. For h = 24, s =
            // 4, previous gives one triangle from cx+8.8 to cx-0.8 and one from cx+0.8 to cx-8.8.
            const float b = symbol == previous ? cx + 1.2f * s : cx - 1.2f * s;
            const float t = symbol == previous ? cx - 1.2f * s : cx + 1.2f * s;
            p.addTriangle(b + s, cy - s, b + s, cy + s, t + s, cy);
            p.addTriangle(b - s, cy - s, b - s, cy + s, t - s, cy);
            break;
        }
        case up:
        {
            const float s = h / 5.0f;
            p.addTriangle(cx - s, cy + 1.2f * s, cx + s, cy + 1.2f * s, cx, cy - 1.2f * s);
            break;
        }
        case down:
        {
            const float s = h / 5.0f;
            p.addTriangle(cx - s, cy - 1.2f * s, cx + s, cy - 1.2f * s, cx, cy + 1.2f * s);
            break;
        }
        // An unknown symbol yields an empty path, so nothing is drawn.
        default:
            break;
    }
    return p;
}

void TransportButton::paintButton(juce::Graphics& g, bool mouseOver, bool buttonDown)
{
    // A button whose clicks toggle it is drawn pressed while it is on.
    const bool down = getClickingTogglesState() && getToggleState() ? true : buttonDown;
    auto& lf = getLookAndFeel();
    lf.drawButtonBackground(g, *this,
                            findColour(getToggleState() ? buttonOnColourId : buttonColourId), mouseOver, down);

    if (symbol == text)
    {
        lf.drawButtonText(g, *this, mouseOver, down);
        return;
    }

    const float h = (float) getHeight();
    float cx = (float) getWidth() / 2.0f, cy = h / 2.0f;
    // When pressed, the symbol shifts one pixel up and left so it looks pushed in.
    if (down)
    {
        cx -= 1.0f;
        cy -= 1.0f;
    }
    g.setColour(findColour(down ? textColourOnId : textColourOffId));
    g.fillPath(symbolPath(symbol, cx, cy, h));
}

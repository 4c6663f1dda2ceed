#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "FixedWindowHints.h"

// The About panel: the maker's logo on the left, the program's name and
// version, the copyright line, the credit block and the licence line on
// the right.
class AboutDialog : public juce::Component
{
public:
    // makerPage: the address behind the maker's link.
    explicit AboutDialog(const juce::URL& makerPage = {});
    ~AboutDialog() override;

    void resized() override;
    void paint(juce::Graphics&) override;

    static juce::String makerName() { return "Korvane Software"; }
    static juce::String copyrightLine(int year);
    // The licence the program is distributed under, by name and version.
    static juce::String licenceLine() { return "Licence: GNU General Public License, version 3"; }

private:
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<juce::Label> copyrightLabel;
    std::unique_ptr<juce::HyperlinkButton> makerLink;
    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::Label> creditLabel;
    std::unique_ptr<juce::Label> taglineLabel;
    std::unique_ptr<juce::Label> licenceLabel;
    juce::Image logoImage;
    // The window showing the panel has its fixed size.
    FixedWindowHints fixedSize { *this };

    JUCE_DECLARE_NON_COPYABLE(AboutDialog)
};

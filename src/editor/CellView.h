#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A read-only view of one table cell: its text, colours, tooltip and mouse
// cursor as the table model sets them. Mouse clicks go on to the table row, so
// the table's own selection works through it.
class CellView : public juce::Label
{
public:
    CellView();
    ~CellView() override;

    int row = -1;
    int column = 0;
    bool readOnly = true;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
};

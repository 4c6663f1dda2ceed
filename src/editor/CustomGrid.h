#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/CDItem.h"

// The track table component: receives the tracks dragged from its own cells
// (TrackDrop does the rearrangement) and reports the selected row to the
// playback position.
class CustomGrid : public juce::TableListBox,
                   public juce::DragAndDropTarget
{
public:
    CustomGrid(const juce::String& name, juce::TableListBoxModel* model, CDItem* project);
    ~CustomGrid() override;

    void selectedRowsChanged(int lastRowSelected) override;

    bool isInterestedInDragSource(const SourceDetails&) override;
    void itemDragEnter(const SourceDetails&) override;
    void itemDragMove(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    void itemDropped(const SourceDetails&) override;

    bool perform(juce::UndoableAction* action, const juce::String& name, bool newTransaction);

    // Called with an audio row when the selection changes to it; the
    // playback moves its position there.
    std::function<void(int row)> onAudioRowSelected;

    juce::TableListBoxModel* model;
    CDItem* project;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomGrid)
};

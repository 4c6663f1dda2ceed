#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/CDItem.h"

class MainComponent;

// The track table: one table row per row of the disc project.
class CustomGridModel : public juce::TableListBoxModel,
                        public juce::Component
{
public:
    CustomGridModel(MainComponent* owner, CDItem* project);
    ~CustomGridModel() override;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void resized() override;

    void renumberItems();
    void updateContent();
    void selectRow(int row, bool dontScroll = false, bool deselectOthersFirst = true);
    int getSelectedRow(int index = 0) const;

    juce::TableHeaderComponent& getHeader();

private:
    MainComponent* owner;
    CDItem* project;
    std::unique_ptr<juce::TableListBox> grid;
};

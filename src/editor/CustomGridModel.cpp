#include "CustomGridModel.h"

CustomGridModel::CustomGridModel(MainComponent* o, CDItem* p) : owner(o), project(p)
{
    grid = std::make_unique<juce::TableListBox>(juce::String(), this);
    addAndMakeVisible(*grid);
    grid->setTopLeftPosition(10, 0);
}

CustomGridModel::~CustomGridModel() = default;

int CustomGridModel::getNumRows()
{
    return project->getItemSize() < 2 ? 0 : project->getItemSize() + project->dataItems.size();
}

void CustomGridModel::paintRowBackground(juce::Graphics&, int, int, int, bool) {}
void CustomGridModel::paintCell(juce::Graphics&, int, int, int, int, bool) {}

void CustomGridModel::resized()
{
    grid->setBounds(getLocalBounds().reduced(2));
}

void CustomGridModel::renumberItems() {}

void CustomGridModel::updateContent()
{
    grid->updateContent();
}

void CustomGridModel::selectRow(int row, bool dontScroll, bool deselectOthersFirst)
{
    grid->selectRow(row, dontScroll, deselectOthersFirst);
}

int CustomGridModel::getSelectedRow(int index) const
{
    return grid->getSelectedRow(index);
}

juce::TableHeaderComponent& CustomGridModel::getHeader()
{
    return grid->getHeader();
}

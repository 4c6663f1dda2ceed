/*
 * A label that shows a cell without editing it. It forwards each mouse press, drag, release and
 * double-click to its parent, with coordinates converted. As a result, row selection and track
 * dragging work when the pointer is over the cell.
 */
#include "CellView.h"

CellView::CellView()
{
    setEditable(false, false, false);
    setJustificationType(juce::Justification::centredLeft);
    setFont(juce::Font(14.0f, juce::Font::plain));
    setMinimumHorizontalScale(1.0f);
}

CellView::~CellView() = default;

void CellView::mouseDown(const juce::MouseEvent& e)
{
    if (auto* p = getParentComponent())
        p->mouseDown(e.getEventRelativeTo(p));
}

void CellView::mouseDrag(const juce::MouseEvent& e)
{
    if (auto* p = getParentComponent())
        p->mouseDrag(e.getEventRelativeTo(p));
}

void CellView::mouseUp(const juce::MouseEvent& e)
{
    if (auto* p = getParentComponent())
        p->mouseUp(e.getEventRelativeTo(p));
}

void CellView::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (auto* p = getParentComponent())
        p->mouseDoubleClick(e.getEventRelativeTo(p));
}

#include "QuitRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "recorder/DiscDialogWindow.h"

bool QuitRequest::dismissModalLoops()
{
    auto& modal = *juce::ModalComponentManager::getInstance();

    // Taken first: a dialog's question is a modal loop of its own, which
    // changes the list while it runs.
    juce::Array<juce::Component::SafePointer<DiscDialogWindow>> dialogs;
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* dialog = dynamic_cast<DiscDialogWindow*>(modal.getModalComponent(i)))
            dialogs.add(dialog);

    for (auto& dialog : dialogs)
        if (dialog != nullptr && dialog->isCurrentlyModal(false) && ! dialog->leaveForQuit())
            return false;

    modal.cancelAllModalComponents();
    return true;
}

bool QuitRequest::hasBegun()
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr && messages->hasStopMessageBeenSent();
}

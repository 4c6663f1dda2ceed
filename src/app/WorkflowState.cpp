/*
 * Holds the delivery state's transitions: new identifiers drop the verification, and the
 * make-changes paths unlock, clear the upload mark and hand back the kept rows.
 */
#include "WorkflowState.h"

void WorkflowState::identify(const juce::String& customer, const juce::String& quotation)
{
    customerID = customer.trim().toUpperCase();
    quotationID = quotation.trim().toUpperCase();
    // Identifiers just typed stay unverified until setIdentifiersVerified(true) is called again.
    verified = false;
}

bool WorkflowState::needsClientInformation() const
{
    return masterType == MasterType::audioCD || ! verified || customerID.isEmpty() || quotationID.isEmpty();
}

void WorkflowState::startSet()
{
    if (discNumber == 0)
        discNumber = 1;
}

void WorkflowState::chooseDiscNumber(int number)
{
    // The current number is the floor: at disc 3, choosing 1 gives 3 and choosing 150 gives 100.
    discNumber = juce::jlimit(discNumber, 100, number);
}

IndexItemList WorkflowState::takeSnapshot()
{
    IndexItemList rows = snapshot;
    snapshot.clear();
    // Also releases the emptied list's spare storage.
    snapshot.minimiseStorageOverheads();
    return rows;
}

IndexItemList WorkflowState::makeChanges()
{
    // Only disc 1 falls back to 0; disc 2 or higher keeps its number.
    if (discNumber == 1)
        discNumber = 0;
    return goBackToEditing();
}

IndexItemList WorkflowState::goBackToEditing()
{
    locked = false;
    uploaded = false;
    return takeSnapshot();
}

void WorkflowState::nextDisc()
{
    snapshot.clear();
    locked = false;
    ++discNumber;
}

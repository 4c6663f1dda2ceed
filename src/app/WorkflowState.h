#pragma once

#include <juce_core/juce_core.h>

#include "model/CDItem.h"
#include "model/MasterType.h"
#include "model/OpenedCDText.h"

// The state of the run's delivery, in one place: what is mastered, who the
// customer is, which disc of a set goes up next, whether the project is
// finished (locked) and uploaded, the working folder of the finished set and
// the edited rows kept aside while the finished set is shown. The step
// workflow and the finisher change it through the operations below; the
// window, the table and the upload read it.
class WorkflowState
{
public:
    explicit WorkflowState(MasterType type) : masterType(type) {}

    // Asked once at start; never changes during the run.
    MasterType getMasterType() const { return masterType; }

    // ---- The customer's identifiers, as typed into "Client Information":
    // stored trimmed and in upper case, and not trusted until the web
    // service has accepted them.
    void identify(const juce::String& customer, const juce::String& quotation);
    void setIdentifiersVerified(bool accepted) { verified = accepted; }
    const juce::String& getCustomerID() const { return customerID; }
    const juce::String& getQuotationID() const { return quotationID; }
    bool identifiersVerified() const { return verified; }
    // Step 1 asks for them every time for an audio CD, and for files until
    // the service accepted a pair.
    bool needsClientInformation() const;

    // ---- Disc numbering: 0 is a single disc; a set counts from 1 up.
    // The service says whether the quotation is for a set.
    void setMultiDisc(bool set) { multiDisc = set; }
    bool isMultiDisc() const { return multiDisc; }
    int getDiscNumber() const { return discNumber; }
    // Whether the upload asks for a disc number: a set, or a number chosen before.
    bool uploadsAsSet() const { return discNumber != 0 || multiDisc; }
    // The first upload of a set is disc 1 unless another is chosen.
    void startSet();
    // A chosen number, never below the current one nor above 100.
    void chooseDiscNumber(int number);

    // ---- The finished project: its set is written and shown, edits are barred.
    bool isLocked() const { return locked; }
    void lock() { locked = true; }
    void unlock() { locked = false; }

    // The edited rows wait here while the finished set is shown; while they
    // do, Step 2 reads "Make Changes".
    bool hasSnapshot() const { return ! snapshot.isEmpty(); }
    const IndexItemList& getSnapshot() const { return snapshot; }
    void keepSnapshot(const IndexItemList& editedRows) { snapshot = editedRows; }
    // Hands the edited rows back and forgets them.
    IndexItemList takeSnapshot();

    // "Make Changes": the edited rows come back (returned), the project is
    // open again and not uploaded, and disc 1 of a set counts as single again.
    IndexItemList makeChanges();
    // "Cancel - Go back and make changes" after an upload: as "Make
    // Changes", but the disc number stays.
    IndexItemList goBackToEditing();
    // "Yes - Clear current content": the next disc of the set starts open
    // and empty.
    void nextDisc();

    // ---- The upload.
    bool isUploaded() const { return uploaded; }
    void markUploaded() { uploaded = true; }
    // A new project has not been uploaded.
    void startNewProject() { uploaded = false; }

    // ---- The CD-TEXT stream of the opened DDP set (a DDP Image Set master),
    // delivered as it is while the project's texts are the opened ones.
    OpenedCDText& getOpenedCDText() { return openedCDText; }
    const OpenedCDText& getOpenedCDText() const { return openedCDText; }

    // ---- The folder that holds the finished set (none before the first finish).
    const juce::File& getWorkingFolder() const { return workingFolder; }
    void setWorkingFolder(const juce::File& folder) { workingFolder = folder; }

private:
    const MasterType masterType;
    juce::String customerID, quotationID;
    bool verified = false;
    bool multiDisc = false;
    int discNumber = 0;
    bool locked = false;
    bool uploaded = false;
    IndexItemList snapshot;
    juce::File workingFolder;
    OpenedCDText openedCDText;

    JUCE_DECLARE_NON_COPYABLE(WorkflowState)
};

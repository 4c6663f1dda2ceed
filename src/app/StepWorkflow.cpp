/*
 * Drives the three step buttons over the shared WorkflowState: step1 identifies the customer and
 * loads audio by master type, step2 either finishes and burns or, once a snapshot exists, brings
 * the edited rows back, and step3 finishes, uploads and may go on to the next disc of a set.
 * Finishing locks the project and turns on "Make Changes"; backToEditing undoes both. Every
 * question goes through Prompter::get(), so an installed prompter can answer them.
 */
#include "StepWorkflow.h"

#include "StepOperations.h"
#include "StoredSettings.h"
#include "UserFolders.h"
#include "WorkflowState.h"
#include "WorkflowView.h"
#include "base/Prompter.h"
#include "model/CDItem.h"
#include "upload/UploadOperations.h"

using Step = WorkflowView::Step;

StepWorkflow::StepWorkflow(WorkflowState& s, CDItem& p, WorkflowView& v, StepOperations& o, UploadOperations& u)
    : state(s), project(p), view(v), operations(o), upload(u)
{
}

juce::File StepWorkflow::temporaryFolder()
{
    return UserFolders::cacheFolder();
}

void StepWorkflow::setLocked(bool shouldLock)
{
    if (shouldLock)
        state.lock();
    else
        state.unlock();
    view.setDiscFieldsReadOnly(shouldLock);
}

bool StepWorkflow::askClientInformation()
{
    // Repeats until Cancel or until the FTP properties are fetched; a refused pair or a failed
    // fetch offers the box again, with the values last typed as its initial text.
    for (;;)
    {
        Prompter::Request r;
        r.icon = Prompter::Icon::question;
        r.title = "Client Information";
        Prompter::Field ct;
        ct.name = "CT";
        ct.label = "Customer ID#";
        ct.initial = state.getCustomerID();
        Prompter::Field qt;
        qt.name = "QT";
        qt.label = "Quotation/Sales ID#";
        qt.initial = state.getQuotationID();
        r.fields = { ct, qt };
        r.note = "You can find your Customer ID# and Quotation/Sales ID# on the webpage where you downloaded "
                 "this application.";
        r.buttons = { "Ok", "Cancel" };
        r.returnKeyButton = 0;
        r.escapeKeyButton = 1;

        const auto reply = Prompter::get().show(r);
        if (reply.button != 0)
            return false;

        // Both are kept as typed before they are tested; a rejected pair is
        // offered again but never skips the question.
        state.identify(reply.values["CT"], reply.values["QT"]);
        if (state.getQuotationID().isEmpty() || state.getCustomerID().isEmpty())
        {
            Prompter::get().inform(Prompter::Icon::warning, "Error!", "Please enter a value in both fields.");
            continue;
        }
        if (upload.getFTPproperties())
        {
            state.setIdentifiersVerified(true);
            return true;
        }
    }
}

bool StepWorkflow::askTrackSpacing()
{
    Prompter::Request r;
    r.icon = Prompter::Icon::question;
    r.title = "Track spacing";
    r.message = "Set the spacing (in seconds) to add between each of your tracks.\r\n\r\nIf you have already added "
                "custom spacing (silence) to the ends of your files, please choose 0 below.";
    Prompter::Field spacing;
    spacing.kind = Prompter::Field::Kind::slider;
    spacing.name = "spacing";
    spacing.minimum = 0;
    spacing.maximum = 4;
    spacing.step = 1;
    // The setting counts 75 per second: the default 150 shows as 2 on the slider, and a chosen 3
    // is stored as 225.
    const int pause = StoredSettings::getInstance()->getProps()->getIntValue("defaultpause", 150);
    spacing.initial = juce::String(pause / 75);
    r.fields = { spacing };
    r.buttons = { "Ok", "Cancel" };

    const auto reply = Prompter::get().show(r);
    // Cancel leaves the setting as it was and stops step1.
    if (reply.button != 0)
        return false;
    // The slider's value comes back as text; it is rounded and held to 0..4 before it is stored.
    const int seconds = juce::jlimit(0, 4, juce::roundToInt(reply.values["spacing"].getDoubleValue()));
    StoredSettings::getInstance()->getProps()->setValue("defaultpause", juce::String(seconds * 75));
    return true;
}

bool StepWorkflow::askDiscNumber()
{
    Prompter::Request r;
    r.icon = Prompter::Icon::question;
    r.title = "Multi-disc";
    r.message = "Set the current disc number";
    Prompter::Field disc;
    disc.kind = Prompter::Field::Kind::slider;
    disc.name = "disc";
    // The slider starts at the current disc number, so a later disc can't be numbered below it;
    // the top is 100.
    disc.minimum = state.getDiscNumber();
    disc.maximum = 100;
    disc.step = 1;
    disc.initial = juce::String(state.getDiscNumber());
    r.fields = { disc };
    r.buttons = { "Ok", "Cancel" };

    const auto reply = Prompter::get().show(r);
    if (reply.button != 0)
        return false;
    state.chooseDiscNumber(juce::roundToInt(reply.values["disc"].getDoubleValue()));
    return true;
}

void StepWorkflow::step1()
{
    operations.pausePlayback();

    if (state.needsClientInformation())
    {
        if (! askClientInformation())
            return;
        // A copied CD or an opened set replaces the project only once it
        // has been read in full.
        if (! isWholeDisc(state.getMasterType()))
            operations.newProject();
    }

    bool loaded = false;
    // The master type picks the loader: a CD copy uses the temporary folder, a DDP set is verified
    // and opened, and anything else adds files at the selected row after the spacing question.
    if (state.getMasterType() == MasterType::audioCD)
    {
        loaded = operations.importAudioDisc(temporaryFolder());
    }
    else if (state.getMasterType() == MasterType::ddpImageSet)
    {
        loaded = operations.openDDPSet();
    }
    else
    {
        Prompter::get().inform(
            Prompter::Icon::info, "Important!",
            "The Plindor supports WAV, AIFF, FLAC files at sample rates from 8 kHz to 384 kHz, with integer or "
            "32-bit floating-point samples. Files that are not 44.1 kHz integer audio are converted to 44.1 kHz 16 bits "
            "for the CD once you agree.  If you are unable to find your "
            "files in the \"Open File\" window, then they are not supported by the Plindor.\r\n\r\nIf you need to "
            "upload other file types, you cannot use this Plindor. Please go back to the \"Upload Method\" page in "
            "the Mirolde and select Trevasket.");
        if (! askTrackSpacing())
            return;
        loaded = operations.importTrack(operations.getSelectedRow());
    }

    // Burn and upload open only after a successful load; the lock is lifted and the view refreshed
    // either way.
    if (loaded)
    {
        view.enableStep(Step::burn, true);
        view.enableStep(Step::upload, true);
    }
    setLocked(false);
    view.refresh();
    view.showMcnFieldWhenFilled();
}

void StepWorkflow::backToEditing()
{
    setLocked(false);
    view.enableStep(Step::load, true);
    view.enableStep(Step::burn, true);
    view.showMakeChanges(false);
    view.enableStep(Step::upload, true);
    view.refresh();
}

void StepWorkflow::step2()
{
    // No snapshot means the project is not finished yet: it is finished and locked, then burnt; a
    // refused finish burns nothing.
    if (! state.hasSnapshot())
    {
        if (! finishAndLock())
            return;
        operations.exportAudioDisc();
        return;
    }

    // "Make Changes": the rows edited before the finish come back.
    project.items = state.makeChanges();
    backToEditing();
    // After the rows are swapped back, the playlist is prepared for them.
    operations.preparePlaylist();
}

bool StepWorkflow::finishAndLock()
{
    operations.pausePlayback();
    // A snapshot marks a finished project: the call returns true without finishing again or
    // touching the view.
    if (state.hasSnapshot())
        return true;
    if (! operations.finishProject())
        return false;
    setLocked(true);
    view.showMakeChanges(true);
    view.refresh();
    return true;
}

void StepWorkflow::step3()
{
    operations.pausePlayback();

    // Cancel here stops before anything is finished.
    if (! Prompter::get().askOkCancel(
            Prompter::Icon::warning, "Please read before uploading!",
            "It is recommended that a Test CD be burnt and thoroughly proofed before proceeding with the upload.\r\n\r\n"
            "I have thoroughly proofed the audio quality, CD-Text (Song Title, Performer, Album Title), and ISRC Code "
            "information and understand that my final CDs will match the uploaded files exactly."))
        return;

    if (! operations.finishProject())
        return;

    // From here the project is locked with upload disabled; a later refusal or failed transfer
    // returns with it so, leaving "Make Changes" as the way back.
    setLocked(true);
    view.showMakeChanges(true);
    view.enableStep(Step::upload, false);
    view.refresh();

    // An opened set whose CD-TEXT was edited loses the blocks the program does not write.
    const juce::String dropped = state.getOpenedCDText().dropMessage(project);
    // Upload goes on only if nothing is dropped or the user accepts the loss.
    if (dropped.isNotEmpty()
        && ! Prompter::get().askOkCancel(Prompter::Icon::warning, "CD-TEXT", dropped + "\r\n\r\nUpload all the same?"))
        return;

    if (state.uploadsAsSet())
    {
        state.startSet();
        if (! askDiscNumber())
            return;
    }

    const int disc = state.getDiscNumber();
    // The three upload calls must succeed in order: the disc's remote folder emptied, the working
    // folder sent, the remote activity started.
    if (! upload.emptyFTPfolder(disc))
        return;
    if (! upload.exportFTP(state.getWorkingFolder(), disc))
        return;
    if (! upload.startRemoteActivity())
        return;

    state.markUploaded();
    // With disc 0 the step ends here without the multi-disc question.
    if (disc == 0)
        return;

    Prompter::Request r;
    r.icon = Prompter::Icon::question;
    r.title = "Multi-Disc";
    r.message = "Continue multi-disc upload?";
    r.buttons = { juce::translate("Yes - Clear current content"), juce::translate("No - Exit Software"),
                  juce::translate("Cancel - Go back and make changes") };
    r.escapeKeyButton = 2;
    // Escape answers button 2, so a closed box goes back to editing like Cancel.
    const int choice = Prompter::get().show(r).button;

    if (choice == 1)
    {
        operations.quitProgram();
        return;
    }
    if (choice == 0)
    {
        // Yes clears the project for the next disc: unlocked, only Load on, and Make Changes off.
        operations.newProject();
        state.nextDisc();
        setLocked(false);
        view.enableStep(Step::load, true);
        view.enableStep(Step::burn, false);
        view.showMakeChanges(false);
        view.enableStep(Step::upload, false);
        view.refresh();
        return;
    }

    // "Cancel - Go back and make changes" (or the box closed)
    project.items = state.goBackToEditing();
    backToEditing();
}

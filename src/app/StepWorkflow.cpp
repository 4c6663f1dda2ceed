#include "StepWorkflow.h"

#include "MainComponent.h"
#include "base/Prompter.h"
#include "StoredSettings.h"
#include "UserFolders.h"

StepWorkflow::StepWorkflow(MainComponent& owner, Hooks h) : main(owner), hooks(std::move(h)) {}

juce::File StepWorkflow::temporaryFolder()
{
    return UserFolders::cacheFolder();
}

void StepWorkflow::setLocked(bool shouldLock)
{
    main.locked = shouldLock;
    main.titleEditor->setReadOnly(shouldLock);
    main.performerEditor->setReadOnly(shouldLock);
    main.mcnEditor->setReadOnly(shouldLock);
}

void StepWorkflow::setStep2Mode(bool makeChanges)
{
    const juce::String text = makeChanges ? "Make Changes" : "Burn Test CD";
    main.step2Button->setButtonText(text);
    main.step2Button->setTooltip(text);
}

bool StepWorkflow::askClientInformation()
{
    for (;;)
    {
        Prompter::Request r;
        r.icon = Prompter::Icon::question;
        r.title = "Client Information";
        Prompter::Field ct;
        ct.name = "CT";
        ct.label = "Customer ID#";
        ct.initial = main.customerID;
        Prompter::Field qt;
        qt.name = "QT";
        qt.label = "Quotation/Sales ID#";
        qt.initial = main.quotationID;
        r.fields = { ct, qt };
        r.note = "You can find your Customer ID# and Quotation/Sales ID# on the webpage where you downloaded "
                 "this application.";
        r.buttons = { "Ok", "Cancel" };
        r.returnKeyButton = 0;
        r.escapeKeyButton = 1;

        const auto reply = Prompter::get().show(r);
        if (reply.button != 0)
            return false;

        const juce::String typedQuotation = reply.values["QT"].trim().toUpperCase();
        const juce::String typedCustomer = reply.values["CT"].trim().toUpperCase();
        if (typedQuotation.isEmpty() || typedCustomer.isEmpty())
        {
            main.quotationID = typedQuotation;
            main.customerID = typedCustomer;
            Prompter::get().inform(Prompter::Icon::warning, "Error!", "Please enter a value in both fields.");
            continue;
        }

        // The identifiers count as known only once the service accepted them;
        // a rejected pair is offered again but never skips the question.
        main.quotationID = typedQuotation;
        main.customerID = typedCustomer;
        if (hooks.verifyUser && hooks.verifyUser())
        {
            main.identifiersVerified = true;
            return true;
        }
        main.identifiersVerified = false;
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
    const int pause = StoredSettings::getInstance()->getProps()->getIntValue("defaultpause", 150);
    spacing.initial = juce::String(pause / 75);
    r.fields = { spacing };
    r.buttons = { "Ok", "Cancel" };

    const auto reply = Prompter::get().show(r);
    if (reply.button != 0)
        return false;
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
    disc.minimum = main.discNumber;
    disc.maximum = 100;
    disc.step = 1;
    disc.initial = juce::String(main.discNumber);
    r.fields = { disc };
    r.buttons = { "Ok", "Cancel" };

    const auto reply = Prompter::get().show(r);
    if (reply.button != 0)
        return false;
    main.discNumber = juce::jlimit(main.discNumber, 100, juce::roundToInt(reply.values["disc"].getDoubleValue()));
    return true;
}

void StepWorkflow::step1()
{
    if (hooks.stopPlayback)
        hooks.stopPlayback();

    const bool ask = main.masterType == MasterType::audioCD || ! main.identifiersVerified || main.customerID.isEmpty()
                     || main.quotationID.isEmpty();
    bool loaded = false;

    if (ask)
    {
        if (! askClientInformation())
            return;
        hooks.newProject();
    }

    if (main.masterType == MasterType::audioCD)
    {
        const auto folder = temporaryFolder();
        folder.getChildFile("audio.wav").deleteFile();
        folder.getChildFile("data.iso").deleteFile();
        loaded = hooks.importAudioDisc && hooks.importAudioDisc(folder);
    }
    else
    {
        Prompter::get().inform(
            Prompter::Icon::info, "Important!",
            "The Plindor supports WAV, AIFF, FLAC files at a sample rate of 44.1K.  If you are unable to find your "
            "files in the \"Open File\" window, then they are not supported by the Plindor.\r\n\r\nIf you need to "
            "upload other file types, you cannot use this Plindor. Please go back to the \"Upload Method\" page in "
            "the Mirolde and select Trevasket.");
        if (! askTrackSpacing())
            return;
        const int row = hooks.selectedRow ? hooks.selectedRow() : -1;
        loaded = hooks.importTrack && hooks.importTrack(row);
    }

    if (loaded)
    {
        main.step2Button->setEnabled(true);
        main.step3Button->setEnabled(true);
    }
    setLocked(false);
    if (hooks.refresh)
        hooks.refresh();
    main.mcnEditor->setVisible(main.mcnEditor->getText().trim().isNotEmpty());
}

void StepWorkflow::restoreSnapshot()
{
    main.cdItem.items = main.snapshot;
    main.snapshot.clear();
    main.snapshot.minimiseStorageOverheads();
}

void StepWorkflow::backToEditing()
{
    setLocked(false);
    main.step1Button->setEnabled(true);
    main.step2Button->setEnabled(true);
    setStep2Mode(false);
    main.step3Button->setEnabled(true);
    if (hooks.refresh)
        hooks.refresh();
}

void StepWorkflow::step2()
{
    if (main.snapshot.isEmpty())
    {
        if (hooks.stopPlayback)
            hooks.stopPlayback();
        if (! hooks.finishProject())
            return;
        setLocked(true);
        setStep2Mode(true);
        if (hooks.refresh)
            hooks.refresh();
        if (hooks.exportAudioDisc)
            hooks.exportAudioDisc();
        return;
    }

    // "Make Changes": the rows edited before the finish come back.
    restoreSnapshot();
    if (main.discNumber == 1)
        main.discNumber = 0;
    backToEditing();
    if (hooks.preparePlaylist)
        hooks.preparePlaylist();
    main.uploaded = false;
}

void StepWorkflow::step3()
{
    if (hooks.stopPlayback)
        hooks.stopPlayback();

    if (! Prompter::get().askOkCancel(
            Prompter::Icon::warning, "Please read before uploading!",
            "It is recommended that a Test CD be burnt and thoroughly proofed before proceeding with the upload.\r\n\r\n"
            "I have thoroughly proofed the audio quality, CD-Text (Song Title, Performer, Album Title), and ISRC Code "
            "information and understand that my final CDs will match the uploaded files exactly."))
        return;

    if (! hooks.finishProject())
        return;

    setLocked(true);
    setStep2Mode(true);
    main.step3Button->setEnabled(false);
    if (hooks.refresh)
        hooks.refresh();

    if (main.discNumber != 0 || main.isMultiDisc)
    {
        if (main.discNumber == 0)
            main.discNumber = 1;
        if (! askDiscNumber())
            return;
    }

    if (! hooks.emptyFTPfolder(main.discNumber))
        return;
    if (! hooks.exportFTP(main.workingFolder, main.discNumber))
        return;
    if (! hooks.startRemoteActivity())
        return;

    main.uploaded = true;
    if (main.discNumber == 0)
        return;

    Prompter::Request r;
    r.icon = Prompter::Icon::question;
    r.title = "Multi-Disc";
    r.message = "Continue multi-disc upload?";
    r.buttons = { juce::translate("Yes - Clear current content"), juce::translate("No - Exit Software"),
                  juce::translate("Cancel - Go back and make changes") };
    r.escapeKeyButton = 2;
    const int choice = Prompter::get().show(r).button;

    if (choice == 1)
    {
        if (hooks.quit)
            hooks.quit();
        return;
    }
    if (choice == 0)
    {
        hooks.newProject();
        main.snapshot.clear();
        setLocked(false);
        main.step1Button->setEnabled(true);
        main.step2Button->setEnabled(false);
        setStep2Mode(false);
        main.step3Button->setEnabled(false);
        if (hooks.refresh)
            hooks.refresh();
        main.discNumber = main.discNumber + 1;
        return;
    }

    // "Cancel - Go back and make changes" (or the box closed)
    restoreSnapshot();
    backToEditing();
    main.uploaded = false;
}

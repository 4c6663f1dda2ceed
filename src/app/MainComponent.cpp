/*
 * Builds the main screen and carries out what its widgets and menus ask for. The disc text fields,
 * step buttons, playback controls and track table all feed into the project item cdItem, the undo
 * manager and the stored settings. The step buttons hand off to a StepWorkflow and a
 * ProjectFinisher, made last in the constructor, which call back into this component through the
 * interfaces it implements. Order matters: the master type is asked before any widget exists, the
 * table exists before the first newProject(), and the destructor releases the focus and saves the
 * layout before anything is torn down.
 */
#include "MainComponent.h"

#include "AudioOutput.h"
#include "DDPExportWindow.h"
#include "DDPOpenCommand.h"
#include "DiscValidator.h"
#include "MainWindow.h"
#include "PQSheetFlow.h"
#include "ProjectFinisher.h"
#include "QuitRequest.h"
#include "base/Prompter.h"
#include "RunKey.h"
#include "StepWorkflow.h"
#include "StoredSettings.h"
#include "TrackExportCommand.h"
#include "UserFolders.h"
#include "editor/CustomGrid.h"
#include "editor/CustomGridModel.h"
#include "editor/DiscFields.h"
#include "editor/FocusRelease.h"
#include "editor/TrackOperations.h"
#include "lookandfeel/AboutDialog.h"
#include "lookandfeel/FixedWindowHints.h"
#include "lookandfeel/WebLinkButton.h"
#include "lookandfeel/WebPageLauncher.h"
#include "model/CDTextCodec.h"
#include "model/RawAudioFormat.h"
#include "recorder/AudioBurnerDialog.h"
#include "recorder/RipperDialog.h"
#include "recorder/DiscDialogWindow.h"
#include "upload/FtpUploader.h"
#include "upload/TransferProgressWindow.h"
#include "upload/WebServiceClient.h"

namespace
{
// One colour for every step button, used for both the normal and the toggled state.
const juce::Colour stepColour(0xFF00863E);

// The label becomes a visible child of owner and is attached to the left of target, so it follows
// target when that moves. The caller keeps the returned pointer, which owns the label.
std::unique_ptr<juce::Label> attachLabel(juce::Component& owner, juce::Component& target, const juce::String& text)
{
    auto label = std::make_unique<juce::Label>(juce::String(), text);
    owner.addAndMakeVisible(*label);
    label->attachToComponent(&target, true);
    return label;
}

// With the same colour for off and on, a step button looks the same whatever its toggle state. The
// text doubles as the button's name.
std::unique_ptr<juce::TextButton> makeStepButton(const juce::String& text)
{
    auto b = std::make_unique<juce::TextButton>(text, text);
    b->setColour(juce::TextButton::buttonColourId, stepColour);
    b->setColour(juce::TextButton::buttonOnColourId, stepColour);
    return b;
}
}

// state is initialised from askMasterType(), so the master-type question is a modal prompt shown
// before any widget is made. makeStepButtons() reads the answer for the first button's text.
MainComponent::MainComponent(MainWindow* window) : state(askMasterType()), mainWindow(window)
{
    // Widgets, in the order they stack.
    makeDiscFields();
    // The playback controller owns the position label, slider and transport buttons. They are
    // added in between the other widgets so that the child order follows the stacking order.
    playback = std::make_unique<PlaybackController>(cdItem, transportSource, readAheadThread, *this);
    addAndMakeVisible(*playback->positionLabel);
    addAndMakeVisible(*playback->positionSlider);
    makeCredits();
    addAndMakeVisible(*playback->previousButton);
    addAndMakeVisible(*playback->playButton);
    addAndMakeVisible(*playback->nextButton);
    makeStepButtons();

    gridModel = std::make_unique<CustomGridModel>(this, &cdItem);
    addAndMakeVisible(*gridModel);
    // Selecting a row moves the play position to it.
    gridModel->getGrid().onAudioRowSelected = [this](int row) { playback->rowSelected(row); };

    readAheadThread.startThread();

    // On failure the player stays disconnected until a device is chosen in Audio Settings, where
    // storeAudioDeviceState() connects it.
    openAudioOutput();

    formatManager.registerBasicFormats();
    // The format manager takes ownership of registered formats, so rawFormat is only a reference.
    // The false leaves the default format as it was.
    rawFormat = new RawAudioFormat();
    formatManager.registerFormat(rawFormat, false);

    transportSource.setDither(1, 0, 1);

    // Without a running application object, the title falls back to a fixed name.
    title = juce::JUCEApplication::getInstance() != nullptr
                ? juce::JUCEApplication::getInstance()->getApplicationName()
                : juce::String("Zelvo Plindor");
    setHeader();

    // A saved column layout is restored before newProject() fills the table. An empty value, as on
    // a first start, keeps the table's own layout.
    const juce::String layout = StoredSettings::getInstance()->getProps()->getValue("defaulttablelayout");
    if (layout.isNotEmpty())
        gridModel->getHeader().restoreFromString(layout);

    // newProject() touches the table, length label, disc fields and playback controller, so it
    // must come after all of them are made.
    newProject();

    previousMcnText = {};
    webServiceURL = StoredSettings::getWebServiceBase();

    // The cipher is made once here and passed by raw pointer to DDP import and export and to the
    // FTP uploader, so it must outlive each of those calls.
    cipher = RunKey::makeCipher(RunKey::make());
    // The workflow and finisher come last: they take this component as their view and action
    // interfaces and read state and cdItem, which must already be set up.
    makeWorkflow();

    setWantsKeyboardFocus(true);
    setSize(921, 610);
}

void MainComponent::makeDiscFields()
{
    titleEditor = std::make_unique<juce::TextEditor>();
    addAndMakeVisible(*titleEditor);
    titleLabel = attachLabel(*this, *titleEditor, "Album Title");

    performerEditor = std::make_unique<juce::TextEditor>();
    addAndMakeVisible(*performerEditor);
    performerLabel = attachLabel(*this, *performerEditor, "Performer");

    mcnEditor = std::make_unique<juce::TextEditor>();
    // The MCN field starts hidden; showMcnFieldWhenFilled() reveals it once it holds text.
    addChildComponent(*mcnEditor);
    mcnLabel = attachLabel(*this, *mcnEditor, "MCN/UPC");

    totalLengthLabel = std::make_unique<juce::Label>(juce::String(), "00:00:00");
    totalLengthLabel->setEditable(false);
    addAndMakeVisible(*totalLengthLabel);
    totalLengthCaption = attachLabel(*this, *totalLengthLabel, "Total Length");

    // All three fields report to this component, which checks them on every change and commits
    // them when a field loses the focus.
    for (auto* editor : { titleEditor.get(), performerEditor.get(), mcnEditor.get() })
        editor->addListener(this);
}

void MainComponent::makeCredits()
{
    poweredByLabel = std::make_unique<juce::Label>(juce::String(), "Powered by Korvane");
    poweredByLabel->setEditable(false);
    addAndMakeVisible(*poweredByLabel);

    const juce::String makerPage = StoredSettings::getMakerPage();
    infoLink = std::make_unique<WebLinkButton>("click here for more information", juce::URL(makerPage));
    infoLink->setFont(poweredByLabel->getFont(), false, juce::Justification::centredLeft);
    infoLink->setWantsKeyboardFocus(false);
    addChildComponent(*infoLink);
    // The link shows only when both its text and the page address are non-empty; an empty maker
    // page leaves it hidden.
    infoLink->setVisible(infoLink->getButtonText().isNotEmpty() && makerPage.isNotEmpty());
}

void MainComponent::makeStepButtons()
{
    // Step 1's text follows the master type chosen at start: Copy CD for an audio CD, Open DDP for
    // a DDP set, and Load Files for anything else.
    const auto type = state.getMasterType();
    const juce::String step1Text = type == MasterType::audioCD       ? "Copy CD"
                                 : type == MasterType::ddpImageSet ? "Open DDP"
                                                                   : "Load Files";
    step1Button = makeStepButton(step1Text);
    addAndMakeVisible(*step1Button);
    step1Label = attachLabel(*this, *step1Button, "Step 1");

    step2Button = makeStepButton("Burn Test CD");
    // Steps 2 and 3 start disabled until enableStep() turns them on.
    step2Button->setEnabled(false);
    addAndMakeVisible(*step2Button);
    step2Label = attachLabel(*this, *step2Button, "Step 2");

    step3Button = makeStepButton("Upload");
    step3Button->setEnabled(false);
    addAndMakeVisible(*step3Button);
    step3Label = attachLabel(*this, *step3Button, "Step 3");

    optionalLabel = std::make_unique<juce::Label>(juce::String(), "* optional");
    optionalLabel->setEditable(false);
    addAndMakeVisible(*optionalLabel);

    // A click leaves the keyboard focus where it was: a button holding it
    // would run its step again on a stray Return.
    for (juce::Button* b : { step1Button.get(), step2Button.get(), step3Button.get() })
    {
        b->addListener(this);
        b->setWantsKeyboardFocus(false);
    }
}

MainComponent::~MainComponent()
{
    // Nothing goes while it holds the focus: a cell being typed into commits
    // now, while the project and the table are whole.
    FocusRelease::from(*this);
    // The play timer stops and the column layout is stored while the table still exists to be
    // read.
    playback->stopTimer();
    storeTableLayout();

    // The callback is removed only if connectPlayer() added it. Clearing the source afterwards
    // leaves the player with nothing to pull.
    if (playerConnected)
        deviceManager.removeAudioCallback(&audioSourcePlayer);
    audioSourcePlayer.setSource(nullptr);

    // The table first: its cells refer to the project.
    gridModel.reset();
    // Once the table is gone, the remaining children, including the playback controller's widgets,
    // are detached before their owners are destroyed.
    removeAllChildren();

    // The working folder is deleted with all its contents only when it is set and exists. The two
    // fixed cache files go too; deleting a file that is not there is harmless.
    if (const auto& workingFolder = state.getWorkingFolder(); workingFolder != juce::File() && workingFolder.isDirectory())
        workingFolder.deleteRecursively();

    const juce::File cache = UserFolders::cacheFolder();
    cache.getChildFile("audio.wav").deleteFile();
    cache.getChildFile("data.iso").deleteFile();

    state.takeSnapshot();
}

// The prompt's button index maps to a master type: 0 is an audio CD and 2 a DDP image set. 1, or
// any other result such as a dismissed prompt, gives individual files.
MasterType MainComponent::askMasterType()
{
    Prompter::Request r;
    r.icon = Prompter::Icon::question;
    r.title = "Master Type";
    r.note = "Please specify what type of master you want to use as a source.";
    r.buttons = { "Audio CD (Physical Disc)", "Individual Files (WAV, AIFF, FLAC)", "DDP Image Set" };
    switch (Prompter::get().show(r).button)
    {
        case 0: return MasterType::audioCD;
        case 2: return MasterType::ddpImageSet;
        default: return MasterType::individualFiles;
    }
}

void MainComponent::openAudioOutput()
{
    // The device state is stored as single-line XML. An empty or unparsable value leaves saved
    // null, and AudioOutput::open then starts without a saved state.
    std::unique_ptr<juce::XmlElement> saved;
    const juce::String state = StoredSettings::getInstance()->getProps()->getValue("audioDeviceState");
    if (state.isNotEmpty())
        saved = juce::parseXML(state);

    const juce::String error = AudioOutput::open(deviceManager, saved.get());
    // A non-empty error means no device could be opened: the user is warned and playback stays
    // disconnected.
    if (error.isNotEmpty())
    {
        Prompter::get().warning("Couldn't open an output device!\n\n" + error);
        playerConnected = false;
        return;
    }
    connectPlayer();
}

// playerConnected records the connection, so the destructor removes the callback only when it was
// added, and a later device choice connects at most once.
void MainComponent::connectPlayer()
{
    audioSourcePlayer.setSource(&transportSource);
    deviceManager.addAudioCallback(&audioSourcePlayer);
    playerConnected = true;
}

void MainComponent::paint(juce::Graphics& g)
{
    const int H = getHeight();
    // A vertical gradient, running from the top edge to the bottom edge, fills the whole
    // background.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFFD2D2D2), 0.0f, 0.0f,
                                           juce::Colour(0xFFB1B1B1), 0.0f, (float) H, false));
    g.fillAll();

    if (gridModel != nullptr)
    {
        // Draws a one-pixel sunken frame just inside the table's bounds: grey lines along the left
        // and top, white ones along the bottom and right, each starting one pixel in from the
        // corners.
        const auto b = gridModel->getBounds();
        const int x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
        g.setColour(juce::Colour(0xFF999999));
        g.fillRect(x + 1, y + 1, 1, h - 2);
        g.fillRect(x + 1, y + 1, w - 2, 1);
        g.setColour(juce::Colours::white);
        g.fillRect(x + 2, y + h - 2, w - 3, 1);
        g.fillRect(x + w - 2, y + 2, 1, h - 3);
    }
}

void MainComponent::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    // The fixed y values are measured from the parent's top, so the component's own offset T is
    // subtracted. With T = 20, for example, Step 1 sits at y = 30.
    const int T = getY();

    step1Button->setBounds(W - 150, 50 - T, 120, 26);
    step2Button->setBounds(W - 150, 100 - T, 120, 26);
    step3Button->setBounds(W - 150, 150 - T, 120, 26);

    playback->previousButton->setBounds(W - 150, 220 - T, 40, 26);
    playback->playButton->setBounds(W - 110, 220 - T, 40, 26);
    playback->nextButton->setBounds(W - 70, 220 - T, 40, 26);

    titleEditor->setBounds(W - 150, 290 - T, 120, 24);
    performerEditor->setBounds(W - 150, 320 - T, 120, 24);
    mcnEditor->setBounds(W - 150, 350 - T, 120, 24);

    totalLengthLabel->setBounds(W - 100, 400 - T, 70, 24);
    playback->positionLabel->setBounds(W / 2 - 60, H - 75, 120, 44);

    const juce::Font font = poweredByLabel->getFont();
    // The credit label is as wide as its text plus 10 pixels, and the link starts at its right
    // edge, so the two read as one line.
    poweredByLabel->setBounds(10, H - 24, font.getStringWidth(poweredByLabel->getText()) + 10, 24);
    infoLink->setBounds(poweredByLabel->getRight(), H - 24, font.getStringWidth(infoLink->getButtonText()) + 10, 24);

    // The optional note sits under Step 2, overlapping the bottom of its button by 4 pixels.
    optionalLabel->setBounds(step2Button->getX(), step2Button->getBottom() - 4,
                             optionalLabel->getFont().getStringWidth(optionalLabel->getText()) + 10, 24);

    // Only the table's size is set here: it leaves 230 pixels on the right for the controls column
    // and 85 at the bottom for the playback row.
    if (gridModel != nullptr)
        gridModel->setSize(W - 230, H - 85);

    // The slider runs from x = 10 to 10 pixels short of the position label and is centred on the
    // label's middle. It reads the label's bounds, so it must come after the label is placed.
    playback->positionSlider->setBounds(10, playback->positionLabel->getBounds().getCentreY() - 12, playback->positionLabel->getX() - 20, 24);
}

// With newTransaction, the action opens its own unnamed transaction and is undone alone. Without
// it, the action joins the current transaction, so one undo reverts both.
bool MainComponent::perform(juce::UndoableAction* action, juce::String name, bool newTransaction)
{
    if (newTransaction)
        undoManager.beginNewTransaction(juce::String());
    return undoManager.perform(action, name);
}

void MainComponent::setHeader()
{
    // The title goes to the top-level window only when this component sits inside one. While it
    // has no parent, it is its own top level and nothing is renamed.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->setName(title);
}

void MainComponent::newProject()
{
    clearProject();
    gridModel->updateContent();
    totalLengthLabel->setText(CDDuration(0).toString(), juce::dontSendNotification);
    updateCDTextDisplay(true);
    playback->reset();
    // The undo history is cleared after the reset, so no step can reach back into the old project.
    undoManager.clearUndoHistory();
    state.startNewProject();
}

void MainComponent::clearProject()
{
    cdItem.reset();
}

void MainComponent::updateCDTextDisplay(bool clear)
{
    // With clear set, the fields are emptied whatever cdItem holds. setText with false sends no
    // change message, so textEditorTextChanged does not run for these updates.
    const std::pair<juce::TextEditor*, const juce::String*> fields[] = {
        { titleEditor.get(), &cdItem.discTitle },
        { performerEditor.get(), &cdItem.discPerformer },
        { mcnEditor.get(), &cdItem.mcn },
    };
    for (const auto& [field, value] : fields)
    {
        const juce::String text = clear ? juce::String() : *value;
        field->setText(text, false);
        // The caret goes to the start, so a long text shows its beginning.
        field->setCaretPosition(0);
        field->setTooltip(text);
    }
}

// ---- Disc fields --------------------------------------------------------------

void MainComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor == titleEditor.get() || &editor == performerEditor.get())
    {
        // Title and performer are checked and marked on every keystroke; the header is refreshed
        // only while the text is valid.
        const bool valid = DiscFields::isValidText(editor.getText());
        DiscFields::setMark(editor, valid);
        if (valid)
            setHeader();
    }
    else if (&editor == mcnEditor.get())
    {
        const auto check = DiscFields::checkMcn(editor.getText(), previousMcnText);
        DiscFields::setMark(editor, check.valid);
        if (check.valid)
            setHeader();
        // previousMcnText is updated before the completed text is set, because setText with true
        // notifies again and re-enters this method with the completed text.
        previousMcnText = check.previous;
        if (check.completed.isNotEmpty())
        {
            editor.setText(check.completed, true);
            // After completion, the single character at index 12 is selected, so the next
            // keystroke replaces it.
            editor.setHighlightedRegion({ 12, 13 });
        }
    }
}

void MainComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // Taking the focus makes the field lose it, so Return commits through textEditorFocusLost().
    grabKeyboardFocus();
}

void MainComponent::textEditorFocusLost(juce::TextEditor& editor)
{
    // A field marked invalid is never written, also when another field is
    // the one that lost the focus (as when the invalid one takes it back).
    const auto textOf = [](const juce::TextEditor& field, const juce::String& stored) {
        // A field marked invalid contributes its stored value, and a valid one its typed text.
        // With a valid new title and an invalid MCN, for example, the commit writes the title and
        // keeps the old MCN.
        return DiscFields::isMarkedInvalid(field) ? stored : field.getText();
    };
    // An invalid field takes the focus back and is not written. The commit builds its DiscFields
    // on the undo manager, so the change can be undone.
    if (DiscFields::isMarkedInvalid(editor))
        editor.grabKeyboardFocus();
    else
        DiscFields(cdItem, undoManager, this)
            .commit(textOf(*titleEditor, cdItem.discTitle), textOf(*performerEditor, cdItem.discPerformer),
                    textOf(*mcnEditor, cdItem.mcn));

    if (&editor == mcnEditor.get())
        editor.setHighlightedRegion({ 0, 0 });
    editor.setTooltip(editor.getText());
}

bool MainComponent::closeAllowed()
{
    // With no rows, or after a finished upload, the window closes without asking.
    if (cdItem.items.isEmpty() || state.isUploaded())
        return true;

    Prompter::Request r;
    r.icon = Prompter::Icon::warning;
    r.title = "Warning!";
    r.message = "Warning, you have not completed the upload process. Your content has not been uploaded to our "
                "servers. If you wish to finish your upload now click OK and complete Step 3 before exiting the "
                "software.";
    r.buttons = { juce::translate("OK"), juce::translate("Exit") };
    r.returnKeyButton = 0;
    r.escapeKeyButton = 0;  // Escape keeps the program running
    // Return and Escape both pick OK (0), which keeps the program open; only Exit (1) allows the
    // close.
    return Prompter::get().show(r).button == 1;
}

void MainComponent::makeWorkflow()
{
    workflow = std::make_unique<StepWorkflow>(state, cdItem, *this, *this, *this);
    finisher = std::make_unique<ProjectFinisher>(state, cdItem, *this, *this);
}

void MainComponent::enableStep(Step step, bool enabled)
{
    juce::Button* const buttons[] = { step1Button.get(), step2Button.get(), step3Button.get() };
    // Step values index this array directly, so Step must count 0 to 2 in the order of the three
    // buttons.
    buttons[(int) step]->setEnabled(enabled);
}

void MainComponent::showMakeChanges(bool makeChanges)
{
    const juce::String text = makeChanges ? "Make Changes" : "Burn Test CD";
    step2Button->setButtonText(text);
    step2Button->setTooltip(text);
}

void MainComponent::setDiscFieldsReadOnly(bool readOnly)
{
    for (auto* field : { titleEditor.get(), performerEditor.get(), mcnEditor.get() })
        field->setReadOnly(readOnly);
}

void MainComponent::showMcnFieldWhenFilled()
{
    // A field holding only spaces counts as empty and is hidden.
    mcnEditor->setVisible(mcnEditor->getText().trim().isNotEmpty());
}

void MainComponent::refresh()
{
    gridModel->renumberItems();
    gridModel->updateContent();
    updateCDTextDisplay(false);
}

void MainComponent::pausePlayback()
{
    playback->pause();
}

int MainComponent::getSelectedRow() const
{
    return gridModel->getSelectedRow(0);
}

void MainComponent::quitProgram()
{
    juce::JUCEApplicationBase::quit();
}

void MainComponent::showProject()
{
    gridModel->renumberItems();
    gridModel->updateContent();
    setHeader();
    updateCDTextDisplay(false);
    preparePlaylist();
}

bool MainComponent::finishProject()
{
    return finisher->finishProject();
}

bool MainComponent::exportDDP(juce::File folder, TrackSources& sources)
{
    // An opened set's own CD-TEXT goes out as it came while its texts are unedited.
    cdItem.originalCDText = state.getOpenedCDText().streamFor(cdItem);
    // The opened set's CD-TEXT stream is refreshed just before the export, and hasCDText decides
    // whether CD-TEXT goes into the set at all.
    return DDPExportWindow::exportSet(cdItem, folder, CDTextCodec::hasCDText(cdItem), cipher.get(),
                                      Prompter::get(), &sources);
}

bool MainComponent::importDDP(juce::File folder)
{
    // The old project is reset before the import. A failed import clears it again and the views
    // are still refreshed, so a failure leaves an empty project rather than the old one.
    newProject();
    const bool ok = cdItem.importDDP(folder, cipher.get(), Prompter::get());
    if (! ok)
        clearProject();
    gridModel->renumberItems();
    gridModel->updateContent();
    setHeader();
    updateCDTextDisplay(false);
    preparePlaylist();
    return ok;
}

void MainComponent::saveCDText()
{
    const juce::File chosen = Prompter::get().chooseFileToSave("Save CD Text to...", "*.bin");
    // An empty file means the chooser was cancelled.
    if (chosen == juce::File())
        return;
    juce::String path = chosen.getFullPathName();
    // The check ignores case: disc.BIN is kept as it is, disc becomes disc.bin, and disc.txt
    // becomes disc.txt.bin.
    if (! path.toLowerCase().endsWith(".bin"))  // covers a name with no extension too
        path += ".bin";
    if (! cdItem.exportCDText(path))
        Prompter::get().error(cdItem.errorText.isNotEmpty() ? cdItem.errorText
                                                            : "The CD-TEXT file " + path + " could not be written.");
}

bool MainComponent::exportAudioDisc()
{
    // The test CD carries what the delivery would: an opened set's own
    // CD-TEXT while its texts are unedited.
    cdItem.originalCDText = state.getOpenedCDText().streamFor(cdItem);
    // The dialog outlives its window: the window is destroyed at the end of the inner scope, and
    // burnSucceeded is read only after that.
    AudioBurnerDialog dialog(&cdItem, UserFolders::cacheFolder());
    {
        DiscDialogWindow window("Burn CD", juce::Colour(0xFFF0F0F0), true);
        window.show(dialog, this);
        window.runModalLoop();
    }
    return dialog.burnSucceeded;
}

bool MainComponent::importAudioDisc(juce::File folder)
{
    // The open project stays as it is until a copy is handed over: leaving
    // the dialog without one (Exit, Escape, no disc, a failed read) changes
    // nothing, neither the rows nor the audio they play nor the undo history.
    RipperDialog dialog(&cdItem, folder.getFullPathName());
    {
        DiscDialogWindow window("Copy CD", juce::Colour(0xFFF0F0F0), true);
        window.show(dialog, this);
        window.runModalLoop();
    }
    // A copy is never handed over once the program quits.
    if (QuitRequest::hasBegun() || ! dialog.hasCopy() || ! dialog.handOver([this] { newProject(); }))
        return false;
    gridModel->renumberItems();
    gridModel->updateContent();
    setHeader();
    updateCDTextDisplay(false);
    preparePlaylist();
    return dialog.ripSucceeded;
}

bool MainComponent::openDDPSet()
{
    // The open project stays as it is unless a set is read in full.
    if (! DDPOpenCommand::run(cdItem, state.getOpenedCDText(), [this] { newProject(); }, Prompter::get()))
        return false;
    showProject();
    return true;
}

void MainComponent::buttonClicked(juce::Button* button)
{
    // Each step button forwards its click to the matching workflow step; any other button is
    // ignored.
    if (button == step1Button.get())
        workflow->step1();
    else if (button == step2Button.get())
        workflow->step2();
    else if (button == step3Button.get())
        workflow->step3();
}

//==============================================================================
// Menus and commands: every command is inactive while the play timer runs.
juce::StringArray MainComponent::getMenuBarNames()
{
    // This order fixes the indices that getMenuForIndex() switches on: 0 Tools, 1 Edit, 2 Help, 3
    // Tech Support.
    return { "Tools", "Edit", "Help", "Tech Support" };
}

juce::PopupMenu MainComponent::getMenuForIndex(int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    // Without a main window or its command manager, every menu comes back empty.
    auto* commands = mainWindow != nullptr ? mainWindow->getCommandManager() : nullptr;
    if (commands == nullptr)
        return menu;

    switch (topLevelMenuIndex)
    {
        case 0:
            menu.addCommandItem(commands, audioSettingsCommand);
            menu.addCommandItem(commands, exportTracksCommand);
            menu.addCommandItem(commands, pqSheetCommand);
            break;
        case 1:
            menu.addCommandItem(commands, undoCommand);
            menu.addCommandItem(commands, redoCommand);
            break;
        case 2:
            menu.addCommandItem(commands, instructionsCommand);
            menu.addCommandItem(commands, aboutCommand);
            break;
        case 3: menu.addCommandItem(commands, techSupportCommand); break;
        default: break;
    }
    return menu;
}

void MainComponent::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    // Each command listed here has a case in getCommandInfo() and in perform(), so adding one
    // means adding both cases.
    commands.addArray({ audioSettingsCommand, instructionsCommand, aboutCommand, undoCommand, redoCommand,
                        techSupportCommand, exportTracksCommand, pqSheetCommand });
}

void MainComponent::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& info)
{
    // While the play timer runs, every command is inactive, and undo and redo additionally need
    // something to undo or redo.
    const bool idle = ! playback->isTimerRunning();
    const auto command = juce::ModifierKeys::commandModifier;
    switch (commandID)
    {
        case audioSettingsCommand:
            info.setInfo("Audio Settings", "Change audio settings", "General", 0);
            info.setActive(idle);
            break;
        case instructionsCommand:
            info.setInfo("Instructions", "Download Instruction Pdf", "General", 0);
            info.setActive(idle);
            break;
        case aboutCommand:
            info.setInfo("About", "Show about box", "General", 0);
            info.setActive(idle);
            break;
        case techSupportCommand:
            info.setInfo("Tech Support", "Download Tech Support Pdf", "General", 0);
            info.setActive(idle);
            break;
        case exportTracksCommand:
            info.setInfo("Export Tracks as WAV...", "Writes each track as a WAV file into a folder", "General", 0);
            // Exporting tracks and writing a PQ sheet both need at least one row.
            info.setActive(idle && ! cdItem.items.isEmpty());
            break;
        case undoCommand:
            info.setInfo("Undo", "Undoes the last operation.", "General", 0);
            info.setActive(idle && undoManager.canUndo());
            // Undo is command+Z; redo has two keys, command+shift+Z and command+Y.
            info.addDefaultKeypress('z', command);
            break;
        case redoCommand:
            info.setInfo("Redo", "Redoes the last operation.", "General", 0);
            info.setActive(idle && undoManager.canRedo());
            info.addDefaultKeypress('z', command | juce::ModifierKeys::shiftModifier);
            info.addDefaultKeypress('y', command);
            break;
        case pqSheetCommand:
            info.setInfo("PQ Sheet...", "Writes the PQ sheet of the master as a PDF", "General", 0);
            info.setActive(idle && ! cdItem.items.isEmpty());
            break;
        default: break;
    }
}

bool MainComponent::perform(const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    const juce::Colour dialogBackground(0xFFF0F0F0);
    switch (info.commandID)
    {
        case audioSettingsCommand:
        {
            // The selector offers outputs only: no inputs, exactly two output channels shown as a
            // stereo pair, and no MIDI.
            juce::AudioDeviceSelectorComponent selector(deviceManager, 0, 0, 2, 2, false, false, true, false);
            selector.setSize(500, 450);
            FixedWindowHints fixedSize { selector };
            // The modal dialog blocks until it is closed, so the device state is stored right
            // after the user's changes.
            juce::DialogWindow::showModalDialog("Audio Settings", &selector, this, dialogBackground, true, false);
            storeAudioDeviceState();
            return true;
        }
        case instructionsCommand: WebPageLauncher::openOrReport(juce::URL(StoredSettings::getHelpPage())); return true;
        case aboutCommand:
        {
            AboutDialog about { juce::URL(StoredSettings::getMakerPage()) };
            juce::DialogWindow::showModalDialog("About", &about, this, dialogBackground, true, false);
            return true;
        }
        case techSupportCommand: WebPageLauncher::openOrReport(juce::URL(StoredSettings::getSupportPage())); return true;
        case exportTracksCommand:
            // Playback pauses before the tracks are exported.
            pausePlayback();
            TrackExportCommand::run(cdItem, Prompter::get());
            return true;
        case pqSheetCommand:
        {
            PQSheetFlow flow(cdItem, Prompter::get());
            // The PQ flow can finish and lock the project through the workflow, and it takes its
            // folder from the project's working folder.
            flow.finishProject = [this] { return workflow->finishAndLock(); };
            flow.setFolder = [this] { return state.getWorkingFolder(); };
            flow.run();
            return true;
        }
        case undoCommand: undoManager.undo(); return true;
        case redoCommand: undoManager.redo(); return true;
        default: return false;
    }
}

void MainComponent::storeTableLayout()
{
    // The layout goes into the properties in memory; it reaches disk only when they are saved.
    StoredSettings::getInstance()->getProps()->setValue("defaulttablelayout", gridModel->getHeader().toString());
}

void MainComponent::storeAudioDeviceState()
{
    auto* props = StoredSettings::getInstance()->getProps();
    const auto state = deviceManager.createStateXml();
    // With no device state the key is set to an empty string, which openAudioOutput() treats as
    // nothing saved.
    props->setValue("audioDeviceState", state != nullptr ? state->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String());
    props->saveIfNeeded();

    // A device chosen after none could be opened at start is used from now on.
    if (! playerConnected && AudioOutput::isOpen(deviceManager))
        connectPlayer();
}

int MainComponent::checkDisc()
{
    DiscValidator validator(cdItem);
    // The wrong check digit shows selected while the box asks about it; after
    // "No" the field takes the focus with it selected, for the right one.
    juce::Range<int> questioned;
    // The validator calls back to select MCN characters, and the last range it selects is kept so
    // it can be selected again for typing.
    validator.selectMcnCharacters = [this, &questioned](juce::Range<int> range) {
        mcnEditor->setHighlightedRegion(range);
        questioned = range;
    };
    const int result = validator.check();
    // Only a result of 0 with a questioned range re-selects it; any other result, or no question
    // at all, leaves the field as it is.
    if (result == 0 && ! questioned.isEmpty())
        DiscFields::selectForTyping(*mcnEditor, questioned);
    return result;
}

//==============================================================================
// Track operations
TrackOperations MainComponent::trackOperations()
{
    // Each track operation builds a fresh TrackOperations bound to the project, the undo manager
    // and this component, and calls preparePlaylist() after a change.
    return TrackOperations(cdItem, undoManager, this, [this] { preparePlaylist(); });
}

bool MainComponent::importTrack(int selectedRow) { return trackOperations().importTrack(selectedRow); }
void MainComponent::deleteTrack(int row) { trackOperations().deleteTrack(row); }
void MainComponent::addPause(int row) { trackOperations().addPause(row); }
void MainComponent::deleteIndex(int row) { trackOperations().deleteIndex(row); }

void MainComponent::rowsChanged()
{
    // The table is checked because it may already be gone; the playlist is prepared either way.
    if (gridModel != nullptr)
    {
        gridModel->renumberItems();
        gridModel->updateContent();
    }
    preparePlaylist();
}

ProjectSettings MainComponent::getProjectSettings() const
{
    // The settings start from ProjectSettings' own defaults, and each one is replaced by the
    // stored value when present. Without a settings instance, all defaults stay.
    ProjectSettings s;
    if (auto* settings = StoredSettings::getInstance())
    {
        auto* props = settings->getProps();
        s.defaultPause = props->getIntValue("defaultpause", s.defaultPause);
        s.indexOffset = props->getIntValue("indexoffset", s.indexOffset);
        s.incrementISRC = props->getIntValue("incISRC", s.incrementISRC);
    }
    return s;
}

void MainComponent::refreshTable()
{
    gridModel->renumberItems();
    gridModel->updateContent();
}

void MainComponent::setTotalLength(CDDuration length)
{
    totalLengthLabel->setText(length.toString(), juce::dontSendNotification);
}

// ---- Playback ---------------------------------------------------------------
// What the playback controller needs of the table.

void MainComponent::selectRow(int row)
{
    gridModel->selectRow(row);
}

void MainComponent::followPlayedRow(int row)
{
    // The played row is selected with both flags false, unlike selectRow(), which relies on the
    // table's defaults.
    gridModel->selectRow(row, false, false);
}

void MainComponent::repaintRows()
{
    gridModel->updateContent();
    gridModel->repaint();
}

bool MainComponent::outputReadyToPlay()
{
    return AudioOutput::readyToPlay(deviceManager);
}

// ---- Master upload ----------------------------------------------------------

TransferSettings MainComponent::makeTransferSettings()
{
    TransferSettings t;
    t.makeMonitor = [this](const juce::String& title, const juce::String& message) {
        // Each monitor made for a transfer is given this component's transferProgress and its
        // progressWindow pointer.
        return std::make_unique<TransferProgressWindow>(title, message, transferProgress, &progressWindow);
    };
    // Shorter time limits for tests only; never longer than the real ones.
    if (auto* s = StoredSettings::getInstance())
        t.timeScale = juce::jlimit(0.01, 1.0, s->getProps()->getDoubleValue("transferTimeScale", 1.0));
    if (auto* s = StoredSettings::getInstance())
        t.ftpCACertificate = s->getProps()->getValue("ftpCACertificate").trim();
    return t;
}

bool MainComponent::getFTPproperties()
{
    WebServiceClient client(makeTransferSettings(), webServiceURL, StoredSettings::getFTPPort());
    bool multiDisc = state.isMultiDisc();
    // multiDisc goes in with the current value and comes back as verifyUser leaves it. It is
    // written back whether or not the verification succeeds.
    const bool ok = client.verifyUser(state.getCustomerID(), state.getQuotationID(), ftpProperties, multiDisc);
    state.setMultiDisc(multiDisc);
    return ok;
}

bool MainComponent::startRemoteActivity()
{
    WebServiceClient client(makeTransferSettings(), webServiceURL, StoredSettings::getFTPPort());
    const bool ok = client.createActivities(ftpProperties);
    return ok;
}

bool MainComponent::emptyFTPfolder(int discNumber)
{
    // Each FTP call builds its own uploader from fresh settings and the ftpProperties that
    // getFTPproperties() filled in.
    FtpUploader uploader(makeTransferSettings(), ftpProperties, cipher.get());
    const bool ok = uploader.emptyFolder(discNumber);
    return ok;
}

bool MainComponent::exportFTP(juce::File folder, int discNumber)
{
    FtpUploader uploader(makeTransferSettings(), ftpProperties, cipher.get());
    const bool ok = uploader.upload(folder, discNumber);
    return ok;
}

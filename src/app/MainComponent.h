#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "FinishOperations.h"
#include "StepOperations.h"
#include "WorkflowState.h"
#include "WorkflowView.h"
#include "editor/TableOwner.h"
#include "model/CDItem.h"
#include "playback/MultipleAudioTransportSource.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackHost.h"
#include "upload/FTPproperties.h"
#include "upload/TransferSession.h"
#include "upload/UploadOperations.h"

class MainWindow;
class CustomGridModel;
class StepWorkflow;
class ProjectFinisher;
class RawAudioFormat;
class TrackOperations;

// The content of the main window and the hub of the program: it owns the
// project, the undo history, the audio output, the run's cipher, the
// workflow's state and the playback controller, and wires the step buttons,
// the disc fields and the table to them.
class MainComponent : public juce::Component,
                      public juce::Button::Listener,
                      public juce::TextEditor::Listener,
                      public juce::MenuBarModel,
                      public juce::ApplicationCommandTarget,
                      public juce::DragAndDropContainer,
                      public TableOwner,
                      public PlaybackHost,
                      public UploadOperations,
                      public WorkflowView,
                      public StepOperations,
                      public FinishOperations
{
public:
    explicit MainComponent(MainWindow* window);
    ~MainComponent() override;

    // juce::Component
    void paint(juce::Graphics&) override;
    void resized() override;

    // juce::MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int, int) override {}

    // juce::ApplicationCommandTarget
    enum CommandIDs
    {
        audioSettingsCommand = 0x2000,
        instructionsCommand = 0x2001,
        aboutCommand = 0x2002,
        techSupportCommand = 0x2003,
        undoCommand = 0x2004,
        redoCommand = 0x2005,
        exportTracksCommand = 0x2006,
        pqSheetCommand = 0x2010
    };
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return findFirstTargetParentComponent(); }
    void getAllCommands(juce::Array<juce::CommandID>&) override;
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform(const juce::ApplicationCommandTarget::InvocationInfo&) override;
    void storeTableLayout();  // the columns' order and widths, into the settings (not saved yet)
    void storeAudioDeviceState();  // after the Audio Settings dialog: kept and saved at once

    void buttonClicked(juce::Button*) override;
    // Disc fields: live checks while typing, commit when a field is left.
    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override {}
    void textEditorFocusLost(juce::TextEditor&) override;

    // Every undoable edit of the program passes here.
    bool perform(juce::UndoableAction* action, juce::String name, bool newTransaction) override;
    juce::UndoManager& getUndoManager() override { return undoManager; }

    // The change actions' refresh: renumber, table, playlist; disc fields.
    CDItem* getChangedProject() override { return &cdItem; }
    void rowsChanged() override;
    void discTextChanged() override { updateCDTextDisplay(false); }

    // The stored settings the project's rules read, as they are now.
    ProjectSettings getProjectSettings() const override;
    void takeKeyboardFocus() override { grabKeyboardFocus(); }

    // Names the window: always the application's name.
    void setHeader();

    // The master: validation, writing and reloading the image set.
    bool finishProject() override;
    bool exportDDP(juce::File folder, TrackSources& sources) override;
    bool importDDP(juce::File folder) override;
    bool exportAudioDisc() override;
    bool importAudioDisc(juce::File folder) override;
    bool openDDPSet() override;
    void saveCDText();
    // Shows the project's rows and disc fields again and rebuilds the playlist.
    void showProject() override;

    StepWorkflow& getWorkflow() { return *workflow; }
    WorkflowState& getState() { return state; }

    // Validation before a finish (DiscValidator): 0 refused, else 1 plus the
    // number of questions accepted.
    int checkDisc() override;

    // Project reset and the quit question.
    void newProject() override;
    void clearProject();
    bool closeAllowed();

    void updateCDTextDisplay(bool clear);

    // ---- Playback: the controller drives the transport and its widgets.
    PlaybackController& getPlayback() { return *playback; }
    bool preparePlaylist() override { return playback->preparePlaylist(); }
    bool isPlaying() const override { return playback->isPlaying(); }
    bool keyPressed(const juce::KeyPress& key) override { return playback->keyPressed(key); }

    // What the controller needs of the table.
    void selectRow(int row) override;
    void followPlayedRow(int row) override;
    void repaintRows() override;
    bool outputReadyToPlay() override;

    // Track operations: thin calls into TrackOperations.
    bool importTrack(int selectedRow) override;
    void deleteTrack(int row) override;
    void addPause(int row) override;
    void deleteIndex(int row);
    void refreshTable();
    void setTotalLength(CDDuration length) override;

    // Read by the table.
    MasterType getMasterType() const override { return state.getMasterType(); }
    bool isLocked() const override { return state.isLocked(); }

    // ---- What the step workflow and the finisher change on the window.
    void enableStep(Step step, bool enabled) override;
    void showMakeChanges(bool makeChanges) override;
    void setDiscFieldsReadOnly(bool readOnly) override;
    void showMcnFieldWhenFilled() override;
    void refresh() override;

    // ---- What the steps ask besides the upload and the finish.
    void pausePlayback() override;
    int getSelectedRow() const override;
    void quitProgram() override;

    // ---- Master upload: thin calls into src/upload (WebServiceClient,
    // FtpUploader); each runs behind its own progress window.
    bool getFTPproperties() override;
    bool startRemoteActivity() override;
    bool emptyFTPfolder(int discNumber) override;
    bool exportFTP(juce::File folder, int discNumber) override;

    bool audioOutputOpen() const { return playerConnected; }

    // ---- What the component owns, in construction order (destruction runs in
    // reverse); the widgets and the project are open to the tests' checks.
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer audioSourcePlayer;

private:
    juce::TimeSliceThread readAheadThread { "audio file preview" };  // outlives the transport's read-ahead buffers

public:
    MultipleAudioTransportSource transportSource;

private:
    juce::AudioFormatManager formatManager;  // the player's readers come from here: kept before the project
    WorkflowState state;                     // the master type is asked for before anything else

public:
    std::unique_ptr<juce::TextEditor> titleEditor, performerEditor, mcnEditor;
    std::unique_ptr<juce::Label> totalLengthLabel;
    std::unique_ptr<juce::TextButton> step1Button, step2Button, step3Button;

    std::unique_ptr<CustomGridModel> gridModel;
    CDItem cdItem;

private:
    juce::UndoManager undoManager { 30000, 30 };

public:
    juce::String previousMcnText;
    std::unique_ptr<juce::BlowFish> cipher;

private:
    TrackOperations trackOperations();
    TransferSettings makeTransferSettings();

    // What only the component itself uses.
    MainWindow* mainWindow = nullptr;
    RawAudioFormat* rawFormat = nullptr;  // registered last in formatManager, which owns it
    std::unique_ptr<juce::Label> titleLabel, performerLabel, mcnLabel, totalLengthCaption;
    std::unique_ptr<juce::Label> poweredByLabel;
    std::unique_ptr<juce::HyperlinkButton> infoLink;
    std::unique_ptr<juce::Label> step1Label, step2Label, step3Label;
    std::unique_ptr<juce::Label> optionalLabel;
    juce::String title;
    double transferProgress = 0;
    juce::String webServiceURL;
    FTPproperties ftpProperties;
    juce::AlertWindow* progressWindow = nullptr;  // the running request's window, null when none

    static MasterType askMasterType();
    void makeDiscFields();
    void makeCredits();
    void makeStepButtons();
    void makeWorkflow();
    void openAudioOutput();
    void connectPlayer();

    bool playerConnected = false;
    std::unique_ptr<StepWorkflow> workflow;
    std::unique_ptr<ProjectFinisher> finisher;
    std::unique_ptr<PlaybackController> playback;  // its widgets are children: removed before it goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};

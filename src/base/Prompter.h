#pragma once

#include <juce_core/juce_core.h>

// Every modal box of the program goes through this interface: the program
// shows real alert windows (AlertPrompter, installed by the application as
// the standard prompter), tests install a double that records the texts and
// answers with scripted choices. The model never reaches for the prompter in
// use: whoever calls it passes one in.
class Prompter
{
public:
    enum class Icon { none, info, warning, question };

    struct Field
    {
        enum class Kind { text, slider };
        Kind kind = Kind::text;
        juce::String name;     // key of the value in the reply
        juce::String label;    // shown beside or above the field
        juce::String initial;  // text, or the slider's start value as text
        double minimum = 0, maximum = 0, step = 1;
        bool password = false;
    };

    struct Request
    {
        Icon icon = Icon::none;
        juce::String title;
        juce::String message;
        juce::StringArray buttons;   // in the order shown
        int returnKeyButton = -1;    // button pressed by Return, -1 none
        int escapeKeyButton = -1;    // button pressed by Escape, -1 none
        juce::String note;           // text of a label under the fields
        juce::Array<Field> fields;
    };

    struct Reply
    {
        int button = -1;  // index into Request::buttons; -1 when the box was closed otherwise
        juce::StringPairArray values;
    };

    virtual ~Prompter() = default;

    virtual Reply show(const Request& request) = 0;

    // Asks for files to open; an empty array when the user cancels.
    virtual juce::Array<juce::File> chooseFilesToOpen(const juce::String& title,
                                                      const juce::File& initialFolder,
                                                      const juce::String& patterns) = 0;

    // Asks for a file to save to (warning before an existing file is
    // replaced); File() when the user cancels.
    virtual juce::File chooseFileToSave(const juce::String& title, const juce::String& patterns) = 0;

    // The same with a name the chooser offers first; by default the name is
    // not offered.
    virtual juce::File chooseFileToSave(const juce::String& title, const juce::String& patterns,
                                        const juce::String& suggestedName)
    {
        juce::ignoreUnused(suggestedName);
        return chooseFileToSave(title, patterns);
    }

    // Asks for a folder; File() when the user cancels (or no chooser can be shown).
    virtual juce::File chooseFolder(const juce::String& title);

    // Shorthands.
    void inform(Icon icon, const juce::String& title, const juce::String& message,
                const juce::String& button = "OK");
    void error(const juce::String& message) { inform(Icon::warning, "Error!", message); }
    void warning(const juce::String& message) { inform(Icon::warning, "Warning!", message); }
    int choose(Icon icon, const juce::String& title, const juce::String& message,
               const juce::StringArray& buttons, int escapeKeyButton = -1);
    bool askYesNo(const juce::String& title, const juce::String& message);      // question icon, "Yes"/"No"
    bool askOkCancel(Icon icon, const juce::String& title, const juce::String& message);

    // The prompter in use: the installed one, else the standard one (the
    // program's alert windows), else one that writes to the error stream.
    static Prompter& get();
    static void install(Prompter* prompter);      // null restores the standard one
    static void setStandard(Prompter* prompter);  // the application's alert windows
};

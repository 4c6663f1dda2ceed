#include "AlertPrompter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "ChooserStart.h"
#include "QuitRequest.h"
#include "lookandfeel/FixedWindowHints.h"

namespace
{
juce::MessageBoxIconType toIcon(Prompter::Icon icon)
{
    switch (icon)
    {
        case Prompter::Icon::info: return juce::MessageBoxIconType::InfoIcon;
        case Prompter::Icon::warning: return juce::MessageBoxIconType::WarningIcon;
        case Prompter::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
        case Prompter::Icon::none: break;
    }
    return juce::MessageBoxIconType::NoIcon;
}

// A slider of - and + buttons with a value box on its right, in a 240 x 16
// strip, as the spacing and disc-number questions show it. The value box is
// a plain text field of the box: it holds the focus when the box opens, its
// value selected, so a typed digit replaces it. (The slider's own text box
// would edit in a modal editor of its own, which swallows the click on "Ok"
// that ends the edit.) The - and + buttons take no focus: holding it from
// the box's opening, the - button took a Return or a space as a click and
// lowered the value unseen.
class SliderStrip : public juce::Component
{
public:
    explicit SliderStrip(const Prompter::Field& f)
    {
        setSize(240, 16);
        slider.setSliderStyle(juce::Slider::IncDecButtons);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        slider.setIncDecButtonsMode(juce::Slider::incDecButtonsDraggable_AutoDirection);
        slider.setRange(f.minimum, f.maximum, f.step);
        slider.setValue(f.initial.getDoubleValue(), juce::dontSendNotification);
        slider.setBounds(80, 0, 70, 16);
        slider.onValueChange = [this] { showValue(); };
        addAndMakeVisible(slider);
        for (auto* child : slider.getChildren())
            child->setWantsKeyboardFocus(false);

        valueBox.setBounds(150, 0, 50, 16);
        valueBox.setJustification(juce::Justification::centred);
        valueBox.setIndents(0, 0);
        valueBox.setFont(juce::Font(14.0f));
        valueBox.setColour(juce::TextEditor::outlineColourId, slider.findColour(juce::Slider::textBoxOutlineColourId));
        valueBox.setInputRestrictions(3, "0123456789");
        // Return and Escape belong to the box, as in its text fields.
        valueBox.setEscapeAndReturnKeysConsumed(false);
        valueBox.onReturnKey = [this] { takeTypedValue(); };
        valueBox.onFocusLost = [this] { takeTypedValue(); };
        addAndMakeVisible(valueBox);
        showValue();
    }

    ~SliderStrip() override
    {
        // The value box may still give away the focus as it goes.
        valueBox.onFocusLost = nullptr;
        valueBox.onReturnKey = nullptr;
    }

    void focusValue()
    {
        valueBox.grabKeyboardFocus();
        valueBox.selectAll();
    }

    // A value typed and not yet confirmed counts as the answer.
    double value()
    {
        takeTypedValue();
        return slider.getValue();
    }

private:
    void showValue() { valueBox.setText(juce::String(juce::roundToInt(slider.getValue())), false); }

    // The typed number, kept within the slider's range and steps; an empty
    // box keeps the value it had.
    void takeTypedValue()
    {
        const auto text = valueBox.getText().trim();
        if (text.isNotEmpty())
            slider.setValue(text.getDoubleValue(), juce::dontSendNotification);
        showValue();
    }

    juce::Slider slider;
    juce::TextEditor valueBox;
};
}

namespace
{
// Tab moves the focus through a box's fields and buttons. The buttons hold
// no focus when the box opens (one would take Return), so the first Tab
// makes them reachable; a click on one still leaves the focus where it was.
class TabThroughButtons : public juce::KeyListener
{
public:
    explicit TabThroughButtons(juce::AlertWindow& b) : box(b) {}

    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        if (key.getKeyCode() != juce::KeyPress::tabKey)
            return false;
        const bool forward = ! key.getModifiers().isShiftDown();
        juce::Array<juce::Button*> buttons;
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child))
            {
                button->setWantsKeyboardFocus(true);
                button->setMouseClickGrabsKeyboardFocus(false);
                buttons.add(button);
            }
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused != nullptr && focused != &box && box.isParentOf(focused))
            focused->moveKeyboardFocusToSibling(forward);
        else if (! buttons.isEmpty())
            (forward ? buttons.getFirst() : buttons.getLast())->grabKeyboardFocus();
        return true;
    }

private:
    juce::AlertWindow& box;
};

using Field = Prompter::Field;

// The request's fields: text editors and slider strips, in order.
void addFields(juce::AlertWindow& box, const Prompter::Request& request, juce::OwnedArray<SliderStrip>& sliders)
{
    for (const auto& f : request.fields)
    {
        if (f.kind == Field::Kind::text)
            box.addTextEditor(f.name, f.initial, f.label, f.password);
        else
            box.addCustomComponent(sliders.add(new SliderStrip(f)));
    }
}

// The buttons, Return and Escape on the ones the request names. They answer
// to their own keys and to clicks only: one holding the keyboard focus would
// take Return (the framework gives the first one the focus when the box
// opens). The focus goes to the first field instead; Tab reaches the buttons.
void addButtons(juce::AlertWindow& box, const Prompter::Request& request)
{
    for (int i = 0; i < request.buttons.size(); ++i)
    {
        juce::KeyPress key;
        if (i == request.returnKeyButton)
            key = juce::KeyPress(juce::KeyPress::returnKey);
        if (i == request.escapeKeyButton)
            key = juce::KeyPress(juce::KeyPress::escapeKey);
        box.addButton(request.buttons[i], i + 1, key);
    }
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            button->setWantsKeyboardFocus(false);
}

void focusFirstField(juce::AlertWindow& box, const Prompter::Request& request, juce::OwnedArray<SliderStrip>& sliders)
{
    if (request.fields.isEmpty())
        return;
    const auto& first = request.fields.getReference(0);
    if (first.kind != Field::Kind::text)
        sliders.getFirst()->focusValue();
    else if (auto* editor = box.getTextEditor(first.name))
        editor->grabKeyboardFocus();
}

// What the fields hold, by name.
void readFields(juce::AlertWindow& box, const Prompter::Request& request, juce::OwnedArray<SliderStrip>& sliders,
                Prompter::Reply& reply)
{
    int sliderIndex = 0;
    for (const auto& f : request.fields)
    {
        if (f.kind == Field::Kind::text)
            reply.values.set(f.name, box.getTextEditorContents(f.name));
        else
            reply.values.set(f.name, juce::String(sliders[sliderIndex++]->value()));
    }
}
}

Prompter::Reply AlertPrompter::show(const Request& request)
{
    // Once the program quits, what comes after a dismissed dialog meets no
    // new box: each answers as if closed.
    if (QuitRequest::hasBegun())
        return {};

    // With no message the fields would start beside the title, under the
    // icon: keep the icon's height clear above them.
    const bool clearIcon = request.message.isEmpty() && request.icon != Icon::none && ! request.fields.isEmpty();
    juce::AlertWindow box(request.title, clearIcon ? juce::String("\n\n") : request.message, toIcon(request.icon),
                          nullptr);

    juce::OwnedArray<SliderStrip> sliders;
    addFields(box, request, sliders);

    std::unique_ptr<juce::Label> note;
    if (request.note.isNotEmpty())
    {
        note = std::make_unique<juce::Label>(juce::String(), request.note);
        note->setSize(box.getWidth(), 72);
        box.addCustomComponent(note.get());
    }

    addButtons(box, request);
    TabThroughButtons tabbing(box);
    box.addKeyListener(&tabbing);

    // A box has the size of what it says: it can be moved and closed, not
    // minimised or maximised.
    FixedWindowHints fixedSize { box };
    box.enterModalState(true);
    focusFirstField(box, request, sliders);

    Reply reply;
    reply.button = box.runModalLoop() - 1;
    box.removeKeyListener(&tabbing);
    box.setVisible(false);

    readFields(box, request, sliders, reply);
    if (note != nullptr)
        box.removeCustomComponent(box.getNumCustomComponents() - 1);
    return reply;
}

namespace
{
// The framework's own file chooser, as its FileChooser shows it, except
// that its window goes onto the desktop only once it has its size and
// place. Made at the framework's first size and then moved, a window may
// take back that first size: the framework reads the window's geometry on
// every configure event, and one handled before the window manager has
// carried out the move gives the old geometry, which the framework then
// asks for again. The chooser then stays small in the screen's corner.
juce::Array<juce::File> runChooser(const juce::String& title, const juce::File& start, const juce::String& patterns,
                                   int flags)
{
    juce::WildcardFileFilter filter(patterns.containsNonWhitespaceChars() ? patterns : "*", {}, {});
    juce::FileBrowserComponent browser(flags, start, &filter, nullptr);
    juce::FileChooserDialogBox box(title, {}, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
                                   browser.findColour(juce::AlertWindow::backgroundColourId), nullptr);
    box.removeFromDesktop();
    box.centreWithDefaultSize(nullptr);
    box.addToDesktop();
    const bool chosen = box.runModalLoop() != 0;
    box.setVisible(false);
    juce::Array<juce::File> files;
    if (chosen)
        for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
            files.add(browser.getSelectedFile(i));
    return files;
}
}

juce::Array<juce::File> AlertPrompter::chooseFilesToOpen(const juce::String& title, const juce::File& initialFolder,
                                                         const juce::String& patterns)
{
    if (QuitRequest::hasBegun())
        return {};
    using Browser = juce::FileBrowserComponent;
    const auto files = runChooser(title, ChooserStart::folderFor(initialFolder), patterns,
                                  Browser::openMode | Browser::canSelectFiles | Browser::canSelectMultipleItems);
    if (! files.isEmpty())
        ChooserStart::remember(files.getFirst());
    return files;
}

juce::File AlertPrompter::chooseFileToSave(const juce::String& title, const juce::String& patterns)
{
    return chooseFileToSave(title, patterns, {});
}

juce::File AlertPrompter::chooseFileToSave(const juce::String& title, const juce::String& patterns,
                                           const juce::String& suggestedName)
{
    if (QuitRequest::hasBegun())
        return {};
    auto start = ChooserStart::folderFor(juce::File());
    if (suggestedName.isNotEmpty())
        start = start.getChildFile(suggestedName);
    juce::File chosen;
    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        // The desktop's own dialog, where there is one.
        juce::FileChooser chooser(title, start, patterns, true);
        if (chooser.browseForFileToSave(true))
            chosen = chooser.getResult();
    }
    else
    {
        using Browser = juce::FileBrowserComponent;
        const auto files = runChooser(title, start, patterns,
                                      Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting);
        if (! files.isEmpty())
            chosen = files.getFirst();
    }
    if (chosen == juce::File())
        return {};
    ChooserStart::remember(chosen);
    return chosen;
}

juce::File AlertPrompter::chooseFolder(const juce::String& title)
{
    if (QuitRequest::hasBegun())
        return {};
    using Browser = juce::FileBrowserComponent;
    const auto files = runChooser(title, ChooserStart::folderFor(juce::File()), "*",
                                  Browser::openMode | Browser::canSelectDirectories);
    if (files.isEmpty() || ! files.getFirst().isDirectory())
        return {};
    ChooserStart::remember(files.getFirst().getChildFile("x"));
    return files.getFirst();
}

#include "AlertPrompter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "ChooserStart.h"
#include "ExposeNudger.h"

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

// A labelled slider in a 240 x 16 strip, as the spacing and disc-number
// questions show it.
class SliderStrip : public juce::Component
{
public:
    explicit SliderStrip(const Prompter::Field& f)
    {
        setSize(240, 16);
        slider.setSliderStyle(juce::Slider::IncDecButtons);
        slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 50, 16);
        slider.setIncDecButtonsMode(juce::Slider::incDecButtonsDraggable_AutoDirection);
        slider.setRange(f.minimum, f.maximum, f.step);
        slider.setValue(f.initial.getDoubleValue(), juce::dontSendNotification);
        slider.setBounds(80, 0, 120, 16);
        addAndMakeVisible(slider);
    }
    juce::Slider slider;
};
}

Prompter::Reply AlertPrompter::show(const Request& request)
{
    // With no message the fields would start beside the title, under the
    // icon: keep the icon's height clear above them.
    const bool clearIcon = request.message.isEmpty() && request.icon != Icon::none && ! request.fields.isEmpty();
    juce::AlertWindow box(request.title, clearIcon ? juce::String("\n\n") : request.message, toIcon(request.icon),
                          nullptr);

    juce::OwnedArray<SliderStrip> sliders;
    for (const auto& f : request.fields)
    {
        if (f.kind == Field::Kind::text)
        {
            box.addTextEditor(f.name, f.initial, f.label, f.password);
        }
        else
        {
            auto* strip = sliders.add(new SliderStrip(f));
            box.addCustomComponent(strip);
        }
    }

    std::unique_ptr<juce::Label> note;
    if (request.note.isNotEmpty())
    {
        note = std::make_unique<juce::Label>(juce::String(), request.note);
        note->setSize(box.getWidth(), 72);
        box.addCustomComponent(note.get());
    }

    for (int i = 0; i < request.buttons.size(); ++i)
    {
        juce::KeyPress key;
        if (i == request.returnKeyButton)
            key = juce::KeyPress(juce::KeyPress::returnKey);
        if (i == request.escapeKeyButton)
            key = juce::KeyPress(juce::KeyPress::escapeKey);
        box.addButton(request.buttons[i], i + 1, key);
    }

    // Buttons answer to their own keys and to clicks only: one holding the
    // keyboard focus would take Return (the framework gives the first one the
    // focus when the box opens). The focus goes to the first field instead.
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            button->setWantsKeyboardFocus(false);

    box.enterModalState(true);
    if (! request.fields.isEmpty() && request.fields.getReference(0).kind == Field::Kind::text)
        if (auto* first = box.getTextEditor(request.fields.getReference(0).name))
            first->grabKeyboardFocus();

    Reply reply;
    reply.button = box.runModalLoop() - 1;
    box.setVisible(false);
    ExposeNudger::afterWindowClosed();

    int sliderIndex = 0;
    for (const auto& f : request.fields)
    {
        if (f.kind == Field::Kind::text)
            reply.values.set(f.name, box.getTextEditorContents(f.name));
        else
            reply.values.set(f.name, juce::String(sliders[sliderIndex++]->slider.getValue()));
    }
    if (note != nullptr)
        box.removeCustomComponent(box.getNumCustomComponents() - 1);
    return reply;
}

juce::Array<juce::File> AlertPrompter::chooseFilesToOpen(const juce::String& title, const juce::File& initialFolder,
                                                         const juce::String& patterns)
{
    juce::FileChooser chooser(title, ChooserStart::folderFor(initialFolder), patterns, false);
    if (! chooser.browseForMultipleFilesToOpen())
        return {};
    ChooserStart::remember(chooser.getResult());
    return chooser.getResults();
}

juce::File AlertPrompter::chooseFileToSave(const juce::String& title, const juce::String& patterns)
{
    juce::FileChooser chooser(title, ChooserStart::folderFor(juce::File()), patterns, true);
    if (! chooser.browseForFileToSave(true))
        return {};
    ChooserStart::remember(chooser.getResult());
    return chooser.getResult();
}

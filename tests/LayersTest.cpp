// The folders of src/ are layers: a file may include files of its own folder
// and of the folders listed for it below, never of a folder above it. The
// bottom layers include only the framework's modules without windows. The
// test reads the #include lines of every file under src/; docs/layers.md
// tells the same order in words.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <juce_core/juce_core.h>

#include "support/TestEnvironment.h"

namespace
{
// What each folder may include besides itself. A folder that is not listed
// is an error, so a new folder has to be given its place here first.
const std::map<juce::String, std::set<juce::String>>& allowedIncludes()
{
    static const std::map<juce::String, std::set<juce::String>> table {
        { "base", {} },
        { "model", { "base" } },
        { "lookandfeel", { "base" } },
        { "playback", { "base", "model" } },
        { "upload", { "base", "model" } },
        { "editor", { "base", "model" } },
        { "disckit", { "base", "model" } },
        { "report", { "base", "model" } },
        { "cli", { "base", "model", "report" } },
        { "juceseam", {} },
        { "recorder", { "base", "model", "disckit", "lookandfeel", "playback" } },
        { "app", { "base", "model", "lookandfeel", "playback", "upload", "editor", "disckit", "recorder", "report",
                    "cli", "juceseam" } },
    };
    return table;
}

// The layers below every window, and the framework's modules they may use:
// no graphics, components or devices. The command line's modes are among
// them, so they run without a display. Other layers may use any module.
const std::set<juce::String>& windowlessLayers()
{
    static const std::set<juce::String> layers { "base", "model", "disckit", "report", "cli" };
    return layers;
}

const std::set<juce::String>& windowlessModules()
{
    static const std::set<juce::String> modules { "juce_core", "juce_events", "juce_data_structures",
                                                  "juce_cryptography", "juce_audio_basics",
                                                  "juce_audio_formats" };
    return modules;
}

// The includes of one file written with the given delimiters: quoted ones
// ("Name.h" is a file of the same folder, "folder/Name.h" a file of that
// folder of src/) or angle-bracketed ones (the framework and the system).
juce::StringArray includesOf(const juce::File& file, const char* open, const char* close)
{
    juce::StringArray names;
    juce::StringArray lines;
    lines.addLines(file.loadFileAsString());
    for (auto line : lines)
    {
        line = line.trimStart();
        if (! line.startsWith("#"))
            continue;
        line = line.substring(1).trimStart();
        if (! line.startsWith("include"))
            continue;
        line = line.substring(7).trimStart();
        if (line.startsWith(open))
            names.add(line.fromFirstOccurrenceOf(open, false, false).upToFirstOccurrenceOf(close, false, false));
    }
    return names;
}

juce::StringArray quotedIncludes(const juce::File& file)
{
    return includesOf(file, "\"", "\"");
}

// The framework's module an angle-bracket include names ("juce_core" for
// <juce_core/juce_core.h>, "JuceHeader" for the header of all modules), or
// nothing for a system or library header.
juce::String frameworkModuleOf(const juce::String& name)
{
    const auto first = name.upToFirstOccurrenceOf("/", false, false);
    if (first.startsWith("juce_"))
        return first;
    if (name == "JuceHeader.h")
        return "JuceHeader";
    return {};
}

// Every breach of the layer rules in the tree below src, one line each.
juce::StringArray layerBreaches(const juce::File& src)
{
    juce::StringArray breaches;
    const auto& table = allowedIncludes();
    for (const auto& entry : juce::RangedDirectoryIterator(src, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (! file.hasFileExtension("h;hpp;cpp;cc;c;inl"))
            continue;
        const auto relative = file.getRelativePathFrom(src).replaceCharacter('\\', '/');
        const auto folder = relative.upToFirstOccurrenceOf("/", false, false);
        if (! relative.contains("/"))
        {
            breaches.add(relative + ": a source file outside every layer");
            continue;
        }
        const auto layer = table.find(folder);
        if (layer == table.end())
        {
            breaches.add(relative + ": folder \"" + folder + "\" has no place among the layers");
            continue;
        }
        for (const auto& name : quotedIncludes(file))
        {
            if (file.getParentDirectory().getChildFile(name).existsAsFile())
            {
                // A file next to this one (or below it): the same layer, unless
                // the path leaves the folder.
                const auto target = file.getParentDirectory().getChildFile(name).getRelativePathFrom(src);
                const auto targetFolder = target.replaceCharacter('\\', '/').upToFirstOccurrenceOf("/", false, false);
                if (targetFolder == folder)
                    continue;
                if (layer->second.count(targetFolder) == 0)
                    breaches.add(relative + " includes " + name + " (" + targetFolder + ")");
                continue;
            }
            if (! name.contains("/"))
            {
                breaches.add(relative + " includes " + name + ", which is not a file of its folder");
                continue;
            }
            const auto targetFolder = name.upToFirstOccurrenceOf("/", false, false);
            if (targetFolder == folder)
                continue;
            if (table.count(targetFolder) == 0)
                breaches.add(relative + " includes " + name + " from outside every layer");
            else if (layer->second.count(targetFolder) == 0)
                breaches.add(relative + " includes " + name + ", a layer it may not use");
        }
        if (windowlessLayers().count(folder) == 0)
            continue;
        for (const auto& name : includesOf(file, "<", ">"))
        {
            const auto module = frameworkModuleOf(name);
            if (module.isNotEmpty() && windowlessModules().count(module) == 0)
                breaches.add(relative + " includes <" + name + ">, a module its layer may not use");
        }
    }
    breaches.sort(false);
    return breaches;
}

juce::File sourceRoot()
{
    return juce::File(PLINDOR_TEST_SOURCE_DIR).getParentDirectory().getChildFile("src");
}
}

TEST(Layers, NoFileOfSrcIncludesALayerAboveIt)
{
    const auto src = sourceRoot();
    ASSERT_TRUE(src.getChildFile("model").isDirectory()) << src.getFullPathName();
    const auto breaches = layerBreaches(src);
    EXPECT_TRUE(breaches.isEmpty()) << breaches.joinIntoString("\n");
}

TEST(Layers, EveryIncludeIsChecked)
{
    // A small tree with one breach of each kind, beside lawful includes.
    const auto src = TestEnvironment::freshFolder("layers-tree").getChildFile("src");
    const std::pair<const char*, const char*> files[] = {
        { "base/Prompter.h", "#pragma once\n#include <juce_core/juce_core.h>\n#include <juce_graphics/juce_graphics.h>\n" },
        { "model/CDItem.h", "#pragma once\n#include \"base/Prompter.h\"\n#include <vector>\n"
                            "#include <juce_audio_formats/juce_audio_formats.h>\n#include <juce_cryptography/juce_cryptography.h>\n"
                            " # include <juce_gui_basics/juce_gui_basics.h>\n" },
        { "model/Window.cpp", "#include <JuceHeader.h>\n#include <boost/crc.hpp>\n" },
        { "model/CDItem.cpp", "#include \"CDItem.h\"\n  #  include \"app/MainComponent.h\"\n" },
        { "model/Bad.cpp", "#include \"editor/RowTiming.h\"\n#include \"Missing.h\"\n" },
        { "editor/Grid.cpp", "#include \"model/CDItem.h\"\n#include \"playback/Player.h\"\n" },
        { "disckit/Kit.cpp", "#include \"model/CDItem.h\"\n#include \"recorder/Burn.h\"\n#include <juce_events/juce_events.h>\n"
                             "#include <juce_audio_devices/juce_audio_devices.h>\n" },
        { "recorder/Burn.h", "#include \"disckit/Kit.h\"\n#include \"lookandfeel/Look.h\"\n#include \"upload/Ftp.h\"\n" },
        { "app/MainComponent.h", "#include \"recorder/Burn.h\"\n#include \"editor/Grid.h\"\n#include \"third/x.h\"\n"
                                 "#include <juce_gui_extra/juce_gui_extra.h>\n" },
        { "editor/Grid.h", "#include <juce_gui_basics/juce_gui_basics.h>\n" },
        { "cli/Command.cpp", "#include \"report/Sheet.h\"\n#include \"app/PQSheetFlow.h\"\n"
                             "#include <juce_gui_basics/juce_gui_basics.h>\n#include <juce_core/juce_core.h>\n" },
        { "app/Main.cpp", "#include \"cli/Command.h\"\n" },
        { "extra/Thing.cpp", "#include \"model/CDItem.h\"\n" },
        { "Loose.cpp", "\n" },
    };
    for (const auto& [path, text] : files)
    {
        const auto f = src.getChildFile(path);
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE(f.replaceWithText(text));
    }
    const juce::StringArray expected {
        "Loose.cpp: a source file outside every layer",
        "app/MainComponent.h includes third/x.h from outside every layer",
        "base/Prompter.h includes <juce_graphics/juce_graphics.h>, a module its layer may not use",
        "cli/Command.cpp includes <juce_gui_basics/juce_gui_basics.h>, a module its layer may not use",
        "cli/Command.cpp includes app/PQSheetFlow.h, a layer it may not use",
        "disckit/Kit.cpp includes <juce_audio_devices/juce_audio_devices.h>, a module its layer may not use",
        "disckit/Kit.cpp includes recorder/Burn.h, a layer it may not use",
        "editor/Grid.cpp includes playback/Player.h, a layer it may not use",
        "extra/Thing.cpp: folder \"extra\" has no place among the layers",
        "model/Bad.cpp includes Missing.h, which is not a file of its folder",
        "model/Bad.cpp includes editor/RowTiming.h, a layer it may not use",
        "model/CDItem.cpp includes app/MainComponent.h, a layer it may not use",
        "model/CDItem.h includes <juce_gui_basics/juce_gui_basics.h>, a module its layer may not use",
        "model/Window.cpp includes <JuceHeader.h>, a module its layer may not use",
        "recorder/Burn.h includes upload/Ftp.h, a layer it may not use",
    };
    EXPECT_EQ(layerBreaches(src).joinIntoString("\n"), expected.joinIntoString("\n"));
}

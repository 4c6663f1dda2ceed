#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/Prompter.h"

namespace
{
// Every box is closed without a choice.
class SilentPrompter : public Prompter
{
public:
    Reply show(const Request&) override { return {}; }
    juce::Array<juce::File> chooseFilesToOpen(const juce::String&, const juce::File&, const juce::String&) override
    {
        return {};
    }
    juce::File chooseFileToSave(const juce::String&, const juce::String&) override { return {}; }
};
}

namespace FuzzSupport
{
void initialise()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    // Settings and caches of the fuzzers never touch the user's own.
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("plindor-fuzz-home-" + juce::String((int) getpid()));
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv("DISPLAY");

    // Never shut down: the targets' own statics outlive any point to do it.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(framework);

    // Without a display there is no screen to lay out against; give the
    // framework one so the project object (a progress window owner) can be made.
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    if (displays.displays.isEmpty())
    {
        juce::Displays::Display screen;
        screen.totalArea = screen.userArea = { 0, 0, 1920, 1080 };
        screen.isMain = true;
        screen.scale = 1.0;
        screen.dpi = 96.0;
        displays.displays.add(screen);
    }

    Prompter::install(&prompter());
}

Prompter& prompter()
{
    static SilentPrompter silent;
    return silent;
}

juce::File scratch(const juce::String& name, bool fresh)
{
    // In memory where there is such a folder: the readers open and close
    // their files often, and the framework's streams sync what they write.
    const juce::File shm("/dev/shm");
    const auto base = shm.isDirectory() && shm.hasWriteAccess() ? shm
                                                                 : juce::File::getSpecialLocation(juce::File::tempDirectory);
    const auto folder = base.getChildFile("plindor-fuzz-" + juce::String((int) getpid())).getChildFile(name);
    if (fresh)
        folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void writeFile(const juce::File& file, const uint8_t* data, size_t size)
{
    const int fd = open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    for (size_t done = 0; done < size;)
    {
        const auto n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += (size_t) n;
    }
    close(fd);
}

std::vector<std::string> split(const uint8_t* data, size_t size, const std::string& sep)
{
    std::vector<std::string> parts;
    const std::string all(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    for (;;)
    {
        const auto at = all.find(sep, from);
        if (at == std::string::npos)
        {
            parts.push_back(all.substr(from));
            return parts;
        }
        parts.push_back(all.substr(from, at - from));
        from = at + sep.size();
    }
}
}

#include <cstdio>
#include <cstdlib>

#include "JucesApplication.h"

static juce::JUCEApplicationBase* createApplication()
{
    return new JucesApplication();
}

int main(int argc, char* argv[])
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
    {
        std::fprintf(stderr, "Zelvo Plindor needs a graphical display: DISPLAY is not set.\n");
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, (const char**) argv);
}

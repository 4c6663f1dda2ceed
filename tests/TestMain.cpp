#include <cstdlib>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/TestEnvironment.h"
#include "support/XErrorGuard.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Settings, cache and working folders of the tests live in a private
    // folder of this process, never in the user's own.
    TestEnvironment::isolateUserFolders();
    // Every machine looks the same to the tests: no sound device (ALSA with
    // an empty configuration). Tests that play open a silent device of their own.
    const auto noSound = juce::File::createTempFile(".conf");
    noSound.replaceWithText("");
    setenv("ALSA_CONFIG_PATH", noSound.getFullPathName().toRawUTF8(), 1);
    installForgivingXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    TestEnvironment::removeUserFolders();
    noSound.deleteFile();
    return result;
}

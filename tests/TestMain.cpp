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
    installForgivingXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    TestEnvironment::removeUserFolders();
    return result;
}

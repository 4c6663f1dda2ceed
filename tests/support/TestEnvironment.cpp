/*
 * Creates one temporary root per test process and points HOME and the XDG config and cache
 * variables under it, so whatever the code under test stores in user folders lands there.
 * removeUserFolders deletes the root afterwards, and freshFolder hands out emptied subfolders of
 * it. isolateUserFolders must run first, because root and freshFolder read the shared rootFolder
 * it sets.
 */
#include "TestEnvironment.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
juce::File rootFolder;
}

void TestEnvironment::isolateUserFolders()
{
    // mkdtemp replaces the six Xs in place and creates the folder; if it fails, a fixed fallback
    // path is used instead.
    char pattern[] = "/tmp/plindor-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    rootFolder = juce::File(juce::String(made != nullptr ? made : "/tmp/plindor-test-fallback"));
    rootFolder.createDirectory();
    const auto home = rootFolder.getChildFile("home");
    home.createDirectory();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    ::setenv("XDG_CACHE_HOME", home.getChildFile(".cache").getFullPathName().toRawUTF8(), 1);
}

void TestEnvironment::removeUserFolders()
{
    // Nothing is deleted before isolateUserFolders has run, or while PLINDOR_KEEP_TEST_FILES is
    // set so the files can be inspected.
    if (rootFolder != juce::File() && std::getenv("PLINDOR_KEEP_TEST_FILES") == nullptr)
        rootFolder.deleteRecursively();
}

juce::File TestEnvironment::root()
{
    return rootFolder;
}

juce::File TestEnvironment::freshFolder(const juce::String& name)
{
    auto f = rootFolder.getChildFile(name);
    // Deleting first empties a folder left by an earlier call with the same name.
    f.deleteRecursively();
    f.createDirectory();
    return f;
}

// Runs a libFuzzer target's entry point once on every file named on the
// command line (a folder stands for the files in it), as libFuzzer replays
// inputs, but as a plain program for valgrind.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <juce_core/juce_core.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        const auto given = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[i]));
        juce::Array<juce::File> files;
        if (given.isDirectory())
            files = given.findChildFiles(juce::File::findFiles, false);
        else
            files.add(given);
        files.sort();
        for (const auto& f : files)
        {
            juce::MemoryBlock data;
            if (! f.loadFileAsData(data))
            {
                std::fprintf(stderr, "cannot read %s\n", f.getFullPathName().toRawUTF8());
                return 2;
            }
            LLVMFuzzerTestOneInput(static_cast<const uint8_t*>(data.getData()), data.getSize());
            ++count;
        }
    }
    std::printf("%d inputs replayed\n", count);
    return 0;
}

// What a fresh process pays before its work, side by side with a build of
// the last commit before the PQ sheet and the levels came in (the baseline
// B-old, its build folder given as the one argument):
//
//   start: plindor --help, start to exit (the old program knows no --help:
//     it says a display is missing and ends, at the same point of main), ten
//     starts a side in each round;
//   upload: the upload benchmark's program side as a fresh process each
//     round (UploadBench --upload-once: FtpUploader::upload of a 726 MB set to
//     a local pyftpdlib, as Step 3 does), built from this tree and from the
//     old one, and curl -T of the same files to the same server as the named
//     baseline of both.
//
// Paired rounds, the sides in rotating order; the server's copy removed and
// the page cache's dirty pages written before each upload; each process's
// processor time beside its wall time. Where valgrind is installed, the
// instructions each side runs from its start to its exit (--help) and to its
// first connection (refused: port 1) are counted once by callgrind as well:
// figures the machine's load does not move. Prints every
// round, the min and median of each ratio. Runs without a display, in the
// run's own folder.
//
//   StartupBench <old build folder>   PLINDOR_BENCH_ROUNDS (default 7, at least 5)

#include "BenchFtpServer.h"
#include "BenchSupport.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "app/RunKey.h"
#include "model/DDPWriter.h"

namespace
{
constexpr int tracks = 17;  // 17 x 4 minutes with pauses: a 726 MB audio image, as the upload benchmark's


// Runs a command line through /bin/sh; its exit code, and the processor time
// (user and system) it and its children took.
int runCounted(const std::string& command, double& cpuSeconds)
{
    std::vector<char*> args { (char*) "/bin/sh", (char*) "-c", (char*) command.c_str(), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    cpuSeconds = (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + (double) usage.ru_stime.tv_sec
               + usage.ru_stime.tv_usec / 1e6;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void printSeries(const char* what, const std::vector<double>& r)
{
    std::printf("  %s: min %.3fx, median %.3fx\n", what, *std::min_element(r.begin(), r.end()), bench::Pairs::median(r));
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    if (argc != 2)
    {
        std::printf("usage: StartupBench <build folder of the old commit>\n");
        return 2;
    }
    const auto newBuild = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    const auto oldBuild = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const auto newProgram = newBuild.getChildFile("plindor"), oldProgram = oldBuild.getChildFile("plindor");
    const auto newUpload = newBuild.getChildFile("bench/UploadBench"), oldUpload = oldBuild.getChildFile("bench/UploadBench");
    for (const auto& f : { newProgram, oldProgram, newUpload, oldUpload })
        if (! f.existsAsFile())
        {
            std::printf("missing: %s\n", f.getFullPathName().toRawUTF8());
            return 1;
        }
    bench::RunFolder run("plindor-startup-bench");
    const auto work = run.folder;
    const int rounds = bench::roundsFromEnvironment(7);
    std::printf("start-up benchmark, %d paired rounds, %d cores, load %.1f\n  B-old: %s\n  program: %s\n", rounds,
                juce::SystemStats::getNumCpus(), bench::loadAverage(), oldBuild.getFullPathName().toRawUTF8(),
                newBuild.getFullPathName().toRawUTF8());

    // Start to exit.
    auto starts = [](const juce::File& program) {
        const auto command = "env -u DISPLAY " + bench::quoted(program) + " --help > /dev/null 2>&1";
        const double t0 = bench::now();
        for (int i = 0; i < 10; ++i)
            bench::runShell(command);
        return (bench::now() - t0) / 10.0;
    };
    std::printf("plindor --help, start to exit (mean of ten starts a side)\n");
    bench::Pairs help;
    if (! bench::runPairs(rounds, help, [&] { return starts(oldProgram); }, [&] { return starts(newProgram); }))
        return 1;
    bench::printRatios("program / B-old", help);

    // The same starts counted in instructions, which the machine's load does
    // not change (valgrind's callgrind, when it is there).
    auto instructions = [&](const std::string& command) -> double {
        const auto log = work.getChildFile("callgrind.log");
        bench::runShell("env -u DISPLAY valgrind --tool=callgrind --callgrind-out-file=/dev/null " + command
                        + " > /dev/null 2> " + bench::quoted(log));
        const auto refs = log.loadFileAsString().fromLastOccurrenceOf("refs:", false, false).trim();
        return refs.upToFirstOccurrenceOf("\n", false, false).removeCharacters(",").getDoubleValue();
    };
    if (bench::runShell("command -v valgrind > /dev/null") == 0)
    {
        const double o = instructions(bench::quoted(oldProgram) + " --help");
        const double n = instructions(bench::quoted(newProgram) + " --help");
        std::printf("  instructions from start to exit: B-old %.1f M, program %.1f M (%.3fx)\n", o / 1e6, n / 1e6,
                    o > 0 ? n / o : 0.0);
    }

    // The set, written once by the program's own writer.
    const auto key = RunKey::make();
    const auto cipher = RunKey::makeCipher(key);
    const auto set = work.getChildFile("set");
    {
        const auto files = bench::makeSources(work, tracks, 16);
        CDItem cd;
        bench::fillProject(cd, files);
        DDPWriter writer(cd, set, false, *cipher);
        if (! writer.write())
        {
            std::printf("writing the set failed: %s\n", writer.errorText.toRawUTF8());
            return 1;
        }
        set.getChildFile("Filetype.txt").replaceWithText("Mastertype: Audio CD", false, false, nullptr);
    }
    juce::StringArray names;
    juce::int64 setBytes = 0;
    for (auto& f : set.findChildFiles(juce::File::findFiles, false, "*"))
    {
        names.add(f.getFileName());
        setBytes += f.getSize();
    }
    names.sort(false);
    bench::runShell("cat " + bench::quoted(set) + "/* > /dev/null");

    const auto root = work.getChildFile("server");
    root.getChildFile("bench").createDirectory();
    bench::FtpServer server;
    if (! server.start(root, work.getChildFile("server.log")))
    {
        std::printf("the FTP server did not start\n");
        return 1;
    }
    const auto remote = root.getChildFile("bench");
    auto upload = [&](const std::string& command, double& cpu) {
        for (auto& f : remote.findChildFiles(juce::File::findFiles, false, "*"))
            f.deleteFile();
        bench::dropDirtyPages();
        const double t0 = bench::now();
        const int code = runCounted(command, cpu);
        const double t = bench::now() - t0;
        for (auto& n : names)
            if (remote.getChildFile(n).getSize() != set.getChildFile(n).getSize())
                return -1.0;
        return code == 0 ? t : -1.0;
    };
    const std::string curl = "curl -s -S --disable-epsv -T " + bench::quoted(set.getFullPathName() + "/{" + names.joinIntoString(",") + "}")
                           + " ftp://bench:bench-pw@127.0.0.1:" + std::to_string(server.port) + "/bench/";
    auto once = [&](const juce::File& uploadBench) {
        return "env -u DISPLAY " + bench::quoted(uploadBench) + " --upload-once " + bench::quoted(set) + " "
             + std::to_string(server.port) + " " + key.toStdString() + " > /dev/null";
    };
    std::printf("fresh-process upload of %d files, %.1f MB, to pyftpdlib on 127.0.0.1\n  baseline: %s\n",
                names.size(), setBytes / 1e6, curl.c_str());
    if (bench::runShell("command -v valgrind > /dev/null") == 0)
    {
        // Start to the first connection: the server's port closed for it.
        auto refused = [&](const juce::File& uploadBench) {
            return bench::quoted(uploadBench) + " --upload-once " + bench::quoted(set) + " 1 " + key.toStdString();
        };
        const double o = instructions(refused(oldUpload)), n = instructions(refused(newUpload));
        std::printf("  instructions from start to the first connection (refused): B-old %.1f M, program %.1f M "
                    "(%.3fx)\n",
                    o / 1e6, n / 1e6, o > 0 ? n / o : 0.0);
    }
    // The order of the three rotates from round to round.
    const std::string commands[3] = { curl, once(oldUpload), once(newUpload) };
    double cpu[3] = {};
    std::vector<std::vector<double>> times;
    if (! bench::runRounds(rounds,
                           { { "curl", [&] { return upload(commands[0], cpu[0]); } },
                             { "B-old", [&] { return upload(commands[1], cpu[1]); } },
                             { "program", [&] { return upload(commands[2], cpu[2]); } } },
                           bench::Order::rotate, times, [&](int round, const std::vector<double>& t) {
                               std::printf("  round %d: curl %.3f s (%.2f s processor), B-old %.3f s (%.2f s; %.2fx "
                                           "curl's throughput), program %.3f s (%.2f s; %.2fx) (load %.1f)\n",
                                           round, t[0], cpu[0], t[1], cpu[1], t[0] / t[1], t[2], cpu[2], t[0] / t[2],
                                           bench::loadAverage());
                           }))
        return 1;
    std::vector<double> oldRatio, newRatio, newOverOld;
    for (size_t i = 0; i < times[0].size(); ++i)
    {
        oldRatio.push_back(times[0][i] / times[1][i]);
        newRatio.push_back(times[0][i] / times[2][i]);
        newOverOld.push_back(times[2][i] / times[1][i]);
    }
    printSeries("B-old throughput / curl's", oldRatio);
    printSeries("program throughput / curl's", newRatio);
    printSeries("program time / B-old's", newOverOld);
    root.deleteRecursively();
    return 0;
}

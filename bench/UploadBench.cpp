// The FTP upload of a finished DDP image set of about 726 MB (a 68-minute
// project: IMAGE.DAT, DDPID, DDPMS, PQDESCR, MD5-Checksum.md5, Filetype.txt)
// to a local pyftpdlib server (tests/servers/ftp_server.py on 127.0.0.1),
// against curl uploading the same files to the same server:
//
//   curl -s -S --disable-epsv -T "<set>/{<the six files>}" ftp://<user>:<password>@127.0.0.1:<port>/bench/
//
// Both sides run as a fresh process each round, as a person starts them: the
// program side is this benchmark started again with --upload-once, which
// runs FtpUploader::upload as Step 3 does (one connection, the control files
// sent deciphered, each file's size checked with the server), waited for by
// a message loop as the progress window waits, without drawing one. Paired
// rounds in alternating order; the server's copy is removed before each
// upload. Prints min and median of the throughput ratio program / curl.
// Runs without a display.
//
//   UploadBench                  PLINDOR_BENCH_ROUNDS (default 7),
//                                PLINDOR_BENCH_WORK: the folder to work in
//                                (bench/upload_bench.sh makes a fresh one),
//                                PLINDOR_BENCH_KEEP=1 keeps it.
//   UploadBench --upload-once <set> <port> <run key>

#include "BenchFtpServer.h"
#include "BenchSupport.h"

#include "app/RunKey.h"
#include "model/DDPWriter.h"
#include "upload/FtpUploader.h"
#include "upload/MessageLoopMonitor.h"

namespace
{
constexpr int tracks = 17;  // 17 x 4 minutes with pauses: a 726 MB audio image

juce::File workFolder()
{
    if (auto* w = std::getenv("PLINDOR_BENCH_WORK"); w != nullptr && juce::File::isAbsolutePath(w))
        return juce::File(w);
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("plindor-upload-bench", "");
}

FTPproperties benchTarget(int port)
{
    FTPproperties target;
    target.FTPServer = "127.0.0.1";
    target.port = juce::String(port);
    target.FTPUser = "bench";
    target.FTPPassword = "bench-pw";
    target.RemoteDir = "bench";
    return target;
}

// The program's side of one round, in a process of its own.
int uploadOnce(const juce::File& set, int port, const juce::String& key)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::PrintingPrompter prompter;
    Prompter::install(&prompter);
    const auto cipher = RunKey::makeCipher(key);
    TransferSettings settings;
    settings.makeMonitor = [](const juce::String&, const juce::String&) {
        return std::make_unique<MessageLoopMonitor>();
    };
    FtpUploader uploader(settings, benchTarget(port), cipher.get());
    const bool sent = uploader.upload(set, 0);
    Prompter::install(nullptr);
    return sent ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--upload-once")
        return uploadOnce(juce::File(argv[2]), std::atoi(argv[3]), argv[4]);

    juce::ScopedJuceInitialiser_GUI juceInit;
    bench::describeScreenWithoutDisplay();
    bench::PrintingPrompter prompter;
    Prompter::install(&prompter);
    const auto key = RunKey::make();
    const auto cipher = RunKey::makeCipher(key);
    const auto work = workFolder();
    work.createDirectory();
    const int rounds = bench::roundsFromEnvironment(7);

    // The set, written once by the program's own writer.
    const auto set = work.getChildFile("set");
    set.deleteRecursively();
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
    // Into the page cache.
    bench::runShell("cat " + bench::quoted(set) + "/* > /dev/null");

    const auto root = work.getChildFile("server");
    root.deleteRecursively();
    root.getChildFile("bench").createDirectory();
    bench::FtpServer server;
    if (! server.start(root, work.getChildFile("server.log")))
    {
        std::printf("the FTP server did not start\n");
        return 1;
    }

    const std::string curlCommand = "curl -s -S --disable-epsv -T " + bench::quoted(set.getFullPathName() + "/{"
                                    + names.joinIntoString(",") + "}")
                                  + " ftp://bench:bench-pw@127.0.0.1:" + std::to_string(server.port) + "/bench/";

    const std::string programCommand =
        bench::quoted(juce::File::getSpecialLocation(juce::File::currentExecutableFile)) + " --upload-once "
        + bench::quoted(set) + " " + std::to_string(server.port) + " " + key.toStdString();

    const auto remote = root.getChildFile("bench");
    auto clearRemote = [&] {
        for (auto& f : remote.findChildFiles(juce::File::findFiles, false, "*"))
            f.deleteFile();
        bench::dropDirtyPages();
    };
    auto arrived = [&] {
        for (auto& n : names)
            if (remote.getChildFile(n).getSize() != set.getChildFile(n).getSize())
                return false;
        return true;
    };

    std::printf("FTP upload benchmark: %d files, %.1f MB, to pyftpdlib on 127.0.0.1, %d paired rounds, %d cores, "
                "load %.1f at start\n",
                names.size(), setBytes / 1e6, rounds, juce::SystemStats::getNumCpus(), bench::loadAverage());
    std::printf("  baseline: %s\n", curlCommand.c_str());
    std::printf("  program: %s (FtpUploader::upload in a fresh process: one connection, control files "
                "deciphered, sizes checked)\n",
                programCommand.c_str());

    bench::Pairs pairs;
    const bool ok = bench::runPairs(
        rounds, pairs,
        [&] {
            clearRemote();
            const double t0 = bench::now();
            const int code = bench::runShell(curlCommand);
            const double t = bench::now() - t0;
            return code == 0 && arrived() ? t : -1.0;
        },
        [&] {
            clearRemote();
            const double t0 = bench::now();
            const int code = bench::runShell(programCommand);
            const double t = bench::now() - t0;
            return code == 0 && arrived() ? t : -1.0;
        });
    clearRemote();

    int failures = 0;
    if (ok)
    {
        std::vector<double> throughput;  // program's throughput over curl's, per round
        for (size_t i = 0; i < pairs.baseline.size(); ++i)
            throughput.push_back(pairs.baseline[i] / pairs.program[i]);
        std::printf("  upload throughput / curl's: min %.2fx, median %.2fx (goal >= 0.9x); curl median %.2f s "
                    "(%.0f MB/s), upload median %.2f s (%.0f MB/s)\n",
                    *std::min_element(throughput.begin(), throughput.end()), bench::Pairs::median(throughput),
                    bench::Pairs::median(pairs.baseline), setBytes / 1e6 / bench::Pairs::median(pairs.baseline),
                    bench::Pairs::median(pairs.program), setBytes / 1e6 / bench::Pairs::median(pairs.program));
    }
    else
        ++failures;

    Prompter::install(nullptr);
    root.deleteRecursively();
    if (std::getenv("PLINDOR_BENCH_KEEP") == nullptr)
        work.deleteRecursively();
    return failures == 0 ? 0 : 1;
}

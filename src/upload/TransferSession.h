#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "TransferMonitor.h"
#include "cURLListener.h"
#include "cURLWrapper.h"

// What every network request needs from the program.
struct TransferSettings
{
    // Makes the progress window of a request.
    TransferMonitorFactory makeMonitor;
    // Multiplies every time limit (connect, reply, overall, stall); below 1
    // only for tests.
    double timeScale = 1.0;
    // A PEM file of certificates the FTP upload trusts besides the system's
    // (a manufacturer's server with a certificate of its own); empty: none.
    juce::String ftpCACertificate;
};

// One network request: its wrapper, its progress window and the listener of
// its transfers. The request runs on the message thread; each transfer runs on
// the wrapper's thread while the progress window waits for its end.
//   open() -> options on curl() -> showProgress() -> perform()... -> closeProgress()
// The wrapper (and with it its thread) goes before anything it uses.
class TransferSession : public cURLListener
{
public:
    explicit TransferSession(TransferSettings settings);
    ~TransferSession();

    // Makes and initialises the wrapper and registers this listener. On
    // failure shows "Error!" with the wrapper's text and returns false.
    bool open();
    cURLWrapper& curl() { return *wrapper; }

    // Opens the "Transfer Progress" window with its first status text.
    void showProgress(const juce::String& status);
    void setStatus(const juce::String& status);

    // Runs one transfer behind the progress window: 1 success, -1 failure (the
    // wrapper's error text tells why), 0 the user cancelled (the window is then
    // hidden and the transfer thread has ended). source and sink must outlive
    // the call; neither is kept.
    int perform(juce::InputStream* source, juce::OutputStream* sink);

    // Runs job on the wrapper's thread behind the progress window. The job
    // performs its transfers one after another with transfer() and returns 1
    // or -1 (what it found goes back through what it captured); it never
    // touches a window or waits for the message thread. Returns the job's
    // result, or 0 when the user cancelled (the window is then hidden and the
    // job has ended: every transfer of a cancelled job fails at once).
    using Job = std::function<int(TransferSession&)>;
    int runJob(const Job& job);

    // In a job, on the wrapper's thread: one transfer with the handle's
    // options as they stand. After a failed transfer the next one logs in
    // afresh. Returns libcurl's code (errorText() has its text).
    CURLcode transfer(juce::InputStream* source, juce::OutputStream* sink);
    // In a job: a status text for the progress window, shown in order.
    void postStatus(const juce::String& status);
    // The size that the server's last "213" reply of the current transfer
    // told (a SIZE command sent after it), or -1.
    int64_t sizeReply() const { return lastSizeReply.load(); }

    // Closes the progress window.
    void closeProgress();

    bool wasCancelled() const { return cancelled.load(); }
    juce::String errorText() const { return wrapper != nullptr ? wrapper->getErrorString() : juce::String(); }

    // A time limit in whole seconds (at least 1) after the settings' scale.
    long seconds(double unscaled) const;

    // cURLListener, all on the wrapper's thread.
    void transferStart() override;
    void transferEnd(bool error) override;
    int progress(void* wrapper, double dltotal, double dlnow, double ultotal, double ulnow) override;
    size_t write(void* data, size_t size, size_t nmemb, void* wrapper) override;
    size_t read(void* buffer, size_t size, size_t nmemb, void* wrapper) override;
    size_t header(void* data, size_t size, size_t nmemb, void* wrapper) override;

private:
    TransferSettings settings;
    std::unique_ptr<TransferMonitor> monitor;
    std::unique_ptr<cURLWrapper> wrapper;

    std::atomic<bool> lastFailed { false };
    std::atomic<int64_t> lastSizeReply { -1 };
    std::mutex statusLock;
    juce::StringArray pendingStatus;  // posted by the job, shown by the message thread
    void showPendingStatus();
    std::atomic<bool> cancelled { false };
    std::atomic<int> outcome { 0 };  // 0 running, 1 done, -1 failed
    std::mutex endLock;
    std::condition_variable ended;   // told when outcome is set
    // The monitor waiting in perform(), told of the end by the transfer's thread.
    std::atomic<TransferMonitor*> waitingMonitor { nullptr };
    // The upload source's length, for the transfer's thread only (perform
    // forgets it before each transfer).
    juce::int64 lengthOf(juce::InputStream* source);
    juce::InputStream* measuredSource = nullptr;
    juce::int64 measuredLength = 0;
    std::atomic<double> progressValue { 0.0 };

    JUCE_DECLARE_NON_COPYABLE(TransferSession)
};

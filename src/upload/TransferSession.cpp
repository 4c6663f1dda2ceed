#include "TransferSession.h"

#include <cmath>

#include "base/Prompter.h"

TransferSession::TransferSession(TransferSettings s) : settings(std::move(s))
{
}

TransferSession::~TransferSession()
{
    // The wrapper's thread ends before the monitor and this listener go.
    wrapper.reset();
    monitor.reset();
}

bool TransferSession::open()
{
    cancelled = false;
    wrapper = std::make_unique<cURLWrapper>(false);
    if (! wrapper->initialize())
    {
        Prompter::get().error(wrapper->getErrorString());
        wrapper.reset();
        return false;
    }
    wrapper->addUrlListener(this);
    return true;
}

long TransferSession::seconds(double unscaled) const
{
    return juce::jmax(1L, (long) std::lround(unscaled * settings.timeScale));
}

void TransferSession::showProgress(const juce::String& status)
{
    cancelled = false;
    if (settings.makeMonitor != nullptr)
        monitor = settings.makeMonitor("Transfer Progress", "File");
    setStatus(status);
}

void TransferSession::setStatus(const juce::String& status)
{
    if (monitor != nullptr)
        monitor->setStatus(status);
}

int TransferSession::perform(juce::InputStream* source, juce::OutputStream* sink)
{
    return runJob([source, sink](TransferSession& s) { return s.transfer(source, sink) == CURLE_OK ? 1 : -1; });
}

CURLcode TransferSession::transfer(juce::InputStream* source, juce::OutputStream* sink)
{
    if (cancelled.load() || wrapper->threadShouldExit())
        return CURLE_ABORTED_BY_CALLBACK;
    wrapper->uploadSource = source;
    wrapper->downloadSink = sink;
    measuredSource = nullptr;
    lastSizeReply = -1;
    // After a failure the connection's state (its current folder above all)
    // can't be trusted: the next transfer logs in afresh.
    wrapper->setOption(CURLOPT_FRESH_CONNECT, lastFailed.load() ? 1L : 0L);
    const CURLcode code = wrapper->performHere();
    wrapper->uploadSource = nullptr;
    wrapper->downloadSink = nullptr;
    lastFailed = code != CURLE_OK;
    return code;
}

void TransferSession::postStatus(const juce::String& status)
{
    {
        std::lock_guard<std::mutex> l(statusLock);
        pendingStatus.add(status);
    }
    if (auto* m = waitingMonitor.load())
        m->workEnded();  // a turn of the waiting window shows it now
}

void TransferSession::showPendingStatus()
{
    juce::StringArray texts;
    {
        std::lock_guard<std::mutex> l(statusLock);
        texts.swapWith(pendingStatus);
    }
    for (const auto& t : texts)
        setStatus(t);
}

int TransferSession::runJob(const Job& job)
{
    jassert(wrapper != nullptr);
    wrapper->waitForTransferEnd();
    {
        std::lock_guard<std::mutex> l(endLock);
        outcome = 0;
    }
    waitingMonitor = monitor.get();
    wrapper->setThreadBody([this, job] {
        const int r = job(*this);
        {
            std::lock_guard<std::mutex> l(endLock);
            outcome = r == 1 ? 1 : -1;
        }
        ended.notify_all();
        // The waiting window hears of the end now, not at its next tick.
        if (auto* m = waitingMonitor.load())
            m->workEnded();
    });
    if (! wrapper->startTransfer())
    {
        std::lock_guard<std::mutex> l(endLock);
        outcome = -1;
    }

    int result = 0;
    if (monitor != nullptr)
    {
        result = monitor->run([this](double& shown, int& r) {
            showPendingStatus();
            shown = progressValue.load();
            r = outcome.load();
            return r != 0;
        });
    }
    else
    {
        std::unique_lock<std::mutex> l(endLock);
        ended.wait(l, [this] { return outcome.load() != 0; });
        result = outcome.load();
    }

    if (result == 0)
    {
        // Every later callback returns its abort value, so the job's transfer
        // ends at its next callback (libcurl calls back at least once a
        // second) and the job starts no other.
        cancelled = true;
        if (monitor != nullptr)
            monitor->hide();
    }
    // The job is done with the monitor once it has ended.
    wrapper->waitForTransferEnd();
    waitingMonitor = nullptr;
    wrapper->setThreadBody(nullptr);
    showPendingStatus();
    return result;
}

void TransferSession::closeProgress()
{
    monitor.reset();
}

void TransferSession::transferStart()
{
    // The result is latched in `outcome` and picked up by the waiting window,
    // so the transfer need not wait for the window to become modal.
}

void TransferSession::transferEnd(bool)
{
    // A job's end, not a transfer's, ends the wait (runJob).
}

int TransferSession::progress(void* w, double dltotal, double dlnow, double ultotal, double ulnow)
{
    if (cancelled.load())
        return -1;

    auto* wr = static_cast<cURLWrapper*>(w);
    double value = progressValue.load();
    if (dltotal > ultotal)
        value = dlnow / dltotal;
    else if (auto* source = wr->uploadSource.load(); source != nullptr)
    {
        const auto total = lengthOf(source);
        if (total > 0)
            value = (double) source->getPosition() / (double) total;
    }
    else if (ultotal > 0)
        value = ulnow / ultotal;
    progressValue = value;
    return 0;
}

size_t TransferSession::write(void* data, size_t size, size_t nmemb, void* w)
{
    if (cancelled.load())
        return 0;
    auto* sink = static_cast<cURLWrapper*>(w)->downloadSink.load();
    const size_t n = size * nmemb;
    if (sink == nullptr)
        return n;
    if (n == 0)
        return 0;
    return sink->write(data, n) ? n : (size_t) -1;
}

size_t TransferSession::header(void* data, size_t size, size_t nmemb, void* w)
{
    if (cancelled.load())
        return 0;
    const size_t n = size * nmemb;
    const auto text = juce::String::fromUTF8(static_cast<const char*>(data), (int) n);
    const int at = text.toLowerCase().lastIndexOf("content-length: ");
    if (at >= 0)
        static_cast<cURLWrapper*>(w)->byteCount = (int64_t) (int32_t) text.substring(at + 16).getLargeIntValue();
    // An FTP server's answer to SIZE: "213 <bytes>".
    if (text.startsWith("213 "))
    {
        const auto digits = text.substring(4).trim();
        if (digits.isNotEmpty() && digits.length() <= 18 && digits.containsOnly("0123456789"))
            lastSizeReply = digits.getLargeIntValue();
    }
    return n;
}

juce::int64 TransferSession::lengthOf(juce::InputStream* source)
{
    // A file stream asks the file system for its length on every call; the
    // callbacks run for every chunk, so the length is asked once per source.
    if (source != measuredSource)
    {
        measuredSource = source;
        measuredLength = source->getTotalLength();
    }
    return measuredLength;
}

size_t TransferSession::read(void* buffer, size_t size, size_t nmemb, void* w)
{
    if (cancelled.load())
        return CURL_READFUNC_ABORT;
    auto* source = static_cast<cURLWrapper*>(w)->uploadSource.load();
    if (source == nullptr || lengthOf(source) <= 0)
        return 0;
    const size_t n = size * nmemb;
    if (n == 0)
        return 0;
    // Control files reach this point already deciphered (the uploader reads
    // them whole through ControlFileCipher), so every source goes out as is.
    const int got = source->read(buffer, (int) juce::jmin(n, (size_t) std::numeric_limits<int>::max()));
    return got > 0 ? (size_t) got : 0;
}

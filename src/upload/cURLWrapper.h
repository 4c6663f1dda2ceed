#pragma once

#include <atomic>
#include <functional>

#include <curl/curl.h>
#include <juce_core/juce_core.h>

#include "cURLListener.h"

// One libcurl easy handle and the thread ("cURL thread") that performs its
// transfers. libcurl's callbacks become calls on the first registered listener.
// The handle may serve several transfers in a row; options stay set between them.
class cURLWrapper : public juce::Thread
{
public:
    explicit cURLWrapper(bool synchronous);
    ~cURLWrapper() override;

    // Initialises libcurl (once per process), makes the handle and registers
    // the callbacks. False with lastError set when that fails.
    bool initialize();

    // Large (curl_off_t) options and infos use the long variants: both are
    // 64 bits wide on the platforms the program runs on.
    static_assert(sizeof(curl_off_t) == sizeof(long), "curl_off_t must be a long");
    bool setOption(CURLoption option, void* value);
    bool setOption(CURLoption option, long value);
    bool setOption(CURLoption option, int value) { return setOption(option, (long) value); }
    bool setOption(CURLoption option, const juce::String& value);

    bool getInfo(CURLINFO info, double& value);
    bool getInfo(CURLINFO info, long& value);
    bool getInfo(CURLINFO info, juce::String& value);

    juce::String getErrorString() const;
    CURLcode getLastCode() const { return lastCode.load(); }

    void addUrlListener(cURLListener* listener);
    void removeUrlListener(cURLListener* listener);

    // Starts one transfer: asynchronous wrappers start their thread (after
    // the previous run has ended) and return at once; a synchronous wrapper
    // performs it on the calling thread and returns whether it succeeded.
    bool startTransfer();

    // Waits until the transfer started last has ended and its thread is gone,
    // woken by the thread itself rather than by polling.
    void waitForTransferEnd();

    void run() override;

    // A body that the next runs of the thread carry out in place of one
    // transfer: it may perform several transfers in a row on the handle
    // (performHere), so a series of transfers needs neither a new thread nor
    // a turn of the caller between them. Set while no transfer runs.
    void setThreadBody(std::function<void()> body) { threadBody = std::move(body); }
    // One transfer on the calling thread (the wrapper's, inside a body):
    // transferStart, curl_easy_perform, transferEnd. Returns libcurl's code.
    CURLcode performHere();

    static juce::String getVersion();

    // Where the upload is read from and where received data goes; set by the
    // request before each transfer, not owned.
    std::atomic<juce::InputStream*> uploadSource { nullptr };
    std::atomic<juce::OutputStream*> downloadSink { nullptr };
    // Content length announced by the reply's header lines.
    std::atomic<int64_t> byteCount { 0 };

private:
    static size_t headerFunction(char* data, size_t size, size_t nmemb, void* self);
    static size_t writeFunction(char* data, size_t size, size_t nmemb, void* self);
    static size_t readFunction(char* buffer, size_t size, size_t nmemb, void* self);
    static int progressCallback(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                curl_off_t ulnow);

    cURLListener* firstListener();
    bool check(CURLcode code);
    void setError(CURLcode code, const juce::String& text);
    CURLcode perform();

    juce::CriticalSection listenerLock;
    CURL* handle = nullptr;
    juce::CriticalSection errorLock;
    juce::String lastError;
    std::atomic<CURLcode> lastCode { CURLE_OK };
    juce::Array<cURLListener*> listeners;
    bool synchronous;
    std::function<void()> threadBody;
    juce::WaitableEvent transferFinished { true };  // manual reset; set while no transfer runs

    JUCE_DECLARE_NON_COPYABLE(cURLWrapper)
};

/*
 * Wraps one libcurl easy handle for one or more transfers. initialize registers static trampolines
 * that turn the void* libcurl hands back into the wrapper and forward to the first non-null
 * listener. perform brackets curl_easy_perform with transferStart and transferEnd, called on a
 * snapshot of the listener list, and records the outcome in lastCode and lastError. Asynchronous
 * wrappers run each transfer on their own juce::Thread. The manual-reset transferFinished event is
 * signalled at construction and at the end of every run, and this lets startTransfer and
 * waitForTransferEnd keep runs from overlapping. A request to stop the thread reaches libcurl
 * through the read and progress callbacks.
 */
#include "cURLWrapper.h"

#include <mutex>
#include <thread>

namespace
{
// curl_global_init must run once per process and not concurrently, so all wrappers share this
// flag.
std::once_flag globalInitFlag;
}

cURLWrapper::cURLWrapper(bool sync) : juce::Thread("cURL thread"), synchronous(sync)
{
    // Signalled at construction so that the first startTransfer's wait returns at once.
    transferFinished.signal();
}

cURLWrapper::~cURLWrapper()
{
    // The read and progress callbacks abort a running transfer once the
    // thread is asked to exit; libcurl calls the progress callback at least
    // once a second, so this wait is short. The handle goes only afterwards.
    stopThread(-1);
    if (handle != nullptr)
        curl_easy_cleanup(handle);
    // The thread has stopped by now, so no callback can still be walking the list.
    const juce::ScopedLock sl(listenerLock);
    listeners.clear();
}

bool cURLWrapper::initialize()
{
    std::call_once(globalInitFlag, [] { curl_global_init(CURL_GLOBAL_ALL); });

    handle = curl_easy_init();
    if (handle == nullptr)
        return false;

    // The chain stops at the first option libcurl rejects, leaving that option's message in
    // lastError.
    return check(curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L))
        && check(curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &cURLWrapper::progressCallback))
        && check(curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this))
        && check(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &cURLWrapper::writeFunction))
        && check(curl_easy_setopt(handle, CURLOPT_WRITEDATA, this))
        && check(curl_easy_setopt(handle, CURLOPT_READFUNCTION, &cURLWrapper::readFunction))
        && check(curl_easy_setopt(handle, CURLOPT_READDATA, this))
        && check(curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &cURLWrapper::headerFunction))
        && check(curl_easy_setopt(handle, CURLOPT_HEADERDATA, this))
        // The transfer thread must never be interrupted by signals.
        && check(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
}

// lastCode is atomic and stored outside the lock; the text is guarded so that getErrorString on
// another thread always reads a whole string.
void cURLWrapper::setError(CURLcode code, const juce::String& text)
{
    lastCode = code;
    const juce::ScopedLock sl(errorLock);
    lastError = text;
}

bool cURLWrapper::check(CURLcode code)
{
    if (code == CURLE_OK)
        return true;
    setError(code, curl_easy_strerror(code));
    return false;
}

bool cURLWrapper::setOption(CURLoption option, void* value)
{
    return handle != nullptr && check(curl_easy_setopt(handle, option, value));
}

bool cURLWrapper::setOption(CURLoption option, long value)
{
    return handle != nullptr && check(curl_easy_setopt(handle, option, value));
}

bool cURLWrapper::setOption(CURLoption option, const juce::String& value)
{
    // libcurl copies string options.
    return handle != nullptr && check(curl_easy_setopt(handle, option, value.toRawUTF8()));
}

bool cURLWrapper::getInfo(CURLINFO info, double& value)
{
    return handle != nullptr && check(curl_easy_getinfo(handle, info, &value));
}

bool cURLWrapper::getInfo(CURLINFO info, long& value)
{
    return handle != nullptr && check(curl_easy_getinfo(handle, info, &value));
}

// An info that libcurl reports as a null string gives an empty value but still counts as success.
bool cURLWrapper::getInfo(CURLINFO info, juce::String& value)
{
    char* text = nullptr;
    if (handle == nullptr || ! check(curl_easy_getinfo(handle, info, &text)))
        return false;
    value = text != nullptr ? juce::String::fromUTF8(text) : juce::String();
    return true;
}

juce::String cURLWrapper::getErrorString() const
{
    const juce::ScopedLock sl(errorLock);
    return lastError;
}

void cURLWrapper::addUrlListener(cURLListener* listener)
{
    const juce::ScopedLock sl(listenerLock);
    listeners.addIfNotAlreadyThere(listener);
}

void cURLWrapper::removeUrlListener(cURLListener* listener)
{
    const juce::ScopedLock sl(listenerLock);
    listeners.removeFirstMatchingValue(listener);
}

// Only this one listener receives header, write, read and progress data, while every listener
// hears transferStart and transferEnd.
cURLListener* cURLWrapper::firstListener()
{
    const juce::ScopedLock sl(listenerLock);
    for (auto* l : listeners)
        if (l != nullptr)
            return l;
    return nullptr;
}

// Asynchronous path: the event is reset before the thread starts, so waiters block until the run's
// SignalEnd. If the thread cannot start, the event is signalled again so that later waits do not
// hang.
bool cURLWrapper::startTransfer()
{
    if (! synchronous)
    {
        // Every call gives exactly one run: a run still finishing ends first.
        waitForTransferEnd();
        transferFinished.reset();
        if (! startThread())
        {
            transferFinished.signal();
            return false;
        }
        return true;
    }

    if (handle == nullptr)
    {
        setError(CURLE_FAILED_INIT, "CURL not initialized");
        return false;
    }
    perform();
    // perform has just stored the code of this transfer in lastCode.
    return lastCode.load() == CURLE_OK;
}

void cURLWrapper::waitForTransferEnd()
{
    transferFinished.wait(-1);
    // The thread signals as the last thing it does; what is left of it ends
    // within microseconds.
    while (isThreadRunning())
        std::this_thread::yield();
}

void cURLWrapper::run()
{
    // A scope guard, so that every return path of run signals transferFinished, the early error
    // returns included.
    struct SignalEnd
    {
        juce::WaitableEvent& e;
        ~SignalEnd() { e.signal(); }
    } signalEnd { transferFinished };

    if (synchronous)
    {
        setError(CURLE_FAILED_INIT, "CURL is not in ASYNC mode");
        return;
    }
    if (threadBody != nullptr)
    {
        // The body hears of a missing handle from performHere.
        threadBody();
        return;
    }
    // Without a handle, listeners get transferEnd(true) with no transferStart before it.
    if (handle == nullptr)
    {
        setError(CURLE_FAILED_INIT, "CURL not initialized");
        juce::Array<cURLListener*> copy;
        {
            const juce::ScopedLock sl(listenerLock);
            copy = listeners;
        }
        for (auto* l : copy)
            l->transferEnd(true);
        return;
    }
    perform();
}

CURLcode cURLWrapper::performHere()
{
    if (handle == nullptr)
    {
        setError(CURLE_FAILED_INIT, "CURL not initialized");
        return CURLE_FAILED_INIT;
    }
    return perform();
}

CURLcode cURLWrapper::perform()
{
    // Listeners are called on a copy, outside the lock, so that a change to the list during a
    // callback does not disturb this loop.
    juce::Array<cURLListener*> copy;
    {
        const juce::ScopedLock sl(listenerLock);
        copy = listeners;
    }
    for (auto* l : copy)
        l->transferStart();

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK)
        lastCode = CURLE_OK;
    else
        setError(code, curl_easy_strerror(code));  // in place before anyone hears of the end

    {
        const juce::ScopedLock sl(listenerLock);
        copy = listeners;
    }
    for (auto* l : copy)
        l->transferEnd(code != CURLE_OK);
    return code;
}

juce::String cURLWrapper::getVersion()
{
    return curl_version();
}

size_t cURLWrapper::headerFunction(char* data, size_t size, size_t nmemb, void* self)
{
    auto* w = static_cast<cURLWrapper*>(self);
    // libcurl treats a return that differs from the bytes offered as an error, so with no wrapper
    // or no listener the transfer fails.
    if (w == nullptr)
        return 0;
    auto* l = w->firstListener();
    return l != nullptr ? l->header(data, size, nmemb, w) : 0;
}

size_t cURLWrapper::writeFunction(char* data, size_t size, size_t nmemb, void* self)
{
    auto* w = static_cast<cURLWrapper*>(self);
    if (w == nullptr)
        return 0;
    auto* l = w->firstListener();
    return l != nullptr ? l->write(data, size, nmemb, w) : 0;
}

size_t cURLWrapper::readFunction(char* buffer, size_t size, size_t nmemb, void* self)
{
    auto* w = static_cast<cURLWrapper*>(self);
    if (w == nullptr)
        return 0;
    // CURL_READFUNC_ABORT ends the transfer with CURLE_ABORTED_BY_CALLBACK once the thread is
    // asked to exit.
    if (w->threadShouldExit())
        return CURL_READFUNC_ABORT;
    auto* l = w->firstListener();
    return l != nullptr ? l->read(buffer, size, nmemb, w) : 0;
}

int cURLWrapper::progressCallback(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                  curl_off_t ulnow)
{
    auto* w = static_cast<cURLWrapper*>(self);
    // Any nonzero return aborts the transfer, so a transfer without a listener stops at the first
    // progress call.
    if (w == nullptr || w->threadShouldExit())
        return -1;
    auto* l = w->firstListener();
    return l != nullptr ? l->progress(w, (double) dltotal, (double) dlnow, (double) ultotal, (double) ulnow) : -1;
}

#pragma once

#include <cstddef>

// Receives the callbacks of one cURLWrapper transfer, all on the wrapper's
// thread: transferStart once, then header/write/read/progress as libcurl
// needs them, then transferEnd once. The results go back to libcurl unchanged.
class cURLListener
{
public:
    virtual void transferStart() = 0;
    virtual void transferEnd(bool error) = 0;
    virtual int progress(void* wrapper, double dltotal, double dlnow, double ultotal, double ulnow) = 0;
    virtual size_t write(void* data, size_t size, size_t nmemb, void* wrapper) = 0;
    virtual size_t read(void* buffer, size_t size, size_t nmemb, void* wrapper) = 0;
    virtual size_t header(void* data, size_t size, size_t nmemb, void* wrapper) = 0;

protected:
    ~cURLListener() = default;
};

// Web-service replies: the body as it arrives, parsed as VerifyUser and
// CreateActivities read it.
#include "FuzzSupport.h"
#include "upload/WebServiceClient.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto root = WebServiceClient::parseReply(data, size);
    if (root == nullptr)
        return 0;
    FTPproperties target;
    WebServiceClient::clearTarget(target, 21);
    bool multi = false;
    WebServiceClient::readVerifyReply(*root, target, multi);
    WebServiceClient::readActivityReply(*root);
    return 0;
}

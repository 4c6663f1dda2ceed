#include "DataDisc.h"

#include "ErrorText.h"
#include "KitTypes.h"

namespace disckit
{
bool DataDisc::SetWriteMethod(int method)
{
    if (method != WriteMethodTAO)
        return false;
    writeMethod = method;
    return true;
}

bool DataDisc::WriteImageToDisc(const char16_t*, bool)
{
    lastError = ErrorInternal;
    lastSystemError = 0;
    return false;
}

const char16_t* DataDisc::GetErrorMessage(int code)
{
    message = ErrorText::forJob(code);
    return message.c_str();
}
} // namespace disckit

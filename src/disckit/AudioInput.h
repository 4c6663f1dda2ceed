/*
 * Holds one audio input's file path; a null path is stored as empty, so GetFilePath never returns
 * null.
 */
#pragma once

#include <string>

#include "IAudioInput.h"
#include "RefCounted.h"

namespace disckit
{
class AudioInput : public RefCounted<IAudioInput>
{
public:
    void SetFilePath(const char16_t* p) override { path = p != nullptr ? p : u""; }
    const char16_t* GetFilePath() const override { return path.c_str(); }

private:
    std::u16string path;
};
} // namespace disckit

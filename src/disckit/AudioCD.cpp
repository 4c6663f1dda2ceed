/*
 * Burns one audio session at once. WriteDisc checks the device and the write method, turns the
 * layout into a SessionPlan and checks that the single WAV input covers every block. It then
 * encodes CD-TEXT into packs, checks the medium, lets the device's backend write and counts the
 * blocks taken. Each refusal goes through fail(), which stores the code, the system error and a
 * detail that GetErrorMessage appends for that same code. Layout and CD-TEXT objects are
 * reference-counted: each setter adds a reference to the new object before releasing the old.
 */
#include "AudioCD.h"

#include "AudioInputList.h"
#include "AudioPluginList.h"
#include "CDText.h"
#include "CDTextEncoder.h"
#include "CDTextPackReader.h"
#include "Device.h"
#include "ErrorText.h"
#include "IAudioCDCallback.h"
#include "IAudioInput.h"
#include "ICDSession.h"
#include "KitText.h"
#include "KitTypes.h"
#include "JobMonitor.h"
#include "SessionPlan.h"
#include "WavReader.h"

namespace disckit
{
namespace
{
// Keeps each UTF-16 unit from 32 to 126 or from 160 to 255 as the byte of that value and turns
// every other unit into '?'. For example, u"Café" becomes "Caf" plus byte 0xE9.
std::string latin1(const std::u16string& text)
{
    std::string bytes;
    for (char16_t c : text)
        bytes.push_back((c >= 32 && c <= 126) || (c >= 160 && c <= 255) ? (char) c : '?');
    return bytes;
}

// The items behind the packs, for the files that describe the disc in
// words: the object's items, or the block a reader of ISO 8859-1 texts
// takes from packs given as they are.
void describeCDText(const CDText& text, SessionPlan& plan)
{
    // When the object holds packs as given, the items are taken from decoding those packs, not
    // from the object's own items; the return keeps the two sources apart.
    if (text.GetPacks(nullptr) > 0)
    {
        const auto blocks = CDTextPackReader::decode(plan.cdText.data(), plan.cdText.size());
        // When choose finds no block, the plan's items and language are left untouched.
        if (const auto* block = CDTextPackReader::choose(blocks))
        {
            for (const auto& [type, tracks] : block->texts)
                for (const auto& [track, value] : tracks)
                    plan.cdTextItems[{ type, track }] = latin1(value);
            plan.cdTextLanguage = block->language;
        }
        return;
    }
    for (const auto& [key, value] : text.items())
        plan.cdTextItems[key] = latin1(value);
    plan.cdTextLanguage = text.GetLanguage();
}
} // namespace

AudioCD::AudioCD() : inputs(new AudioInputList()), plugins(new AudioPluginList()) {}

AudioCD::~AudioCD()
{
    if (layout != nullptr)
        layout->Release();
    if (cdText != nullptr)
        cdText->Release();
    inputs->Release();
    plugins->Release();
}

IAudioInputList* AudioCD::GetAudioInputs() { return inputs; }

IAudioPluginList* AudioCD::GetAudioPlugins() { return plugins; }

bool AudioCD::SetWriteMethod(int method)
{
    auto* dev = dynamic_cast<Device*>(device);
    // Only SAO is accepted, and only with a Device whose backend can do it; on false, writeMethod
    // keeps its old value.
    if (method != WriteMethodSAO || dev == nullptr || ! dev->backend().canSAO())
        return false;
    writeMethod = method;
    return true;
}

void AudioCD::SetSessionLayout(ICDSession* l)
{
    // The reference is added before the old one is released, so passing the layout already held
    // does not free it.
    if (l != nullptr)
        l->AddRef();
    if (layout != nullptr)
        layout->Release();
    layout = l;
}

void AudioCD::SetCDTextObject(ICDText* t)
{
    if (t != nullptr)
        t->AddRef();
    if (cdText != nullptr)
        cdText->Release();
    cdText = t;
}

bool AudioCD::fail(int code, int system, std::string why)
{
    lastError = code;
    lastSystemError = system;
    detail = std::move(why);
    return false;
}

bool AudioCD::WriteDisc()
{
    // Clears the last result, so GetErrorMessage cannot append the detail of an earlier run.
    lastError = lastSystemError = 0;
    detail.clear();
    if (callback != nullptr)
        callback->OnStatus(AudioCDStatusInitializing);

    auto* dev = dynamic_cast<Device*>(device);
    if (dev == nullptr)
        return fail(ErrorNoDevice);
    if (! dev->isExclusive())
        return fail(ErrorNotExclusive);
    // Simulation is refused here as well, together with every method other than SAO.
    if (writeMethod != WriteMethodSAO || simulate)
        return fail(ErrorWriteMethod);

    SessionPlan plan;
    std::string why;
    if (const int code = SessionPlan::fromLayout(layout, plan, why); code != ErrorNone)
        return fail(code, 0, why);
    plan.closeDisc = closeDisc;

    // One WAV input holding the session from LBA 0 on.
    if (inputs->GetCount() != 1)
        return fail(ErrorNoInput);
    if (callback != nullptr)
        callback->OnStatus(AudioCDStatusInitializingDecoder);
    {
        // The item is released as soon as its path has been copied into the plan.
        IAudioInput* input = inputs->GetItem(0);
        plan.inputPath = KitText::toUtf8(input->GetFilePath());
        input->Release();
    }
    WavReader wav;
    if (! wav.open(plan.inputPath))
        return fail(wav.error(), wav.systemError(), plan.inputPath);
    // Every block of the layout must come from the input: a short input
    // would put silence where the project has audio.
    if (wav.dataBytes() < (uint64_t) plan.blocks() * blockBytes)
        return fail(ErrorInputShort, 0,
                    plan.inputPath + " holds " + std::to_string(wav.dataBytes() / blockBytes) + " of "
                        + std::to_string(plan.blocks()) + " blocks");
    // The plan keeps where the audio data starts in the file; the reader itself is closed before
    // the write.
    plan.inputOffset = wav.dataOffset();
    wav.close();

    if (cdText != nullptr)
    {
        auto* text = dynamic_cast<CDText*>(cdText);
        // CD-TEXT that is not a CDText object, or a recorder without CD-TEXT, refuses the burn
        // instead of writing the disc without it.
        if (text == nullptr || ! dev->backend().canCDText())
            return fail(ErrorCDText, 0, "the recorder does not write CD-TEXT");
        if (! CDTextEncoder::build(*text, (int) plan.tracks.size(), plan.cdText, why))
            return fail(ErrorCDText, 0, why);
        describeCDText(*text, plan);
    }

    const auto medium = dev->backend().medium();
    if (! medium.present)
    {
        // A missing medium is stored as sense data on the device, and the job reports only
        // ErrorAudioCDDevice.
        dev->setError(SenseNoMedium, 0);
        return fail(ErrorAudioCDDevice);
    }
    if (! medium.blank)
        return fail(ErrorNotBlank);
    // A freeBlocks of 0 skips this check. For example, 300000 planned blocks against 200000 free
    // gives ErrorNoSpace.
    if (medium.freeBlocks > 0 && (uint32_t) plan.blocks() > medium.freeBlocks)
        return fail(ErrorNoSpace);

    JobMonitor monitor(callback);
    const Outcome o = dev->backend().writeAudio(plan, monitor);
    // Device errors go onto the device and come back as ErrorAudioCDDevice; any other outcome
    // clears the device's error and passes the job's own code on.
    if (o.job == Outcome::deviceError)
    {
        dev->setError(o.device, o.system);
        return fail(ErrorAudioCDDevice, 0, o.detail);
    }
    dev->setError(0, 0);
    if (! o.ok())
        return fail(o.job, o.system, o.detail);
    // The drive said yes; count what it took.
    const auto written = dev->backend().lastWrittenBlocks();
    // A drive that reports success but took fewer blocks still fails, for example with "12000 of
    // 12500 blocks written".
    if (written < plan.blocks())
        return fail(ErrorIncompleteWrite, 0,
                    std::to_string(written) + " of " + std::to_string(plan.blocks()) + " blocks written");
    return true;
}

const char16_t* AudioCD::GetErrorMessage(int code)
{
    message = ErrorText::forJob(code);
    // The detail is added only for the code of the last failure; the member string keeps the
    // returned pointer valid until the next call.
    if (code == lastError && ! detail.empty() && code != ErrorNone)
        message += u" (" + KitText::fromUtf8(detail) + u")";
    return message.c_str();
}
} // namespace disckit

/*
 * Implements a fake JUCE output device type whose devices run no audio thread of their own. Type
 * lists two output names and builds a Device for either one. openIn registers the type with a
 * manager and opens a device, and deliverBlock lets a test pull one block through the running
 * callback. A Device's callback pointer is the state shared between the thread that starts or
 * stops it and the thread that delivers, and a critical section guards it. start, stop, close and
 * the destructor keep the about-to-start and stopped calls paired for the callback.
 */
#include "SilentAudioDevice.h"

namespace
{
class Device : public juce::AudioIODevice
{
public:
    explicit Device(const juce::String& name) : juce::AudioIODevice(name, SilentAudioDevice::typeName) {}
    ~Device() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512, 1024 }; }
    int getDefaultBufferSize() override { return 512; }

    // Opening an open device closes it first (and so stops it), as ALSA's does.
    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
    {
        // Closing first means a callback still attached from an earlier open gets
        // audioDeviceStopped before the settings change.
        close();
        active = outputs;
        // Zero or negative requests fall back to defaults, so open(..., 0, 0) gives 44100 Hz and
        // 512 samples.
        sampleRate = rate > 0.0 ? rate : 44100.0;
        bufferSize = size > 0 ? size : getDefaultBufferSize();
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }

    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        // A closed device attaches no callback, so isPlaying stays false and deliver does nothing.
        if (! opened)
            newCallback = nullptr;
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart(this);
        const juce::ScopedLock sl(lock);
        callback = newCallback;
    }
    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock sl(lock);
            // Taking the lock waits for any block deliver is running. After the swap no further
            // block reaches the old callback, which is then told it stopped outside the lock.
            std::swap(old, callback);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }
    bool isPlaying() override
    {
        const juce::ScopedLock sl(lock);
        return callback != nullptr;
    }

    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 16; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // Returns false when nothing is attached. The lock is held through the callback, so stop
    // cannot detach it in the middle of a block.
    bool deliver(juce::AudioBuffer<float>* heard)
    {
        const juce::ScopedLock sl(lock);
        if (callback == nullptr)
            return false;
        // The output buffer the callback fills is a zeroed stereo block of the current buffer
        // size, with no input channels.
        juce::AudioBuffer<float> block(2, bufferSize);
        block.clear();
        callback->audioDeviceIOCallbackWithContext(nullptr, 0, block.getArrayOfWritePointers(), 2, bufferSize, {});
        // The caller's buffer takes the block's size and contents, so it need not be sized
        // beforehand.
        if (heard != nullptr)
            heard->makeCopyOf(block);
        return true;
    }

private:
    juce::CriticalSection lock;  // the callback, between the starting thread and the delivering one
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger active;
    double sampleRate = 44100.0;
    int bufferSize = 512;
    bool opened = false;
};

class Type : public juce::AudioIODeviceType
{
public:
    Type() : juce::AudioIODeviceType(SilentAudioDevice::typeName) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        // Only output names exist, and inputs are listed as none.
        return wantInputNames ? juce::StringArray()
                              : juce::StringArray(SilentAudioDevice::deviceName, SilentAudioDevice::otherDeviceName);
    }
    // -1 says there is no default input.
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        // Finds a device by its name among the output names; an input query or a null device gives
        // -1.
        return device != nullptr && ! asInput ? getDeviceNames(false).indexOf(device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        // An empty name gets the first device and an unknown name gets nullptr.
        if (outputName.isEmpty())
            return new Device(SilentAudioDevice::deviceName);
        return getDeviceNames(false).contains(outputName) ? new Device(outputName) : nullptr;
    }
};
}

std::unique_ptr<juce::AudioIODeviceType> SilentAudioDevice::makeType()
{
    return std::make_unique<Type>();
}

bool SilentAudioDevice::openIn(juce::AudioDeviceManager& manager)
{
    bool known = false;
    // The type is added only when no type of the same name is registered yet, so repeated calls do
    // not register it twice.
    for (auto* type : manager.getAvailableDeviceTypes())
        known = known || type->getTypeName() == typeName;
    if (! known)
        manager.addAudioDeviceType(makeType());
    manager.setCurrentAudioDeviceType(typeName, true);
    // If selecting the type left no device current, the setup is pointed at the first output with
    // no input and then applied.
    if (manager.getCurrentAudioDevice() == nullptr)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = deviceName;
        setup.inputDeviceName = {};
        manager.setAudioDeviceSetup(setup, true);
    }
    auto* device = manager.getCurrentAudioDevice();
    // Succeeds only when a device exists and reports itself open.
    return device != nullptr && device->isOpen();
}

bool SilentAudioDevice::deliverBlock(juce::AudioDeviceManager& manager, juce::AudioBuffer<float>* heard)
{
    // dynamic_cast yields null when the current device belongs to another type, which gives false.
    auto* device = dynamic_cast<Device*>(manager.getCurrentAudioDevice());
    return device != nullptr && device->deliver(heard);
}

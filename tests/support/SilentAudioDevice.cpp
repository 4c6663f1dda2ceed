#include "SilentAudioDevice.h"

namespace
{
class Device : public juce::AudioIODevice
{
public:
    Device() : juce::AudioIODevice("Silent output", SilentAudioDevice::typeName) {}

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        active = outputs;
        opened = true;
        return {};
    }
    void close() override { opened = false; playing = false; }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 44100.0; }
    int getCurrentBitDepth() override { return 16; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger active;
    bool opened = false, playing = false;
};

class Type : public juce::AudioIODeviceType
{
public:
    Type() : juce::AudioIODeviceType(SilentAudioDevice::typeName) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray("Silent output");
    }
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        return outputName.isEmpty() || outputName == "Silent output" ? new Device() : nullptr;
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
    for (auto* type : manager.getAvailableDeviceTypes())
        known = known || type->getTypeName() == typeName;
    if (! known)
        manager.addAudioDeviceType(makeType());
    manager.setCurrentAudioDeviceType(typeName, true);
    if (manager.getCurrentAudioDevice() == nullptr)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = "Silent output";
        setup.inputDeviceName = {};
        manager.setAudioDeviceSetup(setup, true);
    }
    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

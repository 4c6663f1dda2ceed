#pragma once

#include <string>
#include <vector>

namespace disckit
{
class IAudioCD;
class IAudioInput;
class ICDSession;
class ICDText;
class ICDTrack;
class IDataDisc;
class IEngine;

// The layer's factories and process-wide configuration. Every factory
// returns a new object with one reference.
class Library
{
public:
    static IEngine* CreateEngine();
    static IAudioCD* CreateAudioCD();
    static IAudioInput* CreateAudioInput();
    static ICDSession* CreateCDSession();
    static ICDTrack* CreateCDTrack();
    static ICDText* CreateCDText();
    static IDataDisc* CreateDataDisc();

    // Folders listed as virtual recorders, after the real drives, in this
    // order. Device lists made later see the change.
    static void SetVirtualDriveFolders(const std::vector<std::string>& folders);
    static std::vector<std::string> GetVirtualDriveFolders();

    // Whether real drives are scanned (default true, or false when the
    // environment variable PLINDOR_REAL_DRIVES is "0").
    static void SetRealDrivesEnabled(bool enabled);
    static bool GetRealDrivesEnabled();
};
} // namespace disckit

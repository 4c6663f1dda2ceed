/*
 * Finds and loads the report module once per process and builds its objects through the module's
 * function table. loaded() runs the search under std::call_once, so the first caller on any thread
 * does the work and every later caller reads the same outcome: the table, or the reason it could
 * not be had. Both factory functions go through loaded() and, when there is no table, return null
 * with that reason in error; a module whose table was taken is never closed.
 */
#include "ReportModule.h"

#include <dlfcn.h>

#include <mutex>

#include "ReportModuleApi.h"

#ifndef PLINDOR_REPORT_MODULE_DIR
// With this empty default isAbsolutePath is false, so only the file beside the executable is
// looked for.
#define PLINDOR_REPORT_MODULE_DIR ""
#endif

namespace
{
// The outcome of the one load: api set on success, otherwise error holds the reason every caller
// gets.
struct Loaded
{
    const ReportModuleApi* api = nullptr;
    juce::String error;
};

const Loaded& loaded()
{
    static Loaded module;
    static std::once_flag once;
    std::call_once(once, [] {
        juce::Array<juce::File> places {
            juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile(ReportModule::fileName),
        };
        // addIfNotAlreadyThere keeps one file from being tried twice when the build folder is the
        // executable's folder.
        if (juce::File::isAbsolutePath(PLINDOR_REPORT_MODULE_DIR))
            places.addIfNotAlreadyThere(juce::File(PLINDOR_REPORT_MODULE_DIR).getChildFile(ReportModule::fileName));
        juce::String reasons;
        for (const auto& place : places)
        {
            if (! place.existsAsFile())
                continue;
            // Kept open until the program ends: its code may run on any thread until then.
            void* handle = dlopen(place.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            // Each failed place adds its own reason, so the message lists them in search order.
            if (handle == nullptr)
            {
                const char* why = dlerror();
                reasons << " " << (why != nullptr ? juce::String(why) : place.getFullPathName()) << ".";
                continue;
            }
            using Entry = const ReportModuleApi* (*)();
            auto entry = reinterpret_cast<Entry>(dlsym(handle, PLINDOR_REPORT_MODULE_SYMBOL));
            const auto* api = entry != nullptr ? entry() : nullptr;
            // A missing symbol, a null table or another version means the file is not this build's
            // module; it is closed and the next place tried.
            if (api == nullptr || api->version != ReportModuleApi::currentVersion)
            {
                reasons << " " << place.getFullPathName() << " is not this program's report module.";
                dlclose(handle);
                continue;
            }
            module.api = api;
            return;
        }
        // Empty reasons means no place held the file at all, so the message names the executable's
        // folder instead.
        module.error = "The report module " + juce::String(ReportModule::fileName) + " cannot be loaded:"
                     + (reasons.isNotEmpty() ? reasons
                                             : " it is not beside the program ("
                                                   + places.getFirst().getParentDirectory().getFullPathName() + ").");
    });
    return module;
}
} // namespace

std::unique_ptr<LoudnessWindows> ReportModule::createLoudnessWindows(juce::String& error)
{
    const auto& m = loaded();
    if (m.api == nullptr)
    {
        error = m.error;
        return {};
    }
    std::unique_ptr<LoudnessWindows> w(m.api->createLoudnessWindows());
    if (w == nullptr)
        error = "Not enough memory to measure the levels.";
    return w;
}

std::unique_ptr<PdfCanvas> ReportModule::createPdfCanvas(PdfCanvas::Write write, void* closure, double width,
                                                         double height, const juce::String& title,
                                                         const juce::String& creator, const juce::StringArray& fonts,
                                                         int slots, juce::String& error)
{
    const auto& m = loaded();
    if (m.api == nullptr)
    {
        error = m.error;
        return {};
    }
    // names owns UTF-8 copies of the font names and lives through the call, so the pointers handed
    // to the module stay valid while it reads them.
    std::vector<std::string> names;
    for (const auto& f : fonts)
        names.push_back(f.toStdString());
    std::vector<const char*> pointers;
    for (const auto& n : names)
        pointers.push_back(n.c_str());
    std::unique_ptr<PdfCanvas> canvas(m.api->createPdfCanvas(write, closure, width, height, title.toRawUTF8(),
                                                             creator.toRawUTF8(), pointers.data(),
                                                             (int) pointers.size(), slots));
    if (canvas == nullptr)
        error = "cairo cannot make a PDF document.";
    return canvas;
}

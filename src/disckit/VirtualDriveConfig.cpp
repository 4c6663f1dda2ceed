/*
 * Reads a recorder folder's drive.json into a VirtualDriveConfig and writes back the fields the
 * drive changes. load starts from the struct's defaults and overrides each value the file gives.
 * Capability flags are looked up at the top level and then under "capabilities", and numbers go
 * through range-checked parsing. The first refused value is kept as `problem`: the drive then
 * refuses jobs and save declines to write, so the file stays as it was. waitWhileHeld polls a
 * small file in the folder to hold a read or write at a given block.
 */
#include "VirtualDriveConfig.h"

#include "FolderFile.h"
#include "JsonFile.h"

namespace disckit
{
namespace
{
// The pointer refers into the object's property, so it stays valid only while `object` does. A
// missing key or a non-object gives null.
const juce::var* find(const juce::var& object, const char* key)
{
    if (auto* o = object.getDynamicObject())
        if (o->hasProperty(key))
            return &o->getProperty(key);
    return nullptr;
}

// A top-level key wins over one under "capabilities". An absent key or a void value keeps the
// fallback and notes no problem.
bool boolOf(const juce::var& root, const char* key, bool fallback)
{
    const juce::var* v = find(root, key);
    if (v == nullptr)
        if (const auto* caps = find(root, "capabilities"))
            v = find(*caps, key);
    return v != nullptr && ! v->isVoid() ? (bool) *v : fallback;
}

// A number of the file, as a JSON number or as text ("0x052400" or
// decimal digits), checked against [lo, hi] before it is converted. A value
// of any other kind, or out of range, is refused: the default stays and the
// problem is noted (the first one only).
class Numbers
{
public:
    explicit Numbers(std::string& problemOut) : problem(problemOut) {}

    // An absent or void key leaves `out` unchanged. A bad value also leaves it unchanged, but
    // notes the problem, naming `path` when given, since nested keys such as "medium.blocks" need
    // it.
    template <typename T>
    void read(const juce::var& object, const char* key, T& out, int64_t lo, int64_t hi, const char* path = nullptr)
    {
        const juce::var* v = find(object, key);
        if (v == nullptr || v->isVoid())
            return;
        juce::int64 n = 0;
        if (parse(*v, lo, hi, n))
        {
            out = (T) n;
            return;
        }
        if (problem.empty())
            problem = "drive.json: " + std::string(path != nullptr ? path : key) + " is not a whole number from "
                      + std::to_string(lo) + " to " + std::to_string(hi);
    }

private:
    // Non-strings are checked by JsonFile::wholeNumber. In text, a minus sign is allowed only on
    // decimals. For example, "-1" gives -1, which failAtBlock's range of -1 upward accepts, while
    // "-0x1" and "1.5" are refused.
    static bool parse(const juce::var& v, int64_t lo, int64_t hi, juce::int64& out)
    {
        if (! v.isString())
            return JsonFile::wholeNumber(v, lo, hi, out);
        auto s = v.toString().trim();
        const bool hex = s.startsWithIgnoreCase("0x");
        if (hex)
            s = s.substring(2);
        const bool negative = ! hex && s.startsWithChar('-');
        if (negative)
            s = s.substring(1);
        // At most 15 digits, so the text's value fits before it is checked.
        if (s.isEmpty() || s.length() > 15 || ! s.containsOnly(hex ? "0123456789abcdefABCDEF" : "0123456789"))
            return false;
        juce::int64 n = hex ? s.getHexValue64() : s.getLargeIntValue();
        if (negative)
            n = -n;
        if (n < lo || n > hi)
            return false;
        out = n;
        return true;
    }

    std::string& problem;
};

// A value of the wrong type silently falls back, unlike numbers, which also note a problem.
std::string stringOf(const juce::var& object, const char* key, const std::string& fallback)
{
    const juce::var* v = find(object, key);
    return v != nullptr && v->isString() ? v->toString().toStdString() : fallback;
}

// Any non-object value at `key` is replaced by an empty object, so save always has a medium object
// to fill.
juce::DynamicObject* objectAt(juce::var& parent, const char* key)
{
    auto* o = parent.getDynamicObject();
    if (o == nullptr)
        return nullptr;
    if (! o->getProperty(key).isObject())
        o->setProperty(key, juce::var(new juce::DynamicObject()));
    return o->getProperty(key).getDynamicObject();
}
} // namespace

VirtualDriveConfig VirtualDriveConfig::load(const juce::File& dir)
{
    VirtualDriveConfig c;
    c.folder = dir;
    const auto file = dir.getChildFile("drive.json");
    c.raw = JsonFile::load(file);
    // A missing file leaves every default in place. One that exists but will not parse also sets
    // `problem`, so the drive refuses work instead of acting as a blank CD-R.
    if (! c.raw.isObject())
    {
        // A missing file is a blank CD-R in a drive that can do everything;
        // a file that cannot be read is refused, not taken for that.
        if (file.exists())
            c.problem = "drive.json: not a JSON object of at most 1 MB of UTF-8 text";
        c.raw = juce::var(new juce::DynamicObject());
    }
    const auto& r = c.raw;
    Numbers numbers(c.problem);
    c.name = stringOf(r, "name", c.name);
    c.write = boolOf(r, "write", c.write);
    c.read = boolOf(r, "read", c.read);
    c.cdtext = boolOf(r, "cdtext", c.cdtext);
    c.sao = boolOf(r, "sao", c.sao);
    c.tao = boolOf(r, "tao", c.tao);
    if (const auto* m = find(r, "medium"))
    {
        c.kind = stringOf(*m, "kind", c.kind);
        numbers.read(*m, "blocks", c.blocks, 0, maxMediumBlocks, "medium.blocks");
        c.state = stringOf(*m, "state", c.state);
    }
    // Any tray value other than "open" counts as closed.
    c.trayOpen = stringOf(r, "tray", "closed") == "open";
    numbers.read(r, "maxWriteKB", c.maxWriteKB, 0, maxSpeedKB);
    numbers.read(r, "maxReadKB", c.maxReadKB, 0, maxSpeedKB);
    numbers.read(r, "bufferBytes", c.bufferBytes, 0, maxBufferBytes);
    numbers.read(r, "writeKBps", c.writeKBps, 0, maxSpeedKB);
    numbers.read(r, "readKBps", c.readKBps, 0, maxSpeedKB);
    // The hold and fault flags default to false here, not to a field's prior value.
    c.readHold = boolOf(r, "readHold", false);
    c.writeHold = boolOf(r, "writeHold", false);
    if (const auto* f = find(r, "faults"))
    {
        numbers.read(*f, "failAtBlock", c.failAtBlock, -1, maxMediumBlocks, "faults.failAtBlock");
        numbers.read(*f, "errno", c.failErrno, 0, maxErrno, "faults.errno");
        numbers.read(*f, "sense", c.failSense, 0, maxSense, "faults.sense");
        c.refuseSAO = boolOf(*f, "refuseSAO", false);
        c.refuseTAO = boolOf(*f, "refuseTAO", false);
        c.inUse = boolOf(*f, "inUse", false);
        c.shortWrite = boolOf(*f, "shortWrite", false);
        numbers.read(*f, "failReadAtBlock", c.failReadAtBlock, -1, maxMediumBlocks, "faults.failReadAtBlock");
        numbers.read(*f, "readErrno", c.readErrno, 0, maxErrno, "faults.readErrno");
        numbers.read(*f, "readSense", c.readSense, 0, maxSense, "faults.readSense");
    }
    // A folder that holds a written disc is not blank, whatever the file says.
    if (c.state == "blank" && c.hasDisc())
        c.state = "closed";
    return c;
}

bool VirtualDriveConfig::hasDisc() const { return folder.getChildFile("disc.cue").existsAsFile(); }

void VirtualDriveConfig::waitWhileHeld(const juce::File& folder, const char* name, int64_t end,
                                       const std::function<bool()>& keepWaiting)
{
    // The wait is bounded by maxHoldMs and polls every 20 ms. It ends early when keepWaiting says
    // stop, when the file is missing or unreadable, or when it does not hold plain digits. For
    // example, with the file saying "300", a chunk ending at 375 waits and one ending at 300 goes
    // on.
    const double until = juce::Time::getMillisecondCounterHiRes() + maxHoldMs;
    while (juce::Time::getMillisecondCounterHiRes() < until)
    {
        if (keepWaiting && ! keepWaiting())
            return;
        // A block number in decimal digits; anything else holds nothing.
        juce::MemoryBlock data;
        if (FolderFile::read(folder, name, 32, data) != FolderFile::Status::ok)
            return;
        const auto text = juce::String::fromUTF8((const char*) data.getData(), (int) data.getSize()).trim();
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly("0123456789") || end <= text.getLargeIntValue())
            return;
        juce::Thread::sleep(20);
    }
}

bool VirtualDriveConfig::save() const
{
    // A file that was refused stays as it is for whoever wrote it to mend.
    if (! problem.empty())
        return false;
    // Only name, the medium's kind, blocks and state, and the tray are set; every other key read
    // from the file is written back as it was.
    juce::var root = raw.isObject() ? raw : juce::var(new juce::DynamicObject());
    auto* o = root.getDynamicObject();
    o->setProperty("name", juce::String(name));
    if (auto* m = objectAt(root, "medium"))
    {
        m->setProperty("kind", juce::String(kind));
        m->setProperty("blocks", (juce::int64) blocks);
        m->setProperty("state", juce::String(state));
    }
    o->setProperty("tray", trayOpen ? "open" : "closed");
    const auto file = folder.getChildFile("drive.json");
    const auto temp = folder.getChildFile("drive.json.new");
    // Writing a temporary file and then moving it over drive.json keeps readers from seeing a
    // half-written file; on failure the temporary file is deleted.
    if (temp.replaceWithText(juce::JSON::toString(root) + "\n", false, false, "\n") && temp.moveFileTo(file))
        return true;
    temp.deleteFile();
    return false;
}
} // namespace disckit

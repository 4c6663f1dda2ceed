#include "VirtualDriveConfig.h"

#include "JsonFile.h"

namespace disckit
{
namespace
{
const juce::var* find(const juce::var& object, const char* key)
{
    if (auto* o = object.getDynamicObject())
        if (o->hasProperty(key))
            return &o->getProperty(key);
    return nullptr;
}

bool boolOf(const juce::var& root, const char* key, bool fallback)
{
    const juce::var* v = find(root, key);
    if (v == nullptr)
        if (const auto* caps = find(root, "capabilities"))
            v = find(*caps, key);
    return v != nullptr && ! v->isVoid() ? (bool) *v : fallback;
}

int64_t numberOf(const juce::var& object, const char* key, int64_t fallback)
{
    const juce::var* v = find(object, key);
    if (v == nullptr || v->isVoid())
        return fallback;
    if (v->isString())
    {
        // "0x052400" or decimal text
        const auto s = v->toString().trim();
        if (s.startsWithIgnoreCase("0x"))
            return (int64_t) s.substring(2).getHexValue64();
        return s.getLargeIntValue();
    }
    return (int64_t) (juce::int64) *v;
}

std::string stringOf(const juce::var& object, const char* key, const std::string& fallback)
{
    const juce::var* v = find(object, key);
    return v != nullptr && v->isString() ? v->toString().toStdString() : fallback;
}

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
    if (! c.raw.isObject())
        c.raw = juce::var(new juce::DynamicObject());
    const auto& r = c.raw;
    c.name = stringOf(r, "name", c.name);
    c.write = boolOf(r, "write", c.write);
    c.read = boolOf(r, "read", c.read);
    c.cdtext = boolOf(r, "cdtext", c.cdtext);
    c.sao = boolOf(r, "sao", c.sao);
    c.tao = boolOf(r, "tao", c.tao);
    if (const auto* m = find(r, "medium"))
    {
        c.kind = stringOf(*m, "kind", c.kind);
        c.blocks = numberOf(*m, "blocks", c.blocks);
        c.state = stringOf(*m, "state", c.state);
    }
    c.trayOpen = stringOf(r, "tray", "closed") == "open";
    c.maxWriteKB = (int) numberOf(r, "maxWriteKB", c.maxWriteKB);
    c.maxReadKB = (int) numberOf(r, "maxReadKB", c.maxReadKB);
    c.bufferBytes = (int) numberOf(r, "bufferBytes", c.bufferBytes);
    c.writeKBps = (int) numberOf(r, "writeKBps", c.writeKBps);
    if (const auto* f = find(r, "faults"))
    {
        c.failAtBlock = numberOf(*f, "failAtBlock", -1);
        c.failErrno = (int) numberOf(*f, "errno", 0);
        c.failSense = (int) numberOf(*f, "sense", 0);
        c.refuseSAO = boolOf(*f, "refuseSAO", false);
        c.refuseTAO = boolOf(*f, "refuseTAO", false);
        c.inUse = boolOf(*f, "inUse", false);
        c.shortWrite = boolOf(*f, "shortWrite", false);
    }
    // A folder that holds a written disc is not blank, whatever the file says.
    if (c.state == "blank" && c.hasDisc())
        c.state = "closed";
    return c;
}

bool VirtualDriveConfig::hasDisc() const { return folder.getChildFile("disc.cue").existsAsFile(); }

bool VirtualDriveConfig::save() const
{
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
    if (temp.replaceWithText(juce::JSON::toString(root) + "\n", false, false, "\n") && temp.moveFileTo(file))
        return true;
    temp.deleteFile();
    return false;
}
} // namespace disckit

/*
 * Finds an ISO 9660 volume inside a file and works out the sector offset its addresses were
 * authored for, then either copies the volume out or shifts every sector address by a whole number
 * of sectors. ImageReader gives bounded reads that either deliver a whole range or fail.
 * RelocationPlan walks the descriptor set, path tables, directory records, SUSP and Rock Ridge
 * entries and the El Torito catalog, gathering each rewritten address as a Patch.
 * ISOfile::modifyISOoffset writes those patches only after the whole walk succeeded, and writeISO
 * appends the volume's bytes to another file, undoing the append on failure. Errors are stored in
 * lastError through fail.
 */
#include "model/ISOfile.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr int sectorSize = 2048;
// The primary descriptor sits 16 sectors into a volume, after the system area, at byte 32768.
constexpr juce::int64 primaryDescriptorOffset = 16 * sectorSize;
constexpr int copyChunk = 1048576;

// Bounds for damaged images: a real descriptor set holds a handful of
// descriptors, a path table at most 65535 records of at most 263 bytes, an
// El Torito catalog a few dozen entries.
constexpr int maxDescriptors = 64;
// This cap is well above the largest valid path table (65535 × 263 bytes, about 17 MB), so only a
// corrupt size field exceeds it.
constexpr juce::int64 maxPathTableSize = 32 * 1048576;
// The catalog read is capped at 16 sectors, 32768 bytes.
constexpr int maxCatalogSectors = 16;

uint32_t le32(const uint8_t* p)
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

uint32_t be32(const uint8_t* p)
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

// A stream may return fewer bytes than asked, so the read is repeated; a read of zero or fewer
// bytes before count is reached counts as failure.
bool readFully(juce::InputStream& in, void* destination, int count)
{
    int done = 0;
    while (done < count)
    {
        const int got = in.read(static_cast<char*>(destination) + done, count - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// Random-access reads of whole ranges; a range that is not all there is a
// failed read, never a partial one.
class ImageReader
{
public:
    // A size of -1 marks a file that failed to open, and contains then rejects every range.
    explicit ImageReader(const juce::File& file) : in(file), size(in.openedOk() ? in.getTotalLength() : -1) {}

    bool openedOk() const { return size >= 0; }
    juce::int64 getSize() const { return size; }
    bool contains(juce::int64 position, juce::int64 count) const
    {
        // The test uses size - position rather than position + count, so huge counts cannot
        // overflow.
        return position >= 0 && count >= 0 && position <= size && count <= size - position;
    }
    bool readAt(juce::int64 position, void* destination, int count)
    {
        return contains(position, count) && in.setPosition(position) && readFully(in, destination, count);
    }

private:
    juce::FileInputStream in;
    juce::int64 size;
};

// How many bytes of a volume of the given size the file holds from the
// volume's start, or -1 when it holds less than the volume. The volume space
// size normally counts from the volume's start; some tools count it from the
// disc's start for an image of a later session, which then holds only the
// part from the session's start on.
juce::int64 heldVolumeBytes(juce::int64 volumeSectors, juce::int64 authoredOffset, juce::int64 available)
{
    // For example, a volume of 300000 sectors is 614400000 bytes. If it was authored 10000 sectors
    // (20480000 bytes) in and the file holds 593920000 bytes, the whole volume does not fit, but
    // whole minus offset does, so 593920000 is returned.
    const juce::int64 whole = volumeSectors * sectorSize;
    if (whole <= available)
        return whole;
    // What remains after the offset must still extend past the primary descriptor. An offset of
    // zero or less, including -1 from a failed getISOoffset, skips this branch.
    if (authoredOffset > 0 && whole - authoredOffset > primaryDescriptorOffset && whole - authoredOffset <= available)
        return whole - authoredOffset;
    return -1;
}

// One address field to rewrite: its bytes as they will be stored.
struct Patch
{
    // The byte offset in the file where the field is overwritten; the file's layout itself is
    // never moved.
    juce::int64 position;
    // This is 4 for a single byte order and 8 for a both-byte-order field.
    int length;
    uint8_t bytes[8];
};

// little and big write one 4-byte form; both writes the 8-byte form, little-endian first and then
// big-endian.
enum class Order { little, big, both };

// Reads the whole structure of a volume and collects the rewritten address
// fields, without changing anything; the file is written only once all of it
// was found sound. Every field is computed from its original value, so a
// structure reached twice (a path table shared by two descriptors) gives the
// same bytes twice and is written once.
class RelocationPlan
{
public:
    RelocationPlan(ImageReader& r, juce::int64 start) : reader(r), volumeStart(start) {}

    juce::String problem;  // what is damaged, when planning failed
    std::vector<Patch> patches;
    juce::int64 volumeSectors = 0;  // the primary descriptor's volume space size

    // The volume descriptor set, read up to its terminator. Boot records and
    // partition descriptors are passed over, never taken for the end.
    bool readDescriptorSet(juce::int64 primaryPosition)
    {
        // Descriptors follow one per sector from the primary on, and at most 64 are read before
        // the set is called damaged.
        std::vector<uint8_t> sector(sectorSize);
        for (int n = 0;; ++n)
        {
            const juce::int64 position = primaryPosition + (juce::int64) n * sectorSize;
            if (n >= maxDescriptors)
                return damaged("its volume descriptor set has no terminator");
            if (! reader.contains(position, sectorSize))
                return damaged("its volume descriptor set ends before its terminator");
            if (! reader.readAt(position, sector.data(), sectorSize))
                return unreadable();
            if (std::memcmp(&sector[1], "CD001", 5) != 0)
                return damaged("the volume descriptor in sector " + juce::String((position - volumeStart) / sectorSize)
                               + " has no \"CD001\" identifier");
            const int type = sector[0];
            // The volume space size is taken from the first descriptor read, the primary, at the
            // big-endian half of its field.
            if (n == 0)
                volumeSectors = be32(&sector[84]);
            if (type == 255)
                return true;
            // Only boot records (type 0), primary (1) and supplementary (2) descriptors are kept
            // for rewriting; other types are read past.
            if (type <= 2)
                descriptors.push_back({ position, sector });
        }
    }

    // Every address of the volume, mapped to the file by the offset the image
    // was authored for and moved by delta.
    bool build(juce::int64 authored, juce::int64 d)
    {
        // authoredOffset must be set before any address is turned into a file position, since
        // filePositionOf and sectorOf depend on it.
        authoredOffset = authored;
        delta = d;
        for (const auto& [position, sector] : descriptors)
        {
            const int type = sector[0];
            const auto where = "the volume descriptor in sector " + juce::String(sectorOf(position));
            if (type == 0 ? ! bootRecord(position, sector.data()) : ! volumeDescriptor(position, sector.data(), where))
                return false;
        }
        // Continuation areas are processed last because the directory walk is what queues them.
        return continuationAreas() && sortPatches();
    }

private:
    struct Tree
    {
        bool sharingProtocol = false;  // the tree's records carry SUSP / Rock Ridge entries
        // The SP entry's skip count, which is the number of bytes to pass at the start of every
        // other record's system use area.
        int skip = 0;
    };

    ImageReader& reader;
    const juce::int64 volumeStart;
    juce::int64 authoredOffset = 0, delta = 0;
    std::vector<std::pair<juce::int64, std::vector<uint8_t>>> descriptors;
    // A path table is remembered together with whether its directories were walked, so a table
    // first seen without a directory walk can still be walked later.
    std::set<std::pair<juce::int64, bool>> walkedTables;
    std::set<juce::int64> walkedDirectorySectors, walkedContinuations;
    std::vector<std::pair<juce::int64, juce::int64>> pendingContinuations;

    juce::int64 sectorOf(juce::int64 filePosition) const
    {
        // For example, with volumeStart 0 and an authored offset of 20480000 bytes, file position
        // 40960 is sector 10020 as the image addresses it.
        return (filePosition - volumeStart + authoredOffset) / sectorSize;
    }
    juce::int64 filePositionOf(uint32_t address) const
    {
        // This is the inverse of sectorOf: address 10020 maps back to 10020 × 2048 − 20480000 =
        // 40960.
        return (juce::int64) address * sectorSize - authoredOffset + volumeStart;
    }

    bool damaged(const juce::String& what)
    {
        problem = what;
        return false;
    }
    bool unreadable()
    {
        problem = "it can't be read";
        return false;
    }

    bool add(juce::int64 position, uint32_t address, Order order)
    {
        // A positive delta lowers every address. For example, address 10020 with a delta of
        // 20480000 becomes byte 40960, which is sector 20.
        const juce::int64 moved = (juce::int64) address * sectorSize - delta;
        // The new address must fit the 32-bit field and must not drop below sector 0.
        if (moved < 0 || moved / sectorSize > 0xffffffffLL)
            return damaged("the address " + juce::String(address) + " would fall outside the disc");
        Patch patch { position, order == Order::both ? 8 : 4, {} };
        if (order == Order::little)
            ISOfile::int2hex731(patch.bytes, moved / sectorSize);
        else if (order == Order::big)
            ISOfile::int2hex732(patch.bytes, moved / sectorSize);
        else
            ISOfile::int2hex733(patch.bytes, moved / sectorSize);
        patches.push_back(patch);
        return true;
    }

    bool volumeDescriptor(juce::int64 position, const uint8_t* d, const juce::String& where)
    {
        // The root directory record is embedded at byte 156; its length byte must cover at least
        // the 34-byte fixed part.
        if (d[156] < 34)
            return damaged(where + " has a malformed root directory record");
        // The root extent is read from the big-endian half at 162 and rewritten as the full 8-byte
        // field starting at 158.
        if (! add(position + 158, be32(d + 162), Order::both))
            return false;

        const uint32_t tableSize = be32(d + 136);
        // The path table size is read from the big-endian half of its field. The four pointers are
        // the type L table, its optional copy, the type M table and its optional copy.
        const uint32_t tables[4] = { le32(d + 140), le32(d + 144), be32(d + 148), be32(d + 152) };
        // The two optional copies may be 0 and are then left alone, but a missing main table makes
        // the volume damaged.
        if (tables[0] == 0 || tables[2] == 0)
            return damaged(where + " has no path table");
        for (int i = 0; i < 4; ++i)
            if (tables[i] != 0 && ! add(position + 140 + 4 * i, tables[i], i < 2 ? Order::little : Order::big))
                return false;
        // The type L table names the directories; the other three only repeat it.
        for (int i = 0; i < 4; ++i)
            if (tables[i] != 0 && ! pathTable(tables[i], tableSize, i < 2, i == 0))
                return false;
        return true;
    }

    bool pathTable(uint32_t address, uint32_t size, bool littleEndian, bool walkDirectories)
    {
        const juce::int64 start = filePositionOf(address);
        // A table already walked in this mode adds nothing new, so it is skipped.
        if (! walkedTables.insert({ start, walkDirectories }).second)
            return true;
        const auto where = "the path table in sector " + juce::String(address);
        // The smallest table is a single root record of 8 + 1 + 1 = 10 bytes.
        if (size < 10)
            return damaged(where + " is empty");
        if (size > maxPathTableSize)
            return damaged(where + " claims " + juce::String(size) + " bytes");
        if (! reader.contains(start, size))
            return damaged(where + " lies beyond the end of the file");

        std::vector<uint8_t> table(size);
        if (! reader.readAt(start, table.data(), (int) size))
            return unreadable();

        Tree tree;
        // The walk ends at the zero identifier length or at the table's
        // recorded size, whichever comes first.
        for (juce::int64 i = 0; i + 8 <= (juce::int64) size;)
        {
            const int idLength = table[(size_t) i];
            if (idLength == 0)
                break;
            // Identifiers are padded to even length: an idLength of 5 gives 8 + 5 + 1 = 14 bytes.
            const juce::int64 recordLength = 8 + idLength + (idLength & 1);
            if (i + recordLength > (juce::int64) size)
                return damaged(where + " has a record that runs past the table's end");
            const uint8_t* field = &table[(size_t) i + 2];
            const uint32_t extent = littleEndian ? le32(field) : be32(field);
            if (! add(start + i + 2, extent, littleEndian ? Order::little : Order::big))
                return false;
            // The first record of a path table is always the root, which is where the SP entry is
            // looked for.
            if (walkDirectories && ! directory(extent, tree, i == 0))
                return false;
            i += recordLength;
        }
        return true;
    }

    bool directory(uint32_t address, Tree& tree, bool isRoot)
    {
        const juce::int64 start = filePositionOf(address);
        const auto where = "the directory in sector " + juce::String(address);
        std::vector<uint8_t> sector(sectorSize);
        if (! reader.contains(start, sectorSize))
            return damaged(where + " lies beyond the end of the file");
        if (! reader.readAt(start, sector.data(), sectorSize))
            return unreadable();
        if (sector[0] < 34)
            return damaged(where + " has a malformed first record");

        // The first record of a directory is its own "." entry, whose big-endian data length gives
        // the directory's size. For example, 2049 bytes rounds up to 2 sectors.
        const juce::int64 dataLength = be32(&sector[14]);
        const juce::int64 sectors = (dataLength + sectorSize - 1) / sectorSize;
        if (sectors == 0)
            return damaged(where + " has no length");
        if (! reader.contains(start, sectors * sectorSize))
            return damaged(where + " runs past the end of the file");

        // Rock Ridge and other SUSP extensions announce themselves with an SP
        // entry in the first record of the tree's root directory.
        if (isRoot && sector[0] >= 41 && sector[34] == 'S' && sector[35] == 'P' && sector[38] == 0xbe
            && sector[39] == 0xef)
        {
            tree.sharingProtocol = true;
            tree.skip = sector[40];
        }

        for (juce::int64 s = 0; s < sectors; ++s)
        {
            const juce::int64 position = start + s * sectorSize;
            // Each directory sector is patched only once, even when several descriptors or path
            // table entries lead to it.
            if (! walkedDirectorySectors.insert(position).second)
                continue;
            if (s > 0 && ! reader.readAt(position, sector.data(), sectorSize))
                return unreadable();
            // Records never cross a sector; a zero length ends the sector's records.
            for (int i = 0; i < sectorSize;)
            {
                const int length = sector[(size_t) i];
                if (length == 0)
                    break;
                // The guard keeps a record that starts in the sector's last bytes from reading
                // past the buffer; its length test then rejects it.
                const int idLength = i + 32 < sectorSize ? sector[(size_t) i + 32] : 0;
                if (length < 34 || i + length > sectorSize || 33 + idLength > length)
                    return damaged("a directory record in sector " + juce::String(sectorOf(position))
                                   + " is malformed");
                const uint8_t* record = &sector[(size_t) i];
                const uint32_t extent = be32(record + 6);
                // A record of no data at address 0 points nowhere; it stays as it is.
                if ((extent != 0 || be32(record + 14) != 0) && ! add(position + i + 2, extent, Order::both))
                    return false;
                if (tree.sharingProtocol)
                {
                    // The system use area starts after the identifier, plus a pad byte when the
                    // identifier's length is even. For example, an 8-byte identifier gives 33 + 8
                    // + 1 = 42.
                    int area = 33 + idLength + ((idLength & 1) ? 0 : 1);
                    // The root's own first record holds the SP entry itself, so the skip does not
                    // apply to it.
                    if (! (isRoot && s == 0 && i == 0))
                        area += tree.skip;
                    if (area < length && ! systemUseEntries(record + area, length - area, position + i + area))
                        return false;
                }
                i += length;
            }
        }
        return true;
    }

    // The SUSP entries that hold addresses: CE (continuation area), and the
    // Rock Ridge CL and PL links of relocated deep directories.
    bool systemUseEntries(const uint8_t* area, int size, juce::int64 position)
    {
        for (int i = 0; i + 4 <= size;)
        {
            // A length under 4, or one that runs past the area, ends the scan quietly rather than
            // failing, as does an ST terminator.
            const int length = area[i + 2];
            if (length < 4 || i + length > size)
                break;
            const uint8_t* entry = area + i;
            if (entry[0] == 'S' && entry[1] == 'T')
                break;
            if (entry[0] == 'C' && entry[1] == 'E' && length >= 28)
            {
                // The CE location is a both-byte-order field at entry offset 4, read from its
                // big-endian half at 8. The area's offset and length are read from the big-endian
                // halves at 16 and 24.
                const uint32_t address = be32(entry + 8);
                if (! add(position + i + 4, address, Order::both))
                    return false;
                // The continuation's file position is its block's position plus the offset within
                // that block; it is read later, in continuationAreas.
                pendingContinuations.push_back({ filePositionOf(address) + be32(entry + 16), be32(entry + 24) });
            }
            else if (((entry[0] == 'C' && entry[1] == 'L') || (entry[0] == 'P' && entry[1] == 'L')) && length >= 12)
            {
                if (! add(position + i + 4, be32(entry + 8), Order::both))
                    return false;
            }
            i += length;
        }
        return true;
    }

    bool continuationAreas()
    {
        std::vector<uint8_t> area(sectorSize);
        while (! pendingContinuations.empty())
        {
            // Entries are taken last-in first-out. A continuation area that carries its own CE
            // entry pushes another, so chains are followed until none remain.
            const auto [position, length] = pendingContinuations.back();
            pendingContinuations.pop_back();
            // A continuation already read is skipped, so chains that loop back come to an end.
            if (! walkedContinuations.insert(position).second)
                continue;
            if (length > sectorSize || ! reader.contains(position, length))
                return damaged("a Rock Ridge continuation area in sector " + juce::String(sectorOf(position))
                               + " is malformed");
            if (! reader.readAt(position, area.data(), (int) length))
                return unreadable();
            if (! systemUseEntries(area.data(), (int) length, position))
                return false;
        }
        return true;
    }

    // The El Torito boot record: its catalog's address, and the load address
    // of every boot image the catalog names.
    bool bootRecord(juce::int64 position, const uint8_t* d)
    {
        // Boot records of any other boot system carry no known addresses and are left unchanged.
        if (std::memcmp(d + 7, "EL TORITO SPECIFICATION", 23) != 0)
            return true;
        const uint32_t address = le32(d + 71);
        if (! add(position + 71, address, Order::little))
            return false;

        const auto where = "the boot catalog in sector " + juce::String(address);
        const juce::int64 start = filePositionOf(address);
        if (! reader.contains(start, 64))
            return damaged(where + " lies beyond the end of the file");
        // The catalog is read up to 16 sectors or to the end of the file, whichever is shorter, so
        // a catalog near the file's end is still read.
        const int size = (int) std::min<juce::int64>(reader.getSize() - start, maxCatalogSectors * sectorSize);
        std::vector<uint8_t> c((size_t) size);
        if (! reader.readAt(start, c.data(), size))
            return unreadable();
        // The validation entry has header ID 1 and key bytes 0x55 0xAA at 30 and 31.
        if (c[0] != 1 || c[30] != 0x55 || c[31] != 0xaa)
            return damaged(where + " has no validation entry");

        auto bootEntry = [&](int at) {
            // Only an entry marked bootable (0x88) or not bootable (0x00) is accepted; a load
            // address of 0 is left unchanged.
            if (c[(size_t) at] != 0x88 && c[(size_t) at] != 0x00)
                return damaged(where + " holds a malformed entry");
            const uint32_t load = le32(&c[(size_t) at + 8]);
            return load == 0 || add(start + at + 8, load, Order::little);
        };
        if (! bootEntry(32))
            return false;

        for (int i = 64; i + 32 <= size;)
        {
            // Section headers are 0x90 when more sections follow and 0x91 for the last; anything
            // else ends the catalog.
            const int header = c[(size_t) i];
            if (header != 0x90 && header != 0x91)
                break;
            // The section's entry count is a little-endian 16-bit value at bytes 2 and 3 of its
            // header.
            const int count = c[(size_t) i + 2] | (c[(size_t) i + 3] << 8);
            i += 32;
            for (int k = 0; k < count; ++k)
            {
                if (i + 32 > size)
                    return damaged(where + " runs past its end");
                if (! bootEntry(i))
                    return false;
                i += 32;
                // Extension entries follow while the previous one says so.
                for (bool more = true; more && i + 32 <= size && c[(size_t) i] == 0x44; i += 32)
                    more = (c[(size_t) i + 1] & 0x20) != 0;
            }
            if (header == 0x91)
                break;
        }
        return true;
    }

    bool sortPatches()
    {
        // Sorted by position, a field reached twice with identical bytes is kept once. Any other
        // overlap means two structures claim the same bytes, and the image is refused.
        std::sort(patches.begin(), patches.end(),
                  [](const Patch& a, const Patch& b) { return a.position < b.position; });
        std::vector<Patch> unique;
        unique.reserve(patches.size());
        for (const auto& patch : patches)
        {
            if (! unique.empty())
            {
                const auto& last = unique.back();
                if (last.position == patch.position && last.length == patch.length
                    && std::memcmp(last.bytes, patch.bytes, (size_t) patch.length) == 0)
                    continue;
                if (last.position + last.length > patch.position)
                    return damaged("two of its structures overlap in sector "
                                   + juce::String(sectorOf(patch.position)));
            }
            unique.push_back(patch);
        }
        patches.swap(unique);
        return true;
    }
};
}  // namespace

ISOfile::ISOfile(juce::String p) : path(std::move(p)) {}

ISOfile::~ISOfile() = default;

bool ISOfile::fail(const juce::String& message)
{
    lastError = message;
    return false;
}

juce::String ISOfile::quotedName() const
{
    return "\"" + juce::File(path).getFileName() + "\"";
}

// Returns the file position of the first primary volume descriptor found, or -1 with lastError
// set.
juce::int64 ISOfile::getPrimVDpos()
{
    juce::FileInputStream in { juce::File(path) };
    if (! in.openedOk())
    {
        fail("The ISO image " + quotedName() + " can't be opened.");
        return -1;
    }

    // A type byte of 1 and "CD001" at any 16-byte boundary, read in large
    // sequential chunks.
    // Left uninitialised: only what the reads fill is looked at.
    juce::HeapBlock<uint8_t> buffer((size_t) copyChunk + 8);
    juce::int64 base = 0;  // file position of buffer[0]
    int held = 0;
    for (;;)
    {
        const int got = in.read(buffer.get() + held, copyChunk);
        if (got < 0)
            break;
        held += got;
        // The scan starts at the first 16-byte-aligned file position in the buffer. For example,
        // after the first chunk, base is 1048576 − 5 = 1048571; 1048571 mod 16 is 11, so i starts
        // at 5, which is file position 1048576.
        for (int i = (int) ((16 - base % 16) % 16); i + 6 <= held; i += 16)
            if (buffer[(size_t) i] == 1 && std::memcmp(&buffer[(size_t) i + 1], "CD001", 5) == 0)
                return base + i;
        if (got == 0)
            break;
        // Keep the last bytes, which may begin a descriptor that the next chunk completes.
        const int keep = std::min(held, 5);
        std::memmove(buffer.get(), buffer.get() + held - keep, (size_t) keep);
        base += held - keep;
        held = keep;
    }
    fail("The file " + quotedName() + " holds no ISO 9660 primary volume descriptor.");
    return -1;
}

juce::int64 ISOfile::getISOoffset()
{
    const juce::int64 primary = getPrimVDpos();
    if (primary <= 0)
    {
        // A descriptor at byte 0 leaves no room for the 16 sectors that come before it in a
        // volume.
        if (primary == 0)
            fail("The ISO image " + quotedName() + " has no room for its system area.");
        return -1;
    }

    ImageReader reader { juce::File(path) };
    // 190 bytes reach the end of the embedded root record, which ends at 156 + 34.
    uint8_t descriptor[190];
    if (! reader.readAt(primary, descriptor, (int) sizeof(descriptor)))
    {
        fail("The ISO image " + quotedName() + " ends inside its primary volume descriptor.");
        return -1;
    }
    const uint32_t rootAddress = be32(descriptor + 162);
    uint8_t wanted[8];
    // The root address is turned into the 8-byte both-byte-order form, as it appears in the "."
    // record's extent field.
    int2hex733(wanted, rootAddress);

    // The first sector from the descriptor on that starts with the root
    // directory's own "." record is the root directory: a directory record
    // (flag 2) with the one-byte identifier 0 and the root's address. Its
    // length is not compared with the descriptor's copy, which never carries
    // the Rock Ridge entries the "." record may hold.
    uint8_t head[34];
    for (juce::int64 position = primary; reader.contains(position, sizeof(head)); position += sectorSize)
    {
        if (! reader.readAt(position, head, sizeof(head)))
            break;
        if (head[0] >= 34 && std::memcmp(head + 2, wanted, 8) == 0 && (head[25] & 2) != 0 && head[32] == 1
            && head[33] == 0)
        {
            // For example, with the volume starting at byte 0, a root address of 10020 and the
            // root found at byte 40960, the offset is 10020 × 2048 − 40960 = 20480000, which is
            // 10000 sectors.
            const juce::int64 offset = primary - primaryDescriptorOffset + (juce::int64) rootAddress * sectorSize
                                       - position;
            // A negative offset would place the authored start after the file's start, and is
            // taken as not found.
            if (offset < 0)
                break;
            return offset;
        }
    }
    fail("The ISO image " + quotedName() + " is damaged: its root directory can't be found.");
    return -1;
}

bool ISOfile::writeISO(juce::String destination, juce::int64 sourceOffset)
{
    const juce::File source(path), target(destination);
    if (source == target)
        return fail("The ISO image " + quotedName() + " can't be copied onto itself.");

    ImageReader reader(source);
    if (! reader.openedOk())
        return fail("The ISO image " + quotedName() + " can't be opened.");
    uint8_t descriptor[sectorSize];
    if (sourceOffset < 0 || ! reader.readAt(sourceOffset + primaryDescriptorOffset, descriptor, sectorSize)
        || descriptor[0] != 1 || std::memcmp(descriptor + 1, "CD001", 5) != 0)
        return fail("The file " + quotedName() + " holds no ISO 9660 volume at byte " + juce::String(sourceOffset)
                    + ".");
    // The volume space size is read from the big-endian half of its field, at 84.
    const juce::int64 volumeSize = (juce::int64) be32(descriptor + 84) * sectorSize;
    if (volumeSize <= primaryDescriptorOffset)
        return fail("The ISO image " + quotedName() + " is damaged: its volume space size is "
                    + juce::String(volumeSize / sectorSize) + " sectors.");
    juce::int64 authored = 0;
    // The authored offset is only worked out when the file is too short for the volume, and only
    // when the volume at sourceOffset holds the first descriptor found in the file, since
    // getISOoffset measures from that descriptor.
    if (! reader.contains(sourceOffset, volumeSize) && getPrimVDpos() == sourceOffset + primaryDescriptorOffset)
        authored = getISOoffset();
    const juce::int64 copySize = heldVolumeBytes(volumeSize / sectorSize, authored, reader.getSize() - sourceOffset);
    if (copySize < 0)
        return fail("The ISO image " + quotedName() + " is shorter than its volume: "
                    + juce::String(reader.getSize() - sourceOffset) + " of " + juce::String(volumeSize)
                    + " bytes.");

    juce::FileInputStream in(source);
    const bool existed = target.existsAsFile();
    const juce::int64 originalSize = existed ? target.getSize() : 0;
    const auto targetName = "\"" + target.getFileName() + "\"";
    // A separate stream is used for the sequential copy, since ImageReader keeps its own.
    bool ok = in.openedOk() && in.setPosition(sourceOffset);
    juce::String problem = ok ? juce::String() : "The ISO image " + quotedName() + " can't be read.";
    if (ok)
    {
        // The stream appends after whatever the destination already holds.
        juce::FileOutputStream out(target, copyChunk);
        ok = out.openedOk();
        if (! ok)
            problem = "The data image " + targetName + " can't be opened for writing.";
        juce::HeapBlock<char> chunk((size_t) copyChunk);
        for (juce::int64 remaining = copySize; ok && remaining > 0;)
        {
            const int count = (int) std::min<juce::int64>(remaining, copyChunk);
            if (! readFully(in, chunk.get(), count))
            {
                ok = false;
                problem = "The ISO image " + quotedName() + " can't be read.";
            }
            else if (! out.write(chunk.get(), (size_t) count))
            {
                ok = false;
                problem = "The data image " + targetName + " can't be written.";
            }
            remaining -= count;
        }
        if (ok)
        {
            // The output stream is closed when this block ends, before any restoring below, so no
            // buffered bytes can land after a truncation.
            out.flush();
            if (out.getStatus().failed())
            {
                ok = false;
                problem = "The data image " + targetName + " can't be written: " + out.getStatus().getErrorMessage();
            }
        }
    }
    if (ok)
        return true;

    // Put the destination back as it was.
    if (! existed)
        target.deleteFile();
    else if (target.getSize() != originalSize)
    {
        // An existing destination is cut back to its size before the append, which removes a
        // partial copy.
        if (::truncate(target.getFullPathName().toRawUTF8(), (off_t) originalSize) != 0)
            problem << " Its earlier content could not be restored.";
    }
    return fail(problem);
}

bool ISOfile::modifyISOoffset(juce::int64 delta)
{
    const juce::int64 primary = getPrimVDpos();
    if (primary < 0)
        return false;
    // The volume must start at or after byte 0, so its descriptor cannot lie before byte 32768.
    if (primary < primaryDescriptorOffset)
        return fail("The ISO image " + quotedName() + " has no room for its system area.");
    if (delta % sectorSize != 0)
        return fail("The ISO image " + quotedName() + " can't be moved by " + juce::String(delta)
                    + " bytes: that is not a whole number of sectors.");

    const juce::File file(path);
    ImageReader reader(file);
    if (! reader.openedOk())
        return fail("The ISO image " + quotedName() + " can't be opened.");
    const juce::int64 size = reader.getSize();
    const juce::int64 volumeStart = primary - primaryDescriptorOffset;
    RelocationPlan plan(reader, volumeStart);
    if (! plan.readDescriptorSet(primary))
        return fail("The ISO image " + quotedName() + " can't be moved: " + plan.problem + ".");

    // getISOoffset reads the first descriptor in the file again, which is the same one that
    // getPrimVDpos just found.
    const juce::int64 authored = getISOoffset();
    if (authored < 0)
        return false;
    if (heldVolumeBytes(plan.volumeSectors, authored, size - volumeStart) < 0)
        return fail("The ISO image " + quotedName() + " can't be moved: it is shorter than its volume.");
    if (! plan.build(authored, delta))
        return fail("The ISO image " + quotedName() + " can't be moved: " + plan.problem + ".");
    // A delta of 0 only checks that the whole structure can be walked, and writes nothing.
    if (delta == 0)
        return true;

    {
        // The stream is positioned for each patch, so only those bytes are overwritten.
        juce::FileOutputStream out(file);
        if (! out.openedOk())
            return fail("The ISO image " + quotedName() + " can't be opened for writing.");
        for (const auto& patch : plan.patches)
            if (! out.setPosition(patch.position) || ! out.write(patch.bytes, (size_t) patch.length))
                return fail("The ISO image " + quotedName() + " can't be written.");
        out.flush();
        if (out.getStatus().failed())
            return fail("The ISO image " + quotedName() + " can't be written: " + out.getStatus().getErrorMessage());
    }
    // Patches lie inside the volume, so a changed length means the file was altered by something
    // else during the write.
    if (file.getSize() != size)
        return fail("The ISO image " + quotedName() + " changed its length while it was written.");
    return true;
}

bool ISOfile::openReadClose(juce::File file, juce::int64 position, int count, unsigned char* buffer)
{
    if (buffer == nullptr || count < 0)
        return false;
    ImageReader reader(file);
    // Bytes are read into a temporary buffer first, so the caller's buffer is untouched when the
    // read fails.
    std::vector<uint8_t> bytes((size_t) count);
    if (! reader.readAt(position, bytes.data(), count))
        return false;
    std::memcpy(buffer, bytes.data(), (size_t) count);
    return true;
}

bool ISOfile::openWriteClose(juce::File file, juce::int64 position, int count, unsigned char* buffer)
{
    // Only bytes already in the file can be overwritten; a write that would extend it is refused.
    if (buffer == nullptr || count < 0 || position < 0 || ! file.existsAsFile()
        || position + count > file.getSize())
        return false;
    juce::FileOutputStream out(file);
    if (! out.openedOk() || ! out.setPosition(position) || ! out.write(buffer, (size_t) count))
        return false;
    out.flush();
    return out.getStatus().wasOk();
}

// Writes the low 32 bits as 4 little-endian bytes.
void ISOfile::int2hex731(unsigned char* out, juce::int64 value)
{
    const auto v = (uint32_t) value;
    out[0] = (unsigned char) v;
    out[1] = (unsigned char) (v >> 8);
    out[2] = (unsigned char) (v >> 16);
    out[3] = (unsigned char) (v >> 24);
}

void ISOfile::int2hex732(unsigned char* out, juce::int64 value)
{
    const auto v = (uint32_t) value;
    out[0] = (unsigned char) (v >> 24);
    out[1] = (unsigned char) (v >> 16);
    out[2] = (unsigned char) (v >> 8);
    out[3] = (unsigned char) v;
}

// Writes 8 bytes, little-endian then big-endian: 20 becomes 14 00 00 00 00 00 00 14 in hex.
void ISOfile::int2hex733(unsigned char* out, juce::int64 value)
{
    int2hex731(out, value);
    int2hex732(out + 4, value);
}

juce::int64 ISOfile::hex2int731(unsigned char* in)
{
    // The 32 bits are read as signed, so values of 2^31 and above come out negative.
    return (juce::int64) (int32_t) le32(in);
}

juce::int64 ISOfile::hex2int732(unsigned char* in)
{
    return (juce::int64) (int32_t) be32(in);
}

juce::int64 ISOfile::hex2int733(unsigned char* in)
{
    // Only the big-endian half, at bytes 4 to 7, is read.
    return (juce::int64) (int32_t) be32(in + 4);
}

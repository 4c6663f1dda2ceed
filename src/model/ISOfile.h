#pragma once

#include <juce_core/juce_core.h>

// An ISO 9660 (ECMA-119) image file, for the data session of an Enhanced CD.
//
// The image's volume descriptors, path tables and directory records hold
// absolute sector addresses that are valid only where the image was authored
// to start on the disc. ISOfile finds the primary volume descriptor, tells the
// byte offset for which the image was authored, copies the volume out of a
// larger file and moves every recorded address in place to a new start.
//
// Users create one on the heap for a single operation and delete it at once.
// The operations show no boxes; a failed one leaves a message in
// getLastError() for the caller to show.
class ISOfile
{
public:
    explicit ISOfile(juce::String path);
    virtual ~ISOfile();

    // Byte position in the file of the primary volume descriptor (a type byte
    // of 1 followed by "CD001" at any 16-byte boundary), or -1.
    juce::int64 getPrimVDpos();

    // The byte offset on the disc for which the image was authored: 0 for an
    // image made for the disc's start, the session's first sector x 2048 for a
    // later session. -1 when there is no primary descriptor or its root
    // directory can't be found.
    juce::int64 getISOoffset();

    // Appends to the destination file the volume that starts at byte
    // sourceOffset of this image (its volume space size x 2048 bytes), copied
    // in chunks of at most 1 MiB. False, with the destination left as it was,
    // when the volume can't be read whole or the destination can't be written.
    bool writeISO(juce::String destination, juce::int64 sourceOffset);

    // Moves every recorded sector address L of the image to
    // (L x 2048 - delta) / 2048: the volume descriptors (primary, every
    // supplementary one, the El Torito boot record), all path tables, every
    // directory record of every directory tree, and the Rock Ridge
    // continuation and relocation links. A positive delta moves the image
    // toward the start of the disc. The whole image is checked before the
    // first byte changes: a damaged image, or a delta that is not a whole
    // number of sectors or would move an address off the disc, gives false
    // and leaves the file untouched. A file with no primary volume descriptor
    // is left untouched and gives false.
    bool modifyISOoffset(juce::int64 delta);

    // What went wrong in the last operation that failed.
    const juce::String& getLastError() const { return lastError; }

    // Opens the file, reads count bytes at position into buffer and closes it.
    // False, with the buffer unchanged, when fewer than count bytes are there.
    static bool openReadClose(juce::File file, juce::int64 position, int count, unsigned char* buffer);

    // Opens an existing file for writing without truncating it, writes count
    // bytes of buffer at position and closes it. Never writes past the file's
    // end; false when the bytes could not all be written.
    static bool openWriteClose(juce::File file, juce::int64 position, int count, unsigned char* buffer);

    // Numeric fields of ECMA-119 (7.3.1 little-endian, 7.3.2 big-endian,
    // 7.3.3 both byte orders). The writers store values from 0 to 2^32 - 1;
    // the readers give the field as a signed 32-bit value widened to 64 bits,
    // and hex2int733 reads the big-endian half only.
    static void int2hex731(unsigned char* out, juce::int64 value);
    static void int2hex732(unsigned char* out, juce::int64 value);
    static void int2hex733(unsigned char* out, juce::int64 value);
    static juce::int64 hex2int731(unsigned char* in);
    static juce::int64 hex2int732(unsigned char* in);
    static juce::int64 hex2int733(unsigned char* in);

private:
    juce::String path;
    juce::String lastError;

    bool fail(const juce::String& message);
    juce::String quotedName() const;

    JUCE_DECLARE_NON_COPYABLE(ISOfile)
};

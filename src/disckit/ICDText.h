#pragma once

#include "IReference.h"

namespace disckit
{
// The CD-TEXT of a disc: one block (one language) of items addressed by
// pack type (CDTextPackType) and track number, track 0 being the disc; or
// the packs of a lead-in as they are, of up to eight blocks.
// Texts pass as UTF-16; they are converted to the code page when packs are
// built (code page 1 = ISO 8859-1; characters outside it become '?').
// Genre (0x87) passes as the decimal genre code, optionally followed by a
// blank and the genre text; the disc gets the 2-byte code and the text.
class ICDText : public IReference
{
public:
    virtual void SetCodePage(int codePage) = 0;
    virtual int GetCodePage() const = 0;
    virtual void SetLanguage(int languageCode) = 0;  // 0..127
    virtual int GetLanguage() const = 0;
    // Sets (or replaces) an item; null counts as empty. False for a pack
    // type or track number out of range (track 0..99).
    virtual bool SetItem(int packType, int track, const char16_t* text) = 0;
    // The item's text (zero-terminated, owned by the object, valid until the
    // item changes), empty when not set.
    virtual const char16_t* GetItem(int packType, int track) const = 0;

    // The CD-TEXT as the packs of a lead-in (18 bytes each with their CRCs,
    // no header), written as given in place of the items: every block,
    // language and character code, and the UPC/ISRC packs. False, and
    // nothing changed, for anything but whole packs, more than 8 blocks of
    // 256 packs, or a pack whose CRC does not match. Null (or 0 bytes) goes
    // back to the items.
    virtual bool SetPacks(const unsigned char* packs, int bytes) = 0;
    // The bytes set by SetPacks (0 when none); *packs points at them.
    virtual int GetPacks(const unsigned char** packs) const = 0;
};
} // namespace disckit

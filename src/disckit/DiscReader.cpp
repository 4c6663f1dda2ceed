/*
 * Turns a drive's or a virtual recorder's medium into the answers a device's reading calls expect:
 * a session information record, a session layout object, audio blocks and CD-TEXT. The medium is
 * made from the source on first use and then kept. Each public call first clears the error fields,
 * rereads the TOC where it needs one, and asks the medium. On a medium failure it copies the
 * failure's kind, sense, errno and detail into the reader's last-error fields. An audio session's
 * layout comes from a sub-channel scan when an index scan is asked for; otherwise it comes
 * straight from the TOC track starts.
 */
#include "DiscReader.h"

#include <cctype>

#include "CDTextPackReader.h"
#include "CdioDriveMedium.h"
#include "ICDIndexList.h"
#include "ICDSession.h"
#include "ICDText.h"
#include "ICDTrack.h"
#include "ICDTrackList.h"
#include "IDeviceCallback.h"
#include "KitTypes.h"
#include "Library.h"
#include "SubchannelScan.h"
#include "VirtualDiscMedium.h"

namespace disckit
{
namespace
{
// Codes read from a disc are kept only as printable ASCII, at most `limit`
// characters.
std::string printable(const std::string& text, size_t limit)
{
    // Characters outside 0x20..0x7e are dropped, not replaced, and the limit counts only kept
    // characters; e.g. "US\x01ABC" with limit 4 gives "USAB".
    std::string out;
    for (unsigned char c : text)
        if (c >= 0x20 && c < 0x7f && out.size() < limit)
            out.push_back((char) c);
    return out;
}
}

DiscReader::DiscReader(Source s) : source(std::move(s)) {}

DiscReader::~DiscReader() = default;

DiscMedium& DiscReader::medium() const
{
    // The medium is built lazily, even from const methods since disc is mutable, so a reader that
    // is never asked anything never opens its drive; source.isVirtual picks the class.
    if (disc == nullptr)
    {
        if (source.isVirtual)
            disc = std::make_unique<VirtualDiscMedium>(juce::File(juce::String(source.path)));
        else
            disc = std::make_unique<CdioDriveMedium>(source.path);
    }
    return *disc;
}

void DiscReader::takeFailure()
{
    const auto& f = medium().lastFailure();
    // Kind 1 becomes ErrorSystem with its errno kept, and kind 2 becomes the drive's sense code. A
    // failure whose kind is 0 becomes SenseReadError, so a failed call never leaves lastError at
    // 0.
    lastError = f.kind == 1 ? ErrorSystem : f.kind == 2 ? f.sense : SenseReadError;
    lastSystemError = f.kind == 1 ? f.systemError : 0;
    lastDetail = f.detail;
}

bool DiscReader::readToc()
{
    // The disc may have changed since the last read: read the TOC each time.
    haveToc = false;
    // Cleared first so that lastFailure afterwards describes this read alone.
    medium().clearFailure();
    if (! medium().readToc(toc))
    {
        takeFailure();
        return false;
    }
    // A TOC that reads but lists no session or no track counts as an incompatible medium, not as a
    // read error.
    if (toc.sessions.empty() || toc.tracks.empty())
    {
        setError(SenseIncompatibleMedium);
        return false;
    }
    haveToc = true;
    return true;
}

bool DiscReader::ReadSessionInfo(unsigned char* info16)
{
    // Reset first so that GetLastError speaks only of this call; the same holds for every public
    // entry below.
    setError(0);
    if (info16 == nullptr)
    {
        setError(SenseInvalidField);
        return false;
    }
    if (! readToc())
        return false;

    // The READ TOC session information response: data length, first and
    // last complete session, then the first track of the last session.
    std::fill(info16, info16 + 16, 0);
    const auto& last = toc.sessions.back();
    // Byte 1 is the data length 10, the bytes after the two-byte length field. Bytes 2 and 3 are
    // the numbers of the front and back sessions in TOC order. If the last session's first track
    // is not found, the rest stays zero.
    info16[1] = 10;
    info16[2] = (unsigned char) toc.sessions.front().number;
    info16[3] = (unsigned char) last.number;
    if (const auto* t = toc.track(last.firstTrack))
    {
        // ADR 1 sits in the high nibble and control in the low nibble: 0 for audio, 4 for a data
        // track. The start LBA follows big-endian in bytes 8 to 11, e.g. 0x00012345 becomes 00 01
        // 23 45.
        info16[5] = t->audio ? 0x10 : 0x14;
        info16[6] = (unsigned char) t->number;
        const uint32_t lba = (uint32_t) t->start;
        info16[8] = (unsigned char) (lba >> 24);
        info16[9] = (unsigned char) (lba >> 16);
        info16[10] = (unsigned char) (lba >> 8);
        info16[11] = (unsigned char) lba;
    }
    return true;
}

// The two fast-scan arguments are unused; only indexScan chooses between the sub-channel scan and
// the TOC starts.
ICDSession* DiscReader::ReadCDSessionLayout(int sessionNumber, bool indexScan, bool, int,
                                            IDeviceCallback* callback)
{
    setError(0);
    if (! readToc())
        return nullptr;
    const auto* session = toc.session(sessionNumber);
    if (session == nullptr)
    {
        setError(SenseInvalidField);
        return nullptr;
    }

    std::vector<DiscToc::Track> tracks;
    // audio stays true only if every track of the session is audio. One data track makes the
    // session and all its tracks data, and it skips the index scan, the MCN and the ISRCs.
    bool audio = true;
    for (const auto& t : toc.tracks)
        if (t.session == sessionNumber)
        {
            tracks.push_back(t);
            audio = audio && t.audio;
        }
    if (tracks.empty())
    {
        setError(SenseIncompatibleMedium);
        return nullptr;
    }

    // The session's first block: 0 for the first session, else its first track.
    const int first = sessionNumber == toc.sessions.front().number ? 0 : tracks.front().start;
    std::vector<SubchannelScan::Track> layout;
    if (audio && indexScan)
    {
        SubchannelScan scan;
        // The scan reads Q frames through the medium. Progress is reported over the session's
        // span, from first to its lead-out. When OnContinueReading answers false the scan stops,
        // and that is reported as SenseAborted rather than as a read failure.
        scan.readQ = [this](int lba, SubQ& q) { return medium().readSubQ(lba, q); };
        if (callback != nullptr)
        {
            scan.progress = [callback, first, session](int lba) {
                callback->OnRead(first, session->leadout, lba, 1);
            };
            scan.keepGoing = [callback] { return callback->OnContinueReading(); };
        }
        // Cleared so that a failure takeFailure picks up comes from the scan's own Q reads.
        medium().clearFailure();
        const auto result = scan.scan(tracks, session->leadout, layout);
        if (result == SubchannelScan::Result::stopped)
        {
            setError(SenseAborted);
            return nullptr;
        }
        if (result == SubchannelScan::Result::failed)
        {
            takeFailure();
            return nullptr;
        }
    }
    else
    {
        // Each track ends one block before the next track's index 1, and the last one ends before
        // the lead-out. E.g. tracks at 150 and 20000 with lead-out 30000 give 0..19999 (index 1 at
        // 150) and 20000..29999.
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            SubchannelScan::Track t;
            t.number = tracks[i].number;
            t.index1 = tracks[i].start;
            t.start = i == 0 ? first : t.index1;
            t.end = (i + 1 < tracks.size() ? tracks[i + 1].start : session->leadout) - 1;
            layout.push_back(t);
        }
    }

    // The caller receives the session's one reference and must release it.
    ICDSession* result = Library::CreateCDSession();
    result->SetSessionType(audio ? SessionTypeAudio : SessionTypeData);
    result->SetLeadOut(session->leadout);
    std::string mcn;
    // A failed MCN or ISRC read just leaves the code unset; it never fails the layout.
    if (audio && medium().readMcn(mcn))
        result->SetMCN(printable(mcn, 13).c_str());

    for (const auto& t : layout)
    {
        ICDTrack* track = Library::CreateCDTrack();
        track->SetTrackType(audio ? TrackTypeAudio : TrackTypeData);
        track->SetStart(t.start);
        track->SetIndex1Start(t.index1);
        track->SetIndex1End(t.end);
        // Index 1 and the track end on the same block; the pregap is the blocks from start to
        // index1 - 1.
        track->SetEnd(t.end);
        // Index points are stored relative to index 1, e.g. an index 2 at 20600 in a track whose
        // index 1 is 20000 is stored as 600.
        for (int point : t.indexes)
            track->GetIndexes()->Add(point - t.index1);
        std::string isrc;
        if (audio && medium().readIsrc(t.number, isrc))
            track->SetISRC(printable(isrc, 12).c_str());
        result->GetTracks()->Add(track);
        // The reader drops its own reference once the track is in the session's list.
        track->Release();
    }
    return result;
}

bool DiscReader::ReadAudioBlocks(ReadBuffer* record, IDeviceCallback* callback)
{
    setError(0);
    // The record must ask for at least one block of exactly blockBytes, and its buffer must hold
    // all of them. The product is taken in long long so that a large block count cannot overflow
    // the check.
    if (record == nullptr || record->blocks <= 0 || record->blockSize != blockBytes
        || (long long) record->blocks * blockBytes > record->dataSize)
    {
        setError(SenseInvalidField);
        return false;
    }
    const int first = record->firstAddress;
    const int wanted = record->blocks;
    medium().clearFailure();
    if (callback != nullptr)
        medium().setKeepWaiting([callback] { return callback->OnContinueReading(); });
    const bool read = medium().readAudio(first, wanted, record->data());
    medium().setKeepWaiting(nullptr);
    if (read)
    {
        record->bytesRead = wanted * blockBytes;
        return true;
    }
    // What came before the failed block is good; the caller learns where
    // the read stopped from the number of blocks left in the record.
    const int failedAt = medium().lastFailure().lba;
    // A failed block inside the range keeps the blocks before it. E.g. first 1000, wanted 20,
    // failure at 1007 leaves 7 blocks and 7 * blockBytes bytes. A failure address outside the
    // range, such as -1, counts nothing as good.
    const int good = failedAt >= first && failedAt < first + wanted ? failedAt - first : 0;
    record->blocks = good;
    record->bytesRead = good * blockBytes;
    takeFailure();
    return false;
}

bool DiscReader::ReadCDText(ICDText** out)
{
    setError(0);
    if (out == nullptr)
    {
        setError(SenseInvalidField);
        return false;
    }
    *out = nullptr;
    // A disc or drive without CD-TEXT support returns false without setting an error.
    if (! GetCDTextSupport())
        return false;
    std::vector<uint8_t> packs;
    medium().clearFailure();
    // Only a failure the medium recorded sets the error, so a disc with no packs returns false
    // while lastError stays 0.
    if (! medium().readCDTextPacks(packs) || packs.empty())
    {
        if (medium().lastFailure().kind != 0)
            takeFailure();
        return false;
    }
    const auto blocks = CDTextPackReader::decode(packs.data(), packs.size());
    // When decoding yields no usable block, the call returns false and sets no error.
    const auto* block = CDTextPackReader::choose(blocks);
    if (block == nullptr)
        return false;

    ICDText* text = Library::CreateCDText();
    // The code page is always 1; every item of the chosen block is set by its pack type and track
    // number.
    text->SetCodePage(1);
    text->SetLanguage(block->language);
    for (const auto& [type, tracks] : block->texts)
        for (const auto& [track, value] : tracks)
            text->SetItem(type, track, value.c_str());
    *out = text;
    return true;
}

bool DiscReader::GetCDTextSupport() const
{
    return medium().cdTextSupported();
}

int DiscReader::GetLastError() const { return lastError; }

int DiscReader::GetLastSystemError() const { return lastSystemError; }

const std::string& DiscReader::GetLastErrorDetail() const { return lastDetail; }
} // namespace disckit

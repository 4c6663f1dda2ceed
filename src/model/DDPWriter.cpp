/*
 * Writes a project's DDP image set into a folder and, on any failure, removes the set files it
 * created. write() runs writeSet(), which checks that the folder is free and builds every record
 * up front, then writes the audio image, the optional data image, PQDESCR, CDTEXT.BIN, DDPMS,
 * DDPID and the MD5 list, in that order. Audio moves from writeRowAudio() and queueZeros() on the
 * calling thread, through the Conversion ring of four blocks, to a worker thread that converts
 * each block and writes it to the image file. Every error goes through fail(), which throws
 * Failed, and write() catches it to clean up.
 */
#include "DDPWriter.h"

#include "CDItem.h"
#include "ControlFileCipher.h"
#include "DDPDigest.h"
#include "DDPOutputFile.h"
#include "CDTextFile.h"
#include "ConvertingSourceReader.h"
#include "Dither.h"
#include "ISOfile.h"
#include "SourceIntegrity.h"
#include "SourceReader.h"
#include "TextRules.h"
#include "WavDataChunk.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
constexpr int samplesPerFrame = CDDuration::samplesPerFrame;
// Bytes of one stereo sample frame in the image; queuedBytes / bytesPerSample is a position in
// sample frames.
constexpr int bytesPerSample = 4;   // 16-bit stereo
// Sample frames per block: a row of 150000 frames goes out as 65536, 65536 and 18928.
constexpr int blockSamples = 1 << 16;

juce::String rowName(const IndexItem& row)
{
    return "track " + juce::String(row.track) + " index " + juce::String(row.index);
}
}

// The second stage of the audio image: turns the blocks that the writer's
// thread has read from the sources into 16-bit little-endian samples (packing
// 16-bit sources, dithering all others) and hands them to the image file, on
// a thread of its own, so that reading, converting, digesting and storing all
// run at once. A few blocks in flight bound the memory; they are converted in
// the order they were read, with the same blocks as a single thread would use,
// so the dither draws the same values and the image is the same.
struct DDPWriter::Conversion
{
    struct Block
    {
        // Tells convert() which buffer of the block holds the data and how to turn it into the
        // image's 16-bit samples.
        enum class Kind { zeros, sixteenBit, converted, storedSixteenBit, storedTwentyFourBit };
        Kind kind = Kind::zeros;
        // Used only by zeros blocks: the run of silence as a byte count, so one block can stand
        // for any length.
        juce::int64 zeroBytes = 0;
        int frames = 0;
        juce::HeapBlock<int> left { (size_t) blockSamples }, right { (size_t) blockSamples };
        juce::AudioBuffer<float> floats { 2, blockSamples };
        // Six bytes per frame fits the widest stored form, 24-bit stereo.
        juce::HeapBlock<uint8_t> stored { (size_t) blockSamples * 6 };  // stereo frames as a WAV file holds them
    };
    // Ring size: next() blocks the reader once this many blocks are posted but not yet converted.
    static constexpr int blockCount = 4;

    Block blocks[blockCount];
    // Output buffer of the worker thread only, reused for every block it converts.
    juce::HeapBlock<int16_t> pcm { (size_t) blockSamples * 2 };  // 16-bit little-endian stereo
    // Touched only on the worker thread; writeAudioImage() resets it before each image, so a given
    // set of blocks always draws the same dither.
    Dither dither;

    std::mutex lock;
    std::condition_variable changed;
    // Counters that only grow; block i lives in blocks[i % blockCount], and posted - converted is
    // the number in flight.
    juce::uint64 posted = 0, converted = 0;
    bool quit = false;
    // Atomic because post() and drain() read it without waiting for the worker.
    std::atomic<bool> writeFailed { false };
    std::thread worker;
    DDPOutputFile* out = nullptr;

    ~Conversion() { stop(); }

    void start(DDPOutputFile& file)
    {
        // Joins any earlier worker before the counters are reset under it.
        stop();
        out = &file;
        posted = converted = 0;
        quit = false;
        writeFailed = false;
        worker = std::thread([this] { run(); });
    }

    // The next free block for the reading side; it waits while all are in use.
    Block& next()
    {
        std::unique_lock<std::mutex> l(lock);
        // With posted 6 and converted 3, three blocks are in flight, so this returns blocks[2];
        // with 4 in flight it waits for the worker.
        changed.wait(l, [this] { return posted - converted < (juce::uint64) blockCount; });
        return blocks[posted % blockCount];
    }

    // Hands the block from next() over; false once a write has failed.
    bool post()
    {
        {
            std::lock_guard<std::mutex> l(lock);
            // The worker may read the block only after this count moves past it, so the caller
            // must fill the block before calling post().
            ++posted;
        }
        changed.notify_all();
        return ! writeFailed.load();
    }

    // Waits until every posted block is in the file; false when a write failed.
    bool drain()
    {
        std::unique_lock<std::mutex> l(lock);
        // Returns only when the worker has counted every block; after a failed write it still
        // counts blocks without writing them, so this wait always ends.
        changed.wait(l, [this] { return converted == posted; });
        return ! writeFailed.load();
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> l(lock);
            // run() checks quit before pending blocks, so stop() drops anything not yet converted;
            // drain() has to come first when the image must be complete.
            quit = true;
        }
        changed.notify_all();
        if (worker.joinable())
            worker.join();
    }

    void run()
    {
        // The lock is held only while waiting and counting; it is released during convert() so the
        // reader can fill and post other blocks meanwhile.
        std::unique_lock<std::mutex> l(lock);
        for (;;)
        {
            changed.wait(l, [this] { return quit || converted < posted; });
            if (quit)
                return;
            auto& b = blocks[converted % blockCount];
            l.unlock();
            // After the first failure, later blocks are skipped but still counted, which keeps
            // next() and drain() from waiting forever.
            if (! writeFailed.load() && ! convert(b))
                writeFailed = true;
            l.lock();
            ++converted;
            // Wakes next() waiting for a free slot and drain() waiting for the count to catch up.
            changed.notify_all();
        }
    }

    bool convert(Block& b)
    {
        // Silence and stored 16-bit frames go to the file as they are; every other kind is
        // converted into pcm first.
        if (b.kind == Block::Kind::zeros)
            return out->writeZeros(b.zeroBytes);
        if (b.kind == Block::Kind::storedSixteenBit)
            return out->write(b.stored.get(), (size_t) b.frames * bytesPerSample);
        if (b.kind == Block::Kind::storedTwentyFourBit)
            dither.applyToInt16LEFrom24(b.stored.get(), b.frames, 1, pcm.get());
        else if (b.kind == Block::Kind::sixteenBit)
            packSixteenBit(b.left.get(), b.right.get(), pcm.get(), b.frames);
        else
            dither.applyToInt16LE(b.floats, b.frames, 1, pcm.get());
        return out->write(pcm.get(), (size_t) b.frames * bytesPerSample);
    }

    // 16-bit samples as the framework's readers give them (in the upper half
    // of 32-bit integers), interleaved as 16-bit little-endian stereo.
    static void packSixteenBit(const int* __restrict l, const int* __restrict r, int16_t* __restrict dest, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The right shift keeps the upper 16 bits where the reader placed the sample, and the
            // swap stores the value in little-endian byte order on any host.
            dest[2 * i] = (int16_t) juce::ByteOrder::swapIfBigEndian((uint16_t) (l[i] >> 16));
            dest[2 * i + 1] = (int16_t) juce::ByteOrder::swapIfBigEndian((uint16_t) (r[i] >> 16));
        }
    }
};

DDPWriter::DDPWriter(CDItem& p, const juce::File& f, bool cdText, const juce::BlowFish& c)
    : project(p), folder(f), withCDText(cdText), cipher(c), conversion(std::make_unique<Conversion>())
{
}

DDPWriter::~DDPWriter() = default;

juce::StringArray DDPWriter::setFileNames()
{
    return { DDPRecords::audioImageName, DDPRecords::firstSessionImageName, DDPRecords::dataImageName,
             DDPRecords::pqFileName, DDPRecords::cdTextFileName, DDPRecords::streamFileName,
             DDPRecords::identifierFileName, DDPRecords::md5ListName };
}

// Keeps the message for the caller and unwinds to write(), which cleans up; no caller continues
// after it.
void DDPWriter::fail(const juce::String& message)
{
    errorText = message;
    throw Failed {};
}

void DDPWriter::checkStop()
{
    // No callback means no stop request.
    if (shouldStop && shouldStop())
        fail("Process interrupted.");
}

void DDPWriter::progress(double value, const juce::String& status)
{
    // Remembered so that later steps can repeat the same bar value while only the status changes.
    bar = value;
    if (onProgress)
        onProgress(value, status);
}

bool DDPWriter::write()
{
    errorText.clear();
    // Cleared before writeSet() so that a failure before the folder check removes nothing.
    ownsSetFiles = false;
    bar = -1.0;
    folderExisted = folder.isDirectory();
    try
    {
        writeSet();
        return true;
    }
    catch (const Failed&)
    {
        // Closes the image file before removeSet() deletes it.
        image.reset();
        removeSet();
        return false;
    }
}

void DDPWriter::removeSet()
{
    // Files of an older set that made this write refuse stay untouched.
    if (! ownsSetFiles)
        return;
    for (auto& name : setFileNames())
    {
        const auto f = folder.getChildFile(name);
        // A link is removed as a link, and its target stays; anything else with a set name, a
        // directory included, is removed with all it holds.
        if (f.isSymbolicLink())
            f.deleteFile();
        else if (f.exists())
            f.deleteRecursively();
    }
    // The folder goes only when nothing else is left in it.
    if (folder.isDirectory() && folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories) == 0)
        folder.deleteFile();
}

void DDPWriter::writeSet()
{
    if (project.items.isEmpty())
        fail("The project holds no audio tracks; there is nothing to write.");

    hasDataSession = ! project.dataItems.isEmpty();
    imageName = hasDataSession ? DDPRecords::firstSessionImageName : DDPRecords::audioImageName;

    // A set is written only into a folder that holds none of a set's files,
    // so nothing is ever appended to an older image or mixed with an older set.
    for (auto& name : setFileNames())
        if (folder.getChildFile(name).exists())
            fail("The folder " + folder.getFullPathName() + " already holds " + name + " of a DDP image set.");
    // From here on, any failure removes every file named in setFileNames().
    ownsSetFiles = true;
    if (! folder.isDirectory() && ! folder.createDirectory())
        fail("Error creating folder " + folder.getFullPathName() + ".");

    // Every record is built and checked before any audio is written: a value
    // that does not fit its field refuses the project up front.
    auto pq = buildPQ();
    // An opened set's CD-TEXT stream, while its texts are unedited, goes out
    // byte for byte: every block and language it holds.
    const bool passThrough = ! project.originalCDText.isEmpty();
    if (passThrough)
        withCDText = true;
    else if (withCDText)
    {
        const int packs = TextRules::cdTextPackCount(project);
        if (packs > TextRules::maxCDTextPacks)
            fail(TextRules::tooManyPacksMessage(packs));
    }
    juce::MemoryBlock identifier;
    if (! DDPRecords::makeIdentifierRecord(identifier, project.mcn, hasDataSession, errorText))
        fail(errorText);

    writeAudioImage();
    if (hasDataSession)
        writeDataImage();
    checkStop();

    progress(bar, "Writing PQDESCR...");
    // The digest is taken of the plain record; writeControlFile() takes its own copy and enciphers
    // only that copy.
    const auto pqDigest = DDPDigest::ofMemory(pq.getData(), pq.getSize());
    const auto pqSize = (juce::int64) pq.getSize();
    writeControlFile(DDPRecords::pqFileName, pq);

    juce::String cdTextDigest;
    juce::int64 cdTextSize = 0;
    if (withCDText)
    {
        progress(bar, "Writing CDTEXT.BIN...");
        const auto file = folder.getChildFile(DDPRecords::cdTextFileName);
        juce::String error;
        if (passThrough)
        {
            if (! DDPOutputFile::writeWholeFile(file, project.originalCDText.getData(), project.originalCDText.getSize()))
                fail("Error writing " + juce::String(DDPRecords::cdTextFileName) + ".");
        }
        else if (! CDTextFile::write(project, file, error))
            fail(error.isNotEmpty() ? error : "Error writing " + juce::String(DDPRecords::cdTextFileName) + ".");
        // Size and digest are read back from the file, so the stream record and the MD5 list
        // describe what is actually on disk.
        cdTextSize = file.getSize();
        cdTextDigest = DDPDigest::ofFile(file);
        if (cdTextSize <= 0 || cdTextDigest.isEmpty())
            fail("Error writing " + juce::String(DDPRecords::cdTextFileName) + ".");
    }

    progress(bar, "Writing DDPMS...");
    juce::MemoryBlock streams;
    using Kind = DDPRecords::StreamEntry::Kind;
    bool ok = true;
    // Stream records go out in the order CD-TEXT, PQ, audio, data; each append is skipped once one
    // has failed, and errorText keeps the first error.
    if (withCDText)
        ok = DDPRecords::appendStreamRecord(streams, { Kind::cdText, cdTextSize, 0, {} }, errorText);
    ok = ok && DDPRecords::appendStreamRecord(streams, { Kind::pq, pqSize, 0, {} }, errorText);
    // The audio entry carries the image's length in frames, which writeAudioImage() set.
    ok = ok && DDPRecords::appendStreamRecord(streams, { Kind::audio, imageFrames, 0, imageName }, errorText);
    if (hasDataSession)
        ok = ok && DDPRecords::appendStreamRecord(streams, { Kind::data, dataSectors, dataStart, {} }, errorText);
    if (! ok)
        fail(errorText);
    const auto streamsDigest = DDPDigest::ofMemory(streams.getData(), streams.getSize());
    writeControlFile(DDPRecords::streamFileName, streams);

    progress(bar, "Writing DDPID...");
    const auto identifierDigest = DDPDigest::ofMemory(identifier.getData(), identifier.getSize());
    writeControlFile(DDPRecords::identifierFileName, identifier);

    progress(-1.0, "Calculating MD5 checksums...\r\n\r\n(this can take a while)");
    // The MD5 list order is identifier, streams, PQ, audio image, then data image and CD-TEXT when
    // present.
    juce::String list = DDPRecords::md5Line(identifierDigest, DDPRecords::identifierFileName)
                      + DDPRecords::md5Line(streamsDigest, DDPRecords::streamFileName)
                      + DDPRecords::md5Line(pqDigest, DDPRecords::pqFileName)
                      + DDPRecords::md5Line(imageDigest, imageName);
    if (hasDataSession)
        list += DDPRecords::md5Line(dataDigest, DDPRecords::dataImageName);
    if (withCDText)
        list += DDPRecords::md5Line(cdTextDigest, DDPRecords::cdTextFileName);
    const auto text = list.toStdString();
    if (! DDPOutputFile::writeWholeFile(folder.getChildFile(DDPRecords::md5ListName), text.data(), text.size()))
        fail("Error writing " + juce::String(DDPRecords::md5ListName) + ".");
    checkStop();
}

juce::MemoryBlock DDPWriter::buildPQ()
{
    using Entry = DDPRecords::PQEntry;
    juce::MemoryBlock out;
    // Each entry is checked as it is appended, so a value that does not fit refuses the whole
    // write before any audio is written.
    auto add = [&](const Entry& e) {
        if (! DDPRecords::appendPQRecord(out, e, errorText))
            fail(errorText);
    };
    auto rowEntry = [](const IndexItem& row, bool data) {
        Entry e;
        e.kind = Entry::Kind::row;
        e.track = row.track;
        e.index = row.index;
        e.time = row.start;
        e.dataSession = data;
        e.isrc = row.isrc;
        return e;
    };

    // Only the first lead-in carries the MCN.
    add({ Entry::Kind::leadIn, 0, 0, project.leadInItem->start, false, {}, project.mcn });
    add(rowEntry(*project.pregapItem, false));
    // The pregap row has already gone out, so an item with track 1 and index 0 is skipped here.
    for (auto& row : project.items)
        if (! (row->track == 1 && row->index == 0))
            add(rowEntry(*row, false));
    add({ Entry::Kind::leadOut, 0, 0, project.leadOutItem->start, false, {}, {} });
    if (hasDataSession)
    {
        add({ Entry::Kind::leadIn, 0, 0, project.dataLeadInItem->start, true, {}, {} });
        for (auto& row : project.dataItems)
            add(rowEntry(*row, true));
        add({ Entry::Kind::leadOut, 0, 0, project.dataLeadOutItem->start, true, {}, {} });
    }
    // The final lead-out is flagged as data-session whenever a data session exists.
    add({ Entry::Kind::leadOut, 0, 0, project.finalLeadOutItem->start, hasDataSession, {}, {} });
    return out;
}

void DDPWriter::writeAudioImage()
{
    // Resets the dither before the worker starts, so each image starts from the same dither state.
    resetDither(conversion->dither);
    image = std::make_unique<DDPOutputFile>(folder.getChildFile(imageName), true);
    if (! image->openedOk())
        fail("Error creating file.");

    // The conversion stage runs until the image is complete; on any failure
    // it ends here, before the image file goes.
    conversion->start(*image);
    struct StopConversion
    {
        Conversion& c;
        ~StopConversion() { c.stop(); }
    } stopConversion { *conversion };
    // Counts every byte posted to the worker; the size check after drain() compares the file
    // against it.
    queuedBytes = 0;

    const int n = project.items.size();
    const int lastTrack = project.items.getLast()->track;
    // A data session adds one step to the bar, and writeDataImage() fills that last step.
    const int steps = lastTrack + (hasDataSession ? 1 : 0);
    // Samples that the previous row wrote beyond its whole frames; the next row starts that much
    // later and writes that much less.
    int carry = 0;
    sources.clear();
    for (int t = 1; t <= lastTrack; ++t)
    {
        checkStop();
        progress((double) (t - 1) / steps, "Writing image...");
        TrackSource source;
        source.track = t;
        sources.push_back(source);
        // Every index p from 0 through n is visited for each track, and only rows of track t are
        // written; p == n is the last row.
        for (int p = 0; p <= n; ++p)
        {
            const auto row = project.getItem(p);
            if (row->track != t)
                continue;

            // The image must hold exactly what the disc times say lies before
            // this row, or every PQ entry after it would point elsewhere.
            const juce::int64 expected = (juce::int64) row->start.getTimeInFrames() * samplesPerFrame + carry;
            if (queuedBytes / bytesPerSample != expected)
                fail("The disc times of " + rowName(*row) + " are out of date; the image cannot be written.");

            const juce::int64 count = (juce::int64) row->length.getTimeInFrames() * samplesPerFrame
                                    + row->leftoverSamples - carry;
            // Caught before anything of the row is queued.
            if (count < 0 || row->indexOffset < 0 || row->leftoverSamples < 0 || row->leftoverSamples > 587)
                fail("The length of " + rowName(*row) + " is invalid; the image cannot be written.");

            if (! row->hasFile())
            {
                // A row with no file is pure silence for its whole count.
                queueZeros(count * bytesPerSample);
            }
            else
            {
                // The index offset in frames becomes silence before the row's file audio.
                queueZeros((juce::int64) row->indexOffset * samplesPerFrame * bytesPerSample);
                writeRowAudio(*row, count);
            }
            carry = row->leftoverSamples;

            // Pads the last row with zeros up to a whole frame, so the image ends on a frame
            // boundary.
            if (p == n && row->leftoverSamples >= 1 && row->leftoverSamples <= 587)
                queueZeros((juce::int64) (samplesPerFrame - row->leftoverSamples) * bytesPerSample);
            checkStop();
        }
    }

    // Every block has to reach the file before the worker is stopped, or the image would end
    // short.
    if (! conversion->drain())
        fail("Error writing data.");
    conversion->stop();
    const auto written = image->getBytesWritten();
    // The file's byte count must match what was queued, and close() must succeed.
    if (written != queuedBytes || ! image->close())
        fail("Error writing data.");
    imageDigest = image->getDigest();
    image.reset();

    // The image must end exactly at the lead-out before anything describes it.
    const auto actual = folder.getChildFile(imageName).getSize();
    // The lead-out start in frames times the bytes of a frame: the exact size that the PQ entries
    // imply.
    const auto leadOut = (juce::int64) project.leadOutItem->start.getTimeInFrames() * CDDuration::bytesPerFrame;
    if (actual != written || actual != leadOut)
        fail("The audio image " + imageName + " holds " + juce::String(actual) + " bytes instead of "
             + juce::String(leadOut) + " (lead-out " + project.leadOutItem->start.toString() + ").");
    // Exact, since actual equals the lead-out frame count times bytesPerFrame.
    imageFrames = actual / CDDuration::bytesPerFrame;
}

void DDPWriter::writeRowAudio(const IndexItem& row, juce::int64 count)
{
    const auto file = row.getFile();
    juce::String error, damage;
    // The samples the disc gets: a source at another rate or in floating
    // point reads converted.
    ConvertingSourceReader::Options options;
    // Conversion settings for a source at another rate or in floating point; the segment buffers
    // are made once and shared by every row's reader.
    options.workers = conversionWorkers;
    if (convertedBuffers == nullptr)
        convertedBuffers = ConvertingSourceReader::makeBuffers();
    options.buffers = convertedBuffers;
    auto reader = SourceReader::openForDisc(file, error, options, &damage);
    // Three failures are told apart: the source is damaged, the file still opens as audio but not
    // as disc audio, or it does not open at all.
    if (reader == nullptr && damage.isNotEmpty())
        fail(SourceReader::damagedText(row.fileName, damage) + " The image cannot be written.");
    if (reader == nullptr && SourceReader::open(file, error) != nullptr)
        fail("File " + row.fileName + " is no longer audio that the disc can take.");
    if (reader == nullptr)
        fail("Error opening file " + row.fileName + ".");
    auto* converting = dynamic_cast<ConvertingSourceReader*>(reader.get());

    // The track's source, as its first file row reads it.
    auto& source = sources.back();
    // Only the first row of a track that has a file sets the track's recorded name and format.
    if (source.fileName.isEmpty())
    {
        source.fileName = row.fileName;
        source.converted = converting != nullptr;
        source.format = converting != nullptr ? converting->getSourceFormat() : SourceFormat::of(*reader);
    }

    // The row's place in its file, in sample frames.
    const juce::int64 first = (juce::int64) row.fileOffset.getTimeInFrames() * samplesPerFrame;
    if (first < 0 || first + count > reader->lengthInSamples)
        fail("File " + row.fileName + " no longer holds the audio of " + rowName(row)
             + ": it is shorter than when it was added.");

    // A source that could not be decoded in full is refused, never written
    // with silence in place of the audio it lost.
    const auto checkRead = [&](bool ok) {
        // Damage is checked before the read result, so a partly decoded source reports the damage
        // and not a plain open error.
        const auto damage = SourceIntegrity::failureOf(reader.get());
        if (damage.isNotEmpty())
            fail(SourceReader::damagedText(row.fileName, damage) + " The image cannot be written.");
        if (! ok)
            fail("Error opening file " + row.fileName + ".");
    };

    auto& c = *conversion;
    using Kind = Conversion::Block::Kind;
    const bool sixteenBit = reader->bitsPerSample == 16 && ! reader->usesFloatingPointData;

    // Stereo 16- and 24-bit WAV files and the program's own images are read
    // as stored, past the decoder: the same samples, without converting them
    // to 32 bits and back. Anything unusual goes through the decoder.
    WavDataChunk stored;
    std::unique_ptr<juce::FileInputStream> direct;
    const auto kind = SourceReader::kindOf(file);
    // The stored path is tried only for a 2-channel integer source of 16 or 24 bits that is not
    // being converted.
    if (converting == nullptr && reader->numChannels == 2 && ! reader->usesFloatingPointData
        && (reader->bitsPerSample == 16 || reader->bitsPerSample == 24))
    {
        bool located = false;
        if (kind == SourceReader::Kind::wav)
            located = WavDataChunk::locate(file, stored) && stored.channels == 2
                   && stored.bitsPerSample == (int) reader->bitsPerSample;
        else if (kind == SourceReader::Kind::ddpImage && sixteenBit)
        {
            stored.channels = 2;
            stored.bitsPerSample = 16;
            stored.offset = 0;
            // The image is raw 16-bit stereo from byte 0; its size is cut down to whole 4-byte
            // frames.
            stored.bytes = file.getSize() - file.getSize() % 4;
            located = true;
        }
        // The stored data must hold exactly as many frames as the decoder sees, or the row goes
        // through the decoder.
        if (located && stored.frames() == reader->lengthInSamples)
        {
            direct = std::make_unique<juce::FileInputStream>(file);
            // If the stream cannot be opened or positioned, the decoder path is used instead.
            if (! direct->openedOk() || ! direct->setPosition(stored.offset + first * stored.bytesPerFrame()))
                direct.reset();
        }
    }

    for (juce::int64 done = 0; done < count;)
    {
        // A long source ends promptly on a stop request too.
        checkStop();
        const int chunk = (int) std::min<juce::int64>(blockSamples, count - done);
        // Can wait here until the worker frees a block.
        auto& block = c.next();
        block.frames = chunk;
        if (converting != nullptr)
        {
            // Converted: the disc's samples as they are.
            block.kind = Kind::storedSixteenBit;
            // The converting reader gives finished 16-bit little-endian frames, so the worker
            // writes them unchanged.
            checkRead(converting->readInt16LE(first + done, chunk, block.stored.get()));
        }
        else if (direct != nullptr)
        {
            // Raw bytes of the source; 16-bit data goes to the file unchanged and 24-bit data is
            // dithered by the worker.
            block.kind = sixteenBit ? Kind::storedSixteenBit : Kind::storedTwentyFourBit;
            const int bytes = chunk * stored.bytesPerFrame();
            if (direct->read(block.stored.get(), bytes) != bytes)
                fail("Error opening file " + row.fileName + ".");
        }
        else if (sixteenBit)
        {
            block.kind = Kind::sixteenBit;
            int* channels[2] = { block.left.get(), block.right.get() };
            checkRead(reader->read(channels, 2, first + done, chunk, true));
        }
        else
        {
            block.kind = Kind::converted;
            // Cleared first, so any sample the read leaves unset is silence.
            block.floats.clear(0, chunk);
            checkRead(reader->read(&block.floats, 0, chunk, first + done, true, true));
        }
        // A false return means an earlier block failed to write; the row stops here and does not
        // read the rest of its source.
        if (! c.post())
            fail("Error writing data.");
        queuedBytes += (juce::int64) chunk * bytesPerSample;
        done += chunk;
    }
    if (converting != nullptr)
    {
        // A last check after the final block, for damage the reader found late.
        checkRead(true);
        source.clippedSamples += converting->clippedSamples();
        source.nonFiniteSamples += converting->nonFiniteSamples();
    }
}

void DDPWriter::queueZeros(juce::int64 bytes)
{
    // Zero or negative lengths post no block.
    if (bytes <= 0)
        return;
    auto& block = conversion->next();
    block.kind = Conversion::Block::Kind::zeros;
    block.zeroBytes = bytes;
    block.frames = 0;
    if (! conversion->post())
        fail("Error writing data.");
    queuedBytes += bytes;
}

void DDPWriter::copyISOVolume(const IndexItem& row, DDPOutputFile& out)
{
    const auto file = row.getFile();
    juce::FileInputStream in(file);
    if (! in.openedOk())
        fail("Error opening file " + row.fileName + ".");
    // The row's offset counted in 2048-byte sectors.
    const juce::int64 base = (juce::int64) row.fileOffset.getTimeInFrames() * 2048;
    uint8_t size[8];
    // Reads 8 bytes at this fixed place in the volume; bytes 4 to 7, big-endian, give the volume's
    // size in 2048-byte sectors.
    if (! in.setPosition(base + 32848) || in.read(size, 8) != 8)
        fail("File " + row.fileName + " is not a valid ISO file.");
    const juce::int64 bytes = (juce::int64) juce::ByteOrder::bigEndianInt(size + 4) * 2048;
    if (! in.setPosition(base))
        fail("Error opening file " + row.fileName + ".");
    juce::HeapBlock<char> buffer(1 << 20);
    for (juce::int64 done = 0; done < bytes;)
    {
        checkStop();
        const int chunk = (int) std::min<juce::int64>(1 << 20, bytes - done);
        // A short read means the file holds less than the size its header gives.
        if (in.read(buffer.get(), chunk) != chunk)
            fail("File " + row.fileName + " no longer holds the whole ISO image of the data session.");
        if (! out.write(buffer.get(), (size_t) chunk))
            fail("Error writing " + juce::String(DDPRecords::dataImageName) + ".");
        done += chunk;
    }
}

void DDPWriter::writeDataImage()
{
    const int lastTrack = project.items.getLast()->track;
    // The bar's last step, after every audio track.
    progress((double) lastTrack / (lastTrack + 1), "Writing " + juce::String(DDPRecords::dataImageName) + "...");
    dataStart = project.dataItems.getFirst()->start.getTimeInFrames();
    const auto file = folder.getChildFile(DDPRecords::dataImageName);
    {
        // Scoped so the image is closed before ISOfile reopens it to relocate it.
        DDPOutputFile out(file);
        if (! out.openedOk())
            fail("Error creating " + juce::String(DDPRecords::dataImageName) + ".");
        for (auto& row : project.dataItems)
        {
            checkStop();
            // Index 1 rows copy their ISO volume and index 0 rows become zero sectors of their
            // length; rows with any other index add nothing.
            if (row->index == 1)
            {
                copyISOVolume(*row, out);
            }
            else if (row->index == 0)
            {
                if (! out.writeZeros((juce::int64) row->length.getTimeInFrames() * 2048))
                    fail("Error writing " + juce::String(DDPRecords::dataImageName) + ".");
            }
        }
        if (! out.close())
            fail("Error writing " + juce::String(DDPRecords::dataImageName) + ".");
    }

    // Move the volume's addresses to where the data session starts on the disc.
    for (auto& row : project.dataItems)
    {
        if (row->index != 1)
            continue;
        const auto authored = ISOfile(row->getFile().getFullPathName()).getISOoffset();
        if (authored < 0)
            fail("File " + row->fileName + " is not a valid ISO file.");
        // Byte address where the data session starts: dataStart sectors of 2048 bytes.
        const juce::int64 target = dataStart * 2048;
        if (authored != target)
        {
            ISOfile data(file.getFullPathName());
            // Gets the difference between the volume's own offset and the session start; when the
            // two already match, the file is left unchanged.
            if (! data.modifyISOoffset(authored - target))
                fail("Error relocating " + juce::String(DDPRecords::dataImageName) + ": " + data.getLastError());
        }
    }
    // Whole 2048-byte sectors of the data image; this value goes into the data stream record.
    dataSectors = file.getSize() / 2048;
    dataDigest = DDPDigest::ofFile(file);
    if (dataDigest.isEmpty())
        fail("Error reading " + juce::String(DDPRecords::dataImageName) + ".");
}

void DDPWriter::writeControlFile(const juce::String& name, juce::MemoryBlock plain)
{
    // Enciphers the by-value copy in place, so the caller's plain record, which its digest came
    // from, stays unchanged.
    ControlFileCipher::encipher(cipher, plain.getData(), plain.getSize());
    if (! DDPOutputFile::writeWholeFile(folder.getChildFile(name), plain.getData(), plain.getSize()))
        fail("Error writing " + name + ".");
}

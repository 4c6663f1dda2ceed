/*
 * Uploads a folder of master files to the FTP target through libcurl, trying TLS before the log-in
 * and checking the server's certificate. Both entry points validate the target with checkTarget,
 * open a TransferSession, apply setCommonOptions to its handle, and then set that same handle up
 * again for each step, so each step resets options an earlier step may have left on. emptyFolder
 * lists the remote folder with DELE commands queued after the listing, then lists it again to
 * verify. upload reads every file into an Item first, then sendWithRetries runs sendFiles as a job
 * that resumes a file from the size the server reports.
 */
#include "FtpUploader.h"

#include "UrlText.h"
#include "base/Prompter.h"
#include "model/ControlFileCipher.h"

namespace
{
// Lets a unique_ptr free a whole curl_slist, so command lists are released on every return path.
struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
}

FtpUploader::FtpUploader(TransferSettings s, FTPproperties t, const juce::BlowFish* c)
    : settings(std::move(s)), target(std::move(t)), cipher(c)
{
}

juce::StringArray FtpUploader::deleteList()
{
    // Matched by exact text against the server's listing, so case counts when emptyFolder checks
    // what is left.
    return { "CDTEXT.BIN", "DDPID", "DDPMS", "Filetype.txt", "IMAGE.DAT", "IMAGE01.DAT", "IMAGE02.DAT",
             "MD5-Checksum.md5", "PQDESCR" };
}

// For example, a RemoteDir that splits into "a" and "b" with discNumber 2 gives "/a/b/disc2/". A
// discNumber of 0 or less adds no disc folder, and a path that splitSafePath refuses gives the
// empty string that callers treat as unusable.
juce::String FtpUploader::remoteFolder(const juce::String& remoteDir, int discNumber)
{
    juce::StringArray segments;
    if (! UrlText::splitSafePath(remoteDir, segments))
        return {};
    juce::String folder = "/";
    for (const auto& s : segments)
        folder << s << "/";
    if (discNumber > 0)
        folder << "disc" << discNumber << "/";
    return folder;
}

juce::String FtpUploader::untrustedCertificateText()
{
    return "The FTP server's certificate is not trusted, so nothing was sent to it (not even the log-in).\n\n"
           "If the manufacturer gave you the certificate of its server, put the certificate file (PEM) on this "
           "computer, add its full path as the setting \"ftpCACertificate\" to the program's settings file "
           "Zelvo_Plindor.settings, and upload again. Otherwise ask the manufacturer.";
}

juce::String FtpUploader::otherHostCertificateText(const juce::String& server)
{
    return "The FTP server's certificate does not name " + server
           + ", the server the upload connected to, so nothing was sent to it (not even the log-in).\n\n"
             "Ask the manufacturer for the right server address, or for a certificate on its server that names "
             "this address.";
}

// CURLE_SSL_CACERT_BADFILE is counted here too, so a bad ftpCACertificate file also stops every
// retry at once.
bool FtpUploader::isCertificateFailure(CURLcode code)
{
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE
        || code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH
        || code == CURLE_SSL_INVALIDCERTSTATUS;
}

// Only the verification code is checked here; the wording of libcurl's error buffer separates a
// host-name mismatch from an untrusted certificate.
bool FtpUploader::namesAnotherHost(CURLcode code, const juce::String& detail)
{
    return code == CURLE_PEER_FAILED_VERIFICATION && detail.startsWith("SSL:")
        && (detail.contains("subject name") || detail.contains("common name"));
}

// The order matters. A bad CA file is tested first because it also counts as a certificate
// failure. The host-name case is tested before the general one because both share
// CURLE_PEER_FAILED_VERIFICATION.
void FtpUploader::failureBox(CURLcode code, const juce::String& error, const juce::String& detail) const
{
    if (code == CURLE_SSL_CACERT_BADFILE)
        Prompter::get().error("The certificate file " + settings.ftpCACertificate.quoted()
                              + " named by the setting \"ftpCACertificate\" holds no certificate that can be read.");
    else if (namesAnotherHost(code, detail))
        Prompter::get().error(otherHostCertificateText(target.FTPServer));
    else if (isCertificateFailure(code))
        Prompter::get().error(untrustedCertificateText());
    else
        Prompter::get().error(error);
}

bool FtpUploader::checkTarget(juce::String& folderPath)
{
    // Checked with disc 0; the callers build the disc folder from the same RemoteDir afterwards,
    // so both pass or fail the same split.
    folderPath = remoteFolder(target.RemoteDir, 0);
    if (folderPath.isEmpty())
    {
        Prompter::get().error("The remote folder named by the server cannot be used.");
        return false;
    }
    if (! UrlText::isSafeHost(target.FTPServer))
    {
        Prompter::get().error("The FTP server named by the server cannot be used.");
        return false;
    }
    // Both tests are needed. For example, "21x" still gives getIntValue 21 but fails containsOnly,
    // while "0" and "70000" fail the range.
    if (target.port.getIntValue() <= 0 || target.port.getIntValue() > 65535 || ! target.port.containsOnly("0123456789"))
    {
        Prompter::get().error("The FTP port cannot be used.");
        return false;
    }
    if (settings.ftpCACertificate.isNotEmpty())
    {
        // A relative path becomes a default File, which is never an existing file, so only
        // absolute paths pass.
        const juce::File file = juce::File::isAbsolutePath(settings.ftpCACertificate)
                                    ? juce::File(settings.ftpCACertificate)
                                    : juce::File();
        if (! file.existsAsFile() || ! file.hasReadAccess())
        {
            Prompter::get().error("The certificate file " + settings.ftpCACertificate.quoted()
                                  + " named by the setting \"ftpCACertificate\" cannot be read.");
            return false;
        }
    }
    return true;
}

juce::String FtpUploader::address(const juce::String& folderPath, const juce::String& relativePath) const
{
    // Addresses reach the folder from the log-in folder; every segment is
    // encoded, so no name can add a command or a parameter.
    juce::String url = "ftp://" + target.FTPServer + ":" + target.port + "/";
    // Folder segments each end with "/" and file segments are joined without a trailing one. An
    // empty relativePath therefore gives a URL that ends in "/", which libcurl treats as a folder
    // to list.
    juce::StringArray segments;
    UrlText::splitSafePath(folderPath, segments);
    for (const auto& s : segments)
        url << UrlText::percentEncode(s) << "/";
    juce::StringArray fileSegments;
    UrlText::splitSafePath(relativePath, fileSegments);
    for (int i = 0; i < fileSegments.size(); ++i)
        url << (i > 0 ? "/" : "") << UrlText::percentEncode(fileSegments[i]);
    return url;
}

void FtpUploader::setCommonOptions(TransferSession& session)
{
    auto& c = session.curl();
    c.setOption(CURLOPT_USERNAME, target.FTPUser);
    c.setOption(CURLOPT_PASSWORD, target.FTPPassword);
    c.setOption(CURLOPT_PROTOCOLS_STR, juce::String("ftp"));
    // Connect and server-response limits; the session converts them with seconds().
    c.setOption(CURLOPT_CONNECTTIMEOUT, session.seconds(60));
    c.setOption(CURLOPT_FTP_RESPONSE_TIMEOUT, session.seconds(10));
    // With EPSV off, libcurl asks for passive mode with PASV.
    c.setOption(CURLOPT_FTP_USE_EPSV, 0L);
    // TLS when the server offers it, with the certificate and the host name
    // checked. A handshake that fails ends the transfer before the log-in:
    // libcurl goes on in the clear only when the server refuses AUTH.
    c.setOption(CURLOPT_USE_SSL, (long) CURLUSESSL_TRY);
    // Asked for as "AUTH TLS" (libcurl's default asks "AUTH SSL" first).
    c.setOption(CURLOPT_FTPSSLAUTH, (long) CURLFTPAUTH_TLS);
    // Peer and host-name checks both stay on, so TLS never proceeds with a certificate that is
    // untrusted or made for another name.
    c.setOption(CURLOPT_SSL_VERIFYPEER, 1L);
    c.setOption(CURLOPT_SSL_VERIFYHOST, 2L);
    // Certificates to trust besides the system's (which libcurl keeps
    // reading from its folder of certificates).
    if (settings.ftpCACertificate.isNotEmpty())
        c.setOption(CURLOPT_CAINFO, settings.ftpCACertificate);
    // libcurl's own account of a failure, which the code alone does not
    // give: which check the certificate failed. The session goes before
    // this uploader does.
    failureDetail[0] = 0;
    c.setOption(CURLOPT_ERRORBUFFER, (void*) failureDetail);
}

bool FtpUploader::abortBox()
{
    // Sets the flag behind wasCancelled and returns false, so a caller can end with return
    // abortBox().
    cancelled = true;
    Prompter::get().inform(Prompter::Icon::warning, "Ready!", "User abort.");
    return false;
}

// Returns what session.perform returned: 1 for success, 0 for a cancel, negative for a failure.
// names is filled only on success.
int FtpUploader::listFolder(TransferSession& session, const juce::String& url, juce::StringArray& names)
{
    auto& c = session.curl();
    c.setOption(CURLOPT_URL, url);
    // UPLOAD and NOBODY may still be set by an earlier step on the shared handle, and either would
    // turn the listing into something else.
    c.setOption(CURLOPT_UPLOAD, 0L);
    c.setOption(CURLOPT_NOBODY, 0L);
    // A names-only listing. Lines may carry a path prefix, so only the text after the last "/" is
    // kept.
    c.setOption(CURLOPT_DIRLISTONLY, 1L);
    juce::MemoryOutputStream sink(256);
    const int result = session.perform(nullptr, &sink);
    // Turned off again so the next transfer on this handle is a normal one.
    c.setOption(CURLOPT_DIRLISTONLY, 0L);
    names.clear();
    if (result == 1)
    {
        names.addLines(sink.toString());
        for (auto& n : names)
            n = n.trim().fromLastOccurrenceOf("/", false, false);
        names.removeEmptyStrings();
    }
    return result;
}

// On FTP, NOBODY makes libcurl ask for the size without moving data. A failed request or an
// unknown length gives -1.
int64_t FtpUploader::remoteSize(TransferSession& session, const juce::String& url)
{
    auto& c = session.curl();
    c.setOption(CURLOPT_URL, url);
    c.setOption(CURLOPT_UPLOAD, 0L);
    c.setOption(CURLOPT_APPEND, 0L);
    c.setOption(CURLOPT_NOBODY, 1L);
    const CURLcode code = session.transfer(nullptr, nullptr);
    c.setOption(CURLOPT_NOBODY, 0L);
    long length = -1;
    if (code == CURLE_OK && c.getInfo(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, length))
        return (int64_t) length;
    return -1;
}

// Clears only the DDP names of deleteList from the disc's folder. Any other file there stays.
bool FtpUploader::emptyFolder(int discNumber)
{
    cancelled = false;
    juce::String base;
    if (! checkTarget(base))
        return false;
    const auto folderPath = remoteFolder(target.RemoteDir, discNumber);

    TransferSession session(settings);
    if (! session.open())
        return false;
    setCommonOptions(session);

    // The names are fixed; the commands run in the folder just listed, so
    // they reach it the same way the upload does.
    Slist commands;
    for (const auto& name : deleteList())
        commands.reset(curl_slist_append(commands.release(), ("*DELE " + name).toRawUTF8()));

    session.showProgress("Connecting to server...");
    const auto url = address(folderPath, {});
    session.setStatus("Deleting remote folder contents");
    session.curl().setOption(CURLOPT_POSTQUOTE, (void*) commands.get());
    juce::StringArray names;
    int result = listFolder(session, url, names);
    session.curl().setOption(CURLOPT_POSTQUOTE, (void*) nullptr);

    if (result == 0)
    {
        session.closeProgress();
        return abortBox();
    }
    if (result < 0)
    {
        // Code and error text are read before the progress window closes, while the session still
        // holds them.
        const auto code = session.curl().getLastCode();
        const auto error = session.errorText();
        session.closeProgress();
        // A folder that does not exist yet holds nothing to clear; the upload makes it.
        if (code == CURLE_REMOTE_ACCESS_DENIED)
            return true;
        failureBox(code, error, lastDetail());
        return false;
    }

    // Look again: every name of the set must be gone.
    result = listFolder(session, url, names);
    const auto error = session.errorText();
    const auto code = session.curl().getLastCode();
    session.closeProgress();
    if (result == 0)
        return abortBox();
    if (result < 0)
    {
        failureBox(code, error, lastDetail());
        return false;
    }
    // A name still listed counts as not deleted, whatever the individual DELE replied, since a "*"
    // command's failure is not reported.
    juce::StringArray left;
    for (const auto& name : deleteList())
        if (names.contains(name))
            left.add(name);
    if (! left.isEmpty())
    {
        Prompter::get().error("The remote folder could not be cleared: " + left.joinIntoString(", ")
                              + " could not be deleted.");
        return false;
    }
    return true;
}

bool FtpUploader::upload(const juce::File& folder, int discNumber)
{
    cancelled = false;
    juce::String base;
    if (! checkTarget(base))
        return false;
    const auto folderPath = remoteFolder(target.RemoteDir, discNumber);

    TransferSession session(settings);
    if (! session.open())
        return false;
    auto& c = session.curl();
    setCommonOptions(session);
    // An empty string lets libcurl accept every encoding it supports.
    c.setOption(CURLOPT_ACCEPT_ENCODING, juce::String());
    c.setOption(CURLOPT_TIMEOUT, session.seconds(28800));
    // A data connection without progress for a minute is a failed attempt.
    c.setOption(CURLOPT_LOW_SPEED_LIMIT, 1L);
    c.setOption(CURLOPT_LOW_SPEED_TIME, session.seconds(60));
    // Creates the remote folder and any subfolders of a file's path while uploading.
    c.setOption(CURLOPT_FTP_CREATE_MISSING_DIRS, (long) CURLFTP_CREATE_DIR);

    std::vector<Item> items;
    // Every file is read and addressed before anything connects, so an unreadable or unsafe name
    // fails without a transfer.
    if (! collectItems(folder, folderPath, items))
        return false;

    session.showProgress("Connecting to server...");
    c.setOption(CURLOPT_HEADER, 0L);
    return sendWithRetries(session, items);
}

bool FtpUploader::collectItems(const juce::File& folder, const juce::String& folderPath, std::vector<Item>& items)
{
    // Recursive, hidden files left out, and symbolic links not followed into.
    auto found = folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*", juce::File::FollowSymlinks::no);
    if (found.isEmpty())
    {
        Prompter::get().error("No files to upload.");
        return false;
    }
    // Everything the worker needs, read before anything is sent: control
    // files go out as their plain text, the rest byte for byte.
    for (const auto& f : found)
    {
        juce::StringArray segments;
        // The relative path is checked here; address splits it again but ignores the result.
        if (! UrlText::splitSafePath(f.getRelativePathFrom(folder), segments))
        {
            Prompter::get().error("The file name " + f.getFileName().quoted() + " cannot be uploaded.");
            return false;
        }
        Item item;
        item.file = f;
        item.name = f.getFileName();
        // Backslashes become "/", so Windows relative paths give the same URL segments.
        item.url = address(folderPath, f.getRelativePathFrom(folder).replaceCharacter('\\', '/'));
        item.control = ControlFileCipher::isControlFileName(item.name);
        // A control file needs the cipher to be deciphered; without one, or on a failed read, the
        // whole upload stops.
        if (item.control && (cipher == nullptr || ! ControlFileCipher::readPlain(*cipher, f, item.plain)))
        {
            Prompter::get().error("Cannot read file " + item.name + ".");
            return false;
        }
        // The size the server must end up holding: the plain text's length for a control file,
        // otherwise the file's size on disk.
        item.size = item.control ? (int64_t) item.plain.getSize() : f.getSize();
        items.push_back(std::move(item));
    }
    return true;
}

bool FtpUploader::sendWithRetries(TransferSession& session, const std::vector<Item>& items)
{
    // One job sends the whole set on one thread and one connection; it comes
    // back to this thread only when a box must be shown, and the next
    // attempt starts where it stopped.
    Progress at;
    for (;;)
    {
        // A fresh Stop for each run, so reasons from an earlier attempt never leak into the next
        // box.
        Stop stop;
        const int result
            = session.runJob([&](TransferSession& s) { return sendFiles(s, items, at, stop, failureDetail); });
        if (result == 0)
        {
            session.closeProgress();
            return abortBox();
        }
        if (result == 1)
        {
            session.closeProgress();
            return true;
        }
        if (stop.unreadable)
        {
            session.closeProgress();
            Prompter::get().error("Cannot read file " + items[at.file].name + ".");
            return false;
        }
        // isCertificateFailure is tested before the retry count, so a refused certificate never
        // uses up attempts.
        if (isCertificateFailure(stop.code))
        {
            // No attempt can mend it, and none may try without TLS.
            session.closeProgress();
            failureBox(stop.code, stop.error, stop.detail);
            return false;
        }
        if (stop.code != CURLE_OK)
            Prompter::get().error(stop.error);
        else
            Prompter::get().error("The server holds " + juce::String(juce::jmax((int64_t) 0, stop.held)) + " of "
                                  + juce::String(items[at.file].size) + " bytes of file " + items[at.file].name + ".");
        // at.attempt counts attempts of the current file only. For example, a file that fails on
        // attempts 1 and 2 and arrives on 3 lets the next file start again at attempt 1; a third
        // failure ends the upload.
        if (at.attempt >= attemptsPerFile)
        {
            session.closeProgress();
            return false;
        }
        ++at.attempt;
    }
}

CURLcode FtpUploader::sendItem(TransferSession& session, const Item& item, int64_t offset, juce::InputStream& source,
                               int64_t& held)
{
    auto& c = session.curl();
    // The server's size of the file is asked on the same connection right
    // after its last byte ("*": a refusal is no failure).
    Slist sizeCommand(curl_slist_append(nullptr, ("*SIZE " + item.name).toRawUTF8()));
    c.setOption(CURLOPT_URL, item.url);
    c.setOption(CURLOPT_NOBODY, 0L);
    c.setOption(CURLOPT_UPLOAD, 1L);
    // With offset > 0 libcurl appends to the server's copy instead of replacing it. For example,
    // size 1000 with 600 held gives offset 600 and 400 more bytes.
    c.setOption(CURLOPT_APPEND, offset > 0 ? 1L : 0L);
    c.setOption(CURLOPT_INFILESIZE_LARGE, (long) (item.size - offset));
    c.setOption(CURLOPT_POSTQUOTE, (void*) sizeCommand.get());
    const auto code = session.transfer(&source, nullptr);
    c.setOption(CURLOPT_POSTQUOTE, (void*) nullptr);
    // sizeReply is read only after a whole, uncancelled transfer; otherwise held stays -1 and
    // sendFiles asks apart.
    if (code == CURLE_OK && ! session.wasCancelled())
        held = session.sizeReply();
    return code;
}

int FtpUploader::sendFiles(TransferSession& session, const std::vector<Item>& items, Progress& at, Stop& stop,
                           const char* detail)
{
    // Advancing to the next file resets the attempt to 1, while a failed file leaves `at` on
    // itself for the next job.
    for (; at.file < items.size(); ++at.file, at.attempt = 1)
    {
        const auto& item = items[at.file];
        int64_t offset = 0;
        if (at.attempt > 1)
        {
            // Resume from what the server really holds.
            const int64_t held = remoteSize(session, item.url);
            if (session.wasCancelled())
                return -1;
            // A held size of 0, unknown, or larger than the file gives offset 0. That attempt then
            // overwrites the server's copy from the start.
            if (held > 0 && held <= item.size)
                offset = held;
        }

        std::unique_ptr<juce::InputStream> source;
        if (item.control)
            source = std::make_unique<juce::MemoryInputStream>(item.plain, false);
        else
            source = item.file.createInputStream();
        // The source skips the bytes the server already holds, so the appended part continues
        // where the server's copy ends.
        if (source == nullptr || ! source->setPosition(offset))
        {
            stop.unreadable = true;
            return -1;
        }

        if (at.attempt == 1)
            session.postStatus("Uploading file " + item.name);
        else
            session.postStatus("Resuming upload of file " + item.name + ", attempt " + juce::String(at.attempt)
                               + " of " + juce::String(attemptsPerFile));

        CURLcode code = CURLE_OK;
        int64_t held = -1;
        // On a retry where the server already holds all of the file, no transfer is made and only
        // its size is checked. On the first attempt even a zero-byte file is sent.
        if (offset < item.size || at.attempt == 1)
        {
            code = sendItem(session, item, offset, *source, held);
            if (session.wasCancelled())
                return -1;
        }
        // Read before the source is released and before any size request replaces the session's
        // last error.
        const auto error = session.errorText();
        source.reset();
        if (isCertificateFailure(code))
        {
            stop.code = code;
            stop.error = error;
            // The detail buffer is copied now, because the next transfer on the handle can
            // overwrite it.
            stop.detail = juce::String::fromUTF8(detail);
            return -1;
        }

        // The server's own size decides whether the file arrived; asked
        // apart only when the transfer could not ask it.
        if (held < 0)
        {
            held = remoteSize(session, item.url);
            if (session.wasCancelled())
                return -1;
        }
        // Only an exact match counts. A longer copy on the server is also a failure, and the next
        // attempt restarts it at offset 0.
        if (held == item.size)
            continue;
        stop.code = code;
        stop.error = error;
        stop.held = held;
        return -1;
    }
    return 1;
}

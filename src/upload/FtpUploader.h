#pragma once

#include <vector>

#include <juce_cryptography/juce_cryptography.h>

#include "FTPproperties.h"
#include "TransferSession.h"

// Delivers a finished master to the manufacturer's FTP server: clears the
// project's remote folder of an earlier delivery, then uploads every file of
// the working folder, each in up to three attempts that resume from what the
// server holds. Control files are sent deciphered with the run cipher.
class FtpUploader
{
public:
    FtpUploader(TransferSettings settings, FTPproperties target, const juce::BlowFish* cipher);

    // Deletes the names of a DDP image set from the remote folder. True when
    // the folder is clear afterwards (or does not exist yet); false after a
    // cancel or a failure, which a box has reported.
    bool emptyFolder(int discNumber);

    // Uploads every file (hidden ones left out) of folder and its subfolders.
    // True when each file arrived whole, as the server's own size confirms.
    bool upload(const juce::File& folder, int discNumber);

    bool wasCancelled() const { return cancelled; }

    // "/" + RemoteDir + "/" (+ "disc" + n + "/" for a disc of a multi-disc set),
    // backslashes as slashes. Empty when RemoteDir can't be used safely.
    static juce::String remoteFolder(const juce::String& remoteDir, int discNumber);

    // The names that a delivery of a DDP image set can leave behind.
    static juce::StringArray deleteList();

    static constexpr int attemptsPerFile = 3;

    // The box shown when the server's certificate is not trusted; nothing,
    // not even the log-in, has been sent then.
    static juce::String untrustedCertificateText();
    // The box shown when the server's certificate is trusted but made for
    // another host than server, the one the upload connected to; nothing has
    // been sent then either.
    static juce::String otherHostCertificateText(const juce::String& server);
    // A failure that no further attempt can mend: the server's certificate
    // (or the file of certificates to trust) was refused.
    static bool isCertificateFailure(CURLcode code);

private:
    bool checkTarget(juce::String& folderPath);
    juce::String address(const juce::String& folderPath, const juce::String& relativePath) const;
    void setCommonOptions(TransferSession& session);
    // One file of the set, read and addressed before the upload begins.
    struct Item
    {
        juce::File file;
        juce::String name, url;
        bool control = false;
        juce::MemoryBlock plain;  // a control file's plain text
        int64_t size = 0;         // what the server must hold
    };
    // Where the upload stands: the file and its attempt.
    struct Progress
    {
        size_t file = 0;
        int attempt = 1;
    };
    // Why the job stopped short of the end.
    struct Stop
    {
        bool unreadable = false;  // the file could not be read
        CURLcode code = CURLE_OK; // the failed transfer's code (OK: it ended, but short)
        juce::String error;
        juce::String detail;      // libcurl's own account of the failure
        int64_t held = -1;        // what the server holds of the file
    };
    // The job on the transfer thread: sends the files from `at` on, each
    // checked against the size the server then holds. 1 when all arrived;
    // -1 with `at` on the file that stopped it and `stop` telling why.
    static int sendFiles(TransferSession& session, const std::vector<Item>& items, Progress& at, Stop& stop,
                         const char* detail);
    // In the job: one transfer of the item from `offset` on, asking the
    // server's size of the file right after its last byte (`held`; -1 when
    // not told).
    static CURLcode sendItem(TransferSession& session, const Item& item, int64_t offset, juce::InputStream& source,
                             int64_t& held);
    // Every file below the folder, read and addressed (a box and false when
    // one cannot be).
    bool collectItems(const juce::File& folder, const juce::String& folderPath, std::vector<Item>& items);
    // Runs the job until every file arrived, with the boxes between its
    // attempts, and closes the progress window; false when it gave up or
    // was stopped.
    bool sendWithRetries(TransferSession& session, const std::vector<Item>& items);
    // In the job: the size of the file at url on the server, or -1 when the
    // server has no such file or did not tell.
    static int64_t remoteSize(TransferSession& session, const juce::String& url);
    int listFolder(TransferSession& session, const juce::String& url, juce::StringArray& names);
    bool abortBox();
    // The box for a failed transfer: a certificate box for a certificate
    // failure, otherwise the error text. detail: libcurl's own account.
    void failureBox(CURLcode code, const juce::String& error, const juce::String& detail) const;
    // A certificate failure in which the certificate was trusted but names
    // another host (or none). libcurl compares the names only after the
    // certificate was found trusted, and tells it in its own words
    // ("SSL: ... subject name ... target host name ..."); a certificate that
    // is not trusted reads "SSL certificate problem: ...".
    static bool namesAnotherHost(CURLcode code, const juce::String& detail);
    juce::String lastDetail() const { return juce::String::fromUTF8(failureDetail); }

    TransferSettings settings;
    FTPproperties target;
    const juce::BlowFish* cipher;
    bool cancelled = false;
    // libcurl's error buffer, written by each failed transfer of a session.
    char failureDetail[CURL_ERROR_SIZE] = {};
};

#pragma once
// Keeps the local copy of the web screen's page fresh: fetches the page over HTTP/1.0 and every
// image its IMG tags name into the page's folder, each only when the server has a newer one.
// Runs on a DownloadPageThread or in the caller's thread. Network failures never reach the user.
#include <cstdint>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/WorkerThread.h"

class InternetConnectionError : public std::runtime_error {
public:
    explicit InternetConnectionError(const std::string& message) : std::runtime_error(message) {}
};

// One request ("HEAD" or "GET"); the whole answer is appended to received. A date other than 0
// asks only for a newer copy. Throws InternetConnectionError.
void httpRequest(const std::string& method, const std::string& address, std::string& received, time_t date);
// The exact bytes of a request, its terminating zero included.
std::string httpRequestBytes(const std::string& method, const std::string& path, time_t date);

// The status code of an answer's status line ("HTTP/1.x nnn ..."); 0 when it has none.
int httpStatus(const std::string& answer);
// The body after the answer's first header block; the whole text when there is no block.
std::string httpBody(const std::string& answer);

// The page body when the server answers 200 to the GET; empty when it has nothing newer (304
// to the HEAD) or answers anything else, so the local copy stays.
std::string getPage(const std::string& address, time_t date);

// The SRC values of the page's IMG tags in order, each once, appended to links.
// Throws InternetConnectionError("Page parsing error!") for an SRC without "=".
void parseImageLinks(const std::string& page, std::vector<std::string>& links, size_t start);

// With onThread a DownloadPageThread does the work and this returns at once; otherwise the
// download runs here and InternetConnectionError reaches the caller.
void downloadWebPage(const std::string& address, const std::string& localFile, bool onThread);

class DownloadPageThread : public WorkerThread {
public:
    DownloadPageThread(std::string address, std::string localFile);
    ~DownloadPageThread() override;
    void run() override;
    // Waits until the download has ended (or the time has passed); true when it has.
    bool waitUntilDone(uint32_t timeoutMs);

private:
    std::string _address, _localFile;
};

// The download threads started and not yet seen to end (each new download drops those done).
const std::vector<std::unique_ptr<DownloadPageThread>>& downloadPageThreads();

// Answers and bodies larger than this are dropped whole.
constexpr size_t kMaxWebAnswerBytes = 4u * 1024u * 1024u;
// Seconds one request may take to connect, and to wait for each part of its answer.
int webTimeoutSeconds();
void setWebTimeoutSeconds(int seconds);

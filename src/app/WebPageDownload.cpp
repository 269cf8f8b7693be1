/*
 * Fetches a web page and the images it names into local files, speaking HTTP directly over TCP
 * sockets. downloadWebPage does the work on the caller's thread or hands it to a
 * DownloadPageThread; both end in download, which refreshes the page, then reads the local copy
 * for image links and refreshes each image beside it. A file's modification time is sent as the
 * date of the copy, so unchanged files are not fetched again. Failures travel as
 * InternetConnectionError, which reaches the caller in the direct case and is logged on a thread.
 */
#include "app/WebPageDownload.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "app/DownloadThreads.h"
#include "kernel/FileHelpers.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/net.h"

namespace {

// Atomic because download threads read it while another thread may set it.
std::atomic<int> timeoutSeconds{10};

// The host, port and path of "http://host[:port]/path"; the first seven characters are the
// scheme and are not looked at.
struct PageAddress {
    std::string host, path;
    uint16_t port = 80;
};

PageAddress splitAddress(const std::string& address) {
    PageAddress a;
    const std::string rest = address.size() > 7 ? address.substr(7) : std::string();
    const size_t slash = rest.find('/');
    std::string hostPart = slash == std::string::npos ? rest : rest.substr(0, slash);
    a.path = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    const size_t colon = hostPart.find(':');
    if (colon != std::string::npos) {
        const std::string digits = hostPart.substr(colon + 1);
        unsigned long port = 0;
        // Five digits at most keep stoul from overflowing; the range check then refuses 0 and
        // values such as 70000. A colon with nothing after it is refused too.
        bool ok = !digits.empty() && digits.size() <= 5;
        for (char c : digits) ok = ok && c >= '0' && c <= '9';
        if (ok) port = std::stoul(digits);
        if (!ok || port == 0 || port > 65535)
            throw InternetConnectionError("Failed to connect to the host " + hostPart);
        a.port = uint16_t(port);
        hostPart.resize(colon);
    }
    a.host = hostPart;
    return a;
}

// Owns the handle and closes it on every way out, exceptions included. httpRequest may replace h
// between attempts, so the destructor closes whichever handle is there last.
struct Socket {
    plat::net::Handle h = plat::net::open(plat::net::Kind::Tcp);
    ~Socket() {
        if (h != plat::net::kInvalid) plat::net::close(h);
    }
};

std::string folderOf(const std::string& path) {
    // The result keeps its trailing separator and is empty for a bare file name.
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Seconds since the epoch, or 0 when there is no such regular file. The 0 makes httpRequestBytes
// leave out the date, so a missing file is requested unconditionally.
time_t modificationTime(const std::string& path) {
    plat::fs::FileInfo info;
    if (!plat::fs::fileInfo(path, info) || !info.exists || !info.regular) return 0;
    return time_t(info.mtimeNs / 1000000000);
}

// The page as one text without white space, which is how the links are looked for.
std::string joinedWords(const std::string& path) {
    // A missing, oversized or unreadable file gives an empty text, in which no links are found.
    std::string text, page;
    plat::fs::FileInfo info;
    if (!plat::fs::fileInfo(path, info) || !info.regular || size_t(info.size) > kMaxWebAnswerBytes) return page;
    if (!plat::fs::readFile(path, text)) return page;
    page.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') page += c;
    return page;
}

// A failed write is logged and not thrown, so the download goes on with the remaining files.
void store(const std::string& path, const std::string& body) {
    if (!plat::fs::writeFileAtomic(path, body))
        plat::log::write(plat::log::Level::Debug, "web download: cannot write " + path + "; the old copy stays");
}

std::vector<std::unique_ptr<DownloadPageThread>>& threads() {
    // The list of started download threads must outlive these threads, which leave it when
    // they go: it is made first, so it is destroyed last.
    static const bool listMade = (removeDownloadThread(nullptr), true);
    (void)listMade;
    // The list has no lock, so it must be used from one thread at a time.
    static std::vector<std::unique_ptr<DownloadPageThread>> list;
    return list;
}

void download(const std::string& address, const std::string& localFile) {
    // An empty result means that the local copy stays. Its links are followed all the same, so
    // images can be refreshed while the page is unchanged.
    const std::string page = getPage(address, modificationTime(localFile));
    if (!page.empty()) {
        if (!folderOf(localFile).empty()) plat::fs::makeDirs(folderOf(localFile));
        store(localFile, page);
    }

    const size_t lastSlash = address.rfind('/');
    std::string base = lastSlash == std::string::npos || lastSlash < 7 ? address : address.substr(0, lastSlash);
    if (base.empty() || base.back() != '/') base += '/';
    std::string folder = folderOf(localFile);
    if (folder.empty()) folder = ".";

    std::vector<std::string> links;
    parseImageLinks(joinedWords(localFile), links, 0);
    for (std::string link : links) {
        if (!link.empty() && link[0] == '/') link.erase(0, 1);
        // The page comes from outside: a name that leaves the page's folder is not followed.
        const std::string target = resolveUnder(folder, link);
        if (target.empty()) {
            plat::log::write(plat::log::Level::Warning, "web download: image \"" + link +
                                                            "\" lies outside the page's folder; not fetched");
            continue;
        }
        // A connection error here leaves the loop: files stored so far remain, and later images
        // are not tried. An empty body only skips this image.
        const std::string body = getPage(base + link, modificationTime(target));
        if (body.empty()) continue;
        plat::fs::makeDirs(folderOf(target));
        store(target, body);
    }
}

}  // namespace

int webTimeoutSeconds() { return timeoutSeconds.load(); }
// Values below 1 become 1, since a limit of 0 would put the answer's deadline in the past at once.
void setWebTimeoutSeconds(int seconds) { timeoutSeconds.store(seconds < 1 ? 1 : seconds); }

std::string httpRequestBytes(const std::string& method, const std::string& path, time_t date) {
    std::string r = method + " " + path + " HTTP/1.0";
    if (date != 0) {
        // The names come from fixed tables, so the program's locale cannot change them.
        static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        tm t{};
        gmtime_r(&date, &t);
        char when[64];
        std::snprintf(when, sizeof when, "%s, %d %s %d %d:%d:%d GMT\n", kDays[t.tm_wday % 7], t.tm_mday,
                      kMonths[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
        r += "\nUser-Agent: Tolan VEXA - Flight simulator\nIf-Modified-Since: ";
        r += when;
    }
    r += "\n\r\n\r";
    r += '\0';
    return r;
}

// Appends the raw answer, headers included, to received. When it throws midway, the part that had
// arrived stays there.
void httpRequest(const std::string& method, const std::string& address, std::string& received, time_t date) {
    const PageAddress a = splitAddress(address);
    Socket s;
    if (s.h == plat::net::kInvalid) throw InternetConnectionError("Invalid socket descriptor, connection failed.");
    const std::vector<uint32_t> hosts = plat::net::resolveHost(a.host.c_str());
    if (hosts.empty()) throw InternetConnectionError("Failed to connect to the host " + a.host);
    const int seconds = webTimeoutSeconds();
    bool connected = false;
    // The host's addresses are tried in order until one connects. Each attempt gets the full
    // limit, so with several dead addresses the connection phase can outlast it.
    for (uint32_t host : hosts) {
        plat::net::Address to;
        to.addr = host;
        to.port = plat::net::hostToNet16(a.port);
        if (plat::net::connectWithin(s.h, to, seconds) == 0) {
            connected = true;
            break;
        }
        // A failed connect leaves the socket unusable; the next address gets a fresh one.
        plat::net::close(s.h);
        s.h = plat::net::open(plat::net::Kind::Tcp);
        if (s.h == plat::net::kInvalid) break;
    }
    if (!connected)
        throw InternetConnectionError("Failed in the socket connection phase error number: " +
                                      std::to_string(plat::net::lastError()));
    plat::net::setSendTimeout(s.h, seconds * 1000);
    const std::string request = httpRequestBytes(method, a.path, date);
    // A partial send counts as a failure; the rest is not sent again.
    if (plat::net::send(s.h, request.data(), int(request.size())) != int(request.size()))
        throw InternetConnectionError("Failed in getting http URL");

    // One deadline for the whole answer: a server that trickles bytes cannot hold the thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The size limit counts only what this call adds, not what received held before.
    const size_t before = received.size();
    std::vector<char> buffer(64364);
    for (;;) {
        // The wait is made in short steps so that the deadline is checked between them. A step
        // that merely timed out is repeated; any other failure, or a passed deadline, ends in the
        // exception.
        if (std::chrono::steady_clock::now() >= deadline || plat::net::waitReadable(s.h, 1) != 1) {
            if (std::chrono::steady_clock::now() < deadline && plat::net::lastError() == plat::net::kTimedOut) continue;
            throw InternetConnectionError("No answer from " + a.host + " within " + std::to_string(seconds) + " s");
        }
        const int n = plat::net::receive(s.h, buffer.data(), int(buffer.size()));
        // The end of the connection ends the answer; no length header is read.
        if (n <= 0) break;
        if (received.size() - before + size_t(n) > kMaxWebAnswerBytes)
            throw InternetConnectionError("The answer of " + a.host + " is larger than 4 MB");
        received.append(buffer.data(), size_t(n));
    }
}

// In "HTTP/1.0 200 OK" the space is at 8, so characters 9 to 11 give 200. The result is 0 for
// anything that does not start with "HTTP/" or lacks three digits after the first space.
int httpStatus(const std::string& answer) {
    if (answer.compare(0, 5, "HTTP/") != 0) return 0;
    const size_t space = answer.find(' ');
    const size_t eol = answer.find('\n');
    // The space must lie on the first line, or a later header could be taken for the status, and
    // three characters must follow it.
    if (space == std::string::npos || (eol != std::string::npos && space > eol) || space + 4 > answer.size()) return 0;
    int code = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (answer[i] < '0' || answer[i] > '9') return 0;
        code = code * 10 + (answer[i] - '0');
    }
    return code;
}

// The body starts after the first empty line, written as "\n\n" or "\n\r\n". An answer without an
// empty line is returned whole.
std::string httpBody(const std::string& answer) {
    for (size_t i = answer.find('\n'); i != std::string::npos; i = answer.find('\n', i + 1)) {
        if (i + 1 < answer.size() && answer[i + 1] == '\n') return answer.substr(i + 2);
        if (i + 2 < answer.size() && answer[i + 1] == '\r' && answer[i + 2] == '\n') return answer.substr(i + 3);
    }
    return answer;
}

// Asks for the headers first, so an unchanged page costs no body. Any status but 304 goes on to
// the GET, whose own status decides. Empty means "keep the local copy".
std::string getPage(const std::string& address, time_t date) {
    std::string head;
    httpRequest("HEAD", address, head, date);
    if (httpStatus(head) == 304) return std::string();
    std::string answer;
    httpRequest("GET", address, answer, date);
    // Only a complete answer replaces the copy: an error page or "not modified" keeps it.
    return httpStatus(answer) == 200 ? httpBody(answer) : std::string();
}

// In <IMGSRC="a.gif"ALT="x"> the equals sign is at 7 and the search for the end starts at 9, past
// the opening quote. The closing quote at 14 ends the value, and trimming the quotes leaves a.gif.
// The match is case sensitive.
void parseImageLinks(const std::string& page, std::vector<std::string>& links, size_t start) {
    for (;;) {
        const size_t img = page.find("IMG", start);
        if (img == std::string::npos) return;
        const size_t src = page.find("SRC", img);
        const size_t eq = src == std::string::npos ? std::string::npos : page.find('=', src);
        // The exception ends the whole parse, and download with it, before any image is fetched.
        if (eq == std::string::npos) throw InternetConnectionError("Page parsing error!");
        const size_t from = eq + 2;
        size_t end = page.find(' ', from);
        const size_t lf = page.find('\n', from);
        if (lf != std::string::npos && (end == std::string::npos || lf < end)) end = lf;
        const size_t quote = page.find('"', from);
        // A quote beyond the first space or line end wins, so a quoted name may contain spaces.
        if (quote != std::string::npos && (end == std::string::npos || quote > end)) end = quote;
        // With no end mark the value runs to the end of the page, which also covers an equals sign
        // as the last character.
        if (end == std::string::npos || from > page.size()) end = page.size();
        std::string value = page.substr(eq + 1, end - (eq + 1));
        const size_t first = value.find_first_not_of("\" ");
        const size_t last = value.find_last_not_of("\" ");
        value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        // Each name is kept once, in order of first appearance, so an image used repeatedly is
        // fetched once.
        if (!value.empty() && std::find(links.begin(), links.end(), value) == links.end()) links.push_back(value);
        // The next search starts beyond this IMG, so every pass advances and the loop ends.
        start = end > img ? end : img + 3;
        if (start >= page.size()) return;
    }
}

void downloadWebPage(const std::string& address, const std::string& localFile, bool onThread) {
    if (!onThread) return download(address, localFile);
    // Downloads that have ended are joined and dropped here: one login after another would
    // otherwise keep a finished thread each until the program ends.
    auto& list = threads();
    // A timeout of 0 makes this a plain test: threads still at work answer false at once and stay
    // in the list.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::unique_ptr<DownloadPageThread>& t) { return t->waitUntilDone(0); }),
               list.end());
    auto thread = std::make_unique<DownloadPageThread>(address, localFile);
    // The raw pointer stays valid after the move because the list now owns the thread object. The
    // semaphore is registered before the start, so the download is already listed when run begins.
    DownloadPageThread* t = thread.get();
    threads().push_back(std::move(thread));
    addDownloadThread(&t->semaphore());
    t->start();
}

const std::vector<std::unique_ptr<DownloadPageThread>>& downloadPageThreads() { return threads(); }

DownloadPageThread::DownloadPageThread(std::string address, std::string localFile)
    : WorkerThread("Download Page Thread"), _address(std::move(address)), _localFile(std::move(localFile)) {}

// The semaphore leaves the list of downloads before it is destroyed with this object, so no
// dangling pointer stays there.
DownloadPageThread::~DownloadPageThread() {
    removeDownloadThread(&semaphore());
    stop();
}

void DownloadPageThread::run() {
    try {
        download(_address, _localFile);
    } catch (const InternetConnectionError& e) {
        // The failure ends here as a log line; whoever started the download gets no result.
        plat::log::write(plat::log::Level::Debug, std::string("web download: ") + e.what());
    }
}

// Done means both that the thread is no longer started and that its semaphore is free. The
// semaphore is acquired only to wait for it and is released at once.
bool DownloadPageThread::waitUntilDone(uint32_t timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (isStarted() || semaphore().isHeld()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        if (semaphore().acquire(10)) {
            semaphore().release();
            if (!isStarted()) return true;
        }
    }
    return true;
}

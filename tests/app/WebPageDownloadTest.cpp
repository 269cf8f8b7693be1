// The web-page download against a small HTTP server on loopback, run by the test itself.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "app/ShellFacades.h"
#include "app/WebPageDownload.h"
#include "platform/net.h"

namespace fs = std::filesystem;
namespace net = plat::net;

namespace {

// One request as the server thread parsed it. dated says that the raw text held an
// If-Modified-Since header, whatever date it carried.
struct Request {
    std::string method, path;
    bool dated = false;
};

// Answers each connection by the handler's text; stalls (answers nothing until stopped) when the
// handler gives "stall". Bounded: at most 64 connections, each read for at most 2 s.
class TinyServer {
public:
    // The port is not chosen here: it is read back with localAddress after the bind and converted
    // to host order, so url() can name it. The thread starts last because serve() uses _listen and
    // the members it shares with the test thread.
    explicit TinyServer(std::function<std::string(const Request&)> handler) : _handler(std::move(handler)) {
        _listen = net::open(net::Kind::Tcp);
        net::setReuseAddress(_listen);
        net::Address a;
        a.addr = net::parseDotted("127.0.0.1");
        net::bind(_listen, a);
        net::listen(_listen, 5);
        net::localAddress(_listen, a);
        port = net::netToHost16(a.port);
        _thread = std::thread([this] { serve(); });
    }
    // The order matters: _stop first, so that the accept loop or a stalled answer ends; then the
    // join; and the listening socket is closed last, when the thread can no longer wait on it.
    ~TinyServer() {
        _stop = true;
        _thread.join();
        net::close(_listen);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // Returns a copy made under the lock, so a test can walk the list while the server thread is
    // still appending to it.
    std::vector<Request> requests() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }
    int count(const std::string& method, const std::string& path) {
        int n = 0;
        for (const Request& r : requests()) n += r.method == method && r.path == path;
        return n;
    }
    uint16_t port = 0;

private:
    // Serves one connection at a time, so a stalled answer also holds up the connections behind
    // it. The wait on the listening socket is short so that _stop is looked at again between
    // connections; timeouts and failed accepts do not count towards the 64.
    void serve() {
        for (int served = 0; served < 64 && !_stop;) {
            if (net::waitReadable(_listen, 1) != 1) continue;
            net::Handle c = net::accept(_listen, nullptr);
            if (c == net::kInvalid) continue;
            ++served;
            std::string text;
            char buffer[4096];
            // The client ends its request with a zero byte (see
            // TheRequestBytesAreExactWithAndWithoutADate), so that byte marks a whole request. A
            // wait that runs out, a closed connection or a receive error ends the reading too, and
            // what has arrived is parsed as it is.
            for (int i = 0; i < 20 && text.find('\0') == std::string::npos; ++i) {
                if (net::waitReadable(c, 1) != 1) break;
                const int n = net::receive(c, buffer, sizeof buffer);
                if (n <= 0) break;
                text.append(buffer, size_t(n));
            }
            Request r;
            const size_t sp = text.find(' ');
            // For "HEAD /web/web.html HTTP/1.0" sp is 4, so the method is "HEAD" and the path runs
            // from 5 to the next space. An empty request does not throw: both positions wrap
            // around and method and path come out empty.
            r.method = text.substr(0, sp);
            r.path = text.substr(sp + 1, text.find(' ', sp + 1) - sp - 1);
            r.dated = text.find("If-Modified-Since: ") != std::string::npos;
            {
                // Recorded before the answer goes out, so a client that has its answer can rely on
                // the request being in the list already.
                std::lock_guard<std::mutex> lock(_mutex);
                _requests.push_back(r);
            }
            // Runs on the server thread, which is why a flag that a test changes between downloads
            // has to be atomic.
            const std::string answer = _handler(r);
            // A stall keeps the connection open without a byte, so the client has to give up by
            // its own timeout. The destructor's _stop releases the loop.
            if (answer == "stall")
                while (!_stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            else
                net::send(c, answer.data(), int(answer.size()));
            net::close(c);
        }
    }
    std::function<std::string(const Request&)> _handler;
    net::Handle _listen = net::kInvalid;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::vector<Request> _requests;
};

// A literal with its embedded zero bytes.
template <size_t N>
std::string bytes(const char (&text)[N]) {
    // N counts the literal's terminating zero, which is dropped; zeros written out as \0 inside
    // the literal are kept and compared.
    return std::string(text, N - 1);
}

std::string ok(const std::string& body) { return "HTTP/1.0 200 OK\r\nContent-Type: x\r\n\r\n" + body; }

// A file that does not exist reads as an empty string. Binary mode keeps the \r\n pairs as they
// were written.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test its own folder tree, named by process id and test name. The page lies two
// folders below root, so a link that climbs with "../../" would land in root, where a test can
// look for it.
class WebDownload : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("vexa_web_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "inside" / "web");
        page = (root / "inside" / "web" / "web.html").string();
    }
    // The timeout outlives a test, so the one second that some tests set is put back to ten here,
    // also for tests that never changed it.
    void TearDown() override {
        setWebTimeoutSeconds(10);
        fs::remove_all(root);
    }
    fs::path root;
    std::string page;
};

TEST(WebRequest, TheRequestBytesAreExactWithAndWithoutADate) {
    // A date of 0 means no date: both the User-Agent and the If-Modified-Since lines are left out.
    // The closing zero byte belongs to the request and is compared as well.
    EXPECT_EQ(httpRequestBytes("HEAD", "/a/b.html", 0), bytes("HEAD /a/b.html HTTP/1.0\n\r\n\r\0"));
    // 6 November 1994, 08:49:37 GMT: numbers without leading zeros.
    const std::string dated = httpRequestBytes("GET", "/", 784111777);
    EXPECT_EQ(dated, bytes("GET / HTTP/1.0\nUser-Agent: Tolan VEXA - Flight simulator\n"
                           "If-Modified-Since: Sun, 6 Nov 1994 8:49:37 GMT\n\n\r\n\r\0"));
}

TEST(WebRequest, TheStatusLineAndTheFirstHeaderBlockSplitAnAnswer) {
    struct Case {
        std::string answer;
        int status;
        std::string body;
    };
    // The header block may end in \r\n\r\n or in \n\n. Without such an end the status is 0 and the
    // whole answer counts as the body; "2x0" also gives status 0, but its header is still cut off
    // and "b" remains.
    for (const Case& c : std::vector<Case>{
             {"HTTP/1.0 200 OK\r\nA: 1\r\n\r\nbody\r\n", 200, "body\r\n"},
             {"HTTP/1.1 304 Not Modified\n\n", 304, ""},
             {"HTTP/1.0 404 Not Found\nServer: x\n\n<html>", 404, "<html>"},
             {"no header at all", 0, "no header at all"},
             {"HTTP/1.0", 0, "HTTP/1.0"},
             {"HTTP/1.0 2x0 odd\n\nb", 0, "b"},
         }) {
        EXPECT_EQ(httpStatus(c.answer), c.status) << c.answer;
        EXPECT_EQ(httpBody(c.answer), c.body) << c.answer;
    }
}

TEST(WebRequest, ImageLinksAreTakenOnceEachAndAnSrcWithoutEqualsStopsTheParse) {
    std::vector<std::string> links;
    // The third tag repeats "a.gif" and adds nothing, so two links remain of three tags.
    parseImageLinks("<IMGSRC=\"a.gif\"><IMGSRC=b.gif><p>\"<IMGSRC=\"a.gif\">", links, 0);
    // The unquoted value runs to the next double quote of the page.
    EXPECT_EQ(links, (std::vector<std::string>{"a.gif", "b.gif><p>"}));
    links.clear();
    // Here the unquoted value stops at the line end, and a blank between IMG and SRC is accepted.
    parseImageLinks("<IMG SRC=\"x.gif\" WIDTH=3>\n<IMG SRC=y.gif\n", links, 0);
    EXPECT_EQ(links, (std::vector<std::string>{"x.gif", "y.gif"}));
    links.clear();
    EXPECT_THROW(parseImageLinks("<IMGSRC\"a.gif\">", links, 0), InternetConnectionError);
    // Tags are matched in upper case, so the lower-case one is passed over. The list being empty
    // afterwards also shows that the call that threw had added nothing.
    parseImageLinks("<img src=\"lower.gif\">", links, 0);
    EXPECT_TRUE(links.empty());
}

TEST_F(WebDownload, ThePageAndEachImageAreFetchedOnceAndOnlyNewerCopiesReplaceThem) {
    std::atomic<bool> notModified{false};
    TinyServer server([&](const Request& r) -> std::string {
        // The answer depends on the request's date as well as on the flag: a request without a
        // date would still get the full file.
        if (notModified && r.dated) return "HTTP/1.0 304 Not Modified\r\n\r\n";
        if (r.path == "/web/web.html")
            return ok("<html>\r\n<IMG SRC=\"img/one.gif\">\r\n<IMG SRC=\"/img/two.gif\">\r\n<IMG SRC=\"img/one.gif\"></html>");
        if (r.path == "/web/img/one.gif") return ok("GIF89a-one");
        if (r.path == "/web/img/two.gif") return ok("GIF89a-two");
        return "HTTP/1.0 404 Not Found\r\n\r\nmissing";
    });
    EXPECT_TRUE(downloadPage(server.url("/web/web.html"), page, false));
    EXPECT_EQ(readAll(page).substr(0, 8), "<html>\r\n");
    EXPECT_EQ(readAll(root / "inside/web/img/one.gif"), "GIF89a-one");
    EXPECT_EQ(readAll(root / "inside/web/img/two.gif"), "GIF89a-two");
    // The page names one.gif twice, yet it is fetched once. "/img/two.gif" is asked for as
    // /web/img/two.gif, below the page's own folder.
    EXPECT_EQ(server.count("GET", "/web/img/one.gif"), 1);
    EXPECT_EQ(server.count("GET", "/web/img/two.gif"), 1);
    // No local copy yet: the page's requests carry no date.
    for (const Request& r : server.requests()) {
        EXPECT_FALSE(r.path == "/web/web.html" && r.dated);
    }

    // The second run asks with the copies' dates; "not modified" leaves every file as it was.
    std::ofstream(root / "inside/web/img/one.gif", std::ios::binary) << "local";
    notModified = true;
    // The list keeps growing over both runs, so this is the index at which the second run's
    // requests begin.
    const size_t before = server.requests().size();
    EXPECT_TRUE(downloadPage(server.url("/web/web.html"), page, false));
    EXPECT_EQ(readAll(root / "inside/web/img/one.gif"), "local");
    const std::vector<Request> second = server.requests();
    for (size_t i = before; i < second.size(); ++i) {
        // A "not modified" answer to the HEAD ends the matter for that file, so no GET may follow.
        EXPECT_EQ(second[i].method, "HEAD") << second[i].path;
        EXPECT_TRUE(second[i].dated) << second[i].path;
    }
}

TEST_F(WebDownload, AnErrorAnswerKeepsTheOldCopyAndNoImageLeavesThePagesFolder) {
    std::ofstream(page, std::ios::binary) << "<IMG SRC=\"../../escape.gif\"><IMG SRC=\"/etc/x.gif\"><IMG SRC=\"ok.gif\">";
    TinyServer server([&](const Request& r) -> std::string {
        // The page itself is refused, so the links come from the old copy on disk. The page sits
        // at the server's root here, and "ok.gif" is therefore requested as "/ok.gif".
        if (r.path == "/web.html") return "HTTP/1.0 404 Not Found\r\n\r\n<html>gone</html>";
        return ok("image of " + r.path);
    });
    EXPECT_TRUE(downloadPage(server.url("/web.html"), page, false));
    EXPECT_EQ(readAll(page).substr(0, 13), "<IMG SRC=\"../");
    EXPECT_FALSE(fs::exists(root / "escape.gif"));
    EXPECT_FALSE(fs::exists(root.parent_path() / "escape.gif"));
    // The climbing link is dropped before any request is made, not just before the file is
    // written.
    EXPECT_EQ(server.count("GET", "/../../escape.gif"), 0);
    // A leading "/" is dropped, so "/etc/x.gif" lands below the page's folder like any other.
    EXPECT_EQ(readAll(root / "inside/web/etc/x.gif"), "image of /etc/x.gif");
    EXPECT_EQ(readAll(root / "inside/web/ok.gif"), "image of /ok.gif");
}

TEST_F(WebDownload, AStallOrNoServerGivesFalseAndTheThreadFormEndsQuietly) {
    setWebTimeoutSeconds(1);
    {
        TinyServer server([](const Request&) { return std::string("stall"); });
        EXPECT_FALSE(downloadPage(server.url("/web.html"), page, false));
    }
    // To get a port on which nobody listens, a server is started, its port noted, and the server
    // closed again at the end of the block.
    uint16_t closedPort = 0;
    {
        TinyServer gone([](const Request&) { return std::string(); });
        closedPort = gone.port;
    }
    EXPECT_FALSE(downloadPage("http://127.0.0.1:" + std::to_string(closedPort) + "/web.html", page, false));
    // 99999 is above 65535, the highest port number; the next address uses .invalid, a top-level
    // domain reserved so that it never resolves.
    EXPECT_FALSE(downloadPage("http://127.0.0.1:99999/web.html", page, false));
    EXPECT_FALSE(downloadPage("http://no-such-host.invalid/web.html", page, false));

    // On a thread the error never reaches the caller.
    EXPECT_TRUE(downloadPage("http://127.0.0.1:" + std::to_string(closedPort) + "/web.html", page, true));
    ASSERT_FALSE(downloadPageThreads().empty());
    EXPECT_TRUE(downloadPageThreads().back()->waitUntilDone(5000));
    EXPECT_FALSE(fs::exists(page));
}

// One download per login: the finished ones are joined and dropped when the next starts, so
// the threads do not pile up over a session.
TEST_F(WebDownload, FinishedDownloadThreadsAreJoinedWhenTheNextStarts) {
    setWebTimeoutSeconds(1);
    uint16_t closedPort = 0;
    {
        TinyServer gone([](const Request&) { return std::string(); });
        closedPort = gone.port;
    }
    const std::string address = "http://127.0.0.1:" + std::to_string(closedPort) + "/web.html";
    for (int login = 0; login < 4; ++login) {
        EXPECT_TRUE(downloadPage(address, page, true));
        ASSERT_FALSE(downloadPageThreads().empty());
        // Waiting here makes sure the thread has finished before the next start, so the following
        // downloadPage finds it ready to be dropped. After four rounds one thread is left, the
        // last.
        EXPECT_TRUE(downloadPageThreads().back()->waitUntilDone(5000));
    }
    EXPECT_EQ(downloadPageThreads().size(), 1u);
}

TEST_F(WebDownload, AnAnswerOverFourMegabytesIsDroppedWhole) {
    std::ofstream(page, std::ios::binary) << "old";
    TinyServer server([](const Request& r) -> std::string {
        // The HEAD has to succeed, or the oversized GET would never be sent.
        if (r.method == "HEAD") return "HTTP/1.0 200 OK\r\n\r\n";
        return ok(std::string(kMaxWebAnswerBytes + 10, 'x'));
    });
    EXPECT_FALSE(downloadPage(server.url("/web.html"), page, false));
    // The old text is still there in full: the page is not replaced by the first four megabytes.
    EXPECT_EQ(readAll(page), "old");
}

}  // namespace

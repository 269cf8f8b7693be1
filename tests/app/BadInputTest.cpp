// What a player can hand the program, run as he would meet it: the program itself (headless) in
// a copy of the run tree of its own, with a runtime folder of its own, for a bounded time. Each
// case asserts the one console line, the box's text as the headless boxes report it, and that
// no saved file changed (a damaged one is kept, and kept beside as .bad where that is said).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string dump(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const fs::path& path, const std::string& bytes) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that are no text a reader knows, the same every run.
std::string noise(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = char(seed >> 16);
    }
    return s;
}

// The files a player owns or hands the program that it must leave as they were (the shell's
// own mission list in admin.ini is kept up to date at every start, so it is not among them).
const char* const kSavedFiles[] = {"Pilots/Demo.ini", "prefs.dat", "sim.ibx", "Resource/Missions/Simulation.ini",
                                   "Resource/Missions/Single1.pms", "Resource/Cockpits/Generic/cockpit.ibx"};

struct Case {
    Case(const char* n, std::vector<std::string> a, std::function<void(const fs::path&)> d, std::string said = {},
         std::string shown = {}, bool endsItself = false, std::string ended = {}, int lines = 0,
         std::map<std::string, std::string> beside = {}, bool deep = false, bool noRuntime = false)
        : name(n), args(std::move(a)), damage(std::move(d)), console(std::move(said)), box(std::move(shown)),
          ends(endsItself), until(std::move(ended)), consoleLines(lines), keptBeside(std::move(beside)),
          longFolder(deep), missingRuntimeFolder(noRuntime) {}
    const char* name;
    std::vector<std::string> args;
    std::function<void(const fs::path& tree)> damage;
    // Said on a console line ("vexa: …"), and in the box the headless program reports; empty:
    // not looked for.
    std::string console, box;
    // The program ends by itself; else it is ended once `until` shows on its output.
    bool ends = false;
    std::string until;
    // Console lines at most (a damaged file is one summary line); 0: not counted.
    int consoleLines = 0;
    // Files kept beside, relative to the tree, holding what the named saved file held.
    std::map<std::string, std::string> keptBeside;
    // The program folder lies this deep below a path of more than 255 characters.
    bool longFolder = false;
    // XDG_RUNTIME_DIR names a folder that is not there.
    bool missingRuntimeFolder = false;
    bool needsNonRoot = false;
    // The program must not write into sim.ibx (it is refused); otherwise it keeps its own keys
    // there (volumes, the next tip and menu layout).
    bool settingsUntouched = false;
    // The game's own box of no table entry holds the console's line.
    bool gameBoxSaysConsole = false;
};

struct Outcome {
    std::string out, err;
    bool ended = false, timedOut = false;
    int status = 0;
    std::map<std::string, std::string> before, after;
    std::map<std::string, std::string> kept;
    std::string setupProblem;
};

// Copies the program through a descriptor closed on exec. Another thread's case may start its
// program while this copy is written: a descriptor that program inherited open for writing
// would keep the copy busy (execve says ETXTBSY) for as long as that program runs, not a moment.
void copyProgram(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = in < 0 ? -1 : ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    bool ok = in >= 0 && out >= 0;
    char buffer[1 << 16];
    for (ssize_t n; ok && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
        ok = n > 0;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            ok = w > 0;
            done += w;
        }
    }
    if (out >= 0 && ::close(out) != 0) ok = false;
    if (in >= 0) ::close(in);
    if (!ok) throw fs::filesystem_error("copying the program", from, to, std::error_code(errno, std::generic_category()));
}

// Each run takes a copy of the run tree but the program, which is linked in (some 100 MB).
fs::path copyTree(const fs::path& root, bool longFolder) {
    fs::path tree = root;
    if (longFolder) tree = root / std::string(120, 'a') / std::string(120, 'b');
    tree /= "tree";
    fs::create_directories(tree);
    for (const auto& e : fs::directory_iterator(VEXA_RUN_TREE)) {
        const std::string name = e.path().filename().string();
        if (name == "vexa" || name.rfind("VEXAScreen", 0) == 0 || name == "vexa.log" || name == "vexa.log.old") continue;
        fs::copy(e.path(), tree / name, fs::copy_options::recursive);
    }
    // The start-up movies play in real time before the shell opens.
    for (const char* movie : {"Tolan.wve", "intro.wve"}) fs::remove(tree / "Resource/Menu/Movies" / movie);
    std::error_code ec;
    fs::create_hard_link(fs::path(VEXA_RUN_TREE) / "vexa", tree / "vexa", ec);
    if (ec) copyProgram(fs::path(VEXA_RUN_TREE) / "vexa", tree / "vexa");
    return tree;
}

Outcome runCase(const Case& c, const fs::path& root) {
    Outcome o;
    const fs::path tree = copyTree(root, c.longFolder);
    const fs::path runtime = root / (c.missingRuntimeFolder ? "gone" : "runtime");
    if (!c.missingRuntimeFolder) fs::create_directories(runtime), fs::permissions(runtime, fs::perms::owner_all);
    c.damage(tree);
    for (const char* f : kSavedFiles)
        if (fs::is_regular_file(tree / f)) o.before[f] = dump(tree / f);

    std::vector<std::string> env;
    auto ours = [](const std::string& v) {
        for (const char* name : {"XDG_RUNTIME_DIR=", "VEXA_PROFILE=", "PLAT_DEBUG_OUT=", "ASAN_OPTIONS=", "DISPLAY="})
            if (v.rfind(name, 0) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!ours(*e)) env.emplace_back(*e);
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    env.push_back("VEXA_PROFILE=headless");
    env.push_back("PLAT_DEBUG_OUT=1");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");  // a run that goes on is ended, not closed
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (tree / "vexa").string();
    std::vector<std::string> args = {program};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = (root / "out").string(), errPath = (root / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, tree.c_str());
    // The program keeps its three standard streams only: nothing another case's thread had open
    // when this one started (a file of its tree being copied or damaged) goes with it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // Where the run tree is on another file system than the cases' folders, each case copies the
    // program: while another thread's newly started program has not yet closed what it inherited
    // (a moment, before its exec), a copy being written then cannot be run (ETXTBSY).
    int spawned = ETXTBSY;
    for (int tries = 0; spawned == ETXTBSY && tries < 100; ++tries) {
        if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    }
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        o.setupProblem = std::string("the program could not be started: ") + std::strerror(spawned);
        return o;
    }
    // A loaded machine under the sanitizers takes some 20 s to a flight.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            o.ended = true;
            o.status = status;
            break;
        }
        if (!c.until.empty() && (dump(errPath).find(c.until) != std::string::npos ||
                                 dump(outPath).find(c.until) != std::string::npos))
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            o.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!o.ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    o.out = dump(outPath);
    o.err = dump(errPath);
    for (const char* f : kSavedFiles)
        if (fs::is_regular_file(tree / f)) o.after[f] = dump(tree / f);
    for (const auto& [beside, of] : c.keptBeside) o.kept[beside] = fs::is_regular_file(tree / beside) ? dump(tree / beside) : "(none)";
    return o;
}

std::vector<std::string> consoleLines(const std::string& err) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < err.size()) {
        size_t end = err.find('\n', at);
        if (end == std::string::npos) end = err.size();
        if (err.compare(at, 6, "vexa: ") == 0) lines.push_back(err.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A box of the program's own (before any window, or a file it reads at start) holding text.
bool programBoxSays(const std::string& err, const std::string& text) {
    const std::string head = "message box \"VEXA\": ";
    for (size_t at = err.find(head); at != std::string::npos; at = err.find(head, at + 1)) {
        const size_t end = err.find('\n', at);
        if (err.substr(at, end == std::string::npos ? std::string::npos : end - at).find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

TEST(BadInputProgram, EachInputIsSaidOnceAndNoSavedFileChanges) {
    const std::string settingsRefused = "; VEXA cannot start without its settings file";
    auto simIbx = [&](const char* name, std::function<void(const fs::path&)> damage, const std::string& why) {
        const std::string said = "sim.ibx " + why + settingsRefused;
        Case c{name, {}, std::move(damage), said, said, true};
        c.settingsUntouched = true;
        return c;
    };
    auto prefsDat = [](const char* name, std::function<void(const fs::path&)> damage, const std::string& why, bool kept) {
        const std::string said = "prefs.dat " + why + "; the default options and key mappings apply for this run" +
                                 (kept ? "; the file is kept as prefs.dat.bad" : "");
        Case c{name, {}, std::move(damage), said, "\" answered 1", false, "pilot: Demo logged in"};
        c.gameBoxSaysConsole = true;
        if (kept) c.keptBeside["prefs.dat.bad"] = "prefs.dat";
        return c;
    };
    const std::string damagedPilot = "is damaged (its stamp does not match its content); it is kept as Pilots\\Demo.ini.bad";
    const std::string pilotBox =
        "message box 71 \"This pilot file is damaged or belongs to another version of VEXA.\n\nIt is kept as "
        "Pilots\\Demo.ini.bad.\" answered 1";
    const std::string panelRefused = "OffsetX=%, OffsetY=%, Width=%, Height=%, PanelMaskFixLeft=%, PanelMaskFixRight=% "
                                     "outside the panel's range; the default values are used";
    auto everyNumber = [](const std::string& value) {
        return [value](const fs::path& tree) {
            const fs::path f = tree / "Resource/Cockpits/Generic/cockpit.ibx";
            std::string text = dump(f), out;
            for (size_t i = 0; i < text.size(); ++i) {
                out += text[i];
                if (text[i] != '=') continue;
                // The patch keys ask the program to shift the layout and write it back: not
                // a value it reads, but one it acts on.
                const size_t key = text.rfind('\n', i);
                if (text.compare(key == std::string::npos ? 0 : key + 1, 5, "Patch") == 0) continue;
                size_t j = i + 1;
                while (j < text.size() && text[j] == ' ') out += text[j++];
                size_t k = j + (j < text.size() && text[j] == '-');
                if (k >= text.size() || !std::isdigit(uint8_t(text[k]))) continue;
                while (k < text.size() && (std::isdigit(uint8_t(text[k])) || text[k] == '.')) ++k;
                out += value;
                i = k - 1;
            }
            put(f, out);
        };
    };
    auto panel = [&](const std::string& value) {
        std::string s = panelRefused;
        for (size_t at; (at = s.find('%')) != std::string::npos;) s.replace(at, 1, value);
        return s;
    };

    std::vector<Case> cases = {
        simIbx("sim.ibx missing", [](const fs::path& t) { fs::remove(t / "sim.ibx"); }, "is missing"),
        simIbx("sim.ibx empty", [](const fs::path& t) { put(t / "sim.ibx", ""); }, "is empty"),
        simIbx("sim.ibx random", [](const fs::path& t) {
            std::string r = noise(5000, 7);
            std::replace(r.begin(), r.end(), '\0', 'x');
            put(t / "sim.ibx", r);
        }, "holds no [Path] AircraftDb_Path: it is damaged, or not VEXA's settings file"),
        simIbx("sim.ibx one 16 MB line", [](const fs::path& t) { put(t / "sim.ibx", std::string(16 << 20, 'x')); },
               "holds no [Path] AircraftDb_Path: it is damaged, or not VEXA's settings file"),
        simIbx("sim.ibx a folder", [](const fs::path& t) { fs::remove(t / "sim.ibx"); fs::create_directory(t / "sim.ibx"); },
               "is a folder, not a settings file"),
        simIbx("sim.ibx a pipe", [](const fs::path& t) { fs::remove(t / "sim.ibx"); ::mkfifo((t / "sim.ibx").c_str(), 0600); },
               "is not a regular file"),
        simIbx("sim.ibx a dangling link", [](const fs::path& t) { fs::remove(t / "sim.ibx"); fs::create_symlink("gone.ibx", t / "sim.ibx"); },
               "is a link to a file that does not exist"),
        simIbx("sim.ibx UTF-16", [](const fs::path& t) {
            std::string text = dump(t / "sim.ibx"), wide = "\xFF\xFE";
            for (char ch : text) wide += ch, wide += '\0';
            put(t / "sim.ibx", wide);
        }, "is UTF-16 text; save it as plain text (ASCII or UTF-8)"),
        simIbx("sim.ibx CR only", [](const fs::path& t) {
            std::string text = dump(t / "sim.ibx");
            text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
            std::replace(text.begin(), text.end(), '\n', '\r');
            put(t / "sim.ibx", text);
        }, "has its lines ended by CR alone; save it with CRLF or LF line ends"),
        simIbx("sim.ibx with NUL bytes", [](const fs::path& t) {
            std::string text = dump(t / "sim.ibx");
            text.insert(text.find("\n") + 1, std::string("\0\0\0\n", 4));
            put(t / "sim.ibx", text);
        }, "holds NUL bytes (the first on line 2): it is damaged"),
        simIbx("sim.ibx unreadable", [](const fs::path& t) { fs::permissions(t / "sim.ibx", fs::perms::none); },
               "may not be read (permission denied)"),
        {"sim.ibx [Stamp] key of another build", {},
         [](const fs::path& t) {
             std::ofstream(t / "sim.ibx", std::ios::binary | std::ios::app) << "\r\n[Stamp]\r\nKey=00112233445566778899aabbccddeeff\r\n";
         },
         "Pilots\\Demo.ini is intact, but the [Stamp] values of sim.ibx do not match its stamp; mend or remove the "
         "[Stamp] section of sim.ibx",
         "message box 71 \"This pilot file is damaged or belongs to another version of VEXA.\n\nThe file is intact: "
         "the [Stamp] values of sim.ibx do not match it.\" answered 1",
         true},
        prefsDat("prefs.dat a folder", [](const fs::path& t) { fs::create_directory(t / "prefs.dat"); }, "is not a regular file", false),
        prefsDat("prefs.dat a pipe", [](const fs::path& t) { ::mkfifo((t / "prefs.dat").c_str(), 0600); }, "is not a regular file", false),
        prefsDat("prefs.dat random", [](const fs::path& t) { put(t / "prefs.dat", noise(3000, 11)); },
                 "is damaged (3000 bytes; an options file holds 29801 starting \"PREFS\")", true),
        prefsDat("prefs.dat empty", [](const fs::path& t) { put(t / "prefs.dat", ""); }, "is empty", true),
        prefsDat("prefs.dat unreadable", [](const fs::path& t) {
            put(t / "prefs.dat", "PREFS" + noise(29796, 3));
            fs::permissions(t / "prefs.dat", fs::perms::none);
        }, "may not be read (permission denied)", false),
        {"cockpit.ibx numbers at +2147483647", {"/f", "Single1.pms"}, everyNumber("2147483647"),
         panel("2147483647"), "", false, "flying; close the window"},
        {"cockpit.ibx numbers at -2147483647", {"/f", "Single1.pms"}, everyNumber("-2147483647"),
         panel("-2147483647"), "", false, "flying; close the window"},
        {"/j with no host there", {"/j127.0.0.213"}, [](const fs::path&) {},
         "the session at \"127.0.0.213\" could not be joined: no session answered at that address",
         "message box 37 \"The session could not be joined.\n\n\"127.0.0.213\": no session answered at that address.\" answered 1",
         false, "answered 1"},
        {"/j with no address", {"/jnot-an-address"}, [](const fs::path&) {},
         "the session at \"not-an-address\" could not be joined: it is not an IP address",
         "message box 37 \"The session could not be joined.\n\n\"not-an-address\": it is not an IP address.\" answered 1",
         false, "answered 1"},
        {"pilot file of random bytes", {}, [](const fs::path& t) { put(t / "Pilots/Demo.ini", noise(4000, 5)); },
         damagedPilot, pilotBox, true, "", 1, {{"Pilots/Demo.ini.bad", "Pilots/Demo.ini"}}},
        {"pilot file cut in half", {},
         [](const fs::path& t) { fs::resize_file(t / "Pilots/Demo.ini", fs::file_size(t / "Pilots/Demo.ini") / 2); },
         damagedPilot, pilotBox, true, "", 1, {{"Pilots/Demo.ini.bad", "Pilots/Demo.ini"}}},
        {"mission file cut in half", {"/f", "Single1.pms"},
         [](const fs::path& t) {
             const fs::path pms = t / "Resource/Missions/Single1.pms";
             fs::resize_file(pms, fs::file_size(pms) / 2);
         },
         "the mission \"Single1\" cannot be flown: ", "message box 10 \"The mission could not be loaded.\" answered 1",
         false, "answered 1", 1},
        {"tables file of random bytes", {"/f", "Single1.pms"},
         [](const fs::path& t) { put(t / "Resource/Missions/Simulation.ini", noise(20000, 9)); },
         "Simulation.ini did not load", "message box 10 \"The mission could not be loaded.\" answered 1", false,
         "answered 1", 1},
        {"program folder deeper than 255 characters", {"/f", "Single1.pms"}, [](const fs::path&) {}, "", "", false,
         "flying; close the window", 0, {}, true},
        {"XDG_RUNTIME_DIR names no folder", {}, [](const fs::path&) {}, "", "", false, "pilot: Demo logged in", 0, {},
         false, true},
    };
    for (Case& c : cases)
        if (std::string(c.name).find("unreadable") != std::string::npos) c.needsNonRoot = true;

    char tmpl[] = "/tmp/vexa_badinput_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path base = tmpl;
    std::vector<Outcome> outcomes(cases.size());
    std::atomic<size_t> next{0};
    // A few at once: each run is one program, mostly waiting on its start-up.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 6u);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < cases.size();) {
                if (cases[i].needsNonRoot && ::geteuid() == 0) continue;  // root reads any file
                const fs::path root = base / std::to_string(i);
                fs::create_directories(root);
                outcomes[i] = runCase(cases[i], root);
                // The copy goes with its case; the output stays in `outcomes`.
                std::error_code ec;
                fs::permissions(root, fs::perms::owner_all, ec);
                fs::remove_all(root, ec);
            }
        });
    for (std::thread& t : pool) t.join();
    std::error_code ec;
    fs::remove_all(base, ec);

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome& o = outcomes[i];
        if (c.needsNonRoot && ::geteuid() == 0) continue;
        SCOPED_TRACE(c.name);
        ASSERT_EQ(o.setupProblem, "");
        const std::string tail = o.err.substr(o.err.size() > 4000 ? o.err.size() - 4000 : 0);
        EXPECT_FALSE(o.timedOut) << tail;
        // Never an abort, a sanitizer's report or a signal.
        EXPECT_EQ(o.err.find("runtime error"), std::string::npos) << tail;
        EXPECT_EQ(o.err.find("Sanitizer"), std::string::npos) << tail;
        EXPECT_EQ(o.err.find("terminate called"), std::string::npos) << tail;
        if (c.ends) {
            EXPECT_TRUE(o.ended) << tail;
            EXPECT_TRUE(WIFEXITED(o.status)) << tail;
        }
        const std::vector<std::string> lines = consoleLines(o.err);
        if (!c.console.empty()) {
            const bool said = std::any_of(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(c.console) != std::string::npos; });
            EXPECT_TRUE(said) << c.console << "\n" << tail;
        }
        if (c.gameBoxSaysConsole) {
            const size_t at = o.err.find("message box -1 \"/");
            EXPECT_NE(at, std::string::npos) << tail;
            if (at != std::string::npos) {
                const std::string box = o.err.substr(at, o.err.find(" answered ", at) - at);
                EXPECT_NE(box.find(c.console), std::string::npos) << box;
            }
        } else if (!c.box.empty()) {
            // The game's boxes report their number and answer; the program's own (before any
            // window) its caption and text.
            if (c.box.rfind("message box ", 0) == 0) {
                EXPECT_NE(o.err.find(c.box), std::string::npos) << c.box << "\n" << tail;
            } else {
                EXPECT_TRUE(programBoxSays(o.err, c.box)) << c.box << "\n" << tail;
            }
        }
        if (c.consoleLines > 0) {
            EXPECT_LE(int(lines.size()), c.consoleLines) << tail;
        }
        // The program never says "only one copy" when no other copy runs.
        EXPECT_EQ(o.err.find("You can run only one VEXA application"), std::string::npos) << tail;
        if (c.until.rfind("flying", 0) == 0) {
            EXPECT_NE(o.out.find(c.until), std::string::npos) << tail;
        }
        for (const auto& [file, bytes] : o.before) {
            if (file == "sim.ibx" && !c.settingsUntouched) continue;
            const auto now = o.after.find(file);
            EXPECT_TRUE(now != o.after.end() && now->second == bytes) << file << " changed";
        }
        for (const auto& [beside, of] : c.keptBeside) {
            ASSERT_TRUE(o.before.count(of)) << of;
            EXPECT_EQ(o.kept.at(beside), o.before.at(of)) << beside;
        }
    }
}

// The application frame: command line, start-up and shut-down, the session, message boxes,
// commands and pause, notifications, the drawing helpers, the bitmap button and screenshots.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CockpitRender/RenderBridge.h"
#include "CockpitRender/SimWindow.h"
#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/AppRecordServices.h"
#include "app/BitmapButton.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/ChatEditLine.h"
#include "kernel/PlayerNotice.h"
#include "app/LaunchOptions.h"
#include "app/MessageBoxQueue.h"
#include "app/SimSession.h"
#include "app/SurfaceHelpers.h"
#include "kernel/SimSettings.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/video/filechooser.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "shell/ScreenDemoExit.h"
#include "shell/ShellWnd.h"

namespace ui = plat::ui;

namespace {

// A program folder of its own: sim.ibx, a three-line msgs.trx, the lock file in it too.
class ProgramFolder {
public:
    // Order matters here: the files are on disk before the program path points at them, and the
    // settings cache and SimSettings are dropped last, so that the next lookup reads this folder
    // and not what an earlier test left in the process.
    explicit ProgramFolder(const std::string& sim) {
        char tmpl[] = "/tmp/vexa_app_XXXXXX";
        // mkdtemp writes the chosen name over the six X's, which is why tmpl is a writable array
        // and not a pointer to a literal.
        _root = ::mkdtemp(tmpl);
        write("sim.ibx", sim);
        write("Menu/Txt/msgs.trx", "Yes\r\nNo\r\nOK\r\n");
        ::setenv("XDG_RUNTIME_DIR", _root.c_str(), 1);
        // The override names a program file, not a folder. No file called vexa is created; sim.ibx
        // and the Menu folder lie beside that name.
        plat::sys::setProgramPathOverride(_root + "/vexa");
        plat::ini::clearCache();
        SimSettings::destroy();
    }
    // Undoes the constructor's process-wide changes. The instance lock is released while its file
    // still exists, and the folder goes last; the error code keeps remove_all from throwing out of
    // a destructor.
    ~ProgramFolder() {
        plat::sys::releaseSingleInstance();
        plat::sys::setProgramPathOverride("");
        plat::ini::clearCache();
        SimSettings::destroy();
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }
    // Creates missing parent folders and replaces a file that is already there. Binary mode keeps
    // the \r\n line ends as given. It does not touch the settings cache: a test that rewrites
    // sim.ibx after it has been read must call plat::ini::clearCache() itself.
    void write(const std::string& rel, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(_root + "/" + rel).parent_path());
        std::ofstream(_root + "/" + rel, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, with no error.
    std::string read(const std::string& rel) const {
        std::ifstream in(_root + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string& root() const { return _root; }

private:
    std::string _root;
};

// The least a start needs. MasterVolume is set to a value unlike the default of 75, and the other
// volumes are left out so that a test can see the defaults written back. AircraftDb_Path must have
// a value, since an empty one ends the start.
const char* kSim =
    "[MENU]\r\nVEXADataPath=Menu\r\nDataPath=Menu\r\nMasterVolume=29\r\n"
    "[Debug]\r\nCheckDiskSpace=0\r\nCheckMemory=0\r\n[Path]\r\nAircraftDb_Path=MotionData\r\n";

// The main window with its services and the session, as the post-create sequence leaves them,
// without the renderer.
struct Frame {
    // The member folder is built before this body runs, so the text tables and the window find
    // their files. The session is made after the window and its pointer is not kept: tests reach
    // it through theSimSession.
    Frame() : folder(kSim) {
        plat::profile::set(plat::profile::Profile::Test);
        loadTextTables();
        window = new CMainWindow;
        window->startServices();
        window->create();
        new SimSession;
        window->notificationReceiver().activate(window);
    }
    // The modal script goes first. Tests give it lambdas that refer to locals declared after the
    // Frame, and those are already destroyed when this runs, so a box raised while the window is
    // deleted must not reach them. The folder member is removed after this body, once the window
    // is gone.
    ~Frame() {
        MessageBoxQueue::setModalScript({});
        delete window;
    }
    // Calls the handler directly and not through the message queue, so what it posts can be
    // checked as soon as this returns.
    void command(int c, intptr_t payload = 0) { window->onCommand(c, payload); }
    // Counts over the whole list the session has recorded, not since the last call, so expected
    // values add up over a test.
    int posted(int id) const {
        int n = 0;
        for (int e : theSimSession->postedEvents()) n += e == id;
        return n;
    }
    ProgramFolder folder;
    CMainWindow* window;
};

}  // namespace

// The rows pin down how switches affect one another. Of host and join the first one given wins:
// "/jMyHost /h" joins, "/H /jHost" hosts. Order also matters for /f: after /h it sets optionA,
// while "/f x.pms /h" takes a mission and leaves optionA off. A space decides /p: "/p Demo.rec"
// plays a recording, "/pAbc" stores the text "Abc". Letters match in either case, a mission name
// may hold spaces, and quotes around it are dropped.
TEST(CommandLine, SwitchesAndLaunchCodes) {
    struct Case {
        const char* line;
        int code;
        bool host, join, optionA, optionB;
        const char* mission;
        const char* join_address;
        const char* pText;
    } cases[] = {
        {"/H /jHost", kLaunchMultiplayer, true, false, false, false, "", "", ""},
        {"/jMyHost", kLaunchMultiplayer, false, true, false, false, "", "MyHost", ""},
        {"/jMyHost /h", kLaunchMultiplayer, false, true, false, false, "", "MyHost", ""},
        {"/m My Mission.pms", kLaunchPlain, false, false, false, false, "My Mission.pms", "", ""},
        {"/f x.pms /h", kLaunchMultiplayer, true, false, false, false, "x.pms", "", ""},
        {"/h /f", kLaunchMultiplayer, true, false, true, false, "", "", ""},
        {"/e", kLaunchPlain, false, false, true, true, "", "", ""},
        {"/p Demo.rec", kLaunchPlayback, false, false, false, false, "Demo.rec", "", ""},
        {"/pAbc", kLaunchPlain, false, false, false, false, "", "", "Abc"},
        {"/F \"Single1.pms\"", kLaunchFly, false, false, false, false, "Single1.pms", "", ""},
        {"/f", kLaunchFly, false, false, false, false, "", "", ""},
        {"/fn /t", kLaunchFlyNow, false, false, false, false, "", "", ""},
        {"/t", kLaunchTraining, false, false, false, false, "", "", ""},
        {"", kLaunchPlain, false, false, false, false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Fresh for each row, so a switch left set by one line cannot make the next row pass.
        LaunchOptions o;
        std::string mission;
        EXPECT_EQ(parseLaunchCommandLine(c.line, o, mission), c.code);
        EXPECT_EQ(o.host, c.host);
        EXPECT_EQ(o.join, c.join);
        EXPECT_EQ(o.optionA, c.optionA);
        EXPECT_EQ(o.optionB, c.optionB);
        EXPECT_EQ(mission, c.mission);
        EXPECT_EQ(o.joinAddress, c.join_address);
        EXPECT_EQ(o.pText, c.pText);
        // Expected for all rows, the empty command line included.
        EXPECT_TRUE(o.xFlag);
    }
}

TEST(StartUp, TextTablesVolumesAndExit) {
    plat::profile::set(plat::profile::Profile::Test);
    ProgramFolder folder(kSim);
    // Replaces the three-line table. An entry takes at most 299 characters, so the line of 310
    // fills entry 2 with 299 and entry 3 with the other 11, and "last", the fourth line of the
    // file, lands in entry 4. It has no line end, which must not cost it a character.
    folder.write("Menu/Txt/msgs.trx", "Yes\r\nNo\r\n" + std::string(310, 'x') + "\r\nlast");
    {
        CSimApp app;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(messageText(0), "Yes");
        EXPECT_EQ(messageText(1), "No");
        // An over-long line goes on in the next entry; the last line keeps its characters.
        EXPECT_EQ(messageText(2), std::string(299, 'x'));
        EXPECT_EQ(messageText(3), std::string(11, 'x'));
        EXPECT_EQ(messageText(4), "last");
        for (int i = 5; i < kMessageCount; ++i) EXPECT_EQ(messageText(i), "") << i;
        EXPECT_EQ(messageText(83), "");
        ASSERT_NE(theMainWindow, nullptr);
        // Compared exactly, so the conversion has to give the float nearest to 0.29, as 29 /
        // 100.0f does.
        EXPECT_EQ(appVolumes().master, 0.29f);
        // This writes the volumes back to sim.ibx, so it has to come before the file is read
        // below.
        app.ExitInstance();
    }
    const std::string sim = folder.read("sim.ibx");
    EXPECT_NE(sim.find("MasterVolume=29"), std::string::npos);
    // The folder's sim.ibx named neither this key nor the next, so both lines can come only from
    // the defaults saved at exit.
    EXPECT_NE(sim.find("BackgroundVolume=75"), std::string::npos);
    EXPECT_NE(sim.find("MenuSfxVolume=75"), std::string::npos);
}

TEST(StartUp, SecondCopyAndMissingAircraftPathEndBeforeTheWindow) {
    plat::profile::set(plat::profile::Profile::Test);
    std::vector<std::string> boxes;
    // Stands in for the player: it records the text and answers 1 at once. It refers to the local
    // vector, so it has to be taken out again before the test returns.
    ui::setMessageBoxScript([&](const std::string& text, const std::string&, uint32_t) {
        boxes.push_back(text);
        return 1;
    });
    {
        ProgramFolder folder(kSim);
        // Another copy holds the lock.
        const int fd = ::open((folder.root() + "/VEXARunningMutex.lock").c_str(), O_RDWR | O_CREAT, 0600);
        // A flock lock belongs to the open file description, not to the process. This one
        // therefore shuts out the app's own open of the same file, just as a lock held by another
        // copy would.
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        CSimApp app;
        // The refusal is said on the console too: a headless start shows no box.
        testing::internal::CaptureStderr();
        // Must return false without waiting for the lock, since the descriptor is closed only
        // afterwards.
        EXPECT_FALSE(app.InitInstance());
        const std::string said = testing::internal::GetCapturedStderr();
        ::close(fd);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "You can run only one VEXA application at a time");
        EXPECT_NE(said.find("vexa: You can run only one VEXA application at a time\n"), std::string::npos) << said;
        EXPECT_EQ(theMainWindow, nullptr);
        // Volumes are written back only once they were read.
        app.ExitInstance();
        EXPECT_EQ(folder.read("sim.ibx").find("BackgroundVolume"), std::string::npos);
    }
    {
        // The aircraft path key is present but empty. The disk and memory checks are switched off
        // and this new folder has its own lock file, so neither of those can be what ends the
        // start.
        ProgramFolder folder(
            "[Debug]\r\nCheckDiskSpace=0\r\nCheckMemory=0\r\n[Path]\r\nAircraftDb_Path=\r\n");
        CSimApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(theMainWindow, nullptr);
    }
    ui::setMessageBoxScript({});
}

TEST(StartUp, TooLittleFreeDiskSpaceEndsBeforeTheWindow) {
    plat::profile::set(plat::profile::Profile::Test);
    std::vector<std::string> boxes;
    ui::setMessageBoxScript([&](const std::string& text, const std::string& caption, uint32_t) {
        boxes.push_back(caption + ": " + text);
        return 1;
    });
    // The check works in whole megabytes and the limit itself passes. By default 102399 KB / 1024
    // = 99, below 100, is refused, while 102400 KB gives exactly 100 and starts. A limit of 500
    // refuses 499 MB, and a limit of 0 turns the check off, so even 0 KB free will do.
    const struct {
        const char* setting;  // the [Debug] line, none for the default of 100 MB
        int32_t freeKB;
        bool starts;
    } cases[] = {
        {"", 100 * 1024 - 1, false},  // 99.999 MB counts as 99
        {"", 100 * 1024, true},
        {"", -1, true},  // unknown free space passes
        {"CheckDiskSpace=0\r\n", 0, true},
        {"CheckDiskSpace=500\r\n", 499 * 1024, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + std::to_string(c.freeKB));
        boxes.clear();
        // The setting brings its own line end, so an empty one leaves no blank line, and it falls
        // under [Debug], where the check looks for it.
        ProgramFolder folder(std::string("[MENU]\r\nVEXADataPath=Menu\r\nDataPath=Menu\r\n[Debug]\r\n") + c.setting +
                             "CheckMemory=0\r\n[Path]\r\nAircraftDb_Path=MotionData\r\n");
        // Passed by address; c refers into the cases array, so the value stays valid until the
        // override is reset at the end of the round.
        plat::sys::setFreeDiskKBOverride(&c.freeKB);
        CSimApp app;
        EXPECT_EQ(app.InitInstance(), c.starts);
        // The last row is refused right after one that started, so this also needs the previous
        // round's window to be gone from the global pointer.
        EXPECT_EQ(theMainWindow != nullptr, c.starts);
        if (c.starts) EXPECT_TRUE(boxes.empty());
        else EXPECT_EQ(boxes, std::vector<std::string>{"VEXA: Not enough hard disk space to run VEXA"});
        // Called after a refused start as well, which has to be harmless.
        app.ExitInstance();
        plat::sys::setFreeDiskKBOverride(nullptr);
    }
    ui::setMessageBoxScript({});
}

TEST(Session, StartsOnceStopsOnceInOrder) {
    Frame f;
    // Frame leaves the session started, so a further start is refused.
    EXPECT_FALSE(theSimSession->start());
    ASSERT_TRUE(theSimSession->stop());
    // Read through the class and copied before the second stop, so the comparison is about the
    // first one.
    const std::vector<std::string> order(SimSession::lastStopOrder().begin(), SimSession::lastStopOrder().end());
    const std::vector<std::string> expected = {"SimGameEventHandler", "RingBufferTracker", "ModelRegistry",
                                               "SpeechManager",       "SearchCube",        "NetSessionThread",
                                               "MultiplayerGameManager", "NetMessageRouter", "RealTimeClock",
                                               "CameraManager"};
    EXPECT_EQ(order, expected);
    // Taken after the first stop, because what that one posts is not in question: the second must
    // add nothing.
    const size_t posted = theSimSession->postedEvents().size();
    EXPECT_FALSE(theSimSession->stop());
    EXPECT_EQ(theSimSession->postedEvents().size(), posted);
}

TEST(MessageBoxes, QueueContextAndEscape) {
    Frame f;
    MessageBoxQueue& q = theMessageBoxQueue();
    // With no box up, show takes the box and returns 0. The two that follow find it there, return
    // -1 and wait in the queue.
    EXPECT_EQ(q.show(false, 7, nullptr, 0, kBoxYesNo), 0);
    EXPECT_EQ(q.show(false, 9, nullptr, 0, kBoxOk), -1);
    EXPECT_EQ(q.show(false, 76, nullptr, 4, kBoxOk), -1);
    // A screen switch drops the queued box of mask 4; the other waits its turn.
    q.updateContext(true);
    // The one left is box 9. Box 7 is open by now and does not count as queued.
    EXPECT_EQ(q.queuedCount(), 1);
    ASSERT_TRUE(q.isOpen());
    EXPECT_STREQ(q.current()->className(), "CVexaMenuMsgBoxDlg");
    EXPECT_EQ(q.current()->escapeAnswer(), kAnswerNo);
    // 0x1B is the Escape key. It answers box 7, and in the same call the queue moves on and opens
    // box 9.
    q.current()->onKey(0x1B);
    ASSERT_TRUE(q.isOpen());
    EXPECT_EQ(q.current()->number(), 9);
    q.close(1);
    EXPECT_FALSE(q.isOpen());
    // In flight the box is drawn into the frame, and Escape cancels.
    f.window->simWnd().open(f.window->handle());
    EXPECT_EQ(q.show(false, 7, nullptr, 0, kBoxYesNo), 0);
    ASSERT_TRUE(q.isOpen());
    EXPECT_STREQ(q.current()->className(), "CVexaRenderMsgBoxDlg");
    EXPECT_EQ(q.current()->escapeAnswer(), kAnswerCancel);
    q.close(-1);
}

// The box drawn in the frame answers a click: press and release on one button. Closing on the
// press started the next screen while the player still held the button.
TEST(MessageBoxes, TheFlightsBoxAnswersOnTheReleaseOverTheButtonPressed) {
    Frame f;
    f.window->simWnd().open(f.window->handle());
    MessageBoxQueue& q = theMessageBoxQueue();
    MessageBoxReply r;
    r.replyWindow = f.window->handle();
    r.replyMessage = 4001;
    ASSERT_EQ(q.show(false, 7, &r, 0, kBoxYesNo), 0);
    // The cast gives null for a box of the shell's kind, so the assertion below also proves that
    // an open flight window selects the drawn box.
    auto* box = dynamic_cast<CVexaRenderMsgBoxDlg*>(q.current());
    ASSERT_TRUE(box && box->window());
    // Packs the centre of a button as a mouse message carries it, y in the high 16 bits and x in
    // the low. A button from (10,20) to (74,48) gives y 34 and x 42, so 34 << 16 | 42.
    const auto middle = [&](int i) {
        const ui::Rect b = box->buttonRect(i);
        return intptr_t(((b.top + b.bottom) / 2) << 16 | ((b.left + b.right) / 2));
    };
    const ui::Handle main = static_cast<ui::Handle>(f.window->handle());
    ui::Message m;
    // All steps act on the same box. The first three must leave it open and also leave no press
    // behind, or the step after would answer wrongly: press on a button and release off it, press
    // off it and release on it, press one and release on the other. Only the last, press and
    // release on button 1, answers.
    struct Step {
        int pressOn, releaseOn;  // button index; -1 for the text above the buttons
        bool answers;
    } steps[] = {{0, -1, false}, {-1, 0, false}, {0, 1, false}, {1, 1, true}};
    for (const Step& k : steps) {
        const intptr_t textPoint = intptr_t(14 << 16 | 14);
        ui::send(box->window(), ui::WM_LBUTTONDOWN, 1, k.pressOn < 0 ? textPoint : middle(k.pressOn));
        EXPECT_TRUE(q.isOpen()) << "a press alone must not answer";
        ui::send(box->window(), ui::WM_LBUTTONUP, 0, k.releaseOn < 0 ? textPoint : middle(k.releaseOn));
        EXPECT_EQ(!q.isOpen(), k.answers) << k.pressOn << " " << k.releaseOn;
        // Once answered, the box and its window are gone, so nothing more may be sent to it.
        if (!q.isOpen()) break;
    }
    // The answer arrives as a posted message with the number given in the reply and the answer in
    // lParam. Button 1 of a yes/no box is No.
    ASSERT_TRUE(ui::peek(m, main, 4001, 4001));
    EXPECT_EQ(m.lParam, kAnswerNo);
    // A window that kept the mouse capture after the box closed would go on receiving the player's
    // clicks.
    EXPECT_EQ(ui::getCapture(), nullptr);
}

// The sample pictures give every answer of a box over the shell a button face: a missing one
// leaves the player before a question with nothing to press.
TEST(MessageBoxes, EveryButtonOfTheShellBoxHasItsSamplePicture) {
    Frame f;
    const std::string out = f.folder.root() + "/img";
    std::filesystem::create_directories(out + "/recipes");
    std::filesystem::copy_file(std::string(VEXA_SOURCE_DIR) + "/data/images/menu.img", out + "/recipes/menu.img");
    // Makes the pictures from the menu recipe with the image tool. Any exit status but 0 fails the
    // test here, before a missing picture could be blamed on the box.
    ASSERT_EQ(std::system((std::string(VEXA_IMGGEN) + " write " + out + "/recipes " + out + " >/dev/null").c_str()), 0);
    // The Menu folder already exists with the text table in it, so the copy has to merge into it
    // and may overwrite; without these options it would stop at the first file already there.
    std::filesystem::copy(out + "/Resource/Menu", f.folder.root() + "/Menu",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // appPaths() is shared by the process, so the old path is kept and put back at the end.
    const std::string dataPath = appPaths().dataPath;
    appPaths().dataPath = f.folder.root() + "/Menu";
    struct Case {
        int style;
        int buttons;
    };
    for (const Case c : {Case{kBoxOk, 1}, Case{kBoxOkCancel, 2}, Case{kBoxYesNo, 2}, Case{kBoxYesNoCancel, 3},
                         Case{kBoxDebriefFly, 2}, Case{kBoxDebriefFlyExit, 3}, Case{kBoxFlyExit, 2}}) {
        SCOPED_TRACE(c.style);
        MessageBoxQueue& q = theMessageBoxQueue();
        ASSERT_EQ(q.show(false, 14, nullptr, 0, c.style), 0);
        ASSERT_STREQ(q.current()->className(), "CVexaMenuMsgBoxDlg");
        ui::Handle box = static_cast<ui::Handle>(q.current()->window());
        ASSERT_NE(box, nullptr);
        // Faces are recognised by size: 64 by 28 is a loaded picture. A BitmapButton without its
        // pictures measures 50 by 50, as the test of that class shows, and would not be counted.
        int faces = 0;
        for (ui::Handle child : ui::getChildren(box)) {
            const ui::Rect r = ui::getWindowRect(child);
            faces += r.width() == 64 && r.height() == 28;
        }
        EXPECT_EQ(faces, c.buttons);
        // Leaves the queue empty, so that the next style's show returns 0 and opens at once.
        q.close(1);
    }
    appPaths().dataPath = dataPath;
}

// A player notice (a crash, a missing terrain) stands once, in the in-flight band: the
// cockpit's message lines are drawn in the same place.
TEST(MessageBoxes, APlayerNoticeIsNotAlsoAMessageLine) {
    Frame f;
    MessageLines lines;
    MessageLines* before = theMessageLines;
    // The global is pointed at a local object so that its lines can be read, and put back before
    // that object goes out of scope.
    theMessageLines = &lines;
    playerNotice("your aircraft Austin1 crashed at 34 s");
    for (int i = 0; i < MessageLines::kLineCount; ++i) EXPECT_EQ(lines.line(i).find("crashed"), std::string::npos) << i;
    theMessageLines = before;
}

TEST(MessageBoxes, ModalBoxPausesOnlyARunningSimulation) {
    Frame f;
    // Answers as the Enter key would, which for a yes/no box is Yes.
    MessageBoxQueue::setModalScript([](const CVexaMsgBoxDlg& b) { return b.enterAnswer(); });
    EXPECT_EQ(theMessageBoxQueue().show(true, 79, nullptr, 0, kBoxYesNo), kAnswerYes);
    // 128 is the event posted when the game pauses and 129 when it resumes. With the simulation
    // not yet running, a modal box posts neither.
    EXPECT_EQ(f.posted(128), 0);
    EXPECT_EQ(f.posted(129), 0);
    // From here on the simulation runs, so the same box must post exactly one pause and one
    // resume.
    theSimGameEventHandler->run();
    EXPECT_EQ(theMessageBoxQueue().show(true, 79, nullptr, 0, kBoxYesNo), kAnswerYes);
    EXPECT_EQ(f.posted(128), 1);
    EXPECT_EQ(f.posted(129), 1);
    // A reply window gets the answer posted and the caller 0.
    MessageBoxReply r;
    r.replyWindow = f.window->handle();
    r.replyMessage = 4000;
    EXPECT_EQ(theMessageBoxQueue().show(true, 7, &r, 0, kBoxYesNo), 0);
    ui::Message m;
    ASSERT_TRUE(ui::peek(m, static_cast<ui::Handle>(f.window->handle()), 4000, 4000));
    EXPECT_EQ(m.lParam, kAnswerYes);
}

TEST(Shell, EscapeOnTheDemoScreenAsksBeforeLeaving) {
    Frame f;
    ShellWnd& shell = f.window->shellWnd();
    ASSERT_TRUE(shell.create(30, static_cast<ui::Handle>(f.window->handle()), nullptr));
    // Whatever creating the shell queued is handled first, so that screen 30 is in place and what
    // is found later comes from the command.
    ui::Message queued;
    while (ui::peek(queued, shell.window())) ui::dispatch(queued);
    ASSERT_EQ(shell.getCurrentScreenId(), 30);
    std::vector<int> asked;
    // The script reads this by reference, so changing it below changes the next answer without
    // setting a new script.
    int answer = kAnswerNo;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& b) {
        asked.push_back(b.number());
        return answer;
    });
    ui::Handle main = static_cast<ui::Handle>(f.window->handle());
    ui::Message m;
    // A key pressed before the box comes up. The command has to clear it from the main window's
    // queue.
    ui::post(main, ui::WM_KEYDOWN, 'A', 0);
    f.command(133);
    EXPECT_EQ(asked, std::vector<int>{77});
    EXPECT_EQ(shell.getCurrentScreenId(), 30);
    EXPECT_FALSE(ui::peek(m, main, ui::WM_KEYDOWN, ui::WM_KEYDOWN));  // would have answered the box
    // 1374 is the message that ends the program. Answering No must not post it.
    EXPECT_FALSE(ui::peek(m, main, 1374, 1374));
    answer = kAnswerYes;
    f.command(133);
    // The switch comes through the shell's queue; the demo's last screen ends the program.
    ui::Handle shellWindow = shell.window();
    while (ui::peek(m, shellWindow, ShellWnd::kSwitchMessage, ShellWnd::kSwitchMessage)) ui::dispatch(m);
    EXPECT_EQ(shell.getCurrentScreenId(), ShellWnd::kLeaveScreen);
    // The exit screen shows its two pictures; the second click ends the program.
    EXPECT_FALSE(ui::peek(m, main, 1374, 1374));
    auto* exitScreen = dynamic_cast<ScreenDemoExit*>(shell.currentScreen());
    ASSERT_NE(exitScreen, nullptr);
    ASSERT_NE(exitScreen->exitWnd().window(), nullptr);
    for (int click = 0; click < 2; ++click) ui::send(exitScreen->exitWnd().window(), ui::WM_LBUTTONDOWN, 1, 0);
    EXPECT_TRUE(ui::peek(m, main, 1374, 1374));
}

TEST(Shell, TheEndOfMissionBoxLeadsToTheDebriefTheMissionsOrTheExit) {
    // Answer and the screen it leads to. The shell starts on screen 8, so the Fly row shows that
    // the player is on that screen afterwards, not that a switch took place.
    struct Case {
        int answer, screen;
    } cases[] = {{kAnswerDebrief, 22}, {kAnswerFly, 8}, {kAnswerExit, ShellWnd::kLeaveScreen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Frame f;
        ShellWnd& shell = f.window->shellWnd();
        ASSERT_TRUE(shell.create(8, static_cast<ui::Handle>(f.window->handle()), nullptr));
        ui::Message m;
        while (ui::peek(m, shell.window())) ui::dispatch(m);
        ASSERT_EQ(shell.getCurrentScreenId(), 8);
        // Called as if the box's reply had arrived, with the answer as the last argument. The
        // switch itself goes through the shell's queue, which is why that is emptied once more
        // before the screen is checked.
        f.window->onEndReply(CMainWindow::kEndGameReply0, 0, c.answer);
        while (ui::peek(m, shell.window())) ui::dispatch(m);
        EXPECT_EQ(shell.getCurrentScreenId(), c.screen);
    }
}

// The end of a flight asks once, however many times it is asked for while the box is up (a
// crash and the verdict's delayed notice both ask).
TEST(Shell, TheEndOfMissionIsAskedOnce) {
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        Frame f;
        std::vector<int> asked;
        MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& b) {
            asked.push_back(b.number());
            // Asks again from inside the first box, while that one is still up. The size test
            // limits this to one nested call, so a second box that did come up would be recorded
            // and fail the comparison, not recurse without end.
            if (asked.size() == 1) f.window->askEndGame(flag);
            return kAnswerNo;
        });
        f.window->askEndGame(flag);
        EXPECT_EQ(asked, std::vector<int>{flag == 1 ? 78 : 14});
        // The second request must be dropped, not queued, or the question would return after the
        // first answer.
        EXPECT_EQ(theMessageBoxQueue().queuedCount(), 0);
        EXPECT_FALSE(theMessageBoxQueue().isOpen());
    }
}

// In a session the player's end of the flight is asked once however often the key comes (a held
// key repeats), and Yes leads to his debrief: the host ends the game and stays in the session,
// a client leaves it.
TEST(Shell, TheSessionsEndOfFlightIsAskedOnceAndLeadsToTheDebrief) {
    // The host is asked with box 76 and a client with box 11; both then go to screen 22.
    struct Case {
        bool host;
        int box;
        bool inSessionAfter;
    } cases[] = {{true, 76, true}, {false, 11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        Frame f;
        ShellWnd& shell = f.window->shellWnd();
        ASSERT_TRUE(shell.create(13, static_cast<ui::Handle>(f.window->handle()), nullptr));
        ui::Message m;
        while (ui::peek(m, shell.window())) ui::dispatch(m);
        theMultiplayerGameManager->setInSession(true);
        theMultiplayerGameManager->setHost(c.host);
        theMultiplayerGameManager->setGameActive(true);
        theSimGameEventHandler->run();
        // The first command opens the box; the two after it must neither replace it nor queue
        // another.
        for (int key = 0; key < 3; ++key) f.command(149);
        MessageBoxQueue& q = theMessageBoxQueue();
        ASSERT_TRUE(q.isOpen());
        EXPECT_EQ(q.current()->number(), c.box);
        EXPECT_EQ(q.queuedCount(), 0);
        // Closing posts the answer to the main window, whose handler in turn sends the shell to
        // another screen. Both queues are therefore worked off until neither has anything left for
        // this test.
        q.close(kAnswerYes);
        const ui::Handle main = static_cast<ui::Handle>(f.window->handle());
        // The answer reaches the main window; the post-create sequence is not this test's.
        while (ui::peek(m, main, CMainWindow::kEndReply, CMainWindow::kEndReply) || ui::peek(m, shell.window())) ui::dispatch(m);
        EXPECT_FALSE(q.isOpen());
        // Host and client alike post the end event 127 once, although the command came three
        // times.
        EXPECT_EQ(f.posted(127), 1);
        EXPECT_EQ(shell.getCurrentScreenId(), 22);
        EXPECT_EQ(isMultiplayer(), c.inSessionAfter);
        // Ends the session for the host as well, so that neither tearing down the Frame nor the
        // next case runs inside it.
        theMultiplayerGameManager->setInSession(false);
    }
}

// Leaving the session leaves it on the host too: it once only ended the game, so the host stayed
// in the session and every later screen change asked the question again.
TEST(Shell, LeavingTheSessionLeavesItAsHostAndAsClient) {
    for (bool host : {true, false}) {
        SCOPED_TRACE(host);
        Frame f;
        theMultiplayerGameManager->setInSession(true);
        theMultiplayerGameManager->setHost(host);
        // Confirms that the setters alone put the game in a session, so the result after quitting
        // is due to quitting.
        ASSERT_TRUE(isMultiplayer());
        quitMultiplayerGame();
        EXPECT_FALSE(isMultiplayer());
        EXPECT_FALSE(isMultiplayerHost());
    }
}

TEST(Commands, PauseRulesAndGameEvents) {
    Frame f;
    // Pausing a stopped simulation posts nothing either way.
    f.command(147);
    EXPECT_TRUE(isGamePaused());
    f.command(147);
    EXPECT_FALSE(isGamePaused());
    EXPECT_EQ(f.posted(128) + f.posted(129), 0);
    // Minimising a game the player paused keeps it paused.
    theSimGameEventHandler->run();
    // Command 147 is a toggle: this one pauses, and the one after restoring the window resumes.
    f.command(147);
    EXPECT_EQ(f.posted(128), 1);
    f.window->onActivate(true);
    f.window->onActivate(false);
    EXPECT_TRUE(isGamePaused());
    f.command(147);
    // Still 1 after the minimise and restore in between, so restoring the window posted no resume
    // behind the player's back.
    EXPECT_EQ(f.posted(129), 1);
    // Minimising pauses, restoring resumes.
    f.window->onActivate(true);
    EXPECT_TRUE(isGamePaused());
    f.window->onActivate(false);
    EXPECT_FALSE(isGamePaused());
    // With a box open, or in a multiplayer game, 147 does nothing.
    theMessageBoxQueue().show(false, 7, nullptr, 0, kBoxYesNo);
    f.command(147);
    EXPECT_FALSE(isGamePaused());
    theMessageBoxQueue().close(-1);
    // The session rule covers minimising too, since one player's window must not halt the game for
    // the others.
    theMultiplayerGameManager->setInSession(true);
    f.command(147);
    f.window->onActivate(true);
    EXPECT_FALSE(isGamePaused());
    theMultiplayerGameManager->setInSession(false);
    // Other numbers become game events only as game events' numbers, with signed halves.
    const size_t before = theSimSession->postedEvents().size();
    // As signed halves this payload is 6 in the low word and -1 (0xFFFF) in the high one. Command
    // 33 is passed on as an event; 162 and -3 are not event numbers and add nothing, so the list
    // grows by one.
    f.command(33, intptr_t(0xFFFF0006));
    f.command(162);
    f.command(-3);
    ASSERT_EQ(theSimSession->postedEvents().size(), before + 1);
    EXPECT_EQ(theSimSession->postedEvents().back(), 33);
}

TEST(Commands, MissionEndsOnceWhenEndedAndAskedAgain) {
    Frame f;
    // Says Yes to any box, so a second question during the screen change would also be accepted;
    // even then the mission may end just once.
    MessageBoxQueue::setModalScript([](const CVexaMsgBoxDlg&) { return int(kAnswerYes); });
    f.window->shellWnd().create(0, static_cast<ui::Handle>(f.window->handle()), nullptr);
    theSimGameEventHandler->run();
    f.command(144);
    EXPECT_EQ(f.posted(127), 1);
}

TEST(Notifications, AnswersAndVersionCheck) {
    Frame f;
    ShellNotifier& n = SimGlobals::instance().shellNotifier();
    for (int code = 0; code < 30; ++code) {
        // Of the codes left after this, 29 is the one answered with true.
        if (code == 0 || code == 1 || code == 2 || code == 26 || code == 28) continue;  // ask or end
        EXPECT_EQ(n.notify(code, nullptr), code == 29) << code;
    }
    // Code 28: box 71, then the window ends; with CheckVersion=0 nothing happens.
    f.folder.write("sim.ibx", std::string(kSim) + "[Debug]\r\nCheckVersion=0\r\n");
    // The file was changed behind the settings cache, so without this the old content would still
    // be used.
    plat::ini::clearCache();
    EXPECT_FALSE(n.notify(28, nullptr));
    EXPECT_FALSE(theMessageBoxQueue().isOpen());
    ui::Message m;
    EXPECT_FALSE(ui::peek(m, static_cast<ui::Handle>(f.window->handle()), 1374, 1374));
    // Without a CheckVersion key the check is on, so the same code now ends the program.
    f.folder.write("sim.ibx", kSim);
    plat::ini::clearCache();
    EXPECT_FALSE(n.notify(28, nullptr));
    EXPECT_TRUE(ui::peek(m, static_cast<ui::Handle>(f.window->handle()), 1374, 1374));
}

TEST(Drawing, ScaledFontAndInclusiveRectangles) {
    EXPECT_EQ(scaledFontHeight(12, 117), -14);
    EXPECT_EQ(scaledFontHeight(11, 112), -12);
    // The right and bottom edges belong to the rectangle: x = 10 is inside 0 to 10 and x = 11 is
    // not. A half-open test would leave out the first point.
    EXPECT_TRUE(pointInRect(10, 20, 0, 0, 10, 20));
    EXPECT_FALSE(pointInRect(11, 20, 0, 0, 10, 20));
    // The bundled face draws: the font's letters cover pixels of the text colour.
    auto font = createScaledFont(20, 700, false, "Arial");
    EXPECT_LT(font->requestedHeight(), 0);
    auto dc = plat::gfx2d::createMemoryDC(200, 60);
    dc->selectFont(font);
    dc->setTextColour(plat::gfx2d::rgb(255, 255, 255));
    dc->setBkMode(plat::gfx2d::TRANSPARENT);
    ui::Rect r{0, 0, 200, 60};
    dc->drawText("VEXA", r, plat::gfx2d::DT_CENTER | plat::gfx2d::DT_SINGLELINE | plat::gfx2d::DT_VCENTER);
    // Counts pure white pixels; softened edges do not match. 50 out of 200 * 60 = 12000 is a low
    // bar that proves glyphs were drawn without depending on their exact shape.
    int lit = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) lit += dc->getPixel(x, y) == 0xFFFFFF;
    EXPECT_GT(lit, 50);
}

TEST(BitmapButton, PressReleaseAndDragOut) {
    plat::profile::set(plat::profile::Profile::Test);
    std::vector<int> codes;
    ui::CreateParams p;
    p.rect = ui::Rect{0, 0, 200, 200};
    p.style = ui::WS_VISIBLE;
    // The high half of wParam is the notification code. The codes are recorded in the order the
    // button sends them.
    p.proc = [&](ui::Handle, uint32_t msg, uintptr_t wp, intptr_t) -> intptr_t {
        if (msg == ui::WM_COMMAND) codes.push_back(int(wp >> 16));
        return 0;
    };
    ui::Handle parent = ui::createWindow(p);
    BitmapButton b;
    // The pictures do not exist, yet creation succeeds and the button takes a size of 50 by 50,
    // which the coordinates below rely on.
    ASSERT_TRUE(b.create(parent, 10, 10, "/nonexistent/button"));
    int w = 0, h = 0;
    b.getSize(w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 50);
    auto at = [](int x, int y) { return intptr_t((y << 16) | x); };
    ui::Handle bh = static_cast<ui::Handle>(b.hwnd());
    ui::send(bh, ui::WM_LBUTTONDOWN, 0, at(5, 5));
    ui::send(bh, ui::WM_LBUTTONUP, 0, at(50, 50));  // the edge counts as inside
    // 0x11 and 0x12 come for a press and its end wherever that is; 0x13 is the click itself, sent
    // when the release lies inside. Released at (80,5), outside the 50 wide button, the second
    // round lacks it.
    EXPECT_EQ(codes, (std::vector<int>{0x11, 0x12, 0x13}));
    codes.clear();
    ui::send(bh, ui::WM_LBUTTONDOWN, 0, at(5, 5));
    ui::send(bh, ui::WM_MOUSEMOVE, 0, at(80, 5));
    ui::send(bh, ui::WM_LBUTTONUP, 0, at(80, 5));
    EXPECT_EQ(codes, (std::vector<int>{0x11, 0x12}));
    ui::destroyWindow(parent);
}

TEST(Screenshot, NoDeviceNoFile) {
    ProgramFolder folder(kSim);
    // The working folder is the test's own, so a screenshot written by mistake would show up there
    // under the first number.
    plat::sys::setWorkingDir(folder.root());
    EXPECT_FALSE(SimGlobals::instance().renderBridge().saveScreenshot());
    EXPECT_FALSE(std::filesystem::exists(folder.root() + "/VEXAScreen000.bmp"));
}

// The pilot photo's import asks the file chooser for a bitmap in the working folder (no folder of
// its own, the file must exist) and keeps the chosen file by its full path; a cancel chooses none.
TEST(Records, ThePhotoImportChoosesABitmapAndKeepsItsFullPath) {
    std::error_code ec;
    // With an error code, a working folder that no longer exists gives an empty path instead of an
    // exception, and the restore at the end is then skipped.
    const std::filesystem::path before = std::filesystem::current_path(ec);
    char folder[] = "/tmp/vexa_photo_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::filesystem::current_path(folder);
    { std::ofstream("me.bmp") << "BM"; }
    std::vector<ui::FileChooserParams> asked;
    int answer = ui::IDOK;
    // Fills in a bare name whichever way it answers, so the caller has to make the path full on OK
    // and discard the name on cancel.
    ui::setFileChooserScript([&](const ui::FileChooserParams& p, std::string& name) {
        asked.push_back(p);
        name = "me.bmp";
        return answer;
    });
    AppRecordServices services;
    // Starts with old content to show that the result replaces it.
    std::string path = "stale";
    EXPECT_TRUE(services.chooseFileToOpen("Bmp Files (*.bmp)|*.bmp||", "bmp", path));
    // Compared with the current folder as the system reports it and not with the template's name,
    // since /tmp may be a symbolic link.
    EXPECT_EQ(path, (std::filesystem::current_path() / "me.bmp").string());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, "Bmp Files (*.bmp)|*.bmp||");
    EXPECT_EQ(asked[0].defaultExtension, "bmp");
    EXPECT_TRUE(asked[0].folder.empty());
    EXPECT_FALSE(asked[0].save);
    EXPECT_NE(asked[0].flags & ui::OFN_FILEMUSTEXIST, 0u);
    answer = ui::IDCANCEL;
    EXPECT_FALSE(services.chooseFileToOpen("Bmp Files (*.bmp)|*.bmp||", "bmp", path));
    EXPECT_TRUE(path.empty());
    ui::setFileChooserScript(nullptr);
    // Leaves the temporary folder before it is removed, so that later tests do not run in a folder
    // that is gone.
    if (!before.empty()) std::filesystem::current_path(before, ec);
    std::filesystem::remove_all(folder, ec);
}

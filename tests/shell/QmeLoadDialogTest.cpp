// The skinned file load dialog over a folders INI and a scratch folder tree, on the null host.
#include "ShellTestSupport.h"
#include "ui/SkinNotify.h"
#include "ui/dlgLoad.h"

using namespace shelltest;

namespace {

// Each test gets the folder Missions/Qme with one mission and one foreign file, plus a folders INI
// that it may rewrite before opening the dialog. Message boxes are answered by a script, which
// records their text in prompts.
class LoadDialogTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        static bool generated = false;
        if (!generated) {
            const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/dlgLoad.ui Menu >/dev/null";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
            generated = true;
        }
        plat::fs::makeDirs("Missions/Qme/sf2");
        // The search returns bare names, so the folder is put in front again. Files left by an
        // earlier test would otherwise turn up in the expected lists.
        for (const std::string& f : plat::fs::findFiles("Missions/Qme/*"))
            plat::fs::deleteFile("Missions/Qme/" + f);
        // With no subfolders and the extension pms, the list should show mission1 alone; notes.txt
        // is there to be filtered out.
        writeFolders("[QMEMissions]\nroot=Qme\n[Qme]\nsfNum=0\nextention=pms\n");
        writeText("Missions/Qme/mission1.pms", "x");
        writeText("Missions/Qme/notes.txt", "x");
        prompts.clear();
        // The script captures this fixture and reads boxAnswer at each prompt, so a test can
        // change the answer between two key presses. TearDown has to remove the script before the
        // fixture goes.
        ui::setMessageBoxScript([this](const std::string& text, const std::string&, uint32_t) {
            prompts.push_back(text);
            return boxAnswer;
        });
    }
    void TearDown() override {
        // The dialog goes first, while the message box script and the base fixture it was opened
        // on are still in place.
        dialog.reset();
        ui::setMessageBoxScript({});
        ShellFixture::TearDown();
    }
    // The cache is dropped after the write so that the next dialog reads the new text. A dialog
    // that is already open is not rebuilt here.
    void writeFolders(const std::string& text) {
        writeText("Menu/Dat/QMEfolders.ini", text);
        clearLayoutCache();
    }
    // The returned reference is good until the next openDialog or dialog.reset, since the fixture
    // owns the dialog.
    dlgLoad& openDialog() {
        dialog = std::make_unique<dlgLoad>(nullptr, "QMEMissions", "Menu\\Dat\\QMEfolders.ini", "Missions", "Menu");
        EXPECT_TRUE(dialog->create());
        drain();
        return *dialog;
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (int i = 0; i < dialog->entryCount(); ++i) out.push_back(dialog->entryText(i));
        return out;
    }
    // Setting the row by itself does not stand for a pick; the notification is what lets the
    // dialog update the name edit and the Load button.
    void select(int row) {
        dialog->fileList().setCurSel(row);
        dialog->onList(skin::kSelectionChanged);
    }
    // Goes through the message queue instead of calling a handler, so the tests cover how the
    // dialog tells key down, character and key up apart.
    void key(uint32_t msg, uintptr_t code) {
        ui::setFocus(dialog->fileList().window());
        ui::post(dialog->fileList().window(), msg, code, 0);
        drain();
    }

    std::unique_ptr<dlgLoad> dialog;
    std::vector<std::string> prompts;
    int boxAnswer = ui::IDOK;
};

TEST_F(LoadDialogTest, OpensOnTheTopFolderAndLoadsTheChosenFile) {
    dlgLoad& d = openDialog();
    EXPECT_EQ(d.currentFolder(), "Qme");
    EXPECT_EQ(d.currentPath(), "Missions\\Qme");
    EXPECT_EQ(ui::getWindowText(d.folderNameEdit().window()), "Qme");
    EXPECT_EQ(entries(), std::vector<std::string>{"mission1"});
    EXPECT_TRUE(d.loadButton().isDisabled());
    EXPECT_TRUE(d.folderUpButton().isDisabled());

    // Loading with no name asks for one and keeps the dialog open.
    d.onButton(dlgLoad::kLoad, skin::kClicked);
    // The click is handed straight to the handler, which gets past the disabled button and reaches
    // the check for an empty name.
    EXPECT_EQ(prompts, std::vector<std::string>{"You have to specify the name!"});
    EXPECT_EQ(d.result(), 0);

    select(0);
    EXPECT_EQ(d.fileNameEdit().text(), "mission1");
    EXPECT_FALSE(d.loadButton().isDisabled());
    d.onButton(dlgLoad::kLoad, skin::kClicked);
    EXPECT_EQ(d.result(), ui::IDOK);
    // The path is put together from the base directory, the folder, the listed name and the
    // extension, which the list itself leaves out.
    EXPECT_EQ(d.getPath(), "Missions\\Qme\\mission1.pms");
    EXPECT_TRUE(plat::fs::exists(d.getPath()));
}

TEST_F(LoadDialogTest, SubfoldersComeFirstOpenOnDoubleClickAndFolderUpReturns) {
    // sf1 has no section of its own and is still listed, because the rows come from the parent's
    // sfNum and sf entries.
    writeFolders("[QMEMissions]\nroot=Qme\n[Qme]\nsfNum=2\nsf1=sf1\nsf2=sf2\nextention=pms\n"
                 "[sf2]\nextention=pms\nparent=Qme\n");
    writeText("Missions/Qme/sf2/deep.pms", "x");
    dlgLoad& d = openDialog();
    EXPECT_EQ(entries(), (std::vector<std::string>{"sf1", "sf2", "mission1"}));
    // A folder entry is no file name.
    select(1);
    EXPECT_EQ(d.fileNameEdit().text(), "");
    EXPECT_TRUE(d.loadButton().isDisabled());

    ui::setFocus(d.fileList().window());
    d.onList(skin::kDoubleClicked);
    EXPECT_EQ(d.currentFolder(), "sf2");
    EXPECT_EQ(d.currentPath(), "Missions\\Qme\\sf2");
    EXPECT_EQ(entries(), std::vector<std::string>{"deep"});
    EXPECT_FALSE(d.folderUpButton().isDisabled());

    // Going up drops the last path component and lists the parent again. At the top folder the
    // button is disabled once more.
    d.onButton(dlgLoad::kFolderUp, skin::kClicked);
    EXPECT_EQ(d.currentFolder(), "Qme");
    EXPECT_EQ(d.currentPath(), "Missions\\Qme");
    EXPECT_EQ(entries(), (std::vector<std::string>{"sf1", "sf2", "mission1"}));
    EXPECT_TRUE(d.folderUpButton().isDisabled());
}

TEST_F(LoadDialogTest, DeleteAsksFirstAndOnlyTheDeleteKeyAsks) {
    writeText("Missions/Qme/mission2.pms", "x");
    dlgLoad& d = openDialog();
    select(0);
    // A typed "." has the Delete key's code but is text (and the key's release asks nothing).
    key(ui::WM_CHAR, '.');
    key(ui::WM_KEYUP, dlgLoad::kVkDelete);
    EXPECT_TRUE(prompts.empty());

    // Cancel must leave the file, the list and the selection alone; the second press below relies
    // on mission1 still being selected.
    boxAnswer = ui::IDCANCEL;
    key(ui::WM_KEYDOWN, dlgLoad::kVkDelete);
    EXPECT_EQ(prompts, std::vector<std::string>{"Are you sure you want to delete mission1?"});
    EXPECT_TRUE(plat::fs::exists("Missions/Qme/mission1.pms"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"mission1", "mission2"}));

    boxAnswer = ui::IDOK;
    key(ui::WM_KEYDOWN, dlgLoad::kVkDelete);
    EXPECT_FALSE(plat::fs::exists("Missions/Qme/mission1.pms"));
    EXPECT_EQ(entries(), std::vector<std::string>{"mission2"});
    // The deleted name must leave the edit too, or Load would still be offered for a file that is
    // gone.
    EXPECT_EQ(d.fileNameEdit().text(), "");
    EXPECT_TRUE(d.loadButton().isDisabled());
}

TEST_F(LoadDialogTest, ReturnOnAFileDoesNothingAndOnAFolderOpensItOnce) {
    // sf2 lists itself as its own subfolder, so each surplus open would succeed and show up as one
    // more sf2 in the path.
    writeFolders("[QMEMissions]\nroot=Qme\n[Qme]\nsfNum=1\nsf1=sf2\nextention=pms\n"
                 "[sf2]\nsfNum=1\nsf1=sf2\nextention=pms\nparent=Qme\n");
    dlgLoad& d = openDialog();
    select(1);
    key(ui::WM_KEYDOWN, dlgLoad::kVkReturn);
    key(ui::WM_CHAR, dlgLoad::kVkReturn);
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(d.currentFolder(), "Qme");

    // Down, character and up of one press: one folder deeper, not three.
    select(0);
    key(ui::WM_KEYDOWN, dlgLoad::kVkReturn);
    key(ui::WM_CHAR, dlgLoad::kVkReturn);
    key(ui::WM_KEYUP, dlgLoad::kVkReturn);
    EXPECT_EQ(d.currentPath(), "Missions\\Qme\\sf2");
    EXPECT_EQ(d.result(), 0);
}

// What the folders INI says is bounded: names stay one component, the extension short, the
// count capped, the path within its length.
TEST_F(LoadDialogTest, FolderIniValuesThatDoNotFitAreRefused) {
    // One INI text, the entries it should list, and whether opening row 0 should succeed.
    struct Case {
        const char* ini;
        std::vector<std::string> listed;
        bool opens;
    };
    const std::string longName(120, 'a');
    // A bad subfolder name is still listed but cannot be opened, while a bad extension or root
    // lists nothing at all. A negative count means no subfolders, so row 0 is then a file and
    // openFolder refuses it.
    const Case cases[] = {
        {"[QMEMissions]\nroot=Qme\n[Qme]\nsfNum=1\nsf1=..\\..\\etc\nextention=pms\n", {"..\\..\\etc", "mission1"}, false},
        {"[QMEMissions]\nroot=Qme\n[Qme]\nsfNum=1\nsf1=..\nextention=pms\n", {"..", "mission1"}, false},
        {"[QMEMissions]\nroot=Qme\n[Qme]\nextention=pmsx\n", {}, false},
        {"[QMEMissions]\nroot=Qme\n[Qme]\nextention=*\n", {}, false},
        {"[QMEMissions]\nroot=Qme\n[Qme]\nsfNum=-4\nextention=pms\n", {"mission1"}, false},
        {"[QMEMissions]\nroot=..\\..\n[Qme]\nextention=pms\n", {}, false},
    };
    for (const Case& c : cases) {
        writeFolders(c.ini);
        dlgLoad& d = openDialog();
        EXPECT_EQ(entries(), c.listed) << c.ini;
        EXPECT_EQ(d.openFolder(0), c.opens) << c.ini;
        EXPECT_EQ(d.currentPath().find(".."), std::string::npos) << c.ini;
        dialog.reset();
    }

    // A huge count is capped; a folder that names itself goes no deeper than the path allows.
    writeFolders("[QMEMissions]\nroot=Qme\n[Qme]\nsfNum=100000\nsf1=" + longName + "\nextention=pms\n[" + longName +
                 "]\nsfNum=1\nsf1=" + longName + "\nparent=Qme\n");
    dlgLoad& d = openDialog();
    // The count of 100000 is cut to kMaxSubfolders rows, and mission1 adds the last one.
    EXPECT_EQ(d.entryCount(), dlgLoad::kMaxSubfolders + 1);
    // Missions\Qme has 12 characters and each open adds a separator and 120 more: 133, then 254.
    // The third would make 375, which is over the limit, so it is refused and the path stays as it
    // was.
    EXPECT_TRUE(d.openFolder(0));
    EXPECT_TRUE(d.openFolder(0));
    EXPECT_FALSE(d.openFolder(0));
    EXPECT_LE(d.currentPath().size(), dlgLoad::kMaxPath);
}

}  // namespace

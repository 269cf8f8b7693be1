// A pilot's flights and what they leave behind, in the program on a real window. A new pilot is
// made on the records screen and flies Single1 to a kill (his missile at Fulcrum 1, 3 km ahead
// and locked) and a loss (Fulcrum 2 shoots down Austin 2); the debriefing shows rows in every
// category, the pilot records show the kill and the loss, and the main menu's figures agree with
// the mission log. A future campaign is started, its first mission flown and passed, and the
// campaign screen then offers the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "platform/time.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/MWeaponHandler.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "app/CVexaMsgBoxDlg.h"
#include "app/MessageBoxQueue.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/video/ui.h"
#include "shell/ChartDialog.h"
#include "shell/DossierWnd.h"
#include "shell/StatWnd.h"
#include "shell/ShellServices.h"
#include "platform/ini.h"
#include "shell/LossesWnd.h"
#include "shell/MisLogWnd.h"
#include "shell/PilotRecordsWnd.h"
#include "shell/NewPilotDlg.h"
#include "shell/RecordServices.h"
#include "shell/ScreenCampaign.h"
#include "shell/ScreenCampaignFuture.h"
#include "shell/ScreenDebrief.h"
#include "shell/ShellConstants.h"
#include "shell/ScreenMain.h"
#include "shell/ResourcesDialog.h"
#include "shell/ScreenPilotRecords.h"
#include "shell/ScreenSingleMissions.h"
#include "shell/ShellWnd.h"
#include "tests/support/RunTreeCopy.h"
#include "tests/support/ShellWalk.h"

namespace ui = plat::ui;

namespace {

using shellwalk::click;
using shellwalk::look;
using shellwalk::pixelsOver;

double simTime() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

bool destroyed(CEntity* e) { return e && e->status() && e->status()->lifeStatus() >= MStatus::DESTROYED; }

// Puts the entity `ahead` metres in front of the other, flying its course at its speed.
void placeAhead(CEntity* lead, CEntity* behind, float ahead, double t) {
    const Pose b = behind->motion()->getLocation(SimTime(t));
    Vec3 v = behind->motion()->getVelocity(SimTime(t));
    Vec3 dir(v.x, v.y, 0.0f);
    dir = dir.length() > 1.0f ? dir.normalized() : Vec3(0.0f, 1.0f, 0.0f);
    const float speed = std::max(150.0f, v.length());
    Pose p(b.position + dir * ahead, EulerAngles(0.0f, 0.0f, std::atan2(dir.x, dir.y)));
    lead->motion()->currentMotion()->startModelMotion(SimTime(t), p, dir * speed);
}

// The distinct colours of a picture.
int colours(const std::vector<uint32_t>& px) {
    std::vector<uint32_t> c = px;
    std::sort(c.begin(), c.end());
    return int(std::unique(c.begin(), c.end()) - c.begin());
}

// What a panel shows: the part of the window's picture over it, outside its visible controls,
// that is the panel's own last picture (a panel that never painted leaves the shell's picture
// there), the colours there, and the texts it drew.
struct Shown {
    double onScreen = 0.0;
    int colours = 0;
    std::vector<std::string> texts;
};

Shown shown(ui::Handle main, PilotRecordPanel& panel) {
    Shown out;
    const std::vector<uint32_t> px = pixelsOver(main, panel.window());
    out.colours = colours(px);
    for (const DrawnText& t : panel.drawLog()) out.texts.push_back(t.text);
    const plat::gfx2d::BitmapPtr& frame = panel.lastFrame();
    const ui::Rect c = ui::getClientRect(panel.window());
    if (!frame || px.size() != size_t(c.width()) * size_t(c.height())) return out;
    const ui::Point origin = ui::clientToScreen(panel.window(), {0, 0});
    std::vector<ui::Rect> covered;
    for (ui::Handle child : ui::getChildren(panel.window()))
        if (ui::isVisible(child)) {
            const ui::Rect r = ui::getWindowRect(child);
            covered.push_back({r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y});
        }
    int same = 0, seen = 0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            if (std::any_of(covered.begin(), covered.end(),
                            [&](const ui::Rect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }))
                continue;
            ++seen;
            same += x < frame->width() && y < frame->height() &&
                    (frame->colourAt(x, y) & 0xFFFFFF) == px[size_t(y) * size_t(c.width()) + size_t(x)];
        }
    out.onScreen = seen ? double(same) / double(seen) : 0.0;
    return out;
}

bool drew(const Shown& s, const std::string& text) {
    return std::find(s.texts.begin(), s.texts.end(), text) != s.texts.end();
}

}  // namespace

TEST(RecordsWalk, ANewPilotsKillAndLossReachTheDebriefTheRecordsAndTheMenu) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    const std::string root = prepareRun({});
    std::vector<int> asked;
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        return kAnswerYes;
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    struct Seen {
        bool created = false, killed = false, lost = false, endAsked = false;
        double arrangedAt = -1.0;
        std::vector<Shown> debrief, records;
        std::vector<std::string> log;
        bool failedCell = false;
        std::vector<std::vector<std::string>> charts;
        std::vector<int> chartColours;
        int chartClicks = 0, chartWaits = 0, chartPanel = -1, menuLayout = -1, dossierPhoto = -1;
        std::vector<std::string> menu;
    } seen;
    int step = 0, phase = 0;
    const int code = shellwalk::run(app, 200000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        switch (step) {
        case 0:
            if (shellwalk::mainMenuFromStart(shell)) ++step;
            break;
        case 1:
            if (shellwalk::clickMenuButton(main, shell, 5)) ++step;  // the pilot records
            break;
        case 2:
            if (!shellwalk::createPilot(shell, "Ann", "Viper", &seen.created)) return true;
            ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
            ++step;
            break;
        case 3:
            if (shellwalk::clickMenuButton(main, shell, 2)) ++step;  // single missions
            break;
        case 4:
            if (shellwalk::startMission(main, shell, phase, "Single1")) ++step;
            break;
        case 5: {
            // In flight: Fulcrum 1 flies 3 km ahead of the player, who locks it and fires;
            // Fulcrum 2 flies 2 km behind Austin 2 and fires a killing shot at it.
            CEntity* f1 = EntityRegistry::findByName("Fulcrum1");
            CEntity* f2 = EntityRegistry::findByName("Fulcrum2");
            CEntity* a2 = EntityRegistry::findByName("Austin2");
            const double t = simTime();
            if (t < 3.0 || !playerEntity || !f1 || !f2 || !a2 || !playerEntity->cockpit()) return true;
            placeAhead(f1, playerEntity, 3000.0f, t);
            placeAhead(a2, f2, 2000.0f, t);
            seen.arrangedAt = t;
            ++step;
            break;
        }
        case 6: {
            CEntity* f1 = EntityRegistry::findByName("Fulcrum1");
            CEntity* f2 = EntityRegistry::findByName("Fulcrum2");
            CEntity* a2 = EntityRegistry::findByName("Austin2");
            if (simTime() < seen.arrangedAt + 0.5) return true;
            playerEntity->cockpit()->setLockedTarget(f1->descriptor()->id);
            ui::post(main, CMainWindow::kCommandMessage, GameEvent::FireSelectedWeapon, 0);
            ui::post(main, CMainWindow::kCommandMessage, GameEvent::FireSelectedWeaponRelease, 0);
            if (Sms* sms = f2->cockpit() ? f2->cockpit()->getSms() : nullptr) sms->fireSelectedWeapon(a2);
            ++step;
            break;
        }
        case 7: {
            CEntity* f1 = EntityRegistry::findByName("Fulcrum1");
            CEntity* a2 = EntityRegistry::findByName("Austin2");
            seen.killed = destroyed(f1), seen.lost = destroyed(a2);
            if ((!seen.killed || !seen.lost) && simTime() < seen.arrangedAt + 20.0) return true;
            ++step;
            break;
        }
        case 8: {
            // Only the pilot's own aircraft must survive, so losing Austin 2 fails nothing: the
            // pilot ends the flight with the mission's target left standing, and the box asking
            // for the debriefing comes, drawn in the frame; its Debrief button is clicked.
            if (!seen.endAsked) {
                ui::post(main, CMainWindow::kCommandMessage, GameEvent::AskEndGameDebrief, 0);
                seen.endAsked = true;
                return true;
            }
            if (!shellwalk::clickRenderBox(main, -1, 0)) return true;
            asked.push_back(theMessageBoxQueue().current()->number());
            ++step;
            break;
        }
        case 9: {
            // Each category clicked in the list as a player would, its panel then looked at.
            auto* d = dynamic_cast<ScreenDebrief*>(shell.currentScreen());
            if (!d || !shell.exists()) return true;
            const int k = int(seen.debrief.size());
            if (k == d->categoryCount()) {
                click(main, d->button(ScreenDebrief::kContinue).window());
                step = 11;
                break;
            }
            const ui::Point p = shellwalk::listRow(main, d->categoryList().window(), k);
            click(main, p.x, p.y);
            ++step;
            break;
        }
        case 10: {
            auto* d = dynamic_cast<ScreenDebrief*>(shell.currentScreen());
            if (!d) return true;
            const int k = int(seen.debrief.size());
            if (d->selectedCategory() != k || !d->panel(k).visible()) return true;
            seen.debrief.push_back(shown(main, d->panel(k)));
            if (auto* log = dynamic_cast<MisLogWnd*>(&d->panel(k)))
                for (const auto& item : log->items()) seen.log.push_back(item->text);
            look(main, "records-3-debrief-" + std::to_string(k) + ".png");
            step = 9;
            break;
        }
        case 11:
            if (dynamic_cast<ScreenDebrief*>(shell.currentScreen())) return true;
            ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
            ++step;
            break;
        case 12: {
            auto* m = dynamic_cast<ScreenMain*>(shell.currentScreen());
            if (!m) return true;
            click(main, m->menuButton(5).window());
            ++step;
            break;
        }
        case 13: {
            auto* r = dynamic_cast<ScreenPilotRecords*>(shell.currentScreen());
            if (!r) return true;
            const int k = int(seen.records.size());
            if (k == ScreenPilotRecords::kCategories) {
                // The menu's figures in the layout of kills and losses.
                plat::ini::writeString("Menu", "PlayerMode", "random_1", shellServices().menuSettingsFile().c_str());
                ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 0);
                step = 16;
                break;
            }
            const ui::Point p = shellwalk::listRow(main, r->categoryList().window(), k);
            click(main, p.x, p.y);
            ++step;
            break;
        }
        case 14: {
            auto* r = dynamic_cast<ScreenPilotRecords*>(shell.currentScreen());
            if (!r) return true;
            const int k = int(seen.records.size());
            if (r->currentCategory() != k || !r->panel(k).visible()) return true;
            seen.records.push_back(shown(main, r->panel(k)));
            if (auto* dossier = dynamic_cast<DossierWnd*>(&r->panel(k))) seen.dossierPhoto = dossier->photoIndex();
            if (auto* results = dynamic_cast<PilotRecordsWnd*>(&r->panel(k)))
                for (const PilotRecordsWnd::PlacedCell& c : results->lastCells()) seen.failedCell |= c.cell == PilotRecordsWnd::Fail;
            look(main, "records-4-records-" + std::to_string(k) + ".png");
            if (dynamic_cast<StatWnd*>(&r->panel(k))) {
                seen.chartPanel = k;
                step = 15;
                break;
            }
            step = 13;
            break;
        }
        case 15: {
            // Each chart button opens its chart; the chart is looked at and closed. The click
            // runs the dialog's loop, where a thread timer finds it.
            auto* r = dynamic_cast<ScreenPilotRecords*>(shell.currentScreen());
            auto* stat = r ? dynamic_cast<StatWnd*>(&r->panel(seen.chartPanel)) : nullptr;
            if (!stat) return true;
            if (seen.charts.size() < size_t(seen.chartClicks)) {
                if (++seen.chartWaits < 100) return true;
                seen.charts.push_back({}), seen.chartColours.push_back(0);
            }
            static const int ids[] = {StatWnd::kPP, StatWnd::kDR, StatWnd::kFL};
            if (seen.chartClicks == 3) {
                step = 13;
                break;
            }
            const int id = ids[seen.chartClicks++];
            seen.chartWaits = 0;
            ui::setThreadTimer(200, [&seen, id](uintptr_t timer) {
                ChartDialog* chart = shellwalk::openDialog<ChartDialog>();
                if (!chart) return;
                ui::killTimer(nullptr, timer);
                seen.charts.push_back(chart->texts());
                seen.chartColours.push_back(colours(pixelsOver(chart->window(), chart->window())));
                look(chart->window(), "records-5-chart-" + std::to_string(id) + ".png");
                chart->close(ChartDialog::kClose);
            });
            click(main, stat->button(id).window());
            break;
        }
        case 16: {
            auto* m = dynamic_cast<ScreenMain*>(shell.currentScreen());
            if (!m) return true;
            seen.menu = m->drawnTexts();
            seen.menuLayout = m->layout();
            look(main, "records-6-menu.png");
            ui::post(main, 1374, 0, 0);
            step = 99;
            break;
        }
        default: break;
        }
        return more;
    });
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    ASSERT_EQ(step, 99) << "the walk stopped";
    EXPECT_TRUE(seen.created);
    ASSERT_TRUE(seen.killed);
    ASSERT_TRUE(seen.lost);
    EXPECT_EQ(asked, std::vector<int>{14}) << "the end of the mission's box";

    // Every category of the debriefing shows its own picture, with rows over its background.
    ASSERT_EQ(seen.debrief.size(), 5u);
    for (size_t k = 0; k < seen.debrief.size(); ++k) {
        SCOPED_TRACE("debrief category " + std::to_string(k));
        EXPECT_GT(seen.debrief[k].onScreen, 0.95);
        EXPECT_GE(seen.debrief[k].colours, 3);
    }
    EXPECT_GE(seen.debrief[0].texts.size(), 5u) << "the five scores";
    const auto logged = [&](const std::string& start) {
        return std::any_of(seen.log.begin(), seen.log.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(logged("Austin 1 shot down enemy Fulcrum 1"));
    EXPECT_TRUE(logged("Austin 2 was shot down"));
    // The kill: a fighter by the player and his side; the loss: a fighter of his side.
    EXPECT_TRUE(drew(seen.debrief[2], "1xFighter"));
    EXPECT_TRUE(drew(seen.debrief[3], "1xFighter"));
    EXPECT_TRUE(drew(seen.debrief[4], "F-16C"));

    // The records: every panel on the screen; the failed mission, the kill, the loss; each chart
    // button opens a drawn chart.
    ASSERT_EQ(seen.records.size(), size_t(ScreenPilotRecords::kCategories));
    for (size_t k = 0; k < seen.records.size(); ++k) {
        SCOPED_TRACE("records category " + std::to_string(k));
        EXPECT_GT(seen.records[k].onScreen, 0.95);
        EXPECT_GE(seen.records[k].colours, 3);
    }
    EXPECT_TRUE(seen.failedCell);
    // The new pilot's dossier shows the first stock photo (he holds no rank record yet, so no
    // rank picture).
    EXPECT_EQ(seen.dossierPhoto, 0);
    EXPECT_TRUE(drew(seen.records[2], "1xFighter"));
    EXPECT_TRUE(drew(seen.records[3], "1xFighter"));
    EXPECT_TRUE(drew(seen.records[4], "F-16C"));
    ASSERT_EQ(seen.charts.size(), 3u);
    for (size_t i = 0; i < seen.charts.size(); ++i) EXPECT_GE(seen.chartColours[i], 3) << "chart " << i;

    // The main menu: one air kill, and the player himself came home.
    ASSERT_EQ(seen.menuLayout, 1);
    ASSERT_GE(seen.menu.size(), 3u);
    EXPECT_EQ(seen.menu[1], "1");
    EXPECT_EQ(seen.menu[2], "0");
}

namespace {

constexpr int kDebugCommand = 121, kPassMission = 30;

// The controls of the screen that the shell's resources dialog lies over, by name.
std::vector<std::string> coveredByResources(ShellWnd& shell, const std::vector<std::pair<std::string, ui::Handle>>& controls) {
    std::vector<std::string> covered;
    const ui::Handle dialog = shell.resourcesDialog().window();
    if (!dialog || !ui::isVisible(dialog)) return {"(no dialog)"};
    const ui::Rect d = ui::getWindowRect(dialog);
    for (const auto& [name, control] : controls) {
        if (!control || !ui::isVisible(control)) continue;
        const ui::Rect c = ui::getWindowRect(control);
        if (d.left < c.right && c.left < d.right && d.top < c.bottom && c.top < d.bottom) covered.push_back(name);
    }
    return covered;
}

}  // namespace

TEST(RecordsWalk, ACampaignStartsItsFirstMissionFliesAndItGoesOnAfterTheDebrief) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    prepareRun({});
    std::vector<int> asked;
    // The pass is asked modally some seconds later; the pilot flies on (Cancel) and then ends
    // the mission to its debriefing.
    MessageBoxQueue::setModalScript([&](const CVexaMsgBoxDlg& box) {
        asked.push_back(box.number());
        return box.number() == 78 ? kAnswerCancel : kAnswerYes;
    });
    CSimApp app;
    ASSERT_TRUE(app.InitInstance());
    struct Seen {
        int historyRows = 0, stateBefore = -1, stateStarted = -1, stateAfter = -1;
        bool startOffered = false, loadOffered = false, loadAfter = false, debriefed = false;
        std::string firstMission, flown, currentAfter, campaignText;
        std::vector<std::string> coveredOnCampaign{"(not looked at)"}, coveredOnDebrief{"(not looked at)"};
    } seen;
    const std::string campaign = shellnames::FUTURE_GERMANY;
    const auto info = [&] {
        ShellCampaignInfo i;
        shellServices().getCampaignInfo(campaign, i);
        return i;
    };
    int step = 0, phase = 0;
    const int code = shellwalk::run(app, 200000, [&](ui::Handle main, ShellWnd& shell, bool more) {
        switch (step) {
        case 0:
            if (shell.getCurrentScreenId() != 30) return true;
            ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 1);  // the first historical campaign
            ++step;
            break;
        case 1: {
            auto* h = dynamic_cast<ScreenCampaign*>(shell.currentScreen());
            if (!h) return true;
            seen.historyRows = h->list().getCount();
            look(main, "campaign-1-history.png");
            ui::post(shell.window(), ShellWnd::kNavigateMessage, 1, 3);  // the first future campaign
            ++step;
            break;
        }
        case 2: {
            auto* f = dynamic_cast<ScreenCampaignFuture*>(shell.currentScreen());
            if (!f) return true;
            seen.stateBefore = info().state;
            seen.startOffered = f->startButton().window() && !f->startButton().isDisabled();
            look(main, "campaign-2-not-started.png");
            if (!seen.startOffered) {
                step = 98;
                break;
            }
            click(main, f->startButton().window());
            ++step;
            break;
        }
        case 3: {
            auto* f = dynamic_cast<ScreenCampaignFuture*>(shell.currentScreen());
            if (!f || f->startButton().window()) return true;
            const ShellCampaignInfo i = info();
            seen.stateStarted = i.state;
            seen.firstMission = i.currentMission;
            seen.loadOffered = f->loadButton().window() && ui::isVisible(f->loadButton().window()) &&
                               !f->loadButton().isDisabled();
            look(main, "campaign-3-started.png");
            seen.campaignText = f->campaignInfoPane().edit() ? ui::getWindowText(f->campaignInfoPane().edit()) : "";
            seen.coveredOnCampaign = coveredByResources(
                shell, {{"campaign pane", f->campaignInfoPane().window()},
                        {"mission pane", f->missionInfoPane().window()},
                        {"load", f->loadButton().window()},
                        {"movie", f->playMovieButton().window()}});
            if (!seen.loadOffered) {
                step = 98;
                break;
            }
            ++step;
            break;
        }
        case 4:
            // Load opens the planning map, the resources dialog beside it leaving Fly free.
            if (phase == 1 && shell.getCurrentScreenId() == 19) look(main, "campaign-3-map.png");
            if (shellwalk::startMission(main, shell, phase)) ++step;
            break;
        case 5:
            if (simTime() < 2.0) return true;
            shellServices().getSelectedMissionName(seen.flown);
            ui::post(main, CMainWindow::kCommandMessage, kDebugCommand, kPassMission);
            ++step;
            break;
        case 6:
            // In flight the box is drawn in the frame: its Cancel is clicked.
            if (shellwalk::clickRenderBox(main, 78, 2)) asked.push_back(78);
            if (std::find(asked.begin(), asked.end(), 78) == asked.end()) return true;
            ++step;
            break;
        case 7:
            if (theMessageBoxQueue().current()) return true;
            ui::post(main, CMainWindow::kCommandMessage, GameEvent::AskEndGameDebrief, 0);
            ++step;
            break;
        case 8:
            if (!shellwalk::clickRenderBox(main, 14, 0)) return true;
            ++step;
            break;
        case 9: {
            auto* d = dynamic_cast<ScreenDebrief*>(shell.currentScreen());
            if (!d || !shell.exists()) return true;
            seen.debriefed = true;
            look(main, "campaign-4-debrief.png");
            seen.coveredOnDebrief = coveredByResources(
                shell, {{"panel", d->panel(d->selectedCategory()).window()},
                        {"categories", d->categoryList().window()},
                        {"playback", d->button(ScreenDebrief::kPlayback).window()},
                        {"replay", d->button(ScreenDebrief::kReplay).window()},
                        {"continue", d->button(ScreenDebrief::kContinue).window()}});
            click(main, d->button(ScreenDebrief::kContinue).window());
            ++step;
            break;
        }
        case 10: {
            auto* f = dynamic_cast<ScreenCampaignFuture*>(shell.currentScreen());
            if (!f) return true;
            const ShellCampaignInfo i = info();
            seen.stateAfter = i.state;
            seen.currentAfter = i.currentMission;
            seen.loadAfter = f->loadButton().window() && ui::isVisible(f->loadButton().window()) &&
                             !f->startButton().window();
            look(main, "campaign-5-in-progress.png");
            ui::post(main, 1374, 0, 0);
            step = 99;
            break;
        }
        case 98:
            ui::post(main, 1374, 0, 0);
            step = 100;
            break;
        default: break;
        }
        return more;
    });
    MessageBoxQueue::setModalScript({});
    app.ExitInstance();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(step, 99) << "the walk stopped";
    EXPECT_GT(seen.historyRows, 0) << "the historical campaign lists its missions";
    EXPECT_EQ(seen.stateBefore, 0);
    EXPECT_TRUE(seen.startOffered);
    EXPECT_EQ(seen.stateStarted, 1) << "Start makes the campaign active";
    EXPECT_EQ(seen.firstMission, "IronWatch1");
    // The campaign's pane tells its story beside its picture.
    EXPECT_NE(seen.campaignText.find("Germany, a few years from now."), std::string::npos) << seen.campaignText;
    EXPECT_TRUE(seen.loadOffered);
    EXPECT_EQ(seen.flown, "IronWatch1");
    EXPECT_TRUE(seen.debriefed);
    // The resources dialog floats beside the panes and buttons of both screens, not over them.
    EXPECT_EQ(seen.coveredOnCampaign, std::vector<std::string>{});
    EXPECT_EQ(seen.coveredOnDebrief, std::vector<std::string>{});
    EXPECT_EQ(asked, std::vector<int>{78});
    // Passed, the campaign goes on with its next mission.
    EXPECT_EQ(seen.stateAfter, 1);
    EXPECT_EQ(seen.currentAfter, "IronWatch2");
    EXPECT_TRUE(seen.loadAfter);
}

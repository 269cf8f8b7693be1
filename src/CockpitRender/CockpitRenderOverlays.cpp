// The cockpit's text overlays: message lines with the typing cursor, scores and the time
// factor; the frame-rate counter with the debug page; the direction arrow.
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CockpitRender/CockpitRender.h"
#include "MCockpit/MessageLines.h"

namespace gfx2d = plat::gfx2d;

// Draws three blocks that share the top row y0: messages with the typed line, scores, and the time
// factor. Each is skipped when its source is absent, and the _drawn members and _timeFactorText
// keep what this call put out.
void CockpitRender::drawMessageLines(gfx2d::DC& dc) {
    // A negative _lastOverlayTime means no earlier call, so the first frame adds nothing to the
    // blink time; a clock that runs backwards is cut to zero below.
    const int elapsed = _lastOverlayTime < 0 ? 0 : _frameTimeMs - _lastOverlayTime;
    _lastOverlayTime = _frameTimeMs;
    _blinkAccum += std::max(0, elapsed);
    // The accumulator restarts at zero instead of losing 400, so a single frame of 1000 ms flips
    // the cursor once, not twice.
    if (_blinkAccum > 400) _blinkAccum = 0, _blinkPhase = !_blinkPhase;
    const int lineHeight = (dc.font() ? dc.font()->height() : 13) + 3;
    const int y0 = int(float(_height) * 0.045f);
    _drawnMessageLines = 0;
    dc.setTextAlign(gfx2d::TA_LEFT | gfx2d::TA_TOP);
    if (_messageLines) {
        // The non-empty ones of the five newest lines, oldest first.
        const MessageLines& m = *_messageLines;
        const std::string* shown[5];
        int n = 0;
        for (int i = MessageLines::kLineCount - 1; i >= MessageLines::kLineCount - 5; --i)
            if (!m.line(i).empty()) shown[n++] = &m.line(i);
        // shown[0] is the newest, so the walk runs backwards. With n = 3, k = 2 lands on y0 and k
        // = 0 two rows lower; empty lines take no row.
        for (int k = n - 1; k >= 0; --k) {
            dc.textOut(4, y0 + (n - 1 - k) * lineHeight, *shown[k]);
            ++_drawnMessageLines;
        }
        // The chat line being typed sits below the five, its cursor blinking.
        _drawnTypedLine.clear();
        if (!m.composed().empty() || m.typing()) {
            _drawnTypedLine = m.composed() + (_blinkPhase ? "_" : "");
            // The row is fixed at 5 however many messages are shown, so the text being typed does
            // not jump as they come and go.
            dc.textOut(4, y0 + 5 * lineHeight, _drawnTypedLine);
        }
    }
    _drawnScoreLines = 0;
    if (_data) {
        dc.setTextAlign(gfx2d::TA_RIGHT | gfx2d::TA_TOP);
        const int n = std::min(_data->scoreCount(), kMaxScoreLines);
        for (int i = 0; i < n; ++i) {
            const CockpitDisplayData::Score& sc = _data->score(i);
            const int y = y0 + i * lineHeight;
            // The name may fill its field without a terminator, hence the bounded length. Right
            // alignment makes it end 80 pixels left of the score.
            dc.textOut(_width - 90, y, std::string(sc.name, strnlen(sc.name, sizeof sc.name)));
            char t[32];
            std::snprintf(t, sizeof t, "%d : %d", sc.kills, sc.losses);
            dc.textOut(_width - 10, y, t);
            ++_drawnScoreLines;
        }
    }
    _timeFactorText.clear();
    if (_data && _data->hud().timeAcceleration > 1.0f) {
        char t[16];
        // The factor is truncated: 2.5 reads "2X".
        std::snprintf(t, sizeof t, "%1dX", int(_data->hud().timeAcceleration));
        _timeFactorText = t;
        dc.setTextAlign(gfx2d::TA_RIGHT | gfx2d::TA_TOP);
        dc.textOut(int(float(_width) * 0.984375f), y0, _timeFactorText);
    }
    dc.setTextAlign(gfx2d::TA_LEFT | gfx2d::TA_TOP);
}

// Averages over 30 calls: 30 frames in 600 ms give 30000 / 600 = 50.00. The first call only sets
// the mark, so a rate first appears on the 31st. The debug page sits behind the same setting.
void CockpitRender::drawFrameRate(gfx2d::DC& dc, int x, int y) {
    if (_settings->addFrMessage == 0) return;
    if (_frameCalls % 30 == 0) {
        const int ms = _frameTimeMs - _frameMark;
        // A stalled clock keeps the last rate.
        if (_frameCalls > 0 && ms > 0) {
            char t[24];
            std::snprintf(t, sizeof t, "FR:%5.2f", 30000.0 / double(ms));
            _frameRateText = t;
        }
        _frameMark = _frameTimeMs;
    }
    ++_frameCalls;
    dc.setTextAlign(gfx2d::TA_LEFT | gfx2d::TA_TOP);
    dc.textOut(x, y, _frameRateText);
    _drawnDebugLines = 0;
    if (!_data || _data->cockpitDebug() == 0) return;
    for (int i = 0; i < CockpitDisplayData::kDebugLines; ++i) {
        const char* line = _data->debugLine(i);
        // One string kept for the lines, so the page costs no allocation a frame.
        _debugText.assign(line, strnlen(line, 80));
        dc.textOut(20, i * 18, _debugText);
        ++_drawnDebugLines;
    }
}

bool CockpitRender::drawDirectionArrow(gfx2d::DC& dc) {
    if (!_data || viewMode() != 24) return false;
    const CockpitDisplayData::Hud& h = _data->hud();
    const gfx2d::Pen pen{_centreHud->currentColor(), 1, false};
    dc.selectPen(&pen);
    dc.selectBrush(nullptr);
    const int px = h.circleX, py = h.circleY;
    // GDI takes coordinates below the 16-bit limit only.
    if (2 * (px + py) < 32759 && 2 * px < 32759 && 2 * py < 32759) dc.ellipse(plat::ui::Rect{px - 20, py - 20, px + 20, py + 20});
    const int cx = _width / 2, cy = _height / 2;
    const double rx = _hudCenterX, ry = _hudCenterY;
    // Angle clockwise from screen up, of the line from the HUD centre to the screen centre; a HUD
    // centre straight below the screen centre gives 0, an arrow pointing up.
    const double a = std::atan2(double(cx) - rx, ry - double(cy));
    const double sn = std::sin(a), cs = std::cos(a);
    const int R = _height / 2, r = R - 30;
    // Tip first, then the two base corners, 30 pixels nearer the centre and 15 to either side. At
    // height 480 and angle 0 the tip is 240 above the centre and the corners 210 above it.
    const plat::ui::Point head[3] = {
        {cx + int(R * sn), cy - int(R * cs)},
        {cx + int(r * sn + 15 * cs), cy - int(r * cs - 15 * sn)},
        {cx + int(r * sn - 15 * cs), cy - int(r * cs + 15 * sn)},
    };
    dc.polygon(head, 3);
    // The shaft's inner end moves towards the centre by a tenth of the distance: at height 480 a
    // distance of 1000 gives 140, so the line runs from 141 to 210. The floor of 0 stops it
    // crossing the centre.
    const int m = std::max(0, cy - int(0.1 * std::hypot(rx - double(cx), ry - double(cy))));
    dc.moveTo(cx + int((m + 1) * sn), cy - int((m + 1) * cs));
    dc.lineTo(cx + int(r * sn), cy - int(r * cs));
    return true;
}

/*
 * Splits the command line into tokens, walks them once while each switch sets its options, and
 * derives one launch code from the flags at the end. Switches match in lower case, but values are
 * cut from the original token and keep their case. A switch with a file name moves the loop index
 * past the tokens it uses.
 */
#include "app/LaunchOptions.h"

#include <vector>

namespace {

// A quote only separates, so a quoted name with blanks is split as well and relies on collect to
// join it again.
bool isSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n' || c == '"'; }

std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (isSeparator(c)) {
            if (!cur.empty()) out.push_back(std::move(cur));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

std::string lower(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

// A file name given without quotes may hold blanks: tokens are joined until the extension shows.
std::string collect(const std::vector<std::string>& t, size_t& i, const char* extension) {
    std::string text;
    if (i + 1 >= t.size()) return text;
    // For "/m my trip.pms" the text grows from "my" to "my trip.pms" and stops. If the extension
    // never shows, all remaining tokens are taken.
    text = t[++i];
    while (text.find(extension) == std::string::npos && i + 1 < t.size()) text += " " + t[++i];
    return text;
}

}  // namespace

int parseLaunchCommandLine(const std::string& commandLine, LaunchOptions& o, std::string& mission) {
    o = LaunchOptions{};
    o.xFlag = true;
    const std::vector<std::string> t = tokens(commandLine);
    for (size_t i = 0; i < t.size(); ++i) {
        const std::string low = lower(t[i]);
        const std::string prefix = low.substr(0, 2);
        // "/nBob" gives "Bob"; a bare "/n" gives an empty value.
        const std::string value = t[i].size() >= 3 ? t[i].substr(2) : std::string();
        if (low == "/h") {
            // Host and join exclude each other: the first one given wins.
            if (!o.join) o.host = true;
        } else if (prefix == "/j") {
            if (!o.host) {
                o.join = true;
                o.joinAddress = value;
            }
        } else if (low == "/fn") {
            o.flyNow = true;
        } else if (low == "/e") {
            o.optionA = o.optionB = true;
        } else if (prefix == "/s") {
            o.sText = value;
        } else if (low == "/t") {
            o.training = true;
        } else if (prefix == "/k") {
            o.kText = value;
        } else if (low == "/p") {
            // The exact match must precede the prefix test below, which would otherwise take "/p"
            // as a text.
            o.playback = true;
            mission = collect(t, i, ".rec");
        } else if (prefix == "/p") {
            o.pText = value;
        } else if (prefix == "/n") {
            o.playerName = value;
        } else if (low == "/m") {
            mission = collect(t, i, ".pms");
        } else if (low == "/f") {
            // Order matters: after a host or join switch, "/f" takes no file name.
            if (!o.host && !o.join) {
                o.fly = true;
                mission = collect(t, i, ".pms");
            } else {
                o.optionA = true;
                o.optionB = false;
            }
        } else if (low == "/x") {
            o.xFlag = false;
        } else {
            o.unknown.push_back(t[i]);
        }
    }
    // Several flags can be set at once, and the first match decides: "/t /fn" gives kLaunchFlyNow.
    if (o.host || o.join) return kLaunchMultiplayer;
    if (o.playback) return kLaunchPlayback;
    if (o.fly) return kLaunchFly;
    if (o.flyNow) return kLaunchFlyNow;
    if (o.training) return kLaunchTraining;
    return kLaunchPlain;
}

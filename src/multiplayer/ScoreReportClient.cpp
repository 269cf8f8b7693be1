/*
 * Formats mission results as one comma-separated line and sends it through a replaceable sender.
 * configure must come before sendResults, which connects, joins, sends the line and disconnects,
 * and succeeds only if each step answers 1.
 */
#include "multiplayer/ScoreReportClient.h"

#include <cstdio>
#include <cstdlib>

#include "kernel/SimSettings.h"
#include "platform/match.h"

namespace {
class PlatformSender : public ScoreReportClient::Sender {
public:
    int connect(const char* a, int p) override { return plat::match::connect(a, p); }
    int invisibleJoin() override { return plat::match::invisibleJoin(); }
    int sendResults(int k, const char* l, int n) override { return plat::match::sendResults(k, l, n); }
    int disconnect() override { return plat::match::disconnect(); }
};
PlatformSender g_platform;

// Quotes and commas would end a field early and shift every field after it.
std::string field(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c == '"' || c == ',') c = ' ';
    return out;
}
}  // namespace

ScoreReportClient::ScoreReportClient() : _sender(&g_platform) {}
ScoreReportClient::~ScoreReportClient() = default;

// The sender is not owned, so it must outlive its use here.
void ScoreReportClient::setSender(Sender* sender) { _sender = sender ? sender : &g_platform; }

// The sender stays in place; the stored results are only marked absent.
void ScoreReportClient::reset() {
    _enabled = false;
    _settings = LaunchSettings{};
    _hasStored = false;
}

void ScoreReportClient::configure(const LaunchSettings& settings) {
    _settings = settings;
    _enabled = true;
}

// The line has 26 fields: key, name, text, 21 counters and two flags.
std::string ScoreReportClient::formatResults(const Results& r) const {
    std::string line = _settings.scoreKey.empty() ? "9999" : field(_settings.scoreKey);
    line += ",\"" + field(_settings.playerName) + "\",\"" + field(r.text) + "\"";
    char t[8];
    for (int c : r.counters) {
        // Each counter has four digits, and a value out of range becomes 0 instead of the nearest
        // limit: 37 gives 0037, 12345 gives 0000.
        std::snprintf(t, sizeof t, "%04d", c > 9999 || c < 0 ? 0 : c);
        line += ",";
        line += t;
    }
    for (bool f : r.flags) line += f ? ",0001" : ",0000";
    line += "\n";
    return line;
}

bool ScoreReportClient::sendResults(const Results& results) {
    if (!_enabled || !_settings.reporting) return false;
    std::string address = _settings.serverAddress;
    int port = std::atoi(_settings.serverPort.c_str());
    // The launch address and port count only as a pair; if either is empty, both are replaced.
    if (address.empty() || _settings.serverPort.empty()) {
        // the service's own address is a setting; without one nothing is reported
        address = readSimSettingString("Communication", "ScoreServer", "");
        port = kDefaultPort;
    }
    if (address.empty()) return false;
    if (_sender->connect(address.c_str(), port) != 1) return false;
    bool ok = _sender->invisibleJoin() == 1;
    if (ok) {
        const std::string line = formatResults(results);
        // The length passed includes the closing zero, hence the + 1.
        ok = _sender->sendResults(0, line.c_str(), int(line.size()) + 1) == 1;
    }
    // a connection is closed on every path, not only after a good send
    const bool closed = _sender->disconnect() == 1;
    return ok && closed;
}

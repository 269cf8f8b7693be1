#pragma once
// Reports a multiplayer mission's results to the matchmaking service that launched the
// program: one line of fields, through a pluggable sender (the platform's client by default,
// which reports nothing).
#include <string>

class ScoreReportClient {
public:
    // The launch settings the main window parsed from the command line.
    struct LaunchSettings {
        bool host = false;
        bool join = false;
        std::string text;
        std::string playerName;
        bool flag = false;
        std::string joinAddress;
        std::string serverAddress;
        std::string serverPort;
        int reporting = 1;
        std::string scoreKey;
    };
    struct Results {
        std::string text;
        int counters[21] = {};
        bool flags[2] = {};
    };
    // The service's four calls; each answers 1 on success.
    class Sender {
    public:
        virtual ~Sender() = default;
        virtual int connect(const char* address, int port) = 0;
        virtual int invisibleJoin() = 0;
        virtual int sendResults(int kind, const char* line, int lengthWithZero) = 0;
        virtual int disconnect() = 0;
    };
    static constexpr int kDefaultPort = 4645;

    ScoreReportClient();
    ~ScoreReportClient();
    void setSender(Sender* sender);  // null: the platform's client

    void reset();
    void configure(const LaunchSettings& settings);
    bool isEnabled() const { return _enabled; }
    const LaunchSettings& settings() const { return _settings; }
    std::string formatResults(const Results& results) const;
    bool sendResults(const Results& results);

    // The mission debrief's result, kept for sending; cleared by reset.
    void storeResults(const Results& results) {
        _stored = results;
        _hasStored = true;
    }
    const Results* storedResults() const { return _hasStored ? &_stored : nullptr; }

    // Kept for the callers from before the client was built.
    bool pending() const { return false; }

private:
    bool _enabled = false;
    LaunchSettings _settings;
    Sender* _sender;
    Results _stored;
    bool _hasStored = false;
};

#pragma once
// The client that reports match results to the score server. Until the network session is
// built it holds nothing to send.
class ScoreReportClient {
public:
    void reset() { _pending = false; }
    bool pending() const { return _pending; }

private:
    bool _pending = false;
};

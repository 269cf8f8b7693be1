#pragma once
// What the player must be told when the program goes on without something it needed (a bad
// command line, a missing or damaged file, a crash): one line on the console, the same line in
// the log, and, through the listener the application installs, on the in-flight text band.
#include <functional>
#include <string>

void playerNotice(const std::string& text);
// The application's text band; an empty function removes it.
void setPlayerNoticeListener(std::function<void(const std::string&)> listener);

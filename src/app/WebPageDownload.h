#pragma once
// Keeps the local copy of the web screen's page fresh: fetches the page over HTTP/1.0 and every
// image its IMG tags name into the page's folder, each only when the server has a newer one.
// Runs on a DownloadPageThread or in the caller's thread. Network failures never reach the user.
#include <stdexcept>
#include <string>
#include <vector>

class InternetConnectionError : public std::runtime_error {
public:
    explicit InternetConnectionError(const std::string& message) : std::runtime_error(message) {}
};

// With onThread a DownloadPageThread does the work and this returns at once; otherwise the
// download runs here and InternetConnectionError reaches the caller.
void downloadWebPage(const std::string& address, const std::string& localFile, bool onThread);

#include "app/WebPageDownload.h"

void downloadWebPage(const std::string&, const std::string&, bool) {}

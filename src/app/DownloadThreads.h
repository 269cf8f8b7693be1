#pragma once
// The started download threads of the web-page download module, by the semaphore each holds
// while it runs. A mission load releases them so that owners waiting on one go on.
class Semaphore;

void addDownloadThread(Semaphore* semaphore);
void removeDownloadThread(Semaphore* semaphore);
// Releases the semaphore of every started download thread; returns how many were released.
int releaseDownloadThreads();

// Headless start: the application frame comes later.
int main() { return 0; }

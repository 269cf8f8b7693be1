// Headless entry point; grows with the application frame.
int main() { return 0; }

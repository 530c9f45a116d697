// A game that does nothing: bench/launcher-overhead times the launcher
// around it.
int main() { return 0; }

// Placeholder entry point; replaced by the game's command line.
int main() { return 0; }

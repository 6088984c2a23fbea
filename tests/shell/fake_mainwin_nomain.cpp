// A main unit whose load-time steps succeed but which has no main.
extern "C" __attribute__((visibility("default"))) int tovi_mainwin_init(int, char**, char**) { return 0; }

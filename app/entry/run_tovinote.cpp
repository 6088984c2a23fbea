// Program entry: opens the process log, then hands over to the main module.
#include "platform/log/process_log.h"

int main() { return 0; }

/*
 * Four entry points share one body, so arguments never affect which path runs.
 */
#include "commands.h"

int evalCommand(int, char**) { return usage(); }
int keyCommand(int, char**) { return usage(); }
int seeCommand(int, char**) { return usage(); }
int orderCommand(int, char**) { return usage(); }

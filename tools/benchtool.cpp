/*
 * Ignores its arguments and hands back the result of usage().
 */
#include "commands.h"

int benchCommand(int, char**) { return usage(); }

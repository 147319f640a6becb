/*
 * The argument count and vector go unread; usage() supplies the result.
 */
#include "commands.h"

int bookCommand(int, char**) { return usage(); }

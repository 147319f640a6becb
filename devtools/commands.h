// The subcommands of tarvok-tools, one function each, given the arguments after the name.
#pragma once

int evalCommand(int argc, char** argv);   // eval "<FEN>"
int keyCommand(int argc, char** argv);    // key "<FEN>" [MOVE ...]
int seeCommand(int argc, char** argv);    // see "<FEN>" MOVE
int orderCommand(int argc, char** argv);  // order "<FEN>"
int benchCommand(int argc, char** argv);  // bench [DEPTH]
int bookCommand(int argc, char** argv);   // book build|show ...
int syzygyCommand(int argc, char** argv); // syzygy PATH < FENs

// Prints the usage on stderr and returns the usage-error status 2.
int usage();

#pragma once

// The name of a file layer over SQLite's default one that keeps a connection's memory map of the
// database file when another connection has written to it. SQLite drops the whole map then (so
// that the map follows a file that shrank); unmapping a warm map of a large notebook held the
// writing thread up to 16 ms, each time the checkpoint's connection started the log over. The
// file is dropped and mapped again as before when it is found smaller than it was. Registered at
// the first call.
const char* keptMapVfs();

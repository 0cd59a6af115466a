#pragma once

#include <string>
#include <vector>

// Finds a bare `throw;` inside a catch handler of a coroutine (a function or lambda whose own
// body uses co_await, co_return or co_yield). With GCC 12 such a rethrow corrupts the
// exception state, so the program keeps a std::exception_ptr, leaves the handler and
// rethrows there instead.
//
// A token-level reading, not a compiler: comments, string, character and raw string literals
// and preprocessor lines are left out; a block is a function body when its head ends in a
// parameter list that is not an if/for/while/switch/catch condition, and a lambda body when
// that list (or the block itself) follows a lambda introducer.
namespace rethrow_scan {

// The 1-based lines of the offending `throw;` statements of one source text.
std::vector<int> bareRethrowsInCoroutineHandlers(const std::string& source);

}  // namespace rethrow_scan

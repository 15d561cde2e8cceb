#pragma once
// Errors travelling on streams. An error ends the stream that carries it; an error that reaches
// a subscriber without an error callback goes to the unhandled-error hook instead of being
// thrown, because a failed stream must never stop the frame loop.

#include <exception>
#include <functional>
#include <string>

namespace rx {

using Error = std::exception_ptr;

// An error holding a std::runtime_error with the given text.
Error MakeError(std::string message);

// The text of an error: what() of a std::exception, "unknown error" for anything else, and an
// empty string for a null error.
std::string ErrorMessage(const Error& error);

using UnhandledErrorHandler = std::function<void(const Error&)>;

// Replaces the hook that receives errors nobody handles. An empty function restores the
// default, which prints the message to stderr. Safe to call from any thread.
void SetUnhandledErrorHandler(UnhandledErrorHandler handler);

// Hands an error to the current hook. Never throws.
void ReportUnhandledError(const Error& error);

}  // namespace rx

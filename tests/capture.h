// Capturing what a unit under test writes to standard output through the platform layer:
// standard output is pointed at a temporary file for the call, then flushed and restored.
#pragma once

#include <functional>
#include <string>

std::string capture_output(const std::function<void()>& write);

// The same for standard error, which is not buffered.
std::string capture_error(const std::function<void()>& write);

#pragma once

#include <optional>
#include <string>

// Runs `program` again with `arguments` through the UAC prompt (the verb
// runas), as installers do for the part that needs an administrator, and
// waits for it to end: its exit code, or nothing when the person declined
// the prompt. Any other failure to start it is an ESystemError.
std::optional<unsigned long> RunElevated(const std::wstring& program, const std::wstring& arguments);

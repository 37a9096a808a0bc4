#pragma once

#include "../rules/AllAccounts.h"

#include <windows.h>

#include <string>

// Whether a process with `token` may install for every account: its
// elevation and the Administrators group as enabled in it (the rule:
// rules::CountsAsAdministrator). The token needs TOKEN_QUERY and
// TOKEN_DUPLICATE access. An error with the system's reason when it cannot
// be read.
bool TokenCountsAsAdministrator(HANDLE token);

// The same for this process.
bool RunsAsAdministrator();

// Who a token belongs to, as the log names it.
struct TokenAccount {
    std::string sid;   // "S-1-5-18"
    std::string name;  // "NT AUTHORITY\SYSTEM"; the SID when it has no name here
    rules::Elevation elevation = rules::Elevation::Unknown;
    bool service = false;  // LocalSystem, LocalService or NetworkService
};
TokenAccount AccountOf(HANDLE token);

// The same for this process.
TokenAccount ProcessAccount();

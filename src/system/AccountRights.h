#pragma once

#include "../rules/AdministratorRights.h"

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
    // "NT AUTHORITY\SYSTEM"; the SID when it has no name here, or when it
    // was not asked for (finding it may ask a domain controller).
    std::string name;
    rules::Elevation elevation = rules::Elevation::Unknown;
    bool service = false;  // LocalSystem, LocalService or NetworkService
};
TokenAccount AccountOf(HANDLE token, bool named = true);

// The same for this process.
TokenAccount ProcessAccount(bool named = true);

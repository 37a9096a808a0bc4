#pragma once

#include <windows.h>

// Whether a process with `token` may install for every account: its
// elevation and the Administrators group as enabled in it (the rule:
// rules::CountsAsAdministrator). The token needs TOKEN_QUERY and
// TOKEN_DUPLICATE access. An error with the system's reason when it cannot
// be read.
bool TokenCountsAsAdministrator(HANDLE token);

// The same for this process.
bool RunsAsAdministrator();

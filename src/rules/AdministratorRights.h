#pragma once

// Who may install for every account: the rule on a process's token.
namespace rules {

// How the process's token stands (GetTokenInformation's TokenElevationType;
// `Unknown` where the system has no such thing, before Windows Vista).
enum class Elevation { Unknown, Default, Full, Limited };

// Whether the process may write for every account. A limited token is an
// administrator's before elevation: not yet. Otherwise the Administrators
// group decides, as it is enabled in the token: with UAC on, an elevated
// token (Full) has it; with UAC off (Default), an administrator's token has
// it and a standard account's does not; and a token made with the group
// for denying only does not count.
bool CountsAsAdministrator(Elevation elevation, bool inAdministratorsGroup);

// As the log names it: "elevated", "limited", "default", "no elevation".
const char* ElevationName(Elevation elevation);

}  // namespace rules

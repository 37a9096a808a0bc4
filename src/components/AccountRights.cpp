/*
 * Answers whether a token carries administrator rights by reading two facts, its elevation type
 * and its enabled membership of the Administrators group, and passing both to a rule kept
 * elsewhere. The check for this process opens its own token and takes the same path. A failed
 * system call throws instead of counting as "no".
 */
#include "AccountRights.h"

#include "../rules/AllAccounts.h"
#include "Exceptions.h"
#include "Handles.h"

#include <memory>
#include <string>

namespace {

ESystemError RightsUnreadable()
{
    return ESystemError([](const std::string& reason) { return rules::AccountRightsErrorText(reason); });
}

rules::Elevation ElevationOf(HANDLE token)
{
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size)) {
        // Systems before Windows Vista know no elevation.
        if (::GetLastError() == ERROR_INVALID_PARAMETER)
            return rules::Elevation::Unknown;
        throw RightsUnreadable();
    }
    switch (type) {
    case TokenElevationTypeFull:
        return rules::Elevation::Full;
    case TokenElevationTypeLimited:
        return rules::Elevation::Limited;
    default:
        // A token without a linked counterpart, such as a standard user's or any with UAC off,
        // lands here, so elevation alone cannot settle the answer.
        return rules::Elevation::Default;
    }
}

struct SidFree {
    void operator()(void* sid) const noexcept { ::FreeSid(sid); }
};

bool InAdministratorsGroup(HANDLE token)
{
    // The membership test reads an impersonation token; a group there for
    // denying access only does not count as membership.
    HANDLE duplicate = nullptr;
    // Identification level is enough, since the copy is only queried and never acted under.
    if (!::DuplicateToken(token, SecurityIdentification, &duplicate))
        throw RightsUnreadable();
    const UniqueKernelObject impersonation(duplicate);
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    // Two sub-authorities are used, giving S-1-5-32-544; the SID is the same whatever the group's
    // localised name.
    if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                    0, 0, 0, &sid))
        throw RightsUnreadable();
    const std::unique_ptr<void, SidFree> administrators(sid);
    BOOL member = FALSE;
    if (!::CheckTokenMembership(impersonation.get(), administrators.get(), &member))
        throw RightsUnreadable();
    return member != FALSE;
}

}  // namespace

bool TokenCountsAsAdministrator(HANDLE token)
{
    return rules::CountsAsAdministrator(ElevationOf(token), InAdministratorsGroup(token));
}

bool RunsAsAdministrator()
{
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &opened))
        throw RightsUnreadable();
    const UniqueKernelObject token(opened);
    return TokenCountsAsAdministrator(token.get());
}

#include "AccountRights.h"

#include "../rules/AdministratorRights.h"
#include "../rules/AllAccountsTexts.h"
#include "../rules/RunPlan.h"
#include "CodePages.h"
#include "Exceptions.h"
#include "Handles.h"

#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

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
        return rules::Elevation::Default;
    }
}

bool InAdministratorsGroup(HANDLE token)
{
    // The membership test reads an impersonation token; a group there for
    // denying access only does not count as membership.
    HANDLE duplicate = nullptr;
    if (!::DuplicateToken(token, SecurityIdentification, &duplicate))
        throw RightsUnreadable();
    const UniqueKernelObject impersonation(duplicate);
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                    0, 0, 0, &sid))
        throw RightsUnreadable();
    const AllocatedSid administrators(sid);
    BOOL member = FALSE;
    if (!::CheckTokenMembership(impersonation.get(), administrators.get(), &member))
        throw RightsUnreadable();
    return member != FALSE;
}

UniqueKernelObject OwnToken(DWORD access)
{
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), access, &opened))
        throw RightsUnreadable();
    return UniqueKernelObject(opened);
}

// The account's name where the system knows one; a SID without one (an
// account deleted since) is named by the SID.
std::string NameOf(PSID sid, const std::string& sidText)
{
    DWORD nameSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use{};
    ::LookupAccountSidW(nullptr, sid, nullptr, &nameSize, nullptr, &domainSize, &use);
    if (nameSize == 0)
        return sidText;
    std::wstring name(nameSize, L'\0');
    std::wstring domain(domainSize + 1, L'\0');
    if (!::LookupAccountSidW(nullptr, sid, name.data(), &nameSize, domain.data(), &domainSize, &use))
        return sidText;
    name.resize(nameSize);
    domain.resize(domainSize);
    return WideToUtf8(domain.empty() ? name : domain + L"\\" + name);
}

}  // namespace

TokenAccount AccountOf(HANDLE token, bool named)
{
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size ? size : 1);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        throw RightsUnreadable();
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text))
        throw RightsUnreadable();
    const LocalMemory<wchar_t> owned(text);
    TokenAccount account;
    account.sid = WideToUtf8(text);
    account.name = named ? NameOf(sid, account.sid) : account.sid;
    account.elevation = ElevationOf(token);
    account.service = rules::IsServiceAccountSid(account.sid);
    return account;
}

TokenAccount ProcessAccount(bool named)
{
    return AccountOf(OwnToken(TOKEN_QUERY).get(), named);
}

bool TokenCountsAsAdministrator(HANDLE token)
{
    return rules::CountsAsAdministrator(ElevationOf(token), InAdministratorsGroup(token));
}

bool RunsAsAdministrator()
{
    return TokenCountsAsAdministrator(OwnToken(TOKEN_QUERY | TOKEN_DUPLICATE).get());
}

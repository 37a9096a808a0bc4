#include "ProgramTitle.h"
#include "components/Application.h"
#include "components/Integrity.h"
#include "components/SystemLibraries.h"
#include "components/Text.h"
#include "foMain/foMain.h"
#include "rules/ErrorTexts.h"

#include <string>

// The process's exit code when the program's own file is damaged.
constexpr int kDamagedExitCode = 4;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    NarrowDllSearch();
    // Before anything is made: a damaged download installs nothing.
    const bool intact = OwnFileIsIntact();
    try {
        Application().Initialize();
        Application().SetTitle(WideToUtf8(kProgramTitle));
        if (!intact) {
            Application().ShowException(std::string(rules::kDamagedInstallerText));
            return kDamagedExitCode;
        }
        Form1 = &Application().CreateForm<TForm1>();
    } catch (const std::exception& error) {
        // A window that cannot be built has nothing to show but the error.
        Application().ShowException(error.what());
        return 1;
    }
    Application().Run();
    return 0;
}

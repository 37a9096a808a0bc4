#include "ProgramTitle.h"
#include "components/Application.h"
#include "components/SystemLibraries.h"
#include "components/Text.h"
#include "foMain/foMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    NarrowDllSearch();
    try {
        Application().Initialize();
        Application().SetTitle(WideToUtf8(kProgramTitle));
        Form1 = &Application().CreateForm<TForm1>();
    } catch (const std::exception& error) {
        // A window that cannot be built has nothing to show but the error.
        Application().ShowException(error.what());
        return 1;
    }
    Application().Run();
    return 0;
}

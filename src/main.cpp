#include "ProgramTitle.h"
#include "components/Application.h"
#include "components/Text.h"
#include "foMain/foMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Application().Initialize();
    Application().SetTitle(WideToUtf8(kProgramTitle));
    try {
        Form1 = &Application().CreateForm<TForm1>();
    } catch (const std::exception& error) {
        // A window that cannot be built from its description has nothing to show.
        Application().ShowException(error.what());
        return 1;
    }
    Application().Run();
    return 0;
}

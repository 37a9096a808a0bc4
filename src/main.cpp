#include "components/Application.h"
#include "foMain/foMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Application().Initialize();
    Application().SetTitle("Quorvel Brimlet Pack");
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

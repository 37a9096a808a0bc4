// The window for those who do not see it: what screen readers are told of
// it, and the keys that close it.
#include "foMain.h"

#include "../components/Text.h"

void TForm1::ListForScreenReaders()
{
    accessibility_.Name = [this] { return AnsiToWide(lblQuorvel->Caption() + " " + Label2->Caption()); };
    // The close cross is drawn as a letter of a symbol font: read by what it does.
    accessibility_.AddButton(*Label1, L"Close", L"Esc");
    for (const TLabel* label : {lblQuorvel, Label2, lblINfo, lblFinished, lblCount, lblEveryUser})
        accessibility_.AddText(*label);
}

void TForm1::ControlChanged(TControl& control, TControlChange change)
{
    accessibility_.ControlChanged(control, change);
}

std::optional<LRESULT> TForm1::OnGetObject(WPARAM wParam, LPARAM lParam)
{
    return accessibility_.AnswerGetObject(wParam, lParam);
}

std::optional<LRESULT> TForm1::OnKeyDown(WPARAM key)
{
    // Escape closes the window the way the system's close command does.
    if (key == VK_ESCAPE)
        return ::SendMessageW(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    return std::nullopt;
}

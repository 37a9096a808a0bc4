// The window for those who do not see it: what screen readers are told of it.
#include "foMain.h"

#include "../rules/WindowTexts.h"
#include "../system/CodePages.h"

void TForm1::ListForScreenReaders()
{
    accessibility_.Name = [this] { return AnsiToWide(lblQuorvel->Caption() + " " + Label2->Caption()); };
    // The close cross is drawn as a letter of a symbol font: read by what it does.
    accessibility_.AddButton(*Label1, std::wstring(rules::kCloseButtonName), std::wstring(rules::kCloseButtonKey));
    for (const TLabel* label : {lblQuorvel, Label2, lblINfo, lblFinished, lblCount, lblEveryUser})
        accessibility_.AddText(*label);
    accessibility_.AddProgressBar(*ProgressBar1);
}

void TForm1::ControlChanged(TControl& control, TControlChange change)
{
    accessibility_.ControlChanged(control, change);
}

std::optional<LRESULT> TForm1::OnGetObject(WPARAM wParam, LPARAM lParam)
{
    return accessibility_.AnswerGetObject(wParam, lParam);
}

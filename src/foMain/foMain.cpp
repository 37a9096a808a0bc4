#include "foMain.h"

#include "../components/Application.h"
#include "../rules/ErrorTexts.h"
#include "../system/InstallLog.h"

#include <algorithm>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// The close cross as the symbol font draws its "r", for a system without that
// font: two strokes an eighth of the cell thick, filling its middle half.
void DrawCloseCross(HDC dc, const RECT& cell, COLORREF color)
{
    const int side = cell.bottom - cell.top;
    const int margin = side / 4;
    const int thickness = std::max(1, side / 8);
    const LOGBRUSH ink{BS_SOLID, color, 0};
    const UniquePen pen(::ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, static_cast<DWORD>(thickness),
                                       &ink, 0, nullptr));
    const SelectGuard penIn(dc, pen.get());
    ::MoveToEx(dc, cell.left + margin, cell.top + margin, nullptr);
    ::LineTo(dc, cell.right - margin, cell.bottom - margin);
    ::MoveToEx(dc, cell.right - margin, cell.top + margin, nullptr);
    ::LineTo(dc, cell.left + margin, cell.bottom - margin);
}

}  // namespace

TForm1::TForm1(HMODULE module) : TForm(module)
{
    // The timer starts counting while the description is read, as soon as its
    // handler is bound.
    LoadFromResource("TFORM1");
    Shape1 = &Component<TShape>("Shape1");
    Label1 = &Component<TLabel>("Label1");
    ProgressBar1 = &Component<TProgressBar>("ProgressBar1");
    lblINfo = &Component<TLabel>("lblINfo");
    Timer1 = &Component<TTimer>("Timer1");
    lblFinished = &Component<TLabel>("lblFinished");
    Shape2 = &Component<TShape>("Shape2");
    Image1 = &Component<TImage>("Image1");
    lblQuorvel = &Component<TLabel>("lblQuorvel");
    Label2 = &Component<TLabel>("Label2");
    lblCount = &Component<TLabel>("lblCount");
    lblEveryUser = &Component<TLabel>("lblEveryUser");
    Label1->SetDrawingWithoutFont(&DrawCloseCross);
    ListForScreenReaders();
    DoCreate();
    HandleNeeded();
}

TForm1::~TForm1()
{
    // A screen reader's request that comes while the members go gets the
    // system's answer, never an object built on a form half destroyed.
    DetachWindow();
}

TNotifyEvent TForm1::FindNotifyHandler(std::string_view name)
{
    using Handler = void (TForm1::*)(TObject*);
    static constexpr std::pair<std::string_view, Handler> handlers[] = {
        {"FormCreate", &TForm1::FormCreate},
        {"FormActivate", &TForm1::FormActivate},
        {"Timer1Timer", &TForm1::Timer1Timer},
        {"Label1Click", &TForm1::Label1Click},
    };
    for (const auto& [handlerName, handler] : handlers) {
        if (handlerName == name)
            return [this, handler](TObject* sender) { (this->*handler)(sender); };
    }
    return {};
}

TMouseMoveEvent TForm1::FindMouseMoveHandler(std::string_view name)
{
    if (name == "Shape1MouseMove")
        return [this](TObject* sender, TShiftState shift, int x, int y) { Shape1MouseMove(sender, shift, x, y); };
    return {};
}

void TForm1::FormCreate(TObject*)
{
    CreateInstallFolders();
}

void TForm1::FormActivate(TObject*)
{
    // A run in progress is not started again from inside itself.
    if (linesCounted_ == 0 && !installing_)
        Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer(TObject*)
{
    Timer1->SetEnabled(false);
    const FlagForScope installing(installing_);
    RecordedInstall();
}

void TForm1::RecordedInstall()
{
    try {
        InstallAll();
        exitCode_ = listPageKept_ ? rules::kPageKept : rules::kInstalled;
    } catch (const std::exception& error) {
        exitCode_ = rules::kRunStopped;
        InstallLog().WriteError(error.what());
        throw;
    }
}

void TForm1::Label1Click(TObject*)
{
    Application().Terminate();
}

void TForm1::DoClose(TCloseAction& action)
{
    action = TCloseAction::caFree;
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::optional<LRESULT> answer;
    switch (message) {
    case WM_GETOBJECT:
        answer = OnGetObject(wParam, lParam);
        break;
    case WM_KEYDOWN:
        answer = OnKeyDown(wParam);
        break;
    default:
        break;
    }
    return answer ? *answer : TForm::HandleMessage(message, wParam, lParam);
}

std::optional<LRESULT> TForm1::OnKeyDown(WPARAM key)
{
    // Escape closes the window the way the system's close command does.
    if (key == VK_ESCAPE)
        return ::SendMessageW(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    return std::nullopt;
}

void TForm1::CreateWnd()
{
    TForm::CreateWnd();
    // Cut the window to the circle that touches its four edges. A refused
    // region is still ours and goes with `region`.
    UniqueRegion region(::CreateEllipticRgn(0, 0, Width(), Height()));
    if (region && ::SetWindowRgn(Handle(), region.get(), TRUE))
        WindowRegion = region.release();
}

void TForm1::Shape1MouseMove(TObject*, TShiftState shift, int, int)
{
    if (!(shift & ssLeft))
        return;
    // The system's window move, as if the press had been on a title bar.
    ::ReleaseCapture();
    ::SendMessageW(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

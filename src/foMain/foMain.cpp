#include "foMain.h"

#include "../components/Application.h"
#include "../rules/ErrorTexts.h"
#include "InstallLog.h"

#include <utility>

TForm1* Form1 = nullptr;

TForm1::TForm1()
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
    ListForScreenReaders();
    DoCreate();
    HandleNeeded();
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
    if (ProgressBar1->Position() == 0 && !installing_)
        Timer1->SetEnabled(true);
}

void TForm1::Timer1Timer(TObject*)
{
    Timer1->SetEnabled(false);
    installing_ = true;
    struct RunEnds {
        bool& installing;
        ~RunEnds() { installing = false; }
    } runEnds{installing_};
    RecordedInstall();
}

void TForm1::RecordedInstall()
{
    try {
        InstallAll();
        ExitCode = rules::kInstalled;
    } catch (const std::exception& error) {
        ExitCode = rules::kRunStopped;
        InstallLog().Write({"error: ", rules::WithFullStop(error.what())});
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

void TForm1::CreateWnd()
{
    TForm::CreateWnd();
    // Cut the window to the circle that touches its four edges.
    WindowRegion = ::CreateEllipticRgn(0, 0, Width(), Height());
    if (WindowRegion && !::SetWindowRgn(Handle(), WindowRegion, TRUE)) {
        // Refused: the region is still ours to release.
        ::DeleteObject(WindowRegion);
        WindowRegion = nullptr;
    }
}

void TForm1::Shape1MouseMove(TObject*, TShiftState shift, int, int)
{
    if (!(shift & ssLeft))
        return;
    // The system's window move, as if the press had been on a title bar.
    ::ReleaseCapture();
    ::SendMessageW(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

#pragma once

#include "../components/Accessibility.h"
#include "../components/Form.h"
#include "../components/ProgressBar.h"
#include "../components/Timer.h"
#include "../rules/ExitCodes.h"

#include <optional>
#include <string>

// The installer's one window: it shows the pack being installed and owns
// every step of the install.
class TForm1 : public TForm {
public:
    // `module` carries the window's description and the pack.
    explicit TForm1(HMODULE module);
    ~TForm1() override;

    // The components, owned by the form; set once the description is read.
    TShape* Shape1 = nullptr;
    TLabel* Label1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TLabel* lblINfo = nullptr;
    TTimer* Timer1 = nullptr;
    TLabel* lblFinished = nullptr;
    TShape* Shape2 = nullptr;
    TImage* Image1 = nullptr;
    TLabel* lblQuorvel = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* lblCount = nullptr;
    TLabel* lblEveryUser = nullptr;

    // The companion's folders; empty when the application-data folder could
    // not be found.
    std::wstring SkinsFolder;
    std::wstring SoundsFolder;
    // Made for the current native window and handed to it: the window owns
    // and releases it.
    HRGN WindowRegion = nullptr;
    // A pause after each copy lets a person see the progress; a run without
    // the window has none.
    bool PauseAfterCopies = true;
    // What the process ends with: 0 once a run has installed everything and
    // deleted both list pages, 5 when a page could not be deleted.
    int ExitCode() const { return exitCode_; }

    void FormCreate(TObject* sender);
    void FormActivate(TObject* sender);
    void Timer1Timer(TObject* sender);
    void Label1Click(TObject* sender);
    void Shape1MouseMove(TObject* sender, TShiftState shift, int x, int y);

    void CreateInstallFolders();
    void InstallAll();
    // InstallAll with its outcome kept: ExitCode(), and the error's words in
    // the log. The error still leaves it, for the standard error box.
    void RecordedInstall();
    void ExtractResourceToFile(const std::string& resourceName, const std::string& resourceType,
                               const std::wstring& filePath);

    TNotifyEvent FindNotifyHandler(std::string_view name) override;
    TMouseMoveEvent FindMouseMoveHandler(std::string_view name) override;
    void ControlChanged(TControl& control, TControlChange change) override;

protected:
    const char* ClassName() const override { return "TForm1"; }
    void CreateWnd() override;
    void DoClose(TCloseAction& action) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // What screen readers are told of the window (ScreenReaders.cpp), and
    // the key that closes it. The answers are none where the form's own
    // handling stands.
    void ListForScreenReaders();
    std::optional<LRESULT> OnGetObject(WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnKeyDown(WPARAM key);

    int exitCode_ = rules::kRunStopped;
    // Lines of the manifest the current run has counted; none before a run.
    int linesCounted_ = 0;
    // The last run finished but could not delete a list page.
    bool listPageKept_ = false;
    bool installing_ = false;
    TFormAccessibility accessibility_{*this};
};

// The program's one window, owned by the application object.
extern TForm1* Form1;

#pragma once

#include "../rules/WindowTexts.h"
#include "../system/Exceptions.h"
#include "../system/Handles.h"
#include "WindowClass.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TForm;

// The application object: its own hidden window (which carries the task bar
// button and the title), the main window, the message loop and the standard
// handling of errors that leave an event handler.
class TApplication : public TWindowObject {
public:
    void Initialize();

    // The program's own module, found once here. Every window class and
    // window of ours belongs to it, and code reaches it only through this.
    // (A form's Module() is another thing: where its description, icon and
    // pack come from, which tests give as a payload module.)
    HMODULE Module() const { return module_; }

    // The title in UTF-8: the task bar button and the caption of every box
    // the program shows. Given before Initialize, the window takes it then.
    void SetTitle(const std::string& title);
    HWND Handle() const { return window_.get(); }

    // Creates a form over the program's module; the first one becomes the
    // main window.
    template <class T>
    T& CreateForm()
    {
        auto form = std::make_unique<T>(module_);
        T& created = *form;
        AddForm(std::move(form));
        return created;
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main window and handles messages until termination.
    void Run();
    // Handles every waiting message, then returns; a quit request met here
    // only marks the application as terminating.
    void ProcessMessages();
    void Terminate();

    // Runs an event handler; an error that leaves it goes to HandleException.
    template <class F>
    void Dispatch(F&& handler) noexcept
    {
        HandleMessageSafely([&] {
            handler();
            return LRESULT{0};
        });
    }
    // Every window procedure of ours runs its handling through this: an error
    // goes to HandleException and the message counts as handled (0), so
    // nothing unwinds through the system's code that called the procedure
    // (on 32-bit Windows that would end the process).
    template <class F>
    LRESULT HandleMessageSafely(F&& handling) noexcept
    {
        try {
            return handling();
        } catch (const std::exception& error) {
            HandleException(error);
        } catch (...) {
            HandleException(Exception(std::string(rules::kUnknownErrorText)));
        }
        return 0;
    }
    void HandleException(const std::exception& error) noexcept;
    // The run without a window (/S), set once as the program starts: no box
    // is ever shown, errors reach only the log, and nothing waits for a
    // person to see it.
    void SetSilent() { silent_ = true; }
    bool Silent() const { return silent_; }
    // Every box the program shows: the text under the title, with `icon`
    // and one OK button. On the application window's thread it is owned by
    // the active window and the thread's other windows wait for it; before
    // that window exists, or from another thread (an error nothing caught,
    // while the program's thread is stopped), it stands alone.
    void ShowBox(std::string_view utf8Text, UINT icon);
    // The standard error box: the text with the full-stop rule and the error
    // icon.
    void ShowException(const std::string& utf8Message);

    // Runs the form's OnActivate when it is another form than the one that
    // last became active: switching to another program and back raises
    // nothing.
    void FormActivated(TForm& form);
    void FormDestroyed(const TForm& form);

    // COM for screen readers' requests, on the application window's thread
    // only: entered on the first request, left by Shutdown. False on any
    // other thread, and where the thread took the multithreaded apartment:
    // our objects serve a single-threaded one only.
    bool InSingleThreadedApartment();

    // The program's end, called before WinMain returns: stops the forms'
    // timers, destroys the forms, then leaves the apartment. Leaving may
    // handle messages while a reader is still connected; by then no tick or
    // handler of ours is left to run.
    void Shutdown() noexcept;
    ~TApplication();

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Hands activation and focus on to the window this one owns that was
    // active last.
    void HandOnActivation() const;
    void AddForm(std::unique_ptr<TForm> form);
    bool ProcessMessage();

    const HMODULE module_ = ::GetModuleHandleW(nullptr);
    std::wstring title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    // Neither owns its form; a form tells the application when it goes.
    TForm* mainForm_ = nullptr;
    TForm* activeForm_ = nullptr;
    bool terminated_ = false;
    bool silent_ = false;

    std::optional<ComApartment> apartment_;
};

TApplication& Application();

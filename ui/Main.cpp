#include "ui/Main.h"

#include "res/MainLayout.h"
#include "ui/Elevation.h"
#include "ui/LoggedRun.h"
#include "ui/WindowFormList.h"
#include "upgrade/ExitCodes.h"
#include "upgrade/Outcomes.h"
#include "upgrade/UpgradeLog.h"
#include "window/Application.h"
#include "window/Canvas.h"
#include "window/MessageLoop.h"

std::unique_ptr<TMainForm> MainForm;
std::wstring ExeDir;

namespace {

// The run as the window shows it: the selection moves down the list, the bar
// fills, and the window keeps answering, its input shut off from the moment the
// copying begins until the run's last box is answered.
class WindowProgress : public UpgradeProgress {
public:
    explicit WindowProgress(TMainForm& form) : form_(form) {}
    ~WindowProgress() override { form_.SetBusy(false); }

    void Starting(int formCount) override
    {
        form_.SetBusy(true, L"正在升级表格，请稍候");
        form_.ProgressBar1.SetMax(formCount);
        form_.ProcessMessages();
    }
    void FormStarting(int index) override { form_.FileListBox1.SetItemIndex(index); }
    void FormDone(int index, unsigned long) override
    {
        form_.ProgressBar1.SetPosition(index + 1);
        form_.ProcessMessages();
    }
    void BetweenChunks() override { form_.ProcessMessages(); }
    // The run is recorded and logged: Windows may end the session while a box waits.
    void Finished() { form_.AllowShutdown(); }
    void Pause(unsigned long milliseconds) override { form_.ProcessMessagesFor(milliseconds); }

private:
    TMainForm& form_;
};

} // namespace

TMainForm::TMainForm(const Switches& switches)
    : TForm(kMainFormLayout), switches_(switches), exitCode_(kExitNoRunFinished)
{
    Bind(FileListBox1, kFileListBox1Id);
    Bind(Button1, kButton1Id);
    Bind(ProgressBar1, kProgressBar1Id);
    Bind(Memo1, kMemo1Id);
    OnCreate = [this] { FormCreate(); };
    // The names are measured again in the font made for the new resolution.
    OnAfterMonitorDpiChanged = [this] { AdjustHorzExtent(FileListBox1); };
    Button1.OnClick = [this] { Button1Click(); };
}

void TMainForm::FormCreate()
{
    // Pressing "升级" will ask for an administrator's rights: the button says so.
    Button1.SetElevationRequired(ElevationFor(switches_).need == ElevationNeed::Ask);
    // The elevated run of a click starts as the window opens, as that click.
    if (switches_.upgradeNow)
        PostMessageW(Handle(), WM_COMMAND, MAKEWPARAM(kButton1Id, BN_CLICKED), reinterpret_cast<LPARAM>(Button1.Handle()));
    FillFormList(FileListBox1, ExeDir);
    AdjustHorzExtent(FileListBox1);
}

bool TMainForm::UpgradeWithAdministratorRights(const ProgramMessageBox& showMessage)
{
    const Elevation elevation = ElevationFor(switches_);
    if (elevation.need == ElevationNeed::None)
        return false;
    // The elevated program shows the same window and runs the upgrade there;
    // this one waits unseen and ends with its exit code.
    if (elevation.need == ElevationNeed::Ask) {
        // Hidden only once the prompt is answered: UAC shows it in front of its
        // owner only while that is the foreground window.
        const std::optional<unsigned long> exitCode =
            RunElevated(Handle(), Application.ExeName(), ElevatedRunArguments(switches_), [this](HANDLE process) {
                ShowWindow(Handle(), SW_HIDE);
                ProcessMessagesUntil(process);
            });
        if (exitCode) {
            exitCode_ = static_cast<int>(*exitCode);
            PostMessageW(Handle(), WM_CLOSE, 0, 0);
            return true;
        }
    }
    showMessage(AdministratorRightsNeededText(elevation.targetFolder), MB_OK | MB_ICONWARNING);
    return true;
}

void TMainForm::Button1Click()
{
    WindowProgress progress(*this);
    const auto showMessage = [this](const std::wstring& text, unsigned flags) {
        // Keys and clicks made while the forms were copied answer no box.
        if (Busy())
            DiscardInput();
        // The box that asks to retry held forms waits in the middle of the run:
        // the end of the session answers it, and the run is logged and recorded.
        if ((flags & MB_TYPEMASK) == MB_RETRYCANCEL)
            return MessageBoxEndedBySession(text, kProgramMessageTitle, flags);
        return MessageBoxW(Handle(), text.c_str(), kProgramMessageTitle, flags);
    };
    // Said, not kept quiet: whoever asked for the log relies on it.
    const auto logNotWritten = [&](const std::wstring& logFile, unsigned long error) {
        progress.Finished();
        showMessage(LogNotWrittenText(logFile, error) + L"\n\n这次升级没有记入日志。", MB_OK | MB_ICONWARNING);
    };
    if (UpgradeWithAdministratorRights(showMessage))
        return;
    try {
        const FormList forms = FormsOf(FileListBox1, ExeDir);
        const LoggedOutcome outcome = LoggedRun(RunKind::Upgrade, forms, switches_, progress, showMessage, logNotWritten);
        if (outcome.view.exitCode)
            exitCode_ = *outcome.view.exitCode;
        progress.Finished();
        ShowClosingMessage(outcome.view, outcome.report, showMessage);
    } catch (...) {
        exitCode_ = CurrentFailureExitCode();
        throw;
    }
}

void AdjustHorzExtent(TFileListBox& list)
{
    const auto items = list.Items();
    int widest = 0;
    if (items.Count() > 0) {
        TCanvas canvas(list.Handle());
        canvas.SetFont(list.Font());
        for (int i = 0; i < items.Count(); ++i)
            widest = std::max(widest, canvas.TextWidth(items[i]));
        widest += canvas.TextWidth(L"一");
    }
    SendMessageW(list.Handle(), LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
}

#pragma once
// The main window: the form list, the notice, the upgrade button and the bar.
#include "ui/Switches.h"
#include "upgrade/UpgradeRun.h"
#include "window/Button.h"
#include "window/FileListBox.h"
#include "window/Form.h"
#include "window/Memo.h"
#include "window/ProgressBar.h"

#include <memory>
#include <string>

class TMainForm : public TForm {
public:
    // switches: what the command line asked of every run.
    explicit TMainForm(const Switches& switches);

    TButton Button1;
    TProgressBar ProgressBar1;
    TFileListBox FileListBox1;
    TMemo Memo1;

    // Lists the forms and sets the list's scroll width.
    void FormCreate();
    // One upgrade run. The window keeps answering while it copies, but takes no
    // input until the run's last box is answered.
    void Button1Click();

    // The exit code of the last run that finished, or kExitNoRunFinished.
    int ExitCode() const { return exitCode_; }

private:
    // A click whose run needs an administrator's rights this account has not:
    // the program started elevated for it, or the person told. False when the
    // run may go on here.
    bool UpgradeWithAdministratorRights(const ProgramMessageBox& showMessage);
    const Switches switches_;
    int exitCode_;
};

extern std::unique_ptr<TMainForm> MainForm;

// The folder the program runs from, set once at start.
extern std::wstring ExeDir;

// Lets the list scroll sideways far enough to show its widest name, with the
// width of one Chinese character to spare.
void AdjustHorzExtent(TFileListBox& list);

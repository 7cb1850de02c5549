#pragma once
// The main window: the form list, the notice, the upgrade button and the bar.
#include "platform/Button.h"
#include "platform/FileListBox.h"
#include "platform/Form.h"
#include "platform/Memo.h"
#include "platform/ProgressBar.h"
#include "ui/Switches.h"

#include <memory>
#include <string>

class TMainForm : public TForm {
public:
    TMainForm();

    TButton Button1;
    TProgressBar ProgressBar1;
    TFileListBox FileListBox1;
    TMemo Memo1;

    // Takes the program folder, lists the forms and sets the list's scroll width.
    void FormCreate();
    // One upgrade run. The window keeps answering while it copies, but takes no
    // input until the run's last box is answered.
    void Button1Click();
};

extern std::unique_ptr<TMainForm> MainForm;

// The folder the program runs from.
extern std::wstring ExeDir;

// What the command line asked of every run.
extern Switches ProgramSwitches;

// The exit code of the last run that finished, or kExitNoRunFinished.
extern int ProgramExitCode;

// Lets the list scroll sideways far enough to show its widest name, with the
// width of one Chinese character to spare.
void AdjustHorzExtent(TFileListBox& list);

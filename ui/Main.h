#pragma once
// The main window: the form list, the notice, the upgrade button and the bar.
#include "platform/Button.h"
#include "platform/FileListBox.h"
#include "platform/Form.h"
#include "platform/Memo.h"
#include "platform/ProgressBar.h"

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
    // One upgrade run.
    void Button1Click();

protected:
    TControl* ComponentField(std::wstring_view name) override;
    std::function<void()> EventHandler(std::wstring_view name) override;
};

extern std::unique_ptr<TMainForm> MainForm;

// The folder the program runs from.
extern std::wstring ExeDir;

// Lets the list scroll sideways far enough to show its widest name, with the
// width of one Chinese character to spare.
void AdjustHorzExtent(TFileListBox& list);

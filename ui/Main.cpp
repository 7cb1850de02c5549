#include "ui/Main.h"

#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/Path.h"
#include "res/MainLayout.h"
#include "upgrade/FormList.h"
#include "upgrade/UpgradeRun.h"

std::unique_ptr<TMainForm> MainForm;
std::wstring ExeDir;

TMainForm::TMainForm() : TForm(kMainFormLayout) {}

TControl* TMainForm::ComponentField(std::wstring_view name)
{
    if (name == L"Button1")
        return &Button1;
    if (name == L"ProgressBar1")
        return &ProgressBar1;
    if (name == L"FileListBox1")
        return &FileListBox1;
    if (name == L"Memo1")
        return &Memo1;
    return nullptr;
}

std::function<void()> TMainForm::EventHandler(std::wstring_view name)
{
    if (name == L"FormCreate")
        return [this] { FormCreate(); };
    if (name == L"Button1Click")
        return [this] { Button1Click(); };
    return {};
}

void TMainForm::FormCreate()
{
    ExeDir = ExtractFileDir(Application.ExeName());
    FillFormList(FileListBox1, ExeDir);
    AdjustHorzExtent(FileListBox1);
}

void TMainForm::Button1Click()
{
    RunUpgrade(FileListBox1, ProgressBar1, SourceFolder(ExeDir), [this](const std::wstring& text, unsigned flags) {
        return MessageBoxW(Handle(), text.c_str(), kProgramMessageTitle, flags);
    });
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

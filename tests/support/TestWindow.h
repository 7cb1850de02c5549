#pragma once
// A hidden window holding a real form list and progress bar, as the main window has them.
#include "system/Handles.h"
#include "window/FileListBox.h"
#include "window/ProgressBar.h"

class ListAndBar {
public:
    ListAndBar();
    TFileListBox list;
    TProgressBar bar;

private:
    UniqueGdiObject font_;
    UniqueWindow window_;
};

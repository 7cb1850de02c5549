#pragma once
// A list box that lists the files of one folder matching a mask.
#include "window/Control.h"

#include <string>

class TFileListBox : public TControl {
public:
    // The list's entries: file names without their folder.
    class TItems {
    public:
        explicit TItems(HWND list) : list_(list) {}
        int Count() const;
        std::wstring operator[](int index) const;

    private:
        HWND list_;
    };

    void CreateFrom(HWND parent, const ControlLayout& layout, const LayoutScale& scale, HFONT font) override;
    // Also sets the entries' height for the scale.
    void Place(const ControlLayout& layout, const LayoutScale& scale, HFONT font) const override;

    // Enters the folder, makes it the process's current folder and lists its
    // files that match the mask, hidden and system files left out. A folder that
    // cannot be entered raises EInOutError naming it and leaves the list empty.
    void ApplyFilePath(const std::wstring& folder);

    // The listed folder as the system gives it after entering it.
    const std::wstring& Directory() const { return directory_; }
    TItems Items() const { return TItems(Handle()); }
    // Selects the entry of this index, the only one selected.
    void SetItemIndex(int index);

private:
    std::wstring mask_ = L"*.*";
    std::wstring directory_;
};

// The window as today's Windows shows it: drawn by the themed common controls,
// laid out again for each monitor's resolution, and named for a screen reader.
#include "system/Handles.h"
#include "system/Utf8.h"
#include "tests/e2e/Driver.h"

#include <oleacc.h>
#include <commctrl.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The files of the DLLs a running program has loaded under a name.
std::vector<std::wstring> LoadedCopiesOf(const RunningProgram& app, const std::wstring& name)
{
    std::vector<HMODULE> modules(1024);
    DWORD bytes = 0;
    EnumProcessModulesEx(app.Process(), modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &bytes,
                         LIST_MODULES_ALL);
    modules.resize(bytes / sizeof(HMODULE));
    std::vector<std::wstring> copies;
    for (HMODULE module : modules) {
        std::wstring path(32768, L'\0');
        path.resize(GetModuleFileNameExW(app.Process(), module, path.data(), static_cast<DWORD>(path.size())));
        if (path.size() > name.size() && _wcsicmp(path.c_str() + path.size() - name.size(), name.c_str()) == 0 &&
            path[path.size() - name.size() - 1] == L'\\')
            copies.push_back(path);
    }
    return copies;
}

} // namespace

TEST(VisualStyles, TheWindowIsDrawnByVersion6OfTheCommonControls)
{
    Bench bench;
    bench.AddForm(L"a.tqf", "a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    // Only version 6's button knows its ideal size: with the system's own
    // (classic) button, the program's manifest would not have taken effect.
    SIZE ideal{};
    EXPECT_TRUE(app.SendWithData(app.Button(), BCM_GETIDEALSIZE, 0, &ideal, sizeof ideal));
    EXPECT_GT(ideal.cx, 0);
    // One copy, the assembly's from the side-by-side store: none from the system
    // folder beside it, loaded in vain (and never one from the program's folder).
    const std::vector<std::wstring> copies = LoadedCopiesOf(app, L"comctl32.dll");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0].find(L"\\winsxs\\"), std::wstring::npos) << Utf8(copies[0]);
    SaveScreenshot(app.Main(), L"themed");
}

namespace {

// Windows' classic look, as with themes off or in high contrast: no theme, and
// a face colour of the user's own; both back as they were afterwards.
class ClassicLook {
public:
    static constexpr COLORREF kFace = RGB(200, 220, 240);

    ClassicLook() : face_(GetSysColor(COLOR_BTNFACE))
    {
        SetTheme(L"0");
        const int element = COLOR_BTNFACE;
        SetSysColors(1, &element, &kFace);
    }
    ~ClassicLook()
    {
        const int element = COLOR_BTNFACE;
        SetSysColors(1, &element, &face_);
        SetTheme(L"1");
    }
    ClassicLook(const ClassicLook&) = delete;
    ClassicLook& operator=(const ClassicLook&) = delete;

private:
    static void SetTheme(const std::wstring& active)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager",
                        L"ThemeActive", REG_SZ, active.c_str(),
                        static_cast<DWORD>((active.size() + 1) * sizeof(wchar_t)));
    }
    COLORREF face_;
};

// The colour the screen shows at a point of a window's client area.
COLORREF ShownColour(HWND window, POINT point)
{
    ClientToScreen(window, &point);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

} // namespace

TEST(VisualStyles, InTheClassicLookTheWindowTakesTheSystemsColours)
{
    ClassicLook classic;
    Bench bench;
    bench.AddForm(L"a.tqf", "a");
    RunningProgram app(bench.program);
    const HWND main = app.WaitForMainWindow();
    SIZE ideal{};
    EXPECT_TRUE(app.SendWithData(app.Button(), BCM_GETIDEALSIZE, 0, &ideal, sizeof ideal))
        << "the same controls, drawn without a theme";
    // Between the list and the notice, and below the notice's last line.
    EXPECT_EQ(ShownColour(main, {156, 60}), ClassicLook::kFace) << "the window's face";
    EXPECT_EQ(ShownColour(app.Memo(), {170, 100}), ClassicLook::kFace) << "the notice's background";
    SaveScreenshot(main, L"classic");
}

namespace {

// The screen resolution Wine reports to programs started while this lives.
class SystemDpi {
public:
    explicit SystemDpi(DWORD dpi) { Set(dpi); }
    ~SystemDpi() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kValue); }

private:
    static constexpr const wchar_t* kKey = L"Control Panel\\Desktop";
    static constexpr const wchar_t* kValue = L"LogPixels";
    void Set(DWORD dpi) { RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &dpi, sizeof dpi); }
};

// The client area and every control where the layout puts them at that
// resolution (within a pixel), and the list's entries as high.
void ExpectLaidOutAt(const RunningProgram& app, int dpi)
{
    RECT client{};
    GetClientRect(app.Main(), &client);
    EXPECT_EQ(client.right, MulDiv(350, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(176, dpi, 96));
    const struct {
        HWND control;
        RECT design; // left, top, width, height at 96 dpi
        const char* what;
    } controls[] = {
        {app.List(), {8, 8, 145, 135}, "FileListBox1"},
        {app.Button(), {264, 124, 75, 25}, "Button1"},
        {app.Bar(), {7, 151, 337, 17}, "ProgressBar1"},
        {app.Memo(), {160, 8, 185, 105}, "Memo1"},
    };
    for (const auto& [control, design, what] : controls) {
        const RECT rect = RectInParent(control);
        EXPECT_NEAR(rect.left, MulDiv(design.left, dpi, 96), 1) << what;
        EXPECT_NEAR(rect.top, MulDiv(design.top, dpi, 96), 1) << what;
        EXPECT_NEAR(rect.right, MulDiv(design.left + design.right, dpi, 96), 1) << what;
        EXPECT_NEAR(rect.bottom, MulDiv(design.top + design.bottom, dpi, 96), 1) << what;
    }
    EXPECT_EQ(SendMessageW(app.List(), LB_GETITEMHEIGHT, 0, 0), MulDiv(13, dpi, 96));
}

// The distance between the first two lines of the notice: its font's line height.
int NoticeLineHeight(HWND memo)
{
    const auto second = static_cast<WPARAM>(SendMessageW(memo, EM_LINEINDEX, 1, 0));
    const auto top = [memo](WPARAM index) {
        return static_cast<short>(HIWORD(SendMessageW(memo, EM_POSFROMCHAR, index, 0)));
    };
    return top(second) - top(0);
}

} // namespace

TEST(HighDpi, TheLayoutScalesWithTheSystemDpi)
{
    SystemDpi dpi(144);
    Bench bench;
    bench.AddForm(L"a.tqf", "a");
    RunningProgram app(bench.program);
    const HWND main = app.WaitForMainWindow();
    ExpectLaidOutAt(app, 144);
    SaveScreenshot(main, L"main-window-144dpi");
}

TEST(HighDpi, OnAMonitorOfAnotherResolutionEverythingIsLaidOutAgain)
{
    Bench bench;
    const std::wstring wide = L"混凝土结构工程现浇结构外观及尺寸偏差检验批质量验收记录.tqf";
    bench.AddForm(L"a.tqf", "a");
    bench.AddForm(wide, "w");
    RunningProgram app(bench.program);
    const HWND main = app.WaitForMainWindow();

    for (const int dpi : {144, 192, 96}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        const RECT suggested = app.MoveToMonitorOfDpi(dpi);

        RECT frame{};
        GetWindowRect(main, &frame);
        EXPECT_TRUE(EqualRect(&frame, &suggested)) << "the window takes the rectangle Windows suggests";
        ExpectLaidOutAt(app, dpi);
        EXPECT_EQ(NoticeLineHeight(app.Memo()), ProgramLineHeight(dpi)) << "the font is made again for the resolution";
        EXPECT_EQ(SendMessageW(app.List(), LB_GETHORIZONTALEXTENT, 0, 0),
                  ProgramTextWidth(wide, dpi) + ProgramTextWidth(L"一", dpi))
            << "the names are measured again in the new font";
        if (dpi == 144)
            SaveScreenshot(main, L"moved-to-144dpi");
    }
}

namespace {

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};

// What a screen reader reads of a control: its name and its value, through the
// accessibility interface, as another process asks for them.
struct ReadAloud {
    std::wstring name, value;
};

ReadAloud ReadByScreenReader(HWND control)
{
    // oleacc exports IID_IAccessible as data, which a plain reference to it does
    // not reach: the compiler's own copy of the interface's id is taken.
    IAccessible* raw = nullptr;
    const HRESULT found = AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                     reinterpret_cast<void**>(&raw));
    if (FAILED(found))
        return {L"<no accessible object: " + std::to_wstring(static_cast<unsigned long>(found)) + L">", L""};
    const std::unique_ptr<IAccessible, ComRelease> accessible(raw);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    const auto text = [](BSTR string) {
        std::wstring result = string ? std::wstring(string, SysStringLen(string)) : L"";
        SysFreeString(string);
        return result;
    };
    BSTR name = nullptr, value = nullptr;
    accessible->get_accName(self, &name);
    accessible->get_accValue(self, &value);
    return {text(name), text(value)};
}

} // namespace

TEST(ScreenReader, TheListAndTheBarAreNamedAndTheNoticeIsReadAsText)
{
    Bench bench;
    bench.AddForm(L"a.tqf", "a");
    RunningProgram app(bench.program);
    app.WaitForMainWindow();
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));

    const struct {
        HWND control;
        std::wstring name;
    } named[] = {{app.List(), L"要升级的表格"}, {app.Bar(), L"升级进度"}, {app.Memo(), L"说明"}};
    for (const auto& [control, name] : named) {
        EXPECT_EQ(ReadByScreenReader(control).name, name);
        // Windows' own rule for a control without a caption: the label just before it.
        const HWND label = GetWindow(control, GW_HWNDPREV);
        wchar_t className[16]{};
        GetClassNameW(label, className, 16);
        EXPECT_EQ(std::wstring(className), L"Static");
        EXPECT_EQ(WindowText(label), name);
        EXPECT_FALSE(IsWindowVisible(label)) << "the label is for screen readers only";
    }
    EXPECT_EQ(ReadByScreenReader(app.Button()).name, L"升级");
    EXPECT_EQ(ReadByScreenReader(app.Memo()).value, kNoticeText) << "the notice is read as its text";
    CoUninitialize();
}

TEST(Manifest, TheProgramRunsAsItsInvokerOnTheWindowsItNames)
{
    // Never virtualized (UAC would send a standard user's writes to a
    // VirtualStore nobody else sees), and no compatibility mode for Vista to 11.
    const UniqueModule program(LoadLibraryExW(BuiltProgram().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(program);
    const HRSRC found = FindResourceW(program.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    ASSERT_NE(found, nullptr);
    const HGLOBAL loaded = LoadResource(program.get(), found);
    const std::string manifest(static_cast<const char*>(LockResource(loaded)), SizeofResource(program.get(), found));
    EXPECT_NE(manifest.find("requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(manifest.find("urn:schemas-microsoft-com:asm.v2"), std::string::npos) << "the trustInfo XP reads too";
    for (const char* windows : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                                "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                                "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + windows + "}\"/>"), std::string::npos) << windows;
}

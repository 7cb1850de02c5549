// Files planted beside the program or where it writes, as someone who may write
// there (a Downloads folder, an installation folder made under C:\, the
// temporary folder of SYSTEM) would plant them: a DLL under a system DLL's name,
// and a link at a name the program writes or deletes.
#include "system/Handles.h"
#include "system/Path.h"
#include "tests/e2e/UnattendedBench.h"

namespace {

// Names of system DLLs that the program, or the system DLLs it uses, load by
// name once it runs. Left out, since Wine cannot show what Windows does with
// them: version, ucrtbase and imm32, which Wine's own user32 loads by name
// before any code of the program runs (imm32 is a KnownDLL on Windows, as are
// the DLLs the program imports).
constexpr const wchar_t* kPlantedDlls[] = {
    L"comctl32", L"uxtheme", L"dwmapi", L"cryptbase", L"bcrypt", L"rstrtmgr", L"msimg32", L"crypt32", L"rsaenh",
};

std::wstring WindowsLogs()
{
    return KnownFolderPath(KnownFolder::Windows) + L"\\Logs";
}

// Has Wine prefer the copy of these DLLs in the program's folder to its own, as
// Windows' search order treats a DLL that is not a KnownDLL, for every program
// named Project1.exe, until it goes. (A child process does not take Wine's
// overrides from the environment a Windows program gives it.)
class PreferDllsBesideTheProgram {
public:
    explicit PreferDllsBesideTheProgram(const std::vector<std::wstring>& names)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot set Wine's DLL overrides");
        const UniqueKey overrides(key);
        const std::wstring nativeFirst = L"native,builtin";
        for (const std::wstring& name : names)
            RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(nativeFirst.c_str()),
                           static_cast<DWORD>((nativeFirst.size() + 1) * sizeof(wchar_t)));
    }
    ~PreferDllsBesideTheProgram() { RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey); }
    PreferDllsBesideTheProgram(const PreferDllsBesideTheProgram&) = delete;
    PreferDllsBesideTheProgram& operator=(const PreferDllsBesideTheProgram&) = delete;

private:
    static constexpr wchar_t kAppKey[] = L"Software\\Wine\\AppDefaults\\Project1.exe";
    static constexpr wchar_t kKey[] = L"Software\\Wine\\AppDefaults\\Project1.exe\\DllOverrides";
};

class PlantedFiles : public UnattendedBench {
protected:
    const std::wstring localLog = WindowsLogs() + L"\\FormUpgrade.log";
    TempFolder temporary{bench.root.Path()};
    const std::wstring temporaryLog = temporary / L"FormUpgrade.log";
    // The account's temporary folder is the bench's own.
    const ScopedVariable tmp{L"TMP", temporary.Path()}, temp{L"TEMP", temporary.Path()};
    // A file outside every folder the program works in, on the volume of the
    // Windows folder, where a hard link to it can be made.
    const std::wstring victim = KnownFolderPath(KnownFolder::Windows) + L"\\formtest-victim.txt";

    void SetUp() override
    {
        UnattendedBench::SetUp();
        RemoveTree(localLog);
        WriteTextFile(victim, "not the program's");
    }
    void TearDown() override
    {
        RemoveTree(localLog);
        RemoveTree(victim);
    }

    std::wstring MarksLeft() const
    {
        std::wstring marks;
        for (const wchar_t* name : kPlantedDlls)
            if (Exists(bench.appDir + L"\\" + name + L".dll.loaded"))
                marks += std::wstring(name) + L" ";
        return marks;
    }
};

} // namespace

TEST_F(PlantedFiles, ADllPlantedBesideTheProgramIsNeverLoaded)
{
    for (const wchar_t* name : kPlantedDlls)
        ASSERT_TRUE(CopyFileW(BuiltMarkerDll().c_str(), (bench.appDir + L"\\" + name + L".dll").c_str(), FALSE));
    const PreferDllsBesideTheProgram preferPlanted({std::begin(kPlantedDlls), std::end(kPlantedDlls)});

    // Unattended, with a form another program holds: the hash, the search for
    // its holders, the log.
    WriteTextFile(bench.Installed(L"a.tqf"), "old a");
    UniqueFile held(CreateFileW(bench.Installed(L"a.tqf").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    EXPECT_EQ(RunSilently(L"/S /LOG=" + Quoted(log)), kRetryLater);
    held.reset();
    EXPECT_EQ(MarksLeft(), L"") << "planted DLLs loaded by an unattended run";

    // In the window, with its boxes.
    {
        RunningProgram app(bench.program);
        EXPECT_EQ(UpgradeInTheWindow(app).text, L"升级成功");
        PostMessageW(app.Main(), WM_CLOSE, 0, 0);
        bool showedAWindow = false;
        EXPECT_EQ(app.WaitForExit(showedAWindow), kInstalled);
    }
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a");
    EXPECT_EQ(MarksLeft(), L"") << "planted DLLs loaded by the window";
}

TEST_F(PlantedFiles, TheLocalLogIsNeverWrittenThroughALink)
{
    MakeFolder(WindowsLogs());
    ASSERT_TRUE(CreateHardLinkW(localLog.c_str(), victim.c_str(), nullptr));
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_EQ(ReadTextFile(victim), "not the program's");
    EXPECT_FALSE(Exists(temporaryLog)) << "nothing written locally elsewhere either";
    EXPECT_EQ(ReadTextFile(bench.Installed(L"a.tqf")), "new a") << "the run is the same run";
}

TEST_F(PlantedFiles, TheTemporaryFolderKeepsTheLogOnlyWhereItIsTheAccountsOwn)
{
    MakeFolder(localLog); // the Windows folder's log cannot be written
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_TRUE(Contains(ReadTextFile(temporaryLog), L"（退出代码 0）")) << "an account's own temporary folder";

    // SYSTEM's temporary folder is the Windows folder's Temp, which every user can write.
    const std::wstring windowsTemp = KnownFolderPath(KnownFolder::Windows) + L"\\Temp";
    const std::wstring windowsTempLog = windowsTemp + L"\\FormUpgrade.log";
    RemoveTree(windowsTempLog);
    {
        const ScopedVariable systemTmp(L"TMP", windowsTemp), systemTemp(L"TEMP", windowsTemp);
        EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    }
    EXPECT_FALSE(Exists(windowsTempLog));
}

TEST_F(PlantedFiles, ABriefHoldOfTheLocalLogIsWaitedOutAndOnlyTheLogWrittenIsMovedAside)
{
    // A log over the limit in the temporary folder, which this run does not write, stays as it is.
    const std::string large(1024 * 1024 + 1, 'x');
    WriteTextFile(temporaryLog, large);
    MakeFolder(WindowsLogs());
    WriteTextFile(localLog, "");
    const Holder holder(BuiltHoldFile(), localLog, L"2000");
    EXPECT_EQ(RunSilently(L"/S"), kInstalled);
    EXPECT_TRUE(Contains(ReadTextFile(localLog), L"（退出代码 0）")) << ReadTextFile(localLog);
    EXPECT_TRUE(ReadTextFile(temporaryLog) == large) << "the temporary folder's log moved aside";
}

TEST_F(PlantedFiles, ALinkNamedLikeALeftoverCopyIsLeftAlone)
{
    // Named as a copy cut off midway would be, but a second name of another file.
    const std::wstring leftover = bench.systemDir + L"\\~fu00000001FFFF.tmp";
    ASSERT_TRUE(CreateHardLinkW(leftover.c_str(), victim.c_str(), nullptr));
    const std::wstring plainLeftover = bench.systemDir + L"\\~fu00000002FFFF.tmp";
    WriteTextFile(plainLeftover, "cut off");
    EXPECT_EQ(RunSilently(L"/S /LOG=" + Quoted(log)), kInstalled);
    EXPECT_TRUE(Exists(leftover));
    EXPECT_FALSE(Exists(plainLeftover)) << "a plain leftover goes";
    EXPECT_EQ(ReadTextFile(victim), "not the program's");
}

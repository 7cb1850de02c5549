// The program's entry point.
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "ui/Main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    Application.Initialize();
    try {
        Application.CreateForm(MainForm);
    } catch (const Exception& failure) {
        Application.ShowException(failure.Message());
        return 1;
    }
    Application.Run();
    return 0;
}

//---------------------------------------------------------------------------
// Portlotse: which of COM1 to COM8 can be opened right now.
//---------------------------------------------------------------------------
#include "vcl.h"

#include "ProgramSettings.h"
#include "Unit1.h"

int main()
{
    try {
        ApplyProgramSettings();
        Application->Initialize();
        Application->CreateForm(&Form1);
        Application->Run();
    } catch (const std::exception &exception) {
        Application->ShowException(exception);
        return 1;
    }
    return 0;
}

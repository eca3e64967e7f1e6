//---------------------------------------------------------------------------
// What Portlotse tells the window library before its window system comes up.
//---------------------------------------------------------------------------
#pragma once

void ApplyProgramSettings();

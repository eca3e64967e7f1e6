//---------------------------------------------------------------------------
#include "ProgramSettings.h"

#include "Forms.h"

#include <string>

namespace {

// Why no display was reached: the X display and, in a Wayland session, the
// compositor or the missing Wayland module (Debian's qt6-wayland).
std::string NoDisplayText(const TNoDisplay &Tried)
{
    const std::string x = Tried.XDisplay.empty() ? "DISPLAY ist nicht gesetzt" : "DISPLAY=" + Tried.XDisplay;
    if (!Tried.TriedWayland)
        return "keine Anzeige erreichbar (" + x + ")";
    const std::string w = Tried.WaylandModuleMissing ? "das Wayland-Modul von Qt fehlt, Paket qt6-wayland"
                          : Tried.WaylandDisplay.empty() ? "WAYLAND_DISPLAY ist nicht gesetzt"
                                                         : "WAYLAND_DISPLAY=" + Tried.WaylandDisplay;
    return "keine Anzeige erreichbar (" + (Tried.TriedX ? "X: " + x + "; Wayland: " + w : "Wayland: " + w) + ")";
}

}  // namespace

void ApplyProgramSettings()
{
    Application->ProgramName = "Portlotse";
    // The whole interface is German, whatever the desktop's language: the
    // window system's own texts too.
    Application->Locale = "de";
    // An end signal ends the program the normal way: a held port is released
    // and its exclusive flag cleared.
    Application->OnEndSignal = [] { Application->Terminate(); };
    Application->OnNoDisplay = NoDisplayText;
    // The button's and the panel's context menu: the diagnosis, taken out of the window.
    Application->CopyCaption = "Diagnose kopieren";
}

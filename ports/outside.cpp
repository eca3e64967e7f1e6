// The serial ports outside COM1..COM8, and how to give each a number within them.
#include "outside.h"

#include "details.h"

namespace {

const std::string Outside = "Au\xDF" "erhalb von COM1\x96" "COM8: ";

// A path as one word of a shell command: quoted when it holds anything but
// the characters device names are made of, so that a copied command does
// only what it says.
std::string ShellWord(const std::string &Word)
{
    const std::string Plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./:+,=@%-";
    if (!Word.empty() && Word.find_first_not_of(Plain) == std::string::npos)
        return Word;
    std::string Quoted = "'";
    for (char c : Word)
        Quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return Quoted + "'";
}

std::string Joined(const std::string &Lines, const std::string &Line, const std::string &Between)
{
    return Lines.empty() ? Line : Lines + Between + Line;
}

// The commands run in the prefix this program looked at, which need not be
// the one Wine takes without WINEPREFIX.
std::string WineCommand(const TOutsidePorts &Ports)
{
    return Ports.WinePrefix.empty() ? "" : "WINEPREFIX=" + ShellWord(Ports.WinePrefix) + " ";
}

// What the user can do about one port outside COM1..COM8 under Wine.
std::string WineAdvice(const TOutsidePort &Port, std::size_t &NextFree, const TOutsidePorts &Ports,
                       bool &Commands)
{
    std::string Text = " Programme unter Wine, die nur COM1\x96" "COM8 anbieten, sehen diesen Anschluss nicht.";
    const std::vector<unsigned> &Free = Ports.FreeNumbers;
    if (NextFree >= Free.size())
        return Text + " Keine der Nummern COM1\x96" "COM8 ist frei.";
    const std::string Number = "COM" + std::to_string(Free[NextFree++]);
    const std::string Device = Port.StableName.empty() ? Port.Facts.Device : Port.StableName;
    Commands = true;
    return Text + " So wird er " + Number + ":\n" + WineCommand(Ports) + "wine reg add \"HKLM\\Software\\Wine\\Ports\" /v " + Number + " /d " +
           ShellWord(Device);
}

}  // namespace

std::string OutsideText(const TOutsidePorts &Ports)
{
    std::string Text;
    std::size_t NextFree = 0;
    bool Commands = false;
    for (const TOutsidePort &Port : Ports.Ports) {
        std::string Line;
        if (Port.Number != 0) {
            Line = DetailsLine("COM" + std::to_string(Port.Number), true, Port.Facts);
        } else {
            Line = DetailsLine("", true, Port.Facts) + " hat in Wine noch keine COM-Nummer";
            if (Port.NextNumber != 0)
                Line += "; beim n\xE4" "chsten Start von Wine wird es COM" + std::to_string(Port.NextNumber);
            Line += ".";
        }
        const unsigned Shown = Port.Number != 0 ? Port.Number : Port.NextNumber;
        if (Ports.Renumbering == rnWinePorts && (Shown == 0 || Shown > 8))
            Line += (Port.Number != 0 ? "." : "") + WineAdvice(Port, NextFree, Ports, Commands);
        else if (Port.Number != 0)
            Line += ".";
        Text = Joined(Text, Outside + Line, "\n");
    }
    if (Text.empty())
        return Text;
    if (Commands)
        Text += "\nDanach Wine neu starten: " + WineCommand(Ports) + "wineserver -k";
    if (Ports.Renumbering == rnDeviceManager)
        Text += "\nIm Ger\xE4te-Manager (Anschl\xFCsse, Eigenschaften, Anschlusseinstellungen, Erweitert) "
                "l\xE4sst sich eine COM-Nummer von 1 bis 8 w\xE4hlen.";
    return Text;
}

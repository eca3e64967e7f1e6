// The serial ports outside COM1..COM8, and how to give each a number within them.
#include "outside.h"

#include "details.h"

namespace {

const std::string Outside = "Au\xDF" "erhalb von COM1\x96" "COM8: ";
const std::string Unseen = " Programme unter Wine, die nur COM1\x96" "COM8 anbieten, sehen diesen Anschluss nicht.";
const std::string Restart = "Wine beenden, damit es die Nummern beim n\xE4" "chsten Start neu vergibt: ";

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

// The commands run in the prefix this program looked at, which need not be
// the one Wine takes without WINEPREFIX.
std::string WineCommand(const TOutsidePorts &Ports)
{
    return Ports.WinePrefix.empty() ? "" : "WINEPREFIX=" + ShellWord(Ports.WinePrefix) + " ";
}

std::string Com(unsigned Number) { return "COM" + std::to_string(Number); }

// The number a port has, or has from Wine's next start.
unsigned ShownNumber(const TOutsidePort &Port) { return Port.Number != 0 ? Port.Number : Port.NextNumber; }

// A port for which the user is told to do something in Wine's Ports key:
// it is not the same device as one within COM1..COM8, and it is or will be
// outside them.
bool NeedsPortsKey(const TOutsidePorts &Ports, const TOutsidePort &Port)
{
    const unsigned Shown = ShownNumber(Port);
    return Ports.Renumbering == rnWinePorts && Port.SameAs == 0 && (Shown == 0 || Shown > 8);
}

// A port without a number that Wine's next start puts within COM1..COM8.
bool NeedsRestartOnly(const TOutsidePort &Port)
{
    return Port.Number == 0 && Port.NextNumber != 0 && Port.NextNumber <= 8;
}

// The number within COM1..COM8 each port is advised to take; 0 for none.
// Each free number goes to one port only.
std::vector<unsigned> Suggestions(const TOutsidePorts &Ports)
{
    std::vector<unsigned> Numbers;
    std::size_t NextFree = 0;
    for (const TOutsidePort &Port : Ports.Ports)
        Numbers.push_back(NeedsPortsKey(Ports, Port) && NextFree < Ports.FreeNumbers.size()
                              ? Ports.FreeNumbers[NextFree++]
                              : 0);
    return Numbers;
}

// The port as the lines name it: "COM33 = /dev/ttyUSB0 – adapter", or the
// device alone while it has no number.
std::string PortName(const TOutsidePort &Port)
{
    return DetailsLine(Port.Number != 0 ? Com(Port.Number) : "", true, Port.Facts);
}

// What the user can do about one port under Wine: the Ports key's command.
// /f overwrites a value the key has already, such as a pin to an empty UART;
// without it reg asks, and reads no answer from a pasted command's end.
std::string WineAdvice(const TOutsidePorts &Ports, const TOutsidePort &Port, unsigned Suggested)
{
    if (Suggested == 0)
        return Unseen + " Keine der Nummern COM1\x96" "COM8 ist frei.";
    const std::string Device = Port.StableName.empty() ? Port.Facts.Device : Port.StableName;
    return Unseen + " So erh\xE4lt er die Nummer " + Com(Suggested) + ":\n" + WineCommand(Ports) +
           "wine reg add \"HKLM\\Software\\Wine\\Ports\" /v " + Com(Suggested) + " /d " + ShellWord(Device) + " /f";
}

std::string PortText(const TOutsidePorts &Ports, const TOutsidePort &Port, unsigned Suggested)
{
    if (Port.SameAs != 0) {
        TPortFacts Device;
        Device.Device = Port.Facts.Device;
        return Outside + DetailsLine(Com(Port.Number), true, Device) + " \x96 dasselbe Ger\xE4t wie " + Com(Port.SameAs) + ".";
    }
    std::string Line = Outside + PortName(Port);
    if (Port.Number == 0) {
        Line += " hat in Wine noch keine COM-Nummer";
        if (Port.NextNumber != 0)
            Line += "; beim n\xE4" "chsten Start von Wine erh\xE4lt er die Nummer " + Com(Port.NextNumber);
    }
    Line += ".";
    if (NeedsPortsKey(Ports, Port))
        Line += WineAdvice(Ports, Port, Suggested);
    return Line;
}

// What to do once the commands above have been typed, or where Windows
// gives another number.
std::string Closing(const TOutsidePorts &Ports, const std::vector<unsigned> &Suggested)
{
    if (Ports.Renumbering == rnDeviceManager)
        return "Im Ger\xE4te-Manager (Anschl\xFCsse, Eigenschaften, Anschlusseinstellungen, Erweitert) "
               "l\xE4sst sich eine COM-Nummer von 1 bis 8 w\xE4hlen.";
    bool Commands = false, RestartOnly = false;
    for (std::size_t i = 0; i < Ports.Ports.size(); ++i) {
        Commands = Commands || Suggested[i] != 0;
        RestartOnly = RestartOnly || NeedsRestartOnly(Ports.Ports[i]);
    }
    const std::string Command = WineCommand(Ports) + "wineserver -k";
    if (Commands)
        return "Danach " + Restart + Command;
    if (RestartOnly)
        return Restart + Command;
    return "";
}

// The port as the first line tells it when it is new since the sweep before.
std::string OutsideNews(const TOutsidePort &Port, unsigned Suggested)
{
    if (Port.Number != 0)
        return PortName(Port) + " (au\xDF" "erhalb von COM1\x96" "COM8)";
    std::string Text = PortName(Port) + ". Wine gibt ihm erst nach einem Neustart eine Nummer";
    if (NeedsRestartOnly(Port))
        return Text + ": " + Com(Port.NextNumber) + ", dazu Wine beenden (Befehl unten).";
    if (Suggested != 0 && Port.NextNumber != 0)
        return Text + ": " + Com(Suggested) + " mit den Befehlen unten, sonst " + Com(Port.NextNumber) +
               " (au\xDF" "erhalb von COM1\x96" "COM8).";
    if (Suggested != 0)
        return Text + ": " + Com(Suggested) + " mit den Befehlen unten.";
    if (Port.NextNumber != 0)
        return Text + ": " + Com(Port.NextNumber) + " (au\xDF" "erhalb von COM1\x96" "COM8).";
    return Text + ".";
}

}  // namespace

TOutsideLines OutsideLines(const TOutsidePorts &Ports)
{
    TOutsideLines Lines;
    const std::vector<unsigned> Suggested = Suggestions(Ports);
    for (std::size_t i = 0; i < Ports.Ports.size(); ++i) {
        Lines.Ports.push_back(PortText(Ports, Ports.Ports[i], Suggested[i]));
        Lines.Advised.push_back(Suggested[i] != 0);
        Lines.News.push_back(OutsideNews(Ports.Ports[i], Suggested[i]));
    }
    if (!Ports.Ports.empty())
        Lines.Closing = Closing(Ports, Suggested);
    return Lines;
}

std::string OutsideText(const TOutsidePorts &Ports)
{
    const TOutsideLines Lines = OutsideLines(Ports);
    std::string Text;
    for (const std::string &Line : Lines.Ports)
        Text = Joined(Text, Line, "\n");
    return Joined(Text, Lines.Closing, "\n");
}

std::string OutsideShort(const TOutsidePorts &Ports, std::size_t Most)
{
    const TOutsideLines Lines = OutsideLines(Ports);
    // The ports with a command come first, then the others, each while the
    // text stays within `Most` with room left for the count of those left
    // out and what to do at the end.
    const std::string Others = "\x85 und ";
    const std::size_t Room = Lines.Closing.size() + Others.size() + 20;
    std::string Text;
    std::size_t Left = 0;
    for (bool Advised : {true, false})
        for (std::size_t i = 0; i < Lines.Ports.size(); ++i) {
            if (Lines.Advised[i] != Advised)
                continue;
            if (Left == 0 && Text.size() + 1 + Lines.Ports[i].size() + Room <= Most)
                Text = Joined(Text, Lines.Ports[i], "\n");
            else
                ++Left;
        }
    if (Left != 0)
        Text = Joined(Text, Others + std::to_string(Left) + " weitere", "\n");
    return Joined(Text, Lines.Closing, "\n");
}

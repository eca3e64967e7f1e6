#include "sweeps.h"

#include "details.h"
#include "outside.h"

namespace {

const std::string News = "Neu seit der letzten Diagnose: ";

// A Win32 tooltip shows no more than 1023 characters: the short form of a
// hint stays well below.
const std::size_t TooltipMost = 900;

// The port of `Answers` that was available with the same device as port
// `Port` of `Other`, as an index; -1 when there is none. Without a device
// the COM number alone tells.
int AvailableAt(const TSweepAnswers &Answers, const TSweepAnswers &Other, int Port)
{
    const std::string &Device = Other.Devices[Port];
    if (Answers.Available[Port] && (Device.empty() || Answers.Devices[Port] == Device))
        return Port;  // one device may stand behind two numbers: each keeps its own
    if (Device.empty())
        return -1;
    for (int i = 0; i < 8; i++)
        if (Answers.Available[i] && Answers.Devices[i] == Device)
            return i;
    return -1;
}

// Whether port `Port` became available since `Before`: its device was not,
// or the device still stands behind its number of then as well.
bool Came(const TSweepAnswers &Before, const TSweepAnswers &Now, int Port)
{
    if (!Now.Available[Port])
        return false;
    const int Was = AvailableAt(Before, Now, Port);
    return Was < 0 || (Was != Port && AvailableAt(Now, Before, Was) == Was);
}

// Whether a field of the sweep shows `Device`, in whatever colour.
bool InFields(const TSweepAnswers &Answers, const std::string &Device)
{
    for (int i = 0; i < 8; i++)
        if ((Answers.Available[i] || Answers.Present[i]) && Answers.Devices[i] == Device)
            return true;
    return false;
}

// Whether the sweep found `Device` at all: in a field or outside COM1..COM8.
bool Found(const TSweepAnswers &Answers, const std::string &Device)
{
    if (InFields(Answers, Device))
        return true;
    for (const TSweepOutside &Port : Answers.Outside)
        if (Port.Device == Device)
            return true;
    return false;
}

// One kind of change, with the words that open it at the start of the line
// and after another kind.
struct TChange {
    const char *First, *Later;
    std::string Devices;
};

void Add(TChange &Change, const std::string &Device) { Change.Devices = Joined(Change.Devices, Device, "; "); }

}  // namespace

std::string ChangeText(const TSweepAnswers &Before, const TSweepAnswers &Now)
{
    TChange New{"Neu seit der letzten Diagnose: ", "; neu: ", ""};
    TChange CameRed{"Neu angeschlossen, aber nicht verf\xFCgbar: ", "; neu angeschlossen, aber nicht verf\xFCgbar: ", ""};
    TChange Unnumbered{"Neu angeschlossen: ", "; neu angeschlossen: ", ""};
    TChange Went{"Seit der letzten Diagnose nicht mehr verf\xFCgbar: ", "; nicht mehr verf\xFCgbar: ", ""};
    TChange Gone{"Seit der letzten Diagnose nicht mehr angeschlossen: ", "; nicht mehr angeschlossen: ", ""};
    TChange Moved{"Seit der letzten Diagnose mit neuer Nummer: ", "; mit neuer Nummer: ", ""};
    for (int i = 0; i < 8; i++) {
        const int Was = AvailableAt(Before, Now, i);
        if (Came(Before, Now, i))
            Add(New, Now.Lines[i]);
        else if (Now.Available[i] && Was != i)
            Add(Moved, Now.Lines[i] + " (bisher COM" + std::to_string(Was + 1) + ")");
        if (!Now.Available[i] && Now.Present[i] && !Now.Devices[i].empty() && !InFields(Before, Now.Devices[i]))
            Add(CameRed, Now.Lines[i]);
        if (Before.Available[i] && AvailableAt(Now, Before, i) < 0)
            Add(Went, Before.Lines[i]);
        else if (!Before.Available[i] && Before.Present[i] && !Found(Now, Before.Devices[i]))
            Add(Gone, Before.Lines[i]);
    }
    for (const TSweepOutside &Port : Now.Outside)
        if (!Found(Before, Port.Device) && !InFields(Now, Port.Device))
            Add(Port.Numbered ? New : Unnumbered, Port.News);
    for (const TSweepOutside &Port : Before.Outside)
        if (!Found(Now, Port.Device))
            Add(Gone, Port.Name);
    std::string Text;
    for (const TChange *Change : {&New, &CameRed, &Unnumbered, &Went, &Gone, &Moved})
        if (!Change->Devices.empty())
            Text += (Text.empty() ? Change->First : Change->Later) + Change->Devices;
    return Text.empty() ? "Unver\xE4ndert seit der letzten Diagnose" : Text;
}

namespace {

// The last two sweeps, kept for the program's run: Reset does not forget them.
TSweepAnswers LastSweep, SweepBefore;
// What each port's hint adds to its line after the last sweep.
std::string LastNotes[8];
bool HaveLastSweep = false, HaveSweepBefore = false;
TOutsidePorts LastOutside;

// What a device is known by from one sweep to the next: its number where
// the system has one (one device, whatever the path), else its name.
std::string DeviceKey(const TPortFacts &Facts)
{
    return Facts.DeviceNumber != 0 ? "#" + std::to_string(Facts.DeviceNumber) : Facts.Device;
}

// A device stands behind a port that did not open: something refused it.
bool PresentBehind(const TPortFacts &Facts)
{
    switch (Facts.Outcome) {
    case poInUse:
    case poNoAccess:
    case poLookFailed:
    case poFailed:
    case poUnknown:
        return !Facts.Device.empty();
    default:
        return false;
    }
}

std::vector<TSweepOutside> OutsideAnswers(const TOutsidePorts &Ports)
{
    const TOutsideLines Lines = OutsideLines(Ports);
    std::vector<TSweepOutside> Answers;
    for (std::size_t i = 0; i < Ports.Ports.size(); ++i) {
        const TOutsidePort &Port = Ports.Ports[i];
        TSweepOutside Answer;
        // A port only its COM name tells of is known by that name.
        Answer.Device = DeviceKey(Port.Facts);
        if (Answer.Device.empty())
            Answer.Device = "COM" + std::to_string(Port.Number);
        Answer.Numbered = Port.Number != 0;
        Answer.News = Lines.News[i];
        Answer.Name = Answer.Numbered ? Lines.News[i] : DetailsLine("", true, Port.Facts);
        Answers.push_back(Answer);
    }
    return Answers;
}

std::string ChangeLine()
{
    return HaveLastSweep && HaveSweepBefore ? ChangeText(SweepBefore, LastSweep) : "";
}

}  // namespace

void NoteSweep(const bool Available[8])
{
    SweepBefore = LastSweep;
    HaveSweepBefore = HaveLastSweep;
    for (BYTE Port = 1; Port <= 8; Port++) {
        const TPortFacts Facts = GetPortFacts(Port);
        LastSweep.Available[Port - 1] = Available[Port - 1];
        LastSweep.Present[Port - 1] = !Available[Port - 1] && PresentBehind(Facts);
        LastSweep.Lines[Port - 1] = DetailsLine(Port, Available[Port - 1], Facts);
        LastSweep.Devices[Port - 1] = DeviceKey(Facts);
        LastNotes[Port - 1] = LookNote(Available[Port - 1], Facts);
    }
    LastOutside = GetOutsidePorts();
    LastSweep.Outside = OutsideAnswers(LastOutside);
    HaveLastSweep = true;
}

std::string PortHint(const BYTE &Port)
{
    if (!HaveLastSweep)
        return "";
    const std::string Line = LastSweep.Lines[Port - 1] + LastNotes[Port - 1];
    if (HaveSweepBefore && Came(SweepBefore, LastSweep, Port - 1))
        return News + Line;
    return Line;
}

std::string SweepHint()
{
    if (!HaveLastSweep)
        return "";
    return Joined(ChangeLine(), OutsideText(LastOutside), "\n");
}

std::string SweepTooltip()
{
    const std::string Whole = SweepHint();
    if (Whole.size() <= TooltipMost)
        return "";
    const std::string Changes = ChangeLine();
    const std::size_t Used = Changes.empty() ? 0 : Changes.size() + 1;
    return Joined(Changes, OutsideShort(LastOutside, TooltipMost > Used ? TooltipMost - Used : 0), "\n");
}

std::string DiagnosisText()
{
    if (!HaveLastSweep)
        return "";
    std::string Text = SweepHint();
    for (BYTE Port = 1; Port <= 8; Port++)
        Text = Joined(Text, (LastSweep.Available[Port - 1] ? "vorhanden: " : "nicht verf\xFCgbar: ") + PortHint(Port), "\n");
    return Text;
}
